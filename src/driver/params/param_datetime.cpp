/*
 * Converts a signed count of seconds to the other parameter kinds; the numeric ones cast it, while
 * the text is split into calendar fields first.
 */
#include "params/param_datetime.h"

#include <cstdio>

#include "codec/codec_date_time.h"
#include "codec/codec_writers.h"

namespace ts::driver::params {

param_datetime::param_datetime(std::int64_t value) : value_(value) {}

// A time before 1970 wraps modulo 2^64: -1 becomes UINT64_MAX.
std::uint64_t param_datetime::to_int() const { return static_cast<std::uint64_t>(value_); }

bool param_datetime::to_bool() const { return value_ != 0; }

double param_datetime::to_double() const { return static_cast<double>(value_); }

QString param_datetime::to_string() const {
  const codec::utc_date_time t = codec::split_utc(value_);
  char text[48];
  // Fields are padded with zeros, so 86400 gives "1970.01.02 00:00:00".
  std::snprintf(text, sizeof text, "%04lld.%02d.%02d %02d:%02d:%02d", static_cast<long long>(t.year), t.month, t.day,
                t.hour, t.minute, t.second);
  return QString::fromLatin1(text);
}

std::int64_t param_datetime::to_int64() const { return value_; }

std::vector<std::uint8_t> param_datetime::to_bytearray() const {
  std::vector<std::uint8_t> bytes;
  codec::write_vln(static_cast<std::uint64_t>(value_), bytes);
  return bytes;
}

}  // namespace ts::driver::params
