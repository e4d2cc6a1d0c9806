/*
 * Creates a new OFD actor in the shared CAF system on each call; the actor keeps plain pointers to
 * the logger and timeouts, so both must outlive it.
 */
#include "ofd/ofd_spawn.h"

#include "common/caf_system.h"
#include "common/timeouts.h"
#include "logger/logger_base.h"
#include "ofd/ofd_actor.h"

namespace ts::driver {

caf::actor ofd_spawn::spawn() { return system_.system().spawn<ofd_actor>(&logger_, &timeouts_); }

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base& system, logger::logger_base& logger,
                                                        timeouts_base& timeouts) {
  return std::make_unique<ofd_spawn>(system, logger, timeouts);
}

}  // namespace ts::driver
