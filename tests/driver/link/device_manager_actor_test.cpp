/*
 * Drives the device manager actor through messages alone and checks its answers, what it sends to
 * its three children and what it logs. self_ makes most requests, main_client_ is the client named
 * at init, and observer_ receives what the probe children report. SetUp only spawns the actor, so
 * a test calls init() before it starts a register with init_device_atom and a uid. Reports queue
 * up in order of arrival, which is why tests drain the three init reports before they look at
 * later traffic. The last test uses the real register actors in place of the probes.
 */
#include "link/device_manager_actor.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "device_manager_actor_probes.h"
#include "link/device_manager_spawn.h"
#include "ofd/ofd_spawn_base.h"
#include "support/actor_test_system.h"
#include "support/recording_logger.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::command_type;
using ts::driver::device_manager_actor;
namespace error = ts::driver::error;
using ts::test::answer_mode;

// failed is set when the request ends in an error, such as a timeout; code then keeps its starting
// value ok, so only failed tells the two cases apart.
struct outcome {
  bool failed = false;
  error::value code = error::ok;
  std::string text;
};

class device_manager_actor_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world must know its system and observer before a child is spawned through it.
    world_.system = &system_;
    world_.observer = caf::actor_cast<caf::actor>(observer_);
    actor_ = spawner_.spawn();
  }

  void TearDown() override {
    if (actor_) self_->send_exit(actor_, caf::exit_reason::user_shutdown);
    // Children are ended here as well, because a probe scripted never to answer terminate does not
    // quit by itself, and an actor system by default waits on destruction for actors still
    // running.
    for (const auto& child : world_.children()) self_->send_exit(child, caf::exit_reason::user_shutdown);
  }

  void init() {
    bool ok = false;
    // main_client_ becomes the receiver of the commands that the manager does not give to the
    // command actor.
    self_->request(actor_, 5s, ts::init_atom_v, caf::actor_cast<caf::actor>(main_client_))
        .receive([&](error::value code) { ok = code == error::ok; }, [](caf::error&) {});
    ASSERT_TRUE(ok);
  }

  // A request of `requester` that gives up after `limit`.
  template <typename... Ts>
  outcome ask_of(caf::scoped_actor& requester, std::chrono::milliseconds limit, Ts&&... xs) {
    outcome out;
    // Blocks until the answer or the limit; a timeout arrives in the error handler like any other
    // failure.
    requester->request(actor_, limit, std::forward<Ts>(xs)...)
        .receive(
            [&](error::value code, const std::string& text) {
              out.code = code;
              out.text = text;
            },
            [&](caf::error&) { out.failed = true; });
    return out;
  }
  // For requests expected to stay unanswered, where the 5 s of ask would only slow the test.
  template <typename... Ts>
  outcome ask_within(std::chrono::milliseconds limit, Ts&&... xs) {
    return ask_of(self_, limit, std::forward<Ts>(xs)...);
  }
  template <typename... Ts>
  outcome ask(caf::scoped_actor& requester, Ts&&... xs) {
    return ask_of(requester, 5s, std::forward<Ts>(xs)...);
  }
  // Requests from self_. With self_ passed first, the overload taking a scoped_actor is the more
  // specialised one and is chosen, so this does not call itself.
  template <typename... Ts>
  outcome ask(Ts&&... xs) {
    return ask(self_, std::forward<Ts>(xs)...);
  }

  // The next (role, message) a child reports.
  std::pair<std::string, caf::message> reported(std::chrono::milliseconds limit = 3s) {
    // Stays empty when the limit passes without a report, so an empty role means silence.
    std::pair<std::string, caf::message> got;
    observer_->receive(
        [&](const std::string& role, const caf::message& m) {
          got = {role, m};
        },
        caf::after(limit) >> [] {});
    return got;
  }

  // Waits for every child spawned so far to be down.
  void expect_children_down() {
    for (const auto& child : world_.children()) {
      // Monitoring an actor that has already ended still yields a down message, so it does not
      // matter whether the child ended before this call. One child is handled at a time.
      self_->monitor(child);
      bool down = false;
      self_->receive([&](caf::down_msg&) { down = true; }, caf::after(3s) >> [] {});
      EXPECT_TRUE(down);
    }
  }

  // Members go in reverse order: the actor handle and scoped actors first, then the spawners, then
  // the world they refer to, and the actor system last.
  ts::test::test_caf_system system_;
  ts::test::recording_logger logger_;
  ts::test::short_timeouts timeouts_;
  ts::test::probe_world world_;
  ts::test::probe_spawn<ts::driver::buffer_task_spawn_base> buffer_task_spawn_{world_, "buffer_task"};
  ts::test::probe_spawn<ts::driver::command_spawn_base> command_spawn_{world_, "command"};
  ts::test::probe_spawn<ts::driver::ofd_spawn_base> ofd_spawn_{world_, "ofd"};
  ts::driver::device_manager_spawn spawner_{system_,        logger_,   timeouts_, buffer_task_spawn_,
                                            command_spawn_, ofd_spawn_};
  caf::scoped_actor self_{system_.system()};
  // Separate from self_, so child reports do not mix with answers and down messages.
  caf::scoped_actor observer_{system_.system()};
  caf::scoped_actor main_client_{system_.system()};
  caf::actor actor_;
};

