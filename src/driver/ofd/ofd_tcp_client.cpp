/*
 * Runs one TCP connection at a time on an io_context that makes progress only when the owner calls
 * poll(). A start looks the host up on a separate thread if needed, tries the endpoints in turn
 * and reports through the callbacks, while one timer guards the lookup, connecting and reading.
 * Each start and stop raises the session number, and handlers carry the number they were created
 * with, so late ones are recognised and ignored. Stopping clears the callbacks, so the owner sets
 * them again before the next start.
 */
#include "ofd/ofd_tcp_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/stdout_line.h"

namespace ts::driver {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string endpoint_text(const tcp::endpoint& e) { return e.address().to_string() + ":" + std::to_string(e.port()); }

std::string code_text(const boost::system::error_code& e) {
  return std::string(e.category().name()) + ":" + std::to_string(e.value());
}

}  // namespace

// This lookup blocks, which is why the client calls it on its own thread. The context is local to
// the call, so nothing is shared with the client's context.
host_resolver system_host_resolver() {
  return [](const std::string& host, const std::string& port, boost::system::error_code& error) {
    asio::io_context context;
    tcp::resolver resolver(context);
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : resolver.resolve(host, port, error)) endpoints.push_back(entry.endpoint());
    return endpoints;
  };
}

ofd_tcp_client::ofd_tcp_client(std::string id, std::ostream& trace)
    : socket_(io_context_), deadline_(io_context_), id_(std::move(id)), trace_(trace) {}

// Cuts a running lookup thread off, so that it does not post to a context that is gone.
ofd_tcp_client::~ofd_tcp_client() { abandon_lookup(); }

// Callers pass text that begins with the closing bracket: id "OKP" and "] start read" give "[OKP]
// start read".
void ofd_tcp_client::trace(const std::string& text) {
  // Standard output drops the line when it cannot take it at once, instead of holding the actor.
  if (&trace_ == &std::cout)
    stdout_line("[" + id_ + text);
  else
    trace_ << "[" << id_ << text << std::endl;
}

// The count is in milliseconds: 5000 gives "5" and 1500 gives "1.5".
std::string ofd_tcp_client::seconds(duration d) {
  std::ostringstream out;
  if (d.count() % 1000 == 0) {
    out << d.count() / 1000;
  } else {
    out << static_cast<double>(d.count()) / 1000.0;
  }
  return out.str();
}

// A literal address with a numeric port connects directly, without a thread. Anything else, such
// as a host name or port "70000", goes to the resolver. The error callback can run before this
// returns, so callers have to check stopped() afterwards.
void ofd_tcp_client::start(const std::string& host, const std::string& port, duration connect_timeout) {
  // A client still busy with an earlier connection leaves it first: its handlers are stale.
  boost::system::error_code ignored;
  if (socket_.is_open()) socket_.close(ignored);
  deadline_.cancel();
  writes_.clear();
  abandon_lookup();
  ++session_;
  endpoints_.clear();
  connect_timeout_ = connect_timeout;
  stopped_ = false;
  boost::system::error_code not_an_address;
  const asio::ip::address address = asio::ip::make_address(host, not_an_address);
  char* end = nullptr;
  const unsigned long number = std::strtoul(port.c_str(), &end, 10);
  const bool numeric_port = !port.empty() && *end == '\0' && number <= 65535;
  if (!not_an_address && numeric_port) {
    endpoints_.emplace_back(address, static_cast<unsigned short>(number));
    start_connect(0);
  } else {
    // A context that ran out of work in an earlier poll is stopped, and would not run the posted
    // lookup result until restarted.
    if (io_context_.stopped()) io_context_.restart();
    resolve_in_background(host, port);
    if (stopped_) return;
    // This deadline covers the lookup; start_connect sets a fresh one for each endpoint it tries.
    deadline_.expires_after(connect_timeout_);
    trace("] deadline expires_after " + seconds(connect_timeout_) + " sec");
  }
  if (stopped_) return;
  trace("] deadline async_wait");
  wait_deadline();
}

