// Shift, cash, report, settings, clock and registration tasks on the scripted register.
#include <algorithm>

#include "dictionary/error.h"
#include "task_fixture.h"

namespace {

using ts::test::device_answer;
using ts::test::param_value;
using ts::test::task_fixture;

// Adds two scripting shortcuts to the shared fixture. A test scripts the register's answers first,
// runs a JSON task, then compares the answer and the recorded driver calls with exact text. The
// expectations rely on the record covering just the latest task: several tests run task after task
// and still expect a single call.
class task_shift_test : public task_fixture {
 protected:
  // Scripts the model flags answer with this one flag in it, so a later call for another id hands
  // over a fresh answer that does not carry the earlier flag.
  void capability(int id, bool on) {
    device_answer flags;
    flags.outputs[id] = param_value::of(on);
    device_.answer("read_model_flags", flags);
  }
  // Shift state and fiscal flag travel in the same status answer, so both are given together;
  // scripting one alone would leave the other out of what the task reads.
  void shift_state(int state, bool fiscal) {
    device_answer status;
    status.outputs[LIBKVIT_PARAM_SHIFT_STATE] = param_value::of(std::int64_t{state});
    status.outputs[LIBKVIT_PARAM_FISCAL] = param_value::of(fiscal);
    device_.answer("query_data", LIBKVIT_DT_STATUS, status);
  }
};

// Whether the items print follows "electronically" alone. The capability column is varied against
// it to show that it changes nothing: with the capability on, items print when the field is absent
// or false and are dropped when it is true.
TEST_F(task_shift_test, a_paper_report_takes_the_items_an_electronic_one_does_not) {
  struct row {
    std::string type;
    std::string extra;
    bool no_paper_capability;
    bool items_printed;
    std::string shift_call;
  };
  // Starts with a comma, as does each non-empty extra, because both are spliced in behind the
  // operator object; an empty extra then still leaves valid JSON.
  const std::string items = R"(,"preItems":[{"type":"text","text":"до"}])";
  // A field left out is not sent at all, while an explicit false goes out as
  // REPORT_ELECTRONICALLY=false. Closing has no call of its own: it is a report of type 0.
  const row rows[] = {
      {"openShift", "", false, true, "open_shift()"},
      {"openShift", "", true, true, "open_shift()"},
      {"openShift", R"(,"electronically":true)", true, false, "open_shift(REPORT_ELECTRONICALLY=true)"},
      {"openShift", R"(,"electronically":true)", false, true, "open_shift(REPORT_ELECTRONICALLY=true)"},
      {"openShift", R"(,"electronically":false)", true, true, "open_shift(REPORT_ELECTRONICALLY=false)"},
      {"closeShift", "", true, true, "report(REPORT_TYPE=0)"},
      {"closeShift", R"(,"electronically":true)", true, false, "report(REPORT_ELECTRONICALLY=true, REPORT_TYPE=0)"},
  };
  for (const row& c : rows) {
    const std::string name = c.type + c.extra;
    capability(LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS, c.no_paper_capability);
    const auto r = task(R"({"type":")" + c.type + R"(","operator":{"name":""})" + items + c.extra + "}");
    EXPECT_EQ(r.error, 0) << name << ": " << r.errorDescription;
    EXPECT_EQ(called("print_text"), c.items_printed) << name;
    // The text before the bracket is the call's name, "open_shift" from "open_shift()". Comparing
    // the whole list for that name catches a second call as well as a wrong parameter.
    EXPECT_EQ(calls_of(c.shift_call.substr(0, c.shift_call.find('('))), std::vector<std::string>{c.shift_call}) << name;
    EXPECT_FALSE(called("operator_login")) << "an empty name logs nobody in";
    // The capability is read after the model flags whatever the task asks for.
    const std::vector<std::string>& reads = device_.reads();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "CAP_DISABLE_PRINT_REPORTS"), 1) << name;
  }
}

