#pragma once

// Values in the add-in's log lines. 1C hands over whole documents and texts of any length: one
// of megabytes would make a line of megabytes and rotate every earlier line out of the file. A
// line shows at most log_value_limit bytes of a value, then the value's full length, as the core
// driver writes its own values.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t log_value_limit = 4096;

// The UTF-8 text with its control characters written out, so that it stays one line and shows
// what it holds: \n, \r, \t, and \xHH for the other C0 and C1 controls and DEL.
std::string shown_text(std::string_view text);

// The length of the UTF-8 sequence `lead` starts: 1 for a byte that starts none.
std::size_t utf8_sequence_length(unsigned char lead);

// The text whole when it takes at most log_value_limit bytes; else its first bytes up to the
// limit, cut before a UTF-8 character that would not fit whole, followed by "… (N bytes)".
std::string log_value(std::string_view text);
