// The register operations of the add-in object over the fake core: the documents they read and
// write, the driver calls they make and what they refuse before anything reaches the driver.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <pugixml.hpp>

#include "codec/base64.h"
#include "libkvit.h"
#include "object_fixture.h"
#include "support/temp_dir.h"

namespace {

using ts::test::addin_object_over_fake_core;
using ts::test::b64;
using ts::test::contains;
using ts::test::id;

// The leading blank lets clauses be appended to "on <function>" and to each other, so one script
// line can answer several parameters of a single call.
std::string out_int(int parameter, int value) { return " out " + id(parameter) + " int " + std::to_string(value); }
// The value is passed as text and goes into the script exactly as spelled, so the number
// formatting under test comes from the add-in and not from this helper.
std::string out_double(int parameter, const char* value) { return " out " + id(parameter) + " double " + value; }
// The fields are year, month, day, hour, minute and second, separated by blanks and without
// padding: "2026 12 15 9 30 5" is expected back as 2026-12-15T09:30:05.
std::string out_date(int parameter, const char* fields) { return " out " + id(parameter) + " datetime " + fields; }
// The value goes between quotes as it is. A value that holds a quote must bring its own backslash,
// as the company name in the registration data test does.
std::string out_text(int parameter, const char* value) { return " out " + id(parameter) + " text \"" + value + "\""; }

// Opens the add-in object over the fake core and gives the tests views of the fake's call log that
// start after the connection, so that expectations list just what the method under test did.
class register_methods : public addin_object_over_fake_core {
 protected:
  // The local variable hides the member of the same name: open() writes its identifier into the
  // local one, while the tests pass the constant member. A fatal failure here keeps the test body
  // from running.
  void SetUp() override {
    addin_object_over_fake_core::SetUp();
    variant_value device;
    ASSERT_TRUE(std::get<bool>(object.open(device)));
    // Whatever open() asked of the driver lies before this index and stays out of calls() and
    // operations().
    first_call = fake.calls().size();
  }
  // A fake core with nothing scripted, and the object bound to it anew.
  void fresh() {
    // The object is closed while the old fake state still stands. The reset then drops the
    // recorded calls with the scripts, so fake.calls(name) counts from this point too, and the
    // mark has to be taken again after the new open().
    object.close(device);
    fake.reset();
    variant_value opened;
    ASSERT_TRUE(ok(object.open(opened)));
    first_call = fake.calls().size();
  }
  // A line the fake does not accept fails the test with the line in the message. The assertion
  // leaves this helper alone, so the test body runs on after it.
  void script(const std::string& line) { ASSERT_TRUE(fake.script(line)) << line; }
  // The calls since the connection, without the parameter getters.
  std::vector<std::string> calls() const {
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test.
    // Getters are dropped because they merely fetch what a query has already answered.
    std::vector<std::string> lines;
    const auto all = fake.calls();
    for (std::size_t i = first_call; i < all.size(); ++i)
      if (all[i].rfind("libkvit_get_param", 0) != 0) lines.push_back(all[i]);
    return lines;
  }
  // The operations since the connection: no parameter set or read.
  std::vector<std::string> operations() const {
    // Each line is cut at its opening parenthesis, which leaves the bare function name. An order
    // of operations can then be compared without the arguments; those are checked through calls().
    std::vector<std::string> lines;
    for (const std::string& line : calls())
      if (line.rfind("libkvit_set_param", 0) != 0) lines.push_back(line.substr(0, line.find('(')));
    return lines;
  }
  // Looks among the operations, so a libkvit_set_param or libkvit_get_param function is never
  // found here.
  bool called(const std::string& function) const {
    const auto ops = operations();
    return std::find(ops.begin(), ops.end(), function) != ops.end();
  }
  // A result that holds something other than a bool makes std::get throw, which fails the test
  // instead of passing as false.
  static bool ok(const variant_value& result) { return std::get<bool>(result); }

