// The receipt, report, cash, print, other and marking pages end to end: clicks and keys on the
// window, through the loader and the built driver, against the emulated register, whose FN
// documents, tape, counters and frame log show what reached it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver_test/e2e/window_register_session.h"
#include "driver_test/form_tables.h"
#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/model/tlv.h"

namespace {

using namespace std::chrono_literals;
namespace emu = ts::kkt_emulator;
namespace doc = ts::kkt_emulator::fn_document_type;

// The TLVs inside a compound tag's value.
std::vector<emu::tlv> inner(const emu::tlv* compound) {
  // A null pointer, which a failed tag lookup gives, and a value that does not parse both come
  // back as an empty vector, so callers can chain lookups and then test `empty()`. The vector is
  // returned by value: a pointer into it is good only while the caller keeps the vector, or until
  // the end of the full expression if it is a temporary.
  if (compound == nullptr) return {};
  const auto parsed = emu::parse_tlvs(compound->value);
  return parsed ? *parsed : std::vector<emu::tlv>{};
}

// Collects repeated tags in document order, from the top level only; tags nested inside a compound
// value need `inner`. The pointers lead into `d`, so the document, and the `device_state` that
// holds it, must outlive them.
std::vector<const emu::tlv*> all_of(const emu::fn_document& d, std::uint16_t tag) {
  std::vector<const emu::tlv*> found;
  for (const emu::tlv& t : d.tags)
    if (t.tag == tag) found.push_back(&t);
  return found;
}

// Fixture that drives the window by the object names of its widgets and reads the outcome from two
// sides: the window's own labels and records, and the emulator's device state and frame log. A
// button has to be visible to be clicked, so a test switches to its page first. The ASSERT checks
// in these helpers leave only the helper, not the test that called it.
class pages_register_test : public ts::test::window_register_session {
 protected:
  // The window shown on the register, on the page of `page_button`.
  void open_on(const char* page_button, const emu::register_identity& identity = {}, bool fn_registered = true) {
    // The register and the window come first and showing follows, because `click` demands a
    // visible button and no button is visible before its window is shown.
    open_window_on_register(identity, fn_registered);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    click(page_button);
  }
  // A real mouse click, which goes through the same slots as a user's. It refuses a button that is
  // hidden or disabled.
  void click(const char* name) {
    auto* button = widget<QPushButton>(name);
    ASSERT_NE(button, nullptr);
    // `isVisible` is false for a button on a page or tab that is not current, so this fails when a
    // test forgot to switch, for example pressing `btnMakeIncome` without `btnIncomePage` before
    // it.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Clicks `button`, whose slot runs a modal dialog, and lets `fill` work on the dialog; the
  // dialog's own buttons end it.
  void in_dialog(const char* button, const std::function<void(QDialog&)>& fill) {
    // Tells whether the timer found a modal dialog; without it a button that opens nothing would
    // pass unnoticed.
    bool seen = false;
    // The timer has to be armed before the click: the click does not return until the dialog
    // closes, and the dialog's own event loop is what fires the timer. For the same reason `fill`
    // must end by pressing a button that closes the dialog, or the click below never returns.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr) << button;
      seen = true;
      fill(*dialog);
    });
    // Blocks for the whole life of the dialog, so once it returns the window has already taken or
    // dropped what was entered.
    click(button);
    EXPECT_TRUE(seen) << button;
  }
  // Replaces the field's text by typed keys. The text is read as Latin-1, so Cyrillic cannot go
  // through here.
  void keys(const char* field, const char* text) {
    auto* edit = widget<QLineEdit>(field);
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  // Sets the index in code instead of through the popup, so the combo box may be on a page that is
  // not shown. Choosing the index that is already current emits no change signal.
  void choose(const char* combo, int index) { widget<QComboBox>(combo)->setCurrentIndex(index); }
  QString result_text() const { return widget<QTextEdit>("txtMarkStatus")->toPlainText(); }

  // A copy of the register's state at this moment. Keep it in a local before taking pointers to
  // its documents, and call again after an action to see its effect.
  emu::device_state device() const { return register_->device("1"); }
  // The register commands that reached the emulator, without their task header.
  std::vector<emu::bytes> register_commands() const {
    // Bytes dropped from the front of each command. The size test in the loop demands more than
    // this many, so each command returned holds at least one byte and its first byte is the
    // command code the tests look for.
    constexpr std::size_t task_header = 5;
    std::vector<emu::bytes> found;
    for (const emu::frame_record& f : register_->frames())
      if (f.direction == "in" && f.kind == "device_cmd" && f.command.size() > task_header && f.command[0] == 0xC1)
        found.emplace_back(f.command.begin() + task_header, f.command.end());
    return found;
  }
  // Counts over the whole frame log, not since the last call. A test either expects the total for
  // the session or subtracts a count taken earlier.
  std::size_t commands_starting(const emu::bytes& prefix) const {
    std::size_t n = 0;
    for (const emu::bytes& c : register_commands())
      if (c.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), c.begin())) ++n;
    // The size comparison in the loop comes before `std::equal`, which would otherwise read past
    // the end of a command shorter than the prefix.
    return n;
  }
  // An empty tape gives an empty string, the same as a last line that is itself empty.
  std::string last_tape_line() const {
    const auto lines = device().tape.lines();
    return lines.empty() ? std::string() : lines.back();
  }
};

// In a dialog: a field by name, a button clicked with the mouse.
template <typename Widget = QWidget>
Widget* in(QDialog& dialog, const char* name) {
  // The search goes through nested children and matches the class as well as the name, so a widget
  // of another class under this name counts as missing. The check is an EXPECT because an ASSERT
  // cannot stand in a function that returns a value.
  auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}
void press(QDialog& dialog, const char* button) { QTest::mouseClick(in<QPushButton>(dialog, button), Qt::LeftButton); }
void type_in(QDialog& dialog, const char* field, const QString& text) {
  ts::test::type_into(in<QLineEdit>(dialog, field), text);
}
// Adds a row with the dialog's own button and fills the given columns of the last row. Columns
// left out stay as the dialog made them: {0, 2, 3} leaves column 1 alone. The table takes
// ownership of the new items.
void table_row(QDialog& dialog, const char* table_name, const std::vector<std::pair<int, QString>>& cells) {
  press(dialog, "btnAddLine");
  auto* table = in<QTableWidget>(dialog, table_name);
  const int row = table->rowCount() - 1;
  for (const auto& [column, text] : cells) table->setItem(row, column, new QTableWidgetItem(text));
}

