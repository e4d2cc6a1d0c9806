// JSON tasks and driver scripts through one engine: which script runs, what a bad task text,
// a throwing script or a broken heap answers, and how a script's value becomes the answer.
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

using ts::driver::script_result;
using ts::test::engine_fixture;

// Calls one engine with task texts and driver scripts and compares the returned code, description,
// result and events with exact expectations. Most tests first write a file named json_, the type
// and .js into the fixture's temporary folder, then hand that folder to task() or validate(), so
// the type in the JSON decides which script runs. Values set with recording_script_* must be in
// place before the script runs, and calls() then gives what reached the device since the last
// recording_reset(). GoogleTest builds a new fixture for every test, so globals left in the heap
// last from call to call but not from test to test.
class engine_test : public engine_fixture {};

// A user task script that answers with what it saw and what the device answered.
constexpr const char* probe_script = R"js(
function validateTask(task) { return task.valid ? Kvit.ok() : Kvit.result(501, 'invalid: ' + task.type); }
function execute(task) {
  Kvit.setParam(Kvit.LIBKVIT_PARAM_TEXT, task.text);
  var beeped = Kvit.beep();
  return Kvit.ok({ text: task.text, beeped: beeped }, [{ type: 'beep' }]);
}
)js";

TEST_F(engine_test, a_user_task_script_sets_parameters_calls_operations_and_answers) {
  write("json_probe.js", probe_script);
  // This is what beep() will return to the script, which passes it on as "beeped":0 in the result.
  recording_script_int(0);
  const script_result r = task(R"({"type":"probe","text":"строка"})", folder());
  EXPECT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(r.errorDescription, "Ошибок нет");
  EXPECT_EQ(r.result, R"({"text":"строка","beeped":0})");
  EXPECT_EQ(r.events, R"([{"type":"beep"}])");
  // The fixture's SetUp() dropped the calls made while the heap was built, so the two calls of
  // execute() are the whole list, in script order. 65536 is the value of LIBKVIT_PARAM_TEXT.
  EXPECT_EQ(calls(), (std::vector<std::string>{"set_param_str(65536,строка)", "beep()"}));
  EXPECT_NE(out().find("engine::process_json: "), std::string::npos);
  EXPECT_NE(out().find("engine::execute_script_inner::duk_peval_string: "), std::string::npos);

  EXPECT_EQ(validate(R"({"type":"probe","valid":true})", folder()).error, 0);
  // Each run replaces the captured text, so this looks at the output of the validation alone and
  // not at that of the task before it.
  EXPECT_EQ(out().find("engine::process_json"), std::string::npos) << "a validation times no steps of its own";
  EXPECT_NE(out().find("engine::execute_script_inner::duk_peval_string: "), std::string::npos);
  // With no valid field, task.valid is undefined and validateTask takes its second branch.
  // Kvit.result() gets no result argument there, hence the "{}" below.
  const script_result invalid = validate(R"({"type":"probe"})", folder());
  EXPECT_EQ(invalid.error, 501);
  EXPECT_EQ(invalid.errorDescription, "invalid: probe");
  EXPECT_EQ(invalid.result, "{}");
}

