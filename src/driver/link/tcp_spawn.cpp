/*
 * Connects a TCP socket itself and hands it, already open, to a broker that runs tcp_connection.
 * spawn_client checks its arguments, resolves the host and tries the addresses in resolver order
 * until connect_one returns a descriptor. The tries share one deadline, so an address that does
 * not answer uses up the time of those after it.
 */
#include "link/tcp_spawn.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <caf/io/middleman.hpp>
#include <caf/sec.hpp>
#include <cerrno>
#include <cstring>

#include "common/caf_system.h"
#include "link/tcp_connection.h"
#include "logger/logger_base.h"

namespace ts {

namespace {

using clock = std::chrono::steady_clock;

// A connected, non-blocking socket to one address, or -1 with `failure` set.
int connect_one(const addrinfo& address, clock::time_point deadline, std::string& failure) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    failure = std::strerror(errno);
    return -1;
  }
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    failure = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  while (true) {
    // The cast truncates, so less than 1 ms left counts as 0 and ends the wait. poll thus never
    // gets a negative timeout, which would make it wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) {
      failure = "connection timed out";
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection wakes poll as well; only SO_ERROR tells success (0) from failure.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) return fd;
    failure = std::strerror(error);
    ::close(fd);
    return -1;
  }
}

}  // namespace

caf::expected<caf::actor> tcp_spawn::spawn_client(const protobuf::device_interface& interface, const std::string& host,
                                                  std::uint16_t port, tcp_behavior mode) {
  if (port == 0 || host.empty()) return caf::make_error(caf::sec::invalid_argument, "no host or port");
  if (mode != tcp_behavior::stream && mode != tcp_behavior::chunks)
    return caf::make_error(caf::sec::invalid_argument, "unknown tcp_behavior");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return caf::make_error(caf::sec::cannot_connect_to_node, ::gai_strerror(rc));

  const auto deadline = clock::now() + connect_deadline_;
  // Stays only if the address list is empty; each failed address overwrites it, so the caller sees
  // the last failure.
  std::string failure = "no address";
  int fd = -1;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) fd = connect_one(*a, deadline, failure);
  ::freeaddrinfo(found);
  if (fd < 0) return caf::make_error(caf::sec::cannot_connect_to_node, host + ":" + service + ": " + failure);

  // Sends small writes at once instead of holding them until earlier data is acknowledged.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // From here the descriptor belongs to the broker, which wraps it with add_scribe, so it is not
  // closed here.
  return system_.system().middleman().spawn_broker(tcp_connection, fd, interface, &logger_, mode);
}

std::unique_ptr<tcp_spawn_base> get_tcp_spawn_component(caf_system_base& system, logger::logger_base& logger) {
  return std::make_unique<tcp_spawn>(system, logger);
}

}  // namespace ts
