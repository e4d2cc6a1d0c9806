// The command actor in a real actor system: the test's probe stands in for the device-manager
// actor and the buffered-task actor (it sees every task and answers it by its tag), a small fake
// stands in for the OFD actor.

#include "command/command_actor.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command/command_spawn.h"
#include "common/command_task_messages.h"
#include "common/line_busy.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "libkvit.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"
#include "tessel_driver.pb.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::command_type;
using ts::driver::ofd_type;
using ts::driver::task_tag;
using ts::test::hex;
namespace err = ts::driver::error;
namespace pb = ts::protobuf::driver;
using bytes = std::vector<std::uint8_t>;

class short_timeouts final : public ts::timeouts {
 public:
  duration command_receive() const override { return receive; }
  duration device_command() const override { return command; }
  duration receive{300};
  duration command{5000};
};

// Reports every order to the observer and answers the orders that have an answer as the OFD
// actor does.
caf::behavior fake_ofd(caf::event_based_actor* self, caf::actor observer) {
  return {
      [=](ts::new_command_atom, ofd_type t) {
        self->send(observer, std::string("ofd"), static_cast<std::uint32_t>(t));
        const caf::actor command = caf::actor_cast<caf::actor>(self->current_sender());
        if (t == ofd_type::stop) self->send(command, ts::command_task_result_atom_v, err::ok, bytes());
        if (t == ofd_type::relay_mode) self->send(command, ts::command_task_result_atom_v, err::ok, bytes{1});
      },
      [=](ts::new_command_atom, ofd_type t, const std::string&) {
        self->send(observer, std::string("ofd"), static_cast<std::uint32_t>(t));
      },
      [=](ts::new_command_atom, ofd_type t, const std::string&, std::uint8_t) {
        self->send(observer, std::string("ofd"), static_cast<std::uint32_t>(t));
      },
  };
}

struct task {
  enum kind { none, request, start, stop } what = none;
  bytes data;
  task_tag tag = 0;
};

struct outcome {
  command_type command = command_type::OPEN_CONNECTION;
  err::value code = static_cast<err::value>(0xFFFF);
  std::string text;
};

class command_actor_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ofd_ = system_.system().spawn(fake_ofd, caf::actor_cast<caf::actor>(orders_));
    actor_ = spawner_.spawn();
    err::value code = static_cast<err::value>(0xFFFF);
    probe_
        ->request(actor_, 5s, ts::init_atom_v, caf::actor_cast<caf::actor>(probe_), caf::actor_cast<caf::actor>(probe_),
                  ofd_, std::string("7"))
        .receive([&](err::value c) { code = c; }, [](caf::error&) {});
    ASSERT_EQ(code, err::ok);
  }

  void TearDown() override {
    probe_->send_exit(actor_, caf::exit_reason::user_shutdown);
    probe_->send_exit(ofd_, caf::exit_reason::user_shutdown);
  }

  void command(command_type c, const std::string& message = {}) {
    probe_->send(actor_, ts::req_from_device_atom_v, c, message);
  }

  // The next message the probe gets: a task for the register or a command's outcome.
  std::optional<caf::message> next(std::chrono::milliseconds limit = 3s) {
    return ts::test::next_message(probe_, limit);
  }

  task next_task(std::chrono::milliseconds limit = 3s) {
    task t;
    const auto m = next(limit);
    if (!m) return t;
    if (m->match_elements<ts::new_buffer_task_atom, bytes, bool, bool, bool, task_tag>()) {
      t.what = task::request;
      t.data = m->get_as<bytes>(1);
      t.tag = m->get_as<task_tag>(5);
      EXPECT_TRUE(m->get_as<bool>(2));
      EXPECT_FALSE(m->get_as<bool>(3));
      EXPECT_FALSE(m->get_as<bool>(4));
    } else if (m->match_elements<ts::start_work_buffer_atom, task_tag>()) {
      t.what = task::start;
      t.tag = m->get_as<task_tag>(1);
    } else if (m->match_elements<ts::stop_work_buffer_atom, task_tag>()) {
      t.what = task::stop;
      t.tag = m->get_as<task_tag>(1);
    } else {
      ADD_FAILURE() << "not a task: " << caf::to_string(*m);
    }
    return t;
  }

  outcome next_outcome(std::chrono::milliseconds limit = 3s) {
    outcome o;
    const auto m = next(limit);
    if (!m) {
      ADD_FAILURE() << "no outcome";
      return o;
    }
    if (!m->match_elements<ts::res_to_device_atom, std::string, command_type, err::value, std::string>()) {
      ADD_FAILURE() << "not an outcome: " << caf::to_string(*m);
      return o;
    }
    EXPECT_EQ(m->get_as<std::string>(1), "7");
    o.command = m->get_as<command_type>(2);
    o.code = m->get_as<err::value>(3);
    o.text = m->get_as<std::string>(4);
    return o;
  }

  void answer(const task& t, const std::string& answer_bytes, err::value code = err::ok) {
    probe_->send(actor_, ts::command_task_result_atom_v, code, hex(answer_bytes), t.tag);
  }

  void set_string(int id, const std::string& value) {
    pb::param_string_value m;
    m.set_id(id);
    m.set_value(value);
    command(command_type::SET_PARAM_STRING, m.SerializeAsString());
    EXPECT_EQ(next_outcome().code, err::ok);
  }

  std::string json_data() {
    command(command_type::GET_JSON_DATA);
    return next_outcome().text;
  }

  // The logger and the time-outs outlive the actor system, whose actors use them to the end.
  ts::test::recording_logger logger_;
  short_timeouts timeouts_;
  ts::test::test_caf_system system_;
  ts::driver::command_spawn spawner_{system_, logger_, timeouts_};
  caf::scoped_actor probe_{system_.system()};
  caf::scoped_actor orders_{system_.system()};
  caf::actor ofd_;
  caf::actor actor_;
};

