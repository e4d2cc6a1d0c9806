#pragma once

// The register's buffered-task layer, the first bytes of every device command: the driver adds
// tasks (C1), acknowledges their results (C2) and aborts them (C4); the register answers each
// with a status byte and delivers a command's result later as an asynchronous message.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/fault.h"
#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

namespace task_code {
inline constexpr std::uint8_t add = 0xC1;
inline constexpr std::uint8_t ack = 0xC2;
inline constexpr std::uint8_t req = 0xC3;
inline constexpr std::uint8_t abort = 0xC4;
}  // namespace task_code

namespace task_status {
inline constexpr std::uint8_t pending = 0xA1;
inline constexpr std::uint8_t in_progress = 0xA2;
inline constexpr std::uint8_t result = 0xA3;
inline constexpr std::uint8_t error = 0xA4;
inline constexpr std::uint8_t stopped = 0xA5;
inline constexpr std::uint8_t async_done = 0xA6;     // result ready, acknowledge it
inline constexpr std::uint8_t async_aborted = 0xA7;  // result ready, tasks must be aborted
inline constexpr std::uint8_t waiting = 0xA8;
inline constexpr std::uint8_t refused = 0xB1;  // B1 to B4: abort and send again
}  // namespace task_status

namespace task_flag {
inline constexpr std::uint8_t command = 0x01;
inline constexpr std::uint8_t end_of_transfer = 0x04;
}  // namespace task_flag

struct task_reply {
  bytes answer;                  // the status answer; empty: none
  std::vector<bytes> followups;  // asynchronous messages, in order, after the answer
  std::string note;              // what the layer did, for the frame log
  bool silent = false;           // nothing at all goes back
  bool drop_link = false;        // the register drops the link instead of answering
};

class buffered_tasks {
 public:
  buffered_tasks(const command_table& commands, fault_plan& faults) : commands_(commands), faults_(faults) {}

  task_reply handle(device_state& device, const bytes& request);

  // The asynchronous completion of the armed end-of-transfer slot carrying an exchange
  // record; empty when no slot is armed. The slot's id then waits for its acknowledgement.
  bytes complete_end_of_transfer(device_state& device, const bytes& record);
  // The armed slot completed with the FN's next exchange record; empty when no slot is armed or
  // no record waits.
  bytes feed_end_of_transfer(device_state& device);
  // The register's own turn at its exchange: the FN's next document for the OFD when one goes
  // out now (offer_documents), its first record completed into the armed slot; empty otherwise.
  bytes exchange_turn(device_state& device);

 private:
  task_reply dispatch(device_state& device, const bytes& request);
  task_reply on_add(device_state& device, const bytes& request);
  // The register command faults that fire before and after a command is carried out; true
  // when one fired and the reply is complete.
  bool command_fault_before(const bytes& body, task_reply& reply);
  bool command_fault_after(const bytes& body, task_reply& reply);
  // Carries the command out, unless the printer cannot print what it would print.
  bytes carry_out(device_state& device, const bytes& body, task_reply& reply);
  void keep(const device_state& device, const register_clock& before, const bytes& body);

  const command_table& commands_;
  fault_plan& faults_;
  // By device uid: the asynchronous result of its latest command task, for stale_async.
  std::map<std::string, bytes> last_result_;
};

}  // namespace ts::kkt_emulator
