// JSON tasks and driver scripts: the device fetches the task or script from the command actor,
// runs it in its engine and stores the result back; the engine's answer is the error state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "tessel_driver.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::device;
using ts::driver::script_result;
namespace error = ts::driver::error;
using ts::test::no_reply;
using ts::test::reply;

// Runs the device's JSON task and driver script operations against a scripted register, with the
// engine swapped for one that gives a preset answer. A test queues register replies by command
// type, calls the device, then compares the command types sent, the calls the engine saw and the
// error state left behind. The engine keeps a reference to the fixture's record, so a test can
// change the answer between two calls on one device. The last test makes a device without that
// swap and checks the codes the built-in engine gives. The constants are plain numbers because
// reg->types() reports the commands as integers.
constexpr int GET_JSON = 97, SET_JSON = 98, GET_SCRIPT = 101, SET_SCRIPT = 102;

// An engine that answers what the test gives it and remembers what it was asked.
struct engine_script {
  // Read at the moment of the call, so a test may assign a new answer while the device that owns
  // the engine lives on.
  script_result answer;
  std::vector<std::string> calls;  // "process <task> <path>", "validate ...", "exec <code> <params>"
};

class scripted_engine final : public ts::driver::engine_base {
 public:
  // Keeps a reference and no copy: the record has to outlive the calls made into the engine, which
  // is why it is a member of the fixture.
  explicit scripted_engine(engine_script& script) : script_(script) {}
  // Records the call before answering. Task and path are joined with one blank, so a test compares
  // the whole call as a single string and notices a changed argument as well as a missing or extra
  // call.
  script_result process_json(const std::string& task, const std::string& path) override {
    script_.calls.push_back("process " + task + " " + path);
    return script_.answer;
  }
  script_result validate_json(const std::string& task, const std::string& path) override {
    script_.calls.push_back("validate " + task + " " + path);
    return script_.answer;
  }
  script_result exec_driver_script(const std::string& code, const std::string& params) override {
    script_.calls.push_back("exec " + code + " " + params);
    return script_.answer;
  }

 private:
  engine_script& script_;
};

// Takes the text out of the message in which results are stored. An empty payload parses into a
// message with default fields and therefore reads as an empty text.
std::string text_value(const std::string& payload) {
  ts::protobuf::driver::param_string_value value;
  value.ParseFromString(payload);
  return value.value();
}

class device_scripts : public ts::test::device_fixture {
 protected:
  // Makes a device whose engine factory hands out the scripted engine; the factory ignores the
  // device and logger it is offered. The device is still closed, so the settings are taken without
  // a command to the register and do not disturb the list of sent types.
  device& scripted() {
    device& d = make_device([this](ts::driver::device_base&, ts::logger::logger_base&) {
      return std::make_unique<scripted_engine>(engine);
    });
    // ScriptsPath is what the engine later receives as its path, hence the "/opt/scripts" at the
    // end of the expected calls.
    EXPECT_EQ(d.set_settings(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5999,
                                 "ScriptsPath": "/opt/scripts"})"),
              0);
    return d;
  }
  engine_script engine;
};

