#pragma once

#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

// Spawns OFD actors in the driver's actor system with the driver's logger and timeouts; holds
// the three without owning them.
class ofd_spawn final : public ofd_spawn_base {
 public:
  ofd_spawn(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts)
      : system_(system), logger_(logger), timeouts_(timeouts) {}

  caf::actor spawn() override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
};

}  // namespace ts::driver
