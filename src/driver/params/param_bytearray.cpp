#include "params/param_bytearray.h"

#include <cmath>
#include <utility>

#include "codec/byte_cursor.h"
#include "codec/codec_readers.h"

namespace ts::driver::params {
namespace {

std::uint64_t little_endian(const std::vector<std::uint8_t>& bytes, std::size_t max_size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < max_size; ++i) {
    value |= std::uint64_t{bytes[i]} << (8 * i);
  }
  return value;
}

}  // namespace

param_bytearray::param_bytearray(std::vector<std::uint8_t> value) : value_(std::move(value)) {}

std::uint64_t param_bytearray::to_int() const { return little_endian(value_, 4); }

bool param_bytearray::to_bool() const { return !value_.empty(); }

double param_bytearray::to_double() const {
  // FVLN: places byte, then the mantissa as VLN up to the end (at most 8 bytes).
  if (value_.size() < 2) {
    return 0.0;
  }
  codec::byte_cursor in(value_);
  const std::uint8_t places = codec::read_uint8(in);
  const std::uint64_t mantissa = codec::read_vln64(in);
  return static_cast<double>(mantissa) / std::pow(10.0, places);
}

QString param_bytearray::to_string() const {
  // Two lower-case hex digits and a space for every byte, the last included.
  // (Kept free of the link library so the codec fuzz target builds on its own.)
  static const char hex[] = "0123456789abcdef";
  QString text;
  text.reserve(static_cast<int>(value_.size() * 3));
  for (const std::uint8_t b : value_) {
    text.append(QLatin1Char(hex[b >> 4]));
    text.append(QLatin1Char(hex[b & 0x0F]));
    text.append(QLatin1Char(' '));
  }
  return text;
}

std::int64_t param_bytearray::to_int64() const { return static_cast<std::int64_t>(little_endian(value_, 8)); }

std::vector<std::uint8_t> param_bytearray::to_bytearray() const { return value_; }

}  // namespace ts::driver::params