  // The identifier that the checked paths accept for the opened object; the tests use "9", "5" and
  // the empty text as callers that do not match it.
  const variant_value device = std::string("1");
  // Index into the fake's call log of the first call after the connection. A test may move it
  // forward to look at a later step by itself.
  std::size_t first_call = 0;
};

// A document with a cashier makes the method log the operator in, and for cash operations it also
// brings in the DeviceID check. Tests that want neither pass an empty InputParameters.
const char* const cashier_input = R"(<InputParameters><Parameters CashierName="Иванов"/></InputParameters>)";

TEST_F(register_methods, open_shift_writes_the_shift_and_fn_state_and_a_refused_step_writes_nothing) {
  // Lines for the same function answer its successive calls in the order scripted. These four
  // match the four libkvit_fn_query_data calls after the opening: date, shift number, state flags
  // and validity date. Swapping two of them would put the values into the wrong queries.
  script("on libkvit_fn_query_data" + out_date(LIBKVIT_PARAM_DATE_TIME, "2026 12 15 9 30 5"));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_SHIFT_NUMBER, 12));
  // The three flags get the values 1, 0, 1, so a mix-up of FNOverflow with either neighbour shows
  // in the output.
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_FN_NEED_REPLACEMENT, 1) +
         out_int(LIBKVIT_PARAM_FN_MEMORY_OVERFLOW, 0) + out_int(LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED, 1));
  script("on libkvit_fn_query_data" + out_date(LIBKVIT_PARAM_DATE_TIME, "2028 1 31 0 0 0"));
  variant_value output;
  // ShiftState='2' in the expected document has no scripted source: both libkvit_query_data calls
  // come before the login, and the state is not asked for again after the opening.
  ASSERT_TRUE(ok(object.openShift(device, std::string(cashier_input), output)));
  EXPECT_EQ(std::get<std::string>(output),
            "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='2' "
            "DateTime='2026-12-15T09:30:05' ShiftNumber='12' FNError='1' FNOverflow='0' FNFail='1' "
            "FNValidityDate='2028-01-31T00:00:00'/></OutputParameters>");
  // The shift's state first, which tells a repeated opening whose answer was lost, then the
  // open receipt's type.
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"libkvit_query_data", "libkvit_query_data", "libkvit_operator_login",
                                      "libkvit_open_shift", "libkvit_fn_query_data", "libkvit_fn_query_data",
                                      "libkvit_fn_query_data", "libkvit_fn_query_data"}));

  // Each case makes one step fail, in the order the steps are run: receipt cancelling, login,
  // opening, queries.
  struct case_ {
    const char* failing;  // the function scripted to fail
    const char* line;
  };
  const case_ cases[] = {
      {"libkvit_cancel_receipt", "openShift() error cancelReceipt()"},
      {"libkvit_operator_login", "openShift error method operatorLogin()"},
      {"libkvit_open_shift", "openShift error method openShift()"},
      {"libkvit_fn_query_data", "openShift error method fnQueryData()"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.failing);
    fresh();
    // A receipt type other than 0 means a receipt is open, which brings libkvit_cancel_receipt
    // into the path. Without this line the first case would have nothing to fail.
    script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_RECEIPT_TYPE, 1));
    script(std::string("on ") + c.failing + " result -1");
    // The output starts with a known text. Its survival shows that the document is handed over at
    // the end and not piece by piece, even when the shift is already open and a later query fails.
    variant_value kept = std::string("kept");
    EXPECT_FALSE(ok(object.openShift(device, std::string(cashier_input), kept)));
    EXPECT_EQ(std::get<std::string>(kept), "kept");
    // The last log line names the step that failed, so it must be written after everything else
    // the method logs.
    EXPECT_EQ(log().back(), c.line);
  }
}

TEST_F(register_methods, close_shift_appends_one_counter_element_per_record_until_the_records_end) {
  // The answers to libkvit_fn_query_data are queued in the order the method asks: closing
  // document, receipt and shift number, unsent documents, state flags, validity date. The two
  // libkvit_query_data answers form a separate queue: receipt type first, then the cash sum.
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 41) +
         out_date(LIBKVIT_PARAM_DATE_TIME, "2026 12 15 20 0 0"));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_RECEIPT_NUMBER, 9) +
         out_int(LIBKVIT_PARAM_SHIFT_NUMBER, 3));
  // Type 0 means no open receipt, so nothing has to be cancelled before the closing.
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_RECEIPT_TYPE, 0));
  // Sums are written with six decimals: 1500.5 becomes 1500.500000 and 250.25 becomes 250.250000.
  script("on libkvit_query_data" + out_double(LIBKVIT_PARAM_SUM, "1500.5"));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, 2) +
         out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 40) + out_date(LIBKVIT_PARAM_DATE_TIME, "2026 12 15 19 0 0"));
  // One flag is scripted; the other two are expected as 0 in the document.
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_FN_NEED_REPLACEMENT, 0));
  script("on libkvit_fn_query_data" + out_date(LIBKVIT_PARAM_DATE_TIME, "2028 1 31 0 0 0"));
  // The identifier given here has to be handed back to the driver for the reading; the check of
  // the last libkvit_set_param_str below relies on it.
  script("on libkvit_begin_read_records" + out_text(LIBKVIT_PARAM_RECORDS_ID, "r1"));
  // A sell record becomes the element CountersOperationType1, with its counts and sums as
  // attributes.
  script("on libkvit_read_next_record" + out_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL) +
         out_int(LIBKVIT_PARAM_RECEIPTS_COUNT, 5) + out_int(LIBKVIT_PARAM_CORRECTIONS_COUNT, 0) +
         out_double(LIBKVIT_PARAM_RECEIPTS_SUM, "250.25") + out_double(LIBKVIT_PARAM_CORRECTIONS_SUM, "0"));
  // This record answers with its type alone, so the count and sums are still those of the record
  // before it, and 5 and 250.250000 appear twice. A sell correction gets the element name without
  // a number.
  script("on libkvit_read_next_record" + out_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL_CORRECTION));
  // The failed read is how the records end. It is not an error of the method, which still returns
  // true.
  script("on libkvit_read_next_record result -1");
  variant_value output;
  ASSERT_TRUE(ok(object.closeShift(device, std::string("<InputParameters/>"), output)));
  EXPECT_EQ(std::get<std::string>(output),
            "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='1' CheckNumber='41' "
            "DateTime='2026-12-15T20:00:00' ShiftClosingCheckNumber='9' ShiftNumber='3' CashBalance='1500.500000' "
            "BacklogDocumentsCounter='2' BacklogDocumentFirstNumber='40' "
            "BacklogDocumentFirstDateTime='2026-12-15T19:00:00' FNError='0' FNOverflow='0' FNFail='0' "
            "FNValidityDate='2028-01-31T00:00:00'>"
            "<CountersOperationType1><Parameters CheckCount='5' TotalChecksAmount='250.250000' "
            "CorrectionCheckCount='0' TotalCorrectionChecksAmount='0.000000'/></CountersOperationType1>"
            "<CountersOperationType><Parameters CheckCount='5' TotalChecksAmount='250.250000' "
            "CorrectionCheckCount='0' TotalCorrectionChecksAmount='0.000000'/></CountersOperationType>"
            "</Parameters></OutputParameters>");
  // The reading is closed exactly once, although its last step was a failed read.
  EXPECT_EQ(fake.calls("libkvit_end_read_records").size(), 1u);
  EXPECT_EQ(fake.calls("libkvit_set_param_str").back(),
            "libkvit_set_param_str(0x1001, " + id(LIBKVIT_PARAM_RECORDS_ID) + ", \"r1\")");

  // Every record the driver gives is written, however many: the read ends at its first failure.
  fresh();
  // Far more records than there are receipt types, so a fixed limit on the number of reads would
  // show.
  constexpr int many = 300;
  // Result 0 is a success that answers no parameters, so the records count even though they carry
  // no values of their own.
  for (int i = 0; i < many; ++i) script("on libkvit_read_next_record result 0");
  script("on libkvit_read_next_record result -1");
  ASSERT_TRUE(ok(object.closeShift(device, std::string("<InputParameters/>"), output)));
  const std::string& text = std::get<std::string>(output);
  std::size_t elements = 0;
  // The search text has no closing bracket, so it matches an element with or without a number
  // after the name. Closing tags start with "</" and are not counted. Starting again at at + 1
  // moves past the element just found.
  for (std::size_t at = text.find("<CountersOperationType"); at != std::string::npos;
       at = text.find("<CountersOperationType", at + 1))
    ++elements;
  EXPECT_EQ(elements, static_cast<std::size_t>(many));
  // One more than the records, for the failed read that ends the loop.
  EXPECT_EQ(fake.calls("libkvit_read_next_record").size(), static_cast<std::size_t>(many + 1));
  EXPECT_EQ(fake.calls("libkvit_end_read_records").size(), 1u);
}

