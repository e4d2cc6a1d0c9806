// Receipt and correction tasks on the scripted register: what each step sends, in which order,
// and what the answer holds.
#include <algorithm>

#include "task_fixture.h"

namespace {

using ts::test::device_answer;
using ts::test::param_value;
using ts::test::task_fixture;

// Builds sale and correction tasks as JSON text, runs them over the scripted register and checks
// the calls, their order and the answer. position() and sell() put the text together; their extra
// argument is appended as it stands, so it has to begin with a comma. marking_answers() scripts
// the marking check ahead of a task, one status and one acceptance for each code. A sale also
// sends cancel_receipt before its opening, so tests look for a cancel as the last operation to
// tell that a receipt was given up.
class task_receipt_test : public task_fixture {
 protected:
  // A position of one piece at the amount; VAT 10 % unless the extra fields give its tax.
  static std::string position(const std::string& name, double amount, const std::string& extra = "") {
    // %g drops trailing zeros and keeps six significant digits: 50 is written as 50 and 1.005 as
    // 1.005, while a longer amount would be rounded. With a quantity of 1 the same text serves as
    // price and amount.
    char sum[32];
    std::snprintf(sum, sizeof sum, "%g", amount);
    // The search is for the key with its quotes and colon, so a position with its own tax does not
    // get a second one. It relies on extra having no space before the colon.
    const std::string tax = extra.find(R"("tax":)") == std::string::npos ? R"(,"tax":{"type":"vat10"})" : "";
    return R"({"type":"position","name":")" + name + R"(","price":)" + sum + R"(,"quantity":1,"amount":)" + sum + tax +
           extra + "}";
  }
  // The status and processing mode of a code sold by the piece, which every marking code needs.
  static constexpr const char* piece_sold = R"("itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0)";
  // A sell of the items with the payments.
  static std::string sell(const std::string& items, const std::string& payments, const std::string& extra = "") {
    return R"({"type":"sell","items":[)" + items + R"(],"payments":[)" + payments + "]" + extra + "}";
  }
  // A marking check that ends ready at once with the result bits of the server's answer.
  void marking_answers(std::vector<int> online_results) {
    // The first answer replaces what earlier calls scripted and the later ones are queued behind
    // it, so the helper can be called again within a test. Status and acceptance are queued in
    // step: the second code checked meets the second entry of the list in both.
    bool first = true;
    for (int bits : online_results) {
      device_answer status;
      status.outputs[LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY] = param_value::of(true);
      status.outputs[LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT] = param_value::of(std::int64_t{bits});
      status.outputs[LIBKVIT_PARAM_IS_REQUEST_SENT] = param_value::of(true);
      device_answer accepted;
      accepted.outputs[LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT] = param_value::of(std::int64_t{bits});
      if (first) {
        device_.answer("get_marking_code_validation_status", status);
        device_.answer("accept_marking_code", accepted);
      } else {
        device_.answer_next("get_marking_code_validation_status", status);
        device_.answer_next("accept_marking_code", accepted);
      }
      first = false;
    }
  }
  bool has_line(const std::string& line) const {
    const auto& c = device_.calls();
    return std::find(c.begin(), c.end(), line) != c.end();
  }
};

