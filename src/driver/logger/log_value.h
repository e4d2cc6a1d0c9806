#pragma once

// Values in log lines. One huge value (a long text, a whole settings text, a file's bytes) must
// make neither a huge line nor a huge copy, and must not rotate every earlier record out of the
// file: a line shows at most log_value_limit bytes of a value, then the value's full length.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::logger {

inline constexpr int log_value_limit = 4096;

// The text with every control character written out, so that it stays on its line and shows
// what it holds: \n, \r, \t, and \xHH (\uHHHH past U+00FF) for the other C0 and C1 controls,
// DEL and the line and paragraph separators U+2028 and U+2029.
QString shown_text(const QString& text);

// shown_text cut to `limit` characters, followed by "… (N characters)" when it was longer, N
// counted in the text as it was given: a refused value quoted in a message box.
QString shown_value(const QString& text, int limit = 64);

// The text whole when its UTF-8 takes at most log_value_limit bytes; else the characters that
// fit followed by "… (N characters)", N counted in UTF-16 units as the caller's text has them.
// Control characters are written out where the line is written (logger_file).
QString log_value(const QString& text);

// The bytes as hex, each byte as two lower-case digits followed by `separator`: whole when that
// takes at most log_value_limit bytes; else the bytes that fit, followed by "… (N bytes)".
// Only the bytes shown are converted.
QString log_hex(const std::vector<std::uint8_t>& bytes, const std::string& separator = " ");

}  // namespace ts::logger
