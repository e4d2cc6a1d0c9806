#pragma once

// The register's answer bytes, written here apart from the driver's codec, so that the two stay
// independent.

#include <cstddef>
#include <cstdint>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

// The register's "not supported" error, answered to every command it does not know.
bytes not_supported_answer();
// A success answer: marker 00, status 00, then the data.
bytes success_answer(const bytes& data = {});
// An error answer: 55 and the register's error byte.
bytes error_answer(std::uint8_t error_byte);

// Packed BCD, most significant digit first; false for a nibble above 9 or too few bytes.
bool bcd_to_number(const bytes& digits, std::size_t from, std::size_t count, std::uint32_t& out);
// The two low decimal digits of the value as one packed BCD byte.
std::uint8_t bcd_byte(unsigned value);

}  // namespace ts::kkt_emulator