// Scripts the queries a finished sale is answered from and follows one receipt of two positions
// from the FFD query to the closing. The calls up to the closing are compared in order; the
// reading of the new document is checked through the answer.
TEST_F(task_receipt_test, a_sell_sends_its_steps_in_order_and_answers_the_new_document) {
  device_answer last;
  last.outputs[LIBKVIT_PARAM_DOCUMENT_NUMBER] = param_value::of(std::int64_t{7});
  device_.answer("fn_query_data", LIBKVIT_FNDT_LAST_DOCUMENT, last);
  // Document 7 is both the last document and the one read by number. Its fields go into
  // fiscalParams: tag 1020 gives the total 150.5, and 1716000000 seconds the time
  // 2024-05-18T02:40:00+00:00.
  device_answer doc;
  doc.outputs[LIBKVIT_PARAM_DOCUMENT_NUMBER] = param_value::of(std::int64_t{7});
  doc.outputs[LIBKVIT_PARAM_DATE_TIME] = param_value::seconds(1716000000);
  doc.outputs[LIBKVIT_PARAM_FISCAL_SIGN] = param_value::of("3522207165");
  doc.outputs[LIBKVIT_PARAM_FN_DOCUMENT_TYPE] = param_value::of(std::int64_t{LIBKVIT_FN_DOC_RECEIPT});
  doc.outputs[1020] = param_value::of(150.5);
  device_.answer("fn_query_data", LIBKVIT_FNDT_DOCUMENT_BY_NUMBER, doc);
  device_answer shift;
  shift.outputs[LIBKVIT_PARAM_SHIFT_NUMBER] = param_value::of(std::int64_t{3});
  shift.outputs[LIBKVIT_PARAM_RECEIPT_NUMBER] = param_value::of(std::int64_t{2});
  device_.answer("fn_query_data", LIBKVIT_FNDT_SHIFT, shift);
  device_answer info;
  info.outputs[LIBKVIT_PARAM_SERIAL_NUMBER] = param_value::of("9999078900001234");
  device_.answer("fn_query_data", LIBKVIT_FNDT_FN_INFO, info);
  device_answer status;
  status.outputs[LIBKVIT_PARAM_FISCAL] = param_value::of(true);
  device_.answer("query_data", LIBKVIT_DT_STATUS, status);
  device_answer printed;
  printed.outputs[LIBKVIT_PARAM_DOCUMENT_PRINTED] = param_value::of(true);
  device_.answer("check_document_closed", printed);
  // A shift the register opened by itself is told by an output of the opening and reaches the
  // caller in events, apart from the result.
  device_answer opened;
  opened.outputs[LIBKVIT_PARAM_SHIFT_AUTO_OPENED] = param_value::of(true);
  device_.answer("open_receipt", opened);

  // The first position brings its own tax, vat20, sent as TAX_TYPE=7; paymentObject 4 becomes tag
  // 1212 and usnIncome the 2 of tag 1055. The amounts add up to 100.5 + 50 = 150.5, exactly the
  // cash sum.
  const auto r =
      task(sell(position("Хлеб", 100.5, R"(,"tax":{"type":"vat20"},"paymentObject":"4")") + "," + position("Соль", 50),
                R"({"type":"cash","sum":150.5})",
                R"(,"operator":{"name":"Иванов","vatin":"500100732259"},"taxationType":"usnIncome")"));
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(
      r.result,
      R"({"fiscalParams":{"fiscalDocumentNumber":7,"fnNumber":"9999078900001234","registrationNumber":"","fnsUrl":"",)"
      R"("fiscalDocumentDateTime":"2024-05-18T02:40:00+00:00","fiscalDocumentSign":"3522207165",)"
      R"("total":150.5,"shiftNumber":3,"fiscalReceiptNumber":2},"warnings":{}})");
  EXPECT_EQ(r.events, R"({"shiftAutoOpened":true})");

  // The FFD is asked first: it decides what the task may send. The register's receipt state
  // then tells what a closing whose answer is lost is checked against.
  const std::vector<std::string> steps = {"fn_query_data", "query_data",    "cancel_receipt", "operator_login",
                                          "open_receipt",  "fn_query_data", "registration",   "fn_query_data",
                                          "registration",  "payment",       "close_receipt"};
  std::vector<std::string> seen = operations();
  // Cuts the recorded list to the length of the expected one, so that the queries after the
  // closing do not matter. A shorter list would be filled up with empty names and fail the
  // comparison.
  seen.resize(steps.size());
  EXPECT_EQ(seen, steps);
  EXPECT_EQ(device_.calls()[1], "query_data(DATA_TYPE=15)");
  EXPECT_EQ(device_.calls()[2], "cancel_receipt(MARKING_CODE_CLEAR=false)");
  EXPECT_TRUE(has_line(R"(operator_login(1021="Иванов", 1203="500100732259"))"));
  EXPECT_TRUE(has_line(R"(open_receipt(RECEIPT_TYPE=1, 1055=2))"));
  EXPECT_EQ(calls_of("registration")[0],
            R"(registration(COMMODITY_NAME="Хлеб", PRICE=100.5, QUANTITY=1, POSITION_SUM=100.5, TAX_TYPE=7, )"
            R"(USE_ONLY_TAX_TYPE=true, 1212=4))");
  EXPECT_EQ(calls_of("payment"), std::vector<std::string>{"payment(PAYMENT_TYPE=0, PAYMENT_SUM=150.5)"});
}

// Checks payments against a position of 100 and the order in which they are sent. The row that is
// not fully paid still sends its receipt tax, so the refusal comes late: the receipt has to end
// with a cancel and without a payment.
TEST_F(task_receipt_test, payments_are_rounded_ordered_and_zero_sums_skipped) {
  struct row {
    std::string payments;
    bool closed;
    std::vector<std::string> sent;
  };
  // 99.999 counts as 100.00 in the check yet is sent as written; 99.99 is one kopeck short. In the
  // third row the electronic 40 goes before the cash 60, and the zero sum is not sent. A type
  // given as the text 7 is passed on as that number.
  const row rows[] = {
      {R"({"type":"cash","sum":99.999})", true, {"payment(PAYMENT_TYPE=0, PAYMENT_SUM=99.999)"}},
      {R"({"type":"cash","sum":99.99})", false, {}},
      {R"({"type":"cash","sum":60},{"type":"electronically","sum":40},{"type":"other","sum":0})",
       true,
       {"payment(PAYMENT_TYPE=1, PAYMENT_SUM=40)", "payment(PAYMENT_TYPE=0, PAYMENT_SUM=60)"}},
      {R"({"type":"7","sum":100})", true, {"payment(PAYMENT_TYPE=7, PAYMENT_SUM=100)"}},
  };
  for (const row& c : rows) {
    // Of the two taxes the one with sum 0 is skipped. The type 20, without the vat prefix, is sent
    // as TAX_TYPE=7, the same number that vat20 gives.
    const auto r =
        task(sell(position("a", 100), c.payments, R"(,"taxes":[{"type":"vat10","sum":0},{"type":"20","sum":1.5}])"));
    EXPECT_EQ(called("close_receipt"), c.closed) << c.payments;
    EXPECT_EQ(calls_of("payment"), c.sent) << c.payments;
    EXPECT_EQ(calls_of("receipt_tax"), std::vector<std::string>{"receipt_tax(TAX_TYPE=7, TAX_SUM=1.5)"}) << c.payments;
    if (c.closed) {
      EXPECT_EQ(r.error, 0) << c.payments << ": " << r.errorDescription;
    } else {
      EXPECT_EQ(r.error, LIBKVIT_ERROR_NOT_FULLY_PAID) << c.payments;
      EXPECT_EQ(operations().back(), "cancel_receipt") << c.payments;
    }
  }
}

