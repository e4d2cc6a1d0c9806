/*
 * Checks the conversions between calendar fields and UTC seconds since 1970, with Qt's calendar as
 * the independent reference. The make_ functions turn a register's fields into seconds and give 0
 * for an impossible moment; split_utc goes the other way. Fixed tables cover the edges, and a
 * seeded random sweep covers the years 1 to 9999.
 */
#include "codec/codec_date_time.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace ts::codec;

std::int64_t utc(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// The fields are ints so that PrintTo writes them as numbers; a std::uint8_t would go to the
// stream as a character. The test narrows them at the call.
struct make_case {
  int yy, month, day, hour, minute, second;
  std::int64_t expected;
};

void PrintTo(const make_case& c, std::ostream* os) {
  *os << c.yy << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
}

class make_date_time_table : public ::testing::TestWithParam<make_case> {};

TEST_P(make_date_time_table, gives_utc_seconds_or_0_for_no_date) {
  const make_case& c = GetParam();
  EXPECT_EQ(make_date_time(static_cast<std::uint8_t>(c.yy), static_cast<std::uint8_t>(c.month),
                           static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.hour),
                           static_cast<std::uint8_t>(c.minute), static_cast<std::uint8_t>(c.second)),
            c.expected);
}

// The year byte counts from 2000, so 255 is 2255 and no valid date can give 0, which is 1970.
// February 29 is a date in 24 but not in 23.
INSTANTIATE_TEST_SUITE_P(table, make_date_time_table,
                         ::testing::ValuesIn(std::vector<make_case>{
                             {23, 12, 31, 23, 59, 59, utc(2023, 12, 31, 23, 59, 59)},
                             {0, 1, 1, 0, 0, 0, utc(2000, 1, 1, 0, 0, 0)},
                             {24, 2, 29, 12, 0, 0, utc(2024, 2, 29, 12, 0, 0)},
                             {255, 12, 31, 23, 59, 59, utc(2255, 12, 31, 23, 59, 59)},
                             {0, 0, 0, 0, 0, 0, 0},
                             {0, 0, 0, 0, 0, 59, 0},  // no date, whatever the second
                             // No such moment: the register sent garbage.
                             {23, 13, 1, 0, 0, 0, 0},
                             {23, 0, 1, 0, 0, 0, 0},
                             {23, 2, 29, 0, 0, 0, 0},
                             {23, 4, 31, 0, 0, 0, 0},
                             {23, 1, 0, 0, 0, 0, 0},
                             {23, 1, 1, 24, 0, 0, 0},
                             {23, 1, 1, 0, 60, 0, 0},
                             {23, 1, 1, 0, 0, 60, 0},
                             {0, 0, 0, 1, 0, 0, 0},
                         }));

TEST(make_date_time_packed_test, unpacks_year_month_day_hour_from_the_word) {
  // 0x1F is day 31, 0x0C month 12, and 0x17, at both ends, is 23 for year and hour. The minute
  // comes apart from the word: 0x3B is 59. No second is passed, and the result has 59.
  EXPECT_EQ(make_date_time_packed(0x171F0C17, 0x3B), utc(2023, 12, 31, 23, 59, 59));
  EXPECT_EQ(make_date_time_packed(0, 0), 0);
  EXPECT_EQ(make_date_time_packed(0, 5), 0);  // minute without a date: no such moment
}

TEST(split_utc_test, agrees_with_qt_over_the_calendar) {
  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937_64 random(2024);
  std::uniform_int_distribution<std::int64_t> seconds(-62135596800LL, 253402300799LL);  // years 1 to 9999
  // -1 is 1969-12-31 23:59:59, which needs division that rounds down, not toward zero. 86399 and
  // 86400 lie on both sides of a midnight, 951782400 is 2000-02-29, and 4102444800 starts 2100, a
  // century year without a leap day.
  std::vector<std::int64_t> samples = {0, -1, 86399, 86400, 951782400, 4102444800, -62135596800LL};
  for (int i = 0; i < 20000; ++i) {
    samples.push_back(seconds(random));
  }
  for (const std::int64_t s : samples) {
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
    const utc_date_time t = split_utc(s);
    ASSERT_EQ(t.year, expected.date().year()) << s;
    ASSERT_EQ(t.month, expected.date().month()) << s;
    ASSERT_EQ(t.day, expected.date().day()) << s;
    ASSERT_EQ(t.hour, expected.time().hour()) << s;
    ASSERT_EQ(t.minute, expected.time().minute()) << s;
    ASSERT_EQ(t.second, expected.time().second()) << s;
  }
}

TEST(split_utc_test, is_defined_for_every_64_bit_value) {
  // These values lie far outside the range compared with Qt above, so only the bounds of fields
  // are checked. Arithmetic that moves the epoch must not overflow here, as signed overflow is
  // undefined.
  for (const std::int64_t s : {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX - 1}) {
    const utc_date_time t = split_utc(s);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_GE(t.second, 0);
    EXPECT_LE(t.second, 59);
  }
}

}  // namespace
