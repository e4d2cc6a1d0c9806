#include "kkt_emulator/model/sales_notices.h"

namespace ts::kkt_emulator {

std::uint16_t sales_notice_crc(const bytes& body) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (i == 2 || i == 3) continue;
    crc = static_cast<std::uint16_t>(crc ^ (body[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace ts::kkt_emulator
