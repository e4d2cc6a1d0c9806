#pragma once

// The stand-in of a register's OFD actor, spawned through the real spawner interface until the
// actor is built. It takes part in the start-up and shut-down chains (init and terminate answer
// 0) and accepts the command actor's orders; it answers the orders that have an answer as the
// OFD actor does (relay mode 3 and status 4 with one zero byte, stop 6 with no bytes), so that
// a command waiting for them goes on.

#include <caf/event_based_actor.hpp>
#include <string>

namespace ts {
class caf_system_base;
}

namespace ts::driver {

enum class standin_role { ofd };

class standin_register_actor : public caf::event_based_actor {
 public:
  standin_register_actor(caf::actor_config& config, standin_role role);

  caf::behavior make_behavior() override;
  void on_exit() override;

 private:
  standin_role role_;
  caf::actor command_;
};

// Spawns one stand-in of the role in the system.
caf::actor spawn_standin(caf_system_base& system, standin_role role);

}  // namespace ts::driver
