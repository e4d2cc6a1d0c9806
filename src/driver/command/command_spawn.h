#pragma once

#include "command/command_spawn_base.h"

namespace ts::driver {

// Spawns a register's command actor in the driver's actor system.
class command_spawn final : public command_spawn_base {
 public:
  command_spawn(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts);
  caf::actor spawn() override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
};

}  // namespace ts::driver