// Receipts ----------------------------------------------------------------------------------

TEST_F(pages_register_test, an_ffd_1_2_receipt_carries_every_requisite_of_its_dialogs) {
  // The default identity is a register with code 4, which stands for FFD 1.2 here. The checks
  // further down depend on it, since under code 3 the buyer is laid out differently.
  open_on("btnEcrReceipt");
  ASSERT_EQ(window_->ffd_version_code(), 4);
  click("btnShiftOpen");
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена открыта"));
  EXPECT_TRUE(device().shift.open);

  // The three dialogs before the opening fill records held by the window; nothing goes onto a
  // receipt until `btnOpenReceipt` sends them.
  in_dialog("btnRecipientData", [](QDialog& d) {
    type_in(d, "txtBuyersName", QStringLiteral("Иванов Иван"));
    type_in(d, "txtBuyersINN", QStringLiteral("500100732259"));
    type_in(d, "txtBuyersCitizenship", QStringLiteral("643"));
    type_in(d, "txtBuyersDocumentType", QStringLiteral("21"));
    type_in(d, "txtBuyersDocument", QStringLiteral("4500 123456"));
    press(d, "btnApply");
  });
  in_dialog("btnOperationsRequisit", [](QDialog& d) {
    in<QSpinBox>(d, "spRequisitIdentifier")->setValue(7);
    type_in(d, "txtRequisitData", QStringLiteral("op-data"));
    press(d, "btnApply");
  });
  in_dialog("btnReceiptIndustry", [](QDialog& d) {
    // Column 0 is read back as tag 1262 and column 3 as tag 1265 inside compound 1261.
    table_row(d, "twIndustryProps", {{0, QStringLiteral("030")}, {2, QStringLiteral("12")}, {3, QStringLiteral("R")}});
    press(d, "btnApply");
  });
  keys("txtRecipientAddress", "buyer@example.org");
  click("btnOpenReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblReceiptState"), QStringLiteral("Чек прихода"));
  // A successful opening uses up the buyer's record, so the next receipt does not inherit this
  // buyer. After a refused opening the record stays.
  EXPECT_FALSE(window_->buyers_data.is_set());

  // The position: its own industry requisite and two product codes.
  in_dialog("btnIndustry", [](QDialog& d) {
    table_row(d, "twIndustryProps", {{0, QStringLiteral("045")}, {2, QStringLiteral("3")}, {3, QStringLiteral("P")}});
    press(d, "btnApply");
  });
  in_dialog("btnNomenclatureCode", [](QDialog& d) {
    table_row(d, "twNomenclatureCode", {{0, QStringLiteral("4600000000008")}});
    // Column 1 holds a combo box as a cell widget, so it cannot be filled with an item like the
    // others. Index 3 is the choice that arrives as tag 1302, the EAN-13 code.
    qobject_cast<QComboBox*>(in<QTableWidget>(d, "twNomenclatureCode")->cellWidget(0, 1))->setCurrentIndex(3);
    press(d, "btnApply");
  });
  // The position's agent and supplier.
  in_dialog("btnPositionAgentData", [](QDialog& d) {
    // This box alone gives the 32 expected in tag 1222 of the position.
    in<QCheckBox>(d, "chbAttributeCommissionAgent")->setChecked(true);
    type_in(d, "txtTransferName", QStringLiteral("ООО Перевод"));
    press(d, "btnApply");
  });
  in_dialog("btnPositionSupplierData", [](QDialog& d) {
    type_in(d, "txtSupplierName", QStringLiteral("ООО Поставщик"));
    type_in(d, "txtSupplierINN", QStringLiteral("7701000000"));
    press(d, "btnApply");
  });
  // Registration sends the item together with the records entered since the opening, then clears
  // the agent and supplier records, so the next position starts without them.
  click("btnReceiptItemRegistration");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_FALSE(window_->agent_data.is_set());
  EXPECT_FALSE(window_->supplier_data.is_set());

  // 3.42 × 15 = 51.30: a part without cash, the rest in cash with change.
  widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(20);
  // Index 1 is the payment without cash: 51.30 − 20.00 leaves 31.30 to pay, and there is no change
  // yet.
  choose("cbReceiptPaymentType", 1);
  click("btnReceiptRegistrationPayment");
  EXPECT_EQ(widget<QLineEdit>("txtReceiptRemainder")->text(), QStringLiteral("31.30"));
  EXPECT_EQ(widget<QLineEdit>("txtReceiptChange")->text(), QStringLiteral("0.00"));
  widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(50);
  // Index 0 is cash: 50.00 against the remaining 31.30 closes the remainder and gives 18.70 back.
  choose("cbReceiptPaymentType", 0);
  click("btnReceiptRegistrationPayment");
  EXPECT_EQ(widget<QLineEdit>("txtReceiptRemainder")->text(), QStringLiteral("0.00"));
  EXPECT_EQ(widget<QLineEdit>("txtReceiptChange")->text(), QStringLiteral("18.70"));
  click("btnCloseReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblReceiptState"), QStringLiteral("Чек закрыт"));

  // One copy is held until the end of the test because `sale`, `positions` and the tags taken from
  // them all point into it.
  const emu::device_state state = device();
  const auto found = state.fn.of_type(doc::receipt);
  ASSERT_EQ(found.size(), 1u);
  const emu::fn_document& sale = *found.front();
  EXPECT_EQ(sale.tag(1227), nullptr) << "the buyer travels inside 1256 only";
  const auto buyer = inner(sale.tag(1256));
  // Checked with an ASSERT because the lookups that follow dereference their results directly; a
  // missing or unparsable 1256 ends the test here.
  ASSERT_FALSE(buyer.empty());
  EXPECT_EQ(emu::find_tlv(buyer, 1227)->text(), "Иванов Иван");
  EXPECT_EQ(emu::find_tlv(buyer, 1228)->text(), "500100732259");
  EXPECT_EQ(emu::find_tlv(buyer, 1244)->text(), "643");
  EXPECT_EQ(emu::find_tlv(buyer, 1245)->text(), "21");
  const auto operation = inner(sale.tag(1270));
  ASSERT_FALSE(operation.empty());
  EXPECT_EQ(emu::find_tlv(operation, 1271)->number(), 7u);
  EXPECT_EQ(emu::find_tlv(operation, 1272)->text(), "op-data");
  const auto industry = inner(sale.tag(1261));
  ASSERT_FALSE(industry.empty());
  EXPECT_EQ(emu::find_tlv(industry, 1262)->text(), "030");
  EXPECT_EQ(emu::find_tlv(industry, 1265)->text(), "R");
  EXPECT_EQ(sale.tag(1008)->text(), "buyer@example.org");
  const auto positions = all_of(sale, 1059);
  ASSERT_EQ(positions.size(), 1u);
  const emu::tlv& position = *positions.front();
  EXPECT_EQ(position.child(1030)->text(), "Арбуз \"Огонек\"");
  // The method and the kind of the item are left at the page's own choices, and both arrive as 1.
  // The unit, 2108, arrives as 0 in the same way.
  EXPECT_EQ(position.child(1212)->number(), 1u);
  EXPECT_EQ(position.child(1214)->number(), 1u);
  EXPECT_EQ(position.child(2108)->number(), 0u);
  const emu::tlv* position_industry = position.child(1260);
  ASSERT_NE(position_industry, nullptr);
  // The vector from `inner` is a temporary that lives until the end of this statement, long enough
  // for the lookup and its text.
  EXPECT_EQ(emu::find_tlv(inner(position_industry), 1262)->text(), "045");
  // If 1163 is absent, `inner` turns the null into an empty vector, and the ASSERT on 1302 reports
  // it instead of a crash.
  const auto product_codes = inner(position.child(1163));
  ASSERT_NE(emu::find_tlv(product_codes, 1302), nullptr) << "the EAN-13 product code";
  EXPECT_EQ(emu::find_tlv(product_codes, 1302)->text(), "4600000000008");
  ASSERT_NE(position.child(1222), nullptr);
  EXPECT_EQ(position.child(1222)->number(), 32u);
  EXPECT_EQ(emu::find_tlv(inner(position.child(1223)), 1026)->text(), "ООО Перевод");
  // The supplier is split between two levels: the INN is a tag of the position itself, while the
  // name sits in compound 1224 as tag 1225.
  EXPECT_EQ(position.child(1226)->text(), "7701000000");
  EXPECT_EQ(emu::find_tlv(inner(position.child(1224)), 1225)->text(), "ООО Поставщик");
  // The counter is in kopecks and holds cash alone: 50.00 received less 18.70 change is 31.30, or
  // 3130. The 20.00 paid without cash does not enter it.
  EXPECT_EQ(device().counters.cash, 3130u);
}