TEST_F(device_scripts, a_task_runs_in_the_engine_and_its_result_is_stored_back) {
  engine.answer = script_result(0, "Ошибок нет", R"({"shift":1})", "[]");
  device& d = scripted();
  // The task is the raw payload of the reply, whereas the result goes back wrapped in a string
  // message; that is why only the stored side is read through text_value().
  reg->queue(command_type::GET_JSON_DATA, reply(error::ok, R"({"type":"openShift"})"));
  ::testing::internal::CaptureStdout();
  // Standard output is captured around this call because process_json() prints its step timings
  // there.
  EXPECT_EQ(d.process_json(), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(engine.calls, std::vector<std::string>{R"(process {"type":"openShift"} /opt/scripts)"});
  ASSERT_EQ(reg->types(), (std::vector<int>{GET_JSON, SET_JSON}));
  EXPECT_EQ(text_value(reg->requests()[1].payload), R"({"shift":1})");
  EXPECT_EQ(d.error_code(), 0);
  EXPECT_EQ(d.error_description().toStdString(), "Ошибок нет");
  EXPECT_TRUE(log.has(0, "[1][device] process_json()"));
  EXPECT_TRUE(log.has(0, "[1][device] result: 0"));

  // One line per step, the stored result's own timer inside its step, the whole last.
  std::vector<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Looks for a colon followed by a blank, so the "::" inside the names does not split them.
    // From "device::process_json: 12 ms" it takes the name and "12 ms".
    const auto colon = line.rfind(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string elapsed = line.substr(colon + 2);
    // The unit " ms" is three characters long, so anything longer has room for a digit. The check
    // also keeps the subtractions below from going under zero.
    ASSERT_GT(elapsed.size(), 3u) << line;
    EXPECT_EQ(elapsed.substr(elapsed.size() - 3), " ms") << line;
    // For "12 ms" the first character that is no digit is at 2, which equals 5 - 3: the time is a
    // whole number without sign or fraction.
    EXPECT_EQ(elapsed.find_first_not_of("0123456789"), elapsed.size() - 3) << line;
    names.push_back(line.substr(0, colon));
  }
  // The list pins the order as well as the names; result.get_error stands in it twice because it
  // is timed twice.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "device::process_json::logger_log",
                       "device::process_json::reset_error",
                       "device::process_json::req_get_json_data",
                       "device::process_json::get_script_path",
                       "device::process_json::engine_.process_json",
                       "device::process_json::result.get_error",
                       "device::process_json::result.get_error_description",
                       "device::process_json::result.get_error",
                       "device::req_set_json_data",
                       "device::process_json::req_set_json_data",
                       "device::process_json",
                   }));
}

TEST_F(device_scripts, a_task_the_engine_refuses_gives_the_engines_code_and_text) {
  engine.answer = script_result(503, "type: x не поддерживается");
  device& d = scripted();
  EXPECT_EQ(d.process_json(), -1);
  EXPECT_EQ(d.error_code(), 503);
  EXPECT_EQ(d.error_description().toStdString(), "type: x не поддерживается");
  EXPECT_EQ(reg->types(), (std::vector<int>{GET_JSON, SET_JSON})) << "the (empty) result is still stored";
  // The engine's answer outlives a later driver code until the next reset: an operation the
  // driver does not carry out sets 11 without clearing it.
  EXPECT_EQ(d.not_supported(), -1);
  // Without an engine answer not_supported() would leave 11 here. The engine's code and text take
  // precedence over the driver's own until reset_error() drops them.
  EXPECT_EQ(d.error_code(), 503);
  EXPECT_EQ(d.error_description().toStdString(), "type: x не поддерживается");
  reg->queue(command_type::BEEP, reply(error::value(15)));
  d.reset_error();
  EXPECT_EQ(d.error_code(), 0);
}

TEST_F(device_scripts, a_result_that_cannot_be_stored_fails_the_task) {
  // A script_result made from one text is a success, so the failures below come from storing it.
  engine.answer = script_result(R"({"a":1})");
  device& d = scripted();
  reg->queue(command_type::SET_JSON_DATA, reply(error::invalid_quantity));
  EXPECT_EQ(d.process_json(), -1);
  EXPECT_EQ(d.error_code(), 17);
  EXPECT_EQ(d.error_description().toStdString(), "Неверное количество");

  // A queued reply serves one request, so the second run needs its own. Silence on the store gives
  // 6, where a refusal gave the register's code.
  reg->queue(command_type::SET_JSON_DATA, no_reply());
  EXPECT_EQ(d.process_json(), -1);
  EXPECT_EQ(d.error_code(), 6);
}

