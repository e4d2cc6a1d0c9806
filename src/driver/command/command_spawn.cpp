/*
 * Creates command actors in the actor system it was given, passing each the same logger and
 * time-outs.
 */
#include "command/command_spawn.h"

#include "command/command_actor.h"
#include "common/caf_system.h"
#include "common/timeouts.h"
#include "logger/logger_base.h"

namespace ts::driver {

command_spawn::command_spawn(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts)
    : system_(system), logger_(logger), timeouts_(timeouts) {}

// The actor receives plain addresses, so the logger and the time-outs must outlive the actor, not
// merely this object.
caf::actor command_spawn::spawn() { return system_.system().spawn<command_actor>(&logger_, &timeouts_); }

std::unique_ptr<command_spawn_base> command_spawn_component(caf_system_base& system, logger::logger_base& logger,
                                                            timeouts_base& timeouts) {
  return std::make_unique<command_spawn>(system, logger, timeouts);
}

}  // namespace ts::driver
