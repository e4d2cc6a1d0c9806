// libFuzzer target over JSON task texts: each input runs as a task and as its validation on
// one long-lived engine, whose user scripts pass the task's values to Kvit. Nothing may crash,
// leak or leave values on the heap's stack, and a text that is no JSON answers 501 to both.
// Built and run by scripts/fuzz_engine.sh.
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dictionary/error.h"
#include "duktape/engine.h"
#include "recording/recording_api.h"
#include "recording/recording_device.h"
#include "support/recording_logger.h"

// The error dictionary needs the service schemas; the engine needs only a code's number and
// some text for it.
namespace ts::driver::error {
int to_int(value code) { return static_cast<int>(code); }
QString description(std::int64_t number) { return QStringLiteral("code %1").arg(number); }
}  // namespace ts::driver::error

namespace {

void check(bool condition, const char* what = "") {
  if (condition) return;
  std::fprintf(stderr, "engine_fuzz: broken: %s\n", what);
  std::abort();
}

struct harness {
  std::string folder;
  ts::test::recording_device device{"1"};
  ts::test::recording_logger log;
  std::unique_ptr<ts::driver::engine> engine;

  harness() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-fuzz-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    write("json_probe.js", R"js(
var lib = require('lib');
function validateTask(task) { return Kvit.result(task.code, String(task.description)); }
function execute(task) {
  for (var key in task) {
    try { Kvit.setParam(lib.id(task.id), task[key], task.flags); } catch (e) { }
  }
  Kvit.setParam(65536, task.value, task.flags);
  return Kvit.ok(task, [Kvit.getParamString(65536), Kvit.getParamDateTime(1), Kvit.getParamByteArray(2)]);
}
)js");
    write("json_echo.js", "function execute(task) { return task; }");
    write("lib.js", "exports.id = function (id) { return typeof id === 'number' ? id : 65536; };");
    recording_script_text(folder.c_str());  // the folder the resolver asks for
    engine = std::make_unique<ts::driver::engine>(device, log);
  }
  ~harness() {
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << text;
  }
};

harness* the_harness = nullptr;

void end_harness() { delete the_harness; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The engine's traces would drown the fuzzer's own output.
  check(std::freopen("/dev/null", "w", stdout) != nullptr);
  the_harness = new harness();
  std::atexit(end_harness);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  harness& h = *the_harness;
  const std::string task(reinterpret_cast<const char*>(data), size);
  duk_context* ctx = h.engine->context();
  const duk_idx_t top = duk_get_top(ctx);

  const ts::driver::script_result done = h.engine->process_json(task, h.folder);
  const ts::driver::script_result checked = h.engine->validate_json(task, h.folder);
  check(h.engine->context() == ctx, "the heap was rebuilt");
  check(duk_get_top(ctx) == top, "values left on the stack");
  // A text that is no JSON answers 501 with no result (a script's own answer has one) the same
  // way to both entries.
  const bool unparsed = done.error == 501 && done.result.empty();
  check(!unparsed || (checked.error == 501 && checked.errorDescription == done.errorDescription),
        "task and validation read the text apart");

  recording_reset();
  recording_script_text(h.folder.c_str());
  h.log.clear();
  return 0;
}
