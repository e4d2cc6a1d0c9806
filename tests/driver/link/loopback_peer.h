/*
 * Plays the register's side of a TCP link with plain blocking sockets, one connection at a time.
 * The constructor already listens, so a test can hand port() to the code under test at once and
 * then call accept before it reads or writes. The waits in accept, read and closed_by_link are
 * bounded by a limit.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace ts::test {

// A register's network port on 127.0.0.1 (and nowhere else), played by the test.
class loopback_peer {
 public:
  explicit loopback_peer(int backlog = 4) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // reads it back. If bind or listen fails, port() stays 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, backlog) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~loopback_peer() {
    close_connection();
    close_listener();
  }
  // A copy would close the same descriptors a second time.
  loopback_peer(const loopback_peer&) = delete;
  loopback_peer& operator=(const loopback_peer&) = delete;

  std::uint16_t port() const { return port_; }

  bool accept(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    // Overwrites connection_, so call close_connection before accepting another one.
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }

  void write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
      // into an error return instead of a SIGPIPE that would end the test process.
      const ssize_t n = ::send(connection_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // What arrives until `count` bytes have come, the peer closed, or `limit` passed.
  std::vector<std::uint8_t> read(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::vector<std::uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{connection_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buffer[65536];
      // Asks for no more than is still missing: with 4 of 10 bytes read, it takes at most 6 and
      // leaves the rest for the next read.
      const ssize_t n = ::recv(connection_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }

  // True when the other side has closed the connection within the limit.
  bool closed_by_link(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{connection_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = ::recv(connection_, buffer, sizeof buffer, 0);
      // Data that still arrives is thrown away, so read what matters first. A receive error, such
      // as a reset, counts as closed too.
      if (n <= 0) return true;
    }
    return false;
  }

  void close_connection() {
    if (connection_ >= 0) ::close(connection_);
    // The -1 makes a second call, such as the destructor's, do nothing.
    connection_ = -1;
  }
  void close_listener() {
    // An accepted connection stays open; only new ones are turned away.
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace ts::test