// The buyer's date of birth reaches the FN only when the user entered one: name and INN alone
// give 1256 with 1227 and 1228 and no 1243; a date chosen once "Не подавать" is unchecked is 1243.
TEST_F(pages_register_test, the_buyers_date_of_birth_reaches_the_fn_only_when_entered) {
  open_on("btnEcrReceipt");
  ASSERT_EQ(window_->ffd_version_code(), 4);
  // One whole sale, from the buyer's dialog to the closed receipt. An ASSERT inside leaves only
  // this lambda, so the number of receipts is checked again at the end.
  const auto sell_to = [this](const std::function<void(QDialog&)>& buyer) {
    in_dialog("btnRecipientData", buyer);
    click("btnOpenReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
    click("btnReceiptItemRegistration");
    // Exactly the price of the prefilled item, 3.42 × 15, so the receipt closes without change.
    widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(51.30);
    click("btnReceiptRegistrationPayment");
    click("btnCloseReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  };
  sell_to([](QDialog& d) {
    // The box is checked when the dialog opens, which means the date is withheld. The first sale
    // leaves it that way although the date field always holds some date.
    EXPECT_TRUE(in<QCheckBox>(d, "chkBuyersData")->isChecked());
    type_in(d, "txtBuyersName", QStringLiteral("Иванов Иван"));
    type_in(d, "txtBuyersINN", QStringLiteral("500100732259"));
    press(d, "btnApply");
  });
  sell_to([](QDialog& d) {
    type_in(d, "txtBuyersName", QStringLiteral("Петрова Анна"));
    type_in(d, "txtBuyersINN", QStringLiteral("772345678901"));
    // Unchecking is what makes the date part of the buyer; setting the date field alone would not.
    in<QCheckBox>(d, "chkBuyersData")->setChecked(false);
    in<QDateEdit>(d, "dteBuyersData")->setDate(QDate(1979, 11, 23));
    press(d, "btnApply");
  });

  const emu::device_state state = device();
  const auto receipts = state.fn.of_type(doc::receipt);
  // Documents come in the order of the sales, so index 0 is the buyer without a date and index 1
  // the one with it. The ASSERT guards both accesses.
  ASSERT_EQ(receipts.size(), 2u);
  const auto undated = inner(receipts[0]->tag(1256));
  ASSERT_FALSE(undated.empty());
  ASSERT_NE(emu::find_tlv(undated, 1227), nullptr);
  EXPECT_EQ(emu::find_tlv(undated, 1227)->text(), "Иванов Иван");
  ASSERT_NE(emu::find_tlv(undated, 1228), nullptr);
  EXPECT_EQ(emu::find_tlv(undated, 1228)->text(), "500100732259");
  EXPECT_EQ(emu::find_tlv(undated, 1243), nullptr) << "no date of birth was entered";
  const auto dated = inner(receipts[1]->tag(1256));
  ASSERT_NE(emu::find_tlv(dated, 1227), nullptr);
  EXPECT_EQ(emu::find_tlv(dated, 1227)->text(), "Петрова Анна");
  ASSERT_NE(emu::find_tlv(dated, 1243), nullptr);
  // The tag holds the date as text in the form DD.MM.YYYY, so 1979-11-23 is read back as
  // 23.11.1979.
  EXPECT_EQ(emu::find_tlv(dated, 1243)->text(), "23.11.1979");
}

// The counterpart of the FFD 1.2 receipt: here the buyer's tags stand directly on the receipt
// without compound 1256, the agent and supplier belong to the receipt as a whole, and the unit
// travels as text.
TEST_F(pages_register_test, an_ffd_1_1_receipt_carries_the_plain_buyer_the_agent_and_the_unit_text) {
  emu::register_identity identity;
  identity.ffd_version = 3;
  // Its FN holds no registration, so the register works by the version it tells.
  open_on("btnEcrReceipt", identity, false);
  ASSERT_EQ(window_->ffd_version_code(), 3);
  in_dialog("btnRecipientData", [](QDialog& d) {
    // The buyer's address is closed to input under this version, so the dialog has to know the
    // version before it is shown.
    EXPECT_FALSE(in(d, "txtBuyersAddress")->isEnabled());
    type_in(d, "txtBuyersName", QStringLiteral("Петров"));
    type_in(d, "txtBuyersINN", QStringLiteral("7700000000"));
    press(d, "btnApply");
  });
  in_dialog("btnReceiptAgentData", [](QDialog& d) {
    in<QCheckBox>(d, "chbAttributePaymentAgent")->setChecked(true);
    type_in(d, "txtAgentOperation", QStringLiteral("Оплата"));
    // Two numbers in one field, split at the comma with the blank after it dropped: they arrive as
    // two separate 1073 tags, the second without a leading space.
    type_in(d, "txtAgentPhones", QStringLiteral("+79001234567, +79007654321"));
    press(d, "btnApply");
  });
  in_dialog("btnReceiptSupplierData", [](QDialog& d) {
    type_in(d, "txtSupplierPhone", QStringLiteral("+79000000001"));
    press(d, "btnApply");
  });
  // No shift was opened beforehand; opening the receipt does that too, which the shift label then
  // shows.
  click("btnOpenReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена открыта")) << "the opening opened the shift";
  // Index 2 is kilograms. It reaches tag 1197 as the combo box's whole text, number and name
  // together.
  choose("cbReceiptItemUnitName", 2);
  click("btnReceiptItemRegistration");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(51.30);
  click("btnReceiptRegistrationPayment");
  click("btnCloseReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));

  // The FN, not registered, signs nothing: the receipt is the register's non-fiscal document.
  const emu::device_state state = device();
  EXPECT_TRUE(state.fn.of_type(doc::receipt).empty());
  // The receipt's tags are read from here instead of from the FN. The type is checked next, so
  // that the tag checks do not run on some other document.
  const emu::fn_document& sale = state.non_fiscal;
  ASSERT_EQ(sale.type, doc::receipt);
  EXPECT_EQ(sale.tag(1256), nullptr);
  ASSERT_NE(sale.tag(1227), nullptr);
  EXPECT_EQ(sale.tag(1227)->text(), "Петров");
  EXPECT_EQ(sale.tag(1228)->text(), "7700000000");
  ASSERT_NE(sale.tag(1057), nullptr);
  // The payment agent's box alone gives 4.
  EXPECT_EQ(sale.tag(1057)->number(), 4u);
  EXPECT_EQ(sale.tag(1044)->text(), "Оплата");
  const auto phones = all_of(sale, 1073);
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[1]->text(), "+79007654321");
  ASSERT_NE(sale.tag(1171), nullptr);
  EXPECT_EQ(sale.tag(1171)->text(), "+79000000001");
  const auto positions = all_of(sale, 1059);
  ASSERT_EQ(positions.size(), 1u);
  ASSERT_NE(positions.front()->child(1197), nullptr);
  EXPECT_EQ(positions.front()->child(1197)->text(), "11 - Килограммы");
}

// Two rules in one receipt: records entered in dialogs survive an opening that the register
// refuses, so the user need not type them again, and a tax registered for the receipt reaches the
// register as a command of its own.
TEST_F(pages_register_test, a_failed_opening_keeps_the_records_and_a_tax_goes_on_the_receipt) {
  open_on("btnEcrReceipt");
  click("btnOpenReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Entered after the receipt is open, so this buyer does not belong to it; the record waits for
  // the next opening, which is the one that fails.
  in_dialog("btnRecipientData", [](QDialog& d) {
    type_in(d, "txtBuyersName", QStringLiteral("Сидоров"));
    press(d, "btnApply");
  });
  // A receipt is open already: the register refuses the second.
  click("btnOpenReceipt");
  // Red is how the window marks a refusal. The buyer's record must still be there afterwards, with
  // its name unchanged.
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(window_->buyers_data.is_set());
  EXPECT_EQ(window_->buyers_data.name(), QStringLiteral("Сидоров"));

  click("btnReceiptItemRegistration");
  // The position's rate, 20 %: a receipt tax stands for the tax of its rate's positions.
  widget<QDoubleSpinBox>("sbReceiptTaxSum")->setValue(5.13);
  choose("cbReceiptTaxType", 4);
  click("btnReceiptRegistrationTax");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // The status line tells only that the last operation succeeded. The log shows that exactly one
  // command with these leading bytes reached the register.
  EXPECT_EQ(commands_starting({0xB8, 0x00, 0x00}), 1u);
  click("btnReceiptCancel");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblReceiptState"), QStringLiteral("Чек закрыт"));
  // A cancelled receipt leaves no receipt document in the FN, although an item and a tax had been
  // registered on it.
  EXPECT_TRUE(device().fn.of_type(doc::receipt).empty());
}

// Runs the four plain receipt types through one shift and compares tag 1054 of each document with
// the type chosen. Each position also has a fraction, which must arrive as tag 1291 with the unit
// 0.
TEST_F(pages_register_test, each_receipt_type_is_a_fiscal_document_of_its_kind) {
  open_on("btnEcrReceipt");
  // The return of income and the expense pay cash out, so 1000.00 is put into the drawer before
  // the loop.
  widget<QDoubleSpinBox>("spIncomeSum")->setValue(1000);
  click("btnIncomePage");
  click("btnMakeIncome");
  click("btnEcrReceipt");
  // Pieces in fractions under FFD 1.2: the unit 0 and the fraction go with the position.
  const struct {
    // Position in the combo box, counted from 0; the matching value of tag 1054 is one higher, so
    // index 2 gives kind 3.
    int index;
    unsigned kind;
  } types[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
  for (const auto& t : types) {
    choose("cbReceiptRegType", t.index);
    click("btnOpenReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << t.index;
    // Enabled by hand, because a disabled line edit takes no typed keys.
    widget<QLineEdit>("txtReceiptItemFraction")->setEnabled(true);
    keys("txtReceiptItemFraction", "1/3");
    click("btnReceiptItemRegistration");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << t.index;
    // Registration clears the fraction, which is why each pass types it anew.
    EXPECT_TRUE(widget<QLineEdit>("txtReceiptItemFraction")->text().isEmpty());
    widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(100);
    click("btnReceiptRegistrationPayment");
    click("btnCloseReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << t.index;
  }
  const emu::device_state state = device();
  const auto found = state.fn.of_type(doc::receipt);
  // The sizes must match before the loop, which uses one index for both the documents and `types`.
  ASSERT_EQ(found.size(), std::size(types));
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]->tag(1054)->number(), types[i].kind);
    const auto positions = all_of(*found[i], 1059);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions.front()->child(2108)->number(), 0u);
    EXPECT_NE(positions.front()->child(1291), nullptr) << "the fraction";
  }
}

// A correction receipt goes out with its basis: the type of the correction and its date.
TEST_F(pages_register_test, each_correction_type_is_a_correction_document_with_its_basis) {
  open_on("btnEcrReceipt");
  // Cash goes in first, as for the plain receipts, because some of the corrections pay money out.
  widget<QDoubleSpinBox>("spIncomeSum")->setValue(1000);
  click("btnIncomePage");
  click("btnMakeIncome");
  click("btnEcrReceipt");
  // The corrections follow the four plain types in the same combo box: indexes 4 to 7 become 1 to
  // 4 in tag 1054, though in a different type of document.
  const int indexes[] = {4, 5, 6, 7};
  for (const int index : indexes) {
    // The basis entered as a tester does, through "Основание коррекции...".
    in_dialog("btnReasonForCorrection", [](QDialog& dialog) {
      // Index 1 is the type that arrives as 1 in tag 1173.
      dialog.findChild<QComboBox*>(QStringLiteral("cbTypeCorrection"))->setCurrentIndex(1);
      dialog.findChild<QDateTimeEdit*>(QStringLiteral("dtCorrection"))
          ->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
      // Typing adds to whatever the field holds, so the exact "5/2024" checked at the end also
      // shows that the field opened empty in each pass.
      QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtNumberDoc")), QStringLiteral("5/2024"));
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
    });
    // The basis has to be in place before the opening, which sends it.
    ASSERT_TRUE(window_->correction_reason.is_set()) << index;
    choose("cbReceiptRegType", index);
    click("btnOpenReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << index;
    // The opening uses the basis up, so it is entered again for each of the four corrections.
    EXPECT_FALSE(window_->correction_reason.is_set());
    click("btnReceiptItemRegistration");
    widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(100);
    click("btnReceiptRegistrationPayment");
    click("btnCloseReceipt");
    ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << index;
  }
  const emu::device_state state = device();
  const auto found = state.fn.of_type(doc::correction_receipt);
  ASSERT_EQ(found.size(), std::size(indexes));
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]->tag(1054)->number(), i + 1);
    ASSERT_NE(found[i]->tag(1173), nullptr);
    EXPECT_EQ(found[i]->tag(1173)->number(), 1u);
    // The number of the basis is nested: tag 1179 inside compound 1174.
    EXPECT_EQ(emu::find_tlv(inner(found[i]->tag(1174)), 1179)->text(), "5/2024");
  }
}