TEST_F(register_methods, current_status_keeps_its_layout_binds_for_the_call_and_reports_an_expired_shift) {
  // Before any Open: bound for the call and released after it; an FN that is not fiscal gives
  // CheckNumber 0 without a last-document query.
  LirakTesselDOX unbound;
  // The answer to the first libkvit_query_data decides the path: with 0 the query for the last
  // document is left out.
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_FN_FISCAL, 0));
  variant_value output;
  EXPECT_TRUE(ok(unbound.getCurrentStatus(std::string("0"), std::string("<InputParameters/>"), output)));
  EXPECT_NE(std::get<std::string>(output).find("CheckNumber=\"0\" "), std::string::npos);
  // Three queries against the four scripted for the fiscal register below; the missing one is the
  // query that gives CheckNumber.
  EXPECT_EQ(fake.calls("libkvit_fn_query_data").size(), 3u);
  EXPECT_FALSE(unbound.driverBound());
  // The log shows both halves of the temporary binding, the creation and the reset, after which
  // driverBound() is false.
  EXPECT_EQ(log().back(), "getCurrentStatus make_shared Kvit reset");

  fresh();
  // The three libkvit_query_data answers follow the order of the method: fiscal flag, cash sum,
  // shift state.
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_FN_FISCAL, 1));
  script("on libkvit_query_data" + out_double(LIBKVIT_PARAM_SUM, "0"));
  // An expired shift must come out as ShiftState 3, apart from the values 1 and 2 that closing and
  // opening a shift write.
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_SHIFT_STATE, LIBKVIT_SS_EXPIRED));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 17));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_RECEIPT_NUMBER, 4) +
         out_int(LIBKVIT_PARAM_SHIFT_NUMBER, 2));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, 0) +
         out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 0) + out_date(LIBKVIT_PARAM_DATE_TIME, "2026 12 15 8 0 0"));
  script("on libkvit_fn_query_data" + out_date(LIBKVIT_PARAM_DATE_TIME, "2028 1 31 0 0 0"));
  ASSERT_TRUE(ok(object.getCurrentStatus(device, std::string("<InputParameters/>"), output)));
  // in21 is plain indentation, while in33 brings its own line break, so each use of in33 starts a
  // new attribute line.
  const std::string in21(21, ' '), in33 = "\n" + std::string(33, ' ');
  // The comparison is exact to the blank: there is none after ShiftNumber and ShiftState, one
  // after CheckNumber and two after BacklogDocumentsCounter. Tidying the whitespace in the add-in
  // would break this test.
  EXPECT_EQ(std::get<std::string>(output),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + in21 + "<OutputParameters>\n" + in21 +
                "<Parameters ShiftNumber=\"2\"" + in33 + "ShiftState=\"3\"" + in33 + "CheckNumber=\"17\" " + in33 +
                "ShiftClosingCheckNumber=\"4\" " + in33 + "CashBalance=\"0.000000\" " + in33 +
                "BacklogDocumentsCounter=\"0\"  " + in33 + "BacklogDocumentFirstNumber=\"0\" " + in33 +
                "BacklogDocumentFirstDateTime=\"2026-12-15T08:00:00\" "
                "FNValidityDate=\"2028-01-31T00:00:00\"/>\n" +
                in21 + "</OutputParameters>");
  // An object bound by open() keeps its driver after the call, unlike the temporary binding above.
  EXPECT_TRUE(object.driverBound());
}