TEST_F(command_actor_test, opens_a_register_through_its_tasks) {
  pb::param_ofd_channel open;
  open.set_channel(1);
  command(command_type::OPEN_DEVICE, open.SerializeAsString());
  const task reset = next_task();
  ASSERT_EQ(reset.what, task::start);
  answer(reset, "");
  const std::vector<std::pair<std::string, std::string>> exchange = {
      {"56 01 00 00 00 30", "00 00"},
      {"46 13 00 01 04", "00 00 01"},
      {"A4 31", "00 00 30 30 30 30 30 30 30 30 30 30 30 30 31 32 33 34"},
      {"A4 3A", "00 01 03"},
      {"9D", "00 00 01 02 00 39"},
  };
  for (const auto& [sent, reply] : exchange) {
    const task t = next_task();
    ASSERT_EQ(t.what, task::request);
    EXPECT_EQ(t.data, hex(sent));
    EXPECT_EQ(ts::driver::tag_generation(t.tag), ts::driver::tag_generation(reset.tag));
    answer(t, reply);
  }
  const outcome o = next_outcome();
  EXPECT_EQ(o.command, command_type::OPEN_DEVICE);
  EXPECT_EQ(o.code, err::ok);
  EXPECT_EQ(logger_.count("[7][command] Start work with kkt version: 10200039"), 1u);

  std::vector<std::uint32_t> orders;
  while (orders.size() < 4) {
    bool got = false;
    orders_->receive(
        [&](const std::string&, std::uint32_t t) {
          orders.push_back(t);
          got = true;
        },
        caf::after(2s) >> [] {});
    if (!got) break;
  }
  EXPECT_EQ(orders, (std::vector<std::uint32_t>{7, 8, 0, 0}));
}

TEST_F(command_actor_test, a_timed_out_command_leaves_nothing_behind) {
  set_string(LIBKVIT_PARAM_JSON_DATA, "{}");
  command(command_type::CLOSE_DEVICE);
  const task stop = next_task();
  ASSERT_EQ(stop.what, task::stop);
  // The register stays silent.
  const outcome o = next_outcome();
  EXPECT_EQ(o.command, command_type::CLOSE_DEVICE);
  EXPECT_EQ(o.code, err::connection_lost);
  EXPECT_EQ(logger_.count("[7][command] error command timeout triggered"), 1u);
  // The register's queue is reset under a generation no command uses.
  const task fence = next_task();
  ASSERT_EQ(fence.what, task::start);
  EXPECT_NE(ts::driver::tag_generation(fence.tag), ts::driver::tag_generation(stop.tag));

  // The late answer is not taken for the next command's, and the inputs are gone.
  answer(stop, "");
  EXPECT_EQ(json_data(), "");
  command(command_type::CLOSE_DEVICE);
  const task again = next_task();
  ASSERT_EQ(again.what, task::stop);
  answer(stop, "");
  answer(fence, "");
  EXPECT_FALSE(next(100ms).has_value());
  answer(again, "");
  EXPECT_EQ(next_outcome().code, err::ok);  // the fake OFD answers the stop order
}