// Marking checks and receipts ---------------------------------------------------------------

constexpr char code_a[] = "0104600000000008215abcdef{FNC1}93dGVz";
// Differs from the first code in both the digits and the part after them, so the history keeps the
// two apart. `{FNC1}` is entered as these very characters, and the history gives the code back in
// the same form.
constexpr char code_b[] = "0104600000000015215ghijkl{FNC1}93dGVz";

// Begins and accepts a check of `code` offline on the marking page.
// A measured status takes `quantity` in kilograms.
void check_and_accept(pages_register_test& t, const char* code, int status_index = 0, double quantity = 0) {
  // The marking page must be open already, and nothing is asserted here: callers learn of a
  // failure from the size of `mark_history`.
  t.widget<QTextEdit>("txtMarkCode")->setPlainText(QString::fromLatin1(code));
  t.widget<QComboBox>("cbMarkStatusCode")->setCurrentIndex(status_index);
  // A quantity of 0 means a check by the piece; the quantity and unit fields are then left as they
  // were, not reset.
  if (quantity != 0) {
    t.widget<QDoubleSpinBox>("sbMarkItemQuantity")->setValue(quantity);
    t.widget<QComboBox>("cbMarkItemUnitName")->setCurrentIndex(2);
  }
  t.widget<QCheckBox>("cbMarkNotSendToServer")->setChecked(true);
  // Starting and accepting are two separate steps. The check enters the history on acceptance, not
  // when it starts.
  QTest::mouseClick(t.widget<QPushButton>("btnMarkStartCheck"), Qt::LeftButton);
  QTest::mouseClick(t.widget<QPushButton>("btnMarkApplyDisposal"), Qt::LeftButton);
}

