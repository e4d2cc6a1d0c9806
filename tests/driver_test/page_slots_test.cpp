// The slots of the receipt, report, cash, print, marking and other pages over the fake core:
// each button, wired by name, sets its parameters in order and runs its one command; the
// marking status wait polls with pauses and gives up at its limit; a compound tag that cannot be
// formed stops the receipt operation before anything else is sent.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core_calls.h"
#include "fake_core_window.h"
#include "libkvit.h"

namespace {

using namespace std::chrono_literals;

// These helpers build the exact line that the fake core logs for a setter, less the handle. The
// tests compare text with text, so a changed space or number format here fails every case that
// uses the helper.
std::string int_param(int id, int value) {
  return "set_param_int(" + std::to_string(id) + ", " + std::to_string(value) + ")";
}
// The flag is written as 1 or 0, so a C++ true must be turned into "1" before it is compared with
// the log.
std::string bool_param(int id, bool value) {
  return "set_param_bool(" + std::to_string(id) + ", " + (value ? "1" : "0") + ")";
}
// Fifteen significant digits give the short form of the sums used here: 3.42 stays "3.42" and 100
// becomes "100", without the binary tail that 17 digits could show. The longest such text, with
// sign, point and exponent, fits well within the 40 bytes.
std::string double_param(int id, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return "set_param_double(" + std::to_string(id) + ", " + text + ")";
}
// The value goes between the quotes as it stands. A caller whose text holds quotes must write them
// already escaped, as `position` does for the commodity name.
std::string text_param(int id, const char* value) {
  return "set_param_str(" + std::to_string(id) + ", \"" + value + "\")";
}

using ts::test::fake_core_path;

// Turns the fake core's log into the list of calls that a button caused. A test prepares the form,
// calls `forget`, clicks and compares `sent()` with the expected lines, order included.
class page_slots_test : public ts::test::fake_core_window_test {
 protected:
  // The parameters and commands sent since the last `forget`, without the handle: the parameter
  // and error getters and the connection checks are left out.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const std::string& line : core_.calls()) {
      // `rfind(prefix, 0) == 0` asks whether the line starts with the prefix. The marking status
      // calls also start with `libkvit_get_`, but they are commands under test, so they are kept.
      const bool getter = line.rfind("libkvit_get_", 0) == 0 && line.rfind("libkvit_get_marking", 0) != 0;
      if (getter || line.rfind("libkvit_is_opened", 0) == 0 || line.rfind("libkvit_error", 0) == 0 ||
          line.rfind("libkvit_create", 0) == 0 || line.rfind("libkvit_set_settings", 0) == 0)
        continue;
      lines.push_back(ts::test::without_handle(line));
    }
    // `skip_` counts lines left after the filter, not raw log lines, so the cut must come after
    // the loop. The minimum keeps the erase within the vector when the log is shorter than
    // `skip_`.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(skip_, lines.size())));
    return lines;
  }
  // `sent` already leaves out the skipped lines, so its size is the number of new ones and has to
  // be added. With 3 skipped and 5 kept lines in the log it returns 2, and `skip_` becomes 5.
  void forget() { skip_ += sent().size(); }
  // The fake core forgets its handles: the old window goes first, so that it cannot destroy the
  // handle of the new one.
  void fresh_window() {
    // The count goes back to zero together with the log, or the first calls of the new window
    // would be cut off. Widget pointers taken before this call belong to the destroyed window and
    // must be looked up again.
    window_.reset();
    core_.reset();
    skip_ = 0;
    make_window(fake_core_path());
  }
  // `click` runs the connected slot before it returns, so the log can be read on the next line.
  void click(const char* button) { widget<QPushButton>(button)->click(); }
  // The open register's FFD version as the driver reports it (110, 120).
  void use_ffd(int driver_version) {
    // The answer is scripted before the window asks for it. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_TRUE(core_.script("on libkvit_fn_query_data out 65629 int " + std::to_string(driver_version)));
    window_->update_ffd_version();
    // The window keeps its own code for the version: 120 gives 4, 110 gives 3, and a value it
    // doesn't know, such as 999, gives 0. The query's own calls are then forgotten, so they don't
    // show up in the test's list.
    EXPECT_EQ(window_->ffd_version_code(), driver_version == 120 ? 4 : driver_version == 110 ? 3 : 0);
    forget();
  }

  // How many filtered lines `sent` leaves out. It only grows until `fresh_window` sets it back to
  // zero.
  std::size_t skip_ = 0;
};

// One click: the button's object name, what to set on the form first, and the full list of
// expected calls. An empty `prepare` leaves the form at its starting values.
struct slot_case {
  const char* button;
  std::function<void(page_slots_test&)> prepare;
  std::vector<std::string> calls;
};