TEST_F(register_methods, a_text_document_prints_its_lines_and_barcodes_and_ends_with_seven_feeds_and_a_cut) {
  // One document with the driver operations and the parameter settings it must cause, both
  // compared whole and in order.
  struct case_ {
    std::string document;
    std::vector<std::string> operations;
    std::vector<std::string> parameters;
  };
  const std::vector<std::string> closing(7, "libkvit_line_feed");
  // Adds the seven feeds and the cut after the operations of the positions, as expected when no
  // position turns the cut off.
  auto with_closing = [&](std::vector<std::string> ops) {
    ops.insert(ops.end(), closing.begin(), closing.end());
    ops.push_back("libkvit_cut");
    return ops;
  };
  // These prefixes stop before the value, so a case adds its value and the closing parenthesis.
  // 0x1001 is the handle the fake shows for the connected driver.
  const std::string text = "libkvit_set_param_str(0x1001, " + id(LIBKVIT_PARAM_TEXT) + ", ";
  const std::string type = "libkvit_set_param_int(0x1001, " + id(LIBKVIT_PARAM_BARCODE_TYPE) + ", ";
  const std::string code = "libkvit_set_param_str(0x1001, " + id(LIBKVIT_PARAM_BARCODE) + ", ";
  // The centring is set after the code of each barcode, so in the first case it appears twice.
  const std::string centre =
      "libkvit_set_param_int(0x1001, " + id(LIBKVIT_PARAM_ALIGNMENT) + ", " + id(LIBKVIT_ALIGNMENT_CENTER) + ")";
  // The first case has entities and Base64 decoded, EAN13 sent as type 1 and QR as type 11, and
  // the unknown element Other skipped. In the second, "ean13" counts as unknown because the type
  // is matched by case, a TextString without Text prints nothing, and the feeds disappear together
  // with the cut. An empty Document still feeds and cuts.
  const case_ cases[] = {
      {"<Document><Positions><TextString Text=\"Спасибо &amp; до свидания\"/>"
       "<Barcode Type=\"EAN13\" ValueBase64=\"" +
           b64("4601234567893") + "\"/><Other Text=\"x\"/><Barcode Type=\"QR\" ValueBase64=\"" +
           b64("https://a.example/?q=1") + "\"/></Positions></Document>",
       with_closing({"libkvit_print_text", "libkvit_print_barcode", "libkvit_print_barcode"}),
       {text + "\"Спасибо & до свидания\")", type + "1)", code + "\"4601234567893\")", centre, type + "11)",
        code + "\"https://a.example/?q=1\")", centre}},
      // Unknown types set nothing and the barcode is still printed; a false PaperCutFlag still
      // turns the cut off.
      {"<Document><Positions><Barcode Type=\"CODE93\" PaperCutFlag=\"false\"/><Barcode Type=\"ean13\"/>"
       "<TextString/></Positions></Document>",
       {"libkvit_print_barcode", "libkvit_print_barcode"},
       {}},
      {"<Document/>", with_closing({}), {}},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.document);
    fresh();
    EXPECT_TRUE(ok(object.printTextDocument(device, c.document)));
    EXPECT_EQ(operations(), c.operations);
    // Setters of every value type are collected, so an unexpected text or integer parameter fails
    // the comparison as well.
    std::vector<std::string> set;
    for (const std::string& line : calls())
      if (line.rfind("libkvit_set_param", 0) == 0) set.push_back(line);
    EXPECT_EQ(set, c.parameters);
  }
  // The first failing position ends the document.
  script("on libkvit_print_text result -1");
  // Moves the mark past the last case, because no fresh() runs here; otherwise its feeds and cut
  // would be in the list below.
  first_call = fake.calls().size();
  EXPECT_FALSE(ok(object.printTextDocument(device, std::string("<Document><Positions><TextString Text=\"a\"/>"
                                                               "<TextString Text=\"b\"/></Positions></Document>"))));
  // The driver's refusal is read back for GetLastError.
  EXPECT_EQ(operations(), (std::vector<std::string>{"libkvit_print_text", "libkvit_error_code"}));
  EXPECT_EQ(log().back(), "printTextDocument error printText()");
}

