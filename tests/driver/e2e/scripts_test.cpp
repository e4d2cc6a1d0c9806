// JSON tasks and driver scripts through the exported interface on an open emulated register:
// the task goes in and its result comes back in LIBKVIT_PARAM_JSON_DATA, a driver script's in
// LIBKVIT_PARAM_SCRIPT_RESULT, and a script's operations answer as the exported calls do.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver_calls.h"
#include "kkt_emulator/buffered_tasks.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

using ts::test::narrow;
using ts::test::settings_folder;
using ts::test::wide;

using ts::kkt_emulator::emulator;

// A task that sets parameters, calls operations, reads what they left and answers with all of
// it; its validation wants a text.
constexpr const char* probe_script = R"js(
function validateTask(task) {
  return typeof task.text === 'string' ? Kvit.ok() : Kvit.result(Kvit.LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, 'no text');
}
function execute(task) {
  var answers = {};
  Kvit.setParam(Kvit.LIBKVIT_PARAM_DATA_TYPE, Kvit.LIBKVIT_DT_STATUS);
  answers.queryData = [Kvit.queryData(), Kvit.errorCode(), Kvit.errorDescription()];
  Kvit.setParam(Kvit.LIBKVIT_PARAM_TEXT, task.text);
  answers.printText = [Kvit.printText(), Kvit.errorCode(), Kvit.errorDescription()];
  answers.beep = [Kvit.beep(), Kvit.errorCode(), Kvit.errorDescription()];
  return Kvit.ok(answers, [{ seen: task.text }]);
}
)js";

// Each test has its own emulated register on TCP, an open handle and a folder of scripts that
// holds the probe. The helpers json and script put the input into parameters, make the call and
// collect all it left behind in one answer.
class scripts : public ::testing::Test {
 protected:
  // The order matters: the register must be started before its port can go into the settings, and
  // the settings must be in place before the open.
  void SetUp() override {
    (void)settings_folder();
    // A task's type picks its file, so "probe" runs json_probe.js. The temporary stream closes at
    // the end of the statement, which leaves the file complete before the driver looks for it.
    std::ofstream(folder_.path() / "json_probe.js") << probe_script;
    std::string why;
    ASSERT_TRUE(register_.start(&why)) << why;
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string settings = R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                                 std::to_string(register_.port()) + R"(, "ScriptsPath": ")" + folder_.str() + "\"}";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << libkvit_error_code(handle_);
  }
  // Runs before the members are destroyed, so the register is still there when the handle closes.
  void TearDown() override {
    libkvit_close(handle_);
    libkvit_destroy(&handle_);
  }

  // The result is the call's own return value, 0 or -1 in these tests, while the error and the
  // description are read from the handle afterwards.
  struct answer {
    int result;
    int error;
    std::string description;
    std::string text;  // what the call left in its output parameter
  };
  // The first call passes no buffer and only asks for the size, the second fills the text. At size
  // 0 or below one character is still allotted, so the answer is an empty string. Going through
  // c_str() drops whatever follows the first null.
  std::string text_param(int id) {
    const int size = libkvit_get_param_str(handle_, id, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    libkvit_get_param_str(handle_, id, text.data(), size);
    return narrow(text.c_str());
  }
  std::string description() {
    wchar_t text[512] = {};
    libkvit_error_description(handle_, text, 512);
    return narrow(text);
  }
  // Task and result share one parameter, so the text read back is the result only if the call
  // wrote one. Anything printed to standard output meanwhile is captured and dropped.
  answer json(int (*call)(libkvit_handle), const std::string& task) {
    libkvit_set_param_str(handle_, LIBKVIT_PARAM_JSON_DATA, wide(task).c_str());
    ::testing::internal::CaptureStdout();
    const int result = call(handle_);
    ::testing::internal::GetCapturedStdout();
    // A braced list is evaluated from left to right, so the error and its description are taken
    // before text_param makes further calls on the handle.
    return {result, libkvit_error_code(handle_), description(), text_param(LIBKVIT_PARAM_JSON_DATA)};
  }
  // Both parameters are set on each call, so an empty params text replaces what an earlier script
  // was given.
  answer script(const std::string& code, const std::string& params) {
    libkvit_set_param_str(handle_, LIBKVIT_PARAM_SCRIPT_CODE, wide(code).c_str());
    libkvit_set_param_str(handle_, LIBKVIT_PARAM_SCRIPT_PARAMS, wide(params).c_str());
    ::testing::internal::CaptureStdout();
    const int result = libkvit_exec_driver_script(handle_);
    ::testing::internal::GetCapturedStdout();
    return {result, libkvit_error_code(handle_), description(), text_param(LIBKVIT_PARAM_SCRIPT_RESULT)};
  }
  // "[result,code,"description"]" of an exported operation, as the probe writes it.
  std::string exported(int (*operation)(libkvit_handle)) {
    // The operation runs first and on its own, since the code and description must be those it
    // left. The description is pasted in unescaped, which suits only texts without quotes or
    // backslashes.
    const int result = operation(handle_);
    return "[" + std::to_string(result) + "," + std::to_string(libkvit_error_code(handle_)) + ",\"" + description() +
           "\"]";
  }

  ts::test::temp_dir folder_;
  emulator register_;
  libkvit_handle handle_ = nullptr;
};