// Follows the window's history through acceptance, repetition, refusal and clearing. Entries go by
// code, so a repeated check replaces the earlier one, and a declined check leaves no entry.
TEST_F(pages_register_test, marking_checks_go_into_the_history_once_per_code) {
  open_on("btnMarkPage");
  widget<QTextEdit>("txtMarkCode")->setPlainText(QString::fromLatin1(code_a));
  widget<QCheckBox>("cbMarkNotSendToServer")->setChecked(true);
  click("btnMarkStartCheck");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // The offline check has no server's answer to report, so the text tells the local result alone.
  EXPECT_EQ(result_text(), QStringLiteral("Результат локальной проверки (тег 2004): 3 \nОшибка локальной проверки: 0"));
  click("btnMarkStatusCheck");
  EXPECT_TRUE(result_text().startsWith(QStringLiteral("Проверка завершена\nКМ не был отправлен\n")));
  click("btnMarkApplyDisposal");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_TRUE(result_text().startsWith(QStringLiteral("Результат проверки сведений о товаре (тег 2106): ")));
  ASSERT_EQ(window_->mark_history.size(), 1u);
  // Copied before the second check, because that check replaces the entry this time belongs to.
  const QDateTime first = window_->mark_history[0].time();
  EXPECT_TRUE(window_->mark_history[0].accepted());

  // The same code again: one entry, newer.
  QTest::qWait(20);
  // The short pause before this call lets the clock move on, so the new entry's time can be
  // strictly later.
  check_and_accept(*this, code_a);
  ASSERT_EQ(window_->mark_history.size(), 1u);
  EXPECT_GT(window_->mark_history[0].time(), first);
  check_and_accept(*this, code_b);
  ASSERT_EQ(window_->mark_history.size(), 2u);
  EXPECT_EQ(window_->mark_history[1].code(), QString::fromLatin1(code_b));
  // The register counts acceptances, not codes: the first code twice and the second once make 3,
  // while the window's history holds 2.
  EXPECT_EQ(device().marking.accepted.size(), 3u);

  // Declined: nothing stored. Cancelling a check that is not running is the register's refusal.
  widget<QTextEdit>("txtMarkCode")->setPlainText(QStringLiteral("0104600000000022215zzz"));
  click("btnMarkStartCheck");
  // Declining ends the running check, which is why the stop that follows finds nothing to cancel
  // and is refused.
  click("btnMarkCancelDisposal");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(window_->mark_history.size(), 2u);
  click("btnMarkStopCheck");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(window_->mark_history.size(), 2u);

  // Clearing the register's buffer empties the window's history and the selection with it, so no
  // position can refer to a check the register no longer holds.
  click("btnMarkClearBuffer");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_TRUE(window_->mark_history.empty());
  EXPECT_EQ(window_->selected_mark, 0);
}

