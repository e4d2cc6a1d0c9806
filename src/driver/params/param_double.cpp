#include "params/param_double.h"

#include <cmath>
#include <string>

#include "codec/codec_writers.h"
#include "codec/double_to_digits.h"

namespace ts::driver::params {
namespace {

constexpr double two_to_64 = 18446744073709551616.0;

}  // namespace

param_double::param_double(double value) : value_(value) {}

std::uint64_t param_double::to_int() const {
  // Truncation toward zero; what an unsigned 64-bit number cannot hold
  // (NaN, -1 and below, 2^64 and above) gives all bits set.
  if (std::isnan(value_) || value_ <= -1.0 || value_ >= two_to_64) {
    return UINT64_MAX;
  }
  if (value_ < 0.0) {
    return 0;
  }
  return static_cast<std::uint64_t>(value_);
}

bool param_double::to_bool() const {
  return value_ != 0.0;  // NaN too
}

double param_double::to_double() const { return value_; }

QString param_double::to_string() const {
  // printf's %g with 6 significant digits, but independent of the C locale
  // that the host program may have set.
  if (std::isnan(value_)) {
    return std::signbit(value_) ? QStringLiteral("-nan") : QStringLiteral("nan");
  }
  if (std::isinf(value_)) {
    return value_ < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
  }
  if (value_ == 0.0) {
    return std::signbit(value_) ? QStringLiteral("-0") : QStringLiteral("0");
  }
  return QString::number(value_, 'g', 6);
}

std::int64_t param_double::to_int64() const { return static_cast<std::int64_t>(to_int()); }

std::vector<std::uint8_t> param_double::to_bytearray() const {
  // FVLN of the magnitude (the format has no sign) from the shortest digits.
  // A value the format cannot hold exactly gives no bytes: NaN and the
  // infinities, whole numbers whose mantissa exceeds 64 bits (from 2^64 on)
  // and values needing more than 255 decimal places.
  if (!std::isfinite(value_)) {
    return {};
  }
  int point = 0;
  int sign = 0;
  const std::string digits = codec::double_to_digits(value_, point, sign);
  std::uint64_t mantissa = 0;
  for (const char d : digits) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(d - '0');  // at most 17 digits
  }
  const int count = static_cast<int>(digits.size());
  int places = count - point;
  if (places < 0) {
    for (; places < 0; ++places) {
      if (mantissa > UINT64_MAX / 10) {
        return {};
      }
      mantissa *= 10;
    }
  } else if (places > 255) {
    return {};
  }
  std::vector<std::uint8_t> bytes;
  codec::write_fvln(mantissa, static_cast<std::uint8_t>(places), bytes);
  return bytes;
}

}  // namespace ts::driver::params