TEST_F(device_scripts, a_task_that_cannot_be_fetched_is_not_run) {
  device& d = scripted();
  reg->queue(command_type::GET_JSON_DATA, reply(error::not_supported));
  EXPECT_EQ(d.process_json(), -1);
  EXPECT_EQ(d.error_code(), 11);
  // validate_json() fetches with the same command as process_json(), so an unanswered fetch stops
  // it before the engine too.
  reg->queue(command_type::GET_JSON_DATA, no_reply());
  EXPECT_EQ(d.validate_json(), -1);
  EXPECT_EQ(d.error_code(), 6);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(reg->types(), (std::vector<int>{GET_JSON, GET_JSON}));
}

TEST_F(device_scripts, validation_only_fetches_and_never_stores) {
  engine.answer = script_result(8, "Не найден обязательный параметр");
  device& d = scripted();
  reg->queue(command_type::GET_JSON_DATA, reply(error::ok, "{}"));
  EXPECT_EQ(d.validate_json(), -1);
  EXPECT_EQ(d.error_code(), 8);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"validate {} /opt/scripts"});
  EXPECT_EQ(reg->types(), std::vector<int>{GET_JSON});
  // The same device now gets a good answer, which shows that the 8 of the previous validation does
  // not linger.
  engine.answer = script_result("");
  EXPECT_EQ(d.validate_json(), 0);
  EXPECT_EQ(d.error_code(), 0);
}

TEST_F(device_scripts, a_driver_script_runs_with_its_parameters_and_its_result_is_stored_first) {
  ts::protobuf::driver::param_exec_driver_script script;
  script.set_code("return __scriptParams.a;");
  script.set_params(R"({"a":2})");
  struct script_case {
    const char* what;
    script_result answer;
    ts::test::answer stored;
    int result;
    int error;
  };
  // A failed script still has its result stored before 503 is reported, and a good script whose
  // result is refused ends with the register's 17.
  const std::vector<script_case> cases = {
      {"runs", script_result("2"), reply(error::ok), 0, 0},
      {"script fails", script_result(503, "ReferenceError"), reply(error::ok), -1, 503},
      {"result not stored", script_result("2"), reply(error::invalid_quantity), -1, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine.calls.clear();
    engine.answer = c.answer;
    device& d = scripted();
    // The register is shared by the rounds, so the previous round's requests have to go before the
    // types are compared.
    reg->forget();
    // Code 15 comes with a usable payload and the script runs all the same. A JSON task differs:
    // there a failing fetch code ends the operation.
    reg->queue(command_type::GET_SCRIPT_DATA, reply(error::value(15), script.SerializeAsString()));
    reg->queue(command_type::SET_SCRIPT_DATA, c.stored);
    EXPECT_EQ(d.exec_driver_script(), c.result);
    EXPECT_EQ(engine.calls, std::vector<std::string>{R"(exec return __scriptParams.a; {"a":2})"});
    ASSERT_EQ(reg->types(), (std::vector<int>{GET_SCRIPT, SET_SCRIPT}));
    EXPECT_EQ(text_value(reg->requests()[1].payload), c.answer.result);
    EXPECT_EQ(d.error_code(), c.error);
    EXPECT_EQ(log.count("get_script_data: result"), 0u) << "its code is not looked at";
  }
}

TEST_F(device_scripts, the_default_engine_runs_the_task_and_its_answer_is_the_error_state) {
  device& d = make_device();
  // Text that is no JSON gets 501 from the built-in engine, while a well-formed task of an unknown
  // type gets 503 below.
  reg->queue(command_type::GET_JSON_DATA, reply(error::ok, "{not json"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(d.process_json(), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(d.error_code(), 501);
  EXPECT_FALSE(d.error_description().isEmpty());

  reg->queue(command_type::GET_JSON_DATA, reply(error::ok, R"({"type":"noSuchTask"})"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(d.process_json(), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(d.error_code(), 503);
  EXPECT_EQ(d.error_description().toStdString(), "type: noSuchTask не поддерживается");
  // The last request is the store: even a refused task sends a result back, here an empty object.
  EXPECT_EQ(text_value(reg->requests().back().payload), "{}");
}

}  // namespace
