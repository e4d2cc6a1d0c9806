#pragma once

// Stand-ins of a register's command, OFD and buffered-task actors, spawned through the real
// spawner interfaces until each actor is built. They take part in the start-up and shut-down
// chains (init and terminate answer 0); the command stand-in answers OPEN_DEVICE and
// CLOSE_DEVICE with 0 and every other command with 11, through the device-manager actor.

#include <string>

#include <caf/event_based_actor.hpp>

namespace ts {
class caf_system_base;
}

namespace ts::driver {

enum class standin_role { command, ofd, buffer_task };

class standin_register_actor : public caf::event_based_actor {
 public:
  standin_register_actor(caf::actor_config& config, standin_role role);

  caf::behavior make_behavior() override;
  void on_exit() override;

 private:
  standin_role role_;
  caf::actor device_manager_;
  std::string uid_;
};

// Spawns one stand-in of the role in the system.
caf::actor spawn_standin(caf_system_base& system, standin_role role);

}  // namespace ts::driver
