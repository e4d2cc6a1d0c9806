/*
 * Turns TLV trees into the bytes the FN sends and hands them out one at a time, and looks up
 * registrations by number or by their FFD.
 */
#include "kkt_emulator/model/fn_registrations.h"

#include <algorithm>

namespace ts::kkt_emulator {

// A value of its own wins over children; with none, the children are encoded recursively and
// joined as the value. The length field has two bytes, so a value must stay within 65535 bytes.
bytes tlv_bytes(const tlv& t) {
  bytes value = t.value;
  if (value.empty())
    for (const tlv& child : t.children) {
      const bytes nested = tlv_bytes(child);
      value.insert(value.end(), nested.begin(), nested.end());
    }
  // Sized first: an optimised build of GCC 12 takes an insert after a braced list for a write
  // out of bounds.
  bytes out(4 + value.size());
  // Low byte first: tag 1059 (0x0423) goes out as 23 04.
  out[0] = static_cast<std::uint8_t>(t.tag & 0xFF);
  out[1] = static_cast<std::uint8_t>(t.tag >> 8);
  out[2] = static_cast<std::uint8_t>(value.size() & 0xFF);
  out[3] = static_cast<std::uint8_t>(value.size() >> 8);
  std::copy(value.begin(), value.end(), out.begin() + 4);
  return out;
}

// Encodes the whole list at once, so later changes to the source do not affect a reading under
// way; a second start begins again from the first TLV.
void tlv_reading::start(const std::vector<tlv>& list) {
  tlvs.clear();
  for (const tlv& t : list) tlvs.push_back(tlv_bytes(t));
  next = 0;
  active = true;
}

std::optional<bytes> tlv_reading::take() {
  if (!active || next >= tlvs.size()) {
    active = false;
    return std::nullopt;
  }
  return tlvs[next++];
}

const fn_registration* fn_registrations::find(std::uint8_t number) const {
  for (const fn_registration& r : list)
    if (r.number == number) return &r;
  return nullptr;
}

std::optional<std::uint8_t> fn_registrations::ffd() const {
  const fn_registration* r = current();
  const tlv* ffd = r != nullptr ? r->tag(1209) : nullptr;
  if (ffd == nullptr) return std::nullopt;
  return static_cast<std::uint8_t>(ffd->number());
}

}  // namespace ts::kkt_emulator
