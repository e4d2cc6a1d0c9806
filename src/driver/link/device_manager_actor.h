#pragma once

// The actor every register's device object talks to. It starts each register's command, OFD
// and buffered-task actors under the register's uid and ends them again, passes connection
// commands and file transfers to the main client and every other command to the register's
// command actor, and relays the buffered-task actor's register requests and their answers.
//
// A register has at most one request waiting here (its start-up, its shut-down or a command);
// a newer one replaces it, and the replaced requester is answered at once with an internal
// error, as is every requester still waiting when the actor ends.
//
// Messages taken (in every behaviour):
//   (terminate_atom)                                   -> error::ok; ends every register's actors
//                                                         and answers their waiting requests internal
// initial behaviour only:
//   (init_atom, main client)                           -> error::ok
// after init, from the device objects (each answered (error::value, std::string)):
//   (init_device_atom, std::string uid)                start the register's actors; device_not_found
//                                                      when the uid is taken
//   (terminate_device_atom, std::string uid)           end them; device_not_found for an unknown uid
//   (req_from_device_atom, std::string uid, command_type, std::string data)
//                                                      a command: connection commands and file
//                                                      transfers go to the main client, every other
//                                                      one to the register's command actor;
//                                                      device_not_found for an unknown uid
// from the register's actors and the main client:
//   (req_from_device_atom, std::string uid, std::string bytes)
//                                                      a register request of the buffered-task
//                                                      actor, passed to the main client
//   (res_to_device_atom, std::string uid, command_type, error::value, std::string text)
//                                                      a command's result: answers the waiting request
//   (res_to_device_atom, std::string uid, std::uint8_t frame_id, error::value, std::string bytes)
//                                                      a register answer, to the buffered-task actor:
//                                                      frame 0xF0 as (buffer_task_async_result_atom,
//                                                      bytes), any other as (buffer_task_result_atom,
//                                                      error::value, bytes)
//   (line_busy_atom, std::string uid)                  an answer still arriving for the register:
//                                                      passed to its buffered-task and command
//                                                      actors once they took their init
// own, one step each of a register's start-up and shut-down chains (std::string uid):
//   start_inited_atom, command_actor_inited_atom, ofd_actor_inited_atom,
//   buffer_task_actor_inited_atom, final_inited_atom; start_terminated_atom,
//   command_actor_terminated_atom, ofd_actor_terminated_atom, buffer_task_actor_terminated_atom,
//   final_terminated_atom

#include <QString>
#include <caf/event_based_actor.hpp>
#include <caf/response_promise.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "common/command_type.h"
#include "dictionary/error.h"

namespace ts {
class timeouts_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class buffer_task_spawn_base;
class command_spawn_base;
class ofd_spawn_base;

class device_manager_actor : public caf::event_based_actor {
 public:
  device_manager_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts,
                       buffer_task_spawn_base* buffer_task_spawn, command_spawn_base* command_spawn,
                       ofd_spawn_base* ofd_spawn);
  ~device_manager_actor() override;

  caf::behavior make_behavior() override;
  void on_exit() override;

  // Command types the main client carries out: the connection commands and the file transfers.
  static bool is_main_client_command(command_type type);

  // Child keys.
  static constexpr int buffer_task_child = 0;
  static constexpr int ofd_child = 1;
  static constexpr int command_child = 2;

 private:
  struct device_child {
    caf::actor actor;
    bool inited = false;
  };

  struct device_entry {
    caf::response_promise pending;
    std::map<int, device_child> children;
    std::uint64_t serial = 0;  // tells a re-created entry from the one a late reply was meant for
    bool stopping = false;     // the shut-down chain runs; start-up steps are ignored
  };

  using reply = caf::result<error::value, std::string>;

  reply on_req_from_device(const std::string& uid, command_type type, const std::string& data);
  reply on_init_device(const std::string& uid);
  reply on_terminate_device(const std::string& uid);
  void on_command_outcome(const std::string& uid, error::value code, const std::string& text);
  void on_register_answer(const std::string& uid, std::uint8_t frame_id, error::value code, const std::string& data);
  // An answer still arriving for the register: its waiting actors count their waits anew.
  void on_line_busy(const std::string& uid);

  // Replaces the entry's waiting request by a new one; the replaced requester hears 6 at once.
  caf::response_promise replace_pending(device_entry& entry);
  static void answer(device_entry& entry, error::value code);

  // One step of the start-up chain: the init request to one child.
  void init_child(const std::string& uid, int key, caf::message init, const QString& name, caf::message next);
  // One step of the shut-down chain: the terminate request to one child.
  void terminate_child(const std::string& uid, int key, const QString& name, caf::message next);
  // A chain step failed: the register's actors are ended and its entry goes; its request is
  // not answered (its requester's own wait ends it).
  void abandon(const std::string& uid, const QString& log_line);
  void exit_children(device_entry& entry);

  device_entry* entry_of(const std::string& uid);
  device_entry* entry_of(const std::string& uid, std::uint64_t serial);
  void log(const QString& text);
  void log_with_uid(const QString& text, const std::string& uid);

  QString prefix_;
  logger::logger_base* logger_;
  timeouts_base* timeouts_;
  buffer_task_spawn_base* buffer_task_spawn_;
  command_spawn_base* command_spawn_;
  ofd_spawn_base* ofd_spawn_;
  std::map<std::string, device_entry> devices_;
  std::uint64_t next_serial_ = 1;
  caf::behavior running_;
  caf::behavior initial_;
  caf::actor main_client_;
};

}  // namespace ts::driver
