/*
 * Answers the command actor's orders by message, with no device behind them. The spawner object
 * returned by get_ofd_spawn_component creates the actor through spawn_standin. An init message has
 * to come before the first order, since it supplies the actor that results are sent to; they go
 * out as separate messages, not as the handler's response.
 */
#include "ofd/standin_register_actors.h"

#include <vector>

#include "common/caf_system.h"
#include "common/type_ids.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

standin_register_actor::standin_register_actor(caf::actor_config& config, standin_role role)
    : caf::event_based_actor(config), role_(role) {}

caf::behavior standin_register_actor::make_behavior() {
  return {
      [this](terminate_atom) -> error::value {
        quit(caf::exit_reason::normal);
        return error::ok;
      },
      [this](init_atom, const caf::actor& command, const caf::actor&, const std::string&) -> error::value {
        command_ = command;
        return error::ok;
      },
      [this](new_command_atom, ofd_type type) {
        // No relay runs: the relay mode and the status read as 0, a stop is done at once.
        if (type == ofd_type::relay_mode || type == ofd_type::status) {
          send(command_, command_task_result_atom_v, error::ok, std::vector<std::uint8_t>{0x00});
        } else if (type == ofd_type::stop) {
          // The empty vector tells a finished stop from the one-byte answers above; other types
          // get no result message.
          send(command_, command_task_result_atom_v, error::ok, std::vector<std::uint8_t>());
        }
      },
      [](new_command_atom, ofd_type, const std::string&) {},
      [](new_command_atom, ofd_type, const std::string&, std::uint8_t) {},
  };
}

// A caf::actor is a strong reference, so letting it go here breaks a cycle if the command actor
// holds this one too.
void standin_register_actor::on_exit() { command_ = nullptr; }

caf::actor spawn_standin(caf_system_base& system, standin_role role) {
  return system.system().spawn<standin_register_actor>(role);
}

namespace {

template <typename Base, standin_role Role>
class standin_spawn final : public Base {
 public:
  explicit standin_spawn(caf_system_base& system) : system_(system) {}
  caf::actor spawn() override { return spawn_standin(system_, Role); }

 private:
  // Held by reference: the system must outlive the spawner.
  caf_system_base& system_;
};

}  // namespace

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base& system, logger::logger_base&, timeouts_base&) {
  return std::make_unique<standin_spawn<ofd_spawn_base, standin_role::ofd>>(system);
}

}  // namespace ts::driver
