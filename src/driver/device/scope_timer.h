#pragma once

#include <chrono>
#include <string>

namespace ts::driver {

// Writes "<name>: <whole ms> ms" as one line to standard output.
void write_trace(const char* name, std::chrono::steady_clock::duration elapsed);

// A trace of how long a scope took: when it ends it writes "<name>: <whole ms> ms" as one line
// to standard output (not to the log).
class scope_timer {
 public:
  explicit scope_timer(const std::string& name);
  ~scope_timer();
  scope_timer(const scope_timer&) = delete;
  scope_timer& operator=(const scope_timer&) = delete;

 private:
  std::string name_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace ts::driver
