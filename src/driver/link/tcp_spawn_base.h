#pragma once

#include <caf/actor.hpp>
#include <caf/expected.hpp>
#include <cstdint>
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

// How a TCP link carries the frames. The driver uses `stream`: frames back to back, as on a
// serial port. `chunks` serves register firmware that wraps every write in a chunk with a
// 4-byte big-endian length.
enum class tcp_behavior : std::uint32_t { stream = 0, chunks = 1 };

// Connects to a register's network port and spawns the link actor on the open connection.
class tcp_spawn_base {
 public:
  virtual ~tcp_spawn_base() = default;
  virtual caf::expected<caf::actor> spawn_client(const protobuf::device_interface& interface, const std::string& host,
                                                 std::uint16_t port, tcp_behavior mode) = 0;
};

std::unique_ptr<tcp_spawn_base> get_tcp_spawn_component(caf_system_base& system, logger::logger_base& logger);

}  // namespace ts
