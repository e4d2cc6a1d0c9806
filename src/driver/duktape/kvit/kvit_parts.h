#pragma once

#include <duktape.h>

#include <vector>

// The families of functions of the driver object, each defined in a file of its own.
namespace ts::driver::kvit {

// A declared argument count: the function sees every argument passed.
constexpr duk_idx_t any_arguments = DUK_VARARGS;

struct function_entry {
  const char* name;
  duk_c_function function;
  duk_idx_t arguments;  // any_arguments, or the count the engine pads and cuts to
};

// Result builders and raising: ok, error, result, raise.
const std::vector<function_entry>& result_functions();
// Driver information, the error state and the log.
const std::vector<function_entry>& state_functions();
// Parameter setters and getters.
const std::vector<function_entry>& param_functions();
// Register bytes to text in the register's own character set.
const std::vector<function_entry>& text_functions();
// The closing of a task's fiscal document, fiscalised once: beginDocument, closeDocument.
const std::vector<function_entry>& document_functions();

// The global class Result.
void define_result_class(duk_context* ctx);
// The constants of the exported interface and IGNORE_IF_EMPTY, on the object at `kvit`.
void define_constants(duk_context* ctx, duk_idx_t kvit);
// One function per device operation, and the functions this driver does not support.
void define_operations(duk_context* ctx, duk_idx_t kvit);

// Pops the value on top into a writable, configurable, non-enumerable property.
void define_hidden(duk_context* ctx, duk_idx_t object, const char* name);
// Defines a native function as such a property; `magic` tells shared natives apart.
void define_function(duk_context* ctx, duk_idx_t object, const function_entry& entry, int magic = 0);

}  // namespace ts::driver::kvit
