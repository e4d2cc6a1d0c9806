#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace ts::codec {

// The register's own one-byte character sets, indexed by the register byte.
// The main table serves all text sent to the register and most text read back;
// the alternative table only decodes the fields the register stores in it.
extern const std::array<char16_t, 256> device_codepage;
extern const std::array<char16_t, 256> device_codepage_alt;

// Character to register byte, built from the main table: a character that
// several bytes show maps to the lowest of them. The alternative table is
// never used for encoding and has no reverse map.
extern const std::map<char16_t, std::uint8_t>& device_codepage_reverse;

}  // namespace ts::codec
