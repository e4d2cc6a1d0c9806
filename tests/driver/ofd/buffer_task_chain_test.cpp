// The buffered-task actor in the driver's real chain (device-manager actor, main client,
// package and transport actors, TCP or serial link) against the register emulator and its
// fault switches. The test plays the register's command actor: it hands the buffered-task actor
// the requests the command actor would and reads the outcomes the actor hands back.
#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/link/device_manager_actor_probes.h"
#include "driver/ofd/buffer_task_fixture.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/frame_log.h"
#include "ofd/buffer_task_spawn.h"
#include "support/actor_chain.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::command_type;
using ts::kkt_emulator::fault;
using ts::test::bytes;
using ts::test::outcome;
namespace error = ts::driver::error;

using ts::test::carrier;
using ts::test::carrier_name;
using ts::test::interface_for;
using ts::test::start_emulator;

constexpr std::chrono::milliseconds deadline{600};

// The shared chain with the register's own buffered-task actor, and probes in place of its
// command and OFD actors.
class chain {
 public:
  chain() {
    // The probes are spawned once the register starts, after the chain is built.
    world_.system = &system_;
    world_.observer = caf::actor_cast<caf::actor>(observer_);
  }

  ~chain() { links_.stop("1"); }

  // Starts register "1", opens its link and occupies it; the buffered-task actor's handle comes
  // with the init message of the command actor's probe.
  bool open(const std::string& interface) {
    if (links_.start("1").code != error::ok) return false;
    while (!buffer_task_) {
      std::optional<std::pair<std::string, caf::message>> next;
      observer_->receive([&](const std::string& role, const caf::message& m) { next.emplace(role, m); },
                         caf::after(3s) >> [] {});
      if (!next) return false;
      const caf::message& m = next->second;
      if (next->first == "command" &&
          m.match_elements<ts::init_atom, caf::actor, caf::actor, caf::actor, std::string>()) {
        buffer_task_ = m.get_as<caf::actor>(2);
      }
    }
    return links_.device(command_type::OPEN_CONNECTION, interface).code == error::ok &&
           links_.device(command_type::OCCUPY_DEVICE).code == error::ok;
  }

  void task(const bytes& request, ts::driver::task_tag tag) {
    self_->send(buffer_task_, ts::new_buffer_task_atom_v, request, ts::driver::task_result_wanted,
                ts::driver::task_flag_1_clear, ts::driver::ordinary_task_id, tag);
  }
  void start_work(ts::driver::task_tag tag) { self_->send(buffer_task_, ts::start_work_buffer_atom_v, tag); }

  // The next outcome the buffered-task actor hands to the command actor's ("command") or the
  // OFD actor's ("ofd") probe.
  std::optional<outcome> next_outcome(const std::string& owner, std::chrono::milliseconds limit = 3s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      std::optional<std::pair<std::string, caf::message>> next;
      observer_->receive([&](const std::string& role, const caf::message& m) { next.emplace(role, m); },
                         caf::after(left) >> [] {});
      if (!next) return std::nullopt;
      if (next->first != owner) continue;
      const caf::message& m = next->second;
      if (m.match_elements<ts::command_task_result_atom, error::value, bytes, ts::driver::task_tag>()) {
        return outcome{m.get_as<error::value>(1), m.get_as<bytes>(2), m.get_as<ts::driver::task_tag>(3)};
      }
      if (m.match_elements<ts::command_task_result_atom, error::value, bytes>()) {
        return outcome{m.get_as<error::value>(1), m.get_as<bytes>(2), std::nullopt};
      }
    }
  }

  ts::test::recording_logger logger;

 private:
  ts::test::deadline_timeouts timeouts_{deadline};
  ts::test::test_caf_system system_;
  caf::scoped_actor self_{system_.system()};
  caf::scoped_actor observer_{system_.system()};
  ts::test::probe_world world_;
  ts::driver::buffer_task_spawn buffer_task_spawn_{system_, logger, timeouts_};
  ts::test::probe_spawn<ts::driver::command_spawn_base> command_spawn_{world_, "command"};
  ts::test::probe_spawn<ts::driver::ofd_spawn_base> ofd_spawn_{world_, "ofd"};
  ts::test::actor_chain links_{system_, logger, timeouts_, buffer_task_spawn_, command_spawn_, ofd_spawn_};
  caf::actor buffer_task_;
};

// The register requests the driver sent, in hex, from the emulator's frame log.
std::vector<std::string> requests_seen(const ts::kkt_emulator::emulator& emulator) {
  std::vector<std::string> out;
  for (const auto& f : emulator.frames()) {
    if (f.direction == "in" && f.kind == "device_cmd") out.push_back(ts::kkt_emulator::to_hex(f.command));
  }
  return out;
}

// Waits until the register has answered the acknowledgement that ends a request's run, so
// that a fault armed next hits the next request and not that Ack.
bool acknowledged(const ts::kkt_emulator::emulator& emulator) {
  return emulator.wait_for(
      [](const std::vector<ts::kkt_emulator::frame_record>& frames) {
        int ack_frame = -1;  // of the latest request, when it is an Ack
        bool answered = false;
        for (const auto& f : frames) {
          if (f.kind != "device_cmd") continue;
          if (f.direction == "in") {
            ack_frame = !f.command.empty() && f.command[0] == 0xC2 ? f.frame_id : -1;
            answered = false;
          } else if (f.direction == "out" && ack_frame >= 0 && f.frame_id == ack_frame) {
            answered = true;
          }
        }
        return answered;
      },
      3s);
}

