/*
 * Turns register bytes into numbers, text, money and dates. Bytes are taken through
 * byte_cursor::consume, mostly by way of read_le, read_be or read_fields, which look at the
 * cursor's state before they use the pointer. The date readers only put the fields in order and
 * leave the checking to make_date_time, so an impossible date gives 0 without failing the cursor.
 * A caller tells a true zero from input that ran short by failed().
 */
#include "codec/codec_readers.h"

#include <cmath>

#include "codec/codec_date_time.h"
#include "codec/codec_text.h"

namespace ts::codec {
namespace {

std::uint64_t read_le(byte_cursor& in, std::size_t size) {
  const std::uint8_t* p = in.consume(size);
  // A cursor that failed earlier ends here too, so the later fields of a layout read as 0.
  if (in.failed()) {
    return 0;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Widening to 64 bits first is needed because a byte promotes to int, too narrow for the
    // shifts of up to 56 bits. Bytes 39 30 give 0x3039.
    value |= std::uint64_t{p[i]} << (8 * i);
  }
  return value;
}

std::uint64_t read_be(byte_cursor& in, std::size_t size) {
  const std::uint8_t* p = in.consume(size);
  if (in.failed()) {
    return 0;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Bytes 12 34 give 0x1234.
    value = (value << 8) | p[i];
  }
  return value;
}

std::uint64_t read_vln(byte_cursor& in, std::size_t max_size) {
  // Bytes beyond max_size stay in the cursor: with 6 left, read_vln32 takes 4 and leaves 2.
  const std::size_t size = in.remaining() < max_size ? in.remaining() : max_size;
  return read_le(in, size);
}

// Packed BCD of one byte; nibbles above 9 count at their value.
std::uint8_t bcd_value(std::uint8_t byte) { return static_cast<std::uint8_t>((byte >> 4) * 10 + (byte & 0x0F)); }

// Reads `count` fields as BCD bytes (or plain bytes) into `fields`.
bool read_fields(byte_cursor& in, std::size_t count, bool bcd, std::uint8_t* fields) {
  const std::uint8_t* p = in.consume(count);
  if (in.failed()) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A nibble above 9 is not rejected: byte 1A counts as 20 and may still form a valid date.
    fields[i] = bcd ? bcd_value(p[i]) : p[i];
  }
  return true;
}

double divide_by_power_of_ten(std::uint64_t mantissa, unsigned places) {
  // A mantissa above 2^53 may be rounded in the conversion to double. Even 255 places stay in
  // range, since 10^255 is a finite double.
  return static_cast<double>(mantissa) / std::pow(10.0, places);
}

}  // namespace

std::uint8_t read_uint8(byte_cursor& in) { return static_cast<std::uint8_t>(read_le(in, 1)); }

std::vector<std::uint8_t> read_bytes(byte_cursor& in, std::size_t count) {
  const std::uint8_t* p = in.consume(count);
  // For count 0 the pointer may be null, so no range is built from it.
  if (in.failed() || count == 0) {
    return {};
  }
  return std::vector<std::uint8_t>(p, p + count);
}

std::string read_string(byte_cursor& in, std::size_t count) {
  const std::uint8_t* p = in.consume(count);
  if (in.failed() || count == 0) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(p), count);
}

QString read_text(byte_cursor& in, std::size_t count) {
  const std::uint8_t* p = in.consume(count);
  if (in.failed() || count == 0) {
    return {};
  }
  return decode_text(p, count);
}

std::uint16_t read_uint16_be(byte_cursor& in) { return static_cast<std::uint16_t>(read_be(in, 2)); }

std::uint16_t read_uint16_le(byte_cursor& in) { return static_cast<std::uint16_t>(read_le(in, 2)); }

std::uint32_t read_uint24_le(byte_cursor& in) { return static_cast<std::uint32_t>(read_le(in, 3)); }

std::uint32_t read_uint32_be(byte_cursor& in) { return static_cast<std::uint32_t>(read_be(in, 4)); }

std::uint32_t read_uint32_le(byte_cursor& in) { return static_cast<std::uint32_t>(read_le(in, 4)); }

std::uint64_t read_uint40_le(byte_cursor& in) { return read_le(in, 5); }

std::uint64_t read_uint48_le(byte_cursor& in) { return read_le(in, 6); }

std::uint64_t read_uint56_le(byte_cursor& in) { return read_le(in, 7); }

