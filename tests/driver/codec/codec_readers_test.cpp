/*
 * Checks the readers that take binary fields from a byte_cursor. One table drives two tests: a
 * full input must give the expected text and offset, and each shorter one must fail the cursor
 * without moving it. Further tests pin how failure spreads: it stays with a cursor for good,
 * passes from a refused take to the field it returns, but does not pass from a field back to its
 * parent. A round trip then reads back what the writers produced, in the same order.
 */
#include "codec/codec_readers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codec/byte_cursor.h"
#include "codec/codec_writers.h"
#include "support/hex.h"

namespace {

using namespace ts::codec;
using bytes = std::vector<std::uint8_t>;
using ts::test::hex;

// Results of every reader type rendered as text, so one table holds them all.
std::string show(std::uint64_t v) { return std::to_string(v); }
std::string show(std::int64_t v) { return std::to_string(v); }
// 17 significant digits tell any two doubles apart, so rounding shows in the expected text:
// 42949672.96 is written as 42949672.960000001, while 123.45 stays short because %g drops trailing
// zeros.
std::string show(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}
std::string show(const QString& v) { return v.toStdString(); }
// Each byte leaves a space behind it, the last one too, so expected texts end with a space: "01 02
// 03 ". An empty vector gives an empty string.
std::string show(const bytes& v) {
  std::string text;
  for (const std::uint8_t b : v) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  return text;
}
// Shown as hex bytes so that a zero byte inside the string stays visible: 41 00 42.
std::string show(const std::string& v) { return show(bytes(v.begin(), v.end())); }

std::int64_t utc_seconds(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

struct reader_case {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string input;
  // Wraps the reader and show() together, which hides the reader's own return type and lets one
  // table hold them all.
  std::function<std::string(byte_cursor&)> read;
  std::string expected;
  // The offset after a successful read. It may be less than the input, which shows that the reader
  // leaves the next field alone.
  std::size_t consumed;
  std::size_t needs;       // a shorter input fails the cursor; 0: never fails for want of bytes
  std::string when_short;  // the result of a failed read
};

void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

class readers : public ::testing::TestWithParam<reader_case> {};

TEST_P(readers, read_the_field_and_advance_past_it) {
  const reader_case& c = GetParam();
  const bytes data = hex(c.input);
  byte_cursor in(data);
  EXPECT_EQ(c.read(in), c.expected);
  EXPECT_EQ(in.offset(), c.consumed);
}

TEST_P(readers, fail_on_truncated_input_without_reading_past_it) {
  const reader_case& c = GetParam();
  const bytes data = hex(c.input);
  // Runs through each length from 0 to needs - 1; a case with needs 0 has nothing to try here.
  for (std::size_t size = 0; size < c.needs; ++size) {
    // An exact-size heap copy, so that the sanitizer sees any read past the end.
    const bytes truncated(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    byte_cursor in(truncated);
    EXPECT_EQ(c.read(in), c.when_short) << size << " bytes";
    EXPECT_TRUE(in.failed()) << size << " bytes";
    // A failed read takes nothing, even if part of the field was there.
    EXPECT_EQ(in.offset(), 0u) << size << " bytes";
  }
}

// What numeric and date readers give on failure; those of bytes, strings and text give an empty
// result.
const std::string zero = "0";

// Inputs are hex in wire order. Little-endian 12 34 is 0x3412, 13330. BCD 1A is 1 * 10 + 10, 20.
// An FVLN starts with its count of decimal places: 02 39 30 is 0x3039, 12345, with two places,
// 123.45; the widest, 2^56 - 1, has no exact double and rounds up to 72057594037927936. Money is
// in kopecks, so 64 is 100 kopecks, 1. Dates without a time get second 59 of midnight's first
// minute, and five-byte times get second 59 too.
INSTANTIATE_TEST_SUITE_P(
    table, readers,
    ::testing::ValuesIn(std::vector<reader_case>{
        {"uint8", "7F 01", [](byte_cursor& in) { return show(std::uint64_t{read_uint8(in)}); }, "127", 1, 1, zero},
        {"bytes", "01 02 03 04", [](byte_cursor& in) { return show(read_bytes(in, 3)); }, "01 02 03 ", 3, 3, ""},
        {"bytes_none", "", [](byte_cursor& in) { return show(read_bytes(in, 0)); }, "", 0, 0, ""},
        {"string_as_is", "41 00 42", [](byte_cursor& in) { return show(read_string(in, 3)); }, "41 00 42 ", 3, 3,
         ""},
        {"text_main_table", "24 FC 80 EF", [](byte_cursor& in) { return show(read_text(in, 4)); }, "№$Ая", 4, 4,
         ""},
        {"uint16_be", "12 34", [](byte_cursor& in) { return show(std::uint64_t{read_uint16_be(in)}); }, "4660", 2,
         2, zero},
        {"uint16_le", "12 34", [](byte_cursor& in) { return show(std::uint64_t{read_uint16_le(in)}); }, "13330", 2,
         2, zero},
        {"uint24_le", "01 02 03", [](byte_cursor& in) { return show(std::uint64_t{read_uint24_le(in)}); },
         "197121", 3, 3, zero},
        {"uint32_be", "01 02 03 04", [](byte_cursor& in) { return show(std::uint64_t{read_uint32_be(in)}); },
         "16909060", 4, 4, zero},
        {"uint32_le", "01 02 03 04", [](byte_cursor& in) { return show(std::uint64_t{read_uint32_le(in)}); },
         "67305985", 4, 4, zero},
        {"uint40_le", "01 02 03 04 05", [](byte_cursor& in) { return show(read_uint40_le(in)); }, "21542142465", 5,
         5, zero},
        {"uint48_le", "01 02 03 04 05 06", [](byte_cursor& in) { return show(read_uint48_le(in)); },
         "6618611909121", 6, 6, zero},
        {"uint56_le", "01 02 03 04 05 06 07", [](byte_cursor& in) { return show(read_uint56_le(in)); },
         "1976943448883713", 7, 7, zero},
        {"vln32_to_the_end", "01 02", [](byte_cursor& in) { return show(std::uint64_t{read_vln32(in)}); }, "513",
         2, 0, zero},
        {"vln32_at_most_4_bytes", "01 02 03 04 05",
         [](byte_cursor& in) { return show(std::uint64_t{read_vln32(in)}); }, "67305985", 4, 0, zero},
        {"vln32_at_the_end_is_0", "", [](byte_cursor& in) { return show(std::uint64_t{read_vln32(in)}); }, "0", 0,
         0, zero},
        {"vln64_at_most_8_bytes", "FF FF FF FF FF FF FF FF 01", [](byte_cursor& in) { return show(read_vln64(in)); },
         "18446744073709551615", 8, 0, zero},
        {"vln64_of_a_field", "01 02 03",
         [](byte_cursor& in) {
             // The field bounds a reader that would otherwise run on to the end: two bytes give
             // 0x0201, 513, while all three would give 197121. The parent moves by the two bytes
             // taken.
             byte_cursor field = in.take(2);
             return show(read_vln64(field));
         },
         "513", 2, 2, zero},
        {"bcd", "12 34", [](byte_cursor& in) { return show(read_bcd(in, 2)); }, "1234", 2, 2, zero},
        {"bcd_nibble_above_9_at_its_value", "1A", [](byte_cursor& in) { return show(read_bcd(in, 1)); }, "20", 1,
         1, zero},
        {"bcd_largest", "18 44 67 44 07 37 09 55 16 15", [](byte_cursor& in) { return show(read_bcd(in, 10)); },
         "18446744073709551615", 10, 10, zero},
        {"fvln", "02 39 30", [](byte_cursor& in) { return show(read_fvln(in, 3)); }, "123.45", 3, 3, zero},
        {"fvln_whole", "00 05", [](byte_cursor& in) { return show(read_fvln(in, 2)); }, "5", 2, 2, zero},
        {"fvln_widest", "00 FF FF FF FF FF FF FF", [](byte_cursor& in) { return show(read_fvln(in, 8)); },
         "72057594037927936", 8, 8, zero},
        {"fvln_other_length_takes_the_places_byte", "02 01 02 03 04 05 06 07 08",
         [](byte_cursor& in) { return show(read_fvln(in, 9)); }, "0", 1, 1, zero},
        {"fvln_length_1", "02", [](byte_cursor& in) { return show(read_fvln(in, 1)); }, "0", 1, 1, zero},
        {"fvln_length_0_takes_nothing", "02", [](byte_cursor& in) { return show(read_fvln(in, 0)); }, "0", 0, 0,
         zero},
        {"money_above_2_32_kopecks", "00 00 00 00 01 00", [](byte_cursor& in) { return show(read_money(in, 6)); },
         "42949672.960000001", 6, 6, zero},
        {"money_one_byte", "64", [](byte_cursor& in) { return show(read_money(in, 1)); }, "1", 1, 1, zero},
        {"money_other_size_takes_nothing", "64 00", [](byte_cursor& in) { return show(read_money(in, 9)); }, "0", 0,
         0, zero},
        {"date_bcd", "01 02 23", [](byte_cursor& in) { return show(read_date_bcd(in)); },
         show(utc_seconds(2023, 2, 1, 0, 0, 59)), 3, 3, zero},
        {"date_bcd_absent", "00 00 00", [](byte_cursor& in) { return show(read_date_bcd(in)); }, "0", 3, 3, zero},
        {"date_bcd_impossible_day", "32 01 23", [](byte_cursor& in) { return show(read_date_bcd(in)); }, "0", 3, 3,
         zero},
        {"date_time_bcd5", "31 12 23 23 59", [](byte_cursor& in) { return show(read_date_time_bcd5(in)); },
         show(utc_seconds(2023, 12, 31, 23, 59, 59)), 5, 5, zero},
        {"date_time_bcd", "31 12 23 23 59 58", [](byte_cursor& in) { return show(read_date_time_bcd(in)); },
         show(utc_seconds(2023, 12, 31, 23, 59, 58)), 6, 6, zero},
        {"date_time_bcd_absent_whatever_the_second", "00 00 00 00 00 30",
         [](byte_cursor& in) { return show(read_date_time_bcd(in)); }, "0", 6, 6, zero},
        {"date_time_bcd_ymd", "23 12 31 23 59 58", [](byte_cursor& in) { return show(read_date_time_bcd_ymd(in)); },
         show(utc_seconds(2023, 12, 31, 23, 59, 58)), 6, 6, zero},
        {"date_plain", "17 0C 1F", [](byte_cursor& in) { return show(read_date(in)); },
         show(utc_seconds(2023, 12, 31, 0, 0, 59)), 3, 3, zero},
        {"date_plain_absent", "00 00 00", [](byte_cursor& in) { return show(read_date(in)); }, "0", 3, 3, zero},
        {"date_time_plain", "17 0C 1F 17 3B", [](byte_cursor& in) { return show(read_date_time(in)); },
         show(utc_seconds(2023, 12, 31, 23, 59, 59)), 5, 5, zero},
        {"date_time_plain_absent", "00 00 00 00 00", [](byte_cursor& in) { return show(read_date_time(in)); }, "0",
         5, 5, zero},
    }),
    [](const auto& info) { return info.param.name; });

TEST(bcd_reader, fails_on_a_number_beyond_64_bits) {
  // The first is 2^64, one above the bcd_largest case. The last is 10^20, eleven bytes long. The
  // row of FF overflows as well, since nibbles above 9 count at their value.
  for (const char* input : {"18 44 67 44 07 37 09 55 16 16", "99 99 99 99 99 99 99 99 99 99",
                            "FF FF FF FF FF FF FF FF FF FF", "01 00 00 00 00 00 00 00 00 00 00"}) {
    const bytes data = hex(input);
    byte_cursor in(data);
    EXPECT_EQ(read_bcd(in, data.size()), 0u) << input;
    // The failed flag is what tells this 0 from a number that really is 0.
    EXPECT_TRUE(in.failed()) << input;
  }
}

TEST(byte_cursor_test, a_failed_read_fails_every_later_read) {
  const bytes data = hex("01 02 03");
  byte_cursor in(data);
  // Four bytes are wanted and three are there.
  EXPECT_EQ(read_uint32_le(in), 0u);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(read_uint8(in), 0u);  // would fit, but the layout is already broken
  // On a sound cursor this reader takes whatever is left and does not fail for want of bytes; here
  // it must give 0, not the three bytes.
  EXPECT_EQ(read_vln64(in), 0u);
  // Nothing was taken, yet nothing is left to read, so a loop over the remaining bytes ends after
  // a failure.
  EXPECT_EQ(in.remaining(), 0u);
  // Even a skip of nothing reports the failure.
  EXPECT_FALSE(in.skip(0));
}

TEST(byte_cursor_test, take_splits_off_a_bounded_field) {
  const bytes data = hex("05 01 02 03 04 05 FF");
  byte_cursor in(data);
  // The first byte, 5, is the length of the field that follows.
  const std::uint8_t length = read_uint8(in);
  byte_cursor field = in.take(length);
  EXPECT_EQ(read_uint32_le(field), 0x04030201u);
  EXPECT_EQ(read_uint16_le(field), 0u);  // one byte left in the field, not two
  EXPECT_TRUE(field.failed());
  EXPECT_FALSE(in.failed());
  // The parent went past the whole field at take(), however much of it was read, so the next byte
  // is the FF.
  EXPECT_EQ(read_uint8(in), 0xFF);
  EXPECT_TRUE(in.at_end());

  byte_cursor again(data);
  EXPECT_TRUE(again.skip(6));
  // One byte is left and two are asked for: both the returned field and the cursor it came from
  // fail.
  EXPECT_TRUE(again.take(2).failed());
  EXPECT_TRUE(again.failed());
}

TEST(byte_cursor_test, has_nothing_to_read_without_data) {
  byte_cursor none;
  EXPECT_TRUE(none.at_end());
  EXPECT_FALSE(none.failed());
  // A variable-length number at the end is 0 and no failure, while a fixed-size read needs its
  // byte and fails.
  EXPECT_EQ(read_vln32(none), 0u);
  EXPECT_FALSE(none.failed());
  EXPECT_EQ(read_uint8(none), 0u);
  EXPECT_TRUE(none.failed());

  // A null pointer with a length above zero fails at construction, before any read.
  byte_cursor broken(nullptr, 4);
  EXPECT_TRUE(broken.failed());
  EXPECT_EQ(read_uint8(broken), 0u);
}

// What the writers put down the readers take back up.
TEST(codec_round_trip, readers_take_back_what_writers_wrote) {
  // The fields go into one buffer with no tags between them, so the reads below must keep this
  // order and these sizes.
  bytes out;
  write_uint16_be(0xBEEF, out);
  write_uint16_le(0xBEEF, out);
  write_uint32_be(0xDEADBEEF, out);
  write_uint32_le(0xDEADBEEF, out);
  // ASSERT, because a writer that refuses its value would shift all the fields after it.
  ASSERT_TRUE(write_uint48_be(0x123456789ABC, out));
  ASSERT_TRUE(write_uint48_le(0x123456789ABC, out));
  // Ten digits fill five BCD bytes exactly.
  ASSERT_TRUE(write_bcd(9876543210, 5, out));
  ASSERT_TRUE(write_date_time_bcd(utc_seconds(2031, 7, 15, 8, 5, 3), out));
  // Eight characters, one byte each, hence read_text(in, 8) below. The text has both № and $,
  // whose codes the text_main_table case pins as 24 and FC.
  write_text(QString::fromUtf8("Чек №5 $"), out);
  // Takes three bytes: the places, 2, and then 12345 in two bytes.
  write_fvln(12345, 2, out);
  // Must stay last: it carries no length, and read_vln64 takes up to eight bytes until the end, so
  // it would swallow part of a field placed after it.
  write_vln(0x0102030405, out);

  byte_cursor in(out);
  EXPECT_EQ(read_uint16_be(in), 0xBEEF);
  EXPECT_EQ(read_uint16_le(in), 0xBEEF);
  EXPECT_EQ(read_uint32_be(in), 0xDEADBEEFu);
  EXPECT_EQ(read_uint32_le(in), 0xDEADBEEFu);
  EXPECT_EQ(read_uint16_be(in) * (std::uint64_t{1} << 32) + read_uint32_be(in), 0x123456789ABCu);
  EXPECT_EQ(read_uint48_le(in), 0x123456789ABCu);
  EXPECT_EQ(read_bcd(in, 5), 9876543210u);
  EXPECT_EQ(read_date_time_bcd(in), utc_seconds(2031, 7, 15, 8, 5, 3));
  EXPECT_EQ(read_text(in, 8), QString::fromUtf8("Чек №5 $"));
  EXPECT_DOUBLE_EQ(read_fvln(in, 3), 123.45);
  EXPECT_EQ(read_vln64(in), 0x0102030405u);
  // Shows that the readers used up exactly the bytes that were written.
  EXPECT_TRUE(in.at_end());
  EXPECT_FALSE(in.failed());
}

}  // namespace
