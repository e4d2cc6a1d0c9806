#include "duktape/engine.h"

#include <QString>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "codec/json_keys.h"
#include "device/device_base.h"
#include "device/scope_timer.h"
#include "dictionary/error.h"
#include "duktape/duk_text.h"
#include "duktape/kvit/kvit.h"
#include "duktape/kvit/native.h"
#include "duktape/prelude.h"
#include "duktape/script_files.h"
#include "logger/log_value.h"
#include "logger/logger_base.h"

#if DUK_VERSION < 20700L
#error "the script engine needs Duktape 2.7 or later"
#endif

namespace ts::driver {

namespace {

constexpr const char* engine_key = "engine_ptr";
constexpr const char* device_key = "device_ptr";
constexpr const char* logger_key = "logger_ptr";
constexpr const char* no_errors = "Ошибок нет";

void* stashed(duk_context* ctx, const char* key) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  void* pointer = duk_get_pointer(ctx, -1);
  duk_pop_2(ctx);
  return pointer;
}

void stash(duk_context* ctx, const char* key, void* pointer) {
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, pointer);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
}

engine& self_of(void* self) { return *static_cast<engine*>(self); }

// Times one step of a protected call without an object to destroy: a jump out of a fatal
// error must leave nothing behind.
struct step_clock {
  const char* name;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  void done() const { write_trace(name, std::chrono::steady_clock::now() - started); }
};

std::string string_at(duk_context* ctx, duk_idx_t idx) {
  return duk::utf8_at(ctx, idx);  // the value is a string: the caller coerced it
}

}  // namespace

engine::engine(device_base& owner, logger::logger_base& logger) : owner_(owner), logger_(logger) {
  scope_timer timer("engine::engine");
  build_heap();
}

engine::~engine() { drop_heap(); }

device_base* engine::get_device(duk_context* ctx) { return static_cast<device_base*>(stashed(ctx, device_key)); }

logger::logger_base* engine::get_logger(duk_context* ctx) {
  return static_cast<logger::logger_base*>(stashed(ctx, logger_key));
}

document_once* engine::get_documents(duk_context* ctx) {
  engine* e = static_cast<engine*>(stashed(ctx, engine_key));
  return e != nullptr ? &e->documents_ : nullptr;
}

const std::string* engine::get_request(duk_context* ctx) {
  engine* e = static_cast<engine*>(stashed(ctx, engine_key));
  return e != nullptr ? &e->state_.request : nullptr;
}

// Heap and fatal errors -----------------------------------------------------------------------

void engine::on_fatal(void* self, const char* message) {
  engine& e = self_of(self);
  e.fatal_message_ = message != nullptr ? message : "";
  e.logger_.write(QStringLiteral("[%1][engine] fatal script error: %2")
                      .arg(QString::fromStdString(e.owner_.uid()), QString::fromStdString(e.fatal_message_)),
                  2);
  // Every use of the heap sets a target; without one there is no way back.
  if (e.fatal_target_ == nullptr) std::abort();
  std::longjmp(*e.fatal_target_, 1);
}

bool engine::build_heap() {
  ctx_ = duk_create_heap(nullptr, nullptr, nullptr, this, &engine::on_fatal);
  if (ctx_ == nullptr) {
    fatal_message_ = "the script heap cannot be created";
    return false;
  }
  switch (run_step(&engine::init_heap)) {
    case step::ok:
      return true;
    case step::thrown:
      fatal_message_ = state_.thrown;
      logger_.write(QStringLiteral("[%1][engine] the script heap cannot be set up: %2")
                        .arg(QString::fromStdString(owner_.uid()), QString::fromStdString(state_.thrown)),
                    2);
      drop_heap();
      return false;
    case step::fatal:
      return false;
  }
  return false;
}

void engine::drop_heap() {
  if (ctx_ == nullptr) return;
  duk_context* heap = ctx_;
  ctx_ = nullptr;
  std::jmp_buf target;
  fatal_target_ = &target;
  // A heap that fails even while it is destroyed is left as it is.
  if (setjmp(target) == 0) duk_destroy_heap(heap);
  fatal_target_ = nullptr;
}

// Only a jump target and the call: whatever a jump out of a fatal error would leave half done
// lives in the functions it calls.
engine::step engine::run_step(duk_safe_call_function fn) {
  std::jmp_buf target;
  fatal_target_ = &target;
  if (setjmp(target) != 0) {
    // Back from a fatal error: the heap is in no state to be used again.
    fatal_target_ = nullptr;
    drop_heap();
    return step::fatal;
  }
  const step outcome = call_protected(fn);
  fatal_target_ = nullptr;
  return outcome;
}