TEST_F(engine_test, bad_task_texts_and_failing_scripts_answer_with_a_code_and_a_description) {
  write("json_throws.js", "function execute(task) { throw new Error('boom ' + task.n); }");
  // The surplus closing brace makes the file fail to compile, whereas json_throws.js compiles and
  // fails only when execute() is called.
  write("json_broken.js", "function execute(task) { return ; ; }}");
  write("json_nothing.js", "function execute(task) { }");
  write("json_plain.js", "function execute(task) { return { n: task.n }; }");
  // The script itself succeeds here: the failure comes afterwards, when a result that contains
  // itself is to be written as JSON.
  write("json_cyclic.js",
        "function execute(task) { var r = Kvit.ok(); r.result = { }; r.result.self = r.result; "
        "return r; }");
  // The events default to empty, so only the rows for unsupported types, which answer "{}" in both
  // places, spell them out.
  struct row {
    const char* task;
    int error;
    const char* description;  // a part of it for the interpreter's own texts
    const char* result;
    const char* events = "";
  };
  // Text that does not parse answers 501; a type without a script, or a script that fails, answers
  // 503. An unsupported type gives "{}" as its result, while a failing script gives an empty one.
  // The array ["plain"] turns into the text plain and so finds json_plain.js. That script returns
  // an ordinary object, which is encoded whole, and json_nothing.js returns undefined, which
  // leaves the result empty without being an error.
  const row rows[] = {
      {"not json", 501, "SyntaxError", ""},
      {R"({"type":"plain"} trailing)", 501, "SyntaxError", ""},
      {"", 501, "SyntaxError", ""},
      {"{}", 503, "type: undefined не поддерживается", "{}", "{}"},
      {"null", 503, "type: undefined не поддерживается", "{}", "{}"},
      {"[1,2]", 503, "type: undefined не поддерживается", "{}", "{}"},
      {R"({"type":"noSuchTask"})", 503, "type: noSuchTask не поддерживается", "{}", "{}"},
      // The type is the text of whatever the task gives.
      {R"({"type":12})", 503, "type: 12 не поддерживается", "{}", "{}"},
      {R"({"type":["plain"],"n":1})", 0, "Ошибок нет", R"({"n":1})"},
      {R"({"type":"throws","n":7})", 503, "Error: boom 7", ""},
      {R"({"type":"broken"})", 503, "SyntaxError", ""},
      {R"({"type":"nothing"})", 0, "Ошибок нет", ""},
      {R"({"type":"plain","n":[1]})", 0, "Ошибок нет", R"({"n":[1]})"},
      {R"({"type":"cyclic"})", 503, "TypeError", ""},
  };
  for (const row& c : rows) {
    const script_result r = task(c.task, folder());
    EXPECT_EQ(r.error, c.error) << c.task;
    // Looked for as a part, since the interpreter adds wording of its own after names such as
    // SyntaxError. The result and the events must match exactly.
    EXPECT_NE(r.errorDescription.find(c.description), std::string::npos) << c.task << ": " << r.errorDescription;
    EXPECT_EQ(r.result, c.result) << c.task;
    EXPECT_EQ(r.events, c.events) << c.task;
  }
  // A script without validateTask has no field to check: its task validates, and nothing runs.
  const script_result unchecked = validate(R"({"type":"throws","n":7})", folder());
  EXPECT_EQ(unchecked.error, 0) << unchecked.errorDescription;
  EXPECT_EQ(unchecked.errorDescription, "Ошибок нет");
  EXPECT_EQ(unchecked.result, "{}");
}

TEST_F(engine_test, only_a_plain_type_inside_the_folder_selects_a_user_file) {
  // Trap scripts that must never run: each would beep.
  const std::string trap = "function execute(task) { Kvit.beep(); return Kvit.ok('trap'); }";
  // json_.. is an ordinary folder name here, not a step upwards. The file lies just where putting
  // the type ../x between json_ and .js would lead, so a refusal cannot be due to a missing file.
  write("json_../x.js", trap);
  write("json_a/b.js", trap);
  write("json_.js", trap);
  ts::test::temp_dir outside;
  std::ofstream(outside.path() / "json_linked.js") << trap;
  // The link has an acceptable name inside the folder, but its target lies in another one.
  std::filesystem::create_symlink(outside.path() / "json_linked.js", scripts_.path() / "json_linked.js");
  write("json_getDepartmentSum.js", "function execute(task) { return Kvit.ok('sum'); }");

  // The last type would close a string literal and call beep() if the type were pasted into
  // program text.
  for (const std::string type : {"../x", "a/b", "", "linked", "x\" + Kvit.beep() + \""}) {
    std::string escaped;
    // Quotes inside the type need a backslash to keep the task valid JSON. Without it the last
    // type would end in a 501 syntax error and never reach the choice of a script.
    for (const char c : type) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    const script_result r = task(R"({"type":")" + escaped + "\"}", folder());
    EXPECT_EQ(r.error, 503) << type;
    EXPECT_EQ(r.errorDescription, "type: " + type + " не поддерживается");
  }
  // Nothing resets the recording inside the loop, so this covers all five types. The message is
  // built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(calls().empty()) << "a trap ran: " << calls().front();
  EXPECT_EQ(task(R"({"type":"getDepartmentSum"})", folder()).result, "\"sum\"");
  // Shows that the bundled file exists, so that the refusal in the next check comes from the
  // choice of scripts and not from an absent resource.
  EXPECT_TRUE(QFileInfo(QStringLiteral(":/scripts/json_getDepartmentSum.js")).isFile()) << "the bundle is registered";
  EXPECT_EQ(task(R"({"type":"getDepartmentSum"})", "").errorDescription, "type: getDepartmentSum не поддерживается")
      << "the bundle's copy is never chosen";
}