// A delayed request is waited for from the moment it is handed over: its delay counts against
// the receive wait, and once the command has ended it never reaches the register.
TEST_F(command_actor_test, a_delayed_request_counts_its_delay_against_the_receive_wait) {
  command(command_type::INIT_MGM);
  const task init = next_task();
  ASSERT_EQ(init.what, task::request);
  EXPECT_EQ(init.data, hex("A4 60 16"));
  answer(init, "00 00");
  // The status read waits 2000 ms before it goes out; the wait for its answer is 300 ms.
  const outcome o = next_outcome(1500ms);
  EXPECT_EQ(o.command, command_type::INIT_MGM);
  EXPECT_EQ(o.code, err::connection_lost);
  EXPECT_EQ(logger_.count("[7][command] error command timeout triggered"), 1u);
  EXPECT_EQ(next_task().what, task::start);  // the register's queue is reset
  EXPECT_FALSE(next(2500ms).has_value()) << "the status read of an ended command is not sent";
}

// On a slow line an answer may take longer than the receive wait to arrive: while its bytes
// keep coming the wait starts again with each notice, within the command's own deadline.
TEST_F(command_actor_test, an_answer_still_arriving_keeps_the_receive_wait_open) {
  timeouts_.receive = 600ms;
  command(command_type::CLOSE_DEVICE);
  const task stop = next_task();
  ASSERT_EQ(stop.what, task::stop);
  const auto until = std::chrono::steady_clock::now() + timeouts_.receive * 3;
  while (std::chrono::steady_clock::now() < until) {
    probe_->send(actor_, ts::line_busy_atom_v);
    ASSERT_FALSE(next(timeouts_.receive / 6).has_value()) << "given up while the answer was arriving";
  }
  answer(stop, "");
  const outcome o = next_outcome();
  EXPECT_EQ(o.command, command_type::CLOSE_DEVICE);
  EXPECT_EQ(o.code, err::ok);
  EXPECT_EQ(logger_.count("[7][command] error command timeout triggered"), 0u);
}

TEST_F(command_actor_test, a_command_while_another_runs_is_refused_at_once) {
  command(command_type::CLOSE_DEVICE);
  const task stop = next_task();
  command(command_type::OPEN_DEVICE);
  const outcome refused = next_outcome(100ms);
  EXPECT_EQ(refused.command, command_type::OPEN_DEVICE);
  EXPECT_EQ(refused.code, err::internal);
  answer(stop, "");
  const outcome done = next_outcome();
  EXPECT_EQ(done.command, command_type::CLOSE_DEVICE);
  EXPECT_EQ(done.code, err::ok);
}

TEST_F(command_actor_test, a_register_error_ends_the_command_with_its_code) {
  set_string(LIBKVIT_PARAM_JSON_DATA, "{}");
  command(command_type::OPEN_DEVICE, pb::param_ofd_channel().SerializeAsString());
  answer(next_task(), "");
  answer(next_task(), "55 4F 00", err::invalid_password);
  EXPECT_EQ(next_outcome().code, err::invalid_password);
  EXPECT_EQ(json_data(), "");
  EXPECT_FALSE(next(100ms).has_value());  // nothing more goes to the register
}

TEST_F(command_actor_test, a_command_that_outruns_its_deadline_ends_with_241) {
  timeouts_.command = 600ms;  // deadline 540 ms; each answer comes well within the receive wait
  command(command_type::OPEN_DEVICE, pb::param_ofd_channel().SerializeAsString());
  const auto start = std::chrono::steady_clock::now();
  std::optional<outcome> o;
  for (int k = 0; k < 10 && !o; ++k) {
    const auto m = next();
    ASSERT_TRUE(m.has_value());
    if (m->match_elements<ts::res_to_device_atom, std::string, command_type, err::value, std::string>()) {
      o = outcome{m->get_as<command_type>(2), m->get_as<err::value>(3), {}};
      break;
    }
    std::this_thread::sleep_for(150ms);
    const task_tag tag =
        m->match_elements<ts::start_work_buffer_atom, task_tag>() ? m->get_as<task_tag>(1) : m->get_as<task_tag>(5);
    probe_->send(actor_, ts::command_task_result_atom_v, err::ok, hex("00 00 00"), tag);
  }
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->code, err::connection_lost);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_EQ(logger_.count("[7][command] error command deadline passed"), 1u);
}

TEST_F(command_actor_test, terminate_ends_the_actor_from_any_state) {
  command(command_type::CLOSE_DEVICE);
  (void)next_task();
  err::value code = static_cast<err::value>(0xFFFF);
  probe_->request(actor_, 5s, ts::terminate_atom_v).receive([&](err::value c) { code = c; }, [](caf::error&) {});
  EXPECT_EQ(code, err::ok);
}

}  // namespace
