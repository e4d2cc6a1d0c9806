#pragma once

#include <duktape.h>

#include <QString>
#include <csetjmp>
#include <string>

#include "device/document_once.h"
#include "device/engine_base.h"

namespace ts::logger {
class logger_base;
}

namespace ts::driver {

class device_base;

// The script engine of one device: one Duktape heap that carries out the device's JSON tasks
// and driver scripts on the driver thread. The heap holds the driver object `Kvit`, the class
// `Result`, `console`, `Duktape.Logger` and `require`; what scripts leave in the global object
// and the module cache live as long as the heap.
//
// Every native step runs inside a protected call. A fatal error of the heap jumps back to the
// entry that was running (no C++ object is alive in the frames it leaves), which answers 503;
// the next entry builds a fresh heap.
class engine final : public engine_base {
 public:
  engine(device_base& owner, logger::logger_base& logger);
  ~engine() override;
  engine(const engine&) = delete;
  engine& operator=(const engine&) = delete;

  script_result process_json(const std::string& task, const std::string& scripts_path) override;
  script_result validate_json(const std::string& task, const std::string& scripts_path) override;
  script_result exec_driver_script(const std::string& code, const std::string& params) override;

  // The device and the logger of the heap, kept where scripts cannot reach them; null when the
  // heap has none.
  static device_base* get_device(duk_context* ctx);
  static logger::logger_base* get_logger(duk_context* ctx);
  // The course of the device's documents whose closing's answer may be lost, and what tells the
  // running task (or driver script) apart from another; null when the heap has no engine.
  static document_once* get_documents(duk_context* ctx);
  static const std::string* get_request(duk_context* ctx);

  // The heap's context (null until the next entry after a fatal error), for tests.
  duk_context* context() const { return ctx_; }

 private:
  enum class step { ok, thrown, fatal };

  // What one entry hands its protected steps and what they give back; a member, so that a
  // jump out of a fatal error leaves nothing behind in the frames it skips.
  struct run_state {
    std::string task;             // heap form
    std::string program;          // heap form
    const char* entry = nullptr;  // "execute" or "validateTask"; null for driver scripts
    bool encode_plain = false;
    std::string type;     // the task's type as text, UTF-8
    std::string request;  // the task as JSON without its spacing, or the driver script and its parameters
    std::string thrown;   // the text of what a step threw, UTF-8
    int error = 0;
    std::string description, result, events;  // UTF-8
    QString script_refusal;  // why the user's script for the type was not run; empty when none was refused
  };

  script_result run_task(const std::string& task, const std::string& scripts_path, const char* entry);
  // The script for state_.type: the user's file, the bundled script or the answer for a
  // type without a script.
  std::string task_script(const std::string& scripts_path);
  // Evaluates state_.program and turns its value into a script_result.
  script_result execute_script_inner();

  bool build_heap();
  [[gnu::noinline]] void drop_heap();
  step run_step(duk_safe_call_function fn);
  [[gnu::noinline]] step call_protected(duk_safe_call_function fn);
  script_result fatal_result() const;

  static duk_ret_t init_heap(duk_context* ctx, void* self);
  static duk_ret_t check_json(duk_context* ctx, void* self);
  static duk_ret_t read_type(duk_context* ctx, void* self);
  static duk_ret_t run_program(duk_context* ctx, void* self);
  static void on_fatal(void* self, const char* message);

  device_base& owner_;
  logger::logger_base& logger_;
  duk_context* ctx_ = nullptr;
  std::jmp_buf* fatal_target_ = nullptr;
  std::string fatal_message_;
  run_state state_;
  // Lives as long as the device: a task after a fatal error of the heap still knows a document
  // whose state was left unknown.
  document_once documents_;
};

}  // namespace ts::driver