TEST_F(engine_test, a_type_with_a_bundled_script_uses_the_user_file_first_and_the_bundle_otherwise) {
  write("json_openShift.js", "function execute(task) { return Kvit.ok(1); }");
  EXPECT_EQ(task(R"({"type":"openShift"})", folder()).result, "1");
  // Read anew for every task.
  write("json_openShift.js", "function execute(task) { return Kvit.ok(2); }");
  EXPECT_EQ(task(R"({"type":"openShift"})", folder()).result, "2");

  // The user scripts above make no device calls, so open_shift() in the recording marks the
  // bundled script. It is searched for rather than compared with the whole list, which leaves room
  // for the script's other calls.
  recording_reset();
  const script_result builtin = task(R"({"type":"openShift"})", "");
  EXPECT_EQ(builtin.error, 0) << "no folder: the bundled script " << builtin.errorDescription;
  const std::vector<std::string> seen = calls();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "open_shift()"), seen.end());
}

// A script runs as the till: the user's file is passed over for the bundled script when it, or
// the folder it lies in, is writable by the group or others, or (as root: "nobody"'s) another
// user's; the log and the task's answer say why.
TEST_F(engine_test, a_user_script_another_user_may_change_is_passed_over_for_the_bundled_one) {
  namespace fs = std::filesystem;
  const fs::path file = scripts_.path() / "json_openShift.js";
  struct case_ {
    const char* what;
    std::function<void()> plant;
    std::string why;  // empty: the user's script runs
  };
  // Each turn of the loop starts from mode 644, so adding write for others gives 646 and write for
  // the group gives 664, the digits quoted in the expected reasons. The folder case names the
  // folder instead of the file.
  std::vector<case_> cases = {
      {"the user's own", [] {}, ""},
      {"a script writable by others", [&] { fs::permissions(file, fs::perms::others_write, fs::perm_options::add); },
       file.string() + " доступен для записи группе или другим пользователям (права 646)"},
      {"a script writable by the group", [&] { fs::permissions(file, fs::perms::group_write, fs::perm_options::add); },
       file.string() + " доступен для записи группе или другим пользователям (права 664)"},
      {"a folder writable by others", [&] { fs::permissions(scripts_.path(), fs::perms::all); },
       scripts_.str() + " доступен для записи группе или другим пользователям (права 777)"},
  };
  // Giving a file away needs root, so this case is added only then. An ASSERT inside the lambda
  // leaves the lambda alone: the loop would still go on to the checks.
  if (::geteuid() == 0)
    cases.push_back({"another user's script", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
                     file.string() + " принадлежит другому пользователю (uid 65534)"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the 777 that the folder case may have left, so that each case has one reason for
    // refusal at most.
    fs::permissions(scripts_.path(), fs::perms::owner_all);
    write("json_openShift.js", "function execute(task) { return Kvit.ok('user'); }");
    // Rewriting an existing file keeps its mode, and a new file's mode depends on the umask, so
    // the bits are set outright before plant() changes them.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    c.plant();
    recording_reset();
    log_.clear();
    const script_result r = task(R"({"type":"openShift"})", folder());
    if (c.why.empty()) {
      EXPECT_EQ(r.result, "\"user\"");
      EXPECT_EQ(log_.count("из ScriptsPath не выполнен"), 0u);
      continue;
    }
    // The same sentence is expected in the task's description and in the log, where the device's
    // uid and the engine tag precede it.
    const std::string refusal = "json_openShift.js из ScriptsPath не выполнен: " + c.why;
    EXPECT_EQ(r.error, 0);
    // Passing over the user's script is no error: the code stays 0 and the reason follows the
    // usual success text in brackets.
    EXPECT_EQ(r.errorDescription, "Ошибок нет (" + refusal + ")");
    const std::vector<std::string> seen = calls();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "open_shift()"), seen.end()) << "the bundled script ran";
    EXPECT_TRUE(log_.has(1, "[" + std::string(device_.uid()) + "][engine] " + refusal)) << log_.all();
  }
  fs::permissions(scripts_.path(), fs::perms::owner_all);
}

