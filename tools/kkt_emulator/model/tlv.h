#pragma once

// The register's TLV form of fiscal data, as its FN stores it: a tag (u16 LE), a length (u16
// LE) and the value; a compound tag holds further TLVs as its value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

struct tlv {
  std::uint16_t tag = 0;
  bytes value;
  std::vector<tlv> children;  // the TLVs of a compound tag (a position, a product code block)

  // The value as a little-endian unsigned number (at most eight bytes).
  std::uint64_t number() const;
  // The value as register text, in UTF-8.
  std::string text() const;
  // The first child with the tag, or nullptr.
  const tlv* child(std::uint16_t tag) const;
};

// A number in the form of its tag (tag_formats.h): a fixed width in that width, a VLN (and a
// tag the FN's table does not name) in as few bytes as the value needs.
tlv number_tlv(std::uint16_t tag, std::uint64_t value);
// A number with a decimal point: the count of digits after it, then the digits as a VLN.
tlv fvln_tlv(std::uint16_t tag, std::uint8_t point, std::uint64_t digits);
tlv text_tlv(std::uint16_t tag, const std::string& utf8);

// The TLVs of a block, one after the other; nullopt when one runs past the end of the block.
std::optional<std::vector<tlv>> parse_tlvs(const bytes& block, std::size_t from = 0, std::size_t to = SIZE_MAX);

// The first TLV with the tag in a list, or nullptr.
const tlv* find_tlv(const std::vector<tlv>& list, std::uint16_t tag);

// Register text (its own character set: code page 866 with the number sign at 0x24, the euro
// at 0xF2 and the dollar at 0xFC) to UTF-8, and back (a character without a byte becomes a blank).
std::string register_text_to_utf8(const bytes& text, std::size_t from = 0, std::size_t to = SIZE_MAX);
bytes utf8_to_register_text(const std::string& utf8);

}  // namespace ts::kkt_emulator
