// The registration number of a test register and the INN check digits it rests on.

#include "helpers/registration_number.h"

#include <gtest/gtest.h>

#include <QString>

#include "qstring_printer.h"

namespace ui = ts::driver_test::ui;

namespace {

TEST(registration_number, the_crc_is_ccitt_false) {
  EXPECT_EQ(ui::crc16_ccitt_false(QByteArrayLiteral("123456789")), 0x29B1);
  EXPECT_EQ(ui::crc16_ccitt_false(QByteArray()), 0xFFFF);
  EXPECT_EQ(ui::crc16_ccitt_false(QByteArrayLiteral("000000000100123456789400000000000123456789")), 0x7DA6);
  EXPECT_EQ(ui::crc16_ccitt_false(QByteArrayLiteral("00000000121234567890470000000000000AB12345")), 0xB052);
}

TEST(registration_number, is_the_number_then_the_crc_of_number_inn_and_serial) {
  const struct {
    const char* number;
    const char* inn;
    const char* serial;
    const char* result;
  } cases[] = {
      // A CRC below 100000 keeps its leading zero.
      {"1", "1234567894", "123456789", "0000000001032166"},
      {"12", "123456789047", "AB12345", "0000000012045138"},
      // Blanks around the inputs change nothing.
      {" 1 ", " 1234567894 ", "  123456789 ", "0000000001032166"},
      // The serial number already at its width and the same number padded give the same text.
      {"1", "1234567894", "00000000000123456789", "0000000001032166"},
      // Invalid INNs give nothing.
      {"1", "1234567890", "123456789", ""},
      {"1", "12345678904", "123456789", ""},
      {"1", "", "123456789", ""},
      {"1", "12345678a4", "123456789", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::registration_number(QString::fromLatin1(c.number), QString::fromLatin1(c.inn),
                                      QString::fromLatin1(c.serial)),
              QString::fromLatin1(c.result))
        << c.number << " " << c.inn << " " << c.serial;
}

TEST(registration_number, a_serial_outside_latin1_is_taken_with_question_marks) {
  // The CRC runs over Latin-1 bytes: a Cyrillic letter counts as "?".
  EXPECT_EQ(ui::registration_number(QStringLiteral("1"), QStringLiteral("1234567894"), QStringLiteral("АB12")),
            ui::registration_number(QStringLiteral("1"), QStringLiteral("1234567894"), QStringLiteral("?B12")));
}

TEST(inn, check_digits_of_ten_and_twelve_digit_inns) {
  const struct {
    const char* inn;
    const char* with_check_digits;
    bool valid;
  } cases[] = {
      {"1234567894", "1234567894", true},
      {"1234567890", "1234567894", false},
      {"7707083893", "7707083893", true},
      {"123456789047", "123456789047", true},
      {"123456789000", "123456789047", false},
      {"500100732259", "500100732259", true},
      {"500100732250", "500100732259", false},
      {" 7707083893 ", "7707083893", true},
      {"12345678904", "", false},
      {"123", "", false},
      {"", "", false},
      {"77070838a3", "", false},
      // Digits of another script are no INN.
      {"\xd9\xa1\x32\x33\x34\x35\x36\x37\x38\x39\x34", "", false},
  };
  for (const auto& c : cases) {
    const QString inn = QString::fromUtf8(c.inn);
    EXPECT_EQ(ui::inn_is_valid(inn), c.valid) << c.inn;
    if (inn.trimmed().size() != 10 && inn.trimmed().size() != 12) {
      EXPECT_TRUE(ui::inn_with_check_digits(inn).isEmpty()) << c.inn;
    } else if (c.with_check_digits[0] != '\0') {
      EXPECT_EQ(ui::inn_with_check_digits(inn), QString::fromLatin1(c.with_check_digits)) << c.inn;
    }
  }
  EXPECT_EQ(ui::inn12_with_check_digits(QStringLiteral("1234567890")), QStringLiteral("123456789047"));
}

}  // namespace
