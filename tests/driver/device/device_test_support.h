#pragma once

// Fakes the device tests share: a logger that keeps its lines, short time-outs, and a register
// behind a scripted device-manager actor that records every request and answers it as told.

#include <QString>
#include <caf/all.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/caf_system.h"
#include "common/command_type.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "dictionary/error.h"
#include "logger/logger_base.h"
#include "support/recording_logger.h"

namespace ts::test {

// The driver's time-outs, shortened so that a request nobody answers fails quickly.
class short_timeouts final : public ts::timeouts {
 public:
  static constexpr duration unit{300};
  duration device_command() const override { return unit; }
  duration download_file() const override { return unit; }
  duration fiscal_operation() const override { return unit; }
  duration report() const override { return unit; }
  duration picture_transfer() const override { return unit; }
  duration begin_read_records() const override { return unit; }
  duration init_mgm() const override { return unit; }
  duration device_manager_init() const override { return unit; }
  duration terminate_device_manager() const override { return unit; }
  duration main_client_init() const override { return unit; }
  duration terminate_main_client() const override { return unit; }
  duration init_device() const override { return unit; }
  duration terminate_device() const override { return unit; }
  duration manager_request() const override { return unit; }
  duration actor_init() const override { return unit * 2; }
  duration actor_terminate() const override { return unit * 2; }
};

// One answer of the fake register: a code and a text, or none at all; `busy` holds the
// answering actor's thread that long first, as a loaded machine does.
struct answer {
  driver::error::value code = driver::error::ok;
  std::string text;
  bool silent = false;
  std::chrono::milliseconds busy{0};
};
inline answer reply(driver::error::value code, std::string text = {}) { return {code, std::move(text), false}; }
inline answer no_reply() { return {driver::error::ok, {}, true}; }

// One request the device sent.
struct request {
  driver::command_type type;
  std::string payload;
};

// What the fake register answers to each command type (queued answers first, then the type's
// standing answer, else code 0 with an empty text), and what it was asked.
class fake_register {
 public:
  void queue(driver::command_type type, answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_[type].push_back(std::move(a));
  }
  void always(driver::command_type type, answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_[type] = std::move(a);
  }
  answer take(driver::command_type type, const std::string& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back({type, payload});
    auto& q = queued_[type];
    if (!q.empty()) {
      answer a = q.front();
      q.pop_front();
      return a;
    }
    const auto it = standing_.find(type);
    return it != standing_.end() ? it->second : answer{};
  }
  std::vector<request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::vector<int> types() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> out;
    for (const auto& r : requests_) out.push_back(static_cast<int>(r.type));
    return out;
  }
  void forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<driver::command_type, std::deque<answer>> queued_;
  std::map<driver::command_type, answer> standing_;
  std::vector<request> requests_;
};

// The device-manager actor as a device sees it: every command goes to the fake register.
// Requests it leaves unanswered keep their promise until the actor ends.
inline caf::behavior scripted_manager(caf::stateful_actor<std::vector<caf::response_promise>>* self,
                                      std::shared_ptr<fake_register> reg) {
  return {
      [self, reg](req_from_device_atom, const std::string&, driver::command_type type,
                  const std::string& payload) -> caf::result<driver::error::value, std::string> {
        const answer a = reg->take(type, payload);
        if (!a.silent) return {a.code, a.text};
        self->state.push_back(self->make_response_promise());
        return self->state.back();
      },
  };
}

}  // namespace ts::test

// ---------------------------------------------------------------------------------------------
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/device.h"
#include "support/fixed_paths.h"
#include "support/temp_dir.h"

namespace ts::test {

// Settings of a register on the loopback interface, with passwords that must never be logged.
inline constexpr const char* loopback_settings =
    R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5999, "OfdChannel": 1,
        "UserPassword": "pass-secret", "AccessPassword": "access-secret"})";

// A device created under the identifier "1" against the fake register, with loopback
// settings in its settings folder.
class device_fixture : public ::testing::Test {
 protected:
  device_fixture() {
    std::ofstream(folder.path() / "settings.json") << loopback_settings;
    manager = system.system().spawn(scripted_manager, reg);
  }
  ~device_fixture() override {
    dev.reset();
    caf::anon_send_exit(manager, caf::exit_reason::user_shutdown);
  }

  // A new fake register behind a new manager actor; devices made afterwards talk to it.
  void fresh_register() {
    dev.reset();
    caf::anon_send_exit(manager, caf::exit_reason::user_shutdown);
    reg = std::make_shared<fake_register>();
    manager = system.system().spawn(scripted_manager, reg);
  }
  driver::device& make_device(const driver::engine_factory& engines = driver::make_engine) {
    dev = std::make_unique<driver::device>("1", manager, system, log, timeouts, paths, engines);
    return *dev;
  }
  // A device that has gone through a successful open; the requests so far are forgotten.
  driver::device& opened_device() {
    driver::device& d = make_device();
    EXPECT_EQ(d.open(), 0);
    reg->forget();
    log.clear();
    return d;
  }

  ts::caf_system system;
  recording_logger log;
  short_timeouts timeouts;
  temp_dir folder;
  fixed_paths paths{folder.str()};
  std::shared_ptr<fake_register> reg = std::make_shared<fake_register>();
  caf::actor manager;
  std::unique_ptr<driver::device> dev;
};

}  // namespace ts::test
