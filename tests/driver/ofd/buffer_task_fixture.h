#pragma once

// A buffered-task actor between scripted neighbours: the test plays the device-manager actor
// (it sees every register request and answers with the register's status bytes and
// asynchronous results), the command actor and the OFD actor (they collect outcomes).

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/timeouts.h"
#include "common/type_ids.h"
#include "ofd/buffer_task_actor.h"
#include "support/actor_test_system.h"
#include "support/recording_logger.h"

namespace ts::test {

using bytes = std::vector<std::uint8_t>;

// The task deadline cut short so that lost answers show quickly.
class deadline_timeouts final : public timeouts {
 public:
  explicit deadline_timeouts(std::chrono::milliseconds deadline) : deadline_(deadline) {}
  duration command_receive() const override { return deadline_; }

 private:
  std::chrono::milliseconds deadline_;
};

struct outcome {
  driver::error::value code = driver::error::ok;
  bytes data;
  std::optional<driver::task_tag> tag;
};

inline std::string as_text(const bytes& b) { return std::string(b.begin(), b.end()); }

class buffer_task_fixture : public ::testing::Test {
 protected:
  // A task's deadline in these cases: long enough that a case's own steps never reach it on a
  // loaded machine (then the owner would hear a timeout no case asked for), short enough for
  // the cases that wait for it.
  static constexpr std::chrono::milliseconds deadline{1500};
  static constexpr std::chrono::milliseconds wait{3000};
  static constexpr std::chrono::milliseconds quiet{150};
  static inline const std::string uid = "7";

  void SetUp() override {
    actor = sys.system().spawn<driver::buffer_task_actor>(&log, &times);
    driver::error::value reply = driver::error::internal;
    manager->request(actor, wait, init_atom_v, caf::actor(manager), caf::actor(command), caf::actor(ofd), uid)
        .receive([&](driver::error::value code) { reply = code; }, [](caf::error&) {});
    ASSERT_EQ(reply, driver::error::ok);
  }

  void TearDown() override {
    manager->send_exit(actor, caf::exit_reason::user_shutdown);
    actor = nullptr;
  }

  // The next register request, or nullopt when none comes within `limit`.
  std::optional<bytes> next_request(std::chrono::milliseconds limit = wait) {
    std::optional<bytes> got;
    manager->receive(
        [&](req_from_device_atom, const std::string& who, const std::string& request) {
          EXPECT_EQ(who, uid);
          got = bytes(request.begin(), request.end());
        },
        caf::after(limit) >> [] {});
    return got;
  }

  // Asserts that the next register request is `expected`.
  void expect_request(const bytes& expected) {
    const auto got = next_request();
    ASSERT_TRUE(got.has_value()) << "no request";
    EXPECT_EQ(*got, expected);
  }

  void expect_no_request() { EXPECT_FALSE(next_request(quiet).has_value()); }

  void answer(const bytes& status, driver::error::value code = driver::error::ok) {
    manager->send(actor, buffer_task_result_atom_v, code, as_text(status));
  }

  void async_result(const bytes& data) { manager->send(actor, buffer_task_async_result_atom_v, as_text(data)); }

  static std::optional<outcome> next_outcome(caf::scoped_actor& owner, std::chrono::milliseconds limit = wait) {
    std::optional<outcome> got;
    owner->receive(
        [&](command_task_result_atom, driver::error::value code, const bytes& data) {
          got = outcome{code, data, {}};
        },
        [&](command_task_result_atom, driver::error::value code, const bytes& data, driver::task_tag g) {
          got = outcome{code, data, g};
        },
        caf::after(limit) >> [] {});
    return got;
  }

  void add_task(const bytes& data) {
    command->send(actor, new_buffer_task_atom_v, data, ts::driver::task_result_wanted, ts::driver::task_flag_1_clear,
                  ts::driver::ordinary_task_id);
  }

  // A command task sent and answered InProgress: the actor waits for its asynchronous result.
  // Returns its task id.
  std::uint8_t run_until_in_progress(const bytes& data) {
    add_task(data);
    const auto sent = next_request();
    EXPECT_TRUE(sent.has_value() && sent->size() > 2);
    if (!sent || sent->size() < 3) return 0;
    answer({driver::task_status::in_progress});
    return (*sent)[2];
  }

  // start_work answered through: Abort, the EoT task (answered Waiting), the marker delivered.
  // Returns the EoT task's id.
  std::uint8_t reset_buffer() {
    command->send(actor, start_work_buffer_atom_v);
    expect_request({driver::task_code::abort});
    answer({driver::task_status::result});
    const auto eot = next_request();
    EXPECT_TRUE(eot && eot->size() == 5);
    answer({driver::task_status::waiting});
    const auto marker = next_outcome(command);
    EXPECT_TRUE(marker && marker->code == driver::error::ok && marker->data.empty());
    return eot && eot->size() == 5 ? (*eot)[2] : 0;
  }

  // The logger and the timeouts outlive the actor system, which waits for the actor to end.
  recording_logger log;
  deadline_timeouts times{deadline};
  test_caf_system sys;
  caf::scoped_actor manager{sys.system()};
  caf::scoped_actor command{sys.system()};
  caf::scoped_actor ofd{sys.system()};
  caf::actor actor;
};

}  // namespace ts::test