// Follows the `used` mark of a check: registering a position sets it, cancelling the receipt takes
// it back, and closing the receipt empties the history.
TEST_F(pages_register_test, a_cancelled_receipt_keeps_its_checks_unused_and_a_closed_one_drops_them) {
  open_on("btnMarkPage");
  check_and_accept(*this, code_a);
  // A measured item: its quantity and unit lock the position's.
  check_and_accept(*this, code_b, 1, 1.5);
  ASSERT_EQ(window_->mark_history.size(), 2u);

  click("btnEcrReceipt");
  click("btnOpenReceipt");
  in_dialog("btnMarkData", [](QDialog& d) {
    // The dialog lists the newest check first. Its index 0 is therefore the second check made, the
    // measured one, and `selected_mark` becomes 2.
    auto* list = in<QComboBox>(d, "cbMarkInputNumber");
    EXPECT_EQ(list->count(), 2);
    list->setCurrentIndex(0);
    press(d, "btnApply");
  });
  // The selection counts from 1 and 0 means none, so 2 stands for `mark_history[1]`.
  EXPECT_EQ(window_->selected_mark, 2);
  // The quantity and unit were checked along with the code, so the position takes them over, 1.5
  // in kilograms, and they are locked against a different entry.
  EXPECT_FALSE(widget("sbReceiptItemQuantity")->isEnabled());
  EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>("sbReceiptItemQuantity")->value(), 1.5);
  EXPECT_FALSE(widget("cbReceiptItemUnitName")->isEnabled());
  EXPECT_EQ(widget<QComboBox>("cbReceiptItemUnitName")->currentIndex(), 2);
  click("btnReceiptItemRegistration");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_TRUE(window_->mark_history[1].used());
  // Registration drops the selection, which unlocks the quantity and sets the unit back to index
  // 0.
  EXPECT_EQ(window_->selected_mark, 0);
  EXPECT_TRUE(widget("sbReceiptItemQuantity")->isEnabled());
  EXPECT_EQ(widget<QComboBox>("cbReceiptItemUnitName")->currentIndex(), 0);

  click("btnReceiptCancel");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  ASSERT_EQ(window_->mark_history.size(), 2u);
  // The cancelled receipt sold nothing, so the check is free again for another receipt, and both
  // entries remain.
  EXPECT_FALSE(window_->mark_history[1].used());

  click("btnOpenReceipt");
  // Applies the dialog with whatever it preselects; the same history can be chosen from again
  // without a new check.
  in_dialog("btnMarkData", [](QDialog& d) { press(d, "btnApply"); });
  click("btnReceiptItemRegistration");
  widget<QDoubleSpinBox>("sbReceiptPaymentSum")->setValue(1000);
  click("btnReceiptRegistrationPayment");
  click("btnCloseReceipt");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Closing drops the whole history, not just the check that was sold: the receipt has one
  // position, yet both entries are gone.
  EXPECT_TRUE(window_->mark_history.empty());
  const emu::device_state state = device();
  const auto found = state.fn.of_type(doc::receipt);
  ASSERT_EQ(found.size(), 1u);
  const auto positions = all_of(*found.front(), 1059);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_NE(positions.front()->child(2000), nullptr) << "the chosen check's code went with the position";
}

// Shows that the repeated status request gives up at its limit, tells the user so, and hands the
// window back in a state where the check can still be cancelled.
TEST_F(pages_register_test, the_status_wait_on_a_check_that_never_gets_ready_ends_within_its_limit) {
  open_on("btnMarkPage");
  // The register's checks never get ready: they stay in progress until cancelled.
  ASSERT_TRUE(register_->change_device("1", [](emu::register_model& m) { m.marking.never_ready = true; }));
  widget<QTextEdit>("txtMarkCode")->setPlainText(QString::fromLatin1(code_a));
  // With this box the start returns at once and leaves the check in progress, which the polling
  // below needs.
  widget<QCheckBox>("cbMarkNotWaitAnswer")->setChecked(true);
  click("btnMarkStartCheck");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Poll after poll within the limit.
  window_->set_mark_poll_limit(1500ms);
  // Taken after the check has started and before the polling, so the difference counts the polls
  // alone.
  const std::size_t before = commands_starting({0x55, 0x41});
  QElapsedTimer waited;
  waited.start();
  click("btnMarkStatusCheckResult");
  // The lower bound shows that the wait did not give up early. The upper one is ten times the
  // limit, leaving room for a slow machine while still catching an endless wait.
  EXPECT_GE(waited.elapsed(), 1500);
  EXPECT_LT(waited.elapsed(), 15000);
  EXPECT_EQ(result_text(), QStringLiteral("Проверка не завершена"));
  // At least two requests within 1.5 s prove repeated polling and not one long request.
  EXPECT_GE(commands_starting({0x55, 0x41}) - before, 2u);
  // The window must take input again once the wait is over; the cancelling click below depends on
  // it.
  EXPECT_TRUE(widget("centralwidget")->isEnabled());
  // The check can be cancelled; the single poll then tells the state again.
  click("btnMarkStopCheck");
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
}