// The order of reads is what is tested: the count has to be taken before the closing report, since
// the same query gives no count afterwards.
TEST_F(task_shift_test, closing_answers_the_receipt_count_read_before_the_shift_closed) {
  device_answer before;
  before.outputs[LIBKVIT_PARAM_RECEIPT_NUMBER] = param_value::of(std::int64_t{12});
  device_answer after;  // the FN has reset the number
  device_.answer("fn_query_data", LIBKVIT_FNDT_SHIFT, before);
  // Queued behind the first answer to the same query and holding no receipt number. A task that
  // asked only after the report would have to ask twice to get here, and one that let the second
  // read overwrite the first would lose the 12.
  device_.answer_next("fn_query_data", LIBKVIT_FNDT_SHIFT, after);
  device_answer last;
  // Differs from 12 on purpose of the check below: a count mistakenly taken from the last document
  // would show up as 20.
  last.outputs[LIBKVIT_PARAM_DOCUMENT_NUMBER] = param_value::of(std::int64_t{20});
  device_.answer("fn_query_data", LIBKVIT_FNDT_LAST_DOCUMENT, last);
  const auto r = task(R"({"type":"closeShift","operator":{"name":"Петрова"}})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_NE(r.result.find(R"("receiptsCount":12)"), std::string::npos) << r.result;
  EXPECT_EQ(calls_of("report"), std::vector<std::string>{"report(REPORT_TYPE=0)"});
  // The cashier's name reaches the login under tag 1021. An empty name, as in the test above,
  // makes no login at all.
  EXPECT_EQ(calls_of("operator_login"), std::vector<std::string>{R"(operator_login(1021="Петрова"))"});
}

TEST_F(task_shift_test, cash_sums_go_as_numbers_and_a_refused_operation_answers_its_failure) {
  device_answer in;
  // The flag comes back from the cash operation itself and is expected in the events, apart from
  // the drawer's sum, which goes to the result.
  in.outputs[LIBKVIT_PARAM_SHIFT_AUTO_OPENED] = param_value::of(true);
  device_.answer("cash_income", in);
  device_answer drawer;
  drawer.outputs[LIBKVIT_PARAM_SUM] = param_value::of(1500.25);
  device_.answer("query_data", LIBKVIT_DT_CASH_SUM, drawer);
  device_answer printed;
  printed.outputs[LIBKVIT_PARAM_DOCUMENT_PRINTED] = param_value::of(true);
  device_.answer("check_document_closed", printed);
  auto r = task(R"({"type":"cashIn","cashSum":500})");
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(r.result, R"({"counters":{"cashSum":1500.25}})");
  EXPECT_EQ(r.events, R"({"shiftAutoOpened":true})");
  // Sums are passed as numbers in the task's own unit, with no scaling: 500 goes as 500 and,
  // further down, 0.5 as 0.5.
  EXPECT_EQ(calls_of("cash_income"), std::vector<std::string>{"cash_income(SUM=500)"});
  r = task(R"({"type":"cashOut","cashSum":0.5})");
  EXPECT_EQ(calls_of("cash_outcome"), std::vector<std::string>{"cash_outcome(SUM=0.5)"});
  // No answer was scripted for cash_outcome, so the flag is missing from its outputs; the event is
  // still written, with false.
  EXPECT_EQ(r.events, R"({"shiftAutoOpened":false})");
  device_.fail("cash_outcome", LIBKVIT_ERROR_NO_CASH);
  r = task(R"({"type":"cashOut","cashSum":1e6})");
  EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_CASH);
  EXPECT_FALSE(r.errorDescription.empty());
  // A refused operation answers an empty object, with no counters, so a caller cannot mistake an
  // old drawer sum for the new one.
  EXPECT_EQ(r.result, "{}");
  // The shift and its cash moves are read before, the drawer's sum is not read after.
  EXPECT_EQ(calls_of("query_data"),
            (std::vector<std::string>{"query_data(DATA_TYPE=" + std::to_string(LIBKVIT_DT_SHIFT_STATE) + ")",
                                      "query_data(DATA_TYPE=" + std::to_string(LIBKVIT_DT_CASHOUT_COUNT) + ")"}));
  // Refused after the register opened the shift for it: the answer says that the shift's
  // opening stays; one whose opening did not happen says nothing of it.
  device_answer refused;
  // An answer can carry an error and outputs together, which fail() above does not offer here: the
  // operation is refused and yet reports an opened shift.
  refused.error = LIBKVIT_ERROR_NO_CASH;
  refused.outputs[LIBKVIT_PARAM_SHIFT_AUTO_OPENED] = param_value::of(true);
  device_.answer("cash_outcome", refused);
  // The register's flag is true in both passes and only the shift state read differs. Opened gives
  // the shiftAutoOpened warning, closed gives "{}", so the flag alone is not enough for the
  // warning.
  for (const int state : {LIBKVIT_SS_OPENED, LIBKVIT_SS_CLOSED}) {
    device_answer shift;
    shift.outputs[LIBKVIT_PARAM_SHIFT_STATE] = param_value::of(std::int64_t{state});
    device_.answer("query_data", LIBKVIT_DT_SHIFT_STATE, shift);
    r = task(R"({"type":"cashOut","cashSum":1e6})");
    EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_CASH) << state;
    EXPECT_EQ(r.errorDescription, "В ККТ нет денег для выплаты") << state;
    EXPECT_EQ(r.result, state == LIBKVIT_SS_OPENED ? R"({"warnings":{"shiftAutoOpened":true}})" : "{}") << state;
  }
}

