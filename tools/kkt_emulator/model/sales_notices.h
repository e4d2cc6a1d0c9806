#pragma once

// The FN's notices on the sale of marked goods: those waiting to be confirmed, the one handed
// out last, and every confirmation taken (a notice is dropped once confirmed with its CRC-16).

#include <cstdint>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

struct sales_notice {
  std::uint32_t number = 0;
  bytes body;
};

struct sales_notices {
  std::vector<sales_notice> waiting;
  std::uint32_t last_number = 0;
  std::size_t handed_out = 0;  // index in `waiting` of the notice A4 D4 last gave
  bool handing_out = false;
  std::vector<std::uint32_t> confirmed;  // numbers, in the order confirmed

  // Keeps a new notice under the next number and returns it.
  std::uint32_t add(bytes body) {
    waiting.push_back({++last_number, std::move(body)});
    return last_number;
  }
};

// The check value of a confirmation: CRC-16 (polynomial 0x1021, from 0xFFFF) over the notice
// without its bytes 2 and 3.
std::uint16_t sales_notice_crc(const bytes& body);

}  // namespace ts::kkt_emulator
