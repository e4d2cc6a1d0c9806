// Information, FN document and marking-code tasks on the scripted register: which queries
// they make and how the outputs become the answer.
#include <chrono>

#include "task_fixture.h"

namespace {

using ts::test::device_answer;
using ts::test::param_value;
using ts::test::task_fixture;

// Scripts the register with fixed or queued answers, runs a JSON task through task() and compares
// its error, answer text and recorded calls. outputs() wraps a parameter map as a successful
// answer, and record() uses it to shape one TLV record. Scripted answers stay in force from one
// task to the next within a test, while task() drops the recorded calls first, so calls_of() and
// operations() describe the latest task alone.
class task_reading_test : public task_fixture {
 protected:
  static device_answer outputs(std::map<int, param_value> values) {
    device_answer a;
    a.outputs = std::move(values);
    return a;
  }
  // Fixes the argument as std::int64_t: a plain int handed to param_value::of would be ambiguous
  // between its std::int64_t, double and bool overloads.
  static param_value n(std::int64_t v) { return param_value::of(v); }
  // One TLV record of a read: tag, type, value bytes, repeatable.
  static device_answer record(int tag, int type, std::vector<std::uint8_t> bytes, bool repeatable = false,
                              bool flag = false) {
    // The value is built by hand because param_value::of leaves number at 0 for bytes. Here number
    // holds flag next to the bytes, so a record can pair a zero byte with a true flag, as 1002
    // does below.
    return outputs({{LIBKVIT_PARAM_TAG_NUMBER, n(tag)},
                    {LIBKVIT_PARAM_TAG_TYPE, n(type)},
                    {LIBKVIT_PARAM_TAG_VALUE, param_value{param_value::kind::bytes, flag ? 1 : 0, 0.0, {}, bytes}},
                    {LIBKVIT_PARAM_TAG_IS_REPEATABLE, param_value::of(repeatable)}});
  }
};

// Gives overlapping queries different values, so the expected texts show which query feeds a
// field. Outputs that are not scripted read as zero, false or empty: hence coverOpened false and
// an expiredTime of 1970-01-01T00:00:00+00:00.
TEST_F(task_reading_test, information_tasks_copy_the_outputs_of_their_queries) {
  // 1716000000 seconds is 2024-05-18T02:40:00 UTC. Shift state 2 becomes "expired" in
  // getDeviceStatus, while the separate shift query below says 0 and makes getShiftStatus answer
  // "closed".
  device_.answer("query_data", LIBKVIT_DT_STATUS,
                 outputs({{LIBKVIT_PARAM_UNIT_VERSION, param_value::of("5.8.100")},
                          {LIBKVIT_PARAM_MODEL, n(69)},
                          {LIBKVIT_PARAM_MODEL_NAME, param_value::of("Лирак-1Ф")},
                          {LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, n(48)},
                          {LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX, n(576)},
                          {LIBKVIT_PARAM_SERIAL_NUMBER, param_value::of("00106900000001")},
                          {LIBKVIT_PARAM_DATE_TIME, param_value::seconds(1716000000)},
                          {LIBKVIT_PARAM_FISCAL, param_value::of(true)},
                          {LIBKVIT_PARAM_SHIFT_STATE, n(2)}}));
  device_.answer("query_data", LIBKVIT_DT_UNIT_VERSION, outputs({{LIBKVIT_PARAM_UNIT_VERSION, param_value::of("2")}}));
  // A device version of 0 leaves no field in the getDeviceInfo text, while 120 from the FN shows
  // as fnFfdVersion 1.2.
  device_answer versions = outputs({{LIBKVIT_PARAM_DEVICE_FFD_VERSION, n(0)}, {LIBKVIT_PARAM_FN_FFD_VERSION, n(120)}});
  device_.answer("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, versions);
  device_.answer("fn_query_data", LIBKVIT_FNDT_FN_INFO,
                 outputs({{LIBKVIT_PARAM_FN_STATE, n(2)}, {LIBKVIT_PARAM_FN_NEED_REPLACEMENT, param_value::of(true)}}));
  device_.answer("query_data", LIBKVIT_DT_SHIFT_STATE, outputs({{LIBKVIT_PARAM_SHIFT_STATE, n(0)}}));
  device_.answer("fn_query_data", LIBKVIT_FNDT_SHIFT,
                 outputs({{LIBKVIT_PARAM_SHIFT_NUMBER, n(4)}, {LIBKVIT_PARAM_RECEIPT_NUMBER, n(9)}}));
  struct row {
    std::string type;
    std::string result;
  };
  const row rows[] = {
      {"getDeviceInfo",
       R"({"deviceInfo":{"firmwareVersion":"5.8.100","model":69,"modelName":"Лирак-1Ф","receiptLineLength":48,)"
       R"("receiptLineLengthPix":576,"serial":"00106900000001","configurationVersion":"2","fnFfdVersion":"1.2"}})"},
      {"getDeviceStatus",
       R"({"deviceStatus":{"coverOpened":false,"currentDateTime":"2024-05-18T02:40:00+00:00","fiscal":true,)"
       R"("fnFiscal":false,"fnPresent":false,"paperPresent":false,"cashDrawerOpened":false,"shift":"expired"}})"},
      {"getShiftStatus",
       R"({"shiftStatus":{"number":4,"expiredTime":"1970-01-01T00:00:00+00:00","state":"closed","documentsCount":9}})"},
      {"getFnStatus",
       R"({"fnStatus":{"fiscalDocumentNumber":0,"fiscalReceiptNumber":9,"warnings":{"criticalError":false,)"
       R"("memoryOverflow":false,"needReplacement":true,"ofdTimeout":false,"resourceExhausted":false}}})"},
  };
  for (const row& c : rows) {
    const auto r = task(R"({"type":")" + c.type + "\"}");
    EXPECT_EQ(r.error, 0) << c.type;
    EXPECT_EQ(r.result, c.result) << c.type;
  }
  EXPECT_NE(task(R"({"type":"getFnInfo"})").result.find(R"("livePhase":"unknown")"), std::string::npos);
  // For the closed shift, state 0, the answer held documentsCount 9. State 1 leaves the field out
  // even though the FN query still gives 9.
  device_.answer("query_data", LIBKVIT_DT_SHIFT_STATE, outputs({{LIBKVIT_PARAM_SHIFT_STATE, n(1)}}));
  EXPECT_EQ(task(R"({"type":"getShiftStatus"})").result.find("documentsCount"), std::string::npos);
  // A failed query answers its failure.
  device_.fail("query_data", LIBKVIT_DT_STATUS, LIBKVIT_ERROR_NO_CONNECTION);
  const auto r = task(R"({"type":"getDeviceStatus"})");
  EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(r.result, "{}");
}

// Runs the task over two sets of registration data. Tag 1209 picks the shape of the answer: 2
// gives ffdVersion 1.05 and no ism block, 4 gives the longer set of flags and an ism block. The
// versions query keeps answering 1.2, so the first run also shows that the registration's own tag
// decides.
TEST_F(task_reading_test, registration_info_reads_flags_by_the_format) {
  // 1062 and 1057 are bit masks: 1 | 32 is listed as osn and patent, and 16 as attorney. Tags 1221
  // and 1002 become machineInstallation and offlineMode.
  device_.answer("fn_query_data", LIBKVIT_FNDT_REG_INFO,
                 outputs({{1048, param_value::of("ООО")},
                          {1062, n(1 | 32)},
                          {1057, n(16)},
                          {1209, n(2)},
                          {1221, param_value::of(true)},
                          {1002, param_value::of(true)}}));
  device_.answer("read_device_setting", 276, outputs({{LIBKVIT_PARAM_SETTING_VALUE, n(5)}}));
  device_.answer("read_device_setting", 50, outputs({{LIBKVIT_PARAM_SETTING_VALUE, n(32)}}));
  device_.answer("read_device_setting", 274, outputs({{LIBKVIT_PARAM_SETTING_VALUE, n(7779)}}));
  auto r = task(R"({"type":"getRegistrationInfo"})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(
      r.result,
      R"({"organization":{"name":"ООО","vatin":"","email":"","taxationTypes":["osn","patent"],"agents":["attorney"],)"
      R"("address":""},"device":{"paymentsAddress":"","fnsUrl":"","registrationNumber":"","offlineMode":true,)"
      R"("encryption":false,"autoMode":false,"machineNumber":"","ffdVersion":"1.05","machineInstallation":true,)"
      R"("bso":false,"internet":false,"excise":false,"service":false,"gambling":false,"lottery":false,)"
      R"("defaultTaxationType":"patent","ofdChannel":"EthernetOverTransport"},)"
      R"("ofd":{"name":"","vatin":"","host":"","port":7779,"dns":""}})");

  device_.answer("fn_query_data", LIBKVIT_FNDT_REG_INFO, outputs({{1209, n(4)}}));
  // The count of registrations selects the one whose TLV is read: 2 comes back as
  // REGISTRATION_NUMBER=2 in the last query checked below.
  device_.answer("fn_query_data", LIBKVIT_FNDT_LAST_REGISTRATION, outputs({{LIBKVIT_PARAM_REGISTRATIONS_COUNT, n(2)}}));
  // Bits 8 and 16 show as marking and wholesale. The seven flags between them, service to
  // catering, have to stay false, so a mask shifted by one bit would be noticed.
  device_.answer("fn_query_data", LIBKVIT_FNDT_REGISTRATION_TLV,
                 outputs({{LIBKVIT_PARAM_TAG_VALUE, n((1 << 8) | (1 << 16))}}));
  // A setting the register does not support must not fail the task: the error stays 0 and
  // ofdChannel is left out.
  device_.fail("read_device_setting", 276, LIBKVIT_ERROR_NOT_SUPPORTED);
  r = task(R"({"type":"getRegistrationInfo"})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_NE(r.result.find(R"("marking":true,"service":false,"gambling":false,"lottery":false,"pawnShop":false,)"
                          R"("insurance":false,"vendingMachine":false,"catering":false,"wholesale":true)"),
            std::string::npos)
      << r.result;
  EXPECT_EQ(r.result.find("ofdChannel"), std::string::npos);
  EXPECT_NE(r.result.find(R"("ism":{"host":"","port":0})"), std::string::npos);
  EXPECT_EQ(calls_of("fn_query_data").back(), "fn_query_data(REGISTRATION_NUMBER=2, TAG_NUMBER=1290, FN_DATA_TYPE=" +
                                                  std::to_string(LIBKVIT_FNDT_REGISTRATION_TLV) + ")");
}