// A cashier's DeviceID is checked (the DeviceID alone selects nothing), and no cash moves after
// a failed check or login: 1C would make an operation reported as failed once more.
TEST_F(register_methods, cash_in_and_out_move_cash_only_for_a_checked_cashier_and_a_finite_amount) {
  // The sign of the amount chooses the operation and the driver gets its magnitude: -250.5 becomes
  // libkvit_cash_outcome with 250.5. Zero counts as income.
  struct case_ {
    variant_value device;
    const char* input;
    variant_value amount;
    // A failing login and a failing cash operation are told apart by the operation column: after
    // the first no cash call is made, after the second the call was made and its refusal is the
    // result.
    const char* failing;  // a function scripted to fail, or null
    bool result;
    const char* operation;  // the cash operation made, or null
    const char* sum;
    // With a wrong DeviceID the check stops the method before the tag is set. With a failing login
    // the tag has been set already, so it is expected even though the result is false.
    bool cashier_set;  // tag 1021 sent
    // The line with the amount is the last one even when the driver refuses the operation. Null
    // leaves the log unchecked, as for the malformed document.
    const char* line;
  };
  // An int32 and a double are both taken as amounts, a text is refused even when it reads as a
  // number, and infinity is refused before the driver sees it. The callers "" and "9" pass as long
  // as the document names no cashier.
  const case_ cases[] = {
      {std::string("1"), cashier_input, std::int32_t(100), nullptr, true, "libkvit_cash_income", "100", true,
       "cashIncome: 100.000000"},
      {std::string("1"), "<InputParameters/>", -250.5, nullptr, true, "libkvit_cash_outcome", "250.5", false,
       "cashOutcome: 250.500000"},
      {std::string("1"), "<InputParameters/>", 0.0, nullptr, true, "libkvit_cash_income", "0", false,
       "cashIncome: 0.000000"},
      {std::string("1"), "<InputParameters/>", 10.0, "libkvit_cash_income", false, "libkvit_cash_income", "10", false,
       "cashIncome: 10.000000"},
      {std::string(""), "<InputParameters/>", 11.0, nullptr, true, "libkvit_cash_income", "11", false,
       "cashIncome: 11.000000"},
      {std::string("9"), "<InputParameters/>", -12.0, nullptr, true, "libkvit_cash_outcome", "12", false,
       "cashOutcome: 12.000000"},
      {std::string(""), cashier_input, 13.0, nullptr, false, nullptr, nullptr, false,
       "cashInOutcome error operatorLogin()"},
      {std::string("9"), cashier_input, 14.0, nullptr, false, nullptr, nullptr, false,
       "cashInOutcome error operatorLogin()"},
      {std::string("1"), cashier_input, 15.0, "libkvit_operator_login", false, nullptr, nullptr, true,
       "cashInOutcome error operatorLogin()"},
      {std::string("1"), "<InputParameters/>", std::string("10"), nullptr, false, nullptr, nullptr, false,
       "cashInOutcome error: the amount is no number"},
      {std::string("1"), "<InputParameters/>", std::numeric_limits<double>::infinity(), nullptr, false, nullptr,
       nullptr, false, "cashInOutcome error: the amount is no finite number"},
      {std::string("1"), "<InputParameters", 10.0, nullptr, false, nullptr, nullptr, false, nullptr},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + (c.line ? c.line : ""));
    fresh();
    if (c.failing) script(std::string("on ") + c.failing + " result -1");
    EXPECT_EQ(ok(object.cashInOutcome(c.device, std::string(c.input), c.amount)), c.result);
    // Both directions are looked at, so a refused case fails if either cash function was reached.
    EXPECT_EQ(called("libkvit_cash_income") || called("libkvit_cash_outcome"), c.operation != nullptr);
    if (c.operation) {
      EXPECT_TRUE(called(c.operation));
      const auto sums = fake.calls("libkvit_set_param_double");
      // A fatal check, because back() on an empty list is undefined.
      ASSERT_FALSE(sums.empty());
      // The last double set must be the sum, and it is compared with its parameter, so a wrong
      // sign or a wrong parameter both show.
      EXPECT_EQ(sums.back(), "libkvit_set_param_double(0x1001, " + id(LIBKVIT_PARAM_SUM) + ", " + c.sum + ")");
    }
    EXPECT_EQ(ts::test::values_set(calls(), 1021).empty(), !c.cashier_set);
    if (c.line) {
      EXPECT_EQ(log().back(), c.line);
    }
  }
}

// The copy's report type and number are set before the caller is checked; a text number is read
// whole (blanks around it aside), and an empty one sets no number.
TEST_F(register_methods, a_check_copy_sets_its_type_and_number_and_then_checks_the_caller) {
  // number_set and result are separate because a caller can be refused after the number was
  // already sent, as with DeviceID "5".
  struct case_ {
    variant_value device;
    variant_value number;
    bool result;
    const char* number_set;  // the DOCUMENT_NUMBER call, or null
    const char* line;
  };
  // The expected calls are kept in named strings because the cases hold bare pointers into them;
  // the strings must outlive the table and stay unchanged.
  const std::string set_int = "libkvit_set_param_int(0x1001, " + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + ", ";
  const std::string n12 = set_int + "12)", n7 = set_int + "7)", n5 = set_int + "5)";
  // A double is passed on through the double setter and is not converted: 3.0 is recorded as 3 by
  // libkvit_set_param_double.
  const std::string d = "libkvit_set_param_double(0x1001, " + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + ", 3)";
  // " 12 " is sent as 12 but logged with its blanks. "12abc" is refused whole instead of being
  // read as 12, "-4" is refused as no count, and "99999999999" lies above the int32 limit of
  // 2147483647. A refused text sets no number.
  const case_ cases[] = {
      {std::string("1"), std::string("12"), true, n12.c_str(), "checkNumber 12"},
      {std::string("1"), std::string(" 12 "), true, n12.c_str(), "checkNumber  12 "},
      {std::string("1"), std::string(""), true, nullptr, "checkNumber "},
      {std::string("1"), std::string("12abc"), false, nullptr,
       "printCheckCopy error: checkNumber=\"12abc\" is not an integer"},
      {std::string("1"), std::string("-4"), false, nullptr, "printCheckCopy error: checkNumber=\"-4\" is not a count"},
      {std::string("1"), std::int32_t(7), true, n7.c_str(), "checkNumber 7"},
      {std::string("1"), 3.0, true, d.c_str(), "checkNumber 3.000000"},
      {std::string("1"), std::string("abc"), false, nullptr,
       "printCheckCopy error: checkNumber=\"abc\" is not an integer"},
      {std::string("1"), std::string("99999999999"), false, nullptr,
       "printCheckCopy error: checkNumber=\"99999999999\" is out of range"},
      {std::string("5"), std::string("5"), false, n5.c_str(), "printCheckCopy error report()"},
  };
  const std::string report_type = "libkvit_set_param_int(0x1001, " + id(LIBKVIT_PARAM_REPORT_TYPE) + ", " +
                                  std::to_string(LIBKVIT_RT_FN_DOC_BY_NUMBER) + ")";
  // Every refusal still leaves the report type set, while libkvit_report is called exactly in the
  // cases that succeed.
  for (const case_& c : cases) {
    SCOPED_TRACE(c.line);
    fresh();
    EXPECT_EQ(ok(object.printCheckCopy(c.device, c.number)), c.result);
    std::vector<std::string> numbers;
    // The parameter identifier stands between the handle and the value, so searching for it with
    // its commas finds the integer and the double setter alike.
    for (const std::string& line : calls())
      if (line.find(", " + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + ", ") != std::string::npos) numbers.push_back(line);
    EXPECT_EQ(numbers, c.number_set ? std::vector<std::string>{c.number_set} : std::vector<std::string>{});
    EXPECT_TRUE(contains(calls(), report_type));
    EXPECT_EQ(called("libkvit_report"), c.result);
    EXPECT_EQ(log().back(), c.line);
  }
}

