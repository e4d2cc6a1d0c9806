#pragma once

// Name lookups a test controls: one that never answers until the test lets it go, and one that
// answers at once.

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofd/ofd_tcp_client.h"

namespace ts::test {

// A name server that never answers: each lookup waits until release() (or until `limit`, so
// that a client that blocks on it cannot hang a test for ever) and then fails as an unknown
// host. Lookups still waiting when it goes are let go.
class silent_name_server {
 public:
  explicit silent_name_server(std::chrono::milliseconds limit = std::chrono::seconds(10)) : limit_(limit) {}
  silent_name_server(const silent_name_server&) = delete;
  silent_name_server& operator=(const silent_name_server&) = delete;
  ~silent_name_server() {
    release();
    // The lookups run on threads of their own: they have left the state before it goes.
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait_for(lock, std::chrono::seconds(5), [this] { return state_->waiting == 0; });
  }

  driver::host_resolver resolver() const {
    auto state = state_;
    const auto limit = limit_;
    return [state, limit](const std::string& host, const std::string&, boost::system::error_code& error) {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->asked.push_back(host);
      ++state->waiting;
      state->changed.notify_all();
      state->changed.wait_for(lock, limit, [&] { return state->released; });
      --state->waiting;
      state->changed.notify_all();
      error = boost::asio::error::host_not_found;
      return std::vector<boost::asio::ip::tcp::endpoint>{};
    };
  }
  // The host names asked for so far.
  std::vector<std::string> asked() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->asked;
  }
  // How many lookups wait right now.
  int waiting() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waiting;
  }
  bool wait_until_asked(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->asked.size() >= n; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct state {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> asked;
    int waiting = 0;
    bool released = false;
  };
  std::shared_ptr<state> state_ = std::make_shared<state>();
  std::chrono::milliseconds limit_;
};

// A name server that knows every name as `endpoints`, or fails every lookup with `error`.
inline driver::host_resolver answering_resolver(std::vector<boost::asio::ip::tcp::endpoint> endpoints,
                                                boost::system::error_code error = {}) {
  return [endpoints, error](const std::string&, const std::string&, boost::system::error_code& out) {
    out = error;
    return endpoints;
  };
}

}  // namespace ts::test
