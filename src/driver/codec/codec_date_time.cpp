/*
 * Converts between calendar fields and seconds since 1970 in integer arithmetic, with no use of
 * the system's time zone. make_date_time checks its fields before days_from_civil counts the days,
 * and split_utc runs the same count backwards. Both count years from March, so the leap day comes
 * last and eras of 400 years have the same 146097 days.
 */
#include "codec/codec_date_time.h"

namespace ts::codec {
namespace {

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(std::int64_t year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // January and February belong to the previous March-based year: 2024-02-29 becomes year 2023
  // with doy 365.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01 and 1970-01-01. For 2000-03-01, era is 5 and doe 0, which
  // gives 730485 - 719468 = 11017.
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t make_date_time(std::uint8_t yy, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                            std::uint8_t minute, std::uint8_t second) {
  if (yy == 0 && month == 0 && day == 0 && hour == 0 && minute == 0) {
    return 0;
  }
  const std::int64_t year = 2000 + yy;
  // The month test must come before days_in_month, which indexes its table with month - 1.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return 0;
  }
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t make_date_time_packed(std::uint32_t word, std::uint8_t minute) {
  return make_date_time(static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF),
                        static_cast<std::uint8_t>((word >> 16) & 0xFF), static_cast<std::uint8_t>((word >> 24) & 0xFF),
                        minute, 59);
}

utc_date_time split_utc(std::int64_t seconds) {
  // Floor division keeps the time of day in 0..86399 before 1970 as well.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // For -1 second, days 0 and rest -1 become -1 and 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  // Inverse of days_from_civil; the ranges below hold for every 64-bit day count.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Taking out the leap days makes the division by 365 exact; the last term keeps day 146096 in
  // year 399 instead of 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  utc_date_time t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace ts::codec
