#pragma once

#include <caf/io/broker.hpp>
#include <caf/io/network/native_socket.hpp>
#include <cstddef>
#include <cstdint>

#include "link/tcp_spawn_base.h"
#include "tessel.pb.h"

namespace ts {

namespace logger {
class logger_base;
}

// Largest chunk body the `chunks` mode accepts; a longer one closes the connection.
constexpr std::uint32_t max_tcp_chunk = 0x100000;

// The link of one register interface over one TCP connection, on the socket `fd` that the
// spawner has connected. It forwards what arrives to its receivers and writes what it is sent;
// when the connection closes or breaks, every receiver gets one close notice and the link ends.
caf::behavior tcp_connection(caf::io::broker* self, caf::io::network::native_socket fd,
                             ts::protobuf::device_interface interface, logger::logger_base* logger, tcp_behavior mode);

}  // namespace ts
