#pragma once

// The outbound TCP client with which the OFD actor reaches the servers the register names.
// It has no thread: its I/O context runs only inside poll(), so every completion handler and
// every callback runs on the owner's thread. A deadline guards the connection attempt and
// every read; when it passes the client reports an error with a zero code and stops. The owner
// sets the four callbacks before every start (stop empties them). Each event is traced, one line
// each, to the trace stream (standard output by default), as "[" + id + "] ...".
//
// Handlers that complete after stop, or that belong to an earlier start, do nothing: every start
// begins a new session, and a handler checks that its session is still the current one.
//
// A host name is resolved on a thread of its own, never on the owner's: the owner is an actor,
// and a lookup behind a slow or silent name server would hold every actor of the driver on the
// scheduler's thread. The connect deadline covers the lookup; a lookup still running when the
// client stops (or is destroyed) is abandoned, its result dropped. An address is taken as it
// stands, at once.

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ts::driver {

// Looks a host name up; may block as long as the system's resolver takes. Runs on a thread of
// its own.
using host_resolver = std::function<std::vector<boost::asio::ip::tcp::endpoint>(
    const std::string& host, const std::string& port, boost::system::error_code& error)>;
// The system's resolver (getaddrinfo).
host_resolver system_host_resolver();

class ofd_tcp_client {
 public:
  using duration = std::chrono::milliseconds;
  using error_callback = std::function<void(const boost::system::error_code&)>;
  using read_callback = std::function<void(const std::vector<std::uint8_t>&)>;

  explicit ofd_tcp_client(std::string id, std::ostream& trace = std::cout);
  ~ofd_tcp_client();
  ofd_tcp_client(const ofd_tcp_client&) = delete;
  ofd_tcp_client& operator=(const ofd_tcp_client&) = delete;

  // The resolver of host names (the system's by default).
  void set_resolver(host_resolver resolver) { resolver_ = std::move(resolver); }

  void set_on_connect(std::function<void()> f) { on_connect_ = std::move(f); }
  void set_on_error(error_callback f) { on_error_ = std::move(f); }
  void set_on_read(read_callback f) { on_read_ = std::move(f); }
  void set_on_write(std::function<void()> f) { on_write_ = std::move(f); }

  // Begins connecting to the host's endpoints in turn, each attempt bounded by connect_timeout;
  // a host name is looked up first, within connect_timeout as well.
  void start(const std::string& host, const std::string& port, duration connect_timeout);
  // Begins one read of at most 512 bytes under the deadline; reads go on after each one.
  void start_read(duration read_timeout);
  // Writes all the bytes (after those of earlier writes); nothing when stopped.
  void write(const std::vector<std::uint8_t>& bytes);
  void stop();
  bool is_open() const { return socket_.is_open(); }
  bool stopped() const { return stopped_; }
  // Started and not stopped since.
  bool in_use() const { return session_ != 0 && !stopped_; }
  // Runs the handlers that are ready, without blocking.
  void poll();

  const std::string& id() const { return id_; }

 private:
  // A lookup on its way: the thread posts its result to `context` unless the client has left it.
  struct pending_lookup {
    std::mutex mutex;
    boost::asio::io_context* context;
  };

  void resolve_in_background(const std::string& host, const std::string& port);
  void handle_resolved(std::uint64_t session, const std::vector<boost::asio::ip::tcp::endpoint>& endpoints,
                       const boost::system::error_code& error);
  void abandon_lookup();
  void start_connect(std::size_t index);
  void handle_connect(std::uint64_t session, std::size_t index, const boost::system::error_code& error);
  void handle_read(std::uint64_t session, const boost::system::error_code& error, std::size_t n);
  void write_next();
  void handle_write(std::uint64_t session, const boost::system::error_code& error);
  void wait_deadline();
  void check_deadline(std::uint64_t session, const boost::system::error_code& error);
  void fail(const boost::system::error_code& error);
  void report_error(const boost::system::error_code& error);
  bool current(std::uint64_t session) const { return session == session_ && !stopped_; }
  void trace(const std::string& text);
  static std::string seconds(duration d);

  boost::asio::io_context io_context_;
  bool stopped_ = false;
  duration connect_timeout_{10000};
  duration read_timeout_{10000};
  std::vector<boost::asio::ip::tcp::endpoint> endpoints_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer deadline_;
  std::array<std::uint8_t, 512> read_buffer_{};
  std::deque<std::vector<std::uint8_t>> writes_;  // the front is being written
  error_callback on_error_;
  std::function<void()> on_write_;
  std::function<void()> on_connect_;
  read_callback on_read_;
  std::string id_;
  std::ostream& trace_;
  std::uint64_t session_ = 0;
  host_resolver resolver_ = system_host_resolver();
  std::shared_ptr<pending_lookup> lookup_;
};

}  // namespace ts::driver
