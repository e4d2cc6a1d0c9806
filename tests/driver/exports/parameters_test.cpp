// What the parameter functions hand to the device: values converted exactly, date-times as
// UTC whatever the machine's zone, and refusals for values that cannot be meant.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "loaded_driver.h"

namespace {

using calls = std::vector<std::string>;

// Calls the parameter setters and getters and compares what the recording device received, one
// text line per call, or what the getter handed back. For setters the expected line shows the
// converted value, or "invalid_param()" where the input was refused. For getters the device's
// answer is scripted first and then read through the library. Tests that loop over setter cases
// reset the recording each time, so the comparison covers that case's calls alone.
class parameter_values : public ts::test::with_recording_device {};

struct date_time_case {
  int year, month, day, hour, minute, second;
  // Wider than 32 bits, since the table goes below the lowest and above the highest 32-bit value.
  long long seconds;  // since 1970-01-01 00:00:00 UTC
};

// Chosen at the edges: the second before 1970, a leap day, 2^31 in 2038 (one more than a signed
// 32-bit count holds), 2^32 in 2106 (one more than an unsigned one holds), and the first and last
// second of the years 1 to 9999.
const std::vector<date_time_case> date_times = {
    {1970, 1, 1, 0, 0, 0, 0},
    {1969, 12, 31, 23, 59, 59, -1},
    {2024, 2, 29, 23, 59, 58, 1709251198},
    {2024, 3, 1, 10, 0, 0, 1709287200},
    {2038, 1, 19, 3, 14, 8, 2147483648LL},
    {2106, 2, 7, 6, 28, 16, 4294967296LL},
    {1, 1, 1, 0, 0, 0, -62135596800LL},
    {9999, 12, 31, 23, 59, 59, 253402300799LL},
};

const char* const zones[] = {"UTC0", "Europe/Moscow", "America/New_York", "Asia/Kamchatka"};

TEST_F(parameter_values, date_time_fields_travel_as_utc_seconds_and_come_back_the_same_in_every_zone) {
  // The zone belongs to the whole process: tzset makes the C library take up each new TZ, and the
  // variable is removed after the loop so that later tests do not inherit it.
  for (const char* zone : zones) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    for (const auto& c : date_times) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.seconds));
      driver.reset();
      KVIT(driver, libkvit_set_param_datetime)(handle, 1012, c.year, c.month, c.day, c.hour, c.minute, c.second);
      KVIT(driver, libkvit_set_non_printable_param_datetime)
      (handle, 1012, c.year, c.month, c.day, c.hour, c.minute, c.second);
      const std::string expected = "set_param_datetime(1012," + std::to_string(c.seconds) + ")";
      // The printable and the non-printable setter reach the same device operation with the same
      // seconds.
      EXPECT_EQ(driver.calls(), (calls{expected, expected}));

      driver.script_seconds(c.seconds);
      // No field of the table's dates can be -7, so a field the getter left unwritten would show.
      int f[6] = {-7, -7, -7, -7, -7, -7};
      KVIT(driver, libkvit_get_param_datetime)(handle, 1012, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
      EXPECT_EQ(std::vector<int>(f, f + 6), (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second}));
    }
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(parameter_values, date_time_fields_that_form_no_date_are_refused_and_reach_no_parameter) {
  // Each row breaks one rule: month 13 or 0, day 32, 29 February in a common year, hour 24 or -1,
  // minute 60, second 60 or 61 (leap seconds are refused too), and the years 0 and 10000 beside
  // the accepted range.
  const std::vector<std::vector<int>> impossible = {
      {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 32, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
      {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, 0, 0, 61},
      {2024, 1, 1, -1, 0, 0}, {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0},
  };
  for (const auto& f : impossible) {
    SCOPED_TRACE(::testing::PrintToString(f));
    driver.reset();
    KVIT(driver, libkvit_set_param_datetime)(handle, 1012, f[0], f[1], f[2], f[3], f[4], f[5]);
    EXPECT_EQ(driver.calls(), (calls{"invalid_param()"}));
  }
}

TEST_F(parameter_values, seconds_beyond_the_calendar_read_as_no_date) {
  // One second before year 1, one second after the end of year 9999, and the largest 64-bit value.
  for (const long long seconds : {-62135596801LL, 253402300800LL, 9223372036854775807LL}) {
    driver.script_seconds(seconds);
    int f[6] = {-7, -7, -7, -7, -7, -7};
    KVIT(driver, libkvit_get_param_datetime)(handle, 1012, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    // All six fields are written as 0, not left at -7.
    EXPECT_EQ(std::vector<int>(f, f + 6), std::vector<int>(6, 0)) << seconds;
  }
}

TEST_F(parameter_values, values_reach_the_device_converted_as_the_interface_says) {
  const unsigned char bytes[] = {0x00, 0xff, 0x10};
  KVIT(driver, libkvit_set_param_int)(handle, 65536, -1);
  // Any value but 0 counts as true, here 2 and then -1.
  KVIT(driver, libkvit_set_param_bool)(handle, 1008, 2);
  KVIT(driver, libkvit_set_non_printable_param_bool)(handle, 1008, -1);
  KVIT(driver, libkvit_set_param_bool)(handle, 1008, 0);
  // 0.1 has no exact binary form; the recording's 17 significant digits show that the double
  // arrived unrounded.
  KVIT(driver, libkvit_set_param_double)(handle, 1030, 0.1);
  // The last character lies beyond U+FFFF and becomes the four UTF-8 bytes F0 9D 84 9E.
  KVIT(driver, libkvit_set_param_str)(handle, 1030, L"Сумма \U0001D11E");
  // A null string arrives as an empty one and is not refused.
  KVIT(driver, libkvit_set_param_str)(handle, 1030, nullptr);
  // The leading zero byte shows that the count, not a terminator, sets the length.
  KVIT(driver, libkvit_set_param_bytearray)(handle, 1162, bytes, 3);
  // Null is accepted with a count of 0; with a count of 5 the next test expects a refusal.
  KVIT(driver, libkvit_set_param_bytearray)(handle, 1162, nullptr, 0);
  EXPECT_EQ(driver.calls(), (calls{
                                "set_param_int(65536,-1)",
                                "set_param_bool(1008,true)",
                                "set_param_bool(1008,true)",
                                "set_param_bool(1008,false)",
                                "set_param_double(1030,0.10000000000000001)",
                                "set_param_str(1030,Сумма \xF0\x9D\x84\x9E)",
                                "set_param_str(1030,)",
                                "set_param_bytearray(1162,00ff10)",
                                "set_param_bytearray(1162,)",
                            }));
}

TEST_F(parameter_values, a_negative_byte_count_or_missing_bytes_are_refused) {
  const unsigned char bytes[] = {1};
  KVIT(driver, libkvit_set_param_bytearray)(handle, 1162, bytes, -1);
  KVIT(driver, libkvit_set_non_printable_param_bytearray)(handle, 1162, nullptr, 5);
  EXPECT_EQ(driver.calls(), (calls{"invalid_param()", "invalid_param()"}));
}

TEST_F(parameter_values, getters_return_the_device_value_in_their_kind) {
  driver.script_int(-123);
  driver.script_double(2.5);
  driver.script_bool(true);
  EXPECT_EQ(KVIT(driver, libkvit_get_param_int)(handle, 65599), -123);
  EXPECT_EQ(KVIT(driver, libkvit_get_param_double)(handle, 65600), 2.5);
  EXPECT_EQ(KVIT(driver, libkvit_get_param_bool)(handle, 65591), 1);
  // Scripting a new bool changes the next answer of the same getter from 1 to 0.
  driver.script_bool(false);
  EXPECT_EQ(KVIT(driver, libkvit_get_param_bool)(handle, 65591), 0);
  EXPECT_EQ(driver.calls(), (calls{"get_param_int(65599)", "get_param_double(65600)", "get_param_bool(65591)",
                                   "get_param_bool(65591)"}));
}

TEST_F(parameter_values, user_parameters_go_nowhere_whatever_the_handle) {
  int stranger = 0;
  for (const libkvit_handle h : {handle, static_cast<libkvit_handle>(&stranger)}) {
    KVIT(driver, libkvit_set_user_param_int)(h, 1, 2);
    KVIT(driver, libkvit_set_user_param_bool)(h, 1, 1);
    KVIT(driver, libkvit_set_user_param_str)(h, 1, nullptr);
    // A count of -4, and month 13 in the call below, would be refused by the ordinary setters;
    // here not even invalid_param is recorded.
    KVIT(driver, libkvit_set_user_param_bytearray)(h, 1, nullptr, -4);
    KVIT(driver, libkvit_set_user_param_datetime)(h, 1, 2024, 13, 40, 99, 99, 99);
  }
  EXPECT_EQ(driver.calls(), calls{});
  // Waits for the last setter's line, so the log has had time to fill before the search for the
  // handle check's text.
  EXPECT_TRUE(folder.log_has("[info] [library] libkvit_set_user_param_datetime()"));
  EXPECT_EQ(folder.log().find("check handle err"), std::string::npos) << "no handle was checked";
}

}  // namespace