engine::step engine::call_protected(duk_safe_call_function fn) {
  step outcome = step::ok;
  if (duk_safe_call(ctx_, fn, this, 0, 1) != DUK_EXEC_SUCCESS) {
    duk_safe_to_string(ctx_, -1);
    state_.thrown = string_at(ctx_, -1);
    outcome = step::thrown;
  }
  duk_pop(ctx_);
  return outcome;
}

script_result engine::fatal_result() const {
  return script_result(error::to_int(error::driver_script_error), "FatalError: " + fatal_message_);
}

duk_ret_t engine::init_heap(duk_context* ctx, void* self) {
  engine& e = self_of(self);
  stash(ctx, engine_key, &e);
  stash(ctx, device_key, &e.owner_);
  stash(ctx, logger_key, &e.logger_);
  kvit::install(ctx);
  duk::install_prelude(ctx);
  return 0;
}

// JSON tasks --------------------------------------------------------------------------------

duk_ret_t engine::check_json(duk_context* ctx, void* self) {
  run_state& state = self_of(self).state_;
  duk_push_lstring(ctx, state.task.data(), state.task.size());
  duk_json_decode(ctx, -1);
  // The heap keeps the last of two equal keys: {"type":"getDeviceStatus","type":"closeArchive"}
  // would close the archive. A key given twice is refused, named.
  if (const std::optional<std::string> key = codec::repeated_key(state.task)) {
    state.thrown = "Поле \"" + logger::shown_text(QString::fromStdString(duk::to_utf8(*key))).toStdString() +
                   "\" повторяется в задании";
    return 0;
  }
  // The same task sent again with other spacing is the same request.
  duk_json_encode(ctx, -1);
  if (duk_is_string(ctx, -1)) state.request = string_at(ctx, -1);
  return 0;
}

duk_ret_t engine::read_type(duk_context* ctx, void* self) {
  run_state& state = self_of(self).state_;
  duk_push_lstring(ctx, state.task.data(), state.task.size());
  duk_json_decode(ctx, -1);
  // A task that is null has no type, like one that is an empty object.
  if (duk_is_null_or_undefined(ctx, -1)) {
    state.type = "undefined";
    return 0;
  }
  duk_get_prop_string(ctx, -1, "type");
  // The type is its text: a missing one reads "undefined", a number its digits.
  duk_to_string(ctx, -1);
  state.type = string_at(ctx, -1);
  return 0;
}

std::string engine::task_script(const std::string& scripts_path) {
  QString refusal;
  const QString user_file = duk::user_task_file(scripts_path, state_.type, &refusal);
  // A script that cannot be read is empty: its task fails for want of the entry function.
  if (!user_file.isEmpty()) return duk::read_script(user_file).value_or(std::string());
  if (!refusal.isEmpty()) {
    state_.script_refusal =
        QStringLiteral("json_%1.js из ScriptsPath не выполнен: %2").arg(QString::fromStdString(state_.type), refusal);
    logger_.write(QStringLiteral("[%1][engine] %2").arg(QString::fromStdString(owner_.uid()), state_.script_refusal),
                  1);
  }
  if (duk::is_builtin_type(state_.type))
    return duk::read_script(QStringLiteral(":/scripts/json_%1.js").arg(QString::fromStdString(state_.type)))
        .value_or(std::string());
  return duk::unsupported_type_script(state_.type);
}

script_result engine::run_task(const std::string& task, const std::string& scripts_path, const char* entry) {
  if (ctx_ == nullptr && !build_heap()) return fatal_result();
  // Only a task carried out times its steps; a validation times none of its own.
  const bool timed = std::strcmp(entry, "execute") == 0;
  std::optional<scope_timer> timer;
  const auto next_step = [&](const char* name) {
    timer.reset();
    if (timed) timer.emplace(name);
  };
  state_ = run_state{};
  state_.task = duk::to_heap_text(task);
  next_step("engine::process_json::check_json");
  if (run_step(&engine::check_json) == step::fatal) return fatal_result();
  next_step("engine::process_json::check_empty");
  if (!state_.thrown.empty()) return script_result(error::to_int(error::receipt_parse_error), std::move(state_.thrown));
  next_step("engine::process_json::get_js_script");
  switch (run_step(&engine::read_type)) {
    case step::ok:
      break;
    case step::thrown:  // a type whose text cannot be had
      return script_result(error::to_int(error::driver_script_error), std::move(state_.thrown));
    case step::fatal:
      return fatal_result();
  }
  const std::string script = task_script(scripts_path);
  // The task goes to the script as the value the decoder gave, never as program text.
  state_.entry = entry;
  state_.encode_plain = true;
  // A script without a validateTask has no field to check: its task validates, as executing
  // it would go ahead.
  const std::string member =
      std::strcmp(entry, "validateTask") == 0
          ? "typeof validateTask === 'function' ? validateTask : function () { return Kvit.ok(); }"
          : std::string(entry);
  state_.program = "(function task_test() {\n" + script + "\nreturn { " + entry + ": " + member + " };\n})";
  next_step("engine::process_json::execute_script_inner");
  script_result result = execute_script_inner();
  // The answer says that the user's script was passed over, and why.
  if (!state_.script_refusal.isEmpty()) result.errorDescription += " (" + state_.script_refusal.toStdString() + ")";
  return result;
}

