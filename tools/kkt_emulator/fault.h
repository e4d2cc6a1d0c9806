#pragma once

// Fault switches: ways in which the emulator misbehaves on purpose, so that tests can watch
// the driver cope with a broken link or a confused register.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ts::kkt_emulator {

// What each switch does is said once, in the table of fault.cpp, which names them on the command
// line and lists them in `kkt_emulator --help`.
enum class fault {
  // Frame layer (applied to the frames the emulator writes).
  wrong_crc,
  bad_escape,
  oversize_length,
  bad_id,
  duplicate_answer,
  unsent_id,
  split_bytes,
  join_frames,
  garbage_before,
  oversize_chunk,
  slow_answer,
  no_answer,
  drop_connection,
  // Service layer.
  wrong_uid,
  invalid_utf8_uid,
  result_code,
  // Buffered-task layer.
  async_abort,
  add_status,
  refuse,
  no_async,
  duplicate_async,
  async_wrong_task,
  async_short,
  stale_async,
  // The FN's exchange through the driver.
  exchange_short_record,
  exchange_block_twice,
  exchange_index_past_end,
  exchange_drop_link,
  // Register commands: the rule's `command` names the leading bytes of the commands it hits.
  command_lost_before,
  command_lost_after,
  command_drop_before,
  command_drop_after,
  command_refuse,
  // The register's printer: while armed, the status block tells it, and a command that would
  // print is refused and carried out in no part; each refusal fires the switch once.
  cover_open,
  paper_out,
  // The FN's marking check: the next check begun stays in progress until it is cancelled.
  marking_never_ready,
};

// Which frames a frame-layer fault hits (the other layers ignore it).
enum class fault_target { answers, unsolicited, any };

struct fault_rule {
  fault kind = fault::wrong_crc;
  int count = 1;             // how many times it fires; below 0: every time
  std::string service_kind;  // only for this service kind ("occupy", "device_cmd", ...); empty: all
  fault_target target = fault_target::answers;
  int param = 0;
  std::string text;
  std::vector<std::uint8_t> command;  // register command faults: the leading bytes they match
};

// The switch name used on the command line ("wrong_crc", ...); nullopt for an unknown name.
std::optional<fault> fault_from_name(const std::string& name);
const char* fault_name(fault kind);
// Every switch, a line each: its name and what it does, in the order of the enum.
std::string fault_listing();

// The set of armed rules. Every call is thread-safe.
class fault_plan {
 public:
  void add(fault_rule rule);
  void clear();
  // Fires the first armed rule of that kind that matches, counting it down; nullopt when none.
  std::optional<fault_rule> take(fault kind, const std::string& service_kind, bool unsolicited);
  // The same for a register command fault whose leading bytes the request starts with.
  std::optional<fault_rule> take_command(fault kind, const std::vector<std::uint8_t>& request);
  bool armed(fault kind) const;

 private:
  mutable std::mutex mutex_;
  std::vector<fault_rule> rules_;
};

}  // namespace ts::kkt_emulator