// The cast loses nothing, since at most 4 bytes are read.
std::uint32_t read_vln32(byte_cursor& in) { return static_cast<std::uint32_t>(read_vln(in, 4)); }

std::uint64_t read_vln64(byte_cursor& in) { return read_vln(in, 8); }

std::uint64_t read_bcd(byte_cursor& in, std::size_t count) {
  const std::uint8_t* p = in.consume(count);
  if (in.failed()) {
    return 0;
  }
  // This bound keeps value * 100 from wrapping, which would make the second half of the test below
  // meaningless.
  constexpr std::uint64_t limit = UINT64_MAX / 100;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t pair = bcd_value(p[i]);  // at most 15 * 10 + 15 = 165
    // value * 100 + pair must stay within 64 bits.
    if (value > limit || value * 100 > UINT64_MAX - pair) {
      // The field is already consumed at this point, so offset() stays behind it although the
      // value is refused.
      in.fail();
      return 0;
    }
    // Bytes 12 34 give 12, then 12 * 100 + 34 = 1234. The limit is on the value, not on count, so
    // leading 00 bytes do no harm.
    value = value * 100 + pair;
  }
  return value;
}

double read_fvln(byte_cursor& in, std::size_t length) {
  if (length == 0) {
    return 0.0;
  }
  // Length 1 lands here as well: a places byte without a mantissa counts as 0.0.
  if (length > 8 || length < 2) {
    read_uint8(in);
    return 0.0;
  }
  // Checking the whole field first means a short one takes nothing; otherwise the places byte
  // would be gone before the mantissa failed.
  if (in.remaining() < length) {
    in.fail();
    return 0.0;
  }
  const std::uint8_t places = read_uint8(in);
  const std::uint64_t mantissa = read_le(in, length - 1);
  // Bytes 02 39 30 give 2 places and mantissa 12345, so 123.45.
  return divide_by_power_of_ten(mantissa, places);
}

double read_money(byte_cursor& in, std::size_t size) {
  // A wrong size is not a cursor failure, so failed() does not reveal it. The upper bound also
  // keeps the shifts in read_le below 64 bits.
  if (size < 1 || size > 8) {
    return 0.0;
  }
  const std::uint64_t kopecks = read_le(in, size);
  if (in.failed()) {
    return 0.0;
  }
  return static_cast<double>(kopecks) / 100.0;
}

std::int64_t read_date_bcd(byte_cursor& in) {
  std::uint8_t f[3];
  if (!read_fields(in, 3, true, f)) {
    return 0;
  }
  // The day comes first in the bytes but last in the arguments: 31 12 24 gives 2024-12-31
  // 00:00:59.
  return make_date_time(f[2], f[1], f[0], 0, 0, 59);
}

std::int64_t read_date_time_bcd5(byte_cursor& in) {
  std::uint8_t f[5];
  if (!read_fields(in, 5, true, f)) {
    return 0;
  }
  return make_date_time(f[2], f[1], f[0], f[3], f[4], 59);
}

std::int64_t read_date_time_bcd(byte_cursor& in) {
  std::uint8_t f[6];
  if (!read_fields(in, 6, true, f)) {
    return 0;
  }
  return make_date_time(f[2], f[1], f[0], f[3], f[4], f[5]);
}

std::int64_t read_date_time_bcd_ymd(byte_cursor& in) {
  std::uint8_t f[6];
  if (!read_fields(in, 6, true, f)) {
    return 0;
  }
  // The year already comes first here, so the fields pass in their own order.
  return make_date_time(f[0], f[1], f[2], f[3], f[4], f[5]);
}

std::int64_t read_date(byte_cursor& in) {
  std::uint8_t f[3];
  if (!read_fields(in, 3, false, f)) {
    return 0;
  }
  return make_date_time(f[0], f[1], f[2], 0, 0, 59);
}

std::int64_t read_date_time(byte_cursor& in) {
  std::uint8_t f[5];
  if (!read_fields(in, 5, false, f)) {
    return 0;
  }
  // Year, month, day and hour travel packed in one little-endian word.
  const std::uint32_t word =
      std::uint32_t{f[0]} | std::uint32_t{f[1]} << 8 | std::uint32_t{f[2]} << 16 | std::uint32_t{f[3]} << 24;
  // Fields 24, 12, 31, 10 make the word 0x0A1F0C18, whose low byte 0x18 is the year 24.
  return make_date_time_packed(word, f[4]);
}

}  // namespace ts::codec