TEST_F(device_manager_actor_test, start_up_introduces_the_children_in_order_and_answers_zero) {
  init();
  EXPECT_EQ(logger_.count("[device_manager]: init"), 1u);
  const outcome started = ask(ts::init_device_atom_v, std::string("1"));
  EXPECT_FALSE(started.failed);
  EXPECT_EQ(started.code, error::ok);

  // All three exist once the start-up is answered, so the handles are not empty.
  const caf::actor buffer_task = world_.child("buffer_task");
  const caf::actor command = world_.child("command");
  const caf::actor ofd = world_.child("ofd");
  auto [role1, m1] = reported();
  ASSERT_EQ(role1, "command");
  ASSERT_TRUE((m1.match_elements<ts::init_atom, caf::actor, caf::actor, caf::actor, std::string>()));
  EXPECT_EQ(m1.get_as<caf::actor>(1), actor_);
  EXPECT_EQ(m1.get_as<caf::actor>(2), buffer_task);
  EXPECT_EQ(m1.get_as<caf::actor>(3), ofd);
  EXPECT_EQ(m1.get_as<std::string>(4), "1");
  auto [role2, m2] = reported();
  ASSERT_EQ(role2, "ofd");
  // OFD is told of two peers only and gets no handle to the manager, unlike the other two
  // children.
  ASSERT_TRUE((m2.match_elements<ts::init_atom, caf::actor, caf::actor, std::string>()));
  EXPECT_EQ(m2.get_as<caf::actor>(1), command);
  EXPECT_EQ(m2.get_as<caf::actor>(2), buffer_task);
  auto [role3, m3] = reported();
  ASSERT_EQ(role3, "buffer_task");
  ASSERT_TRUE((m3.match_elements<ts::init_atom, caf::actor, caf::actor, caf::actor, std::string>()));
  EXPECT_EQ(m3.get_as<caf::actor>(1), actor_);
  EXPECT_EQ(m3.get_as<caf::actor>(2), command);
  EXPECT_EQ(m3.get_as<caf::actor>(3), ofd);
  EXPECT_EQ(logger_.count("[device_manager]:  start_inited_atom device  1"), 1u);

  // One register, one entry: a second start-up and requests for unknown registers get 107.
  EXPECT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::device_not_found);
  EXPECT_EQ(ask(ts::req_from_device_atom_v, std::string("9"), command_type::BEEP, std::string()).code,
            error::device_not_found);
  EXPECT_EQ(ask(ts::terminate_device_atom_v, std::string("9")).code, error::device_not_found);
}

TEST_F(device_manager_actor_test, commands_go_to_the_main_client_or_to_the_command_actor) {
  init();
  ASSERT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  for (int i = 0; i < 3; ++i) reported();  // the three init requests

  struct route {
    int type;
    bool main_client;
  };
  // The cases sit on both sides of each change of route: 5 and 6, 73 and 74, 75 and 76.
  const std::vector<route> routes = {{0, true},   {1, true},   {2, true},   {3, true},   {4, true},
                                     {5, true},   {74, true},  {75, true},  {6, false},  {7, false},
                                     {19, false}, {73, false}, {76, false}, {106, false}};
  for (const auto& r : routes) {
    SCOPED_TRACE(r.type);
    const auto type = static_cast<command_type>(r.type);
    // A fresh requester per route keeps its pending answer apart from earlier ones.
    caf::scoped_actor device{system_.system()};
    auto pending = device->request(actor_, 5s, ts::req_from_device_atom_v, std::string("1"), type, std::string("d"));
    if (r.main_client) {
      bool routed = false;
      main_client_->receive([&](ts::req_device_cmd_atom, const std::string& uid, command_type t,
                                const std::string& data) { routed = uid == "1" && t == type && data == "d"; },
                            caf::after(3s) >> [] {});
      EXPECT_TRUE(routed);
    } else {
      auto [role, m] = reported();
      EXPECT_EQ(role, "command");
      ASSERT_TRUE((m.match_elements<ts::req_from_device_atom, command_type, std::string>()));
      EXPECT_EQ(m.get_as<command_type>(1), type);
      EXPECT_EQ(m.get_as<std::string>(2), "d");
    }
    // The outcome answers the device by uid; its command type is not compared.
    main_client_->send(actor_, ts::res_to_device_atom_v, std::string("1"), command_type::BEEP,
                       static_cast<error::value>(44), std::string("text"));
    outcome got;
    pending.receive(
        [&](error::value code, const std::string& text) {
          got.code = code;
          got.text = text;
        },
        [&](caf::error&) { got.failed = true; });
    // The code and text sent by the main client reach the device unchanged.
    EXPECT_EQ(got.code, 44);
    EXPECT_EQ(got.text, "text");
  }
}

