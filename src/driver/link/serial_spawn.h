#pragma once

#include "link/serial_spawn_base.h"

namespace ts {

class serial_spawn final : public serial_spawn_base {
 public:
  serial_spawn(caf_system_base& system, logger::logger_base& logger) : system_(system), logger_(logger) {}
  // The port name is resolved by serial_port_path; a name that names no port, or a port that
  // cannot be opened and set up, gives caf::sec::cannot_open_port and leaves no link behind.
  caf::expected<caf::actor> spawn(const protobuf::device_interface& interface, const std::string& port_name,
                                  int baud_rate) override;

 private:
  caf_system_base& system_;
  logger::logger_base& logger_;
};

}  // namespace ts
