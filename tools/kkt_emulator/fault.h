#pragma once

// Fault switches: ways in which the emulator misbehaves on purpose, so that tests can watch
// the driver cope with a broken link or a confused register.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ts::kkt_emulator {

enum class fault {
  // Frame layer (applied to the frames the emulator writes).
  wrong_crc,         // the checksum byte is off by one
  bad_escape,        // an escape byte followed by a byte that is neither ED nor EE
  oversize_length,   // the header announces 0x7E80 payload bytes
  bad_id,            // the frame id is 0xE5 (param: another id)
  duplicate_answer,  // the same frame twice
  unsent_id,         // the answer carries an id the driver never sent
  split_bytes,       // written one byte at a time
  join_frames,       // held back and written together with the next frame
  garbage_before,    // zero and noise bytes in front of the frame
  oversize_chunk,    // chunk carrier only: a chunk header announcing 0x100001 bytes
  slow_answer,       // the answer leaves param milliseconds late
  no_answer,         // the request is never answered
  drop_connection,   // the connection is closed instead of answering
  // Service layer.
  wrong_uid,         // the response names the uid in text (default "2")
  invalid_utf8_uid,  // the response's uid is not valid UTF-8
  result_code,       // the response's result is param
  // Buffered-task layer.
  async_abort,       // the asynchronous result starts with A7 instead of A6
  add_status,        // an Add is answered with the status param (A1, A3, A4, A5 ...)
  refuse,            // a request is answered with the refusal param (B1 to B4)
  no_async,          // an accepted command never delivers its result
  duplicate_async,   // the asynchronous result is sent twice
  async_wrong_task,  // the asynchronous result names another task id
  async_short,       // the asynchronous result holds a single byte
  stale_async,       // an earlier task's result is sent again before the task's own result
  // The FN's exchange through the driver.
  exchange_short_record,    // the next exchange opens with a record cut after its channel byte
  exchange_block_twice,     // a block of the FN's container is sent twice
  exchange_index_past_end,  // the answer's fetch first asks for a block past its end
  exchange_drop_link,       // the link is dropped once the answer is announced, before its fetch
  // Register commands: the rule's `command` names the leading bytes of the commands it hits.
  command_lost_before,  // the command is not carried out and nothing is answered
  command_lost_after,   // the command is carried out; its answers never leave
  command_drop_before,  // the link is closed before the command is carried out
  command_drop_after,   // the command is carried out, then the link is closed before any answer
  command_refuse,       // the command is refused with the register error byte param
  // The register's printer: while armed, the status block tells it, and a command that would
  // print is refused and carried out in no part; each refusal fires the switch once.
  cover_open,  // the cover stands open: refused with 69, the printer's mechanical fault
  paper_out,   // the paper is out: refused with 67, no paper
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
