#pragma once

#include <caf/actor.hpp>
#include <map>
#include <memory>
#include <string>

namespace ts {

class caf_system_base;
class timeouts_base;
namespace logger {
class logger_base;
}

// Links registered with the frame transport, by link name.
using link_table = std::map<std::string, caf::actor>;

// Spawns the frame transport, which cuts the links' byte streams into frames.
class transport_spawn_base {
 public:
  virtual ~transport_spawn_base() = default;
  virtual caf::actor spawn(const caf::actor& upstream, const link_table& links) = 0;
};

std::unique_ptr<transport_spawn_base> get_transport_spawn_component(caf_system_base& system,
                                                                    logger::logger_base& logger,
                                                                    timeouts_base& timeouts);

}  // namespace ts