script_result engine::process_json(const std::string& task, const std::string& scripts_path) {
  scope_timer timer("engine::process_json");
  return run_task(task, scripts_path, "execute");
}

script_result engine::validate_json(const std::string& task, const std::string& scripts_path) {
  return run_task(task, scripts_path, "validateTask");
}

// Driver scripts ----------------------------------------------------------------------------

script_result engine::exec_driver_script(const std::string& code, const std::string& params) {
  if (ctx_ == nullptr && !build_heap()) return fatal_result();
  state_ = run_state{};
  state_.request = "script\n" + code + "\n" + params;
  // The parameters come from the same caller as the code: they stay program text.
  state_.program = "function exec_test_script(__scriptParams) {\n" + duk::to_heap_text(code) +
                   "\n}\nexec_test_script(" + duk::to_heap_text(params) + "\n)";
  return execute_script_inner();
}

// Running a program -------------------------------------------------------------------------

duk_ret_t engine::run_program(duk_context* ctx, void* self) {
  run_state& state = self_of(self).state_;
  {
    step_clock clock{"engine::execute_script_inner::duk_peval_string"};
    duk_eval_lstring(ctx, state.program.data(), state.program.size());
    if (state.entry != nullptr) {
      duk_call(ctx, 0);  // task_test(): { execute } or { validateTask }
      const duk_idx_t members = duk_get_top_index(ctx);
      duk_push_string(ctx, state.entry);
      duk_push_lstring(ctx, state.task.data(), state.task.size());
      duk_json_decode(ctx, -1);
      duk_call_prop(ctx, members, 1);
    }
    clock.done();
  }
  const duk_idx_t value = duk_get_top_index(ctx);
  bool is_result = false;
  {
    step_clock clock{"engine::execute_script_inner::duk_get_global_string"};
    duk_get_global_string(ctx, "Result");
    clock.done();
  }
  {
    step_clock clock{"engine::execute_script_inner::duk_instanceof"};
    is_result = duk_instanceof(ctx, value, -1) != 0;
    clock.done();
  }
  {
    step_clock clock{"engine::execute_script_inner::duk_pop"};
    duk_pop(ctx);
    clock.done();
  }
  if (is_result) {
    step_clock clock{"engine::execute_script_inner::is_result"};
    duk_get_prop_string(ctx, value, "error");
    state.error = kvit::to_int32_clamped(duk_to_number(ctx, -1));
    duk_pop(ctx);
    duk_get_prop_string(ctx, value, "errorDescription");
    duk_to_string(ctx, -1);
    state.description = string_at(ctx, -1);
    duk_pop(ctx);
    for (auto [key, text] : {std::pair{"result", &state.result}, std::pair{"events", &state.events}}) {
      if (!duk_has_prop_string(ctx, value, key)) continue;
      duk_get_prop_string(ctx, value, key);
      duk_json_encode(ctx, -1);
      if (duk_is_string(ctx, -1)) *text = string_at(ctx, -1);
      duk_pop(ctx);
    }
    clock.done();
    return 0;
  }
  step_clock clock{"engine::execute_script_inner::is_json"};
  state.error = 0;
  state.description = no_errors;
  if (state.encode_plain) {
    duk_json_encode(ctx, value);
    if (duk_is_string(ctx, value)) state.result = string_at(ctx, value);
  }
  clock.done();
  return 0;
}

script_result engine::execute_script_inner() {
  switch (run_step(&engine::run_program)) {
    case step::ok:
      return script_result(state_.error, std::move(state_.description), std::move(state_.result),
                           std::move(state_.events));
    case step::thrown:
      return script_result(error::to_int(error::driver_script_error), std::move(state_.thrown));
    case step::fatal:
      break;
  }
  return fatal_result();
}

std::unique_ptr<engine_base> make_engine(device_base& owner, logger::logger_base& logger) {
  return std::make_unique<engine>(owner, logger);
}

}  // namespace ts::driver
