/*
 * Starts the main client actor in the shared CAF actor system, passing it the addresses of the
 * logger, timeouts and serial and TCP spawners that the factory received.
 */
#include "link/main_client_spawn.h"

#include "common/caf_system.h"
#include "common/timeouts.h"
#include "link/main_client_actor.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "logger/logger_base.h"

namespace ts::driver {

caf::actor main_client_spawn::spawn() {
  // The actor receives raw pointers and can outlive this spawner, so these four objects have to
  // stay alive as long as the actor may use them.
  return system_.system().spawn<main_client_actor>(&logger_, &timeouts_, &serial_spawn_, &tcp_spawn_);
}

std::unique_ptr<main_client_spawn_base> get_main_client_spawn_component(caf_system_base& system,
                                                                        logger::logger_base& logger,
                                                                        timeouts_base& timeouts,
                                                                        serial_spawn_base& serial_spawn,
                                                                        tcp_spawn_base& tcp_spawn) {
  return std::make_unique<main_client_spawn>(system, logger, timeouts, serial_spawn, tcp_spawn);
}

}  // namespace ts::driver
