/*
 * Gives three roles one actor class whose behavior is picked by role_ when the actor starts. Each
 * behavior takes an init message with its role's own argument list and a shared terminate; only
 * the command role keeps what init brings, since its later answers go to that device manager under
 * that uid. The spawner classes at the end differ only in the interface they implement and the
 * role they pass on.
 */
#include "link/standin_register_actors.h"

#include "command/command_spawn_base.h"
#include "link/caf_system.h"
#include "link/type_ids.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

standin_register_actor::standin_register_actor(caf::actor_config& config, standin_role role)
    : caf::event_based_actor(config), role_(role) {}

caf::behavior standin_register_actor::make_behavior() {
  // Shared by all the behaviors. quit only marks the actor as finished, so the handler still
  // returns and its error::ok reaches the requester.
  auto terminate = [this](terminate_atom) -> error::value {
    quit(caf::exit_reason::normal);
    return error::ok;
  };
  switch (role_) {
    case standin_role::command:
      return {
          terminate,
          [this](init_atom, const caf::actor& device_manager, const caf::actor&, const caf::actor&,
                 const std::string& uid) -> error::value {
            device_manager_ = device_manager;
            uid_ = uid;
            return error::ok;
          },
          [this](req_from_device_atom, command_type type, const std::string&) {
            // The answer goes to the actor stored by init, not to the sender, so init has to come
            // first. CLOSE_DEVICE yields error::ok, any type but the two named here
            // error::not_supported, both with an empty string.
            const bool known = type == command_type::OPEN_DEVICE || type == command_type::CLOSE_DEVICE;
            send(device_manager_, res_to_device_atom_v, uid_, type, known ? error::ok : error::not_supported,
                 std::string());
          },
      };
    case standin_role::ofd:
      return {
          terminate,
          [](init_atom, const caf::actor&, const caf::actor&, const std::string&) -> error::value {
            return error::ok;
          },
      };
    case standin_role::buffer_task:
      // Leaves the switch for the return below, so that every path out of the function yields a
      // behavior.
      break;
  }
  return {
      terminate,
      [](init_atom, const caf::actor&, const caf::actor&, const caf::actor&, const std::string&) -> error::value {
        return error::ok;
      },
      // Register answers have no task to go to yet.
      [](buffer_task_result_atom, error::value, const std::string&) {},
      [](buffer_task_async_result_atom, const std::string&) {},
  };
}

// Drops the strong reference, since actors that hold handles to each other would otherwise keep
// each other in memory.
void standin_register_actor::on_exit() { device_manager_ = nullptr; }

caf::actor spawn_standin(caf_system_base& system, standin_role role) {
  return system.system().spawn<standin_register_actor>(role);
}

namespace {

// Base must declare a spawn() without arguments that returns caf::actor; the role is fixed at
// compile time.
template <typename Base, standin_role Role>
class standin_spawn final : public Base {
 public:
  explicit standin_spawn(caf_system_base& system) : system_(system) {}
  caf::actor spawn() override { return spawn_standin(system_, Role); }

 private:
  caf_system_base& system_;
};

}  // namespace

std::unique_ptr<buffer_task_spawn_base> get_buffer_task_spawn_component(caf_system_base& system, logger::logger_base&,
                                                                        timeouts_base&) {
  return std::make_unique<standin_spawn<buffer_task_spawn_base, standin_role::buffer_task>>(system);
}

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base& system, logger::logger_base&,
                                                        timeouts_base&) {
  return std::make_unique<standin_spawn<ofd_spawn_base, standin_role::ofd>>(system);
}

std::unique_ptr<command_spawn_base> command_spawn_component(caf_system_base& system, logger::logger_base&,
                                                            timeouts_base&) {
  return std::make_unique<standin_spawn<command_spawn_base, standin_role::command>>(system);
}

}  // namespace ts::driver
