#pragma once

// A register's command actor: keeps the handle's parameters, turns each driver command into the
// register requests of its queue, hands them one at a time to the buffered-task actor and
// reports each command's result to the device-manager actor. The logic is the command engine's;
// the actor carries its messages, tags every task with the command's generation and the request
// number, and keeps the waits: the receive time-out of each awaited reply and the overall
// deadline of each command.
//
// Until init it answers init and terminate only. A command that arrives while another runs is
// answered at once with 6 (internal error), never dropped or queued behind it.
//
// Messages taken (in every behaviour):
//   (terminate_atom)                                   -> error::ok, the actor quits
// initial behaviour only:
//   (init_atom, device manager, buffered-task actor, OFD actor, std::string uid) -> error::ok
// after init:
//   (req_from_device_atom, command_type, std::string data)     a device object's command; its
//                                                              result goes to the device manager
//   (command_task_result_atom, error::value, bytes, task_tag)  an outcome of the buffered-task
//                                                              actor; dropped unless its tag is awaited
//   (command_task_result_atom, error::value, bytes)            the OFD actor's answer to an order;
//                                                              dropped unless one is awaited
//   (command_delayed_task_atom, task_tag, bytes)       own: a delayed request falls due (dropped
//                                                      when its command has ended)
//   (command_receive_timeout_atom, std::uint64_t timer) own: the wait for an awaited reply may
//                                                      have run out (see deadline_timer)
//   (command_deadline_atom, std::uint16_t generation)  own: a command's overall deadline passed
//   (line_busy_atom)                                   an answer still arriving on the register's
//                                                      line: the awaited reply's wait starts again
//
// It sends (res_to_device_atom, uid, command_type, error::value, std::string) to the device
// manager; (new_buffer_task_atom, bytes, flags, task_tag), (start_work_buffer_atom, task_tag)
// and (stop_work_buffer_atom, task_tag) to the buffered-task actor; (new_command_atom, ofd_type
// [, std::string [, byte]]) to the OFD actor.

#include <caf/atom.hpp>
#include <caf/event_based_actor.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "common/command_task_messages.h"
#include "common/deadline_timer.h"

namespace ts {
class timeouts_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// Messages the command actor sends itself.
using command_receive_timeout_atom = caf::atom_constant<caf::atom("cmdrecvto")>;
using command_deadline_atom = caf::atom_constant<caf::atom("cmddeadln")>;
using command_delayed_task_atom = caf::atom_constant<caf::atom("cmddelayed")>;

class command_actor : public caf::event_based_actor, private command_outbox {
 public:
  command_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts);

  caf::behavior make_behavior() override;
  void on_exit() override;

 private:
  // command_outbox
  void command_started(command_type command) override;
  void send_device_bytes(std::uint16_t number, std::vector<std::uint8_t> bytes, std::int64_t delay_ms) override;
  void start_work(std::uint16_t number) override;
  void stop_work(std::uint16_t number) override;
  void send_ofd_order(ofd_type type) override;
  void send_ofd_order(ofd_type type, const std::string& text) override;
  void send_ofd_order(ofd_type type, const std::string& text, std::uint8_t byte) override;
  void await_reply(std::uint16_t number, reply_source source) override;
  void reply_to_device(command_type command, error::value code, const std::string& text) override;
  void command_ended() override;

  void on_command(command_type command, const std::string& message);
  void on_task_result(error::value code, const std::vector<std::uint8_t>& bytes, task_tag tag);
  void on_ofd_result(error::value code, const std::vector<std::uint8_t>& bytes);
  // A command that ended by a wait running out: its tasks are dropped from the register's
  // queue, and nothing that still comes for them can be taken for another command's answer.
  void drop_abandoned_tasks();
  task_tag tag_of(std::uint16_t number) const { return make_task_tag(generation_, number); }
  void debug(const QString& text);

  logger::logger_base* logger_;
  timeouts_base* timeouts_;
  caf::behavior initial_behavior_;
  caf::behavior main_behavior_;
  caf::actor buffer_task_actor_;
  caf::actor device_manager_actor_;
  caf::actor ofd_actor_;
  std::string device_id_;
  command_engine engine_;

  std::uint16_t generation_ = 0;
  std::optional<task_tag> awaited_;
  reply_source awaited_source_ = reply_source::buffer_task;
  // The awaited reply's wait: one timer message serves the requests of a command one after
  // another.
  deadline_timer receive_deadline_;
  void arm(const std::optional<deadline_timer::arm_order>& order);
};

}  // namespace ts::driver
