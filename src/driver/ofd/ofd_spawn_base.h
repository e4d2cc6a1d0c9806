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

// Spawns a register's OFD actor, which relays the FN's exchange with its servers.
class ofd_spawn_base {
 public:
  virtual ~ofd_spawn_base() = default;
  virtual caf::actor spawn() = 0;
};

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base& system, logger::logger_base& logger,
                                                        timeouts_base& timeouts);

}  // namespace ts::driver
