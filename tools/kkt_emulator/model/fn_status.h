#pragma once

// What the FN tells of itself beyond its archive: its version and kind, the execution of its
// features, its life, its warnings, the key server it names, its free memory and the times of
// its marking-code checks.

#include <array>
#include <cstdint>
#include <string>

namespace ts::kkt_emulator {

// The FN's phases of life that the emulator reaches.
inline constexpr std::uint8_t fiscalisation_ready = 1;  // not yet registered
inline constexpr std::uint8_t fiscal_mode = 3;
inline constexpr std::uint8_t post_fiscal_mode = 7;  // the archive closed: the FN signs nothing more

struct fn_status {
  std::uint8_t state = fiscal_mode;
  std::uint8_t warnings = 0;  // bit 0 replace soon, 1 resource exhausted, 2 memory full, 3 OFD late, 7 critical
  std::string version = "fn-lirak-1.2    ";  // sixteen characters
  std::uint8_t type = 1;                     // serial
  std::string execution = "FN-1.2 MGM";      // up to 48 characters
  std::string key_server;                    // empty: the FN names none
  std::int64_t valid_until = 1828828859;     // 2027-12-15
  std::uint32_t free_documents = 245000;
  std::uint32_t free_memory_kib = 16384;
  std::uint8_t marking_mode = 1;  // the marking-mode checking status
  // The rest of the FN's marking state: a notice being formed, the codes in its table of
  // checked codes, the codes sold, how full its notice area is (0 under 50 % to 3 over 90 %) and
  // the notices not yet sent.
  bool notice_forming = false;
  std::uint8_t checked_codes = 0;
  std::uint8_t sold_codes = 0;
  std::uint8_t notice_area = 1;
  std::uint16_t unsent_notices = 0;
  std::array<std::uint32_t, 4> check_times{120, 80, 250, 450};  // milliseconds
};

}  // namespace ts::kkt_emulator