// The expected lists are complete, so a parameter too many fails a case just as a missing one
// does. Values that a case doesn't set, such as the sum of 100 for the outcome, come from the form
// itself.
TEST_F(page_slots_test, each_button_sends_its_parameters_and_its_command) {
  // Takes the position in the list, which need not be the value sent: for the cut, index 1 sends
  // type 0, while the untouched form sends 1.
  const auto set_combo = [](page_slots_test& t, const char* name, int index) {
    t.widget<QComboBox>(name)->setCurrentIndex(index);
  };
  const auto check = [](page_slots_test& t, const char* name) { t.widget<QCheckBox>(name)->setChecked(true); };
  const slot_case cases[] = {
      // Report 0 carries the do-not-print flag, report 7 the document number, the others neither.
      {"btnMakeReport",
       [&](page_slots_test& t) { check(t, "chbReportNotPrint"); },
       {int_param(LIBKVIT_PARAM_REPORT_TYPE, 0), bool_param(LIBKVIT_PARAM_REPORT_ELECTRONICALLY, true), "report()"}},
      {"btnMakeReport",
       [&](page_slots_test& t) { set_combo(t, "cbReportType", 4); },
       {int_param(LIBKVIT_PARAM_REPORT_TYPE, 5), "report()"}},
      {"btnMakeReport",
       [&](page_slots_test& t) {
         // The report type belongs to the list entry and isn't computed from its index: index 6
         // sends 7 and index 4 sends 5, but index 7 sends 12. Only this case expects the document
         // number, so 42 must appear here and nowhere else.
         set_combo(t, "cbReportType", 6);
         t.widget<QSpinBox>("sbReportDocNumber")->setValue(42);
       },
       {int_param(LIBKVIT_PARAM_REPORT_TYPE, 7), int_param(LIBKVIT_PARAM_DOCUMENT_NUMBER, 42), "report()"}},
      {"btnMakeReport",
       [&](page_slots_test& t) { set_combo(t, "cbReportType", 7); },
       {int_param(LIBKVIT_PARAM_REPORT_TYPE, 12), "report()"}},
      {"btnMakeIncome",
       [&](page_slots_test& t) { t.widget<QDoubleSpinBox>("spIncomeSum")->setValue(12.5); },
       {bool_param(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY, false), double_param(LIBKVIT_PARAM_SUM, 12.5),
        "cash_income()"}},
      {"btnMakeOutcome",
       [&](page_slots_test& t) { check(t, "chbIncomeNotPrint"); },
       {bool_param(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY, true), double_param(LIBKVIT_PARAM_SUM, 100),
        "cash_outcome()"}},
      {"btnBeep", nullptr, {"beep()"}},
      {"btnBeepEx",
       nullptr,
       {int_param(LIBKVIT_PARAM_FREQUENCY, 1000), int_param(LIBKVIT_PARAM_DURATION, 100), "beep()"}},
      {"btnCut", nullptr, {int_param(LIBKVIT_PARAM_CUT_TYPE, 1), "cut()"}},
      {"btnCut",
       [&](page_slots_test& t) { set_combo(t, "cbCut", 1); },
       {int_param(LIBKVIT_PARAM_CUT_TYPE, 0), "cut()"}},
      {"btnFeed", nullptr, {"line_feed()"}},
      {"btnOpenDrawer", nullptr, {"open_drawer()"}},
      // The form starts both times at 100: each gets its own value, so that a swap shows.
      {"btnOpenDrawerEx",
       [&](page_slots_test& t) {
         t.widget<QSpinBox>("sbDrawerOnTime")->setValue(150);
         t.widget<QSpinBox>("sbDrawerOffTime")->setValue(70);
         t.widget<QSpinBox>("cbDrawerImpulseCount")->setValue(3);
       },
       {int_param(LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, 150), int_param(LIBKVIT_PARAM_DRAWER_OFF_TIMEOUT, 70),
        int_param(LIBKVIT_PARAM_DRAWER_ON_QUANTITY, 3), "open_drawer()"}},
      {"btnPrintText",
       [&](page_slots_test& t) {
         // The text itself isn't set here, so the expected one is what the form starts with.
         // Alignment and double width differ from the other, untouched settings, which are
         // expected as 0 and false.
         set_combo(t, "cbPrintTextAligment", 1);
         check(t, "chbDoubleWidth");
       },
       {text_param(LIBKVIT_PARAM_TEXT, "Тестовая печать"), int_param(LIBKVIT_PARAM_ALIGNMENT, 1),
        int_param(LIBKVIT_PARAM_FONT, 0), int_param(LIBKVIT_PARAM_LINESPACING, 0),
        bool_param(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, false), bool_param(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, true),
        "print_text()"}},
      {"btnPrintCliche", nullptr, {"print_cliche()"}},
      // EAN-13 sends its text flag and its width as the scale; a QR code its correction and version.
      {"btnPrintBarcode",
       [&](page_slots_test& t) {
         t.widget<QLineEdit>("txtPrintBarcode")->setText(QStringLiteral("4600000000008"));
         // The width box is what ends up in the scale parameter, so the 3 set here is expected
         // under LIBKVIT_PARAM_SCALE.
         t.widget<QSpinBox>("sbPrintBarcodeWidth")->setValue(3);
       },
       {text_param(LIBKVIT_PARAM_BARCODE, "4600000000008"), int_param(LIBKVIT_PARAM_BARCODE_TYPE, 1),
        int_param(LIBKVIT_PARAM_ALIGNMENT, 0), bool_param(LIBKVIT_PARAM_BARCODE_PRINT_TEXT, false),
        int_param(LIBKVIT_PARAM_SCALE, 3), "print_barcode()"}},
      {"btnPrintBarcode",
       [&](page_slots_test& t) {
         t.widget<QLineEdit>("txtPrintBarcode")->setText(QStringLiteral("https://127.0.0.1/"));
         // Index 1 of the list sends barcode type 11, while the untouched list sends 1 in the case
         // above.
         set_combo(t, "cbPrintBarcodeType", 1);
         set_combo(t, "cbPrintBarcodeErrorCorrection", 3);
         t.widget<QSpinBox>("sbPrintBarcodeVersion")->setValue(7);
         // The box is checked although a QR code has no text line: the expected calls contain no
         // print-text flag, which shows that the page ignores the box for this type.
         check(t, "chbPrintBarcodeText");
       },
       {text_param(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/"), int_param(LIBKVIT_PARAM_BARCODE_TYPE, 11),
        int_param(LIBKVIT_PARAM_ALIGNMENT, 0), int_param(LIBKVIT_PARAM_BARCODE_CORRECTION, 3),
        int_param(LIBKVIT_PARAM_BARCODE_VERSION, 7), "print_barcode()"}},
      {"btnPrintImageByNumber",
       [&](page_slots_test& t) {
         t.widget<QSpinBox>("sbPrintImageNumber")->setValue(3);
         // Number 3 and alignment 2 are set by the case; the 100 percent and the zero margin are
         // the form's starting values and are sent all the same.
         set_combo(t, "cbPrintImageAligment", 2);
       },
       {int_param(LIBKVIT_PARAM_PICTURE_NUMBER, 3), int_param(LIBKVIT_PARAM_ALIGNMENT, 2),
        int_param(LIBKVIT_PARAM_SCALE_PERCENT, 100), int_param(LIBKVIT_PARAM_LEFT_MARGIN, 0),
        "print_picture_by_number()"}},
      {"btnPrintImageFromFile",
       [&](page_slots_test& t) {
         // The test never creates this file: the page hands the typed path to the driver. The
         // Cyrillic letters show that the name arrives in the same encoding as the literal.
         t.widget<QLineEdit>("txtPathPrintPicture")->setText(QStringLiteral("/tmp/лого.png"));
         t.widget<QSpinBox>("sbPrintImageOffset")->setValue(16);
       },
       {text_param(LIBKVIT_PARAM_FILENAME, "/tmp/лого.png"), int_param(LIBKVIT_PARAM_ALIGNMENT, 0),
        int_param(LIBKVIT_PARAM_SCALE_PERCENT, 100), int_param(LIBKVIT_PARAM_LEFT_MARGIN, 16), "print_picture()"}},
      {"btnShiftOpen",
       [&](page_slots_test& t) { check(t, "chbReceiptRegnNotPrint"); },
       {bool_param(LIBKVIT_PARAM_REPORT_ELECTRONICALLY, true), "open_shift()"}},
      {"btnReceiptRegistrationPayment",
       [&](page_slots_test& t) {
         set_combo(t, "cbReceiptPaymentType", 9);
         t.widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(60);
       },
       {int_param(LIBKVIT_PARAM_PAYMENT_TYPE, 9), double_param(LIBKVIT_PARAM_PAYMENT_SUM, 60), "payment()"}},
      {"btnReceiptRegistrationTax",
       [&](page_slots_test& t) { t.widget<QDoubleSpinBox>("sbReceiptTaxSum")->setValue(1.5); },
       {int_param(LIBKVIT_PARAM_TAX_TYPE, 2), double_param(LIBKVIT_PARAM_TAX_SUM, 1.5), "receipt_tax()"}},
      {"btnReceiptCancel", nullptr, {"cancel_receipt()"}},
      {"btnCloseReceipt", nullptr, {int_param(LIBKVIT_PARAM_PAYMENT_TYPE, 0), "close_receipt()"}},
      {"btnMarkStopCheck", nullptr, {"cancel_marking_code_validation()"}},
      {"btnMarkCancelDisposal", nullptr, {"decline_marking_code()"}},
      {"btnMarkClearBuffer", nullptr, {"clear_marking_code_validation_result()"}},
      {"btnMarkGetTimeCheck",
       nullptr,
       {int_param(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_CHECK_MARK_TIME), "fn_query_data()"}},
      {"btnMarkStateCheckFN",
       nullptr,
       {int_param(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_MARKING_MODE_STATUS), "fn_query_data()"}},
      {"btnMarkStateCheckKKT",
       nullptr,
       {int_param(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_MARKING_MODE_STATUS), "fn_query_data()"}},
      {"btnStartCheckingServerISM", nullptr, {"ping_marking_server()"}},
      {"btnResultISMCheck", nullptr, {"get_marking_server_status()"}},
  };
  // Each case gets its own window, so a box checked in one can't change the calls of the next.
  // Several cases share a button, so on failure the printed lists, not the button's name, tell
  // them apart.
  for (const slot_case& c : cases) {
    fresh_window();
    // Calling an empty `std::function` would throw, so a case without preparation is skipped here.
    if (c.prepare) c.prepare(*this);
    // Creating the window and changing its widgets may already have reached the core. Forgetting
    // comes after both, so that only the click is compared.
    forget();
    click(c.button);
    EXPECT_EQ(sent(), c.calls) << c.button;
  }
}

// The position as the page starts: what every position case sends around its own part.
std::vector<std::string> position(const std::vector<std::string>& after_quantity,
                                  const std::vector<std::string>& after_payment_type,
                                  const std::vector<std::string>& unit_and_tail) {
  // The three arguments fill the gaps in a fixed order: tax mode, price, quantity, first gap, tax
  // type and sum, department, tags 1212 and 1214, second gap, name, third gap, `registration()`.
  // An empty list leaves its gap out.
  std::vector<std::string> calls = {int_param(LIBKVIT_PARAM_TAX_MODE, 0)};
  // Price 15 and quantity 3.42 are the form's starting values. No position sum is among them: it
  // is sent only when a case sets one.
  std::vector<std::string> tail = {double_param(LIBKVIT_PARAM_PRICE, 15), double_param(LIBKVIT_PARAM_QUANTITY, 3.42)};
  calls.insert(calls.end(), tail.begin(), tail.end());
  calls.insert(calls.end(), after_quantity.begin(), after_quantity.end());
  // Assigning the list replaces the price and quantity that `tail` held, so they aren't added a
  // second time.
  tail = {int_param(LIBKVIT_PARAM_TAX_TYPE, 7), double_param(LIBKVIT_PARAM_TAX_SUM, 0),
          text_param(LIBKVIT_PARAM_DEPARTMENT, "0"), int_param(1212, 1), int_param(1214, 1)};
  calls.insert(calls.end(), tail.begin(), tail.end());
  calls.insert(calls.end(), after_payment_type.begin(), after_payment_type.end());
  // The logged line has a backslash before each inner quote, so the literal spells out both
  // characters. The outer quotes come from `text_param`.
  calls.push_back(text_param(LIBKVIT_PARAM_COMMODITY_NAME, "Арбуз \\\"Огонек\\\""));
  calls.insert(calls.end(), unit_and_tail.begin(), unit_and_tail.end());
  calls.push_back("registration()");
  return calls;
}

// One position: the version answered by the driver decides how the unit is sent, `prepare` changes
// the form, and `calls` is the whole expected list, mostly built by `position`.
struct position_case {
  const char* name;
  int driver_version;
  std::function<void(page_slots_test&)> prepare;
  std::vector<std::string> calls;
};

// Under 1.2 the unit goes as a code, under 1.1 as text in tag 1197, and for an unknown version not
// at all. A fraction is sent only along with unit code 0.
TEST_F(page_slots_test, a_position_sends_its_amounts_and_its_unit_by_the_ffd_version) {
  const position_case cases[] = {
      {"pieces under FFD 1.2", 120, nullptr, position({}, {}, {int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 0)})},
      {"a fraction of pieces", 120,
       [](page_slots_test& t) { t.widget<QLineEdit>("txtReceiptItemFraction")->setText(QStringLiteral("1/3")); },
       position({}, {},
                {int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 0),
                 text_param(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/3")})},
      {"kilograms drop the fraction", 120,
       [](page_slots_test& t) {
         // Index 2 sends code 11 under FFD 1.2, and since that isn't pieces the typed 1/3 must not
         // appear. The same index under FFD 1.1 sends the whole line "11 - Килограммы".
         t.widget<QComboBox>("cbReceiptItemUnitName")->setCurrentIndex(2);
         t.widget<QLineEdit>("txtReceiptItemFraction")->setText(QStringLiteral("1/3"));
       },
       position({}, {}, {int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11)})},
      {"a typed unit without a code", 120,
       [](page_slots_test& t) { t.widget<QComboBox>("cbReceiptItemUnitName")->setEditText(QStringLiteral("ящик")); },
       position({}, {}, {})},
      {"the whole unit text under FFD 1.1", 110,
       [](page_slots_test& t) { t.widget<QComboBox>("cbReceiptItemUnitName")->setCurrentIndex(2); },
       position({}, {}, {text_param(1197, "11 - Килограммы")})},
      {"no unit for an unknown version", 999, nullptr, position({}, {}, {})},
      {"every optional amount and text", 120,
       [](page_slots_test& t) {
         // 15 times 3.42 is 51.3, so a sum of 50 can only have come from this box and not from a
         // calculation.
         t.widget<QDoubleSpinBox>("sbReceiptItemCost")->setValue(50);
         // A negative discount must be sent too, so the page can't treat only amounts above zero
         // as filled in.
         t.widget<QDoubleSpinBox>("sbReceiptItemInfoDiscount")->setValue(-2.5);
         t.widget<QDoubleSpinBox>("sbReceiptItemExciseSum")->setValue(1.5);
         t.widget<QLineEdit>("txtReceiptItemCustomsDeclarationNumber")->setText(QStringLiteral("10702010/010124/0001"));
         // The expected order isn't the numeric order of the tags: the excise sum 1229 is followed
         // by the declaration 1231, then the country 1230 and the additional property 1191.
         t.widget<QLineEdit>("txtReceiptItemCountryOfOriginCode")->setText(QStringLiteral("643"));
         t.widget<QLineEdit>("txtAdItemProperty")->setText(QStringLiteral("доп"));
       },
       position({double_param(LIBKVIT_PARAM_POSITION_SUM, 50)}, {double_param(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, -2.5)},
                {int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 0), double_param(1229, 1.5),
                 text_param(1231, "10702010/010124/0001"), text_param(1230, "643"), text_param(1191, "доп")})},
  };
  for (const position_case& c : cases) {
    fresh_window();
    // The version is set after the new window exists, because `use_ffd` scripts the core and
    // updates that very window. It precedes `prepare`, so the form is filled in with the version
    // already known.
    use_ffd(c.driver_version);
    if (c.prepare) c.prepare(*this);
    forget();
    click("btnReceiptItemRegistration");
    EXPECT_EQ(sent(), c.calls) << c.name;
  }
  // The two boxes send only when checked, right after the tax mode.
  widget<QCheckBox>("chbReceiptItemNotCalcTaxSum")->setChecked(true);
  // This goes on with the window of the last case. Its optional amounts are still filled in, but
  // they are sent after the price and don't move the two flags looked at below.
  widget<QCheckBox>("chbReceiptItemCommodityPiece")->setChecked(true);
  forget();
  click("btnReceiptItemRegistration");
  const std::vector<std::string> calls = sent();
  // The checks below index the vector, so a shorter list must end the test here rather than be
  // read past its end.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], bool_param(LIBKVIT_PARAM_USE_ONLY_TAX_TYPE, true));
  EXPECT_EQ(calls[2], bool_param(LIBKVIT_PARAM_COMMODITY_PIECE, true));
}

TEST_F(page_slots_test, a_receipt_opening_forms_its_compound_tags_first_and_clears_its_records_on_success) {
  // Forming a tag answers with the two bytes aa01. They must come back below as the value of tag
  // 1256 with length 2, which ties the formed tag to the one that is sent.
  ASSERT_TRUE(core_.script("on libkvit_util_form_tlv out 65624 bytes aa01"));
  use_ffd(120);
  window_->buyers_data.assign(QStringLiteral("Иванов"), QStringLiteral("500100732259"), QDateTime(), true, QString(),
                              QString(), QString(), QString());
  // Index 2 sends receipt type 4, and the label names the same kind of receipt once it is open.
  // Index 5 of the tax system list below sends 32 in tag 1055.
  widget<QComboBox>("cbReceiptRegType")->setCurrentIndex(2);
  widget<QComboBox>("cbReceiptRegTaxSystem")->setCurrentIndex(5);
  widget<QLineEdit>("txtRecipientAddress")->setText(QStringLiteral("buyer@example.org"));
  forget();
  click("btnOpenReceipt");
  // Parameters ride along with the next command, and forming a tag is a command of its own. The
  // buyer's parts are therefore sent and formed before the receipt's own parameters, and the
  // result is added just before `open_receipt()`.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        text_param(1227, "Иванов"), text_param(1228, "500100732259"), "util_form_tlv()",
                        int_param(LIBKVIT_PARAM_RECEIPT_TYPE, 4), int_param(1055, 32),
                        bool_param(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, false), text_param(1008, "buyer@example.org"),
                        "set_param_bytearray(1256, bytes:aa01, 2)", "open_receipt()"}));
  // The buyer belongs to one receipt: kept after a success, the data would be sent again with the
  // next one.
  EXPECT_FALSE(window_->buyers_data.is_set());
  EXPECT_EQ(widget<QLabel>("lblReceiptState")->text(), QStringLiteral("Чек расхода"));

  // Under FFD 1.1 the name and INN go plain; the default tax system sends no tag.
  fresh_window();
  use_ffd(110);
  widget<QComboBox>("cbReceiptRegType")->setCurrentIndex(2);
  // The INN is left empty, so tag 1228 must be missing from the expected calls while the name
  // still goes in tag 1227.
  window_->buyers_data.assign(QStringLiteral("Петров"), QString(), QDateTime(), true, QString(), QString(), QString(),
                              QString());
  widget<QComboBox>("cbReceiptRegTaxSystem")->setCurrentIndex(0);
  // An empty address sends no tag 1008. It is cleared explicitly, so the case doesn't depend on
  // what the form starts with.
  widget<QLineEdit>("txtRecipientAddress")->clear();
  forget();
  click("btnOpenReceipt");
  EXPECT_EQ(sent(), (std::vector<std::string>{int_param(LIBKVIT_PARAM_RECEIPT_TYPE, 4),
                                              bool_param(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, false),
                                              text_param(1227, "Петров"), "open_receipt()"}));
}

