/*
 * Appends register fields to the caller's vector, with write_le, write_be and bcd_byte supplying
 * the byte layouts that the public writers share. A writer that can refuse a value decides before
 * it appends the first byte, so after false the vector is as it was and the caller can still drop
 * or replace the field.
 */
#include "codec/codec_writers.h"

#include "codec/codec_date_time.h"
#include "codec/codec_text.h"

namespace ts::codec {
namespace {

constexpr std::uint64_t max_uint48 = (std::uint64_t{1} << 48) - 1;

void write_le(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

void write_be(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
  // The index runs from size down to 1 because an unsigned one cannot drop below 0 to end the
  // loop.
  for (std::size_t i = size; i > 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (i - 1))));
  }
}

std::uint8_t bcd_byte(int two_digits) {
  // 59 becomes 0x59. The argument must be 0 to 99, as a larger tens part would spill out of its
  // nibble.
  return static_cast<std::uint8_t>(((two_digits / 10) << 4) | (two_digits % 10));
}

}  // namespace

void write_uint8(std::uint8_t value, std::vector<std::uint8_t>& out) { out.push_back(value); }

void write_bytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out) {
  // The two vectors must be different objects, since insert does not accept a range from its own
  // container.
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void write_string(const std::string& bytes, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void write_text(const QString& text, std::vector<std::uint8_t>& out) { write_bytes(encode_text(text), out); }

void write_uint16_be(std::uint16_t value, std::vector<std::uint8_t>& out) { write_be(value, 2, out); }

void write_uint16_le(std::uint16_t value, std::vector<std::uint8_t>& out) { write_le(value, 2, out); }

void write_uint32_be(std::uint32_t value, std::vector<std::uint8_t>& out) { write_be(value, 4, out); }

void write_uint32_le(std::uint32_t value, std::vector<std::uint8_t>& out) { write_le(value, 4, out); }

bool write_uint48_be(std::uint64_t value, std::vector<std::uint8_t>& out) {
  if (value > max_uint48) {
    return false;
  }
  write_be(value, 6, out);
  return true;
}

bool write_uint48_le(std::uint64_t value, std::vector<std::uint8_t>& out) {
  if (value > max_uint48) {
    return false;
  }
  write_le(value, 6, out);
  return true;
}

void write_vln(std::uint64_t value, std::vector<std::uint8_t>& out) {
  // The test comes last so that 0 still writes its one byte; 300 gives 2C 01.
  do {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
}

void write_fvln(std::uint64_t mantissa, std::uint8_t places, std::vector<std::uint8_t>& out) {
  // Mantissa 12345 with 2 places, meaning 123.45, gives 02 39 30.
  out.push_back(places);
  write_vln(mantissa, out);
}

bool write_bcd(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
  // Fill from the last byte towards the first, two digits per byte.
  std::vector<std::uint8_t> field(size, 0);
  std::uint64_t rest = value;
  // Value 12345 in 3 bytes fills 45, 23, 01 from the end and gives 01 23 45. Stopping at rest 0
  // leaves the leading zero bytes as they were set.
  for (std::size_t i = size; i > 0 && rest != 0; --i) {
    field[i - 1] = bcd_byte(static_cast<int>(rest % 100));
    rest /= 100;
  }
  // Digits left over mean the field is too short: 12345 in 2 bytes leaves rest 1. Only the scratch
  // field has been written so far.
  if (rest != 0) {
    return false;
  }
  write_bytes(field, out);
  return true;
}

bool write_date_time_bcd(std::int64_t seconds, std::vector<std::uint8_t>& out) {
  const utc_date_time t = split_utc(seconds);
  // The century is lost below, so 1999 would read back as 2099. The value 0, which the readers
  // give for no date, falls in 1970 and is refused too.
  if (t.year < 2000 || t.year > 2099) {
    return false;
  }
  // This is the field order that read_date_time_bcd expects.
  out.push_back(bcd_byte(t.day));
  out.push_back(bcd_byte(t.month));
  out.push_back(bcd_byte(static_cast<int>(t.year % 100)));
  out.push_back(bcd_byte(t.hour));
  out.push_back(bcd_byte(t.minute));
  out.push_back(bcd_byte(t.second));
  return true;
}

}  // namespace ts::codec
