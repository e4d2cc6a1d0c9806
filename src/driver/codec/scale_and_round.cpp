#include "codec/scale_and_round.h"

#include <cmath>
#include <string>
#include <utility>

#include "codec/double_to_digits.h"

namespace ts::codec {

namespace {

// The count of decimal places a power of ten moves the point; -1 for any other factor.
int places_of(std::uint32_t factor) {
  int places = 0;
  for (; factor > 1 && factor % 10 == 0; factor /= 10) ++places;
  return factor == 1 ? places : -1;
}

}  // namespace

bool scale_and_round(double value, std::uint32_t factor, std::uint64_t& result) {
  const int places = places_of(factor);
  if (!std::isfinite(value) || value < 0.0 || places < 0) {
    return false;
  }
  // value = 0.d1d2...dn x 10^point; scaled, the first point + places digits stand before the
  // point, and the one after them decides the rounding (the digits have no trailing zeros, so
  // a 5 there is a half or more).
  int point = 0;
  int sign = 0;
  const std::string digits = double_to_digits(value, point, sign);
  const long whole = static_cast<long>(point) + places;
  std::uint64_t units = 0;
  for (long i = 0; i < whole; ++i) {
    const std::uint64_t digit = i < static_cast<long>(digits.size())
                                    ? static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)] - '0')
                                    : 0;
    if (units > (UINT64_MAX - digit) / 10) {
      return false;
    }
    units = units * 10 + digit;
  }
  if (whole >= 0 && whole < static_cast<long>(digits.size()) && digits[static_cast<std::size_t>(whole)] >= '5') {
    if (units == UINT64_MAX) {
      return false;
    }
    ++units;
  }
  result = units;
  return true;
}

bool price_times_quantity(std::uint64_t price, std::uint64_t quantity, std::uint64_t& sum) {
  // With price = a x 1000 + b and quantity = c x 1000 + d, price x quantity / 1000 is
  // a c 1000 + a d + b c + b d / 1000: only the last part is rounded, and no part of a sum
  // that fits 64 bits overflows on the way.
  const std::uint64_t a = price / 1000;
  const std::uint64_t b = price % 1000;
  const std::uint64_t c = quantity / 1000;
  const std::uint64_t d = quantity % 1000;
  std::uint64_t total = (b * d + 500) / 1000;
  std::uint64_t part = 0;
  for (const auto& [x, y] : {std::pair{a, d}, std::pair{b, c}}) {
    if (__builtin_mul_overflow(x, y, &part) || __builtin_add_overflow(total, part, &total)) return false;
  }
  if (__builtin_mul_overflow(a, c, &part) || __builtin_mul_overflow(part, std::uint64_t{1000}, &part) ||
      __builtin_add_overflow(total, part, &total)) {
    return false;
  }
  sum = total;
  return true;
}

}  // namespace ts::codec
