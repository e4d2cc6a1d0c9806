#pragma once

// The FN's check of one marking code: started offline in the FN and, when the driver lets it,
// online with the marking server over the exchange channel 5; then accepted or declined for the
// next receipt, or cleared, or cancelled while it is in progress or ready and undecided. The FN
// keeps the result of every code accepted: a receipt position sells only such a code.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

// A code the FN checked and the cashier accepted, with the result the FN keeps for its receipt
// position (tag 2106: the result the acceptance answered).
struct accepted_code {
  std::string code;
  std::uint8_t result = 0;
};

struct marking_check {
  enum class phase : std::uint8_t { none = 0, in_progress = 1, ready = 2 };
  phase at = phase::none;
  std::string code;           // as the request carried it (UTF-8)
  std::uint8_t status = 0;    // tag 2003: the item's planned status
  std::uint8_t mode = 0;      // tag 2102: the processing mode
  bytes quantity;             // tag 1023, goods by weight or measure
  bytes fraction;             // tag 1291, a fractional quantity
  bool online = false;        // sent to the marking server
  std::uint64_t request = 0;  // online: its request in the FN's outbox
  std::chrono::steady_clock::time_point began{};
  std::uint8_t online_error = 0;   // 0, or 99 when the server gave no answer
  std::uint8_t online_result = 0;  // the server's verdict bits; without them the FN's own (03)
  bytes server_tags;               // TLVs 2005 and 2105 of the server's answer
  bool decided = false;            // accepted or declined since it was ready
  // Codes accepted for sale, in order; a closed receipt takes those its positions sold.
  std::vector<accepted_code> accepted;
  int checks = 0;
  // A switch of the register: no check it starts ever gets ready (it stays in progress until it
  // is cancelled), as when the FN never hears back from the marking server.
  bool never_ready = false;
  // This check never gets ready: the switch, or the fault marking_never_ready taken when it
  // began (hold_next, set for the next 55 40).
  bool held = false;
  bool hold_next = false;

  // The codes accepted, in order.
  std::vector<std::string> accepted_codes() const;
  // The accepted code that the `earlier`-th position of the open receipt with the same code
  // has not taken yet (counted from 0), or nullptr.
  const accepted_code* kept_result(const std::string& code, std::size_t earlier) const;
  // A sold code leaves the FN's table: its earliest acceptance is gone.
  void sold(const std::string& code);
};

// The type (tag 2100) the FN reads a code as: a GS1 code "01" GTIN "21" serial is short (1)
// without a check code, of the 88- or 44-character check (2, 4) with group 92, of the
// 4-character one (5) with group 93; a tobacco code of 29 characters has the 4-character check
// (5); anything else is unknown (0).
std::uint8_t marking_code_type(const std::string& code);

}  // namespace ts::kkt_emulator