// A compound tag that cannot be formed would leave its parts to ride along with the next
// command: the operation stops there with the driver's error in red.
TEST_F(page_slots_test, a_compound_tag_that_cannot_be_formed_stops_the_operation) {
  // One scripted answer serves both clicks of this test. It names only the forming call, so the
  // version query in `use_ffd` isn't affected.
  ASSERT_TRUE(core_.script("on libkvit_util_form_tlv result -1 error 3 \"Неверный формат\""));
  use_ffd(120);
  window_->buyers_data.assign(QStringLiteral("Иванов"), QString(), QDateTime(), true, QString(), QString(), QString(),
                              QString());
  forget();
  click("btnOpenReceipt");
  // The list ends with the failed call: no receipt parameter and no `open_receipt()` may follow.
  EXPECT_EQ(sent(), (std::vector<std::string>{text_param(1227, "Иванов"), "util_form_tlv()"}));
  EXPECT_EQ(status_text(), QStringLiteral("[3] Неверный формат"));
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  // After a failure the record stays, so the user can correct it and try again without typing it
  // all anew.
  EXPECT_TRUE(window_->buyers_data.is_set());

  // The position follows the same rule with its supplier. The INN isn't among the expected calls,
  // and neither is the tax mode that otherwise opens a position: the compound tag comes before
  // both.
  window_->supplier_data.assign(QStringLiteral("ООО Поставщик"), QStringLiteral("7700000000"), {});
  forget();
  click("btnReceiptItemRegistration");
  EXPECT_EQ(sent(), (std::vector<std::string>{text_param(1225, "ООО Поставщик"), "util_form_tlv()"}));
  EXPECT_TRUE(window_->supplier_data.is_set());
}

