/*
 * Converts an unsigned 64-bit number to the other parameter kinds.
 */
#include "params/param_int.h"

#include "codec/codec_writers.h"

namespace ts::driver::params {

param_int::param_int(std::uint64_t value) : value_(value) {}

std::uint64_t param_int::to_int() const { return value_; }

bool param_int::to_bool() const { return value_ != 0; }

// Rounds above 2^53, where doubles no longer hold every integer: 2^53 + 1 gives 2^53.
double param_int::to_double() const { return static_cast<double>(value_); }

QString param_int::to_string() const { return QString::number(value_); }

// Values from 2^63 on turn negative: UINT64_MAX gives -1.
std::int64_t param_int::to_int64() const { return static_cast<std::int64_t>(value_); }

std::vector<std::uint8_t> param_int::to_bytearray() const {
  std::vector<std::uint8_t> bytes;
  codec::write_vln(value_, bytes);
  return bytes;
}

}  // namespace ts::driver::params
