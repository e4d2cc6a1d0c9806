#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::codec {

// Writers append to a byte vector that the caller owns and never clear it.
// Multi-byte register numbers are little-endian unless the name says _be.
//
// A writer whose field cannot hold every value of its argument refuses a value
// that does not fit: it returns false and appends nothing, so that a wrong
// number never reaches the register cut to the field.

void write_uint8(std::uint8_t value, std::vector<std::uint8_t>& out);
void write_bytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& out);
// The string's bytes as they are.
void write_string(const std::string& bytes, std::vector<std::uint8_t>& out);
// The text in the register's character set (encode_text).
void write_text(const QString& text, std::vector<std::uint8_t>& out);

void write_uint16_be(std::uint16_t value, std::vector<std::uint8_t>& out);
void write_uint16_le(std::uint16_t value, std::vector<std::uint8_t>& out);
void write_uint32_be(std::uint32_t value, std::vector<std::uint8_t>& out);
void write_uint32_le(std::uint32_t value, std::vector<std::uint8_t>& out);
// Six bytes; false for a value of 2^48 or more.
[[nodiscard]] bool write_uint48_be(std::uint64_t value, std::vector<std::uint8_t>& out);
[[nodiscard]] bool write_uint48_le(std::uint64_t value, std::vector<std::uint8_t>& out);

// VLN: least significant byte first, as few bytes as the value needs (1 to 8);
// 0 is the single byte 00.
void write_vln(std::uint64_t value, std::vector<std::uint8_t>& out);
// FVLN: the count of decimal places, then the mantissa as VLN;
// the value is mantissa / 10^places.
void write_fvln(std::uint64_t mantissa, std::uint8_t places, std::vector<std::uint8_t>& out);

// Exactly `size` bytes of packed BCD, most significant first, leading zeros
// kept. False when the value has more than 2 x size digits.
[[nodiscard]] bool write_bcd(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out);

// Day, month, year within the century, hour, minute and second of the UTC
// date-time, one packed-BCD byte each. The register reads the year as
// 2000 + YY, so a moment outside the years 2000 to 2099 is refused.
[[nodiscard]] bool write_date_time_bcd(std::int64_t seconds, std::vector<std::uint8_t>& out);

}  // namespace ts::codec
