/*
 * Lets a test watch and script the actors that the manager spawns. Each probe_spawn passes spawn()
 * on to the shared probe_world, which picks the script for the role, creates a probe_child and
 * keeps a handle to it. The child sends its role and the message to the observer before it
 * answers, so the observer sees requests even when they stay unanswered. Scripts are copied at
 * spawn time, so a change affects only children spawned later.
 */
#pragma once

// Children for the device-manager actor's tests: actors spawned through the real spawner
// interfaces that report every message to an observer and answer their init and terminate
// requests as a script says.

#include <caf/all.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "command/command_spawn_base.h"
#include "common/caf_system.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::test {

// zero answers error::ok, five answers error::incorrect_data, and never leaves the request open.
enum class answer_mode { zero, five, never };

struct child_script {
  answer_mode init = answer_mode::zero;
  answer_mode terminate = answer_mode::zero;
};

// Every child reports (role, message) to the observer.
class probe_child : public caf::event_based_actor {
 public:
  probe_child(caf::actor_config& config, caf::actor observer, std::string role, child_script script)
      : caf::event_based_actor(config), observer_(std::move(observer)), role_(std::move(role)), script_(script) {
    // Takes whatever the behaviour below does not match, such as commands: it is reported too and
    // answered with an empty message, where CAF's own default would reply with an error.
    set_default_handler([this](caf::scheduled_actor*, caf::message_view& view) -> caf::result<caf::message> {
      send(observer_, role_, view.copy_content_to_message());
      return caf::message();
    });
  }

  caf::behavior make_behavior() override {
    return {
        [this](init_atom a, const caf::actor& x, const caf::actor& y, const caf::actor& z,
               const std::string& uid) -> caf::result<driver::error::value> {
          send(observer_, role_, caf::make_message(a, x, y, z, uid));
          return respond(script_.init);
        },
        [this](init_atom a, const caf::actor& x, const caf::actor& y,
               const std::string& uid) -> caf::result<driver::error::value> {
          send(observer_, role_, caf::make_message(a, x, y, uid));
          return respond(script_.init);
        },
        [this](terminate_atom a) -> caf::result<driver::error::value> {
          send(observer_, role_, caf::make_message(a));
          // quit takes effect after this handler returns, so the answer still goes out. With never
          // the child stays alive until someone sends it an exit.
          if (script_.terminate != answer_mode::never) quit(caf::exit_reason::normal);
          return respond(script_.terminate);
        },
    };
  }

  void on_exit() override {
    held_.clear();
    observer_ = nullptr;
  }

 private:
  caf::result<driver::error::value> respond(answer_mode mode) {
    if (mode == answer_mode::never) {
      // While the promise is kept here the request stays pending, and only the requester's own
      // timeout ends its wait.
      held_.push_back(make_response_promise());
      return held_.back();
    }
    return mode == answer_mode::zero ? driver::error::ok : driver::error::incorrect_data;
  }

  caf::actor observer_;
  std::string role_;
  child_script script_;
  std::vector<caf::response_promise> held_;
};

// What the three spawners share: the observer, the scripts and every child spawned.
struct probe_world {
  caf_system_base* system = nullptr;
  caf::actor observer;
  std::mutex mutex;
  child_script command, ofd, buffer_task;
  std::vector<std::pair<std::string, caf::actor>> spawned;

  // The children were spawned on actor threads: drop them under the same lock.
  ~probe_world() {
    std::lock_guard<std::mutex> lock(mutex);
    spawned.clear();
  }

  caf::actor spawn(const std::string& role) {
    std::lock_guard<std::mutex> lock(mutex);
    // A role other than these two gets the buffer_task script.
    const child_script script = role == "command" ? command : role == "ofd" ? ofd : buffer_task;
    caf::actor child = system->system().spawn<probe_child>(observer, role, script);
    spawned.emplace_back(role, child);
    return child;
  }

  std::vector<caf::actor> children() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<caf::actor> out;
    for (const auto& s : spawned) out.push_back(s.second);
    return out;
  }

  caf::actor child(const std::string& role, std::size_t nth = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    // nth is lowered only on a matching role: child("ofd", 1) passes the first OFD child and
    // returns the second. Without a match the handle is empty.
    for (const auto& s : spawned)
      if (s.first == role && nth-- == 0) return s.second;
    return {};
  }
};

template <typename Base>
class probe_spawn final : public Base {
 public:
  probe_spawn(probe_world& world, std::string role) : world_(world), role_(std::move(role)) {}
  caf::actor spawn() override { return world_.spawn(role_); }

 private:
  // Held by reference, so the world must outlive its spawners.
  probe_world& world_;
  std::string role_;
};

// The timeouts table with the chain's waits cut short.
class short_timeouts final : public timeouts {
 public:
  duration actor_init() const override { return duration(300); }
  duration actor_terminate() const override { return duration(300); }
  duration interface_conn_id() const override { return duration(200); }
  duration add_interface() const override { return duration(200); }
};

}  // namespace ts::test
