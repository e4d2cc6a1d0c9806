#pragma once

#include <caf/actor.hpp>
#include <memory>

namespace ts {

class caf_system_base;
namespace logger {
class logger_base;
}

// Spawns the package actor, which parses frame payloads as service packages.
class protobuf_package_spawn_base {
 public:
  virtual ~protobuf_package_spawn_base() = default;
  virtual caf::actor spawn() = 0;
};

std::unique_ptr<protobuf_package_spawn_base> get_protobuf_package_spawn_component(caf_system_base& system,
                                                                                  logger::logger_base& logger);

}  // namespace ts
