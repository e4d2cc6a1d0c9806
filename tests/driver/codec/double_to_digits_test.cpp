/*
 * The conversion of a double to its shortest decimal digits is tested first on literal rows and
 * then on 20000 generated values against std::to_chars. Where the two disagree, exact rational
 * arithmetic decides: the helpers turn doubles and digit strings into fractions, so no rounding
 * can blur whether a value lies on the end of the rounding interval or inside it. A last helper
 * searches for a shorter string that would also have been valid.
 */
#include "codec/double_to_digits.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ts::codec::double_to_digits;

// The value reads as 0.digits times ten to the power of point: 12.5 is "125" with point 2, and
// 0.05 is "5" with point -1. The sign is 1 for negative values, including -0.0, and point is 9999
// for infinities and NaN.
struct digits_case {
  double value;
  std::string digits;
  int point;
  int sign;
};

void PrintTo(const digits_case& c, std::ostream* os) { *os << c.digits << " e" << c.point; }

class digits_table : public ::testing::TestWithParam<digits_case> {};

TEST_P(digits_table, gives_the_shortest_digits_strictly_inside_the_rounding_interval) {
  const digits_case& c = GetParam();
  // No row expects -7 for either output, so one that was left unset shows up.
  int point = -7;
  int sign = -7;
  EXPECT_EQ(double_to_digits(c.value, point, sign), c.digits);
  EXPECT_EQ(point, c.point);
  EXPECT_EQ(sign, c.sign);
}

const double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(table, digits_table,
                         ::testing::ValuesIn(std::vector<digits_case>{
                             {0.1, "1", 0, 0},
                             {100.0, "1", 3, 0},
                             {1e23, "9999999999999999", 23, 0},  // 1e23 itself lies on the interval's end
                             {12.5, "125", 2, 0},
                             {-12.5, "125", 2, 1},
                             {0.05, "5", -1, 0},
                             {1200.0, "12", 4, 0},
                             {1.0 / 3.0, "3333333333333333", 0, 0},
                             {0.0, "0", 1, 0},
                             {-0.0, "0", 1, 1},
                             {5e-324, "5", -323, 0},                                   // smallest subnormal
                             {2.2250738585072014e-308, "22250738585072014", -307, 0},  // smallest normal
                             {1.7976931348623157e308, "17976931348623157", 309, 0},
                             {9007199254740992.0, "9007199254740992", 16,
                              0},  // 2^53: the gap below is half the gap above
                             {8.41e21, "8409999999999999", 22, 0},
                             {52296637697937184.0, "52296637697937184", 17, 0},
                             {infinity, "Infinity", 9999, 0},
                             {-infinity, "Infinity", 9999, 1},
                             {std::numeric_limits<double>::quiet_NaN(), "NaN", 9999, 0},
                         }));

// Cross-check against std::to_chars, which gives the shortest digits that read
// back, ends of the interval included for an even mantissa. The two agree
// except where those digits fall exactly on an end; there ours must lie
// strictly inside and no shorter string may.
using rational = boost::multiprecision::cpp_rational;
using integer = boost::multiprecision::cpp_int;

// Gives the double as an exact fraction. For 12.5, frexp returns 0.78125 and exponent 4, and the
// result is 0.78125 x 2^53 divided by 2^49.
rational exact(double v) {
  int exponent = 0;
  const double fraction = std::frexp(v, &exponent);
  // A double has at most 53 significant bits, so scaling the fraction by 2^53 gives a whole number
  // and the cast loses nothing.
  rational r{integer(static_cast<std::int64_t>(std::ldexp(fraction, 53)))};
  exponent -= 53;
  const rational power{integer(1) << std::abs(exponent)};
  // The explicit rational gives both branches one type; the operators of this library may return
  // unevaluated expressions of different types.
  return exponent >= 0 ? rational(r * power) : rational(r / power);
}

