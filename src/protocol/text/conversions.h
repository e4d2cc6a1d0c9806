#pragma once

// Text conversions between the UTF-8 of our own text and the wide strings of the driver
// interface. They never throw: the result ends at the first input that is not valid.

#include <string>

namespace Protocol::Kvit {

// UTF-8 to wide text: 32-bit units on Linux, UTF-16 on Windows. A byte-order mark is skipped
// when at least one more byte follows it.
std::wstring wstr(const std::string& utf8);
// Wide text to UTF-8 in the shortest form of each code point.
std::string str(const std::wstring& wide);

namespace detail {
// The two unit widths, whichever `wchar_t` is on this platform.
std::u32string utf8_to_utf32(const std::string& utf8);
std::u16string utf8_to_utf16(const std::string& utf8);
std::string utf32_to_utf8(const std::u32string& text);
std::string utf16_to_utf8(const std::u16string& text);
}  // namespace detail

}  // namespace Protocol::Kvit
