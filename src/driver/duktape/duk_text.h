#pragma once

#include <duktape.h>

#include <QString>
#include <string>
#include <string_view>

// Text crossing between the driver (UTF-8, UTF-16 in QString) and the script heap, whose
// strings keep a character above U+FFFF as a pair of surrogates of three bytes each (CESU-8).
namespace ts::driver::duk {

// UTF-8 to the heap's form: each character above U+FFFF becomes its surrogate pair; a byte
// that starts no valid sequence becomes U+FFFD.
std::string to_heap_text(std::string_view utf8);
// The heap's form to UTF-8: a surrogate pair becomes one four-byte character, a lone surrogate
// or an invalid byte U+FFFD.
std::string to_utf8(std::string_view heap_text);

// Pushes UTF-8 text or a QString as a script string.
void push_text(duk_context* ctx, std::string_view utf8);
void push_text(duk_context* ctx, const QString& text);
// The string at idx (no coercion: a value that is not a string gives the empty text).
std::string utf8_at(duk_context* ctx, duk_idx_t idx);
QString qstring_at(duk_context* ctx, duk_idx_t idx);

}  // namespace ts::driver::duk
