/*
 * Keeps references to what the main client needs from construction until spawn(), so the code that
 * asks for the actor needs none of it.
 */
#pragma once

#include "link/main_client_spawn_base.h"

namespace ts::driver {

class main_client_spawn final : public main_client_spawn_base {
 public:
  main_client_spawn(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts,
                    serial_spawn_base& serial_spawn, tcp_spawn_base& tcp_spawn)
      : system_(system), logger_(logger), timeouts_(timeouts), serial_spawn_(serial_spawn), tcp_spawn_(tcp_spawn) {}

  caf::actor spawn() override;

 private:
  // Not owned: whoever calls the factory keeps the referenced objects alive for as long as this
  // spawner.
  caf_system_base& system_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  serial_spawn_base& serial_spawn_;
  tcp_spawn_base& tcp_spawn_;
};

}  // namespace ts::driver