// Puts known values straight into the emulated register and compares the texts the page makes of
// them, with no check run at all.
TEST_F(pages_register_test, the_marking_states_and_check_times_read_as_texts) {
  open_on("btnMarkPage");
  ASSERT_TRUE(register_->change_device("1", [](emu::register_model& m) {
    m.fn_state.marking_mode = 2;
    // Four different numbers, so a value shown beside the wrong label is noticed; the last is the
    // sum of the first three.
    m.fn_state.check_times = {11, 22, 33, 66};
  }));
  click("btnMarkStateCheckFN");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Compared together with the padding blanks, since the texts are laid out in columns.
  EXPECT_TRUE(result_text().startsWith(
      QStringLiteral("Состояние проверки КМ:                              передан КМ в команде B1h\n")))
      << result_text().toStdString();
  EXPECT_TRUE(
      result_text().contains(QStringLiteral("Формирование уведомления:                           не формируется\n")));
  click("btnMarkStateCheckKKT");
  EXPECT_TRUE(result_text().startsWith(QStringLiteral("Статус проверки КМ в ККТ: ")));
  EXPECT_TRUE(result_text().contains(QStringLiteral("\nТип проверки КМ в ККТ:    ожидать ответ\n")));
  click("btnMarkGetTimeCheck");
  EXPECT_EQ(result_text(), QStringLiteral("Время проверки в ФН, мс: 11\nВремя отправки, мс: 22\nВремя обмена с "
                                          "сервером, мс: 33\nПолное время проверки, мс: 66\n"));
  click("btnStartCheckingServerISM");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // A successful start of the server check clears the previous result, so the check times from
  // before do not linger as if they were its answer.
  EXPECT_TRUE(result_text().isEmpty());
  // The register names no marking server and does not exchange through the driver: its ping
  // reaches none.
  click("btnResultISMCheck");
  EXPECT_EQ(result_text(), QStringLiteral("Проверка не завершена"));
}

// The register relays its FN's exchange through the driver to a fake marking server, which
// accepts every code: the check goes online, the wait ends when the server has answered.
TEST_F(pages_register_test, an_online_check_through_the_marking_server_is_waited_for_and_accepted) {
  emu::register_identity identity;
  identity.ofd_channel = 5;
  // The register is started by hand instead of through `open_on`, because the fake server has to
  // be connected to it before the window opens.
  start_register(identity);
  ts::fake_servers::server_options options;
  options.mode = ts::fake_servers::server_mode::oism;
  options.body = {0x01, 0x00, 0x02};
  ts::fake_servers::fake_server server(options);
  // The server must be running before its port is read for the register.
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(register_->with_exchange("1", [&](emu::exchange_state& x, emu::fault_plan&) {
    ASSERT_TRUE(emu::set_exchange_server(x, 5, "127.0.0.1", server.port()));
  }));
  // Written before the window starts, so that it opens with the exchange through the driver
  // already set.
  write_settings(register_->port(), QStringLiteral(R"(, "OfdChannel": 2)"));
  start_window();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  check_opened();
  // The exchange becomes enabled some time after the opening, so the test waits up to 5 s for it;
  // a check started before that could not reach the server.
  ASSERT_TRUE(QTest::qWaitFor([this] { return device().exchange.enabled; }, 5000));
  click("btnMarkPage");
  // An upper bound, not a delay: the wait ends as soon as the check is complete.
  window_->set_mark_poll_limit(10000ms);
  widget<QTextEdit>("txtMarkCode")->setPlainText(QString::fromLatin1(code_a));
  widget<QCheckBox>("cbMarkNotWaitAnswer")->setChecked(true);
  click("btnMarkStartCheck");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  click("btnMarkStatusCheckResult");
  // The whole text is compared, so the server's part and the FN's results must both be there, and
  // in this order.
  EXPECT_EQ(result_text(),
            QStringLiteral("Проверка завершена\nКМ был отправлен\nОшибка онлайн проверки: 0 (Ошибок нет)\n"
                           "Результат проверки сведений о товаре (тег 2106): 15\n"
                           "Сведения о статусе товара (тег 2109): 1\nРезультат обработки запроса (тег "
                           "2005): 10\nКод обработки запроса (тег 2105): 0"));
  // Polling the status asks the register, not the server: however many polls were made, there was
  // one conversation.
  EXPECT_EQ(server.transcripts().size(), 1u);
  click("btnMarkApplyDisposal");
  EXPECT_EQ(result_text(), QStringLiteral("Результат проверки сведений о товаре (тег 2106): 15"));
  ASSERT_EQ(window_->mark_history.size(), 1u);
  // The history keeps the result as a number, the same 15 that the page shows for tag 2106.
  EXPECT_EQ(window_->mark_history[0].validation_result(), 15);
  server.stop();
}

// Reports, cash, printing and the rest -------------------------------------------------------

TEST_F(pages_register_test, reports_and_cash_follow_the_shift) {
  open_on("btnIncomePage");
  ASSERT_EQ(label("lblShiftState"), QStringLiteral("Смена закрыта"));
  // Cash in on a closed shift opens it.
  click("btnMakeIncome");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена открыта"));
  // No sum was entered, so this is the page's own 100.00, counted in kopecks.
  EXPECT_EQ(device().counters.cash, 10000u);
  // The one sum field serves both buttons: 30.00 taken out leaves 70.00, or 7000.
  widget<QDoubleSpinBox>("spIncomeSum")->setValue(30);
  click("btnMakeOutcome");
  EXPECT_EQ(device().counters.cash, 7000u);

  click("btnReportPage");
  // Index 1 is the report that leaves the shift open; index 0, chosen next, closes it.
  choose("cbReportType", 1);
  click("btnMakeReport");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена открыта"));
  EXPECT_TRUE(device().shift.open);
  choose("cbReportType", 0);
  click("btnMakeReport");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена закрыта"));
  EXPECT_FALSE(device().shift.open);
  // Exactly one closing document, so the first report made none.
  EXPECT_EQ(device().fn.of_type(doc::shift_close).size(), 1u);
}

