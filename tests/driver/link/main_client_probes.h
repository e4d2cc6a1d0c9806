/*
 * Gives a test one mailbox in which to watch several link actors. A spawn call is recorded and,
 * unless the name is refused, starts an actor that passes what it receives to the observer, paired
 * with its own handle so that messages of different links can be told apart. The host name picks
 * the link's behaviour when it is spawned, and the call count picks its connection id. The record
 * is guarded by a mutex, so a test can read it while a spawn runs on another thread.
 */
#pragma once

// Links for the main client's tests: fake serial and TCP spawners whose links report every
// message to an observer, and whose calls are recorded.

#include <caf/all.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/caf_system.h"
#include "common/type_ids.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "tessel.pb.h"

namespace ts::test {

class probe_link : public caf::event_based_actor {
 public:
  probe_link(caf::actor_config& config, caf::actor observer, std::string conn_id, bool answers_conn_id,
             bool answers_registration)
      : caf::event_based_actor(config),
        observer_(std::move(observer)),
        conn_id_(std::move(conn_id)),
        answers_conn_id_(answers_conn_id),
        answers_registration_(answers_registration) {
    // Takes whatever make_behavior has no handler for, such as the order to start reading. The
    // content is copied because the view is valid only during this call, and the empty result
    // spares a requester CAF's unexpected-message error.
    set_default_handler([this](caf::scheduled_actor*, caf::message_view& view) -> caf::result<caf::message> {
      send(observer_, caf::actor_cast<caf::actor>(this), view.copy_content_to_message());
      return caf::message();
    });
  }

  caf::behavior make_behavior() override {
    return {
        [this](conn_id_atom a) -> caf::result<std::string> {
          send(observer_, caf::actor_cast<caf::actor>(this), caf::make_message(a));
          if (answers_conn_id_) return conn_id_;
          // Keeping the promise leaves the request pending until the sender's own timeout. A
          // promise destroyed unanswered would itself be reported as an error, which is an answer.
          held_.push_back(make_response_promise());
          return held_.back();
        },
        [this](registration_atom a, const std::string& name, const caf::actor& receiver) -> caf::result<ts::error> {
          send(observer_, caf::actor_cast<caf::actor>(this), caf::make_message(a, name, receiver));
          if (answers_registration_) return ts::error::success;
          held_registrations_.push_back(make_response_promise());
          return held_registrations_.back();
        },
    };
  }

  void on_exit() override {
    held_.clear();
    held_registrations_.clear();
    observer_ = nullptr;
  }

 private:
  caf::actor observer_;
  std::string conn_id_;
  bool answers_conn_id_;
  bool answers_registration_;
  std::vector<caf::response_promise> held_;
  std::vector<caf::response_promise> held_registrations_;
};

// One spawner for both kinds of link. Host "refuse" fails like a refused connection; host
// "slow" takes `slow_delay` first; "silent" gives a link that never answers its connection id,
// "deaf" one that never answers its registration.
class probe_link_spawn final : public serial_spawn_base, public tcp_spawn_base {
 public:
  struct call {
    std::string kind;  // "serial" or "tcp"
    std::string interface_id;
    std::string name;  // port name or host
    int number;        // baud rate or port
  };

  probe_link_spawn(caf_system_base& system, caf::actor observer) : system_(system), observer_(std::move(observer)) {}

  caf::expected<caf::actor> spawn(const protobuf::device_interface& interface, const std::string& port_name,
                                  int baud_rate) override {
    return make("serial", interface, port_name, baud_rate);
  }

  caf::expected<caf::actor> spawn_client(const protobuf::device_interface& interface, const std::string& host,
                                         std::uint16_t port, tcp_behavior) override {
    // The delay comes before make() takes the mutex, so calls() stays usable meanwhile and the
    // slow call is recorded only once the delay is over.
    if (host == "slow") std::this_thread::sleep_for(slow_delay);
    return make("tcp", interface, host, port);
  }

  std::vector<call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  std::chrono::milliseconds slow_delay{800};

 private:
  caf::expected<caf::actor> make(const std::string& kind, const protobuf::device_interface& interface,
                                 const std::string& name, int number) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the refusal below, so a refused attempt still counts as a call and uses up a
    // connection number: if the first call is refused, the next link is "c2".
    calls_.push_back({kind, interface.id(), name, number});
    if (name == "refuse") return caf::make_error(caf::sec::cannot_connect_to_node);
    return system_.system().spawn<probe_link>(observer_, "c" + std::to_string(calls_.size()), name != "silent",
                                              name != "deaf");
  }

  caf_system_base& system_;
  caf::actor observer_;
  std::mutex mutex_;
  std::vector<call> calls_;
};

// Direction and module are fixed, so two settings differ only by type and data.
inline std::string interface_data(protobuf::interface_type type, const std::string& data) {
  protobuf::device_interface interface;
  interface.set_type(type);
  interface.set_dir(protobuf::DIR_OUT);
  interface.set_module(protobuf::MAIN);
  interface.set_data(data);
  return interface.SerializeAsString();
}

}  // namespace ts::test
