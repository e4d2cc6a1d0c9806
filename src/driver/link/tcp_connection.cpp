#include "link/tcp_connection.h"

#include <sys/socket.h>

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/type_ids.h"
#include "logger/logger_base.h"

namespace ts {

namespace {

struct tcp_state {
  QString prefix;
  logger::logger_base* logger = nullptr;
  ts::protobuf::device_interface interface;
  caf::io::connection_handle hdl;
  caf::io::network::native_socket fd;
  std::string conn_id;
  std::map<std::string, caf::actor> receivers;
  bool forwarding = false;
  tcp_behavior mode = tcp_behavior::stream;
  bool reading_length = true;        // chunks: the next bytes are a length, not a body
  caf::optional<caf::error> ending;  // the reason the link ends with once its socket has closed

  void log(const QString& text) const { logger->debug(prefix + text); }

  void forward(const std::vector<char>& buf) const {
    if (!forwarding) return;
    std::vector<std::uint8_t> bytes(buf.begin(), buf.end());
    for (const auto& entry : receivers) caf::anon_send(entry.second, read_bytes_atom_v, interface.id(), conn_id, bytes);
  }
};

// The link ends by shutting its socket down and quitting once the network module reports the
// connection closed, as when the register closes it: a broker that quits on an open connection
// leaves the connection's buffers behind in the network module.
void end_link(tcp_state& s, caf::error reason) {
  if (s.ending) return;
  s.ending = std::move(reason);
  ::shutdown(s.fd, SHUT_RDWR);
}

void write_chunk(caf::io::broker* self, tcp_state& s, const std::vector<std::uint8_t>& bytes) {
  const auto n = static_cast<std::uint32_t>(bytes.size());
  const char length[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                          static_cast<char>(n)};
  self->write(s.hdl, sizeof length, length);
  self->write(s.hdl, bytes.size(), bytes.data());
}

// chunks: a 4-byte big-endian length, then exactly that many bytes of frames.
void on_chunk_data(caf::io::broker* self, tcp_state& s, const std::vector<char>& buf) {
  if (s.reading_length) {
    if (buf.size() != 4) return;
    const std::uint32_t length = (std::uint32_t{static_cast<std::uint8_t>(buf[0])} << 24) |
                                 (std::uint32_t{static_cast<std::uint8_t>(buf[1])} << 16) |
                                 (std::uint32_t{static_cast<std::uint8_t>(buf[2])} << 8) |
                                 std::uint32_t{static_cast<std::uint8_t>(buf[3])};
    s.log(QString("get length: %1").arg(length));
    if (length > max_tcp_chunk) {
      s.log("someone is trying something nasty");
      // The receivers learn of it as of any other end of the connection.
      end_link(s, caf::exit_reason::remote_link_unreachable);
      return;
    }
    if (length == 0) return;  // an empty chunk carries nothing; the next length follows
    s.reading_length = false;
    self->configure_read(s.hdl, caf::io::receive_policy::exactly(length));
    return;
  }
  s.log(QString("get message len: %1").arg(buf.size()));
  s.forward(buf);
  s.reading_length = true;
  self->configure_read(s.hdl, caf::io::receive_policy::exactly(4));
}

}  // namespace

caf::behavior tcp_connection(caf::io::broker* self, caf::io::network::native_socket fd,
                             ts::protobuf::device_interface interface, logger::logger_base* logger, tcp_behavior mode) {
  auto s = std::make_shared<tcp_state>();
  s->logger = logger;
  s->interface = std::move(interface);
  s->mode = mode;
  s->conn_id = std::to_string(self->id());
  s->prefix = QString("[tcp_connection(%1)(%2)]: ")
                  .arg(QString::fromStdString(s->interface.id()), QString::fromStdString(s->conn_id));
  s->fd = fd;
  s->hdl = self->add_scribe(fd);
  s->log("spawned");

  self->attach_functor([s](const caf::error& reason) {
    s->log("attach_functor called");
    if (reason == caf::exit_reason::remote_link_unreachable) {
      for (const auto& entry : s->receivers)
        caf::anon_send(entry.second, req_close_connection_atom_v, s->interface.id(), s->conn_id);
    }
    s->receivers.clear();
  });

  self->set_exit_handler([s](caf::exit_msg& msg) {
    if (msg.reason) end_link(*s, std::move(msg.reason));  // a normal exit of a linked actor is no reason
  });

  if (s->mode == tcp_behavior::chunks)
    self->configure_read(s->hdl, caf::io::receive_policy::exactly(4));
  else
    self->configure_read(s->hdl, caf::io::receive_policy::at_least(1));

  return {
      [s](conn_id_atom) { return s->conn_id; },
      [s](registration_atom, const std::string& name, const caf::actor& receiver) {
        s->log("registration_atom");
        s->receivers.emplace(name, receiver);
        return ts::error::success;
      },
      [s](unregistration_atom, const std::string& name) {
        s->log("unregistration_atom");
        s->receivers.erase(name);
        return ts::error::success;
      },
      [s](start_read_bytes_atom) {
        s->log("start_read_bytes_atom");
        s->forwarding = true;
      },
      [self, s](write_bytes_atom, const std::string& conn, const std::vector<std::uint8_t>& bytes) {
        if (conn != s->conn_id) {
          s->log("write_bytes_atom wrong conn_id =" + QString::fromStdString(conn));
          return;
        }
        if (bytes.empty() || s->ending) return;
        if (s->mode == tcp_behavior::chunks)
          write_chunk(self, *s, bytes);
        else
          self->write(s->hdl, bytes.size(), bytes.data());
        self->flush(s->hdl);
      },
      [s](terminate_atom) {
        s->log("terminate_atom");
        end_link(*s, caf::exit_reason::normal);
        return ts::error::success;
      },
      [self, s](const caf::io::new_data_msg& msg) {
        if (s->ending) return;
        if (s->mode == tcp_behavior::chunks)
          on_chunk_data(self, *s, msg.buf);
        else
          s->forward(msg.buf);
      },
      [self, s](const caf::io::connection_closed_msg&) {
        if (s->ending) {
          self->quit(*s->ending);
          return;
        }
        s->log(" connection closed");
        self->quit(caf::exit_reason::remote_link_unreachable);
      },
  };
}

}  // namespace ts