const bytes firmware_request{0x9D};
const bytes firmware_answer{0x00, 0x00, 0x01, 0x02, 0x00, 0x40};

class buffer_task_chain : public ::testing::TestWithParam<carrier> {
 protected:
  void SetUp() override {
    emulator = start_emulator(GetParam());
    c = std::make_unique<chain>();
    ASSERT_TRUE(c->open(interface_for(GetParam(), *emulator)));
    c->start_work(1);
    const auto reset = c->next_outcome("command");
    ASSERT_TRUE(reset.has_value());
    EXPECT_EQ(reset->code, error::ok);
    EXPECT_EQ(reset->tag, ts::driver::task_tag{1});
  }

  void TearDown() override {
    c.reset();
    emulator.reset();
  }

  // A request that must come back with the firmware answer: the queue is not wedged.
  void expect_firmware_read(ts::driver::task_tag tag) {
    c->task(firmware_request, tag);
    const auto got = c->next_outcome("command");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->code, error::ok);
    EXPECT_EQ(got->data, firmware_answer);
    EXPECT_EQ(got->tag, tag);
    EXPECT_TRUE(acknowledged(*emulator));
  }

  std::unique_ptr<ts::kkt_emulator::emulator> emulator;
  std::unique_ptr<chain> c;
};

TEST_P(buffer_task_chain, resets_the_register_runs_requests_and_relays_exchange_records) {
  c->task({0x56, 0x01, 0x00, 0x00, 0x00, 0x30}, 2);
  auto got = c->next_outcome("command");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, error::ok);
  EXPECT_EQ(got->data, (bytes{0x00, 0x00}));
  EXPECT_EQ(got->tag, ts::driver::task_tag{2});
  EXPECT_TRUE(emulator->device("1").logged_in);
  expect_firmware_read(3);

  ASSERT_TRUE(emulator->complete_end_of_transfer("1", {0x0A, 0x0B}));
  got = c->next_outcome("ofd");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->data, (bytes{0x0A, 0x0B}));
  expect_firmware_read(4);

  const std::vector<std::string> expected{"c4",    "c1 07 df 00 00",    "c1 01 01 00 00 56 01 00 00 00 30",
                                          "c2 01", "c1 01 02 00 00 9d", "c2 02",
                                          "c2 df", "c1 07 de 00 00",    "c1 01 03 00 00 9d",
                                          "c2 03"};
  EXPECT_EQ(requests_seen(*emulator), expected);
  EXPECT_EQ(c->logger.count("request 56 01 00"), 0u) << "the password stays out of the log";
}

struct fault_case {
  const char* name;
  fault kind;
  int param;
  int count;
  const char* service_kind;
  error::value expected;  // the outcome of the request hit by the fault
};

class buffer_task_chain_faults : public buffer_task_chain {};

TEST_P(buffer_task_chain_faults, no_fault_wedges_the_queue) {
  const std::vector<fault_case> cases{
      {"add_error", fault::add_status, 0xA4, 1, "", error::unknown},
      {"lost_answer", fault::no_answer, 0, 1, "device_cmd", error::connection_lost},
      {"no_async", fault::no_async, 0, 1, "", error::connection_lost},
      {"duplicate_async", fault::duplicate_async, 0, 1, "", error::ok},
      {"stale_async", fault::stale_async, 0, 1, "", error::ok},
      {"wrong_task_id", fault::async_wrong_task, 0, 1, "", error::connection_lost},
      {"async_abort", fault::async_abort, 0, 1, "", error::ok},
      {"async_short", fault::async_short, 0, 1, "", error::connection_lost},
      {"refusal", fault::refuse, 0xB2, 1, "", error::ok},
      {"silent_register", fault::no_answer, 0, -1, "device_cmd", error::connection_lost},
  };
  ts::driver::task_tag tag = 10;
  for (const auto& f : cases) {
    SCOPED_TRACE(f.name);
    expect_firmware_read(tag++);  // an earlier result to go stale
    ts::kkt_emulator::fault_rule rule;
    rule.kind = f.kind;
    rule.param = f.param;
    rule.count = f.count;
    rule.service_kind = f.service_kind;
    emulator->faults().add(rule);
    c->task(firmware_request, tag);
    const auto got = c->next_outcome("command", deadline * 4);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->code, f.expected);
    EXPECT_EQ(got->tag, tag);
    if (f.expected == error::ok) {
      EXPECT_EQ(got->data, firmware_answer);
    }
    ++tag;
    // Nothing else is taken for an answer: no second outcome follows.
    EXPECT_FALSE(c->next_outcome("command", deadline).has_value());
    emulator->faults().clear();
    expect_firmware_read(tag++);
  }
}

INSTANTIATE_TEST_SUITE_P(carriers, buffer_task_chain, ::testing::Values(carrier::tcp, carrier::pty), carrier_name);
INSTANTIATE_TEST_SUITE_P(carriers, buffer_task_chain_faults, ::testing::Values(carrier::tcp, carrier::pty),
                         carrier_name);

}  // namespace
