#include "codec/double_to_digits.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ts::codec {
namespace {

using big = boost::multiprecision::cpp_int;

big power_of_ten(int exponent) {
  big p = 1;
  big base = 10;
  for (unsigned e = static_cast<unsigned>(exponent); e != 0; e >>= 1) {
    if (e & 1U) {
      p *= base;
    }
    base *= base;
  }
  return p;
}

// Adds one to the last digit, carrying through trailing nines; all nines
// become "1" one decimal place further left.
void round_up(std::string& digits, int& k) {
  while (!digits.empty() && digits.back() == '9') {
    digits.pop_back();
  }
  if (digits.empty()) {
    digits = "1";
    ++k;
  } else {
    ++digits.back();
  }
}

}  // namespace

std::string double_to_digits(double value, int& decimal_point, int& sign) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  sign = static_cast<int>(bits >> 63);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

  if (biased_exponent == 0x7FF) {
    decimal_point = 9999;
    return fraction == 0 ? "Infinity" : "NaN";
  }
  if (biased_exponent == 0 && fraction == 0) {
    decimal_point = 1;
    return "0";
  }

  // |value| = f * 2^e exactly.
  const std::uint64_t f = biased_exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;
  // At a power of two (above the smallest normal exponent) the next double
  // below is half as far away as the next one above.
  const bool closer_below = fraction == 0 && biased_exponent > 1;

  // Work in units of a quarter of the spacing below value so that both half
  // gaps are whole numbers: value = r / s, the interval of doubles that read
  // back as value is (r - m_low, r + m_high) / s, ends excluded.
  const int shift = e - 2;
  big r = f;
  r <<= 2;
  big s = 1;
  big m_low = closer_below ? 1 : 2;
  big m_high = 2;
  if (shift >= 0) {
    r <<= shift;
    m_low <<= shift;
    m_high <<= shift;
  } else {
    s <<= -shift;
  }

  // k with 10^k <= |value| < 10^(k+1); the estimate is off by at most one.
  int k = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  if (k >= 0) {
    s *= power_of_ten(k);
  } else {
    const big scale = power_of_ten(-k);
    r *= scale;
    m_low *= scale;
    m_high *= scale;
  }
  while (r >= s * 10) {
    s *= 10;
    ++k;
  }
  while (r < s) {
    r *= 10;
    m_low *= 10;
    m_high *= 10;
    --k;
  }

  std::string digits;
  for (;;) {
    const big quotient = r / s;
    r -= quotient * s;
    char digit = static_cast<char>('0' + quotient.convert_to<int>());
    const bool low_ok = r < m_low;        // keeping the digit stays inside
    const bool high_ok = r + m_high > s;  // raising the digit stays inside
    if (low_ok && high_ok) {
      // Both stay inside: take the nearer, an exact tie towards the even digit.
      const big twice = r * 2;
      if (twice > s || (twice == s && ((digit - '0') & 1) != 0)) {
        if (digit == '9') {
          digits.push_back('9');
          round_up(digits, k);
          break;
        }
        ++digit;
      }
      digits.push_back(digit);
      break;
    }
    if (low_ok) {
      digits.push_back(digit);
      break;
    }
    if (high_ok) {
      if (digit == '9') {
        digits.push_back('9');
        round_up(digits, k);
      } else {
        digits.push_back(static_cast<char>(digit + 1));
      }
      break;
    }
    digits.push_back(digit);
    r *= 10;
    m_low *= 10;
    m_high *= 10;
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }
  decimal_point = k + 1;
  return digits;
}

}  // namespace ts::codec