TEST_F(device_manager_actor_test, a_newer_command_replaces_the_waiting_one_whose_requester_hears_6) {
  init();
  ASSERT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  caf::scoped_actor first{system_.system()};
  caf::scoped_actor second{system_.system()};
  // Both are sent from this thread, so the second request finds the first still waiting for its
  // outcome.
  auto h1 = first->request(actor_, 5s, ts::req_from_device_atom_v, std::string("1"), command_type::BEEP, std::string());
  auto h2 = second->request(actor_, 5s, ts::req_from_device_atom_v, std::string("1"), command_type::CUT, std::string());
  outcome o1, o2;
  // No outcome has been sent yet, so this answer can only come from the replacement.
  h1.receive([&](error::value c, const std::string&) { o1.code = c; }, [&](caf::error&) { o1.failed = true; });
  EXPECT_FALSE(o1.failed);
  EXPECT_EQ(o1.code, error::internal);
  main_client_->send(actor_, ts::res_to_device_atom_v, std::string("1"), command_type::CUT, error::ok, std::string());
  // A second outcome finds nothing waiting and changes nothing.
  main_client_->send(actor_, ts::res_to_device_atom_v, std::string("1"), command_type::CUT, error::unknown,
                     std::string());
  h2.receive([&](error::value c, const std::string&) { o2.code = c; }, [&](caf::error&) { o2.failed = true; });
  EXPECT_FALSE(o2.failed);
  // The code of the first outcome: the unknown sent after it came too late to count.
  EXPECT_EQ(o2.code, error::ok);
}

TEST_F(device_manager_actor_test, register_traffic_is_relayed_between_the_buffered_task_actor_and_the_main_client) {
  init();
  ASSERT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  for (int i = 0; i < 3; ++i) reported();

  // Without a command type this is register traffic, which goes to the main client under the fixed
  // type SEND_FROM_DEVICE.
  self_->send(actor_, ts::req_from_device_atom_v, std::string("1"), std::string("\xC1\x01", 2));
  bool forwarded = false;
  main_client_->receive(
      [&](ts::req_device_cmd_atom, const std::string& uid, command_type t, const std::string& data) {
        forwarded = uid == "1" && t == command_type::SEND_FROM_DEVICE && data == std::string("\xC1\x01", 2);
      },
      caf::after(3s) >> [] {});
  EXPECT_TRUE(forwarded);

  struct answer_case {
    std::uint8_t frame_id;
    bool async;
  };
  // Of these ids only 0xF0 marks an asynchronous result, which is passed on without the error
  // code; its neighbours 0xEF and 0xF1, and 0, arrive as plain results with the code.
  for (const answer_case& a : std::vector<answer_case>{{0xF0, true}, {0x00, false}, {0xEF, false}, {0xF1, false}}) {
    SCOPED_TRACE(int(a.frame_id));
    main_client_->send(actor_, ts::res_to_device_atom_v, std::string("1"), a.frame_id, error::device_not_found,
                       std::string("A2"));
    auto [role, m] = reported();
    EXPECT_EQ(role, "buffer_task");
    if (a.async) {
      ASSERT_TRUE((m.match_elements<ts::buffer_task_async_result_atom, std::string>()));
      EXPECT_EQ(m.get_as<std::string>(1), "A2");
    } else {
      ASSERT_TRUE((m.match_elements<ts::buffer_task_result_atom, error::value, std::string>()));
      EXPECT_EQ(m.get_as<error::value>(1), error::device_not_found);
    }
  }
  // Answers for a register without entry go nowhere.
  main_client_->send(actor_, ts::res_to_device_atom_v, std::string("9"), std::uint8_t{1}, error::ok, std::string());
  // 200 ms without a report are taken to mean that nothing was sent.
  EXPECT_TRUE(reported(200ms).first.empty());
}

