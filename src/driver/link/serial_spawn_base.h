#pragma once

#include <caf/actor.hpp>
#include <caf/expected.hpp>
#include <caf/sec.hpp>
#include <memory>
#include <string>

namespace ts::protobuf {
class device_interface;
}

namespace ts {

class caf_system_base;
namespace logger {
class logger_base;
}

// Spawns the link actor of one serial port (8 data bits, no parity, one stop bit). A port another
// handle holds is refused with port_held, any other port that cannot be opened with
// caf::sec::cannot_open_port.
inline constexpr caf::sec port_held = caf::sec::unavailable_or_would_block;

class serial_spawn_base {
 public:
  virtual ~serial_spawn_base() = default;
  virtual caf::expected<caf::actor> spawn(const protobuf::device_interface& interface, const std::string& port_name,
                                          int baud_rate) = 0;
};

std::unique_ptr<serial_spawn_base> get_serial_spawn_component(caf_system_base& system, logger::logger_base& logger);

}  // namespace ts
