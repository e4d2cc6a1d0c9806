#pragma once

// The CRC-16 the register and its FN check data with: CCITT, polynomial 0x1021 from 0xFFFF,
// unreflected, no final XOR.

#include <cstdint>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

std::uint16_t crc16_ccitt(const bytes& data);

}  // namespace ts::kkt_emulator