// The raw field buttons reach the driver's raw exports, which the driver answers with error 11:
// the answer shows in red like any other error and the field value stays as it was. The form
// creates the buttons and their inputs disabled; they are enabled here to reach their slots.
TEST_F(page_slots_test, the_raw_field_buttons_send_their_address_and_show_the_drivers_refusal) {
  const char* const refusal = "Не поддерживается в данной версии(драйвера или ККТ)";
  // Table, row and field get three different numbers, so that two swapped ones would show.
  const std::vector<std::string> address = {int_param(LIBKVIT_PARAM_TABLE, 2), int_param(LIBKVIT_PARAM_ROW, 7),
                                            int_param(LIBKVIT_PARAM_FIELD, 13)};
  const struct {
    const char* button;
    const char* export_name;
    // What follows the shared address: a read sends just its command, a write sends the field's
    // value first.
    std::vector<std::string> after_address;
  } cases[] = {
      {"btnProgrammingReadField", "libkvit_read_device_setting_raw", {"read_device_setting_raw()"}},
      {"btnProgrammingWriteField",
       "libkvit_write_device_setting_raw",
       {text_param(LIBKVIT_PARAM_FIELD_VALUE, "поле-9"), "write_device_setting_raw()"}},
  };
  for (const auto& c : cases) {
    fresh_window();
    // Both cases enable the whole group, and the plain `widget` lookup is enough because
    // `setEnabled` belongs to every Qt widget.
    for (const char* name : {"sbProgrammingTable", "sbProgrammingRow", "sbProgrammingField", "txtProgrammingFieldValue",
                             "btnProgrammingReadField", "btnProgrammingWriteField"})
      widget(name)->setEnabled(true);
    widget<QSpinBox>("sbProgrammingTable")->setValue(2);
    widget<QSpinBox>("sbProgrammingRow")->setValue(7);
    widget<QSpinBox>("sbProgrammingField")->setValue(13);
    // The value is typed for the read as well, so the check below can tell whether a refused read
    // has overwritten it.
    widget<QLineEdit>("txtProgrammingFieldValue")->setText(QStringLiteral("поле-9"));
    ASSERT_TRUE(core_.script(std::string("on ") + c.export_name + " result -1 error 11 \"" + refusal + "\""));
    forget();
    click(c.button);
    std::vector<std::string> expected = address;
    expected.insert(expected.end(), c.after_address.begin(), c.after_address.end());
    EXPECT_EQ(sent(), expected) << c.button;
    EXPECT_EQ(status_text(), QStringLiteral("[11] ") + QString::fromUtf8(refusal)) << c.button;
    EXPECT_EQ(status_style(), QStringLiteral("color: red")) << c.button;
    EXPECT_EQ(widget<QLineEdit>("txtProgrammingFieldValue")->text(), QStringLiteral("поле-9")) << c.button;
  }

  // A read that the driver answers shows the field's text whatever type the page names.
  fresh_window();
  // Qt ignores `click()` on a disabled button, so this one must be enabled. The address isn't
  // compared here, so its inputs can stay as they are.
  widget("btnProgrammingReadField")->setEnabled(true);
  widget<QComboBox>("cbProgrammingFieldType")->setCurrentIndex(2);
  // The answer could be read as hexadecimal digits, so a page that converted it by the chosen type
  // would show something other than 0A1B.
  ASSERT_TRUE(core_.script("on libkvit_read_device_setting_raw out " + std::to_string(LIBKVIT_PARAM_FIELD_VALUE) +
                           " text 0A1B"));
  click("btnProgrammingReadField");
  EXPECT_EQ(widget<QLineEdit>("txtProgrammingFieldValue")->text(), QStringLiteral("0A1B"));
}