// The payment check counts kopecks as the driver sends each sum, from its decimal text: 1.005
// is 1.01 and 0.285 is 0.29 (rounded as doubles times 100, they were 1.00 and 0.28), for the
// positions' amounts, the task's total and the payments alike, in a receipt as in a correction.
TEST_F(task_receipt_test, the_payment_check_counts_the_kopecks_the_register_gets) {
  const std::string correction =
      R"(,"correctionType":"self","correctionBaseNumber":"12","correctionBaseDate":"2024-05-06")";
  struct row {
    const char* type;
    std::string items;
    std::string payment;
    std::string extra;
    bool closed;
  };
  // The first two rows differ by one kopeck: 1.005 counts as 101, so 1 is refused and 1.01 closes.
  // 0.1 and 0.2 make 10 + 20 = 30 kopecks, while the doubles add up to slightly more than 0.3. A
  // given total takes the place of the items' sum: 0.575 counts as 58, so 0.58 is enough although
  // the position costs 1.
  const row rows[] = {
      {"sell", position("a", 1.005), R"({"type":"cash","sum":1})", "", false},
      {"sell", position("a", 1.005), R"({"type":"cash","sum":1.01})", "", true},
      {"sell", position("a", 0.29), R"({"type":"cash","sum":0.285})", "", true},
      {"sell", position("a", 0.1) + "," + position("b", 0.2), R"({"type":"cash","sum":0.3})", "", true},
      {"sell", position("a", 1), R"({"type":"cash","sum":1})", R"(,"total":1.005)", false},
      {"sellCorrection", position("a", 1), R"({"type":"cash","sum":0.57})", R"(,"total":0.575)" + correction, false},
      {"sellCorrection", position("a", 1), R"({"type":"cash","sum":0.58})", R"(,"total":0.575)" + correction, true},
  };
  for (const row& c : rows) {
    const std::string text = std::string(R"({"type":")") + c.type + R"(","items":[)" + c.items + R"(],"payments":[)" +
                             c.payment + "]" + c.extra + "}";
    SCOPED_TRACE(text);
    const auto r = task(text);
    EXPECT_EQ(called("close_receipt"), c.closed);
    EXPECT_EQ(r.error, c.closed ? 0 : LIBKVIT_ERROR_NOT_FULLY_PAID) << r.errorDescription;
  }
}

// Lets one operation fail in each row; its error becomes the error of the task, with an empty
// result. From the opening on, a failure is followed by a cancel, except at the closing itself. A
// failed login comes before the opening and is not followed by one.
TEST_F(task_receipt_test, a_failure_inside_the_receipt_cancels_it_and_answers_the_failure) {
  struct row {
    const char* operation;
    std::string items;
    std::string extra;
    bool cancelled;  // false: the receipt is left as the failure left it
  };
  const std::string text = R"({"type":"text","text":"спасибо"})";
  const std::string pixels = R"({"type":"pixels","pixels":"AAAA","width":8})";
  // ignoreNonFiscalPrintErrors does not cover the pixel buffer: that row still fails and is
  // cancelled, whereas the failing text at the end of the test is passed over.
  const row rows[] = {
      {"payment", position("a", 1), "", true},
      {"registration", position("a", 1), "", true},
      {"print_text", position("a", 1) + "," + text, "", true},
      {"print_pixel_buffer", position("a", 1) + "," + pixels, R"(,"ignoreNonFiscalPrintErrors":true)", true},
      {"open_receipt", position("a", 1), "", true},
      {"close_receipt", position("a", 1), "", false},
      {"operator_login", position("a", 1), R"(,"operator":{"name":"К"})", false},
  };
  for (const row& c : rows) {
    device_.fail(c.operation, LIBKVIT_ERROR_NO_PAPER);
    const auto r = task(sell(c.items, R"({"type":"cash","sum":1})", c.extra));
    EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_PAPER) << c.operation;
    EXPECT_EQ(r.result, "{}") << c.operation;
    const std::vector<std::string> ops = operations();
    EXPECT_EQ(ops.back() == "cancel_receipt", c.cancelled) << c.operation;
    if (c.operation != std::string("close_receipt")) {
      EXPECT_FALSE(called("close_receipt")) << c.operation;
    }
    // Back to success, since the scripted failure would otherwise stay in force and stop the
    // following rows before they reach their own.
    device_.answer(c.operation, device_answer{});
  }
  // A failing text does not stop a receipt that ignores print errors.
  device_.fail("print_text", LIBKVIT_ERROR_NO_PAPER);
  const auto r =
      task(sell(position("a", 1) + "," + text, R"({"type":"cash","sum":1})", R"(,"ignoreNonFiscalPrintErrors":true)"));
  EXPECT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_TRUE(called("close_receipt"));
}

// A product code given as text is the bytes its Base64 stands for, an empty text no bytes.
TEST_F(task_receipt_test, a_nomenclature_code_given_as_text_goes_as_its_bytes) {
  // A call line shows bytes in hexadecimal after an x, so an empty array is a bare x. The bracket
  // and the comma in the pattern pin 1162 as the first input and make sure that nothing follows
  // its bytes.
  for (const auto& [code, tag] : {std::pair{"q80=", "(1162=xABCD, "}, std::pair{"", "(1162=x, "}}) {
    const auto r = task(
        sell(position("a", 1, std::string(R"(,"nomenclatureCode":")") + code + "\""), R"({"type":"cash","sum":1})"));
    ASSERT_EQ(r.error, 0) << code << ": " << r.errorDescription;
    EXPECT_NE(calls_of("registration")[0].find(tag), std::string::npos) << calls_of("registration")[0];
  }
}