TEST_F(pages_register_test, the_print_and_other_pages_reach_the_tape_the_beeper_and_the_drawer) {
  open_on("btnPrintPage");
  click("btnPrintText");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Nothing was typed, so this is the page's prepared text with its default line, size and
  // alignment.
  EXPECT_EQ(last_tape_line(), "[LINE 0, NORMAL SIZE, LEFT] Тестовая печать");
  // The cliché prints the twenty lines the register's settings hold, a greeting first.
  const std::size_t before_cliche = device().tape.lines().size();
  click("btnPrintCliche");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  const auto cliche = device().tape.lines();
  // Counted from the earlier length, because the text printed before stays on the tape. The ASSERT
  // also guards the access to the first new line.
  ASSERT_EQ(cliche.size(), before_cliche + 20);
  EXPECT_EQ(cliche[before_cliche], "          ЖДЕМ ВАС СНОВА!");

  // The barcode fields are on the second tab, and `click` accepts their button only while that tab
  // is current.
  widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
  keys("txtPrintBarcode", "4600000000008");
  click("btnPrintBarcode");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(last_tape_line(), "[EAN13:4600000000008]");
  choose("cbPrintBarcodeType", 1);
  // Choosing a type brings up the settings that belong to it; index 1 is the QR code.
  EXPECT_EQ(widget<QStackedWidget>("swPrintBarcodeSetting")->currentIndex(), 1);
  keys("txtPrintBarcode", "https://127.0.0.1/check");
  click("btnPrintBarcode");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(last_tape_line(), "[QR:https://127.0.0.1/check]");

  click("btnOtherPage");
  click("btnBeep");
  click("btnBeepEx");
  // Both buttons sound the beeper, but just one of them sends the command with its own frequency,
  // so the counter and the log are checked separately.
  EXPECT_EQ(device().beeps, 2);
  EXPECT_EQ(commands_starting({0x88}), 1u) << "the signal of a chosen frequency";
  click("btnCut");
  // The partial cut is the default of the combo box; index 1 switches to the full one.
  EXPECT_EQ(last_tape_line(), "[CUT PARTIAL]");
  choose("cbCut", 1);
  click("btnCut");
  EXPECT_EQ(last_tape_line(), "[CUT]");
  // Taken after the cuts, which put lines of their own on the tape.
  const std::size_t lines = device().tape.lines().size();
  click("btnFeed");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(device().tape.lines().size(), lines + 1);
  EXPECT_EQ(QString::fromStdString(last_tape_line()).trimmed(), QString()) << "a fed line is blank";
  click("btnOpenDrawer");
  click("btnOpenDrawerEx");
  // The two openings go by different commands, each expected once, while the drawer's counter sees
  // both.
  EXPECT_EQ(device().drawer_openings, 2);
  EXPECT_EQ(commands_starting({0x80}), 1u);
  EXPECT_EQ(commands_starting({0x85}), 1u) << "the impulse opening with its on time";
}

// Pictures -----------------------------------------------------------------------------------

// `w` drawn as it shows: not blank, and kept as `name`.png in the folder TS_SCREENSHOTS names.
void keep_picture(QWidget* w, const QString& name) {
  // Renders the widget into a pixmap without needing the screen's content, so windows lying over
  // it do not matter.
  const QPixmap picture = w->grab();
  ASSERT_FALSE(picture.isNull()) << name.toStdString();
  const QImage image = picture.toImage();
  // Samples each fifth pixel both ways, which is enough to tell a drawn page from an empty one: an
  // area of 800 × 600 gives 160 × 120 samples.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5)
    for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
  // A blank surface gives a single colour and plain text on it few more, so at least four are
  // required.
  EXPECT_GT(colours.size(), 3u) << name.toStdString();
  // Without the variable the picture is only checked and nothing is written. The folder must
  // exist, because saving does not create it and the failure is reported.
  const QString folder = qEnvironmentVariable("TS_SCREENSHOTS");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
  }
}

// Goes through the six pages, the remaining print tabs and seven dialogs, and demands that each
// draws something.
TEST_F(pages_register_test, every_page_and_dialog_draws) {
  open_on("btnEcrReceipt");
  const struct {
    const char* button;
    const char* name;
  } pages[] = {{"btnEcrReceipt", "page_receipt"}, {"btnReportPage", "page_report"}, {"btnIncomePage", "page_cash"},
               {"btnPrintPage", "page_print"},    {"btnMarkPage", "page_marking"},  {"btnOtherPage", "page_other"}};
  for (const auto& page : pages) {
    click(page.button);
    // Lets the page switch and its layout finish before the picture is taken.
    QApplication::processEvents();
    keep_picture(window_.get(), QString::fromLatin1(page.name));
  }
  click("btnPrintPage");
  // Starts at 1 because the tab the print page opens with is already in the picture taken above.
  for (int tab = 1; tab < 3; ++tab) {
    widget<QTabWidget>("tabWidget")->setCurrentIndex(tab);
    QApplication::processEvents();
    keep_picture(window_.get(), QStringLiteral("page_print_tab_%1").arg(tab));
  }
  // The dialog buttons are on the receipt page and cannot be clicked from the print page.
  click("btnEcrReceipt");
  const struct {
    const char* button;
    const char* name;
  } dialogs[] = {{"btnRecipientData", "dialog_buyer"},
                 {"btnPositionAgentData", "dialog_agent"},
                 {"btnPositionSupplierData", "dialog_supplier"},
                 {"btnOperationsRequisit", "dialog_operation"},
                 {"btnReceiptIndustry", "dialog_industry"},
                 {"btnNomenclatureCode", "dialog_product_code"},
                 {"btnMarkData", "dialog_marking"}};
  for (const auto& d : dialogs) {
    in_dialog(d.button, [&](QDialog& dialog) {
      // The timer may fire before the dialog is on the screen, so it is waited for here, inside
      // the dialog's own event loop.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      keep_picture(&dialog, QString::fromLatin1(d.name));
      // Closes the dialog without applying it, so the window's records stay as they were for the
      // next one, and lets the click that opened it return.
      press(dialog, "btnCancel");
    });
  }
}

}  // namespace
