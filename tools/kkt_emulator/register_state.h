#pragma once

// What the emulated register remembers about one device of its service: who occupies it, its
// buffered tasks, the files sent to it and the tape it has printed.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

// A command task that has delivered its result and waits for the driver's acknowledgement.
struct task_entry {
  std::uint8_t id = 0;
  bytes request;
  bytes result;
};

struct device_state {
  std::string uid;
  bool occupied = false;                       // by a driver (occupy type OCCUPY_DEVICE)
  bool service_mode = false;                   // occupy type OCCUPY_SERVER
  std::map<std::uint8_t, task_entry> tasks;    // by task id
  std::optional<std::uint8_t> pending_eot;     // the end-of-transfer slot the driver armed
  std::vector<bytes> exchange_records;         // records the driver relayed from its servers
  std::map<std::uint32_t, std::string> files;  // uploaded files by file type
  std::vector<std::string> md5_checks;         // digests received for file types 2 and 3
  std::string download_file;                   // what download_file hands out
  int file_syncs = 0;                          // register commands that took the uploads
  std::vector<std::string> tape;               // printed lines, newest last
  std::uint32_t password = 0;                  // last login password (BCD decoded)
  bool logged_in = false;
};

}  // namespace ts::kkt_emulator