// getCurrentStatus is not in this list because it binds a driver for its own call. The handlers
// here have to return false without adding a single line to the fake's log, getters and setters
// included.
TEST_F(register_methods, no_handler_reaches_the_driver_without_a_bound_driver) {
  LirakTesselDOX unbound;
  // The count is taken after the second object is created and covers the whole log, so the calls
  // of the fixture's own open() do not matter.
  const std::size_t before = fake.calls().size();
  variant_value out;
  const variant_value zero = std::string("0");
  EXPECT_FALSE(ok(unbound.openShift(zero, std::string("<InputParameters/>"), out)));
  EXPECT_FALSE(ok(unbound.printXReport(zero, std::string("<InputParameters/>"))));
  // The amount 1.0 and the copy number "1" are values a bound object accepts, so the refusal comes
  // from the binding and not from the argument.
  EXPECT_FALSE(ok(unbound.cashInOutcome(zero, std::string("<InputParameters/>"), 1.0)));
  EXPECT_FALSE(ok(unbound.printCheckCopy(zero, std::string("1"))));
  EXPECT_FALSE(ok(unbound.getDataKKT(zero, out)));
  EXPECT_FALSE(ok(unbound.openCashDrawer(zero)));
  EXPECT_FALSE(ok(unbound.getLineLength(zero, out)));
  EXPECT_FALSE(ok(unbound.requestKM(zero, std::string("<RequestKM PlannedStatus=\"2\"/>"), out)));
  EXPECT_FALSE(ok(unbound.confirmKM(zero, std::string(), std::int32_t(0))));
  EXPECT_FALSE(ok(unbound.processCheck(zero, false, std::string("<CheckPackage/>"), out)));
  EXPECT_EQ(fake.calls().size(), before);
  EXPECT_TRUE(contains(log(), "DeviceID: драйвер не подключен!"));
}

TEST_F(register_methods, the_line_length_is_asked_of_the_register_and_written_as_an_integer) {
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, 48));
  // The output starts as a text, so reading an int32 from it afterwards proves that the method
  // replaced the type along with the value.
  variant_value width = std::string("text");
  ASSERT_TRUE(ok(object.getLineLength(device, width)));
  EXPECT_EQ(std::get<std::int32_t>(width), 48);
  EXPECT_EQ(log().back(), "getLineLength: 48");
  // The drawer shares the pattern of the other handlers: a refused driver call gives false and a
  // last log line that names the method and the step.
  script("on libkvit_open_drawer result -1");
  EXPECT_FALSE(ok(object.openCashDrawer(device)));
  EXPECT_EQ(log().back(), "openCashDrawer error openDrawer()");
}

}  // namespace

namespace {

class fn_operations : public register_methods {
 protected:
  // Every value sent for one tag or parameter since the connection, in the order it was set; an
  // empty list means it was never set.
  std::vector<std::string> tag(int number) const { return ts::test::values_set(calls(), number); }
  // Puts the attributes into a ParametersFiscal element as they are, so a caller has to write
  // entities such as &amp; itself.
  bool run(int operation, const std::string& attributes) {
    return ok(object.operationFN(device, static_cast<std::int32_t>(operation),
                                 std::string("<ParametersFiscal ") + attributes + "/>"));
  }
};

// Lists of codes become bit masks with one bit per code. AgentTypes "0,2,6" gives 1 + 4 + 64 = 69,
// sent with version 1.1 and left out with 1.2. TaxationSystems "0,2,3" gives 1 + 4 = 5: the code 3
// adds no bit.
TEST_F(fn_operations, the_registration_data_become_their_tags_by_operation_and_ffd_version) {
  struct case_ {
    // 1 is registration, 2 a change of the parameters and 3 the closing of the archive. Tag 1205
    // goes out with 2 and not with 1, and operation 3 sends the cashier but not KKTNumber.
    int operation;
    const char* attributes;
    int tag_number;
    // Values appear as the call log writes them, with texts in quotes. An empty list demands that
    // the tag is not sent at all, which differs from sending 0.
    std::vector<std::string> values;
  };
  // For "2,15,31" version 1.0.5 sets bits 2, 15 and 31: 4 + 32768 - 2147483648 = -2147450876. With
  // 1.2 bit 15 is left out, giving -2147483644. Bit 31 is the sign bit, hence the negative
  // numbers. Reason 7 sets bit 31 alone. Reason 3 together with label 0 sends the tag twice, first
  // 4 and then 1. A flag is true for the word in any case, while "1" sends 0.
  const case_ cases[] = {
      {1, R"(FFDVersion="1.1" AgentTypes="0,2,6")", 1057, {"69"}},
      {1, R"(FFDVersion="1.1" AgentTypes="0,2,6")", 1209, {"110"}},
      {1, R"(FFDVersion="1.2" AgentTypes="0,2,6")", 1057, {}},
      {1, R"(KKTNumber="1")", 1209, {"120"}},
      {1, R"(IsMarking="true")", LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, {"1"}},
      {1, R"(FFDVersion="1.0.5" IsMarking="true")", LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, {}},
      {1, R"(TaxationSystems="0,2,3")", 1062, {"5"}},
      {2, R"(FFDVersion="1.2" RegistrationLabelCodes="2,15,31")", 1205, {"-2147483644"}},
      {2, R"(FFDVersion="1.0.5" RegistrationLabelCodes="2,15,31")", 1205, {"-2147450876"}},
      {2, R"(RegistrationReasonCode="7")", 1205, {"-2147483648"}},
      {1, R"(RegistrationReasonCode="7")", 1205, {}},
      {2, R"(RegistrationReasonCode="3" RegistrationLabelCodes="0")", 1205, {"4", "1"}},
      {1, R"(AutomaticNumber="4" IsAutomatic="true")", 1036, {"\"4\""}},
      {1, R"(IsAutomatic="true" AutomaticNumber="5")", 1036, {"\"5\""}},
      {1, R"(IsAutomatic="false" AutomaticNumber="5")", 1036, {}},
      {1, R"(IsOffline="TRUE")", 1002, {"1"}},
      {1, R"(IsOffline="1")", 1002, {"0"}},
      {3, R"(CashierName="Иванов" KKTNumber="1")", 1037, {}},
      {3, R"(CashierName="Иванов" KKTNumber="1")", 1021, {"\"Иванов\""}},
      {1, R"(CashierINN="1")", 1203, {}},
      {1, R"(CompanyName="ООО 'Ромашка' &amp; Ко")", 1048, {"\"ООО 'Ромашка' & Ко\""}},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + " " + c.attributes + " tag " + std::to_string(c.tag_number));
    fresh();
    // An attribute that is left out, such as the code 15 or the CashierINN "1", does not make the
    // operation fail.
    ASSERT_TRUE(run(c.operation, c.attributes));
    EXPECT_EQ(tag(c.tag_number), c.values);
  }
}

