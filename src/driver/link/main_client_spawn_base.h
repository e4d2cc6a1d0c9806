/*
 * Lets code obtain the main client actor through an interface and a factory, without seeing the
 * actor's class or the headers it needs.
 */
#pragma once

#include <caf/actor.hpp>
#include <memory>

namespace ts {
// Forward declarations are enough, as the factory takes these types by reference.
class caf_system_base;
class timeouts_base;
class serial_spawn_base;
class tcp_spawn_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// Spawns the main client, which owns the registers' interfaces and their links.
class main_client_spawn_base {
 public:
  // Virtual because the factory's unique_ptr deletes the implementation through this base.
  virtual ~main_client_spawn_base() = default;
  virtual caf::actor spawn() = 0;
};

std::unique_ptr<main_client_spawn_base> get_main_client_spawn_component(caf_system_base& system,
                                                                        logger::logger_base& logger,
                                                                        timeouts_base& timeouts,
                                                                        serial_spawn_base& serial_spawn,
                                                                        tcp_spawn_base& tcp_spawn);

}  // namespace ts::driver
