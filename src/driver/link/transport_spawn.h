/*
 * Keeps only references to the actor system and the logger, so both must outlive this object.
 */
#pragma once

#include "link/transport_spawn_base.h"

namespace ts {

class transport_spawn final : public transport_spawn_base {
 public:
  transport_spawn(caf_system_base& system, logger::logger_base& logger) : system_(system), logger_(logger) {}
  caf::actor spawn(const caf::actor& upstream, const link_table& links) override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
};

}  // namespace ts