// The three known kinds set their FN operation; another reads no document and sets none, and
// the driver's answer to the operation without its type is the method's.
TEST_F(fn_operations, the_fn_operation_type_is_set_for_the_three_known_kinds_alone) {
  // operation_called and document_read are separate because the document is handled before the
  // operation: a failing login leaves the cashier set, the operation type unset and the driver
  // operation not called.
  struct case_ {
    int operation;
    const char* failing;
    bool result;
    std::vector<std::string> fn_operation;  // LIBKVIT_PARAM_FN_OPERATION_TYPE set
    bool operation_called;
    bool document_read;  // the cashier of the document set
    const char* line;
  };
  // Operations 5 and 0 still reach libkvit_fn_operation, with no type and no cashier set, and the
  // result is whatever that call returns.
  const case_ cases[] = {
      {1, nullptr, true, {id(LIBKVIT_FNOP_REGISTRATION)}, true, true, nullptr},
      {2, nullptr, true, {id(LIBKVIT_FNOP_CHANGE_PARAMETERS)}, true, true, nullptr},
      {3, nullptr, true, {id(LIBKVIT_FNOP_CLOSE_ARCHIVE)}, true, true, nullptr},
      {5, nullptr, true, {}, true, false, nullptr},
      {0, "libkvit_fn_operation", false, {}, true, false, "operationFN - error fnOperation() in operationType = 0"},
      {3, "libkvit_fn_operation", false, {"3"}, true, true, "operationFN - error fnOperation() in operationType = 3"},
      {1, "libkvit_operator_login", false, {}, false, true, "operationFN - Регистрация error set_parametrs()"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.operation);
    fresh();
    if (c.failing) script(std::string("on ") + c.failing + " result -1");
    EXPECT_EQ(run(c.operation, R"(CashierName="Иванов")"), c.result);
    EXPECT_EQ(tag(LIBKVIT_PARAM_FN_OPERATION_TYPE), c.fn_operation);
    EXPECT_EQ(called("libkvit_fn_operation"), c.operation_called);
    // The cashier is in every document here, so tag 1021 shows whether the document was read.
    EXPECT_EQ(!tag(1021).empty(), c.document_read);
    if (c.line) {
      EXPECT_EQ(log().back(), c.line);
    }
  }
  fresh();
  // A document that does not parse ends with the same log line as a failed login, since both are
  // failures of the step that sets the parameters.
  EXPECT_FALSE(ok(object.operationFN(device, std::int32_t(1), std::string("<ParametersFiscal"))));
  EXPECT_EQ(log().back(), "operationFN - Регистрация error set_parametrs()");
  // A document of another root element gives no registration data: the driver is asked for the
  // operation with the default FFD version alone, and it is the driver that refuses it.
  fresh();
  script("on libkvit_fn_operation result -1");
  EXPECT_FALSE(ok(object.operationFN(device, std::int32_t(1), std::string(R"(<Parameters KKTNumber="1"/>)"))));
  EXPECT_EQ(log().back(), "operationFN - error fnOperation() in operationType = 1");
  // KKTNumber stands on a root that is not looked at, so its tag 1037 stays unset, while the
  // version tag 1209 is still sent.
  EXPECT_TRUE(tag(1037).empty());
  EXPECT_EQ(tag(1209), std::vector<std::string>{"120"});
}

}  // namespace

