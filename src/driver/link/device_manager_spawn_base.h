/*
 * Declares the interface through which the device-manager actor is started, and the factory that
 * builds its implementation from the services passed in. The caller owns the returned object and
 * needs no header of the actor itself.
 */
#pragma once

#include <caf/actor.hpp>
#include <memory>

namespace ts {
class caf_system_base;
class timeouts_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class buffer_task_spawn_base;
class command_spawn_base;
class ofd_spawn_base;

// Spawns the device-manager actor that all registers share.
class device_manager_spawn_base {
 public:
  virtual ~device_manager_spawn_base() = default;
  virtual caf::actor spawn() = 0;
};

std::unique_ptr<device_manager_spawn_base> get_device_manager_spawn_component(
    caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts,
    buffer_task_spawn_base& buffer_task_spawn, command_spawn_base& command_spawn, ofd_spawn_base& ofd_spawn);

}  // namespace ts::driver
