#include "device/scope_timer.h"

#include "common/stdout_line.h"

namespace ts::driver {

void write_trace(const char* name, std::chrono::steady_clock::duration elapsed) {
  const long long ms = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
  // A full or closed stream drops the line instead of holding the driver thread.
  stdout_line(std::string(name) + ": " + std::to_string(ms) + " ms");
}

scope_timer::scope_timer(const std::string& name) : name_(name), started_(std::chrono::steady_clock::now()) {}

scope_timer::~scope_timer() { write_trace(name_.c_str(), std::chrono::steady_clock::now() - started_); }

}  // namespace ts::driver
