/*
 * Starts a transport_actor in the given actor system and hands it the logger as a bare pointer, so
 * the logger must live longer than every actor spawned here.
 */
#include "link/transport_spawn.h"

#include "common/caf_system.h"
#include "link/transport_actor.h"
#include "logger/logger_base.h"

namespace ts {

caf::actor transport_spawn::spawn(const caf::actor& upstream, const link_table& links) {
  return system_.system().spawn<transport_actor>(upstream, links, &logger_);
}

std::unique_ptr<transport_spawn_base> get_transport_spawn_component(caf_system_base& system,
                                                                    logger::logger_base& logger, timeouts_base&) {
  return std::make_unique<transport_spawn>(system, logger);
}

}  // namespace ts
