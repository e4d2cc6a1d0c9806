#pragma once

// Print commands given a deferral (LIBKVIT_PARAM_DEFER): the register has no command that
// holds a print for later, so the command actor checks the deferral and answers without
// printing, and the device keeps the command with the parameters it was given and sends it at
// its place in the document, its parameters inside the command's own message: the parameters
// already set for the document's command stay untouched. Before the PRE prints go out, the
// document's command is checked as it would be run, so that a document the driver refuses
// prints nothing of what was kept for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/command_type.h"

namespace ts::driver {

// A parameter as its setter sent it: the setter's command and its message.
using sent_param = std::pair<command_type, std::string>;

inline bool takes_deferral(command_type command) {
  switch (command) {
    case command_type::PRINT_TEXT:
    case command_type::PRINT_BARCODE:
    case command_type::PRINT_PICTURE:
    case command_type::PRINT_PICTURE_BY_NUMBER:
    case command_type::PRINT_PIXEL_BUFFER:
      return true;
    default:
      return false;
  }
}

// The commands that make a document: the prints kept to go before a document go before them,
// those kept to go after it after them (after the receipt's closing for a receipt, which ends
// the document its opening began).
inline bool makes_document(command_type command) {
  switch (command) {
    case command_type::OPEN_RECEIPT:
    case command_type::REPORT:
    case command_type::CASH_INCOME:
    case command_type::CASH_OUTCOME:
    case command_type::OPEN_SHIFT:
    case command_type::FN_OPERATION:
      return true;
    default:
      return false;
  }
}

// The most print commands kept at once: far more than a document's items take, and printed
// in a few seconds. A print past it is refused and not kept.
inline constexpr std::size_t max_kept_prints = 256;

namespace deferred_detail {
inline const std::string replay_marker = std::string("\0deferred print\0", 16);
inline const std::string check_marker = std::string("\0document check\0", 16);
}  // namespace deferred_detail

// The message of a document command sent only to be checked: its own checks run on the
// parameters set for it, nothing is sent to the register and the parameters stay set.
inline const std::string& document_check_message() { return deferred_detail::check_marker; }
inline bool is_document_check_message(const std::string& message) { return message == deferred_detail::check_marker; }

// The message of a kept print command sent at its place: a marker no caller's message starts
// with, then each parameter as u16 LE setter, u32 LE length and the setter's message.
inline std::string deferred_print_message(const std::vector<sent_param>& params) {
  std::string out = deferred_detail::replay_marker;
  const auto put = [&out](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  };
  for (const auto& [setter, message] : params) {
    put(static_cast<std::uint32_t>(setter));
    put(static_cast<std::uint32_t>(message.size()));
    out += message;
  }
  return out;
}

// The parameters of such a message; false when `message` is none.
inline bool parse_deferred_print_message(const std::string& message, std::vector<sent_param>& params) {
  params.clear();
  const std::string& marker = deferred_detail::replay_marker;
  if (message.compare(0, marker.size(), marker) != 0) return false;
  std::size_t at = marker.size();
  const auto take = [&message, &at] {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(message[at + i])) << (8 * i);
    at += 4;
    return value;
  };
  while (at < message.size()) {
    if (message.size() - at < 8) return false;
    const std::uint32_t code = take();
    const std::uint32_t size = take();
    if (message.size() - at < size) return false;
    params.emplace_back(static_cast<command_type>(code), message.substr(at, size));
    at += size;
  }
  return true;
}

}  // namespace ts::driver