// `measure` holds only the lines expected between the code's status and the wait flag; the test
// adds the rest, which is the same for each case.
struct begin_case {
  const char* name;
  std::function<void(page_slots_test&)> prepare;
  std::vector<std::string> measure;
};

TEST_F(page_slots_test, a_check_begins_with_the_measure_only_for_measured_goods) {
  const begin_case cases[] = {
      {"a piece", nullptr, {}},
      {"measured, no quantity",
       [](page_slots_test& t) {
         // Index 1 sends status 2. The quantity is left untouched and must not be sent, while the
         // unit, still pieces with code 0, lets the fraction through.
         t.widget<QComboBox>("cbMarkStatusCode")->setCurrentIndex(1);
         t.widget<QLineEdit>("txtMarkFraction")->setText(QStringLiteral("1/2"));
       },
       {int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 0), text_param(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/2")}},
      {"part returned, in kilograms",
       [](page_slots_test& t) {
         t.widget<QComboBox>("cbMarkStatusCode")->setCurrentIndex(3);
         t.widget<QDoubleSpinBox>("sbMarkItemQuantity")->setValue(1.5);
         // Unit index 2 sends code 11. Together with the quantity of 1.5 it is the whole measure,
         // with no fraction.
         t.widget<QComboBox>("cbMarkItemUnitName")->setCurrentIndex(2);
       },
       {double_param(LIBKVIT_PARAM_QUANTITY, 1.5), int_param(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11)}},
  };
  // The expected status for each case, matched by position. The loop runs over `cases`, so a new
  // case needs its entry here too, or the index would go past the end.
  const int statuses[] = {1, 2, 4};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const begin_case& c = cases[i];
    fresh_window();
    widget<QTextEdit>("txtMarkCode")->setPlainText(QStringLiteral("0104600000000008215abc"));
    if (c.prepare) c.prepare(*this);
    forget();
    click("btnMarkStartCheck");
    std::vector<std::string> expected = {int_param(LIBKVIT_PARAM_MARKING_CODE_TYPE, 256),
                                         text_param(LIBKVIT_PARAM_MARKING_CODE, "0104600000000008215abc"),
                                         int_param(LIBKVIT_PARAM_MARKING_CODE_STATUS, statuses[i])};
    expected.insert(expected.end(), c.measure.begin(), c.measure.end());
    const std::vector<std::string> rest = {bool_param(LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, true),
                                           bool_param(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, false),
                                           int_param(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0),
                                           "begin_marking_code_validation()"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(sent(), expected) << c.name;
  }
}

TEST_F(page_slots_test, the_status_wait_polls_again_at_once_and_gives_up_at_its_limit) {
  // Poll after poll without a pause, until the limit.
  window_->set_mark_poll_limit(2000ms);
  // Belongs to the first window, so it is used only until `fresh_window` below; the later parts
  // look the box up again.
  auto* result = widget<QTextEdit>("txtMarkStatus");
  // The answer "not ready" is scripted once and has to serve every poll, so that only the limit
  // can end this wait.
  ASSERT_TRUE(core_.script("on libkvit_get_marking_code_validation_status out 65850 bool 0"));
  QElapsedTimer waited;
  waited.start();
  // The click returns only when the wait is over, so the timer measures the whole of it.
  click("btnMarkStatusCheckResult");
  const qint64 elapsed = waited.elapsed();
  const std::size_t polls = core_.calls("libkvit_get_marking_code_validation_status").size();
  // A pause of 300 ms between polls would allow no more than 7.
  EXPECT_GT(polls, 7u);
  // The wait may not give up early. The upper bound is ten times the limit: it leaves room for a
  // slow run but still catches a wait that goes far beyond its limit.
  EXPECT_GE(elapsed, 2000);
  EXPECT_LT(elapsed, 20000);
  EXPECT_EQ(result->toPlainText(), QStringLiteral("Проверка не завершена"));
  // After giving up, the form must accept input again.
  EXPECT_TRUE(widget("centralwidget")->isEnabled());

  // A failed poll ends the wait at once and leaves the result box.
  fresh_window();
  window_->set_mark_poll_limit(400ms);
  ASSERT_TRUE(core_.script("on libkvit_get_marking_code_validation_status result -1 error 241 \"Нет связи\""));
  widget<QTextEdit>("txtMarkStatus")->setPlainText(QStringLiteral("прежний"));
  click("btnMarkStatusCheckResult");
  // A single poll shows that the error ended the wait; going on until the 400 ms limit would have
  // polled again.
  EXPECT_EQ(core_.calls("libkvit_get_marking_code_validation_status").size(), 1u);
  EXPECT_EQ(widget<QTextEdit>("txtMarkStatus")->toPlainText(), QStringLiteral("прежний"));

  // Ready on the third poll: the result text.
  fresh_window();
  // The limit is far longer than three polls need, so the wait ends because of the answer and not
  // because of the time.
  window_->set_mark_poll_limit(5000ms);
  // Scripted answers to one call are used up in order: two say "not ready", and the third says
  // "ready" and carries the validation result 15 as a second output.
  ASSERT_TRUE(core_.script("on libkvit_get_marking_code_validation_status out 65850 bool 0"));
  ASSERT_TRUE(core_.script("on libkvit_get_marking_code_validation_status out 65850 bool 0"));
  ASSERT_TRUE(core_.script("on libkvit_get_marking_code_validation_status out 65850 bool 1 out " +
                           std::to_string(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT) + " int 15"));
  click("btnMarkStatusCheckResult");
  EXPECT_EQ(core_.calls("libkvit_get_marking_code_validation_status").size(), 3u);
  EXPECT_TRUE(widget<QTextEdit>("txtMarkStatus")->toPlainText().startsWith(QStringLiteral("Проверка завершена\n")));
  // The line break after 15 is part of the check, so a longer number that merely starts with 15
  // wouldn't match.
  EXPECT_TRUE(widget<QTextEdit>("txtMarkStatus")->toPlainText().contains(QStringLiteral("(тег 2106): 15\n")));
}

TEST_F(page_slots_test, the_marking_inputs_follow_the_status_the_unit_and_the_representation) {
  auto* status = widget<QComboBox>("cbMarkStatusCode");
  auto* unit = widget<QComboBox>("cbMarkItemUnitName");
  // The order is quantity, unit, fraction, the same as in the `enabled` column of the cases below.
  const auto enabled = [this] {
    return std::vector<bool>{widget("sbMarkItemQuantity")->isEnabled(), widget("cbMarkItemUnitName")->isEnabled(),
                             widget("txtMarkFraction")->isEnabled()};
  };
  // Status 1 or 3 opens quantity and unit; the fraction also needs unit 0. The cases run on one
  // window, each starting from the state left by the last, so the third shows the fraction coming
  // back after unit 23 has closed it.
  const struct {
    int status;
    int unit;
    std::vector<bool> enabled;
  } cases[] = {
      {1, 0, {true, true, true}},  {1, 23, {true, true, false}},  {1, 0, {true, true, true}},
      {3, 2, {true, true, false}}, {0, 2, {false, false, false}}, {4, 0, {false, false, false}},
  };
  for (const auto& c : cases) {
    // Qt signals only a real change of index. From the first case to the second just the unit
    // changes, and from the fourth to the fifth just the status, so each list must update the
    // inputs by itself.
    unit->setCurrentIndex(c.unit);
    status->setCurrentIndex(c.status);
    EXPECT_EQ(enabled(), c.enabled) << c.status << " " << c.unit;
  }

  auto* code = widget<QTextEdit>("txtMarkCode");
  auto* view = widget<QComboBox>("cbMarkViewCode");
  // Views 1 and 2 leave the separator character in the text, view 3 writes it as a six-character
  // escape and view 0 as {FNC1}. The literals are split after \x1d because the digits 21 would
  // otherwise be read as part of the hexadecimal escape.
  const struct {
    int representation;
    const char* placeholder;
    const char* shown;
  } views[] = {{1, "MTIzNDEyMzQ1Njc4MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=...",
                "01\x1d"
                "21"},
               {2, "01 02 AF 05 ...",
                "01\x1d"
                "21"},
               {3, "GS1 = \"\\u001d\"...", "01\\u001d21"},
               {0, "GS1 = \"{FNC1}\"...", "01{FNC1}21"}};
  for (const auto& v : views) {
    // The view is chosen before the text is set, so the new text is what gets rewritten. Index 0
    // stands last in the table and is reached from 3, which makes it a real change.
    view->setCurrentIndex(v.representation);
    EXPECT_EQ(code->placeholderText().toStdString(), v.placeholder) << v.representation;
    code->setPlainText(
        QStringLiteral("01\x1d"
                       "21"));
    EXPECT_EQ(code->toPlainText().toStdString(), v.shown) << v.representation;
  }
}

TEST_F(page_slots_test, accepted_checks_are_kept_once_per_typed_code_and_a_failed_begin_keeps_the_last) {
  auto* code = widget<QTextEdit>("txtMarkCode");
  // Accepted without any check begun: the empty check is stored as it stands.
  click("btnMarkApplyDisposal");
  // The entries are indexed right below, so a wrong size must stop the test.
  ASSERT_EQ(window_->mark_history.size(), 1u);
  EXPECT_TRUE(window_->mark_history[0].code().isEmpty());
  EXPECT_TRUE(window_->mark_history[0].accepted());

  code->setPlainText(QStringLiteral("0104600000000008{FNC1}91ab"));
  // The same code is checked and accepted twice, yet the history grows only from 1 to 2: the
  // second acceptance adds no entry.
  click("btnMarkStartCheck");
  click("btnMarkApplyDisposal");
  click("btnMarkStartCheck");
  click("btnMarkApplyDisposal");
  ASSERT_EQ(window_->mark_history.size(), 2u);
  // The same code written with the other spelling of its separator is another entry.
  widget<QComboBox>("cbMarkViewCode")->setCurrentIndex(3);
  code->setPlainText(QStringLiteral("0104600000000008\\u001d91ab"));
  click("btnMarkStartCheck");
  click("btnMarkApplyDisposal");
  ASSERT_EQ(window_->mark_history.size(), 3u);

  // The register refuses the next begin: it still holds the last check, which the page keeps.
  ASSERT_TRUE(core_.script("on libkvit_begin_marking_code_validation result -1 error 12 \"Нет\""));
  code->setPlainText(QStringLiteral("другой"));
  click("btnMarkStartCheck");
  // The refused code must not become the current check, or accepting it next would record a code
  // that the register doesn't hold.
  EXPECT_EQ(window_->current_mark.code(), QStringLiteral("0104600000000008\\u001d91ab"));
  EXPECT_EQ(status_text(), QStringLiteral("[12] Нет"));

  // One entry is marked as used and another is selected before the clearing, so the test shows
  // that a used entry goes too and that the selection really returns to 0.
  window_->mark_history[1].set_used(true);
  window_->selected_mark = 2;
  click("btnMarkClearBuffer");
  EXPECT_TRUE(window_->mark_history.empty());
  EXPECT_EQ(window_->selected_mark, 0);
}

// The picture chooser: a chosen file replaces the path, a cancelled one leaves it.
TEST_F(page_slots_test, the_picture_chooser_fills_the_path_only_when_a_file_is_chosen) {
  // The folder and the picture in it are deleted when this object goes out of scope at the end of
  // the test.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picture = folder.filePath(QStringLiteral("logo.png"));
  // A real picture is written, because a dialog for opening files can refuse a name that doesn't
  // exist.
  QImage(8, 8, QImage::Format_RGB32).save(picture);
  auto* path = widget<QLineEdit>("txtPathPrintPicture");
  path->setText(QStringLiteral("typed.png"));
  // Must be called before the click. The click blocks inside the modal dialog, whose own event
  // loop then runs this zero timer and answers it; an empty path stands for a cancelled dialog.
  const auto answer = [](const QString& chosen) {
    // The path is captured by copy, because the timer fires after `answer` has returned and its
    // reference argument may be gone.
    QTimer::singleShot(0, [chosen] {
      // The dialog is found as the active modal window. The cast works only with Qt's own file
      // dialog, since a native one isn't a QFileDialog on the screen.
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Открыть файл"));
      EXPECT_EQ(dialog->nameFilters(),
                (QStringList{QStringLiteral("Images (*.png *.bmp)"), QStringLiteral("Все файлы (*.*)")}));
      if (chosen.isEmpty()) {
        dialog->reject();
      } else {
        dialog->selectFile(chosen);
        // `accept` is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
      }
    });
  };
  answer(QString());
  click("btnGetPathPrintPicture");
  EXPECT_EQ(path->text(), QStringLiteral("typed.png"));
  // Each timer answers one dialog, so a new answer is set up before the second click.
  answer(picture);
  click("btnGetPathPrintPicture");
  EXPECT_EQ(path->text(), picture);
}

}  // namespace
