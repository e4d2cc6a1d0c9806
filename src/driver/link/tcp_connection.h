#pragma once

// The link of one register interface over one TCP connection, on the socket `fd` that the
// spawner has connected. It forwards what arrives to its receivers and writes what it is sent;
// when the connection closes or breaks, every receiver gets one close notice and the link ends.
//
// Messages taken:
//   (conn_id_atom)                                     -> std::string, the broker's id
//   (registration_atom, std::string name, receiver)    -> error::success
//   (unregistration_atom, std::string name)            -> error::success
//   (start_read_bytes_atom)                            start passing what arrives on
//   (write_bytes_atom, std::string conn_id, bytes)     bytes to write (one chunk in `chunks`
//                                                      mode); dropped for another connection id,
//                                                      when empty or once the link is ending
//   (terminate_atom)                                   -> error::success; shuts the socket down,
//                                                         the link ends when it has closed
//   caf::io::new_data_msg, caf::io::connection_closed_msg  from the network module
//
// Receivers get (read_bytes_atom, interface id, conn_id, bytes) for what arrives and, once,
// (req_close_connection_atom, interface id, conn_id) when the connection breaks or the register
// closes it. In `chunks` mode each piece is a 4-byte big-endian length and that many bytes; a
// length over max_tcp_chunk ends the link.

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

caf::behavior tcp_connection(caf::io::broker* self, caf::io::network::native_socket fd,
                             ts::protobuf::device_interface interface, logger::logger_base* logger, tcp_behavior mode);

}  // namespace ts
