/*
 * Starts the buffered-task actor in the shared actor system and hands it the logger and timeouts
 * as plain pointers, so both must outlive the actor. Each call to spawn starts a separate actor.
 */
#include "ofd/buffer_task_spawn.h"

#include "common/caf_system.h"
#include "common/timeouts.h"
#include "logger/logger_base.h"
#include "ofd/buffer_task_actor.h"

namespace ts::driver {

caf::actor buffer_task_spawn::spawn() { return system_.system().spawn<buffer_task_actor>(&logger_, &timeouts_); }

std::unique_ptr<buffer_task_spawn_base> get_buffer_task_spawn_component(caf_system_base& system,
                                                                        logger::logger_base& logger,
                                                                        timeouts_base& timeouts) {
  return std::make_unique<buffer_task_spawn>(system, logger, timeouts);
}

}  // namespace ts::driver
