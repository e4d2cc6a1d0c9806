/*
 * Builds the script-visible `Kvit` object and supplies the shared means of filling it: hidden
 * property definition, native function binding and number clamping. install runs once per heap,
 * inside the engine's protected set-up step. The natives defined here find their device or log
 * through the heap stash, so they hold no state of their own. They check arguments first and then
 * do the C++ work inside guarded.
 */
#include "duktape/kvit/kvit.h"

#include <QString>
#include <climits>
#include <cmath>

#include "common/version.h"
#include "device/device_base.h"
#include "duktape/duk_text.h"
#include "duktape/engine.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"
#include "logger/log_write.h"

namespace ts::driver::kvit {

device_base& device_of(duk_context* ctx) {
  device_base* device = engine::get_device(ctx);
  // duk_error does not return, so the dereference below is reached only with a device.
  if (device == nullptr) (void)duk_error(ctx, DUK_ERR_ERROR, "the script heap has no device");
  return *device;
}

// Casting a double outside the range of int is undefined in C++, so such values are pinned first:
// 3e9 gives INT_MAX, NaN gives 0, and 2.9 is cut to 2.
int to_int32_clamped(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// Takes the value on top of the stack and pops it.
void define_hidden(duk_context* ctx, duk_idx_t object, const char* name) {
  // Fixed to an absolute index before the push: an object at -2 would otherwise be mistaken for
  // the value once the name lies on top.
  object = duk_normalize_index(ctx, object);
  duk_push_string(ctx, name);
  // duk_def_prop expects the key below the value, so the name is moved under it.
  duk_insert(ctx, -2);
  duk_def_prop(
      ctx, object,
      DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_SET_CONFIGURABLE);
}

void define_function(duk_context* ctx, duk_idx_t object, const function_entry& entry, int magic) {
  object = duk_normalize_index(ctx, object);
  duk_push_c_function(ctx, entry.function, entry.arguments);
  duk_set_magic(ctx, -1, magic);
  define_hidden(ctx, object, entry.name);
}

namespace {

duk_ret_t version(duk_context* ctx) {
  return guarded(ctx, [&] {
    duk_push_string(ctx, version_text().c_str());
    return 1;
  });
}

duk_ret_t get_settings(duk_context* ctx) {
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk::push_text(ctx, device.get_settings());
    return 1;
  });
}

duk_ret_t get_single_setting(duk_context* ctx) {
  device_base& device = device_of(ctx);
  // A value that is not a string raises the script error here, before the lambda has made any
  // QString that a jump would skip.
  duk_require_string(ctx, 0);
  return guarded(ctx, [&] {
    duk::push_text(ctx, device.get_single_setting(duk::qstring_at(ctx, 0)));
    return 1;
  });
}

duk_ret_t error_code(duk_context* ctx) {
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk_push_int(ctx, device.error_code());
    return 1;
  });
}

duk_ret_t error_description(duk_context* ctx) {
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk::push_text(ctx, device.error_description());
    return 1;
  });
}

duk_ret_t reset_error(duk_context* ctx) {
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    device.reset_error();
    return 0;
  });
}

// (tag, level[, message]): what libkvit_log_write writes, on this thread.
duk_ret_t log_write(duk_context* ctx) {
  logger::logger_base* log = engine::get_logger(ctx);
  duk_require_string(ctx, 0);
  const int level = to_int32_clamped(duk_require_number(ctx, 1));
  // Counts the arguments passed: an explicit undefined in third place is a message, and the next
  // check refuses it.
  const bool has_message = duk_get_top(ctx) >= 3;
  if (has_message) duk_require_string(ctx, 2);
  if (log == nullptr) return duk_error(ctx, DUK_ERR_ERROR, "the script heap has no log");
  return guarded(ctx, [&] {
    const QString message = has_message ? duk::qstring_at(ctx, 2) : QString();
    duk_push_int(ctx, logger::write_caller_record(*log, duk::qstring_at(ctx, 0), level, message) ? 0 : -1);
    return 1;
  });
}

// Accepted for scripts written for other drivers; nothing to do here.
duk_ret_t ignored(duk_context*) { return 0; }

}  // namespace

const std::vector<function_entry>& state_functions() {
  static const std::vector<function_entry> functions = {
      {"version", &version, any_arguments},
      {"getSettings", &get_settings, any_arguments},
      {"getSingleSetting", &get_single_setting, 1},
      {"errorCode", &error_code, any_arguments},
      {"errorDescription", &error_description, any_arguments},
      {"resetError", &reset_error, any_arguments},
      {"logWrite", &log_write, any_arguments},
      {"setUserParam", &ignored, 2},
      {"enableAutoCliche", &ignored, any_arguments},
      {"disableAutoCliche", &ignored, any_arguments},
      {"resetParams", &ignored, any_arguments},
  };
  return functions;
}

void install(duk_context* ctx) {
  define_result_class(ctx);
  duk_push_object(ctx);
  const duk_idx_t kvit = duk_get_top_index(ctx);
  define_constants(ctx, kvit);
  // Properties are configurable, so a name defined twice keeps its last definition.
  for (const auto* family :
       {&result_functions(), &state_functions(), &param_functions(), &text_functions(), &document_functions()})
    for (const function_entry& entry : *family) define_function(ctx, kvit, entry);
  define_operations(ctx, kvit);
  // Pops the object, which must be on top again here, and so leaves the stack balanced.
  duk_put_global_string(ctx, "Kvit");
}

}  // namespace ts::driver::kvit
