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

// Spawns a register's buffered-task actor, through which every register request passes.
class buffer_task_spawn_base {
 public:
  virtual ~buffer_task_spawn_base() = default;
  virtual caf::actor spawn() = 0;
};

std::unique_ptr<buffer_task_spawn_base> get_buffer_task_spawn_component(caf_system_base& system,
                                                                        logger::logger_base& logger,
                                                                        timeouts_base& timeouts);

}  // namespace ts::driver
