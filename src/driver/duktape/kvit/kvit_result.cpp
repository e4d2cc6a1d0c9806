// The class Result and the functions that build task answers.
#include <QString>

#include "device/device_base.h"
#include "dictionary/error.h"
#include "duktape/duk_text.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"

namespace ts::driver::kvit {

namespace {

// The getter of isError: the object's error, which must be a number, is not 0.
duk_ret_t is_error(duk_context* ctx) {
  // Evaluated at each read, so it follows a later change of `error`. A text in that property
  // raises a TypeError, and 0.5 counts as no error because it is truncated to 0 first.
  duk_push_this(ctx);
  duk_get_prop_string(ctx, -1, "error");
  duk_push_boolean(ctx, to_int32_clamped(duk_require_number(ctx, -1)) != 0);
  return 1;
}

duk_ret_t result_constructor(duk_context* ctx) {
  if (!duk_is_constructor_call(ctx)) return duk_type_error(ctx, "Result is a constructor: use new Result()");
  duk_push_this(ctx);
  const duk_idx_t self = duk_get_top_index(ctx);
  // Takes the value on top of the stack. The name is pushed above it and then moved below, as
  // duk_def_prop expects the key under the value; both are popped, and the property is writable,
  // enumerable and configurable.
  const auto put = [&](const char* name) {
    duk_push_string(ctx, name);
    duk_insert(ctx, -2);
    duk_def_prop(ctx, self, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC);
  };
  duk_push_int(ctx, 0);
  put("error");
  duk_push_string(ctx, "Ошибок нет");
  put("errorDescription");
  duk_push_object(ctx);
  put("result");
  duk_push_object(ctx);
  put("events");
  duk_push_string(ctx, "isError");
  duk_push_c_function(ctx, &is_error, 0);
  // Not enumerable, so JSON.stringify leaves isError out of an answer. With no setter and not
  // configurable, it cannot be overwritten or deleted on the instance.
  duk_def_prop(ctx, self, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_CLEAR_CONFIGURABLE);
  // Returning no value from a constructor call makes the engine hand back the new instance.
  return 0;
}

// A new Result from the global class, whatever a script made of it.
duk_idx_t new_result(duk_context* ctx) {
  duk_eval_string(ctx, "new Result()");
  return duk_get_top_index(ctx);
}

// The arguments at `first` and `first + 1`, when given, become result and events.
void put_result_and_events(duk_context* ctx, duk_idx_t result, duk_idx_t arguments, duk_idx_t first) {
  // `arguments` is the count taken before the Result was pushed, since the stack has grown by now.
  // The count alone decides: an undefined passed explicitly replaces the default object.
  if (arguments > first) {
    duk_dup(ctx, first);
    duk_put_prop_string(ctx, result, "result");
  }
  if (arguments > first + 1) {
    duk_dup(ctx, first + 1);
    duk_put_prop_string(ctx, result, "events");
  }
}

duk_ret_t ok(duk_context* ctx) {
  // Must precede new_result, whose push would otherwise be counted as one more argument.
  const duk_idx_t arguments = duk_get_top(ctx);
  const duk_idx_t result = new_result(ctx);
  put_result_and_events(ctx, result, arguments, 0);
  duk_dup(ctx, result);
  return 1;
}

duk_ret_t error(duk_context* ctx) {
  device_base& device = device_of(ctx);
  const duk_idx_t arguments = duk_get_top(ctx);
  const duk_idx_t result = new_result(ctx);
  guarded(ctx, [&] {
    // The code goes below the description, so the two stores after this block pop them in the
    // opposite order, description first.
    duk_push_int(ctx, device.error_code());
    duk::push_text(ctx, device.error_description());
    return 0;
  });
  duk_put_prop_string(ctx, result, "errorDescription");
  duk_put_prop_string(ctx, result, "error");
  put_result_and_events(ctx, result, arguments, 0);
  duk_dup(ctx, result);
  return 1;
}

// (code[, description[, result[, events]]])
duk_ret_t result(duk_context* ctx) {
  const duk_idx_t arguments = duk_get_top(ctx);
  // Both argument checks come before anything is built. A code of 0.7 is truncated to 0 and means
  // no error.
  const int code = to_int32_clamped(duk_require_number(ctx, 0));
  if (arguments >= 2) duk_require_string(ctx, 1);
  const duk_idx_t answer = new_result(ctx);
  duk_push_int(ctx, code);
  duk_put_prop_string(ctx, answer, "error");
  // With a code alone the dictionary supplies the description; otherwise the caller's text,
  // already checked to be a string, is used.
  if (arguments == 1)
    guarded(ctx, [&] {
      duk::push_text(ctx, error::description(static_cast<std::int64_t>(code)));
      return 0;
    });
  else
    duk_dup(ctx, 1);
  duk_put_prop_string(ctx, answer, "errorDescription");
  // Result and events start at the third argument here, after the code and description.
  put_result_and_events(ctx, answer, arguments, 2);
  duk_dup(ctx, answer);
  return 1;
}

// Throws the device's error description as a TypeError while an error is pending.
duk_ret_t raise(duk_context* ctx) {
  device_base& device = device_of(ctx);
  bool pending = false;
  guarded(ctx, [&] {
    // The code and text are read in one step and the text is copied to the script's stack, so no
    // C++ string is alive when the throw below jumps out.
    pending = device.error_code() != 0;
    if (pending) duk::push_text(ctx, device.error_description());
    return 0;
  });
  // With no error pending the script just gets undefined, so raise can be called after any
  // operation.
  if (!pending) return 0;
  // The description is passed as an argument, not as the format, so a percent sign in it is
  // printed as it is.
  duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "%s", duk_get_string(ctx, -1));
  return duk_throw(ctx);
}

}  // namespace

void define_result_class(duk_context* ctx) {
  // The function stays on the stack while its prototype is attached, and storing it as a global
  // pops it, leaving the stack balanced. Instances inherit from that empty object; their
  // properties are all set by the constructor.
  duk_push_c_function(ctx, &result_constructor, 0);
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "prototype");
  duk_put_global_string(ctx, "Result");
}

const std::vector<function_entry>& result_functions() {
  static const std::vector<function_entry> functions = {
      {"ok", &ok, any_arguments},
      {"error", &error, any_arguments},
      {"result", &result, any_arguments},
      {"raise", &raise, any_arguments},
  };
  return functions;
}

}  // namespace ts::driver::kvit
