#pragma once

#include <cstdint>

namespace ts::codec {

// Register date-times are seconds since 1970-01-01 00:00:00 UTC; the register
// gives the year as two digits, read as 2000 + YY. All conversions are UTC.

// Seconds of 2000+yy-month-day hour:minute:second UTC. Year, month, day, hour
// and minute all 0 is the register's "no date" and gives 0 (whatever the
// second). Fields that do not form a real date and time (month 13, 30
// February, hour 24, ...) give 0 as well: no such moment exists.
std::int64_t make_date_time(std::uint8_t yy, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                            std::uint8_t minute, std::uint8_t second);

// make_date_time(word bits 0-7, 8-15, 16-23, 24-31, minute, 59); the year,
// month, day and hour packed little-endian into one word.
std::int64_t make_date_time_packed(std::uint32_t word, std::uint8_t minute);

// A moment split into UTC calendar fields (proleptic Gregorian calendar).
struct utc_date_time {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Defined for every 64-bit value.
utc_date_time split_utc(std::int64_t seconds);

}  // namespace ts::codec