// A marking code's type reaches the registration whether given by its name or by its number.
TEST_F(task_receipt_test, a_marking_codes_type_goes_with_the_position_by_name_or_number) {
  // The task brings the outcome of the check itself, so the sale runs here without
  // validateMarkingCodes and without a scripted check.
  const std::string checked =
      R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,)"
      R"("imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false})";
  // The name carries its JSON quotes and the numbers do not. The comma after the expected number
  // keeps 3 from matching a longer one.
  for (const auto& [type, sent] :
       {std::pair{R"("imcShort")", "MARKING_CODE_TYPE=1,"}, std::pair{"3", "MARKING_CODE_TYPE=3,"},
        std::pair{"256", "MARKING_CODE_TYPE=256,"}}) {
    const auto r = task(sell(position("a", 1,
                                      std::string(R"(,"imcParams":{"imc":"YQ==","imcType":)") + type + "," +
                                          piece_sold + "," + checked + "}"),
                             R"({"type":"cash","sum":1})"));
    ASSERT_EQ(r.error, 0) << type << ": " << r.errorDescription;
    const std::string registration = calls_of("registration")[0];
    EXPECT_NE(registration.find(std::string(R"(MARKING_CODE="a", )") + sent), std::string::npos) << registration;
  }
}

// Tries buyer, operation and industry data under different FFD versions. 1.05 and 1.1 refuse the
// ones they have no tag for after a single query for the version; 1.2 packs the data into TLV
// blocks and passes those to the opening.
TEST_F(task_receipt_test, buyer_operation_and_industry_data_follow_the_ffd_version) {
  const std::string extra =
      R"(,"clientInfo":{"emailOrPhone":"+79990000000","name":"ООО Ромашка","vatin":"7700000000"},)"
      R"("operationInfo":{"id":3,"data":"d","dateTime":"2024-05-17 13:45:00"},)"
      R"("industryInfo":[{"fois":"030","date":"2023.01.31","number":"12"}])";
  // The same byte answers each util_form_tlv call, so xAB in an opening line shows only that a
  // formed block was passed on. What went into the block is checked through the inputs of
  // util_form_tlv.
  device_answer tlv;
  tlv.outputs[LIBKVIT_PARAM_TAG_VALUE] = param_value::of(std::vector<std::uint8_t>{0xAB});
  device_.answer("util_form_tlv", tlv);

  // Below FFD 1.2 the buyer goes as plain tags; the operational and industry requisites, of the
  // receipt and of a position, and a position's product codes have no place and are refused
  // before anything is sent.
  ffd(LIBKVIT_FFD_1_0_5);
  const std::string buyer =
      R"(,"clientInfo":{"emailOrPhone":"+79990000000","name":"ООО Ромашка","vatin":"7700000000"})";
  ASSERT_EQ(task(sell(position("a", 1), R"({"type":"cash","sum":1})", buyer)).error, 0);
  EXPECT_FALSE(called("util_form_tlv"));
  EXPECT_EQ(calls_of("open_receipt")[0],
            R"(open_receipt(RECEIPT_TYPE=1, 1008="+79990000000", 1227="ООО Ромашка", 1228="7700000000"))");
  struct unplaced {
    std::string task;
    const char* path;
  };
  const std::string industry = R"([{"fois":"030","date":"2023.01.31","number":"12"}])";
  // The path names the place in the task, with positions counted from 0. The first task holds both
  // operationInfo and industryInfo, and the operation is the one reported.
  const unplaced refused[] = {
      {sell(position("a", 1), R"({"type":"cash","sum":1})", extra), "operationInfo"},
      {sell(position("a", 1), R"({"type":"cash","sum":1})", R"(,"industryInfo":)" + industry), "industryInfo"},
      {sell(position("a", 1, R"(,"industryInfo":)" + industry), R"({"type":"cash","sum":1})"), "items[0].industryInfo"},
      {sell(position("a", 1) + "," + position("b", 1, R"(,"productCodes":{"ean13":"4600000000008"})"),
            R"({"type":"cash","sum":2})"),
       "items[1].productCodes"},
  };
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_1}) {
    ffd(version);
    for (const unplaced& u : refused) {
      SCOPED_TRACE(u.path);
      const auto r = task(u.task);
      EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
      EXPECT_EQ(r.errorDescription, std::string("Некорректное значение поля \"") + u.path + "\" (реквизита нет в ФФД " +
                                        (version == LIBKVIT_FFD_1_1 ? "1.1" : "1.05") + ")");
      EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"}) << "only the FFD asked";
    }
  }

  ffd(LIBKVIT_FFD_1_2);
  ASSERT_EQ(task(sell(position("a", 1), R"({"type":"cash","sum":1})", extra)).error, 0);
  // The blocks are formed in the order buyer, operation, industry and end up in tags 1256, 1270
  // and 1261. The operation's time goes as a date-time, the industry date as text turned from
  // 2023.01.31 into 31.01.2023.
  EXPECT_EQ(calls_of("util_form_tlv"),
            (std::vector<std::string>{R"(util_form_tlv(1227="ООО Ромашка", 1228="7700000000"))",
                                      R"(util_form_tlv(1273=2024-05-17T13:45:00Z, 1271=3, 1272="d"))",
                                      R"(util_form_tlv(1262="030", 1263="31.01.2023", 1264="12"))"}));
  // The e-mail or phone stays a plain tag 1008 under FFD 1.2 as well; the name and the INN move
  // into the buyer block.
  EXPECT_EQ(calls_of("open_receipt")[0],
            R"(open_receipt(RECEIPT_TYPE=1, 1008="+79990000000", 1256=xAB, 1270=xAB, 1261=xAB))");

  // A date-time that does not exist is refused before anything is sent; an operation without
  // one goes without tag 1273.
  const auto rolled = task(sell(position("a", 1), R"({"type":"cash","sum":1})",
                                R"(,"operationInfo":{"id":3,"dateTime":"2024-02-30 23:00:00"})"));
  // 30 February would roll over to 1 March if it were simply converted. The value is refused
  // without the register: not even the FFD is asked, unlike for a requisite that has no place in a
  // version.
  EXPECT_EQ(rolled.errorDescription, R"(Некорректное значение поля "operationInfo.dateTime" (2024-02-30 23:00:00))");
  EXPECT_TRUE(operations().empty());
  ASSERT_EQ(task(sell(position("a", 1), R"({"type":"cash","sum":1})", R"(,"operationInfo":{"id":3})")).error, 0);
  EXPECT_EQ(calls_of("util_form_tlv"), std::vector<std::string>{"util_form_tlv(1271=3)"});
}