// Each row names the last call its task should make. The journal rows show the filter choosing
// both the report type and the parameter pair: 3 to 5 by document goes as type 21, 1 to 2 by shift
// as type 22.
TEST_F(task_shift_test, report_and_print_tasks_send_their_report_type) {
  struct row {
    std::string task;
    int error;
    std::string last_call;
  };
  const row rows[] = {
      // The X report then asks whether everything of it printed.
      {R"({"type":"reportX"})", 0, "check_document_closed()"},
      {R"({"type":"reportDepartments","anything":1})", 0, "report(REPORT_TYPE=9)"},
      {R"({"type":"printLastReceiptCopy"})", 0, "report(REPORT_TYPE=2)"},
      {R"({"type":"printFnDocument","fiscalDocumentNumber":15})", 0, "report(REPORT_TYPE=7, DOCUMENT_NUMBER=15)"},
      {R"({"type":"printDocumentsFromJournal","filter":"fiscalDocumentNumber","from":3,"to":5})", 0,
       "report(REPORT_TYPE=21, DOCUMENT_NUMBER=3, DOCUMENT_NUMBER_END=5)"},
      {R"({"type":"printDocumentsFromJournal","filter":"shiftNumber","from":1,"to":2})", 0,
       "report(REPORT_TYPE=22, SHIFT_NUMBER=1, SHIFT_NUMBER_END=2)"},
      {R"({"type":"openCashDrawer"})", 0, "open_drawer()"},
      {R"({"type":"continuePrint"})", LIBKVIT_ERROR_NOT_SUPPORTED, "not_supported()"},
      {R"({"type":"nonFiscal","items":[{"type":"text","text":"a"}]})", LIBKVIT_ERROR_NOT_SUPPORTED, "not_supported()"},
  };
  for (const row& c : rows) {
    const auto r = task(c.task);
    EXPECT_EQ(r.error, c.error) << c.task << ": " << r.errorDescription;
    // Has to be an ASSERT: back() on an empty list is undefined, so the test must stop here when
    // nothing was called.
    ASSERT_FALSE(device_.calls().empty()) << c.task;
    EXPECT_EQ(device_.calls().back(), c.last_call) << c.task;
    // For the X report the last call is the print check, so the report type has to be looked up
    // separately.
    if (c.last_call == "check_document_closed()") {
      EXPECT_EQ(calls_of("report"), std::vector<std::string>{"report(REPORT_TYPE=1)"}) << c.task;
    }
  }
  // A failed report answers its failure; a cancel that finds nothing open is no failure.
  device_.fail("cancel_receipt", LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT);
  // Both steps fail here, and the error expected is the report's: the cancel's refusal was passed
  // over and the report was still tried.
  device_.fail("report", LIBKVIT_ERROR_NO_PAPER);
  EXPECT_EQ(task(R"({"type":"reportX"})").error, LIBKVIT_ERROR_NO_PAPER);
  // Any error of the cancel other than "nothing open" is not passed over in this way. A lost
  // connection ends the task, and the operations list shows that the report was not attempted.
  device_.fail("cancel_receipt", LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(task(R"({"type":"reportX"})").error, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(operations(), std::vector<std::string>{"cancel_receipt"});
}

// Failures of single settings are told inside the answer, beside their key, while the task as a
// whole still succeeds. Only the commit at the end can fail the whole set task here.
TEST_F(task_shift_test, device_parameters_answer_per_setting) {
  device_answer value;
  value.outputs[LIBKVIT_PARAM_SETTING_VALUE] = param_value::of("ofd.example");
  device_.answer("read_device_setting", 273, value);
  device_.fail("read_device_setting", 9999, LIBKVIT_ERROR_NOT_SUPPORTED);
  auto r = task(R"({"type":"getDeviceParameters","keys":[273,9999]})");
  ASSERT_EQ(r.error, 0);
  // The comparison is on exact text, so field order counts: reading puts errorDescription before
  // errorCode, whereas writing, below, puts errorCode first. The description is taken from the
  // driver to keep the two in step.
  EXPECT_EQ(r.result,
            R"({"deviceParameters":[{"key":273,"value":"ofd.example"},{"key":9999,"errorDescription":")" +
                std::string(ts::driver::error::description(std::int64_t{LIBKVIT_ERROR_NOT_SUPPORTED}).toStdString()) +
                R"(","errorCode":11}]})");
  // An empty key list is a valid request: it answers an empty array without a single driver call.
  EXPECT_EQ(task(R"({"type":"getDeviceParameters","keys":[]})").result, R"({"deviceParameters":[]})");
  EXPECT_TRUE(device_.calls().empty());

  // The first of three writes fails, so the later checks show that keys 3 and 4 are still written
  // and the commit still follows.
  device_.fail("write_device_setting", 2, LIBKVIT_ERROR_INVALID_PARAM);
  r = task(
      R"({"type":"setDeviceParameters","deviceParameters":[{"key":2,"value":true},{"key":3,"value":"x"},{"key":4,"value":1.5}]})");
  ASSERT_EQ(r.error, 0);
  EXPECT_NE(r.result.find(R"({"key":2,"value":true,"errorCode":13,"errorDescription":)"), std::string::npos)
      << r.result;
  EXPECT_NE(r.result.find(R"({"key":3,"value":"x"},{"key":4,"value":1.5}]})"), std::string::npos) << r.result;
  // Each value keeps its JSON type on the way to the driver: true stays a flag, "x" a string and
  // 1.5 a number.
  EXPECT_EQ(calls_of("write_device_setting"),
            (std::vector<std::string>{"write_device_setting(SETTING_ID=2, SETTING_VALUE=true)",
                                      R"(write_device_setting(SETTING_ID=3, SETTING_VALUE="x"))",
                                      "write_device_setting(SETTING_ID=4, SETTING_VALUE=1.5)"}));
  EXPECT_TRUE(called("commit_settings"));
  device_.fail("commit_settings", LIBKVIT_ERROR_NO_CONNECTION);
  r = task(R"({"type":"setDeviceParameters","deviceParameters":[{"key":3,"value":"x"}]})");
  // The write itself was accepted, but without the commit the task fails and drops the per-key
  // list.
  EXPECT_EQ(r.error, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(r.result, "{}");
}

