#pragma once

// The register's picture memory: stored pictures (one-bit rows, a dot as a set bit, pixel 0 in
// bit 7), the picture being stored row by row, and the cursor of a picture being read back.

#include <cstdint>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

struct stored_picture {
  std::uint8_t width_bytes = 0;
  std::vector<bytes> rows;
};

struct picture_memory_state {
  static constexpr std::size_t capacity = 20;  // pictures the memory holds

  std::vector<stored_picture> pictures;  // picture n is pictures[n - 1]
  stored_picture open;                   // rows appended since the last close
  // The picture whose rows are read back, and the next row.
  std::uint8_t reading = 0;
  std::size_t next_row = 0;

  const stored_picture* find(std::uint8_t number) const {
    return number == 0 || number > pictures.size() ? nullptr : &pictures[number - 1];
  }
};

// The print line: characters per line (table 2, row 1, field 55) and the receipt font (field
// 32), each one packed-BCD byte; the printable width in dots follows from both.
struct line_settings {
  std::uint8_t characters_per_line = 0x48;  // BCD 48
  std::uint8_t font = 0x02;                 // BCD 2
  std::uint32_t width_dots() const;
};

}  // namespace ts::kkt_emulator
