#include "codec/scale_and_round.h"

#include <cmath>

namespace ts::codec {

bool scale_and_round(double value, std::uint32_t factor, std::uint64_t& result) {
  if (!std::isfinite(value) || value < 0.0) {
    return false;
  }
  const double rounded = std::round(value * static_cast<double>(factor));
  // 2^64 is exactly representable; every double below it converts safely.
  if (!(rounded < 18446744073709551616.0)) {
    return false;
  }
  result = static_cast<std::uint64_t>(rounded);
  return true;
}

}  // namespace ts::codec
