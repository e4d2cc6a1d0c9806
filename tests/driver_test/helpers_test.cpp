/*
 * Checks the conversion helpers of the pages with tables of inputs and expected results, without a
 * window. They cover combo box numbers, hexadecimal text, marking codes, version codes, type names
 * and the two directions between tm and QDateTime. Refused input is checked together with the
 * message or the part it reports.
 */
#include <gtest/gtest.h>

#include <QString>

#include "helpers/page_helpers.h"
#include "qstring_printer.h"

namespace ui = ts::driver_test::ui;

namespace {

// Text without a leading number gives 0, the same as a real 0. Only the first hyphen counts, so "1
// - Дробь - часть" gives 1, and blanks around a lone number are ignored.
TEST(combo_item_code, reads_the_number_in_front_of_the_first_hyphen) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"12 - Печать итогов регистрации/перерегистрации ККТ", 12},
      {"Байты", 0},
      {" 3 ", 3},
      {"", 0},
      {"256 - Определить автоматически", 256},
      {"1 - Дробь - часть", 1},
      {"x1 - нет", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::combo_item_code(QString::fromUtf8(c.text)), c.code) << c.text;
}

// Only a space separates parts. A doubled one leaves an empty part, which reads as 0x00, but a
// trailing one adds nothing. A tab is no separator, so "01\t02" is refused as a single part.
TEST(parse_hex_bytes, reads_parts_of_one_or_two_digits_and_refuses_anything_else) {
  const struct {
    const char* text;
    std::vector<std::uint8_t> bytes;
  } accepted[] = {
      {"", {}},
      {"0a ff", {0x0a, 0xff}},
      {"0a ff ", {0x0a, 0xff}},  // as bytes_to_hex writes them
      {"01  AA", {0x01, 0x00, 0xaa}},
      {"f", {0x0f}},
  };
  for (const auto& c : accepted) EXPECT_EQ(ui::parse_hex_bytes(QString::fromLatin1(c.text)), c.bytes) << c.text;

  const struct {
    const char* text;
    const char* bad;
  } refused[] = {{"zz", "zz"}, {"100", "100"}, {"01 0x1", "0x1"}, {"01\t02", "01\t02"}, {"-1", "-1"}};
  for (const auto& c : refused) {
    QString bad;
    EXPECT_FALSE(ui::parse_hex_bytes(QString::fromLatin1(c.text), &bad)) << c.text;
    EXPECT_EQ(bad, QString::fromLatin1(c.bad));
  }
  EXPECT_EQ(ui::bad_byte_message(QStringLiteral("zz")), QStringLiteral("Некорректный байт «zz»"));
}

// Representations 0 and 7 both turn {FNC1} into the character 0x1D, and the match is
// case-sensitive. The byte form keeps the rule for empty parts: "30  31" has a zero between its
// digits.
TEST(decode_marking_code, turns_each_representation_into_the_driver_text) {
  const std::wstring gs(1, wchar_t{0x1D});
  const struct {
    const char* text;
    int representation;
    std::wstring code;
  } cases[] = {
      {"01{FNC1}21", 0, L"01" + gs + L"21"},
      {"01{fnc1}21", 0, L"01{fnc1}21"},
      {"01{FNC1}21", 7, L"01" + gs + L"21"},
      {"01\\u001d21", 3, L"01" + gs + L"21"},
      {"MDEdMjE=", 1, L"01" + gs + L"21"},
      {"30 31", 2, L"01"},
      {"30  31", 2, std::wstring(L"0") + wchar_t{0} + L"1"},
  };
  for (const auto& c : cases) {
    const auto decoded = ui::decode_marking_code(QString::fromLatin1(c.text), c.representation);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(*decoded, c.code) << c.text;
  }
}

TEST(decode_marking_code, refuses_invalid_base64_and_hexadecimal_and_says_why) {
  const struct {
    const char* text;
    int representation;
    const char* error;
  } cases[] = {
      {"MDE*dMjE=", 1, "Некорректный Base64"},
      {"30 3g", 2, "Некорректный байт «3g»"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ui::decode_marking_code(QString::fromLatin1(c.text), c.representation, &error)) << c.text;
    EXPECT_EQ(error, QString::fromUtf8(c.error));
  }
}

// Only the low byte of a code counts: 0x103 gives 3, "1.1". Driver versions must match exactly, so
// 121 and 3 both give 0.
TEST(FfdVersion, codes_and_names) {
  const struct {
    unsigned value;
    int code;
    const char* name;
  } from_code[] = {{0, 0, "-"},   {1, 1, "1.0"}, {2, 2, "1.05"},   {3, 3, "1.1"},
                   {4, 4, "1.2"}, {5, 0, "-"},   {0x103, 3, "1.1"}};
  for (const auto& c : from_code) {
    EXPECT_EQ(ui::FfdVersion::from_code(c.value).code(), c.code) << c.value;
    EXPECT_EQ(ui::FfdVersion::from_code(c.value).name(), QString::fromLatin1(c.name)) << c.value;
  }
  const struct {
    int version;
    int code;
  } from_driver[] = {{100, 1}, {105, 2}, {110, 3}, {120, 4}, {0, 0}, {121, 0}, {3, 0}};
  for (const auto& c : from_driver)
    EXPECT_EQ(ui::FfdVersion::from_driver_version(c.version).code(), c.code) << c.version;
}

// 11 is the first value past the named types.
TEST(tlv_type_name, names_every_type_and_a_default) {
  EXPECT_EQ(ui::tlv_type_name(0), "STLV (составной реквизит)");
  EXPECT_EQ(ui::tlv_type_name(5), "Byte (целое число без знака, 1 байт)");
  EXPECT_EQ(ui::tlv_type_name(10), "Bool (Целое число без знака, 1 байт)");
  EXPECT_EQ(ui::tlv_type_name(11), "Default");
  EXPECT_EQ(ui::tlv_type_name(0xFFFF), "Default");
}

// tm counts years from 1900 and months from 0, so 124, 1 and 29 mean 29 February 2024. The weekday
// is not computed: that day was a Thursday, yet tm_wday stays 0.
TEST(tm_conversions, drop_seconds_on_the_way_in_and_keep_fields_as_they_are) {
  tm value{};
  value.tm_year = 124;
  value.tm_mon = 1;
  value.tm_mday = 29;
  value.tm_hour = 23;
  value.tm_min = 59;
  value.tm_sec = 30;
  const QDateTime shown = ui::tm_to_datetime(value);
  EXPECT_EQ(shown, QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::UTC));
  const tm back = ui::datetime_to_tm(shown);
  EXPECT_EQ(back.tm_year, 124);
  EXPECT_EQ(back.tm_mon, 1);
  EXPECT_EQ(back.tm_mday, 29);
  EXPECT_EQ(back.tm_hour, 23);
  EXPECT_EQ(back.tm_min, 59);
  EXPECT_EQ(back.tm_sec, 0);
  EXPECT_EQ(back.tm_wday, 0);
  // Seconds are lost only in tm_to_datetime; this direction keeps the 5.
  EXPECT_EQ(ui::datetime_to_tm(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime)).tm_sec, 5);
}

}  // namespace
