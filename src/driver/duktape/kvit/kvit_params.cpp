// Parameter setters and getters: script values to driver parameter values and back.
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/device_base.h"
#include "duktape/duk_text.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"

namespace ts::driver::kvit {

namespace {

// Absolute stack positions of the script's arguments. The flags slot exists only when setParam was
// given three arguments, so its count is checked before that slot is read.
constexpr duk_idx_t id_index = 0, value_index = 1, flags_index = 2;
// The largest time value a Date holds, in milliseconds either side of 1970.
constexpr double date_limit_ms = 8.64e15;

// A non-number raises a TypeError instead of being converted, so the string "5" is no id.
// Fractions are dropped and large values clamped: 1.9 gives 1 and 3e9 gives 2147483647.
int param_id(duk_context* ctx) { return to_int32_clamped(duk_require_number(ctx, id_index)); }

// The constructor is looked up at each call, so a script that replaces the global changes the
// answer. `idx` must be an absolute index, because the push would shift the meaning of a negative
// one. The stack is left as it was found.
bool is_instance_of_global(duk_context* ctx, duk_idx_t idx, const char* constructor) {
  duk_get_global_string(ctx, constructor);
  const bool is = duk_instanceof(ctx, idx, -1) != 0;
  duk_pop(ctx);
  return is;
}

// Sets nothing when flags are given, else refuses the value.
duk_ret_t unsupported_value(duk_context* ctx, int flags) {
  // Returning 0 gives the script undefined and leaves the parameter as it was. The raise in the
  // other case does not come back.
  if (flags != 0) return 0;
  return duk_type_error(ctx, "Неподдерживаемый тип параметра!");
}

duk_ret_t set_number(duk_context* ctx, device_base& device, int id) {
  const double value = duk_get_number(ctx, value_index);
  double whole = 0.0;
  // An infinite value has a zero fraction and so counts as integral here, but the range test below
  // turns it away; NaN is excluded outright. Both end up in the double setter.
  const bool integral = !std::isnan(value) && std::modf(value, &whole) == 0.0;
  // A whole number the 32-bit setter cannot hold keeps its value as a double, so that an
  // amount of -100 or 1e10 is refused rather than sent as 4294967295; integer readers still
  // see all bits set.
  const bool fits = integral && value >= 0.0 && value < 4294967296.0;
  return guarded(ctx, [&] {
    // Going through the unsigned type keeps the 32 bits of values above the signed maximum:
    // 3000000000 is stored as -1294967296 and 4294967295 as -1.
    if (fits)
      device.set_param_int(id, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    else
      device.set_param_double(id, value);
    return 0;
  });
}

duk_ret_t set_date(duk_context* ctx, device_base& device, int id, int flags) {
  duk_push_string(ctx, "getTime");
  // A protected call, since a script may have overridden getTime with something that throws.
  // Either the result or the error replaces the key on top of the stack.
  if (duk_pcall_prop(ctx, value_index, 0) != DUK_EXEC_SUCCESS) {
    // The safe conversion cannot throw in turn, and the text stays valid while it lies on the
    // stack.
    duk_push_error_object(ctx, DUK_ERR_TYPE_ERROR, "error: %s", duk_safe_to_string(ctx, -1));
    return duk_throw(ctx);
  }
  // A getTime that returns something other than a number is treated like an invalid date, so one
  // test below handles both.
  const double ms = duk_is_number(ctx, -1) ? duk_get_number(ctx, -1) : NAN;
  // This has to come before the cast to an integer, which is undefined for NaN, infinities and
  // values out of range.
  if (!std::isfinite(ms) || std::fabs(ms) > date_limit_ms) {
    if (flags != 0) return 0;
    return duk_type_error(ctx, "error: Invalid Date");
  }
  // The fraction of a second is dropped, so 1999 ms gives 1 and -1500 ms gives -1.
  const std::int64_t seconds = static_cast<std::int64_t>(ms) / 1000;  // toward zero
  return guarded(ctx, [&] {
    device.set_param_datetime(id, seconds);
    return 0;
  });
}

duk_ret_t set_bytes(duk_context* ctx, device_base& device, int id, int flags) {
  duk_size_t size = 0;
  // The pointer may be null for an empty array. Zeroing the size then makes the range below empty,
  // and without flags an empty array is still set.
  const auto* data = static_cast<const std::uint8_t*>(duk_get_buffer_data(ctx, value_index, &size));
  if (data == nullptr) size = 0;
  if (size == 0 && flags != 0) return 0;
  return guarded(ctx, [&] {
    // The copy is made inside `guarded`, so running out of memory becomes a script Error and the
    // vector is gone before it is raised.
    device.set_param_bytearray(id, std::vector<std::uint8_t>(data, data + size));
    return 0;
  });
}

// The value at index 1 by its script type, to one of the device's six setters.
duk_ret_t set_value(duk_context* ctx, int flags) {
  // The id is checked before the device is looked up, so a wrong id is reported first.
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  // Null, undefined and plain buffers fall to the default branch; arrays are objects and are
  // refused there. Only empty strings, empty byte arrays, invalid dates and unsupported types heed
  // the flags: false and 0 are real values and are set regardless.
  switch (duk_get_type(ctx, value_index)) {
    case DUK_TYPE_BOOLEAN: {
      const bool value = duk_get_boolean(ctx, value_index) != 0;
      return guarded(ctx, [&] {
        device.set_param_bool(id, value);
        return 0;
      });
    }
    case DUK_TYPE_NUMBER:
      return set_number(ctx, device, id);
    case DUK_TYPE_STRING: {
      duk_size_t length = 0;
      // Read for the length alone; the text itself is converted later, where a failure can be
      // caught.
      duk_get_lstring(ctx, value_index, &length);
      if (length == 0 && flags != 0) return 0;
      return guarded(ctx, [&] {
        device.set_param_str(id, duk::qstring_at(ctx, value_index));
        return 0;
      });
    }
    case DUK_TYPE_OBJECT:
      if (is_instance_of_global(ctx, value_index, "Date")) return set_date(ctx, device, id, flags);
      if (is_instance_of_global(ctx, value_index, "Uint8Array")) return set_bytes(ctx, device, id, flags);
      return unsupported_value(ctx, flags);
    default:
      return unsupported_value(ctx, flags);
  }
}

// (id, value[, flags])
duk_ret_t set_param(duk_context* ctx) {
  // Registered with any_arguments so that the real count is visible; a fixed count would hide a
  // missing value behind undefined.
  const duk_idx_t arguments = duk_get_top(ctx);
  if (arguments < 2 || arguments > 3)
    return duk_type_error(ctx, "setParam не может принимать менее 2-х или более 3-х аргументов!");
  // Only a number counts as flags: true is no flag.
  const int flags =
      arguments == 3 && duk_is_number(ctx, flags_index) ? to_int32_clamped(duk_get_number(ctx, flags_index)) : 0;
  return set_value(ctx, flags);
}

// Registered with two arguments, so a missing value arrives as undefined and is refused, while an
// empty string is set as such.
duk_ret_t set_non_printable_param(duk_context* ctx) { return set_value(ctx, 0); }

// The getters share this order: read the id, find the device, both of which may raise, and only
// then enter `guarded` to call the device and push.
duk_ret_t get_param_int(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk_push_int(ctx, device.get_param_int(id));
    return 1;
  });
}

duk_ret_t get_param_double(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk_push_number(ctx, device.get_param_double(id));
    return 1;
  });
}