TEST_F(device_manager_actor_test, a_child_that_never_answers_its_init_ends_the_start_up_and_its_actors) {
  struct failing_child {
    const char* role;
    const char* log_line;
  };
  for (const failing_child& f :
       std::vector<failing_child>{{"command", "[device_manager]: ошибка инициализации COMMAND: error="},
                                  {"ofd", "[device_manager]: ошибка инициализации OFD: error="},
                                  {"buffer_task", "[device_manager]: ошибка инициализации BUFFER_TASK: error="}}) {
    SCOPED_TRACE(f.role);
    // Ends the manager of SetUp or of the previous round, with its children, so each round works
    // on actors of its own.
    TearDown();
    // Makes expect_children_down below look at this round's children only.
    world_.spawned.clear();
    world_.command = world_.ofd = world_.buffer_task = {};
    (std::string(f.role) == "command" ? world_.command
     : std::string(f.role) == "ofd"   ? world_.ofd
                                      : world_.buffer_task)
        .init = answer_mode::never;
    actor_ = spawner_.spawn();
    init();
    // The start-up request is not answered: the requester's own wait ends it.
    const outcome started = ask_within(1500ms, ts::init_device_atom_v, std::string("1"));
    EXPECT_TRUE(started.failed);
    // The expected text stops at "error=", so the code that follows is left out of the check.
    EXPECT_TRUE(logger_.wait_for(f.log_line));
    expect_children_down();

    // Nothing of the failed start-up is left: the register can start again.
    world_.command = world_.ofd = world_.buffer_task = {};
    EXPECT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
    // Empties the observer for the next round: reads until 100 ms pass without a report.
    while (!reported(100ms).first.empty()) {
    }
  }
}

TEST_F(device_manager_actor_test, a_child_answering_its_init_with_a_code_counts_as_started) {
  // A code other than ok is still an answer; the start-up fails on a missing one, as the test
  // before shows.
  world_.command.init = answer_mode::five;
  init();
  EXPECT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  for (int i = 0; i < 3; ++i) reported();
  // Started children are asked to terminate, in the order command, OFD, buffered task.
  EXPECT_EQ(ask(ts::terminate_device_atom_v, std::string("1")).code, error::ok);
  // The init reports are drained, so the next three should be the terminate requests; anything
  // else would leave order short.
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    auto [role, m] = reported();
    if (m.match_elements<ts::terminate_atom>()) order.push_back(role);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"command", "ofd", "buffer_task"}));
  EXPECT_EQ(logger_.count("[device_manager]:  final_terminated_atom device  1"), 1u);
  expect_children_down();
  // The shut-down removed the entry, so the uid is unknown again.
  EXPECT_EQ(ask(ts::req_from_device_atom_v, std::string("1"), command_type::BEEP, std::string()).code,
            error::device_not_found);
}

TEST_F(device_manager_actor_test, a_shut_down_during_start_up_ends_children_never_started) {
  world_.command.init = answer_mode::never;
  init();
  // The start-up gets its own requester, as its answer is still open while self_ asks for the
  // shut-down.
  caf::scoped_actor starter{system_.system()};
  auto start = starter->request(actor_, 5s, ts::init_device_atom_v, std::string("1"));
  // Without this wait the shut-down might come before the command child was asked.
  ASSERT_EQ(reported().first, "command");  // its init request is out and unanswered
  const outcome stopped = ask(ts::terminate_device_atom_v, std::string("1"));
  EXPECT_EQ(stopped.code, error::ok);
  outcome started;
  start.receive([&](error::value c, const std::string&) { started.code = c; },
                [&](caf::error&) { started.failed = true; });
  EXPECT_EQ(started.code, error::internal);  // replaced by the shut-down
  // The command child never answered its init and the OFD child's turn had not come, so both count
  // as not started.
  EXPECT_EQ(logger_.count("[device_manager]: command send_exit_non_inited"), 1u);
  EXPECT_EQ(logger_.count("[device_manager]: ofd send_exit_non_inited"), 1u);
  expect_children_down();
  // The start-up's late steps find the register gone and do nothing.
  std::this_thread::sleep_for(400ms);
  // A new start-up runs (no leftover entry answers 107) and fails again on its silent command child.
  EXPECT_TRUE(ask_within(1500ms, ts::init_device_atom_v, std::string("1")).failed);
  EXPECT_TRUE(logger_.wait_for("[device_manager]: ошибка инициализации COMMAND: error="));
}

