#pragma once

#include <cstdint>
#include <string>

namespace ts {

// Writes one line (the line end added) on standard output without ever waiting for it: a
// standard output that cannot take the line at once (a pipe nobody reads, a stopped terminal,
// a reader that has gone) drops it and counts it. Any thread may write; lines never cut into
// each other.
void stdout_line(const std::string& text);
void stdout_line(const char* text);

// The lines dropped in this process so far.
std::uint64_t stdout_lines_dropped();
// True while the last line was dropped: standard output is still blocked.
bool stdout_blocked();

}  // namespace ts
