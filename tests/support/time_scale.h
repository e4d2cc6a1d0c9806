#pragma once

#include <chrono>
#include <cstdlib>

namespace ts::test {

// A test's wait, longer on a loaded machine: TS_TIME_SCALE (1 or more) multiplies it.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds wait) {
  const char* scale = std::getenv("TS_TIME_SCALE");
  const double factor = scale != nullptr ? std::atof(scale) : 1.0;
  return std::chrono::milliseconds(static_cast<long long>(wait.count() * (factor >= 1.0 ? factor : 1.0)));
}

}  // namespace ts::test