// Follows two codes through check, acceptance, registration and sales notice. The first is Base64
// with the type auto, sent as 256; the second is no Base64 and has no type, so it goes as written
// and without MARKING_CODE_TYPE.
TEST_F(task_receipt_test, checked_marking_codes_go_with_their_positions_and_a_sales_notice) {
  marking_answers({15, 15});
  const std::string marked1 =
      position("Туфли", 1,
               std::string(R"(,"imcParams":{"imc":"MDEwNDYwNzQyODc1ODU5Mw==","imcType":"auto",)") + piece_sold + "}");
  const std::string marked2 =
      position("Сапоги", 1, std::string(R"(,"imcParams":{"imc":"not base64!",)") + piece_sold + "}");
  // The first requisite has no date and is passed over; the notice takes the second, 031, whose
  // four fields are all there.
  const std::string notice = R"(,"clientInfo":{"vatin":"7700000000"},"industryInfo":[{"fois":"030","number":"5"},)"
                             R"({"fois":"031","date":"2023.01.31","number":"12","industryAttribute":"вид"}])";
  const auto r =
      task(sell(marked1 + "," + marked2, R"({"type":"cash","sum":2})", R"(,"validateMarkingCodes":true)" + notice));
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(
      calls_of("begin_marking_code_validation"),
      (std::vector<std::string>{
          R"(begin_marking_code_validation(MARKING_CODE_TYPE=256, MARKING_CODE="0104607428758593", MARKING_CODE_STATUS=1, MARKING_PROCESSING_MODE=0, MARKING_WAIT_FOR_VALIDATION_RESULT=true))",
          R"(begin_marking_code_validation(MARKING_CODE="not base64!", MARKING_CODE_STATUS=1, MARKING_PROCESSING_MODE=0, MARKING_WAIT_FOR_VALIDATION_RESULT=true))"}));
  EXPECT_EQ(calls_of("accept_marking_code").size(), 2u);
  const auto registrations = calls_of("registration");
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_NE(registrations[0].find(R"(MARKING_CODE="0104607428758593", MARKING_CODE_TYPE=256, MARKING_CODE_STATUS=1, )"
                                  R"(MARKING_PROCESSING_MODE=0, MARKING_CODE_ONLINE_VALIDATION_RESULT=15)"),
            std::string::npos)
      << registrations[0];
  // The notice carries the buyer's INN and the first industry requisite given whole.
  EXPECT_EQ(calls_of("write_sales_notice"),
            std::vector<std::string>{
                R"(write_sales_notice(1228="7700000000", 1262="031", 1263="31.01.2023", 1264="12", 1265="вид"))"});
  EXPECT_NE(r.result.find(R"("validateMarks":[{"offlineValidation":{"fmCheck":false,"fmCheckResult":false},)"
                          R"("onlineValidation":{"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,)"
                          R"("imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}},)"
                          R"("driverError":{"code":0,"description":""},"sentImcRequest":true,)"
                          R"("itemInfoCheckResult":{"imcCheckFlag":true)"),
            std::string::npos)
      << r.result;
}

// A notice without the buyer's INN or a whole industry requisite would be refused: it is not
// sent. One the register refuses cancels the receipt with its reason.
TEST_F(task_receipt_test, a_sales_notice_goes_only_whole_and_its_failure_fails_the_receipt) {
  const std::string marked =
      position("Туфли", 1,
               std::string(R"(,"imcParams":{"imc":"YQ==",)") + piece_sold +
                   R"(,"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,)"
                   R"("imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}})");
  const std::string whole = R"({"fois":"030","date":"2023.01.31","number":"12","industryAttribute":"вид"})";
  // Each round gives one half of what a notice needs, the buyer's INN or the industry requisite.
  // In both the sale has to close normally without a notice.
  for (const std::string& extra :
       {std::string(R"(,"clientInfo":{"vatin":"7700000000"})"), std::string(R"(,"industryInfo":[)") + whole + "]"}) {
    SCOPED_TRACE(extra);
    const auto r = task(sell(marked, R"({"type":"cash","sum":1})", extra));
    ASSERT_EQ(r.error, 0) << r.errorDescription;
    EXPECT_FALSE(called("write_sales_notice"));
    EXPECT_TRUE(called("close_receipt"));
  }
  device_.fail("write_sales_notice", LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  const auto r = task(sell(marked, R"({"type":"cash","sum":1})",
                           R"(,"clientInfo":{"vatin":"7700000000"},"industryInfo":[)" + whole + "]"));
  EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  EXPECT_EQ(operations().back(), "cancel_receipt");
  EXPECT_FALSE(called("close_receipt"));
}

