#include "kkt_emulator/model/fn_registrations.h"

namespace ts::kkt_emulator {

bytes tlv_bytes(const tlv& t) {
  bytes value = t.value;
  if (value.empty())
    for (const tlv& child : t.children) {
      const bytes nested = tlv_bytes(child);
      value.insert(value.end(), nested.begin(), nested.end());
    }
  bytes out = {static_cast<std::uint8_t>(t.tag & 0xFF), static_cast<std::uint8_t>(t.tag >> 8),
               static_cast<std::uint8_t>(value.size() & 0xFF), static_cast<std::uint8_t>(value.size() >> 8)};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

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

}  // namespace ts::kkt_emulator