TEST_F(engine_test, driver_scripts_get_their_params_and_encode_only_results) {
  struct row {
    const char* code;
    const char* params;
    int error;
    const char* description;
    const char* result;
  };
  // A returned value that is no Result gives code 0 and an empty result. The error number is cut
  // to an integer and clamped: 2.9 gives 2 and 1e12 gives 2147483647, while text gives 0. With
  // empty params __scriptParams is undefined. The last row ends in a line comment, which must not
  // swallow whatever follows the script's text when it is evaluated.
  const row rows[] = {
      {"return Kvit.ok(__scriptParams.a * 2);", R"({"a":21})", 0, "Ошибок нет", "42"},
      {"return __scriptParams.a;", R"({"a":21})", 0, "Ошибок нет", ""},
      {"return Kvit.ok(typeof __scriptParams);", "", 0, "Ошибок нет", "\"undefined\""},
      {"return Kvit.result(5, 'x');", "", 5, "x", "{}"},
      {"var r = new Result(); r.error = 2.9; r.errorDescription = 42; return r;", "", 2, "42", "{}"},
      {"var r = new Result(); r.error = 1e12; return r;", "", 2147483647, "Ошибок нет", "{}"},
      {"var r = new Result(); r.error = 'x'; return r;", "", 0, "Ошибок нет", "{}"},
      {"var r = new Result(); r.result = undefined; return r;", "", 0, "Ошибок нет", ""},
      {"var r = new Result(); delete r.result; return r;", "", 0, "Ошибок нет", ""},
      {"throw 'plain text';", "", 503, "plain text", ""},
      {"return ;;}", "", 503, "SyntaxError", ""},
      {"return Kvit.ok(1); // a comment at the end", "", 0, "Ошибок нет", "1"},
  };
  for (const row& c : rows) {
    const script_result r = run(c.code, c.params);
    EXPECT_EQ(r.error, c.error) << c.code;
    EXPECT_NE(r.errorDescription.find(c.description), std::string::npos) << c.code << ": " << r.errorDescription;
    EXPECT_EQ(r.result, c.result) << c.code;
  }
}

TEST_F(engine_test, the_heap_keeps_globals_between_tasks_but_evaluates_each_script_afresh) {
  write("json_count.js", R"js(
var local = (typeof local === 'number' ? local : 0) + 1;
function execute(task) {
  counted = (typeof counted === 'number' ? counted : 0) + 1;
  return Kvit.ok([counted, local]);
}
)js");
  // The undeclared counted becomes a global and survives, going from 1 to 2. The variable local is
  // declared in the file and starts from 1 again, since the file is evaluated for each task.
  EXPECT_EQ(task(R"({"type":"count"})", folder()).result, "[1,1]");
  EXPECT_EQ(task(R"({"type":"count"})", folder()).result, "[2,1]");
  EXPECT_EQ(run("return Kvit.ok(counted);").result, "2");
}

TEST_F(engine_test, a_script_that_replaces_globals_breaks_only_what_uses_them) {
  EXPECT_EQ(json_of("[typeof engine_ptr, typeof device_ptr, typeof logger_ptr]"),
            R"(["undefined","undefined","undefined"])");
  recording_script_int(3);
  // Setting Kvit to null lasts beyond this script, which is why the plain Kvit.ok() of the next
  // run fails with 503. The saved reference k still reaches the device and gets the scripted 3.
  EXPECT_EQ(run("var k = Kvit; Kvit = null; return k.ok(k.beep());").result, "3") << "the device is not in a global";
  EXPECT_EQ(run("return Kvit.ok();").error, 503);
  // Every value is tested against the global Result: from now on this heap answers 503.
  EXPECT_EQ(run("Result = 5; return 1;").error, 503);
  EXPECT_EQ(run("return 1;").error, 503);

  EXPECT_EQ(run_elsewhere("return Kvit.ok(1);").result, "1") << "another device's heap is untouched";
}

// The task reaches its script as the value its JSON text decodes to: the line separators that a
// JSON string may hold (U+2028, U+2029) and that would end a line of program text are text.
TEST_F(engine_test, a_task_is_handed_to_its_script_as_a_value) {
  write("json_seen.js", "function execute(task) { return Kvit.ok([task.s.length, task.s.charCodeAt(1)]); }");
  // The C++ compiler turns these escapes into the characters themselves, so the JSON holds them
  // raw. The string has four characters, and the second, U+2028, has code 8232.
  const script_result r = task("{\"type\":\"seen\",\"s\":\"a\u2028b\u2029\"}", folder());
  EXPECT_EQ(r.error, 0) << r.errorDescription;
  EXPECT_EQ(r.result, "[4,8232]");
}

