#pragma once

// What the emulated register remembers: the register's own state (the model the command
// families work on: login, the files it took, the printed tape), and, apart from it, what its
// service layer keeps for one device (who occupies it, its buffered tasks, the files sent).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/model/exchange.h"
#include "kkt_emulator/model/fn_archive.h"
#include "kkt_emulator/model/fn_registrations.h"
#include "kkt_emulator/model/fn_status.h"
#include "kkt_emulator/model/marking.h"
#include "kkt_emulator/model/pictures.h"
#include "kkt_emulator/model/receipt.h"
#include "kkt_emulator/model/register_hardware.h"
#include "kkt_emulator/model/sales_notices.h"
#include "kkt_emulator/model/settings.h"
#include "kkt_emulator/model/shift.h"
#include "kkt_emulator/model/tape.h"

namespace ts::kkt_emulator {

// A command task that has delivered its result and waits for the driver's acknowledgement.
struct task_entry {
  std::uint8_t id = 0;
  bytes request;
  bytes result;
};

// A tone the beeper sounded (88): its frequency from the divisor of the beeper's clock, its
// duration from the tens of milliseconds.
struct beep_tone {
  std::uint32_t frequency_hz = 0;
  std::uint32_t duration_ms = 0;
  bool operator==(const beep_tone& o) const { return frequency_hz == o.frequency_hz && duration_ms == o.duration_ms; }
};

// The register's own state, all the command families see: it outlives the connections.
struct register_model {
  int file_syncs = 0;          // register commands that took the uploads
  std::uint32_t password = 0;  // last login password (BCD decoded)
  bool logged_in = false;
  exchange_state exchange;  // the FN's exchange with its servers

  register_clock clock;
  std::string serial_number = "00106700123456";
  shift_state shift;
  receipt_state receipt;
  register_counters counters;
  // The FN's own totals over its whole life (its non-nullable counters, 1157): those of the
  // receipts it signed, by receipt type, payment type and rate. A new FN starts them anew.
  register_counters fn_totals;
  fn_archive fn;
  // The last document the register printed while its FN was not registered: the FN signed
  // nothing of it, and its archive holds none of it.
  fn_document non_fiscal;
  fn_registrations registrations;
  // The register's own memory that it was registered, which outlives its FN: a new FN put in
  // takes the report of the FN's replacement as its first document.
  bool ever_registered = false;
  sales_notices notices;
  fn_status fn_state;
  register_hardware hardware;
  // Tags written outside a document: the next document takes them.
  std::vector<tlv> pending_tags;
  // The cashier logged in: 1021 written outside a document, with the 1203 written after it.
  // The register names the cashier in every fiscal document it forms until the next login, the
  // shift's report a receipt opens and that receipt alike.
  std::vector<tlv> cashier;
  picture_memory_state pictures;
  line_settings line;
  settings_tables settings;  // seeded on the first read or write
  marking_check marking;
  paper_tape tape;
  int reboots = 0;
  int beeps = 0;                 // default beeps (47) and tones (88)
  std::vector<beep_tone> tones;  // the tones, in order
  int drawer_openings = 0;
  int settings_resets = 0;  // 71 and 6B
  int mgm_inits = 0;
};

// One device of the service: the service layer's state and the register behind it.
struct device_state : register_model {
  std::string uid;
  bool occupied = false;                       // by a driver (occupy type OCCUPY_DEVICE)
  bool service_mode = false;                   // occupy type OCCUPY_SERVER
  std::map<std::uint8_t, task_entry> tasks;    // by task id
  std::optional<std::uint8_t> pending_eot;     // the end-of-transfer slot the driver armed
  std::vector<bytes> exchange_records;         // records the driver relayed from its servers
  std::map<std::uint32_t, std::string> files;  // uploaded files by file type
  std::vector<std::string> md5_checks;         // digests received for file types 2 and 3
  std::string download_file;                   // what download_file hands out
  std::string state_file;                      // where its register commands are kept; empty: nowhere
};

}  // namespace ts::kkt_emulator