namespace {

// A register outside fiscal mode is described to any DeviceID; on the fiscal path the caller is
// checked before the registration data are asked for.
TEST_F(register_methods, register_data_describe_a_register_outside_fiscal_mode_in_four_attributes) {
  // The layout is compared exactly: a blank follows the declaration, FirmwareVersion and Fiscal
  // before the line break, and none follows KKTSerialNumber.
  const std::string line = "\n" + std::string(20, ' ');
  const std::string described = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(8, ' ') +
                                "<Parameters KKTSerialNumber=\"00106700123456\"" + line + "FirmwareVersion=\"3.0.1\" " +
                                line + "Fiscal=\"false\" " + line + "FNSerialNumber=\"9999078900012345\"/>";
  // The same document is expected for the matching identifier, a wrong one and an empty one.
  for (const char* caller : {"1", "9", ""}) {
    SCOPED_TRACE(caller);
    fresh();
    // The FN and the register both answer through LIBKVIT_PARAM_SERIAL_NUMBER, the one to
    // libkvit_fn_query_data and the other to libkvit_query_data. Each number has to be read before
    // the next query replaces it, and the different values would reveal a swap.
    script("on libkvit_fn_query_data" + out_text(LIBKVIT_PARAM_SERIAL_NUMBER, "9999078900012345"));
    script("on libkvit_query_data" + out_text(LIBKVIT_PARAM_SERIAL_NUMBER, "00106700123456") +
           out_text(LIBKVIT_PARAM_UNIT_VERSION, "3.0.1") + out_int(LIBKVIT_PARAM_FN_FISCAL, 0));
    variant_value output;
    ASSERT_TRUE(ok(object.getDataKKT(std::string(caller), output)));
    EXPECT_EQ(std::get<std::string>(output), described);
    EXPECT_EQ(fake.calls("libkvit_fn_query_data").size(), 1u) << "no registration query";
  }

  fresh();
  // The fiscal flag leads to the caller check, which "9" does not pass.
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_FN_FISCAL, 1));
  variant_value output = std::string("kept");
  EXPECT_FALSE(ok(object.getDataKKT(std::string("9"), output)));
  // Just the two identifying queries are made. The log line names the registration query although
  // it never reached the driver.
  EXPECT_EQ(operations(), (std::vector<std::string>{"libkvit_fn_query_data", "libkvit_query_data"}));
  EXPECT_EQ(log().back(), "getDataKKT error fnQueryData() reg_info");
  EXPECT_EQ(std::get<std::string>(output), "kept");
}

TEST_F(register_methods, registration_data_take_the_activity_flags_of_their_ffd_version_escaped) {
  script("on libkvit_query_data" + out_int(LIBKVIT_PARAM_FN_FISCAL, 1));
  // The first FN query is the one for the serial number. This bare success uses up that call, so
  // the registration data below answer the second one.
  script("on libkvit_fn_query_data result 0");
  // The escaped quotes reach the fake as \" and stand for plain quotes in the name. Mask 5 is 1 +
  // 4 and must come back as "0,2". Tag 1290 has bits 1 and 8 set, 2 + 256 = 258, which matches the
  // two flags expected as true; tag 1109 is 1 and IsService is still expected as false.
  script("on libkvit_fn_query_data" + out_text(1048, "ООО \\\"Рога & Копыта\\\"") + out_int(1062, 5) +
         out_int(1001, 0) + out_text(1036, "77") + out_int(1209, 4) + out_int(1290, (1 << 1) | (1 << 8)) +
         out_int(1109, 1));
  // The two versions differ, so FFDVersionFN and FFDVersionKKT cannot be exchanged unnoticed.
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_FN_FFD_VERSION, LIBKVIT_FFD_1_2) +
         out_int(LIBKVIT_PARAM_DEVICE_FFD_VERSION, LIBKVIT_FFD_1_0_5));
  script("on libkvit_fn_query_data" + out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1) +
         out_date(LIBKVIT_PARAM_DATE_TIME, "2026 1 10 9 0 0"));
  variant_value output;
  ASSERT_TRUE(ok(object.getDataKKT(device, output)));
  const std::string& text = std::get<std::string>(output);
  pugi::xml_document parsed;
  // Parsing proves that the quotes and the ampersand of the company name were escaped; unescaped
  // quotes would end the attribute early.
  ASSERT_TRUE(parsed.load_string(text.c_str())) << text;
  const pugi::xml_node parameters = parsed.child("Parameters");
  // The count guards against a missing attribute, which pugixml would read as an empty text and
  // which the AutomaticNumber row could not tell from an empty one.
  EXPECT_EQ(std::distance(parameters.attributes_begin(), parameters.attributes_end()), 36);
  struct case_ {
    const char* attribute;
    const char* value;
  };
  // AutomaticNumber is expected empty although tag 1036 answers "77", because tag 1001 is 0. This
  // mirrors the registration, where the number is sent only with IsAutomatic true.
  const case_ cases[] = {
      {"CompanyName", "ООО \"Рога & Копыта\""},
      {"TaxationSystems", "0,2"},
      {"IsAutomaticPrinter", "true"},
      {"IsMarking", "true"},
      {"IsService", "false"},
      {"IsWholesaleTrade", "false"},
      {"AutomaticNumber", ""},
      {"FFDVersionFN", "1.2"},
      {"FFDVersionKKT", "1.0.5"},
      {"DateTime", "2026-01-10T09:00:00"},
      {"Fiscal", "true"},
  };
  for (const case_& c : cases) EXPECT_STREQ(parameters.attribute(c.attribute).value(), c.value) << c.attribute;
  // The parser drops the whitespace between attributes, so the line break and the blank before it
  // are checked on the raw text.
  EXPECT_NE(text.find("DateTime=\"2026-01-10T09:00:00\" \n" + std::string(20, ' ') + "CompanyName="), std::string::npos)
      << text;
}

}  // namespace