// Exact value of a digit string under the same point convention: "125" with point 2 has exponent 2
// - 3 = -1, hence 125 / 10 = 12.5.
rational decimal(const std::string& digits, int point) {
  const int exponent = point - static_cast<int>(digits.size());
  integer ten = 1;
  for (int i = 0; i < std::abs(exponent); ++i) {
    ten *= 10;
  }
  const rational mantissa{integer(digits)};
  return exponent >= 0 ? rational(mantissa * rational(ten)) : rational(mantissa / rational(ten));
}

// Brings the library's output into the form of the code under test: 12.5 is printed as 1.25e+01,
// which becomes "125" with point 2.
std::string to_chars_digits(double v, int& point) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
  // to_chars writes no terminating zero, so the returned end pointer must bound the string.
  const std::string s(text, end);
  const auto e = s.find('e');
  std::string digits;
  for (const char c : s.substr(0, e)) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
  }
  // One is added because scientific form has one digit before the decimal point, while the
  // convention here has none.
  point = std::stoi(s.substr(e + 1)) + 1;
  return digits;
}

// Trying one digit fewer covers all smaller lengths, because a still shorter string equals one of
// this length padded with zeros, and such candidates are not excluded.
bool some_shorter_string_inside(std::size_t length, int point, const rational& low, const rational& high,
                                const rational& value) {
  if (length < 2) {
    return false;
  }
  const int shorter = static_cast<int>(length) - 1;
  integer limit = 1;
  for (int i = 0; i < shorter; ++i) {
    limit *= 10;
  }
  // The next higher point is tried as well, since rounding up can carry into a new leading digit,
  // as from 99 to 100.
  for (int p = point; p <= point + 1; ++p) {
    // The unit is the weight of the last digit, 10^(p - shorter). With two digits and point 2 it
    // is 1.
    const rational unit = decimal("1", p - shorter + 1);
    const rational q = value / unit;
    const integer below = boost::multiprecision::numerator(q) / boost::multiprecision::denominator(q);
    // The value lies inside the interval, so if some multiple of the unit does too, one of the two
    // multiples around the value does. The range goes one further on each side.
    for (integer m = below - 1; m <= below + 2; ++m) {
      const rational candidate = rational(m) * unit;
      if (m > 0 && m < limit && candidate > low && candidate < high) {
        return true;
      }
    }
  }
  return false;
}

TEST(double_to_digits_test, agrees_with_shortest_round_trip_except_on_interval_ends) {
  // The fixed seed makes each run test the same values, so a failure can be repeated.
  std::mt19937_64 random(20240601);
  int differing = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = 0;
    if (i % 2 == 0) {
      // Clearing the top bit makes the value non-negative. The other bits cover the whole range of
      // exponents, so infinities and NaNs turn up and are skipped below.
      const std::uint64_t bits = random() & ~(std::uint64_t{1} << 63);
      std::memcpy(&v, &bits, sizeof v);
    } else {
      // Large whole numbers, where the interval ends often fall on round decimals.
      v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 40));
    }
    if (!std::isfinite(v) || v == 0.0) {
      continue;
    }
    int point = 0;
    int sign = 0;
    const std::string ours = double_to_digits(v, point, sign);
    int their_point = 0;
    const std::string theirs = to_chars_digits(v, their_point);
    if (ours == theirs && point == their_point) {
      continue;
    }
    ++differing;
    const rational x = exact(v);
    const rational high = (exact(std::nextafter(v, infinity)) + x) / 2;
    // Each side gets its own midpoint because at a power of two the gap below is half the gap
    // above.
    const rational low = (exact(std::nextafter(v, 0.0)) + x) / 2;
    const rational their_value = decimal(theirs, their_point);
    // A disagreement is tolerated only when the library's digits name an end exactly; any other
    // difference is an error in one of the two.
    ASSERT_TRUE(their_value == high || their_value == low) << v;
    const rational our_value = decimal(ours, point);
    ASSERT_TRUE(our_value > low && our_value < high) << v;
    ASSERT_FALSE(some_shorter_string_inside(ours.size(), point, low, high, x)) << v;
    // A trailing zero would mean that the same value has a shorter spelling.
    ASSERT_NE(ours.back(), '0') << v;
  }
  EXPECT_GT(differing, 0);  // the sample does reach interval ends
}

}  // namespace
