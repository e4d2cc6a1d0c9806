#pragma once

// Register commands by their leading command bytes. Each command family registers its handlers
// from a file of its own (commands/, listed in commands/families.h); a handler receives the whole request (command
// bytes and data) and returns the payload of the asynchronous result: a success answer starts with a byte other than
// 0x55 and a status byte 0x00, an error answer is 55 <error byte> [sub-code].

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

using command_handler = std::function<bytes(register_model& model, const bytes& request)>;

class command_table {
 public:
  command_table();  // with every built-in family

  void add(const bytes& command, command_handler handler);
  // A fixed answer that takes precedence over the handlers, for tests.
  void set_canned(const bytes& command, const bytes& answer);
  void clear_canned();

  // The answer to a request: the canned answer or handler with the longest matching command
  // prefix, else not_supported_answer().
  bytes answer(register_model& model, const bytes& request) const;

 private:
  mutable std::mutex mutex_;
  std::map<bytes, command_handler> handlers_;
  std::map<bytes, bytes> canned_;
};

}  // namespace ts::kkt_emulator
