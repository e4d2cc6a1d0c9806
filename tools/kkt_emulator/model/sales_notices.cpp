/*
 * Computes a notice's check value on a copy, leaving the caller's body whole.
 */
#include "kkt_emulator/model/sales_notices.h"

#include <algorithm>

#include "kkt_emulator/model/crc16.h"

namespace ts::kkt_emulator {

std::uint16_t sales_notice_crc(const bytes& body) {
  bytes checked = body;
  // A body of two bytes or fewer is summed whole; one of three loses its last byte.
  if (checked.size() > 2)
    checked.erase(checked.begin() + 2, checked.begin() + std::min<std::size_t>(4, checked.size()));
  return crc16_ccitt(checked);
}

}  // namespace ts::kkt_emulator
