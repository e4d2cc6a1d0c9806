#pragma once

// The registration an FN in fiscal mode was given before the emulator starts, and a fixed FN
// archive on a standing clock, the same on every run: a registration, a shift opening, a
// receipt with its OFD ticket and a marked position, and a shift closing.

#include <cstdint>
#include <vector>

#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

// The tags of the registration the emulated FN starts with, as a point-of-sale program writes
// them under FFD 1.2 (tag 1290 holding the activity flags: marked goods): the register's
// owner, its registration number for its serial number, and its OFD.
std::vector<tlv> standing_registration_tags();
// When that registration was carried out, the same on every run.
inline constexpr std::int64_t standing_registration_time = 1764583200;  // 01.12.2025 10:00:00 UTC

struct fixed_archive_options {
  std::uint8_t ffd = ffd_1_1;  // the registration's tag 1209
  bool autonomous = false;     // the registration's tag 1002
};

// The standing time of the clock once the archive is loaded, and of the first document.
inline constexpr std::int64_t fixed_archive_clock = 1765792800;  // 15.12.2025 10:00:00 UTC
inline constexpr std::int64_t fixed_archive_start = 1765789200;  // 09:00:00
// The documents' fiscal signs: 1001, 2002, the receipt's past 2^31 so that it needs every byte
// of the sign, and 4004.
inline constexpr std::uint32_t fixed_receipt_sign = 0x9ABCDEF0;

// Replaces the FN's documents and registrations with the fixed archive.
void load_fixed_archive(register_model& m, const fixed_archive_options& options = {});

}  // namespace ts::kkt_emulator