TEST_F(engine_test, a_character_beyond_the_basic_plane_crosses_both_ways) {
  write("json_wide.js", R"js(
function execute(task) {
  Kvit.setParam(Kvit.LIBKVIT_PARAM_TEXT, task.s);
  return Kvit.ok({ s: task.s, n: task.s.length, back: Kvit.getParamString(Kvit.LIBKVIT_PARAM_TEXT),
                   escaped: '\ud83d\ude00' });
}
)js");
  // Sets what getParamString() returns, so back shows the way from the device while s shows the
  // way to it.
  recording_script_text("a😀");
  const script_result r = task(R"({"type":"wide","s":"😀"})", folder());
  // The length is 2 because a script counts UTF-16 units. The escaped surrogate pair must come out
  // as the same single character as the literal one.
  EXPECT_EQ(r.result, R"({"s":"😀","n":2,"back":"a😀","escaped":"😀"})");
  EXPECT_EQ(calls().front(), "set_param_str(65536,😀)");
  EXPECT_EQ(run("throw new Error('\\ud83d\\ude00 ' + '😀');").errorDescription, "Error: 😀 😀");
  // Half a pair has no valid UTF-8 form; it is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(run("return Kvit.ok('\\ud83d' + 'x');").result, "\"\xEF\xBF\xBDx\"") << "a lone surrogate";
}

TEST_F(engine_test, many_tasks_leave_the_value_stack_as_they_found_it) {
  write("json_probe.js", probe_script);
  duk_context* ctx = engine().context();
  // Read before the first run as the mark for all later ones. The context pointer stays usable
  // because none of the four kinds of call ends in a fatal error, which would replace the heap.
  const duk_idx_t top = duk_get_top(ctx);
  ::testing::internal::CaptureStdout();
  // Cycles through a task that succeeds, text that does not parse, a validation of a type without
  // a file in this folder, and a throwing script, 250 times each, so every way out is checked for
  // leftovers.
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0:
        engine().process_json(R"({"type":"probe","text":"x"})", folder());
        break;
      case 1:
        engine().process_json("not json", folder());
        break;
      case 2:
        engine().validate_json(R"({"type":"nothing"})", folder());
        break;
      default:
        engine().exec_driver_script("throw new Error('x');", "");
    }
    ASSERT_EQ(duk_get_top(ctx), top) << "after run " << i;
  }
  ::testing::internal::GetCapturedStdout();
}

TEST_F(engine_test, a_fatal_error_answers_503_and_the_next_call_gets_a_fresh_heap) {
  duk_context* ctx = engine().context();
  // Gives scripts a function that raises a fatal error on demand. duk_fatal() does not return, so
  // the return after it only satisfies the signature.
  duk_push_c_function(
      ctx,
      [](duk_context* c) -> duk_ret_t {
        duk_fatal(c, "provoked");
        return 0;
      },
      0);
  duk_put_global_string(ctx, "provokeFatal");
  // Proves that both globals exist in the old heap before it breaks; otherwise their absence later
  // would show nothing.
  EXPECT_EQ(run("kept = 1; return Kvit.ok(typeof provokeFatal);").result, "\"function\"");

  const script_result fatal = run("provokeFatal(); return Kvit.ok('after');");
  EXPECT_EQ(fatal.error, 503);
  EXPECT_EQ(fatal.errorDescription, "FatalError: provoked");
  EXPECT_EQ(fatal.result, "");
  EXPECT_TRUE(log_.has(2, "[1][engine] fatal script error: provoked")) << log_.all();

  // Both names being undefined shows that the heap was replaced and not merely repaired. The ctx
  // taken at the start belongs to the old heap and must not be used from here on.
  const script_result next = run("return Kvit.ok([typeof provokeFatal, typeof kept]);");
  EXPECT_EQ(next.error, 0);
  EXPECT_EQ(next.result, R"(["undefined","undefined"])");
  EXPECT_NE(engine().context(), nullptr);
}

}  // namespace
