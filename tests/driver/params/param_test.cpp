/*
 * Checks how the parameter kinds convert to an unsigned and a signed integer, a bool, a double,
 * text and bytes. One parameterized test builds the parameter from a table row and compares the
 * six results with the row; each kind supplies its own table. Expected values are written out by
 * hand rather than computed, so the tables also serve as the reference for rounding, overflow and
 * byte order. A separate test compares the text of doubles with printf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "params/param_bool.h"
#include "params/param_bytearray.h"
#include "params/param_datetime.h"
#include "params/param_double.h"
#include "params/param_int.h"
#include "params/param_string.h"
#include "support/hex.h"

namespace {

using namespace ts::driver::params;
using bytes = std::vector<std::uint8_t>;
using ts::test::hex;

// One row per value: what each of the six conversions gives.
struct conversion_case {
  // Also becomes the end of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its table.
  std::string name;
  // A factory rather than an object, since rows are copied into the test suite and a unique_ptr
  // cannot be copied.
  std::function<std::unique_ptr<param>()> make;
  std::uint64_t to_int;
  bool to_bool;
  double to_double;
  const char* to_string;
  std::int64_t to_int64;
  // Whole numbers come lowest byte first with the high zero bytes dropped, but at least one byte
  // stays: 300 is 0x012C and gives 2C 01, while 0 gives 00.
  bytes to_bytearray;
};

// googletest finds this by its name and uses it in failure messages; without it the row would be
// printed as raw bytes.
void PrintTo(const conversion_case& c, std::ostream* os) { *os << c.name; }

class conversions : public ::testing::TestWithParam<conversion_case> {};

TEST_P(conversions, follow_the_table_of_kinds) {
  const conversion_case& c = GetParam();
  // Held by the base type, so the conversions are called the way code that does not know the kind
  // calls them.
  const std::unique_ptr<param> p = c.make();
  EXPECT_EQ(p->to_int(), c.to_int);
  EXPECT_EQ(p->to_bool(), c.to_bool);
  // NaN is not equal to itself, so EXPECT_EQ could never pass for it.
  if (std::isnan(c.to_double)) {
    EXPECT_TRUE(std::isnan(p->to_double()));
  } else {
    EXPECT_EQ(p->to_double(), c.to_double);
    // -0.0 == 0.0 is true, so the sign is compared on its own; the negative_zero row depends on
    // this.
    EXPECT_EQ(std::signbit(p->to_double()), std::signbit(c.to_double));
  }
  EXPECT_EQ(p->to_string(), QString::fromUtf8(c.to_string));
  EXPECT_EQ(p->to_int64(), c.to_int64);
  EXPECT_EQ(p->to_bytearray(), c.to_bytearray);
}

// Kind is named by the caller and Value is deduced, so the literal's type matters: the integer
// rows spell out uint64_t or int64_t. The value is captured by copy and outlives the table's
// construction.
template <typename Kind, typename Value>
std::function<std::unique_ptr<param>()> make(Value v) {
  return [v] { return std::make_unique<Kind>(v); };
}

// Expected from to_int() both for -1 and for doubles that have no place in 64 unsigned bits; read
// as signed it is -1.
const std::uint64_t all_bits = UINT64_MAX;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The largest value, 2^64 - 1, has no exact double and rounds up to 2^64, hence the expected
// 18446744073709551616.0.
INSTANTIATE_TEST_SUITE_P(ints, conversions,
                         ::testing::ValuesIn(std::vector<conversion_case>{
                             {"zero", make<param_int>(std::uint64_t{0}), 0, false, 0.0, "0", 0, hex("00")},
                             {"v256", make<param_int>(std::uint64_t{256}), 256, true, 256.0, "256", 256, hex("00 01")},
                             {"v300", make<param_int>(std::uint64_t{300}), 300, true, 300.0, "300", 300, hex("2C 01")},
                             {"largest", make<param_int>(all_bits), all_bits, true, 18446744073709551616.0,
                              "18446744073709551615", -1, hex("FF FF FF FF FF FF FF FF")},
                         }),
                         [](const auto& info) { return info.param.name; });

// Seconds counted from 1970 and shown without a time zone shift: 1704067199 is 0x6592007F and
// gives 7F 00 92 65. A time before the epoch is negative and keeps all eight bytes.
INSTANTIATE_TEST_SUITE_P(datetimes, conversions,
                         ::testing::ValuesIn(std::vector<conversion_case>{
                             {"epoch", make<param_datetime>(std::int64_t{0}), 0, false, 0.0, "1970.01.01 00:00:00", 0,
                              hex("00")},
                             {"end_of_2023", make<param_datetime>(std::int64_t{1704067199}), 1704067199, true,
                              1704067199.0, "2023.12.31 23:59:59", 1704067199, hex("7F 00 92 65")},
                             {"before_the_epoch", make<param_datetime>(std::int64_t{-1}), all_bits, true, -1.0,
                              "1969.12.31 23:59:59", -1, hex("FF FF FF FF FF FF FF FF")},
                         }),
                         [](const auto& info) { return info.param.name; });

// The text is the digit 1 or 0, not a word.
INSTANTIATE_TEST_SUITE_P(bools, conversions,
                         ::testing::ValuesIn(std::vector<conversion_case>{
                             {"yes", make<param_bool>(true), 1, true, 1.0, "1", 1, hex("01")},
                             {"no", make<param_bool>(false), 0, false, 0.0, "0", 0, hex("00")},
                         }),
                         [](const auto& info) { return info.param.name; });

// The byte form is the number of decimal places, then the digits as an integer, lowest byte first:
// 12.5 is 1 place and 125, so 01 7D; 1200 is 0 places and 0x04B0, so 00 B0 04. It is empty when
// the places do not fit one byte (5e-324 needs 324), when the digits do not fit 64 bits, or for
// NaN and infinities. As integers, -0.5 truncates to 0, but -1, -3.7, 2^64 and NaN give all bits
// set. The bool is false only for the two zeros.
INSTANTIATE_TEST_SUITE_P(
    doubles, conversions,
    ::testing::ValuesIn(std::vector<conversion_case>{
        {"v12_5", make<param_double>(12.5), 12, true, 12.5, "12.5", 12, hex("01 7D")},
        {"v2", make<param_double>(2.0), 2, true, 2.0, "2", 2, hex("00 02")},
        {"v0_05", make<param_double>(0.05), 0, true, 0.05, "0.05", 0, hex("02 05")},
        {"v10", make<param_double>(10.0), 10, true, 10.0, "10", 10, hex("00 0A")},
        {"v100", make<param_double>(100.0), 100, true, 100.0, "100", 100, hex("00 64")},
        {"v1200", make<param_double>(1200.0), 1200, true, 1200.0, "1200", 1200, hex("00 B0 04")},
        {"million", make<param_double>(1000000.0), 1000000, true, 1000000.0, "1e+06", 1000000, hex("00 40 42 0F")},
        {"third", make<param_double>(1.0 / 3.0), 0, true, 1.0 / 3.0, "0.333333", 0, hex("10 55 55 40 25 A6 D7 0B")},
        {"zero", make<param_double>(0.0), 0, false, 0.0, "0", 0, hex("00 00")},
        {"negative_zero", make<param_double>(-0.0), 0, false, -0.0, "-0", 0, hex("00 00")},
        // Truncation toward zero into 64 unsigned bits; the byte form has no sign.
        {"minus_3_7", make<param_double>(-3.7), all_bits, true, -3.7, "-3.7", -1, hex("01 25")},
        {"minus_1", make<param_double>(-1.0), all_bits, true, -1.0, "-1", -1, hex("00 01")},
        {"minus_0_5", make<param_double>(-0.5), 0, true, -0.5, "-0.5", 0, hex("01 05")},
        // Digits 1844674407370955 and four zeros still fit 64 bits.
        {"largest_below_2_64", make<param_double>(18446744073709549568.0), 18446744073709549568ULL, true,
         18446744073709549568.0, "1.84467e+19", -2048, hex("00 B0 F9 FF FF FF FF FF FF")},
        {"v1e19", make<param_double>(1e19), 10000000000000000000ULL, true, 1e19, "1e+19",
         static_cast<std::int64_t>(10000000000000000000ULL), hex("00 00 00 E8 89 04 23 C7 8A")},
        // Digits 18446744073709552 and three zeros do not.
        {"v2_64", make<param_double>(18446744073709551616.0), all_bits, true, 18446744073709551616.0, "1.84467e+19", -1,
         bytes{}},
        {"tiny_with_251_places", make<param_double>(1.5e-250), 0, true, 1.5e-250, "1.5e-250", 0, hex("FB 0F")},
        {"smallest_subnormal", make<param_double>(5e-324), 0, true, 5e-324, "4.94066e-324", 0, bytes{}},
        {"nan", make<param_double>(nan), all_bits, true, nan, "nan", -1, bytes{}},
        {"infinity", make<param_double>(inf), all_bits, true, inf, "inf", -1, bytes{}},
        {"minus_infinity", make<param_double>(-inf), all_bits, true, -inf, "-inf", -1, bytes{}},
    }),
    [](const auto& info) { return info.param.name; });

// The text is parsed anew for each target, so the results of one row may disagree. "-5" is no
// unsigned integer and gives 0, yet its bool is true and its double -5. The bool goes by a 32-bit
// signed range, so 2147483648 gives false. "12.5e-1" works only as a double. A failed parse gives
// 0, and the byte form is empty in these rows.
INSTANTIATE_TEST_SUITE_P(
    strings, conversions,
    ::testing::ValuesIn(std::vector<conversion_case>{
        {"not_a_number", make<param_string>(QString("abc")), 0, false, 0.0, "abc", 0, bytes{}},
        {"true_is_no_number", make<param_string>(QString("true")), 0, false, 0.0, "true", 0, bytes{}},
        {"two", make<param_string>(QString("2")), 2, true, 2.0, "2", 2, bytes{}},
        {"zero", make<param_string>(QString("0")), 0, false, 0.0, "0", 0, bytes{}},
        {"empty", make<param_string>(QString()), 0, false, 0.0, "", 0, bytes{}},
        {"negative", make<param_string>(QString("-5")), 0, true, -5.0, "-5", 0, bytes{}},
        {"largest", make<param_string>(QString("18446744073709551615")), all_bits, false, 18446744073709551616.0,
         "18446744073709551615", -1, bytes{}},
        {"beyond_64_bits", make<param_string>(QString("18446744073709551616")), 0, false, 18446744073709551616.0,
         "18446744073709551616", 0, bytes{}},
        {"beyond_32_bits_is_no_bool", make<param_string>(QString("2147483648")), 2147483648ULL, false, 2147483648.0,
         "2147483648", 2147483648LL, bytes{}},
        {"exponent", make<param_string>(QString("12.5e-1")), 0, false, 1.25, "12.5e-1", 0, bytes{}},
        {"comma_is_no_separator", make<param_string>(QString("1,5")), 0, false, 0.0, "1,5", 0, bytes{}},
        {"nan_is_no_decimal", make<param_string>(QString("nan")), 0, false, 0.0, "nan", 0, bytes{}},
        {"inf_is_no_decimal", make<param_string>(QString("-inf")), 0, false, 0.0, "-inf", 0, bytes{}},
        {"overflow", make<param_string>(QString("1e999")), 0, false, 0.0, "1e999", 0, bytes{}},
        {"cyrillic_text", make<param_string>(QString::fromUtf8("Чек")), 0, false, 0.0, "Чек", 0, bytes{}},
    }),
    [](const auto& info) { return info.param.name; });

// Integers read the bytes lowest first: 00 05 is 0x0500. The double takes the first byte as
// decimal places and the rest as the digits: 02 39 30 is 0x3039 = 12345 with 2 places, so 123.45.
// A single byte has no digits and gives 0.0. In the text a space follows each byte, the last one
// too.
INSTANTIATE_TEST_SUITE_P(
    bytearrays, conversions,
    ::testing::ValuesIn(std::vector<conversion_case>{
        {"empty", make<param_bytearray>(bytes{}), 0, false, 0.0, "", 0, bytes{}},
        {"one_byte", make<param_bytearray>(hex("05")), 5, true, 0.0, "05 ", 5, hex("05")},
        {"whole_fvln", make<param_bytearray>(hex("00 05")), 0x0500, true, 5.0, "00 05 ", 0x0500, hex("00 05")},
        {"fvln_123_45", make<param_bytearray>(hex("02 39 30")), 0x303902, true, 123.45, "02 39 30 ", 0x303902,
         hex("02 39 30")},
        {"fvln_12_5", make<param_bytearray>(hex("01 7D")), 0x7D01, true, 12.5, "01 7d ", 0x7D01, hex("01 7D")},
        {"hex_is_lower_case", make<param_bytearray>(hex("01 AB")), 0xAB01, true, 17.1, "01 ab ", 0xAB01, hex("01 AB")},
        // Integers take the first 4 (8) bytes, the FVLN mantissa at most 8 bytes.
        {"nine_bytes", make<param_bytearray>(hex("01 02 03 04 05 06 07 08 09")), 0x04030201, true,
         650777868590383874.0 / 10.0, "01 02 03 04 05 06 07 08 09 ", 0x0807060504030201,
         hex("01 02 03 04 05 06 07 08 09")},
    }),
    [](const auto& info) { return info.param.name; });

// The double's text is printf's %g with 6 significant digits; printf itself,
// in the C locale of this test, is the reference.
TEST(param_double_text, matches_printf_g) {
  // Chosen around the points where %g changes to an exponent: 999999 stays plain, while 999999.5
  // rounds up to 1e+06; 0.0001 stays plain and 0.00001 becomes 1e-05.
  const double values[] = {12.5,   1.0 / 3.0, 1000000.0, 999999.0,  999999.5,        123456789.0,
                           0.0001, 0.00001,   1e-5,      -2.5e-7,   1e100,           1.7976931348623157e308,
                           2.5,    0.1,       100000.0,  1234567.0, -0.000123456789, 5e-324,
                           65536.0};
  for (const double v : values) {
    // Far more than needed: with 6 digits the longest result has 13 characters, such as
    // -4.94066e-324.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%g", v);
    EXPECT_EQ(param_double(v).to_string(), QString::fromLatin1(expected)) << expected;
  }
}

}  // namespace