TEST_F(task_reading_test, totals_skip_the_counters_the_register_does_not_keep) {
  // The payments count sets how many payment types are asked for: 7 gives seven keys, from cash as
  // type 0 to userPaymentType-6. The one sum scripted next is given for each of them.
  device_.answer("read_model_flags", outputs({{LIBKVIT_PARAM_CAP_PAYMENTS_COUNT, n(7)}}));
  device_.answer("query_data", LIBKVIT_DT_PAYMENT_SUM, outputs({{LIBKVIT_PARAM_SUM, param_value::of(10.0)}}));
  auto r = task(R"({"type":"getShiftTotals"})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_NE(r.result.find(R"("sell":{"count":0,"sum":0,"payments":{"cash":10,"electronically":10,"prepaid":10,)"
                          R"("credit":10,"other":10,"userPaymentType-5":10,"userPaymentType-6":10}})"),
            std::string::npos)
      << r.result;
  EXPECT_NE(r.result.find(R"("income":{"sum":0,"count":0},"outcome":{"sum":0,"count":0},"cashDrawer":{"sum":0},)"
                          R"("shiftNumber":0})"),
            std::string::npos)
      << r.result;

  // A counter answering 60 is left out of shift totals and ends overall totals.
  device_.fail("query_data", LIBKVIT_DT_PAYMENT_SUM, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  device_.fail("query_data", LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  r = task(R"({"type":"getShiftTotals"})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_NE(r.result.find(R"("sell":{"count":0,"sum":0,"payments":{}})"), std::string::npos) << r.result;
  r = task(R"({"type":"getOverallTotals"})");
  EXPECT_EQ(r.error, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  // The same counter with another error: "not supported" drops the payments from the overall
  // totals and leaves the bare sums, whereas the invalid payment type above failed the whole task.
  device_.fail("query_data", LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS, LIBKVIT_ERROR_NOT_SUPPORTED);
  r = task(R"({"type":"getOverallTotals"})");
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.result, R"({"overallTotals":{"receipts":{"sell":{"sum":0},"sellReturn":{"sum":0},"buy":{"sum":0},)"
                      R"("buyReturn":{"sum":0}}}})");
}

// A text tag reads in the register's own character set: 0x24 is its number sign, 0xFC its
// dollar, 0xF2 its euro and 0xFF its square.
TEST_F(task_reading_test, an_fn_document_reads_in_full_with_nested_tags_and_raw_data) {
  device_.answer(
      "begin_read_records", LIBKVIT_RT_FN_DOCUMENT_TLVS,
      outputs({{LIBKVIT_PARAM_FN_DOCUMENT_TYPE, n(3)}, {LIBKVIT_PARAM_RECORDS_ID, param_value::of("outer")}}));
  device_.answer("begin_read_records", LIBKVIT_RT_PARSE_COMPLEX_ATTR,
                 outputs({{LIBKVIT_PARAM_RECORDS_ID, param_value::of("inner")}}));
  // The outer and the nested read share one queue of records, so they have to be scripted in the
  // order the task asks for them. This number is stored low byte first: 07 00 00 00 reads as 7.
  device_.answer("read_next_record", record(1040, LIBKVIT_TAG_TYPE_UINT_32, {0x07, 0x00, 0x00, 0x00}));
  // The sign is taken from the last four bytes, high byte first: D1 F0 2E 3D is 3522178621. The
  // two bytes before them do not enter the number.
  device_.answer_next("read_next_record", record(1077, LIBKVIT_TAG_TYPE_ARRAY, {0x31, 0x04, 0xD1, 0xF0, 0x2E, 0x3D}));
  device_.answer_next("read_next_record", record(1048, LIBKVIT_TAG_TYPE_STRING,
                                                 {0x8E, 0x8E, 0x8E, 0x20, 'A', 0x24, 0xFC, 0xF2, 0xF0, 0xF1, 0xFF}));
  device_.answer_next("read_next_record", record(1059, LIBKVIT_TAG_TYPE_STLV, {0x01}, true));
  // The nested read of 1059.
  device_.answer_next("read_next_record", record(1023, LIBKVIT_TAG_TYPE_FVLN, {0x03, 0xE8, 0x03}));
  // Both nested records end up in one object of 1059. In the quantity above, 03 is the number of
  // decimals and E8 03 is 1000, so 1023 reads as 1.
  device_.answer_next("read_next_record", record(1214, LIBKVIT_TAG_TYPE_BYTE, {0x04}));
  device_.answer_next("read_next_record", device_answer{LIBKVIT_ERROR_NO_MORE_DATA, {}});
  // A sum is stored in kopecks, low byte first: 10 27 is 10000, which reads as 100.
  device_.answer_next("read_next_record", record(1020, LIBKVIT_TAG_TYPE_VLN, {0x10, 0x27}));
  device_.answer_next("read_next_record", record(1012, LIBKVIT_TAG_TYPE_UNIX_TIME, {0x80, 0x1F, 0x48, 0x66}));
  device_.answer_next("read_next_record", record(1056, LIBKVIT_TAG_TYPE_BOOL, {0x01}, false, true));
  // A stored false: its value byte is 0, while the byte array's own boolean says only that it
  // is not empty.
  device_.answer_next("read_next_record", record(1002, LIBKVIT_TAG_TYPE_BOOL, {0x00}, false, true));
  // Ends the document. As the last queued answer it is kept, so a further read would end at once
  // too instead of repeating a tag.
  device_.answer_next("read_next_record", device_answer{LIBKVIT_ERROR_NO_MORE_DATA, {}});

  const auto r = task(R"({"type":"getFnDocument","fiscalDocumentNumber":7,"withRawData":true})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(
      r.result.substr(0, r.result.find(",\"rawData\"")),
      // Tag numbers are index-like keys: the object lists them in ascending order.
      R"({"documentTLV":{"1002":false,"1012":"2024-05-18T03:24:48+00:00","1020":100,"1040":7,"1048":"ООО A№$€Ёё■","1056":true,)"
      R"("1059":[{"1023":1,"1214":4}],"1077":3522178621,"short":false,"fiscalDocumentType":"receipt"})");
  EXPECT_NE(r.result.find(R"("rawData":"EAQEAAcAAAA)"), std::string::npos) << r.result;
  EXPECT_EQ(calls_of("end_read_records"), (std::vector<std::string>{R"(end_read_records(RECORDS_ID="inner"))",
                                                                    R"(end_read_records(RECORDS_ID="outer"))"}));
}

// Fails the read of a document's tags and follows the fallback to the document query. The fallback
// serves a task without withRawData; with it the error is answered, since the short form has no
// raw data to give.
TEST_F(task_reading_test, a_document_without_its_tags_answers_the_short_form) {
  device_.fail("begin_read_records", LIBKVIT_ERROR_FN_NO_MORE_DATA);
  EXPECT_EQ(task(R"({"type":"getFnDocument","fiscalDocumentNumber":3,"withRawData":true})").error,
            LIBKVIT_ERROR_FN_NO_MORE_DATA);
  struct row {
    std::int64_t sign;
    const char* text;
  };
  // Signs of 2^31 and more read as negative integers; an odd count of digits gets a leading 0.
  const row rows[] = {{0x12345678, "12345678"}, {-1, "FFFFFFFF"}, {0xABC, "0ABC"}, {0, "00"}};
  // The sign is hexadecimal text in the short form, unlike the number the full form gives for
  // 1077. A sign of 0 has one digit and so becomes 00.
  for (const row& c : rows) {
    device_.answer("fn_query_data", LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
                   outputs({{LIBKVIT_PARAM_FN_DOCUMENT_TYPE, n(11)},
                            {LIBKVIT_PARAM_DOCUMENT_NUMBER, n(3)},
                            {LIBKVIT_PARAM_FISCAL_SIGN, n(c.sign)},
                            {1018, param_value::of(" 7700000000 ")},
                            {1205, n(36)}}));
    const auto r = task(R"({"type":"getFnDocument","fiscalDocumentNumber":3})");
    ASSERT_EQ(r.error, 0) << r.errorDescription;
    EXPECT_EQ(r.result,
              R"({"documentTLV":{"1001":false,"1002":false,"1012":"1970-01-01T00:00:00+00:00","1017":"",)"
              R"("1018":"7700000000","1037":"","1040":3,"1056":false,"1062":0,"1077":")" +
                  std::string(c.text) +
                  R"(","1108":false,"1109":false,"1110":false,"1126":false,"1193":false,"1205":36,"1207":false,)"
                  R"("1221":false,"short":true,"fiscalDocumentType":"changeRegistrationParameters"}})");
  }
  device_.fail("fn_query_data", LIBKVIT_FNDT_DOCUMENT_BY_NUMBER, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(task(R"({"type":"getFnDocument","fiscalDocumentNumber":3})").error, LIBKVIT_ERROR_NO_CONNECTION);
  device_.fail("begin_read_records", LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(task(R"({"type":"getFnDocument","fiscalDocumentNumber":3})").error, LIBKVIT_ERROR_NO_CONNECTION);
}

// Leaves the validation status unscripted, so the ready flag reads false until the timeout ends
// the wait. The timeout is reported inside the result as driverError 421, while the error of the
// task stays 0.
TEST_F(task_reading_test, a_check_never_ready_times_out_and_is_cancelled) {
  const auto started = std::chrono::steady_clock::now();
  const auto r =
      task(R"({"type":"validateMarks","timeout":1000,"params":[{"imc":"YQ==","itemEstimatedStatus":"itemPieceSold",)"
           R"("imcModeProcessing":0}]})");
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(r.result, R"([{"offlineValidation":{"fmCheck":false,"fmCheckResult":false},"driverError":{"code":421,)"
                      R"("description":"Превышен таймаут ожидания ответа от сервера","error":"responseTimeout"}}])");
  // The lower bound shows that the task waits out its 1000 ms; the upper one leaves two seconds of
  // slack for a slow machine.
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  EXPECT_EQ(operations().back(), "cancel_marking_code_validation");
  EXPECT_EQ(
      calls_of("begin_marking_code_validation")[0],
      R"(begin_marking_code_validation(MARKING_CODE="a", MARKING_CODE_STATUS=1, MARKING_PROCESSING_MODE=0, MARKING_WAIT_FOR_VALIDATION_RESULT=true))");
  EXPECT_EQ(task(R"({"type":"validateMarks","params":[]})").result, "[]");
  // A code is Base64 as the interpreter reads it, padding or not; any other text goes as written.
  for (const auto& [imc, sent] : {std::pair{"YWI", "ab"}, std::pair{"YWI=", "ab"}, std::pair{"a-b", "a-b"}}) {
    task(R"({"type":"validateMarks","timeout":0,"params":[{"imc":")" + std::string(imc) +
         R"(","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0}]})");
    EXPECT_EQ(calls_of("begin_marking_code_validation")[0],
              "begin_marking_code_validation(MARKING_CODE=\"" + std::string(sent) +
                  "\", MARKING_CODE_STATUS=1, MARKING_PROCESSING_MODE=0, MARKING_WAIT_FOR_VALIDATION_RESULT=true)")
        << imc;
  }
}

// Goes through marking tasks that run outside a receipt. They report a device failure differently:
// the status task puts it into driverError and keeps error 0, while declining a code passes it on
// as the error of the task.
TEST_F(task_reading_test, single_step_marking_tasks) {
  // The result 15 is binary 1111: it sets the four check flags and leaves ecrStandAloneFlag false.
  // TLV_LIST names the tags to read; 2105 gives the text "correct", and 99 in 2100 leaves imcType
  // empty.
  device_.answer("get_marking_code_validation_status",
                 outputs({{LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY, param_value::of(true)},
                          {LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, n(15)},
                          {LIBKVIT_PARAM_TLV_LIST, param_value::of("2005;2105;2100")},
                          {2005, n(10)},
                          {2105, n(LIBKVIT_ORR_CORRECT)},
                          {2100, n(99)}}));
  auto r = task(R"({"type":"getMarkingCodeValidationStatus"})");
  EXPECT_EQ(r.result, R"({"ready":true,"driverError":{"code":0},"sentImcRequest":false,"onlineValidation":{)"
                      R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,)"
                      R"("imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false},)"
                      R"("markOperatorResponse":{"responseStatus":true,"itemStatusCheck":true},)"
                      R"("markOperatorResponseResult":"correct","imcType":""}})");
  // Each routine of the marking module writes its time to the log, the decoders too.
  for (const char* routine : {"executeGetMarkingCodeValidationStatus", "getOnlineValidation", "getItemInfoCheckResult",
                              "getMarkOperatorResponse"}) {
    // The text ends with a space so that it matches the whole routine name. The count of 1 relies
    // on a single status task having run so far, so these checks have to stay before the next one.
    const std::string line = std::string("[script] INF marks::") + routine + ": marks::" + routine + " ";
    EXPECT_EQ(log_.count(line), 1u) << routine << "\n" << log_.all();
  }
  device_.fail("get_marking_code_validation_status", LIBKVIT_ERROR_INVALID_STATE);
  r = task(R"({"type":"getMarkingCodeValidationStatus"})");
  EXPECT_EQ(r.error, 0);
  EXPECT_NE(r.result.find(R"("code":)" + std::to_string(LIBKVIT_ERROR_INVALID_STATE)), std::string::npos);
  EXPECT_NE(r.result.find(R"("error":"imcCheckWrongState")"), std::string::npos) << r.result;

  device_.fail("decline_marking_code", LIBKVIT_ERROR_INVALID_STATE);
  EXPECT_EQ(task(R"({"type":"declineMarkingCode"})").error, LIBKVIT_ERROR_INVALID_STATE);
  EXPECT_EQ(task(R"({"type":"clearMarkingCodeValidationResult"})").error, 0);
  // With a timeout of 0 the time is up before the first poll: the answer is the timeout error and
  // the server status is not asked for.
  EXPECT_EQ(task(R"({"type":"pingIsm","timeout":0})").result,
            R"({"ready":false,"driverError":{"code":421,"description":"Превышен таймаут ожидания ответа от сервера",)"
            R"("error":"responseTimeout"}})");
  EXPECT_FALSE(called("get_marking_server_status"));
  device_.answer("get_marking_server_status",
                 outputs({{LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY, param_value::of(true)},
                          {LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME, n(120)}}));
  EXPECT_EQ(task(R"({"type":"pingIsm"})").result, R"({"ready":true,"time":120})");
  device_.answer("fn_query_data", LIBKVIT_FNDT_MARKING_MODE_STATUS,
                 outputs({{LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS, n(77)}}));
  EXPECT_NE(task(R"({"type":"checkImcWorkState"})").result.find(R"({"fm":{"status":"",)"), std::string::npos);
}

}  // namespace
