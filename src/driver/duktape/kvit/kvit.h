#pragma once

#include <duktape.h>

namespace ts::driver::kvit {

// Defines the global class `Result` and the global driver object `Kvit`: the constants of the
// exported interface, result builders, parameter setters and getters, and one function per
// device operation. Every property of `Kvit` is writable, configurable and not enumerable.
// The value stack is left as it was; raises a script error when it cannot.
void install(duk_context* ctx);

}  // namespace ts::driver::kvit