// From FFD 1.2 the receipt's agents go with each position that names none of its own (1222);
// below it as the receipt's sign 1057. A rate of 18 % the register does not have is refused.
TEST_F(task_receipt_test, the_receipts_agents_go_where_the_ffd_keeps_them) {
  // The first position names no agent and the second its own, so one task shows both the inherited
  // and the overriding value.
  const std::string items = position("a", 1) + "," + position("b", 1, R"(,"agentInfo":{"agents":["attorney"]})");
  const std::string agents = R"(,"agentInfo":{"agents":["payingAgent","commissionAgent"]})";
  ASSERT_EQ(task(sell(items, R"({"type":"cash","sum":2})", agents)).error, 0);
  auto registrations = calls_of("registration");
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_NE(registrations[0].find("1222=" + std::to_string(LIBKVIT_AT_PAYING_AGENT | LIBKVIT_AT_COMMISSION_AGENT)),
            std::string::npos)
      << registrations[0];
  EXPECT_NE(registrations[1].find("1222=" + std::to_string(LIBKVIT_AT_ATTORNEY)), std::string::npos)
      << registrations[1];
  EXPECT_EQ(calls_of("open_receipt")[0].find("1057"), std::string::npos) << calls_of("open_receipt")[0];

  // The same task below FFD 1.2: the mask of the two agents moves to the opening as 1057, and the
  // position without an agent carries no 1222.
  ffd(LIBKVIT_FFD_1_1);
  ASSERT_EQ(task(sell(items, R"({"type":"cash","sum":2})", agents)).error, 0);
  EXPECT_NE(
      calls_of("open_receipt")[0].find("1057=" + std::to_string(LIBKVIT_AT_PAYING_AGENT | LIBKVIT_AT_COMMISSION_AGENT)),
      std::string::npos)
      << calls_of("open_receipt")[0];
  registrations = calls_of("registration");
  EXPECT_EQ(registrations[0].find("1222"), std::string::npos) << registrations[0];

  for (const char* type : {"sell", "sellCorrection"}) {
    SCOPED_TRACE(type);
    const auto r = task(std::string(R"({"type":")") + type + R"(","correctionType":"self","useVAT18":true,"items":[)" +
                        position("a", 1) + R"(],"payments":[{"type":"cash","sum":1}]})");
    EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(r.errorDescription, R"(Некорректное значение поля "useVAT18" (ставки НДС 18% у ККТ нет))");
    EXPECT_TRUE(operations().empty() || operations() == std::vector<std::string>{"fn_query_data"}) << "nothing sent";
  }
}

// A check passes only with all four of its conditions: one false alone (bits 7, 11, 13, 14)
// declines the code, in validateMarks and in a sale that checks its codes; 15 accepts it.
TEST_F(task_receipt_test, a_code_is_accepted_only_when_every_condition_of_its_check_holds) {
  const std::string marked = position("Туфли", 1, std::string(R"(,"imcParams":{"imc":"YQ==",)") + piece_sold + "}");
  const std::string check = R"({"type":"validateMarks","params":[{"imc":"YQ==",)" + std::string(piece_sold) + "}]}";
  // The conditions are the four low bits: 7 is 0111 and lacks the 8, 11 lacks the 4, 13 the 2 and
  // 14 the 1, so each failing value has exactly one condition false.
  for (const int bits : {7, 11, 13, 14, 15}) {
    SCOPED_TRACE(bits);
    const bool passes = bits == 15;
    marking_answers({bits});
    // A declined code is a regular outcome of validateMarks, with error 0, whereas the same answer
    // further down makes the sale fail.
    const auto checked = task(check);
    ASSERT_EQ(checked.error, 0) << checked.errorDescription;
    EXPECT_EQ(called("accept_marking_code"), passes);
    EXPECT_EQ(called("decline_marking_code"), !passes);

    marking_answers({bits});
    const auto sold = task(sell(marked, R"({"type":"cash","sum":1})", R"(,"validateMarkingCodes":true)"));
    EXPECT_EQ(sold.error == 0, passes) << sold.errorDescription;
    EXPECT_EQ(called("accept_marking_code"), passes);
    EXPECT_EQ(called("decline_marking_code"), !passes);
    EXPECT_EQ(called("close_receipt"), passes);
  }
}

// Declines both codes of a sale with the bits 11, binary 1011, which lacks the 4. The error of the
// task depends on the online error: 0 gives LIBKVIT_ERROR_MARK_NOT_CHECKED, while the exchange
// error is passed on as it is. The codes are checked before the positions, so no registration is
// sent.
TEST_F(task_receipt_test, a_declined_marking_code_cancels_the_receipt_with_a_failure) {
  const std::string marked = position("Туфли", 1, std::string(R"(,"imcParams":{"imc":"YQ==",)") + piece_sold + "}");
  struct row {
    int online_error;
    int code;
  };
  for (const row c :
       {row{0, LIBKVIT_ERROR_MARK_NOT_CHECKED}, row{LIBKVIT_ERROR_OFD_EXCHANGE, LIBKVIT_ERROR_OFD_EXCHANGE}}) {
    device_answer status;
    status.outputs[LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY] = param_value::of(true);
    status.outputs[LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT] =
        param_value::of(std::int64_t{11});  // no status info
    status.outputs[LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR] = param_value::of(std::int64_t{c.online_error});
    device_.answer("get_marking_code_validation_status", status);
    const auto r = task(sell(marked + "," + marked, R"({"type":"cash","sum":2})", R"(,"validateMarkingCodes":true)"));
    EXPECT_EQ(r.error, c.code) << r.errorDescription;
    EXPECT_FALSE(r.errorDescription.empty());
    // Unlike the failures whose result is an empty object, this one returns the outcome of the
    // checks, so the caller can see what was wrong with the codes.
    EXPECT_EQ(r.result.rfind(R"({"validateMarks":[{)", 0), 0u) << r.result;
    EXPECT_EQ(calls_of("begin_marking_code_validation").size(), 2u) << "every code is checked";
    EXPECT_EQ(calls_of("decline_marking_code").size(), 2u);
    EXPECT_FALSE(called("registration"));
    EXPECT_FALSE(called("close_receipt"));
    const std::vector<std::string> ops = operations();
    // Needs at least three recorded operations, which the two checks supply. The marking check is
    // cancelled and its results are cleared before the receipt itself is cancelled.
    const std::vector<std::string> tail(ops.end() - 3, ops.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"cancel_marking_code_validation", "clear_marking_code_validation_result",
                                              "cancel_receipt"}));
  }
}