// The fields given are the clock's; a day or a time that does not exist is refused before the
// clock is touched, where a script Date would roll it over into one nobody wrote.
TEST_F(task_shift_test, the_clock_is_set_to_the_fields_given) {
  struct row {
    const char* text;
    const char* set;
  };
  // Dashes and dots are both accepted as separators. The hour goes out as written, with no zone
  // shift, and year 0024 stays 24, where a script Date built from numbers would make it 1924. 2000
  // is a leap year because 400 divides it.
  const row rows[] = {
      {"2024-02-29 10:00:00", "2024-02-29T10:00:00Z"}, {"2024.02.29 10.00.00", "2024-02-29T10:00:00Z"},
      {"2000-02-29 23:59:59", "2000-02-29T23:59:59Z"}, {"2023-12-31 00:00:00", "2023-12-31T00:00:00Z"},
      {"2024-04-30 12:00:00", "2024-04-30T12:00:00Z"}, {"0024-05-17 13:45:00", "0024-05-17T13:45:00Z"},
  };
  for (const row& c : rows) {
    const auto r = task(std::string(R"({"type":"setDateTime","dateTime":")") + c.text + "\"}");
    EXPECT_EQ(r.error, 0) << c.text;
    // The whole call list is compared, so setting the clock may make no other driver call.
    EXPECT_EQ(device_.calls(), std::vector<std::string>{std::string("write_date_time(DATE_TIME=") + c.set + ")"})
        << c.text;
  }
  // Covers each way to be out of range: month 0 and 13, day 0, day 30 or 31 of a shorter month,
  // hour 24, minute and second 60. 1900 divides by 100 but not by 400, so it has no 29 February.
  for (const char* wrong : {"2024-02-30 10:00:00", "2023-02-29 10:00:00", "1900-02-29 10:00:00", "2024-04-31 10:00:00",
                            "2023-13-01 00:00:00", "2023-00-10 00:00:00", "2023-05-00 00:00:00", "2024-12-31 24:00:00",
                            "2024-12-31 23:60:00", "2024-12-31 23:59:60"}) {
    const auto r = task(std::string(R"({"type":"setDateTime","dateTime":")") + wrong + "\"}");
    EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << wrong;
    EXPECT_EQ(r.errorDescription, std::string("Некорректное значение поля \"dateTime\" (") + wrong + ")");
    EXPECT_TRUE(device_.calls().empty()) << wrong;
  }
  device_.fail("write_date_time", LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(task(R"({"type":"setDateTime","dateTime":"2024-02-29 10:00:00"})").error, LIBKVIT_ERROR_NO_CONNECTION);
}

TEST_F(task_shift_test, registration_checks_the_shift_writes_settings_and_the_tags) {
  const std::string task_text = R"({"type":"registration","operator":{"name":"Админ"},
      "organization":{"name":"ООО","vatin":"7700000000","address":"г. Тверь","taxationTypes":["osn","patent"],
                      "agents":["attorney"]},
      "device":{"registrationNumber":"0000000001","paymentsAddress":"Зал","offlineMode":true,"defaultTaxationType":"patent",
                "ofdChannel":"EthernetOverTransport","ffdVersion":"1.2","marking":true},
      "ofd":{"name":"ОФД","vatin":"7704211201","host":"127.0.0.1","port":7779},
      "ism":{"host":"127.0.0.1","port":7777}})";
  // An open shift has to stop the task before its first write; otherwise the settings would change
  // although the registration was refused.
  shift_state(LIBKVIT_SS_OPENED, false);
  auto r = task(task_text);
  EXPECT_EQ(r.error, LIBKVIT_ERROR_DENIED_IN_OPENED_SHIFT);
  EXPECT_FALSE(called("write_device_setting"));

  shift_state(LIBKVIT_SS_CLOSED, false);
  // This is the first of the six writes, so the full list below also proves that the other five
  // and the commit go on after it fails.
  device_.fail("write_device_setting", 273, LIBKVIT_ERROR_NO_CONNECTION);  // tolerated offline
  r = task(task_text);
  ASSERT_EQ(r.error, 0) << r.errorDescription;
  // Both hosts in the task are equal, so the ports tell the pairs apart: 7779 belongs to ofd, 7777
  // to ism. Setting 50 takes the default taxation type, patent, as 32.
  EXPECT_EQ(calls_of("write_device_setting"),
            (std::vector<std::string>{R"(write_device_setting(SETTING_ID=273, SETTING_VALUE="127.0.0.1"))",
                                      "write_device_setting(SETTING_ID=274, SETTING_VALUE=7779)",
                                      "write_device_setting(SETTING_ID=276, SETTING_VALUE=5)",
                                      R"(write_device_setting(SETTING_ID=1000, SETTING_VALUE="127.0.0.1"))",
                                      "write_device_setting(SETTING_ID=1001, SETTING_VALUE=7777)",
                                      "write_device_setting(SETTING_ID=50, SETTING_VALUE=32)"}));
  EXPECT_TRUE(called("commit_settings"));
  // Tag 1062 is a bit mask of the taxation types: osn 1 plus patent 32 gives 33. Format "1.2" goes
  // as 120 in tag 1209. The order of parameters is part of the expected text.
  EXPECT_EQ(
      calls_of("fn_operation"),
      std::vector<std::string>{R"(fn_operation(FN_OPERATION_TYPE=0, 1048="ООО", 1018="7700000000", )"
                               R"(1009="г. Тверь", 1037="0000000001", 1187="Зал", 1002=true, 1056=false, )"
                               R"(1001=false, 1221=false, 1110=false, 1108=false, 1109=false, 1207=false, )"
                               R"(1193=false, 1126=false, 1046="ОФД", 1017="000000000000", 1209=120, 1062=33, )"
                               R"(PAWN_SHOP_ACTIVITY=false, INSURANCE_ACTIVITY=false, TRADE_MARKED_PRODUCTS=true, )"
                               R"(VENDING_MACHINE_ACTIVITY=false, CATERING_ACTIVITY=false, WHOLESALE_ACTIVITY=false))"})
      << "a flag left out goes as false";
}

