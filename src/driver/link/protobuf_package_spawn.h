/*
 * Holds the actor system and logger by reference until spawn() needs them; both must outlive the
 * spawner.
 */
#pragma once

#include "link/protobuf_package_spawn_base.h"

namespace ts {

class protobuf_package_spawn final : public protobuf_package_spawn_base {
 public:
  protobuf_package_spawn(caf_system_base& system, logger::logger_base& logger) : system_(system), logger_(logger) {}
  caf::actor spawn() override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
};

}  // namespace ts
