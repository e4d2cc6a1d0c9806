#pragma once

#include <duktape.h>

#include <cstdio>
#include <exception>

namespace ts::driver {
class device_base;
}

// Rules for the natives of the heap. An error of the heap leaves a native with a jump that
// skips C++ destructors, so a native checks its arguments (duk_require_*) before it makes any
// C++ object, does its C++ work inside `guarded`, and raises script errors only after that
// work's objects are gone.
namespace ts::driver::kvit {

// The heap's device; raises an Error when the heap has none.
device_base& device_of(duk_context* ctx);

// A number as a 32-bit integer: truncated toward zero, clamped to the integer range, NaN 0.
int to_int32_clamped(double value);

// Runs `work` (C++ that may throw and may push values) and returns what it returns; an
// exception becomes a script Error once the frames of `work` are gone.
template <typename Work>
duk_ret_t guarded(duk_context* ctx, Work&& work) {
  char failure[256];
  bool failed = false;
  duk_ret_t returned = 0;
  try {
    returned = work();
  } catch (const std::exception& e) {
    std::snprintf(failure, sizeof failure, "%s", e.what());
    failed = true;
  } catch (...) {
    std::snprintf(failure, sizeof failure, "%s", "unknown failure in the driver");
    failed = true;
  }
  if (failed) return duk_error(ctx, DUK_ERR_ERROR, "%s", failure);
  return returned;
}

}  // namespace ts::driver::kvit
