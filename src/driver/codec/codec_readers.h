#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/byte_cursor.h"

namespace ts::codec {

// Readers take their bytes from a bounded cursor and advance it past them.
// When fewer bytes remain than a reader needs, the cursor fails (see
// byte_cursor) and the reader gives 0, 0.0 or an empty value.

std::uint8_t read_uint8(byte_cursor& in);
std::vector<std::uint8_t> read_bytes(byte_cursor& in, std::size_t count);
// The bytes as they are.
std::string read_string(byte_cursor& in, std::size_t count);
// Register text through the main table.
QString read_text(byte_cursor& in, std::size_t count);

std::uint16_t read_uint16_be(byte_cursor& in);
std::uint16_t read_uint16_le(byte_cursor& in);
std::uint32_t read_uint24_le(byte_cursor& in);
std::uint32_t read_uint32_be(byte_cursor& in);
std::uint32_t read_uint32_le(byte_cursor& in);
std::uint64_t read_uint40_le(byte_cursor& in);
std::uint64_t read_uint48_le(byte_cursor& in);
std::uint64_t read_uint56_le(byte_cursor& in);

// VLN of everything that remains in the cursor, at most 4 (8) bytes; byte k
// counts 256^k. A cursor at its end gives 0 and does not fail. To read a VLN
// field of known length, read it from in.take(length).
std::uint32_t read_vln32(byte_cursor& in);
std::uint64_t read_vln64(byte_cursor& in);

// Packed BCD, most significant byte first; a nibble above 9 counts at its
// value. A number that does not fit 64 bits fails the cursor.
std::uint64_t read_bcd(byte_cursor& in, std::size_t count);

// An FVLN field of `length` bytes: places byte p, then length - 1 mantissa
// bytes little-endian (length 2 to 8); gives mantissa / 10^p. Another length
// gives 0.0 after taking only the places byte (nothing when length is 0).
double read_fvln(byte_cursor& in, std::size_t length);
// Kopecks as an unsigned little-endian number of `size` bytes (1 to 8), in
// roubles. Another size gives 0.0 and takes nothing.
double read_money(byte_cursor& in, std::size_t size);

// Register dates (see make_date_time: all-zero fields give 0).
// BCD day, month, year; the time is 00:00:59.
std::int64_t read_date_bcd(byte_cursor& in);
// BCD day, month, year, hour, minute; second 59.
std::int64_t read_date_time_bcd5(byte_cursor& in);
// BCD day, month, year, hour, minute, second.
std::int64_t read_date_time_bcd(byte_cursor& in);
// BCD year, month, day, hour, minute, second.
std::int64_t read_date_time_bcd_ymd(byte_cursor& in);
// Plain bytes year, month, day; the time is 00:00:59.
std::int64_t read_date(byte_cursor& in);
// Plain bytes year, month, day, hour, minute; second 59.
std::int64_t read_date_time(byte_cursor& in);

}  // namespace ts::codec
