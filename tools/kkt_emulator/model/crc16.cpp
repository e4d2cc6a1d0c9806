/*
 * Takes the data byte by byte, most significant bit first, through a 16-bit remainder; empty data
 * gives 0xFFFF.
 */
#include "kkt_emulator/model/crc16.h"

namespace ts::kkt_emulator {

std::uint16_t crc16_ccitt(const bytes& data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : data) {
    crc = static_cast<std::uint16_t>(crc ^ (b << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace ts::kkt_emulator
