#pragma once

// The fiscal data format of the tags the emulated FN knows: each tag's form and the length its
// value may take. The FN writes its own tags in their form and refuses a tag whose value is
// longer than its format allows. A tag the table does not name is taken as it comes.

#include <cstdint>
#include <optional>

namespace ts::kkt_emulator {

struct tlv;

enum class tag_form : std::uint8_t {
  structure,  // further TLVs
  text,       // register text, one byte a character
  bytes,
  fvln,      // a byte of digits after the point, then the digits as a little-endian number
  bits,      // a little-endian bit field of its own width
  byte,      // one byte
  vln,       // a little-endian number in as few bytes as it needs
  uint16,    // two bytes little-endian
  uint32,    // four bytes little-endian
  unixtime,  // four bytes little-endian, seconds since 1970
  flag,      // one byte, 0 or 1
};

struct tag_format {
  tag_form form = tag_form::bytes;
  // The longest value in bytes (for a fixed width and a bit field, its width).
  std::uint16_t max_length = 0;
};

// The tag's format; nullopt for a tag the table does not name.
std::optional<tag_format> format_of(std::uint16_t tag);

// Whether the TLV's value is no longer than its format allows, and, for a structure, whether
// its TLVs (its children, or those its value holds) are sound and each within its own format.
bool within_format(const tlv& t);

}  // namespace ts::kkt_emulator
