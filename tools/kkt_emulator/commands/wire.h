#pragma once

// The register's answer bytes, written here apart from the driver's codec, so that the two stay
// independent.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

// The register's "not supported" error, answered to every command it does not know.
bytes not_supported_answer();
// A success answer: marker 00, status 00, then the data.
bytes success_answer(const bytes& data = {});
// An error answer: 55 and the register's error byte (and its sub-code, for the error byte that
// has one).
bytes error_answer(std::uint8_t error_byte);
bytes error_answer(std::uint8_t error_byte, std::uint8_t sub_code);
// The answer to a read past the last record.
inline const bytes no_more_data = {0x55, 0xDA, 0x00};

// Packed BCD, most significant digit first; false for a nibble above 9 or too few bytes.
bool bcd_to_number(const bytes& digits, std::size_t from, std::size_t count, std::uint32_t& out);
// The same for up to eighteen digits.
bool bcd_to_number64(const bytes& digits, std::size_t from, std::size_t count, std::uint64_t& out);
// The two low decimal digits of the value as one packed BCD byte.
std::uint8_t bcd_byte(unsigned value);
// The value as `count` packed BCD bytes, most significant first (higher digits dropped).
void append_bcd(bytes& out, std::uint64_t value, std::size_t count);
// Little-endian numbers.
std::uint32_t read_le(const bytes& data, std::size_t from, std::size_t count);
void append_le(bytes& out, std::uint64_t value, std::size_t count);
// Register dates of a moment (UTC): BCD DD MM YY hh mm ss; BCD DD MM YY hh mm; BCD DD MM YY;
// plain bytes YY MM DD hh mm. A moment of 0 is the register's "no date", all zeros.
void append_date_time_bcd(bytes& out, std::int64_t seconds);
void append_date_time_bcd5(bytes& out, std::int64_t seconds);
void append_date_bcd(bytes& out, std::int64_t seconds);
void append_date_time_plain(bytes& out, std::int64_t seconds);
// The value as a register amount text, 1234 kopecks as "12.34".
std::string money_text(std::uint64_t kopecks);

}  // namespace ts::kkt_emulator