// A receipt writes the time of each of its register calls to the log, its first cancel and the
// cashier's login too; the correction module, which calls the register directly, writes none.
TEST_F(task_receipt_test, a_receipt_times_its_register_calls_and_a_correction_none) {
  const std::string cashier = R"(,"operator":{"name":"Кассир"})";
  log_.clear();
  ASSERT_EQ(task(sell(position("a", 1), R"({"type":"cash","sum":1})", cashier)).error, 0);
  // These lines have no routine name before the colon; the call follows it. The space after the
  // call keeps a longer name from matching, and a count of 1 for cancelReceipt means that no
  // second cancel was timed.
  for (const char* call :
       {"beginDocument", "cancelReceipt", "operatorLogin", "openReceipt", "payment", "closeDocument"})
    EXPECT_EQ(log_.count(std::string("[script] INF : ") + call + " "), 1u) << call << "\n" << log_.all();
  EXPECT_EQ(log_.count("[script] INF executeReceipt: executeReceipt "), 1u);
  log_.clear();
  ASSERT_EQ(task(R"({"type":"sellCorrection","correctionType":"self","items":[)" + position("a", 1) +
                 R"(],"payments":[{"type":"cash","sum":1}])" + cashier + "}")
                .error,
            0);
  EXPECT_EQ(log_.count("[script] INF : "), 0u) << log_.all();
}

// The FN keeps a supplier's name and INN with the positions it supplies: the receipt's own go
// with each position that names none of its own, in a receipt and a correction, at every FFD
// version; its phones go with the opening, which takes no INN.
TEST_F(task_receipt_test, the_receipts_supplier_goes_with_the_positions_it_supplies) {
  // Three positions for three cases: a gives no supplier, b gives name and INN, c gives only
  // phones. The parts are filled in separately: c keeps its own phone and takes the INN and the
  // name of the receipt.
  const std::string items = position("a", 1) + "," +
                            position("b", 1, R"(,"supplierInfo":{"vatin":"500100732259","name":"ИП Свой"})") + "," +
                            position("c", 1, R"(,"supplierInfo":{"phones":["+79990000003"]})");
  const std::string supplier = R"(,"supplierInfo":{"vatin":"7700000002","name":"ООО Общий","phones":["+79990000001"]})";
  const std::string correction = R"(,"correctionType":"self")";
  struct row {
    int ffd;
    const char* type;
  };
  for (const row c : {row{LIBKVIT_FFD_1_0_5, "sell"}, row{LIBKVIT_FFD_1_2, "sell"},
                      row{LIBKVIT_FFD_1_1, "sellCorrection"}, row{LIBKVIT_FFD_1_2, "buyCorrection"}}) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.ffd));
    ffd(c.ffd);
    const auto r = task(std::string(R"({"type":")") + c.type + R"(","items":[)" + items +
                        R"(],"payments":[{"type":"cash","sum":3}])" + supplier + correction + "}");
    ASSERT_EQ(r.error, 0) << r.errorDescription;
    const auto registrations = calls_of("registration");
    ASSERT_EQ(registrations.size(), 3u);
    const char* const vatins[] = {R"(1226="7700000002")", R"(1226="500100732259")", R"(1226="7700000002")"};
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NE(registrations[i].find(vatins[i]), std::string::npos) << registrations[i];
    // The positions' supplier blocks, after a correction's basis.
    std::vector<std::string> blocks = calls_of("util_form_tlv");
    // A correction forms the block of its basis first, so the last three are kept. The minimum
    // guards the iterator arithmetic: with fewer than three blocks nothing is erased and the
    // comparison below fails, instead of an iterator stepping before the beginning.
    blocks.erase(blocks.begin(), blocks.end() - std::min<std::ptrdiff_t>(3, blocks.size()));
    // Name and phones go into the block, while the INN goes beside it as tag 1226. The receipt's
    // own phone is not copied into the block of position a.
    EXPECT_EQ(blocks,
              (std::vector<std::string>{R"(util_form_tlv(1225="ООО Общий"))", R"(util_form_tlv(1225="ИП Свой"))",
                                        R"(util_form_tlv(1225="ООО Общий", 1171="+79990000003"))"}));
    const std::string opening = calls_of("open_receipt")[0];
    EXPECT_NE(opening.find(R"(1171="+79990000001")"), std::string::npos) << opening;
    EXPECT_EQ(opening.find("1226="), std::string::npos) << opening;
  }
}