TEST_F(device_manager_actor_test, a_child_that_never_answers_its_terminate_ends_the_shut_down_unanswered) {
  world_.ofd.terminate = answer_mode::never;
  init();
  ASSERT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  // The requester hears nothing, yet the children are gone afterwards, including the OFD probe,
  // which does not quit by itself under this script.
  EXPECT_TRUE(ask_within(1500ms, ts::terminate_device_atom_v, std::string("1")).failed);
  EXPECT_TRUE(logger_.wait_for("[device_manager]: ошибка удаления OFD: error="));
  expect_children_down();
  // A failed shut-down removes the entry all the same, so a second one is refused.
  EXPECT_EQ(ask(ts::terminate_device_atom_v, std::string("1")).code, error::device_not_found);
}

TEST_F(device_manager_actor_test, terminate_ends_the_actor_and_the_actors_of_registers_still_present) {
  init();
  ASSERT_EQ(ask(ts::init_device_atom_v, std::string("1")).code, error::ok);
  self_->monitor(actor_);
  bool answered = false;
  self_->request(actor_, 5s, ts::terminate_atom_v)
      .receive([&](error::value c) { answered = c == error::ok; }, [](caf::error&) {});
  EXPECT_TRUE(answered);
  bool down = false;
  // This down message is taken before expect_children_down starts to watch the children, which
  // would otherwise count it for a child.
  self_->receive([&](caf::down_msg&) { down = true; }, caf::after(3s) >> [] {});
  EXPECT_TRUE(down);
  EXPECT_EQ(logger_.count("[device_manager]: terminate_atom"), 1u);
  // Register 1 was never shut down by itself, so its children end through the manager's own
  // terminate.
  expect_children_down();
}

TEST_F(device_manager_actor_test, only_terminate_and_one_init_are_taken_before_and_at_initialisation) {
  EXPECT_TRUE(ask(ts::init_device_atom_v, std::string("1")).failed);  // unexpected before init
  init();
  bool second_init_failed = false;
  self_->request(actor_, 5s, ts::init_atom_v, caf::actor_cast<caf::actor>(main_client_))
      .receive([](error::value) {}, [&](caf::error&) { second_init_failed = true; });
  // A second init gets an error and not a code, as the request before the first one did.
  EXPECT_TRUE(second_init_failed);
}

TEST(device_manager_actor_register_actors, register_actors_take_part_in_the_chains_and_answer_commands) {
  // Declared before the spawners and the scoped actors, which are built on it and must be gone
  // first.
  ts::test::test_caf_system system;
  ts::test::recording_logger logger;
  ts::test::short_timeouts timeouts;
  auto buffer_task = ts::driver::get_buffer_task_spawn_component(system, logger, timeouts);
  auto command = ts::driver::command_spawn_component(system, logger, timeouts);
  auto ofd = ts::driver::get_ofd_spawn_component(system, logger, timeouts);
  auto spawner = ts::driver::get_device_manager_spawn_component(system, logger, timeouts, *buffer_task, *command, *ofd);
  caf::scoped_actor self{system.system()};
  caf::scoped_actor main_client{system.system()};
  const caf::actor actor = spawner->spawn();
  self->request(actor, 5s, ts::init_atom_v, caf::actor_cast<caf::actor>(main_client))
      .receive([](error::value) {}, [](caf::error&) { ADD_FAILURE(); });
  // code starts as unknown, so a request that fails cannot pass for one answered ok.
  auto ask = [&](auto... xs) {
    error::value code = error::unknown;
    self->request(actor, 5s, xs...)
        .receive([&](error::value c, const std::string&) { code = c; },
                 [](caf::error&) { ADD_FAILURE() << "request failed"; });
    return code;
  };
  EXPECT_EQ(ask(ts::init_device_atom_v, std::string("1")), error::ok);
  // Commands the command actor answers without the register.
  EXPECT_EQ(ask(ts::req_from_device_atom_v, std::string("1"), command_type::ENABLE_OFD_CHANNEL, std::string()),
            error::ok);
  EXPECT_EQ(ask(ts::req_from_device_atom_v, std::string("1"), command_type::READ_MODEL_FLAGS, std::string()),
            error::ok);
  // The empty data reaches the command actor, which refuses it as a missing parameter.
  EXPECT_EQ(ask(ts::req_from_device_atom_v, std::string("1"), command_type::WRITE_SALES_NOTICE, std::string()),
            error::no_required_param);
  EXPECT_EQ(ask(ts::terminate_device_atom_v, std::string("1")), error::ok);
  // The actor is ended by its own terminate here, since this test has no TearDown to do it.
  self->request(actor, 5s, ts::terminate_atom_v).receive([](error::value) {}, [](caf::error&) { ADD_FAILURE(); });
}

}  // namespace
