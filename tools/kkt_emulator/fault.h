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
  // The match it fires at first (1: the first); the matches before it pass untouched, so that a
  // command sent before the closing and again after it can be hit at its later sending.
  int nth = 1;
  // Register command faults: the rule sleeps until the register carried out a command with these
  // leading bytes (empty: it is awake from the start); its matches are counted from then on.
  std::vector<std::uint8_t> after;
};

// The switch name used on the command line ("wrong_crc", ...); nullopt for an unknown name.
std::optional<fault> fault_from_name(const std::string& name);
const char* fault_name(fault kind);
// Every switch, a line each: its name and what it does, in the order of the enum.
std::string fault_listing();
// A switch as the command line writes it, NAME[=PARAM][*COUNT][#NTH][@KIND][>AFTER][:HEX]: true
// with the rule filled; false with `why` naming what is wrong. Counts are decimal, PARAM a
// decimal number or a byte in 0x hex (a text for wrong_uid), KIND a service request kind, AFTER
// and HEX bytes in hex.
bool parse_fault(const std::string& text, fault_rule& rule, std::string& why);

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
  // The register carried out the request: the rules waiting for a command it starts with wake.
  void carried_out(const std::vector<std::uint8_t>& request);

 private:
  mutable std::mutex mutex_;
  struct armed_rule {
    fault_rule rule;
    int passed = 0;      // matches let pass so far
    bool awake = false;  // the command it waits for was carried out (or it waits for none)
  };
  std::vector<armed_rule> rules_;
};

}  // namespace ts::kkt_emulator
