/*
 * Checks how the raw bytes of a register setting become a typed parameter. The setting number
 * selects the reading: BCD or binary integer, dotted address, BCD digits as text, encoded text, or
 * a single flag bit. Each row is decoded through a byte cursor into a fresh store, and the output
 * is then compared by the kind the row expects. A failed decode has to leave that output unset.
 */
#include "fiscal/setting_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libkvit.h"
#include "params/parameter_store.h"
#include "support/hex.h"

namespace {

using namespace ts::driver;
using ts::test::hex;

// Tells the test which comparison to make; none means that no output may exist.
enum class kind { none, integer, text, flag };

struct decode_case {
  const char* name;
  std::uint16_t setting;
  const char* bytes;
  bool decoded;
  kind stored;
  std::int64_t number;  // integer and flag (0 / 1)
  const char* text;     // UTF-8
};

// In BCD the byte 36 is the number 36, not 54, while 1E 61 in binary is 30 * 256 + 97 = 7777. In
// encoded text 00 is a Cyrillic capital letter and not a terminator. FD starts a picture reference
// with one byte of number and two of offset, so FD FF 01 2C gives 255 and 300. Setting 5 is bit 3
// of its byte: 08 sets it, and F7 sets every other bit. Empty text is a valid value, but an empty
// flag is a failure.
const decode_case decode_cases[] = {
    {"bcd_integer_of_one_byte", 23, "36", true, kind::integer, 36, nullptr},
    {"bcd_integer_of_two_bytes", 74, "55 55", true, kind::integer, 5555, nullptr},
    {"binary_integer_of_one_byte", 276, "02", true, kind::integer, 2, nullptr},
    {"binary_integer_big_endian", 274, "1E 61", true, kind::integer, 7777, nullptr},
    {"binary_integer_of_four_bytes", 309, "00 01 00 02", true, kind::integer, 65538, nullptr},
    {"dotted_address", 71, "C0 A8 01 0A", true, kind::text, 0, "192.168.1.10"},
    {"bcd_text_is_its_digits", 11, "12 34", true, kind::text, 0, "1234"},
    {"text_in_the_alternative_code_page", 122, "41 42 00 80", true, kind::text, 0, "ABАа"},
    {"picture_reference", 184, "FD 03 00 10", true, kind::text, 0, "¶3,16¶"},
    {"picture_reference_wide_offset", 185, "FD FF 01 2C", true, kind::text, 0, "¶255,300¶"},
    {"tab_reads_as_guillemet", 184, "41 FE 42", true, kind::text, 0, "A»B"},
    {"inn_text", 150, "37 37 30 30", true, kind::text, 0, "7700"},
    {"empty_text", 273, "", true, kind::text, 0, ""},
    {"flag_bit_set", 5, "08", true, kind::flag, 1, nullptr},
    {"flag_bit_clear", 5, "F7", true, kind::flag, 0, nullptr},
    {"flag_bit_zero", 3, "01", true, kind::flag, 1, nullptr},
    {"cash_accounting_skips_a_byte", 56, "00 01", true, kind::flag, 1, nullptr},
    {"cash_accounting_leading_byte_ignored", 56, "01 00", true, kind::flag, 0, nullptr},
    {"unknown_setting", 1, "00", false, kind::none, 0, nullptr},
    {"binary_integer_short", 274, "1E", false, kind::none, 0, nullptr},
    {"bcd_integer_short", 74, "55", false, kind::none, 0, nullptr},
    {"dotted_address_short", 71, "C0 A8 01", false, kind::none, 0, nullptr},
    {"bcd_text_short", 11, "12", false, kind::none, 0, nullptr},
    {"picture_reference_cut", 184, "FD 03 00", false, kind::none, 0, nullptr},
    {"flag_without_its_byte", 5, "", false, kind::none, 0, nullptr},
    {"cash_accounting_without_the_flag_byte", 56, "00", false, kind::none, 0, nullptr},
};

class decode_setting : public ::testing::TestWithParam<decode_case> {};

TEST_P(decode_setting, stores_the_value_by_the_descriptor) {
  const decode_case& c = GetParam();
  const std::vector<std::uint8_t> bytes = hex(c.bytes);
  ts::codec::byte_cursor in(bytes);
  parameter_store store;
  EXPECT_EQ(decode_setting_value(c.setting, in, bytes.size(), store), c.decoded);
  const params::param* value = store.output(LIBKVIT_PARAM_SETTING_VALUE);
  switch (c.stored) {
    case kind::none:
      EXPECT_EQ(value, nullptr);
      return;
    case kind::integer:
    case kind::flag:
      ASSERT_NE(value, nullptr);
      // A flag reads back as 0 or 1 and an integer is true when it is not zero, so one pair of
      // checks serves both kinds.
      EXPECT_EQ(value->to_int64(), c.number);
      EXPECT_EQ(value->to_bool(), c.number != 0);
      break;
    case kind::text:
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->to_string(), QString::fromUtf8(c.text));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(cases, decode_setting, ::testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value is given its own bytes only: the next value of a settings record stays unread, and a
// length beyond the bytes there are fails without reading any.
TEST(decode_setting_length, takes_only_the_given_bytes) {
  const std::vector<std::uint8_t> bytes = hex("1E 61 41 42");
  ts::codec::byte_cursor in(bytes);
  parameter_store store;
  ASSERT_TRUE(decode_setting_value(274, in, 2, store));
  EXPECT_EQ(store.output(LIBKVIT_PARAM_SETTING_VALUE)->to_int64(), 7777);
  EXPECT_EQ(in.remaining(), 2u);

  parameter_store text_store;
  // The same cursor goes on from where the integer ended, so the two bytes left are read as text
  // and use up the input.
  ASSERT_TRUE(decode_setting_value(273, in, 2, text_store));
  EXPECT_EQ(text_store.output(LIBKVIT_PARAM_SETTING_VALUE)->to_string(), QStringLiteral("AB"));
  EXPECT_TRUE(in.at_end());

  const std::vector<std::uint8_t> short_bytes = hex("41");
  ts::codec::byte_cursor short_in(short_bytes);
  parameter_store none;
  EXPECT_FALSE(decode_setting_value(273, short_in, 2, none));
  EXPECT_EQ(none.output(LIBKVIT_PARAM_SETTING_VALUE), nullptr);
}

}  // namespace