// The format decides which tag carries the reason: 1205 as a bit mask for 1.2, 1101 as a single
// number for 1.05. Reasons 2 and 5 give 4 + 32 = 36, and fnChange adds bit 0, making 37.
TEST_F(task_shift_test, re_registration_reasons_by_the_format) {
  struct row {
    std::string task;
    int ffd_of_fn;
    int error;
    std::string reason;  // the reason tag sent; empty: no FN operation
  };
  // Has no comma at either end, so each task adds its own. The "other" row cuts it just before the
  // "ofd" key and attaches an ofd with a host: with an operator and a setting to write, the check
  // that neither was sent has something to catch.
  const std::string parts = R"("organization":{"name":"o","vatin":"7700000000","address":"a","email":"o@x.ru"},)"
                            R"("device":{"ffdVersion":"","registrationNumber":"1","paymentsAddress":"p",)"
                            R"("fnsUrl":"nalog.ru"},"ofd":{"name":"x","vatin":"7704211201"})";
  const row rows[] = {
      {R"({"type":"fnChange",)" + parts + R"(,"changeInfoReasons":[2,5]})", LIBKVIT_FFD_1_2, 0, "1205=37"},
      {R"({"type":"changeRegistrationParameters",)" + parts + R"(,"changeInfoReasons":[2,5]})", LIBKVIT_FFD_1_2, 0,
       "1205=36"},
      // Bit 31 goes to the 32-bit setter as the whole number 0x80000009, never as a negative
      // double; the record shows the setter's signed int.
      {R"({"type":"fnChange",)" + parts + R"(,"changeInfoReasons":[31,3]})", LIBKVIT_FFD_1_2, 0, "1205=-2147483639"},
      {R"({"type":"changeRegistrationParameters",)" + parts + R"(,"reason":"ofdChange"})", LIBKVIT_FFD_1_0_5, 0,
       "1101=2"},
      // A reason of no value of the format's is refused before the cashier logs in or a setting
      // is written; left out, it is missing.
      {R"({"type":"changeRegistrationParameters","operator":{"name":"К"},)" + parts.substr(0, parts.find(R"("ofd")")) +
           R"("ofd":{"name":"x","vatin":"7704211201","host":"10.0.0.1"},)"
           R"("reason":"other"})",
       LIBKVIT_FFD_1_0_5, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, ""},
      {R"({"type":"changeRegistrationParameters",)" + parts + "}", LIBKVIT_FFD_1_0_5, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR,
       ""},
  };
  // The change tasks need a register that is already fiscal; the last check of this test turns the
  // flag off to show the refusal.
  shift_state(LIBKVIT_SS_CLOSED, true);
  for (const row& c : rows) {
    ffd(c.ffd_of_fn);
    const auto r = task(c.task);
    EXPECT_EQ(r.error, c.error) << c.task << ": " << r.errorDescription;
    const auto op = calls_of("fn_operation");
    if (c.reason.empty()) {
      EXPECT_TRUE(op.empty()) << c.task;
      // Only the row with the unknown reason contains the word "other", which is how the invalid
      // message is told from the missing one. A new refused row must keep to that.
      EXPECT_EQ(r.errorDescription, c.task.find("other") != std::string::npos
                                        ? "Некорректное значение поля \"reason\" (other)"
                                        : "Поле \"reason\" отсутствует");
      EXPECT_FALSE(called("operator_login") || called("write_device_setting") || called("commit_settings"));
    } else {
      ASSERT_EQ(op.size(), 1u) << c.task;
      // The comma on both sides makes the match exact, so 1205=36 cannot pass for 1205=367. It
      // also requires that the reason is not the last parameter.
      EXPECT_NE(op[0].find(", " + c.reason + ","), std::string::npos) << op[0];
    }
  }
  // A first registration gives the FN no reason, in either format.
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    ASSERT_EQ(task(R"({"type":"registration",)" + parts + "}").error, 0);
    ASSERT_EQ(calls_of("fn_operation").size(), 1u);
    // Searches for bare digits, so a value in parts that contained 1101 or 1205, such as a changed
    // vatin, would fail this check without any reason being sent.
    EXPECT_EQ(calls_of("fn_operation")[0].find("1101"), std::string::npos) << calls_of("fn_operation")[0];
    EXPECT_EQ(calls_of("fn_operation")[0].find("1205"), std::string::npos) << calls_of("fn_operation")[0];
  }
  // The task also lacks a reason, yet the error expected is the one about activation.
  shift_state(LIBKVIT_SS_CLOSED, false);
  EXPECT_EQ(task(R"({"type":"changeRegistrationParameters",)" + parts + "}").error,
            LIBKVIT_ERROR_FISCAL_PRINTER_NOT_ACTIVATED);
}

TEST_F(task_shift_test, a_reason_that_is_no_bit_of_tag_1205_is_refused_before_anything_is_sent) {
  const std::string parts = R"("organization":{"name":"o"},"device":{"ffdVersion":""},"ofd":{"name":"x"})";
  shift_state(LIBKVIT_SS_CLOSED, true);
  ffd(LIBKVIT_FFD_1_2);
  // 32 would be shifted by 0 and set bit 0; the others some bit nobody asked for.
  for (const char* reason : {"32", "-1", "1.5", "40"}) {
    const auto r =
        task(R"({"type":"changeRegistrationParameters",)" + parts + R"(,"changeInfoReasons":[2,)" + reason + "]}");
    EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << reason;
    // The index in the message counts from 0: the valid 2 is element 0, so the refused value is
    // named as element 1.
    EXPECT_EQ(r.errorDescription, std::string("Некорректное значение поля \"changeInfoReasons[1]\" (") + reason + ")");
    EXPECT_FALSE(called("fn_operation") || called("write_device_setting") || called("operator_login")) << reason;
  }
}

}  // namespace
