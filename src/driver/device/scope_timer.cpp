#include "device/scope_timer.h"

#include <cstdio>

namespace ts::driver {

void write_trace(const char* name, std::chrono::steady_clock::duration elapsed) {
  const long long ms = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
  // One write per line, so that lines of other threads never cut into it; a closed stream is
  // ignored.
  const std::string line = std::string(name) + ": " + std::to_string(ms) + " ms\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

scope_timer::scope_timer(const std::string& name) : name_(name), started_(std::chrono::steady_clock::now()) {}

scope_timer::~scope_timer() { write_trace(name_.c_str(), std::chrono::steady_clock::now() - started_); }

}  // namespace ts::driver