TEST_F(scripts, a_user_task_runs_its_operations_as_the_exported_calls_do) {
  const answer a = json(libkvit_process_json, R"({"type":"probe","text":"Привет"})");
  EXPECT_EQ(a.result, 0) << a.description;
  EXPECT_EQ(a.error, 0);
  EXPECT_EQ(a.description, "Ошибок нет");

  // From here the probe's three operations are repeated through the exports with the same
  // parameters, to give the expected values.
  libkvit_set_param_int(handle_, LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
  const std::string query = exported(libkvit_query_data);
  libkvit_set_param_str(handle_, LIBKVIT_PARAM_TEXT, L"Привет");
  const std::string print = exported(libkvit_print_text);
  const std::string beep = exported(libkvit_beep);
  // Compared as text, so the members must stand in the order in which the script assigned them:
  // queryData, printText, beep.
  EXPECT_EQ(a.text, R"({"queryData":)" + query + R"(,"printText":)" + print + R"(,"beep":)" + beep + "}");

  EXPECT_EQ(json(libkvit_validate_json, R"({"type":"probe","text":"x"})").result, 0);
  const answer invalid = json(libkvit_validate_json, R"({"type":"probe"})");
  // The code and text that validateTask returned come out as the handle's error and description,
  // while the call itself returns just -1.
  EXPECT_EQ(invalid.result, -1);
  EXPECT_EQ(invalid.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
  EXPECT_EQ(invalid.description, "no text");
}

// Text that does not parse leaves an empty result, while a task that parses but cannot be run
// leaves "{}". The last row fails because no script for getDepartmentSum has been written yet.
TEST_F(scripts, bad_tasks_answer_with_their_code_and_what_the_result_holds) {
  struct row {
    const char* task;
    int error;
    const char* result;
  };
  const row rows[] = {
      {"not json", LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, ""},
      {R"({"type":"probe"} garbage)", LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, ""},
      {"{}", LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR, "{}"},
      {"null", LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR, "{}"},
      {R"({"type":"getDepartmentSum"})", LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR, "{}"},
  };
  for (const row& c : rows) {
    const answer a = json(libkvit_process_json, c.task);
    EXPECT_EQ(a.result, -1) << c.task;
    EXPECT_EQ(a.error, c.error) << c.task << ": " << a.description;
    EXPECT_FALSE(a.description.empty()) << c.task;
    EXPECT_EQ(a.text, c.result) << c.task;
  }
  // The same task that has just failed now succeeds on the open handle, so the earlier miss must
  // not be remembered. The script has no validateTask and its number comes back as plain JSON.
  std::ofstream(folder_.path() / "json_getDepartmentSum.js") << "function execute(t) { return Kvit.ok(12.5); }";
  const answer sum = json(libkvit_process_json, R"({"type":"getDepartmentSum"})");
  EXPECT_EQ(sum.error, 0);
  EXPECT_EQ(sum.text, "12.5");
  // The device still answers after every failure.
  EXPECT_EQ(json(libkvit_process_json, R"({"type":"probe","text":"x"})").error, 0);
}

TEST_F(scripts, bundled_tasks_that_do_not_validate_send_nothing_to_the_register) {
  struct row {
    const char* task;
    int error;
    const char* description;
  };
  // Indexes in the descriptions count from zero and include the text items, so the wrong tax in
  // the third item is items[2]. A misspelt type fails as a script error, the missing or wrong
  // fields as parse errors.
  const row rows[] = {
      {R"({"type":"cashIn"})", LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, "Поле \"cashSum\" отсутствует"},
      {R"({"type":"registration","organization":{"name":"o"},"device":{"a":1},"ofd":{"host":5}})",
       LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, "Поле \"ofd.host\" имеет неверный тип (ожидается \"string|undefined\")"},
      {R"({"type":"printDocumentsFromJournal","filter":"date","from":1,"to":2})", LIBKVIT_ERROR_RECEIPT_PARSE_ERROR,
       "Некорректное значение поля \"filter\" (date)"},
      {R"({"type":"sell","items":[{"type":"text"},{"type":"text"},{"type":"position","name":"x","price":1,"quantity":1,)"
       R"("amount":1,"tax":{"type":"vat21"}}],"payments":[]})",
       LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, "Некорректное значение поля \"items[2].tax.type\" (vat21)"},
      {R"({"type":"validateMarks","params":[{"imcType":"auto"}]})", LIBKVIT_ERROR_RECEIPT_PARSE_ERROR,
       "Поле \"params[0].params.imc\" отсутствует"},
      {R"({"type":"selll"})", LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR, "type: selll не поддерживается"},
  };
  // Drops the frames of the open, so that the check at the end sees only what these tasks caused.
  register_.clear_frames();
  for (const row& c : rows) {
    // Running a task must refuse it with the same code and words as validating it.
    for (auto* call : {libkvit_validate_json, libkvit_process_json}) {
      const answer a = json(call, c.task);
      EXPECT_EQ(a.result, -1) << c.task;
      EXPECT_EQ(a.error, c.error) << c.task;
      EXPECT_EQ(a.description, c.description) << c.task;
      // Only the task run writes its result back.
      if (call == libkvit_process_json) {
        EXPECT_EQ(a.text, "{}") << c.task;
      }
    }
  }
  // A type that reads no field validates, and asks the register nothing.
  const answer status = json(libkvit_validate_json, R"({"type":"getShiftStatus"})");
  EXPECT_EQ(status.error, 0) << status.description;
  // The buffered-task acknowledgements run on their own; no other command may be sent.
  for (const auto& f : register_.frames()) {
    // The emptiness test comes first because a frame may carry no command to take a first byte
    // from.
    const bool task_ack = !f.command.empty() && f.command[0] == ts::kkt_emulator::task_code::ack;
    EXPECT_FALSE(f.direction == "in" && f.kind == "device_cmd" && !task_ack) << "a register command was sent";
  }
}

// A script's text is read as the exported calls read it: a word given for a report's kind is
// refused before the register is asked, where read as 0 it would have closed the shift.
TEST_F(scripts, a_script_that_gives_a_word_for_a_number_is_refused_and_the_shift_stays_open) {
  // An open shift is needed for the check to mean anything, as a report wrongly run as a closing
  // one would then show.
  ASSERT_EQ(libkvit_open_shift(handle_), 0) << description();
  // Frames from this index on belong to the refused script; the earlier ones include the opening
  // of the shift.
  const std::size_t frames = register_.frames().size();
  const answer refused = script(
      "Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, 'X');"
      "return Kvit.ok([Kvit.report(), Kvit.errorCode(), Kvit.errorDescription()]);",
      "");
  // The script itself succeeds. The refusal is in the value it returns, where Kvit.report() gave
  // -1 and the error code 13.
  EXPECT_EQ(refused.result, 0) << refused.description;
  EXPECT_EQ(refused.text,
            "[-1,13,\"Нeкорректное значение параметра: LIBKVIT_PARAM_REPORT_TYPE (65546) «X» — не целое "
            "неотрицательное число\"]");
  EXPECT_TRUE(register_.device("1").shift.open);
  const auto seen = register_.frames();
  for (std::size_t i = frames; i < seen.size(); ++i) {
    const auto& f = seen[i];
    const bool task_ack = !f.command.empty() && f.command[0] == ts::kkt_emulator::task_code::ack;
    EXPECT_FALSE(f.direction == "in" && f.kind == "device_cmd" && !task_ack) << "a register command was sent";
  }
  // The number in a text is that number: 1 is the X report, the shift stays open.
  const answer x = script(
      "Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, ' 1 ');"
      "return Kvit.ok([Kvit.report(), Kvit.errorCode()]);",
      "");
  // The spaces around the digit do no harm: ' 1 ' is taken as 1.
  EXPECT_EQ(x.text, "[0,0]");
  EXPECT_TRUE(register_.device("1").shift.open);
}

// Only a value handed to Kvit.ok reaches the result parameter, encoded as JSON. A bare return
// still counts as success but leaves the text empty.
TEST_F(scripts, a_driver_script_answers_with_its_result_value) {
  const answer encoded = script("return Kvit.ok(__scriptParams.x);", R"({"x":[1,"а"]})");
  EXPECT_EQ(encoded.result, 0);
  EXPECT_EQ(encoded.text, R"([1,"а"])");
  const answer plain = script("return __scriptParams.x;", R"({"x":2})");
  EXPECT_EQ(plain.result, 0);
  EXPECT_EQ(plain.text, "");
  // Empty parameters leave __scriptParams undefined rather than null or an empty object. The
  // quotes belong to the JSON form of the returned string.
  EXPECT_EQ(script("return Kvit.ok(typeof __scriptParams);", "").text, "\"undefined\"");
  // An uncaught exception fails the call, and its name and message become the description.
  const answer thrown = script("throw new TypeError('stop');", "");
  EXPECT_EQ(thrown.result, -1);
  EXPECT_EQ(thrown.error, LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR);
  EXPECT_EQ(thrown.description, "TypeError: stop");
}

}  // namespace
