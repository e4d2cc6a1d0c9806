/*
 * Two kinds of code are checked against tables of literal rows: the writers that append one
 * encoded field to a byte vector, and the integer arithmetic that prepares amounts for such
 * fields. Each table feeds a parameterized test that makes a single call and then compares both
 * the returned verdict and the output. The output starts from a known marker, a byte AA or the
 * number 777, so a refusal that still altered it fails the test. Rows share no state and can run
 * in any order.
 */
#include "codec/codec_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "codec/scale_and_round.h"
#include "support/hex.h"

namespace {

using namespace ts::codec;
using bytes = std::vector<std::uint8_t>;
using ts::test::hex;

// One row of the writer table. Writers that return bool pass their own verdict through the lambda;
// the others are wrapped to return true, so their rows must set accepted to true.
struct writer_case {
  std::string name;
  std::function<bool(bytes&)> write;  // false: the writer refused
  bool accepted;
  std::string expected;  // the bytes after the prefix AA
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages. It has to stay in the namespace of the type it prints.
void PrintTo(const writer_case& c, std::ostream* os) { *os << c.name; }

class writers : public ::testing::TestWithParam<writer_case> {};

// Both checks run for refusals too. A refused row has an empty expected string, so the comparison
// demands that the vector still holds the single byte AA.
TEST_P(writers, append_exactly_their_field_or_refuse_without_touching_the_output) {
  const writer_case& c = GetParam();
  bytes out{0xAA};  // writers append and never clear
  EXPECT_EQ(c.write(out), c.accepted);
  EXPECT_EQ(out, hex("AA " + c.expected));
}

const std::int64_t last_second_of_2023 = 1704067199;  // 2023-12-31 23:59:59 UTC
// Used as the lower bound of the accepted dates: this second is written with year byte 00, and one
// second less falls in 1999 and is refused.
const std::int64_t start_of_2000 = 946684800;         // 2000-01-01 00:00:00 UTC

// BCD sizes count bytes of two digits: 123456 fills 3 bytes and is refused in 2. UINT64_MAX has 20
// digits and fits 10 bytes exactly, while an eleventh byte only adds leading zeros. Dates come out
// as day, month, year, hour, minute, second with a two-digit year, and 4102444800, the first
// second of 2100, is already refused. The row name becomes part of the test name, so it must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    table, writers,
    ::testing::ValuesIn(std::vector<writer_case>{
        {"uint8",
         [](bytes& o) {
           write_uint8(0x7F, o);
           return true;
         },
         true, "7F"},
        {"bytes",
         [](bytes& o) {
           write_bytes({1, 2}, o);
           return true;
         },
         true, "01 02"},
        {"string_as_is",
         [](bytes& o) {
           // The explicit length 3 keeps the zero byte and the B after it; building the string
           // from the literal alone would stop at the zero.
           write_string(std::string("A\0B", 3), o);
           return true;
         },
         true, "41 00 42"},
        {"text_in_register_code_page",
         [](bytes& o) {
           // The dollar sign becomes FC because 24 is taken by the numero sign. The last two bytes
           // are both 20: one for the real space, one for the accented letter that the code page
           // lacks.
           write_text(QString::fromUtf8("$№Ая é"), o);
           return true;
         },
         true, "FC 24 80 EF 20 20"},
        {"uint16_be",
         [](bytes& o) {
           write_uint16_be(0x1234, o);
           return true;
         },
         true, "12 34"},
        {"uint16_le",
         [](bytes& o) {
           write_uint16_le(0x1234, o);
           return true;
         },
         true, "34 12"},
        {"uint32_be",
         [](bytes& o) {
           write_uint32_be(0x01020304, o);
           return true;
         },
         true, "01 02 03 04"},
        {"uint32_le",
         [](bytes& o) {
           write_uint32_le(0x01020304, o);
           return true;
         },
         true, "04 03 02 01"},
        {"uint48_be", [](bytes& o) { return write_uint48_be(0x010203040506, o); }, true, "01 02 03 04 05 06"},
        {"uint48_le", [](bytes& o) { return write_uint48_le(0x010203040506, o); }, true, "06 05 04 03 02 01"},
        {"uint48_largest", [](bytes& o) { return write_uint48_be(0xFFFFFFFFFFFF, o); }, true, "FF FF FF FF FF FF"},
        {"uint48_be_refuses_49_bits", [](bytes& o) { return write_uint48_be(0x1000000000000, o); }, false, ""},
        {"uint48_le_refuses_49_bits", [](bytes& o) { return write_uint48_le(UINT64_MAX, o); }, false, ""},
        {"vln_zero_is_one_byte",
         [](bytes& o) {
           // Zero still takes one byte; a loop that merely stopped when no value bits remained
           // would write nothing.
           write_vln(0, o);
           return true;
         },
         true, "00"},
        {"vln_256",
         [](bytes& o) {
           // 256 is 0x100, so the low byte is zero and comes first. It must be kept, as only high
           // zero bytes are dropped.
           write_vln(256, o);
           return true;
         },
         true, "00 01"},
        {"vln_300",
         [](bytes& o) {
           // 300 is 0x012C, written low byte first as 2C 01.
           write_vln(300, o);
           return true;
         },
         true, "2C 01"},
        {"vln_largest",
         [](bytes& o) {
           write_vln(UINT64_MAX, o);
           return true;
         },
         true, "FF FF FF FF FF FF FF FF"},
        {"fvln",
         [](bytes& o) {
           // The argument 2 comes out as the leading byte, then 12345, which is 0x3039, follows
           // low byte first in as few bytes as it needs.
           write_fvln(12345, 2, o);
           return true;
         },
         true, "02 39 30"},
        {"bcd_leading_zeros_kept", [](bytes& o) { return write_bcd(30, 4, o); }, true, "00 00 00 30"},
        {"bcd_full_field", [](bytes& o) { return write_bcd(123456, 3, o); }, true, "12 34 56"},
        {"bcd_refuses_more_digits_than_the_field", [](bytes& o) { return write_bcd(123456, 2, o); }, false, ""},
        {"bcd_refuses_a_year_in_one_byte", [](bytes& o) { return write_bcd(2024, 1, o); }, false, ""},
        {"bcd_size_zero_holds_only_zero", [](bytes& o) { return write_bcd(0, 0, o); }, true, ""},
        {"bcd_size_zero_refuses_a_digit", [](bytes& o) { return write_bcd(1, 0, o); }, false, ""},
        {"bcd_largest_value", [](bytes& o) { return write_bcd(UINT64_MAX, 10, o); }, true,
         "18 44 67 44 07 37 09 55 16 15"},
        {"bcd_wider_than_any_value", [](bytes& o) { return write_bcd(99, 11, o); }, true,
         "00 00 00 00 00 00 00 00 00 00 99"},
        {"date_time_bcd", [](bytes& o) { return write_date_time_bcd(last_second_of_2023, o); }, true,
         "31 12 23 23 59 59"},
        {"date_time_bcd_first_of_century", [](bytes& o) { return write_date_time_bcd(start_of_2000, o); }, true,
         "01 01 00 00 00 00"},
        {"date_time_bcd_refuses_1999", [](bytes& o) { return write_date_time_bcd(start_of_2000 - 1, o); }, false, ""},
        {"date_time_bcd_refuses_2100", [](bytes& o) { return write_date_time_bcd(4102444800, o); }, false, ""},
        {"date_time_bcd_refuses_before_1970", [](bytes& o) { return write_date_time_bcd(-1, o); }, false, ""},
    }),
    [](const auto& info) { return info.param.name; });

// One row for scale_and_round. The result member is compared only when accepted is true; refused
// rows carry 0 there as a filler.
struct scale_case {
  double value;
  std::uint32_t factor;
  bool accepted;
  std::uint64_t result;
};

void PrintTo(const scale_case& c, std::ostream* os) { *os << c.value << " x " << c.factor; }

class scaling : public ::testing::TestWithParam<scale_case> {};

TEST_P(scaling, rounds_half_away_from_zero_and_refuses_what_no_field_holds) {
  const scale_case& c = GetParam();
  // 777 is no accepted row's result, so a call that reports success without storing anything is
  // noticed, as is a refusal that overwrites the output.
  std::uint64_t result = 777;
  EXPECT_EQ(scale_and_round(c.value, c.factor, result), c.accepted) << c.value;
  EXPECT_EQ(result, c.accepted ? c.result : 777) << c.value;
}

const double inf = std::numeric_limits<double>::infinity();

// Refusal depends on the input's sign, not on the rounded result: -1e-300 would round to zero yet
// is refused, while -0.0 is accepted. The upper limit is that of 64 bits: 1e17 x 100 is 10^19 and
// fits below 2^64, 1e18 x 100 does not. The factor must be a power of ten, and 1 counts as one.
INSTANTIATE_TEST_SUITE_P(table, scaling,
                         ::testing::ValuesIn(std::vector<scale_case>{
                             {0.125, 100, true, 13},  // 12.5 hundredths
                             {2.5, 1, true, 3},
                             {0.75, 1000, true, 750},
                             {12.34, 100, true, 1234},
                             {0.0, 100, true, 0},
                             {-0.0, 100, true, 0},
                             {1e17, 100, true, 10000000000000000000ULL},
                             {-0.01, 100, false, 0},
                             {-1e-300, 100, false, 0},
                             {std::nan(""), 100, false, 0},
                             {inf, 100, false, 0},
                             {-inf, 100, false, 0},
                             {18446744073709551616.0, 1, false, 0},  // 2^64
                             {1e18, 100, false, 0},
                             // As the decimal text reads: the product of doubles gives 100.49999999999999,
                             // 28.499999999999996 and 57.49999999999999 for the first three.
                             {1.005, 100, true, 101},
                             {0.285, 100, true, 29},
                             {0.575, 100, true, 58},
                             {1.15, 100, true, 115},
                             {8782.65, 100, true, 878265},
                             {0.0015, 1000, true, 2},
                             {1.2345, 1000, true, 1235},
                             {0.0049999, 100, true, 0},
                             {999999999999.99, 100, true, 99999999999999ULL},  // the top of a price
                             {1e-300, 100, true, 0},
                             {12.34, 3, false, 0},  // no power of ten
                             {12.34, 0, false, 0},
                         }));

// One row for price_times_quantity. The raw product is in thousandths of a kopeck, so dividing by
// 1000 gives kopecks again: 115 x 500 = 57500, which is 57.5 and rounds to 58.
struct product_case {
  std::uint64_t price;     // kopecks
  std::uint64_t quantity;  // thousandths
  bool fits;
  std::uint64_t sum;  // kopecks
};

void PrintTo(const product_case& c, std::ostream* os) { *os << c.price << " x " << c.quantity; }

class position_sums : public ::testing::TestWithParam<product_case> {};

// The whole calculation stays in integers, so an exact half such as 57.5 is really a half and
// cannot slip below it as a product of doubles may.
TEST_P(position_sums, are_the_integer_product_over_a_thousand_halves_away_from_zero) {
  const product_case& c = GetParam();
  std::uint64_t sum = 777;
  EXPECT_EQ(price_times_quantity(c.price, c.quantity, sum), c.fits);
  EXPECT_EQ(sum, c.fits ? c.sum : 777);
}

// Only the final quotient has to fit 64 bits. UINT64_MAX x 1000 overflows as a product but divides
// back to UINT64_MAX and is accepted; with 1001 the quotient itself is too large. An
// implementation that multiplies in 64 bits fails these rows.
INSTANTIATE_TEST_SUITE_P(table, position_sums,
                         ::testing::ValuesIn(std::vector<product_case>{
                             {115, 500, true, 58},           // 1.15 x 0.5 = 0.575
                             {878265, 1500, true, 1317398},  // 8782.65 x 1.5 = 13173.975
                             {100000, 2, true, 200},         // 1000.00 x 0.002
                             {10000, 1235, true, 12350},     // 100.00 x 1.235
                             {1, 500, true, 1},              // 0.01 x 0.5 = 0.005
                             {8990, 1500, true, 13485},      // 89.90 x 1.5
                             {1, 499, true, 0},              // below half a kopeck
                             {0, 1234, true, 0},
                             {99999999999999ULL, 1000, true, 99999999999999ULL},
                             {99999999999999ULL, 9999999999ULL, false, 0},
                             // 10^22 does not fit 64 bits; its thousandth does.
                             {10000000000000ULL, 1000000000ULL, true, 10000000000000000000ULL},
                             {UINT64_MAX, 1000, true, UINT64_MAX},
                             {UINT64_MAX, 1001, false, 0},
                         }));

}  // namespace