// Compares two correction formats: that of FFD 1.05, which takes payments and no items, and that
// of FFD 1.2, which registers positions like a receipt. Early refusals are recognised by the
// version query being the single call.
TEST_F(task_receipt_test, corrections_choose_their_format_by_the_ffd_version) {
  const std::string items = position("a", 10);
  const std::string base =
      R"(,"correctionType":"instruction","correctionBaseNumber":"12","correctionBaseDate":"2024-05-06",)"
      R"("useVAT18":false,"companyInfo":{"email":"a@b.c"},"taxes":[{"type":"vat20","sum":1}])";
  device_answer tlv;
  tlv.outputs[LIBKVIT_PARAM_TAG_VALUE] = param_value::of(std::vector<std::uint8_t>{0x01, 0x02});
  device_.answer("util_form_tlv", tlv);

  // The old format has no items: a task that gives some is refused before anything is sent,
  // and so are the requisites FFD 1.05 has no place for; the sender's e-mail, the place of
  // settlement, the agent and the supplier's phones go with the opening.
  ffd(LIBKVIT_FFD_1_0_5);
  const std::string old_requisites =
      R"(,"paymentsPlace":"Зал","paymentsAddress":"ул. Мира, 1","agentInfo":{"agents":["attorney"]},)"
      R"("supplierInfo":{"phones":["+79990000005"]})";
  auto r = task(R"({"type":"sellCorrection","payments":[{"type":"cash","sum":1}])" + base + old_requisites + "}");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(calls_of("util_form_tlv"),
            std::vector<std::string>{"util_form_tlv(1178=2024-05-06T00:00:00Z, 1179=\"12\")"});
  // sellCorrection is receipt type 7 and instruction the 1 of tag 1173. The formed basis goes as
  // 1174; e-mail, address, place, agent and phones follow as single tags. useVAT18 given as false
  // adds no input.
  EXPECT_EQ(calls_of("open_receipt")[0],
            "open_receipt(RECEIPT_TYPE=7, 1173=1, 1174=x0102, 1117=\"a@b.c\", 1009=\"ул. Мира, 1\", "
            "1187=\"Зал\", 1057=" +
                std::to_string(LIBKVIT_AT_ATTORNEY) + ", 1171=\"+79990000005\")");
  struct unplaced {
    std::string extra;
    const char* path;
  };
  // The supplier is refused field by field: this format has no place for INN and name, while the
  // phones were accepted above as tag 1171 of the opening.
  const unplaced refused[] = {
      {R"(,"items":[)" + items + "]", "items"},
      {R"(,"operationInfo":{"id":3})", "operationInfo"},
      {R"(,"industryInfo":[{"fois":"030"}])", "industryInfo"},
      {R"(,"supplierInfo":{"vatin":"7700000005"})", "supplierInfo.vatin"},
      {R"(,"supplierInfo":{"name":"ООО Поставщик"})", "supplierInfo.name"},
  };
  for (const unplaced& u : refused) {
    SCOPED_TRACE(u.path);
    const auto refusal = task(
        R"({"type":"sellCorrection","correctionType":"self","payments":[{"type":"cash","sum":1}])" + u.extra + "}");
    EXPECT_EQ(refusal.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(refusal.errorDescription,
              std::string("Некорректное значение поля \"") + u.path + "\" (реквизита нет в ФФД 1.05)");
    EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"}) << "only the FFD asked";
  }
  r = task(R"({"type":"sellCorrection","payments":[{"type":"cash","sum":1}])" + base + "}");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(calls_of("payment").size(), 1u) << "no payment check: 1 against 10 passes";
  // FFD 1.05 does not take this type: it is refused once the version is known. The same type opens
  // as receipt type 10 under FFD 1.2 below.
  EXPECT_EQ(task(R"({"type":"buyReturnCorrection","payments":[]})").error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
  EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"});

  ffd(LIBKVIT_FFD_1_2);
  r = task(R"({"type":"buyReturnCorrection","items":[)" + items + R"(],"payments":[{"type":"cash","sum":10}])" + base +
           "}");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(calls_of("open_receipt")[0], R"(open_receipt(RECEIPT_TYPE=10, 1173=1, 1174=x0102, 1117="a@b.c"))")
      << "no USE_VAT18 in the new format; the sender's e-mail as in a receipt";
  EXPECT_EQ(calls_of("registration").size(), 1u);
  // Under FFD 1.2 the payment check applies to a correction too: 1 against the position's 10 is
  // not enough, and the receipt is given up with a cancel.
  r = task(R"({"type":"sellCorrection","items":[)" + items + R"(],"payments":[{"type":"cash","sum":1}])" + base + "}");
  EXPECT_EQ(r.error, LIBKVIT_ERROR_NOT_FULLY_PAID);
  EXPECT_EQ(operations().back(), "cancel_receipt");
  // The FN closes no correction without its type: one that gives none is refused, only the
  // FFD asked, in either format.
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    // Items are left out for FFD 1.05, where they are refused themselves and could hide the
    // missing type.
    const std::string listed = version == LIBKVIT_FFD_1_0_5 ? "" : R"("items":[)" + items + "],";
    r = task(R"({"type":"buyCorrection",)" + listed + R"("payments":[{"type":"cash","sum":10}]})");
    EXPECT_EQ(r.errorDescription, R"(Поле "correctionType" отсутствует)") << version;
    EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"}) << version;
  }
}

}  // namespace
