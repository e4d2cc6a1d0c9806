#pragma once

#include <chrono>

#include "link/tcp_spawn_base.h"

namespace ts {

class tcp_spawn final : public tcp_spawn_base {
 public:
  // Connection attempts end after `connect_deadline`, well before a device command gives up
  // waiting, so that an unreachable register is reported as such.
  static constexpr std::chrono::milliseconds default_connect_deadline{5000};

  tcp_spawn(caf_system_base& system, logger::logger_base& logger,
            std::chrono::milliseconds connect_deadline = default_connect_deadline)
      : system_(system), logger_(logger), connect_deadline_(connect_deadline) {}

  // Connects to host and port (a name or a numeric address, port 1 to 65535) within the
  // deadline, then spawns the link on the open connection. Blocks its caller meanwhile.
  caf::expected<caf::actor> spawn_client(const protobuf::device_interface& interface, const std::string& host,
                                         std::uint16_t port, tcp_behavior mode) override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
  std::chrono::milliseconds connect_deadline_;
};

}  // namespace ts
