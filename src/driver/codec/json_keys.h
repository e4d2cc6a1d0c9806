#pragma once

#include <optional>
#include <string>
#include <string_view>

// Keys of a JSON text. A reader keeps only one of two equal keys of an object (the script heap
// the last), so a task naming its type twice would run the second: such a text is refused
// before any reader takes it.
namespace ts::codec {

// The first key that an object of the JSON text holds twice, its escapes read (a \u escape
// of a surrogate as its three bytes, as the script heap keeps a character past U+FFFF); or
// none. Meant for a text a JSON reader took: one that is no JSON gives any answer.
std::optional<std::string> repeated_key(std::string_view json);

}  // namespace ts::codec