duk_ret_t get_param_bool(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk_push_boolean(ctx, device.get_param_bool(id));
    return 1;
  });
}

duk_ret_t get_param_string(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  return guarded(ctx, [&] {
    duk::push_text(ctx, device.get_param_str(id));
    return 1;
  });
}

// A Date whose UTC fields are the parameter's fields.
duk_ret_t get_param_date_time(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  std::int64_t seconds = 0;
  // Only a plain integer is carried out of `guarded`; the Date is built afterwards, since looking
  // up and running the constructor may run script code.
  guarded(ctx, [&] {
    seconds = device.get_param_datetime(id);
    return 0;
  });
  duk_get_global_string(ctx, "Date");
  // Date counts milliseconds: 86400 seconds become 86400000, the start of 2 January 1970 in UTC.
  duk_push_number(ctx, static_cast<double>(seconds) * 1000.0);
  duk_pnew(ctx, 1);  // a failure is handed back as it is
  return 1;
}

duk_ret_t get_param_byte_array(duk_context* ctx) {
  const int id = param_id(ctx);
  device_base& device = device_of(ctx);
  duk_size_t size = 0;
  guarded(ctx, [&] {
    const std::vector<std::uint8_t> bytes = device.get_param_bytearray(id);
    size = bytes.size();
    // The heap owns this buffer, so the bytes outlive the vector they are copied from. The copy is
    // skipped for size 0, when the vector's pointer may be null.
    void* buffer = duk_push_fixed_buffer(ctx, size);
    if (size != 0) std::memcpy(buffer, bytes.data(), size);
    return 0;
  });
  // Wraps the whole buffer, still on top of the stack, in a Uint8Array without copying it again.
  duk_push_buffer_object(ctx, -1, 0, size, DUK_BUFOBJ_UINT8ARRAY);
  return 1;
}

}  // namespace

// Built at the first call and kept, so the reference handed out stays valid for later callers.
const std::vector<function_entry>& param_functions() {
  static const std::vector<function_entry> functions = {
      {"setParam", &set_param, any_arguments},
      {"setNonPrintableParam", &set_non_printable_param, 2},
      {"getParamInt", &get_param_int, 1},
      {"getParamDouble", &get_param_double, 1},
      {"getParamBool", &get_param_bool, 1},
      {"getParamString", &get_param_string, 1},
      {"getParamDateTime", &get_param_date_time, 1},
      {"getParamByteArray", &get_param_byte_array, 1},
  };
  return functions;
}

}  // namespace ts::driver::kvit
