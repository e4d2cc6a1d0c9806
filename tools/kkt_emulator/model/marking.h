#pragma once

// The FN's check of one marking code: started offline in the FN and, when the driver lets it,
// online with the marking server over the exchange channel 5; then accepted or declined for the
// next receipt, or cleared, or cancelled while it is in progress or ready and undecided.

#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

struct marking_check {
  enum class phase : std::uint8_t { none = 0, in_progress = 1, ready = 2 };
  phase at = phase::none;
  std::string code;                 // as the request carried it (UTF-8)
  std::uint8_t status = 0;          // tag 2003: the item's planned status
  std::uint8_t mode = 0;            // tag 2102: the processing mode
  bytes quantity;                   // tag 1023, goods by weight or measure
  bytes fraction;                   // tag 1291, a fractional quantity
  bool online = false;              // sent to the marking server
  std::size_t outcomes_before = 0;  // the exchange outcomes there were when it went online
  std::uint8_t online_error = 0;    // 0, or 99 when the server gave no answer
  std::uint8_t online_result = 0;   // the server's verdict bits
  bool decided = false;             // accepted or declined since it was ready
  // Codes accepted for sale, in order; a receipt position takes them.
  std::vector<std::string> accepted;
  int checks = 0;
  // A switch of the register: no check it starts ever gets ready (it stays in progress until it
  // is cancelled), as when the FN never hears back from the marking server.
  bool never_ready = false;
};

}  // namespace ts::kkt_emulator
