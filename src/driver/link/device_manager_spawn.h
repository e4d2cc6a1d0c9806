/*
 * Keeps what the device-manager actor needs as references, so that spawn() can be called without
 * arguments.
 */
#pragma once

#include "link/device_manager_spawn_base.h"

namespace ts::driver {

class device_manager_spawn final : public device_manager_spawn_base {
 public:
  device_manager_spawn(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts,
                       buffer_task_spawn_base& buffer_task_spawn, command_spawn_base& command_spawn,
                       ofd_spawn_base& ofd_spawn)
      : system_(system),
        logger_(logger),
        timeouts_(timeouts),
        buffer_task_spawn_(buffer_task_spawn),
        command_spawn_(command_spawn),
        ofd_spawn_(ofd_spawn) {}

  caf::actor spawn() override;

 private:
  // None of these is owned. They must outlive this object, and all but the system, whose addresses
  // go to the actor, must outlive the spawned actor too.
  caf_system_base& system_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  buffer_task_spawn_base& buffer_task_spawn_;
  command_spawn_base& command_spawn_;
  ofd_spawn_base& ofd_spawn_;
};

}  // namespace ts::driver