// The thread shares only the lookup record with the client and keeps it alive, so it can finish
// after the client has gone. The client pointer it carries is used only in the posted handler,
// which runs inside poll().
void ofd_tcp_client::resolve_in_background(const std::string& host, const std::string& port) {
  auto lookup = std::make_shared<pending_lookup>();
  lookup->context = &io_context_;
  const std::uint64_t session = session_;
  try {
    std::thread([lookup, resolver = resolver_, host, port, session, this] {
      boost::system::error_code error;
      std::vector<tcp::endpoint> endpoints;
      try {
        endpoints = resolver(host, port, error);
      } catch (const std::exception&) {
        // An exception leaving the thread would end the whole process, so it becomes an ordinary
        // lookup error.
        error = asio::error::make_error_code(asio::error::host_not_found);
      }
      std::lock_guard<std::mutex> lock(lookup->mutex);
      // Posted under the lock: the client cannot leave (nor its context end) meanwhile.
      if (lookup->context != nullptr)
        asio::post(*lookup->context, [this, session, endpoints = std::move(endpoints), error] {
          handle_resolved(session, endpoints, error);
        });
    }).detach();
  } catch (const std::system_error& e) {
    trace("] start error: " + std::string(e.what()));
    fail(asio::error::make_error_code(asio::error::no_memory));
    return;
  }
  lookup_ = std::move(lookup);
}

void ofd_tcp_client::handle_resolved(std::uint64_t session, const std::vector<tcp::endpoint>& endpoints,
                                     const boost::system::error_code& error) {
  if (!current(session)) return;
  lookup_.reset();
  if (error) {
    trace("] start error: " + error.message());
    fail(error);
    return;
  }
  endpoints_ = endpoints;
  start_connect(0);
}

// Waits for the lock if the thread is just posting. Afterwards the thread finds a null context and
// drops its result.
void ofd_tcp_client::abandon_lookup() {
  const std::shared_ptr<pending_lookup> lookup = std::move(lookup_);
  if (!lookup) return;
  std::lock_guard<std::mutex> lock(lookup->mutex);
  lookup->context = nullptr;
}

// Tries one endpoint; a failed one leads to the next index. Past the end, or with an empty list,
// the owner gets an error with code 0.
void ofd_tcp_client::start_connect(std::size_t index) {
  if (io_context_.stopped()) io_context_.restart();
  if (index >= endpoints_.size()) {
    fail(boost::system::error_code());
    return;
  }
  const tcp::endpoint endpoint = endpoints_[index];
  trace("] Trying " + endpoint_text(endpoint));
  deadline_.expires_after(connect_timeout_);
  trace("] deadline expires_after " + seconds(connect_timeout_) + " sec");
  const std::uint64_t session = session_;
  socket_.async_connect(endpoint, [this, session, index](const boost::system::error_code& error) {
    handle_connect(session, index, error);
  });
  trace(std::string("] is io_context stopped:") + (io_context_.stopped() ? "1" : "0"));
}

void ofd_tcp_client::handle_connect(std::uint64_t session, std::size_t index, const boost::system::error_code& error) {
  trace("] handle_connect");
  if (!current(session)) return;
  if (!socket_.is_open()) {
    trace("] Connect timed out");
    start_connect(index + 1);
  } else if (error) {
    trace("] Connect error: " + error.message());
    boost::system::error_code ignored;
    socket_.close(ignored);
    start_connect(index + 1);
  } else {
    trace("] Connected to " + endpoint_text(endpoints_[index]));
    if (auto f = on_connect_) f();
  }
}

// Restarts the deadline for every read, so the timeout measures silence and not the length of the
// whole answer.
void ofd_tcp_client::start_read(duration read_timeout) {
  read_timeout_ = read_timeout;
  trace("] start read");
  if (stopped_) return;
  trace("] deadline expires_after " + seconds(read_timeout) + " sec");
  deadline_.expires_after(read_timeout);
  const std::uint64_t session = session_;
  socket_.async_read_some(
      asio::buffer(read_buffer_),
      [this, session](const boost::system::error_code& error, std::size_t n) { handle_read(session, error, n); });
}

