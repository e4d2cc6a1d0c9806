/*
 * Builds the spawner behind the factory function and starts the device-manager actor from the
 * references the spawner holds. Each spawn() call starts a new actor.
 */
#include "link/device_manager_spawn.h"

#include "command/command_spawn_base.h"
#include "common/caf_system.h"
#include "common/timeouts.h"
#include "link/device_manager_actor.h"
#include "logger/logger_base.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

caf::actor device_manager_spawn::spawn() {
  // CAF forwards these arguments to the actor's constructor, which takes pointers, so addresses
  // are passed and no service is copied.
  return system_.system().spawn<device_manager_actor>(&logger_, &timeouts_, &buffer_task_spawn_, &command_spawn_,
                                                      &ofd_spawn_);
}

std::unique_ptr<device_manager_spawn_base> get_device_manager_spawn_component(
    caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts,
    buffer_task_spawn_base& buffer_task_spawn, command_spawn_base& command_spawn, ofd_spawn_base& ofd_spawn) {
  return std::make_unique<device_manager_spawn>(system, logger, timeouts, buffer_task_spawn, command_spawn, ofd_spawn);
}

}  // namespace ts::driver
