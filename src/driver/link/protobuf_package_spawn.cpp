/*
 * Starts the package actor in the shared CAF system and supplies the factory that callers use to
 * get its spawner.
 */
#include "link/protobuf_package_spawn.h"

#include "common/caf_system.h"
#include "link/protobuf_package_actor.h"
#include "logger/logger_base.h"

namespace ts {

// The actor keeps this logger pointer, so the logger must outlive it.
caf::actor protobuf_package_spawn::spawn() { return system_.system().spawn<protobuf_package_actor>(&logger_); }

std::unique_ptr<protobuf_package_spawn_base> get_protobuf_package_spawn_component(caf_system_base& system,
                                                                                  logger::logger_base& logger) {
  return std::make_unique<protobuf_package_spawn>(system, logger);
}

}  // namespace ts