void ofd_tcp_client::handle_read(std::uint64_t session, const boost::system::error_code& error, std::size_t n) {
  trace("] handle read");
  if (!current(session)) return;
  if (error) {
    trace("] Error on receive: " + error.message());
    report_error(error);
    return;
  }
  const std::vector<std::uint8_t> received(read_buffer_.begin(), read_buffer_.begin() + static_cast<long>(n));
  if (auto f = on_read_) f(received);
  // A callback that stopped (or restarted) the client ends this read chain.
  if (current(session)) start_read(read_timeout_);
}

// Queues the bytes and starts sending only if nothing is under way, so two writes never mix on the
// socket. The queue also keeps the bytes alive until the write has finished. No deadline is set
// here: the one from connecting still runs.
void ofd_tcp_client::write(const std::vector<std::uint8_t>& bytes) {
  trace("] start write");
  if (stopped_) return;
  writes_.push_back(bytes);
  if (writes_.size() == 1) write_next();
}

void ofd_tcp_client::write_next() {
  const std::uint64_t session = session_;
  asio::async_write(
      socket_, asio::buffer(writes_.front()),
      [this, session](const boost::system::error_code& error, std::size_t) { handle_write(session, error); });
}

void ofd_tcp_client::handle_write(std::uint64_t session, const boost::system::error_code& error) {
  trace("] handle write");
  if (!current(session)) return;
  if (error) {
    trace("] Error on write: " + error.message());
    report_error(error);
    return;
  }
  writes_.pop_front();
  if (auto f = on_write_) f();
  if (current(session) && !writes_.empty()) write_next();
}

void ofd_tcp_client::wait_deadline() {
  const std::uint64_t session = session_;
  deadline_.async_wait([this, session](const boost::system::error_code& error) { check_deadline(session, error); });
}

// Moving the deadline cancels the pending wait, so this also runs early with an abort error. The
// expiry time decides, not the error: if it lies in the future, the wait is simply armed again.
void ofd_tcp_client::check_deadline(std::uint64_t session, const boost::system::error_code& error) {
  trace("] check_deadline err:" + code_text(error) + ", stopped: " + (stopped_ ? "1" : "0"));
  if (!current(session)) return;
  if (deadline_.expiry() <= asio::steady_timer::clock_type::now()) {
    trace("] deadline_ expired");
    report_error(boost::system::error_code());
    return;
  }
  trace("] deadline async_wait");
  wait_deadline();
}

void ofd_tcp_client::fail(const boost::system::error_code& error) {
  trace("] handle error: " + code_text(error));
  report_error(error);
}

// Compares session numbers after the callback, so a connection the callback has just restarted is
// left alone.
void ofd_tcp_client::report_error(const boost::system::error_code& error) {
  // The callback may stop or restart the client itself; the client stops only the session that
  // failed.
  const std::uint64_t session = session_;
  if (auto f = on_error_) f(error);
  if (session == session_ && !stopped_) stop();
}

// Raising the session number makes handlers still queued stale. The restart lets a later poll()
// run them out, and they return without effect.
void ofd_tcp_client::stop() {
  trace("] client stop");
  stopped_ = true;
  ++session_;
  abandon_lookup();
  boost::system::error_code ignored;
  socket_.close(ignored);
  deadline_.cancel();
  writes_.clear();
  io_context_.restart();
  // The callbacks may be running right now: they were copied before they were called.
  on_error_ = nullptr;
  on_write_ = nullptr;
  on_connect_ = nullptr;
  on_read_ = nullptr;
}

// Runs the handlers that are ready and returns without waiting; callbacks run on the caller's
// thread.
void ofd_tcp_client::poll() { io_context_.poll(); }

}  // namespace ts::driver
