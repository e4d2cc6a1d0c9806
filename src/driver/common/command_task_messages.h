#pragma once

// The messages between a register's command actor and its buffered-task actor.
//
// Every task the command actor queues carries a tag: the generation of the device command it
// belongs to (high 16 bits) and the number of the request within that command (low 16 bits).
// The buffered-task actor hands the tag back, unchanged, with the task's outcome. The command
// actor takes an outcome only when its tag names the request it is waiting for; an answer that
// comes late (after a time-out, or to a request that did not wait) is dropped instead of being
// taken for the answer of another request. A command that ends by a time-out bumps the
// generation, so nothing of it can be mistaken for the next command's answers.
//
// The buffered-task actor keeps the tag with each queued entry, its markers included, and never
// interprets it.
//
//   command actor -> buffered-task actor
//     (new_buffer_task_atom, std::vector<uint8_t> request, bool, bool, bool, task_tag)
//     (start_work_buffer_atom, task_tag)   the marker's outcome carries the tag
//     (stop_work_buffer_atom, task_tag)    likewise
//
//   buffered-task actor -> command actor
//     (command_task_result_atom, error::value, std::vector<uint8_t> answer, task_tag)
//
// The OFD actor answers the orders 3, 4 and 6 with the untagged form
// (command_task_result_atom, error::value, std::vector<uint8_t>); the command actor takes that
// form only from its OFD actor and only while a pseudo-step waits for such an answer.

#include <cstdint>

namespace ts::driver {

using task_tag = std::uint32_t;

// The three flags of (new_buffer_task_atom, bytes, bool, bool, bool): bits 0, 1 and 2 of the
// register's add-task flags byte, named at every call site. The command actor's requests carry
// flags 0x01; a task with bit 2 set takes an end-of-transfer task id instead of an ordinary one.
inline constexpr bool task_result_wanted = true;       // bit 0
inline constexpr bool task_flag_1_clear = false;       // bit 1
inline constexpr bool ordinary_task_id = false;        // bit 2 clear
inline constexpr bool end_of_transfer_task_id = true;  // bit 2 set

constexpr task_tag make_task_tag(std::uint16_t generation, std::uint16_t request_number) {
  return (static_cast<task_tag>(generation) << 16) | request_number;
}

constexpr std::uint16_t tag_generation(task_tag tag) { return static_cast<std::uint16_t>(tag >> 16); }
constexpr std::uint16_t tag_request_number(task_tag tag) { return static_cast<std::uint16_t>(tag & 0xFFFFu); }

}  // namespace ts::driver
