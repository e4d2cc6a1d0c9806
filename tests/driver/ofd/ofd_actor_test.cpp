#include "ofd/ofd_actor.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <optional>

#include "common/timeouts.h"
#include "common/type_ids.h"
#include "fake_servers/fake_server.h"
#include "name_servers.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"
#include "tessel.pb.h"

namespace ts::test {
namespace {

using bytes = std::vector<std::uint8_t>;
using driver::ofd_type;
using fake_servers::fake_server;
using fake_servers::server_fault;
using fake_servers::server_mode;
using fake_servers::server_options;
using namespace std::chrono_literals;

const std::string fn_number = "9999078900012345";

// The relay's limits cut short so that failures show quickly.
class relay_timeouts final : public timeouts {
 public:
  duration ofd_connect() const override { return 500ms; }
  duration ofd_read() const override { return 500ms; }
  duration ofd_check_connect() const override { return 500ms; }
  duration remote_read() const override { return 1000ms; }
};

std::string uint32_text(std::uint32_t value) {
  protobuf::uint32_value m;
  m.set_value(value);
  return m.SerializeAsString();
}

bytes port_and_host(std::uint16_t port, const std::string& host = "127.0.0.1") {
  bytes out(host.begin(), host.end());
  out.insert(out.begin(), {static_cast<std::uint8_t>(port & 0xFF), static_cast<std::uint8_t>(port >> 8)});
  return out;
}

bytes join(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An OFD actor between a scripted command actor and buffered-task actor (the test plays both).
class ofd_actor_test : public ::testing::Test {
 protected:
  void SetUp() override {
    actor = sys.system().spawn<driver::ofd_actor>(&log, &times);
    driver::error::value reply = driver::error::internal;
    command->request(actor, 2s, init_atom_v, caf::actor(command), caf::actor(buffer), std::string("7"))
        .receive([&](driver::error::value code) { reply = code; }, [](caf::error&) {});
    ASSERT_EQ(reply, driver::error::ok);
    command->send(actor, new_command_atom_v, ofd_type::fn_number, fn_number);
    command->send(actor, new_command_atom_v, ofd_type::ffd_version, uint32_text(4));
  }
  void TearDown() override { command->send_exit(actor, caf::exit_reason::user_shutdown); }

  // The start order as a register opens: its exchange setting and the driver's OfdChannel.
  void start(std::uint32_t setting = 5, std::uint8_t mode = 2) {
    command->send(actor, new_command_atom_v, ofd_type::start, uint32_text(setting), mode);
    if (setting == 5 && mode == 2) expect_record("DB 05");
  }
  void order(ofd_type type) { command->send(actor, new_command_atom_v, type); }
  std::optional<bytes> order_reply(ofd_type type) {
    order(type);
    std::optional<bytes> got;
    command->receive([&](command_task_result_atom, driver::error::value, const bytes& b) { got = b; },
                     caf::after(2s) >> [] {});
    return got;
  }
  void record(const bytes& r) { buffer->send(actor, command_task_result_atom_v, driver::error::ok, r); }
  std::optional<bytes> next_record(std::chrono::milliseconds limit = 3s) {
    std::optional<bytes> got;
    buffer->receive([&](new_buffer_ofd_task_atom, const bytes& b) { got = b; }, caf::after(limit) >> [] {});
    return got;
  }
  void expect_record(const std::string& expected, std::chrono::milliseconds limit = 3s) {
    const auto got = next_record(limit);
    ASSERT_TRUE(got.has_value()) << "no record, expected " << expected;
    EXPECT_EQ(to_hex(*got), expected);
  }
  void expect_no_record(std::chrono::milliseconds quiet = 250ms) {
    const auto got = next_record(quiet);
    EXPECT_FALSE(got.has_value()) << to_hex(*got);
  }

  // Sends a container to the channel's server in blocks of 62 bytes as the register does, up to
  // the connection.
  void send_container(std::uint8_t channel, std::uint16_t port, const bytes& container) {
    std::vector<bytes> blocks;
    for (std::size_t at = 0; at < container.size(); at += 62)
      blocks.emplace_back(container.begin() + static_cast<long>(at),
                          container.begin() + static_cast<long>(std::min(container.size(), at + 62)));
    record(join({0xDB, 0x01, channel, static_cast<std::uint8_t>(blocks.size())}, port_and_host(port)));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto ask = next_record();
      ASSERT_TRUE(ask.has_value());
      ASSERT_EQ(*ask, (bytes{0xDB, 0x02, channel, static_cast<std::uint8_t>(i)}));
      record(join({0xDB, 0x03, channel, static_cast<std::uint8_t>(i)}, blocks[i]));
    }
  }
  // After DB 01 c count: fetches the count blocks and returns them joined, with the count.
  bytes fetch_answer(std::uint8_t channel, std::size_t& count) {
    const auto announced = next_record(5s);
    if (!announced || announced->size() != 4 || (*announced)[1] != 0x01) {
      ADD_FAILURE() << "no answer announced: " << (announced ? to_hex(*announced) : "nothing");
      return {};
    }
    count = (*announced)[3];
    bytes answer;
    for (std::size_t i = 0; i < count; ++i) {
      record({0xDB, 0x02, channel, static_cast<std::uint8_t>(i)});
      const auto block = next_record();
      if (!block || block->size() < 4) return {};
      EXPECT_EQ(bytes(block->begin(), block->begin() + 4), (bytes{0xDB, 0x03, channel, static_cast<std::uint8_t>(i)}));
      EXPECT_LE(block->size() - 4, 62u);
      answer.insert(answer.end(), block->begin() + 4, block->end());
    }
    return answer;
  }
  static std::unique_ptr<fake_server> serve(server_mode mode, server_fault fault = server_fault::none,
                                            std::size_t body = 94) {
    server_options o;
    o.mode = mode;
    o.fault = fault;
    o.body_size = body;
    o.pause = 150ms;
    auto s = std::make_unique<fake_server>(o);
    EXPECT_TRUE(s->start());
    return s;
  }

  recording_logger log;
  relay_timeouts times;
  test_caf_system sys;
  caf::scoped_actor command{sys.system()};
  caf::scoped_actor buffer{sys.system()};
  caf::actor actor;
};

TEST_F(ofd_actor_test, the_start_order_decides_whether_records_are_taken) {
  struct row {
    std::uint32_t setting;
    std::uint8_t mode;
    std::uint8_t relay_mode;
    bool taken;
  };
  const std::vector<row> rows = {{5, 2, 1, true}, {5, 0, 1, false}, {5, 1, 0, false}, {1, 2, 0, false}};
  for (const row& r : rows) {
    SCOPED_TRACE("setting " + std::to_string(r.setting) + ", mode " + std::to_string(r.mode));
    start(r.setting, r.mode);
    EXPECT_EQ(order_reply(ofd_type::relay_mode), bytes{r.relay_mode});
    EXPECT_EQ(order_reply(ofd_type::status), bytes{0x00});
    // Channel 4 has no exchange: a record 1 taken is only answered.
    record(join({0xDB, 0x01, 0x04, 0x01}, port_and_host(1)));
    expect_record(r.taken ? "DB 02 04 00" : "DB 04 04 00 01");
    EXPECT_EQ(order_reply(ofd_type::stop), bytes{});
  }
}

TEST_F(ofd_actor_test, enable_and_disable_work_only_with_the_relay_on) {
  start(5, 0);
  record(join({0xDB, 0x01, 0x04, 0x01}, port_and_host(1)));
  expect_record("DB 04 04 00 01");
  order(ofd_type::enable_channel);
  expect_record("DB 05");
  record(join({0xDB, 0x01, 0x04, 0x01}, port_and_host(1)));
  expect_record("DB 02 04 00");
  order(ofd_type::disable_channel);
  record(join({0xDB, 0x01, 0x04, 0x01}, port_and_host(1)));
  expect_record("DB 04 04 00 01");
  // With the relay off, enabling does nothing.
  start(1, 2);
  order(ofd_type::enable_channel);
  expect_no_record();
}

TEST_F(ofd_actor_test, short_and_foreign_records) {
  start();
  struct row {
    const char* record;
    const char* answer;  // empty: none
  };
  const std::vector<row> rows = {
      {"00 01", ""},  // not an exchange record
      {"DB", ""},     // no record code
      {"DB 00", ""},  // no channel: logged and dropped
      {"DB 01", ""},
      {"DB 07", ""},
      {"DB 09 01", ""},                // no such record
      {"DB 00 01 05", "DB 00 01 00"},  // no port
      {"DB 01 01 02 05", "DB 04 01 00 01"},
      {"DB 02 01", "DB 04 01 00 01"},
      {"DB 03 02", "DB 04 02 00 01"},
      {"DB 07 00 05", "DB 07 02 00 BC 02"},
      {"DB 07 02", ""},                      // remote data without its zero byte
      {"DB 07 02 01 55", ""},                // not from the register
      {"DB 07 02 00 55", ""},                // no remote connection
      {"DB 02 01 00", "DB 04 01 00 01"},     // no exchange open: the register offers it again
      {"DB 03 01 00 55", "DB 04 01 00 01"},  // likewise
      {"DB 03 04 00 55", ""},                // a channel without exchanges
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.record);
    record(hex(r.record));
    if (*r.answer == '\0') {
      expect_no_record(120ms);
    } else {
      expect_record(r.answer);
    }
  }
  EXPECT_TRUE(log.has(-1, "[7][ofd_actor] record without a channel: db 00 ")) << log.all();
}

TEST_F(ofd_actor_test, an_exchange_relays_the_container_and_its_answer_byte_for_byte) {
  struct row {
    std::uint8_t channel;
    server_mode mode;
    fake_servers::container_kind kind;
    std::size_t body;
    std::size_t blocks;
  };
  const std::vector<row> rows = {
      {1, server_mode::ofd, fake_servers::container_kind::ofd, 94, 2},  // 124 bytes
      {1, server_mode::ofd, fake_servers::container_kind::ofd, 95, 3},  // 125 bytes: 62, 62, 1
      {2, server_mode::oism, fake_servers::container_kind::oism, 10, 1},
      {3, server_mode::okp, fake_servers::container_kind::okp, 200, 4},
      {5, server_mode::oism, fake_servers::container_kind::oism, 3, 1},
  };
  start();
  for (const row& r : rows) {
    SCOPED_TRACE("channel " + std::to_string(r.channel) + ", body " + std::to_string(r.body));
    auto server = serve(r.mode, server_fault::none, r.body);
    const bytes container = fake_servers::make_container(r.kind, fn_number, fake_servers::pattern_body(130, 9));
    send_container(r.channel, server->port(), container);
    if (r.channel == 5) expect_record("DB 06 05");
    std::size_t count = 0;
    const bytes answer = fetch_answer(r.channel, count);
    EXPECT_EQ(count, r.blocks);
    EXPECT_EQ(answer, server->answer());
    ASSERT_TRUE(server->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2s));
    EXPECT_EQ(server->transcripts()[0].received, container);
    EXPECT_EQ(server->transcripts()[0].ended, "closed by the peer");
    // A block past the answer gets no answer.
    record({0xDB, 0x02, r.channel, static_cast<std::uint8_t>(count)});
    expect_no_record(120ms);
  }
}

// The FFD version order takes the low byte of its code: 0x104 names FFD 1.2 as 4 does.
TEST_F(ofd_actor_test, the_ffd_version_order_takes_the_low_byte_of_its_code) {
  command->send(actor, new_command_atom_v, ofd_type::ffd_version, uint32_text(0x104));
  start();
  auto server = serve(server_mode::ofd);
  const bytes container =
      fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, fake_servers::pattern_body(94));
  send_container(1, server->port(), container);
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
  EXPECT_EQ(count, 2u);
}

TEST_F(ofd_actor_test, blocks_sent_again_or_out_of_order_are_stored_once) {
  start();
  auto server = serve(server_mode::ofd);
  const bytes container = fake_servers::make_container(fake_servers::container_kind::ofd, fn_number,
                                                       fake_servers::pattern_body(100));  // 130 bytes: 3 blocks
  auto block = [&](std::uint8_t i) {
    return join({0xDB, 0x03, 0x01, i}, bytes(container.begin() + i * 62,
                                             container.begin() + std::min<std::size_t>(container.size(), i * 62 + 62)));
  };
  record(join({0xDB, 0x01, 0x01, 0x03}, port_and_host(server->port())));
  expect_record("DB 02 01 00");
  record(block(0));
  expect_record("DB 02 01 01");
  record(block(0));  // again: the next missing block is asked for once more
  expect_record("DB 02 01 01");
  record(block(2));  // ahead of its turn: not stored
  expect_record("DB 02 01 01");
  record(join({0xDB, 0x03, 0x01, 0x03}, {0x00}));  // past the count: nothing
  expect_no_record(120ms);
  record(block(1));
  expect_record("DB 02 01 02");
  record(block(2));
  record(block(2));  // the last block again does not connect twice
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
  ASSERT_TRUE(server->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2s));
  EXPECT_EQ(server->transcripts().size(), 1u);
  EXPECT_EQ(server->transcripts()[0].received, container);
}

TEST_F(ofd_actor_test, failed_exchanges_end_in_their_record) {
  struct row {
    const char* what;
    server_fault fault;
    bool listening;
  };
  const std::vector<row> rows = {
      {"refused", server_fault::none, false},
      {"closed without answer", server_fault::close_without_answer, true},
      {"never answers", server_fault::never_answer, true},
      {"one byte short", server_fault::one_byte_short, true},
      {"wrong FN number", server_fault::wrong_fn, true},
      {"two containers", server_fault::two_containers, true},
      {"over 255 blocks", server_fault::oversize_body, true},
  };
  start();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto server = serve(server_mode::ofd, r.fault);
    const std::uint16_t port = r.listening ? server->port() : fake_servers::unused_port();
    send_container(1, port, fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {1, 2, 3}));
    expect_record("DB 04 01 00 01", 3s);
    expect_no_record(150ms);
  }
  // Nothing of a failed answer stays in front of the next one.
  auto server = serve(server_mode::ofd);
  send_container(1, server->port(), fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {7}));
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
}

// Two registers' OFD actors sharing the driver's scheduler: the first one's OFD server is a
// host name behind a name server that never answers. The second one's exchange is carried out
// in its usual time meanwhile, and the first one's ends with its connection error at the
// connect limit.
TEST_F(ofd_actor_test, a_silent_name_server_delays_only_its_own_registers_exchange) {
  silent_name_server names;
  caf::scoped_actor slow_command{sys.system()};
  caf::scoped_actor slow_buffer{sys.system()};
  const caf::actor slow = sys.system().spawn<driver::ofd_actor>(&log, &times, names.resolver());
  driver::error::value reply = driver::error::internal;
  slow_command->request(slow, 2s, init_atom_v, caf::actor(slow_command), caf::actor(slow_buffer), std::string("8"))
      .receive([&](driver::error::value code) { reply = code; }, [](caf::error&) {});
  ASSERT_EQ(reply, driver::error::ok);
  const auto slow_record = [&](std::chrono::milliseconds limit) {
    std::optional<bytes> got;
    slow_buffer->receive([&](new_buffer_ofd_task_atom, const bytes& b) { got = b; }, caf::after(limit) >> [] {});
    return got;
  };
  slow_command->send(slow, new_command_atom_v, ofd_type::fn_number, fn_number);
  slow_command->send(slow, new_command_atom_v, ofd_type::start, uint32_text(5), std::uint8_t{2});
  ASSERT_EQ(slow_record(3s), hex("DB 05"));
  start();

  // The first register hands its one-block container to the OFD at "ofd.slow.example".
  const bytes container = fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {5, 6});
  slow_buffer->send(slow, command_task_result_atom_v, driver::error::ok,
                    join({0xDB, 0x01, 0x01, 0x01}, port_and_host(7779, "ofd.slow.example")));
  ASSERT_EQ(slow_record(3s), hex("DB 02 01 00"));
  slow_buffer->send(slow, command_task_result_atom_v, driver::error::ok, join({0xDB, 0x03, 0x01, 0x00}, container));
  ASSERT_TRUE(names.wait_until_asked(1, 3000ms));

  // The second register's whole exchange, while the lookup waits.
  const auto started = std::chrono::steady_clock::now();
  auto server = serve(server_mode::ofd);
  send_container(1, server->port(), container);
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(names.waiting(), 1) << "the lookup was still waiting";

  // The first register's exchange ends with its connection error at the connect limit (500 ms).
  EXPECT_EQ(slow_record(3s), hex("DB 04 01 00 01"));
  slow_command->send_exit(slow, caf::exit_reason::user_shutdown);
}

TEST_F(ofd_actor_test, a_split_answer_is_delivered) {
  start();
  auto server = serve(server_mode::ofd, server_fault::split, 400);
  send_container(1, server->port(), fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {1}));
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
  EXPECT_EQ(count, 7u);  // 430 bytes
}

TEST_F(ofd_actor_test, opening_an_exchange_on_the_shared_client_ends_the_one_that_runs) {
  start();
  auto silent = serve(server_mode::ofd, server_fault::never_answer);
  send_container(1, silent->port(), fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {1}));
  ASSERT_TRUE(silent->wait_for([](const auto& t) { return !t.empty() && !t[0].received.empty(); }, 2s));
  auto oism = serve(server_mode::oism);
  record(join({0xDB, 0x01, 0x02, 0x01}, port_and_host(oism->port())));
  expect_record("DB 02 02 00");  // and no failure record of the exchange it ended
  EXPECT_TRUE(silent->wait_for([](const auto& t) { return !t[0].open; }, 2s));
  const bytes container = fake_servers::make_container(fake_servers::container_kind::oism, fn_number, {2});
  record(join({0xDB, 0x03, 0x02, 0x00}, container));
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(2, count), oism->answer());
  // The read limit of the ended exchange does not come back later.
  expect_no_record(700ms);
}

// The register offers its exchange as soon as the opening has armed the EoT task, before the
// start order has reached the OFD actor: what it offered is carried out once the order says
// the relay is on, and refused when it is not.
TEST_F(ofd_actor_test, a_record_before_the_start_order_is_carried_out_or_refused_after_it) {
  struct row {
    std::uint8_t mode;
    const char* answer;
  };
  const std::vector<row> rows = {{2, "DB 02 01 00"}, {0, "DB 04 01 00 01"}, {1, "DB 04 01 00 01"}};
  for (const row& r : rows) {
    SCOPED_TRACE("mode " + std::to_string(r.mode));
    record(join({0xDB, 0x01, 0x01, 0x01}, port_and_host(fake_servers::unused_port())));
    expect_no_record(150ms);
    start(5, r.mode);
    expect_record(r.answer);
    expect_no_record(150ms);
    EXPECT_EQ(order_reply(ofd_type::stop), bytes{});
  }
}

// An opening sends its start order twice; the second one finds the exchange the first one
// began (with a record kept from before) and lets it run to its answer.
TEST_F(ofd_actor_test, the_second_start_order_of_an_opening_keeps_the_exchange_that_runs) {
  auto server = serve(server_mode::ofd);
  const bytes container = fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {4});
  record(join({0xDB, 0x01, 0x01, 0x01}, port_and_host(server->port())));
  start();
  expect_record("DB 02 01 00");
  start();
  record(join({0xDB, 0x03, 0x01, 0x00}, container));
  std::size_t count = 0;
  EXPECT_EQ(fetch_answer(1, count), server->answer());
  EXPECT_EQ(server->transcripts().at(0).received, container);
}

// The register gives its exchange up when its tasks are aborted: the driver ends its side, and a
// record of the exchange that comes later is refused, so that the register offers it again.
TEST_F(ofd_actor_test, a_reset_of_the_registers_tasks_ends_the_exchange) {
  start();
  auto silent = serve(server_mode::ofd, server_fault::never_answer);
  send_container(1, silent->port(), fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {1}));
  ASSERT_TRUE(silent->wait_for([](const auto& t) { return !t.empty() && !t[0].received.empty(); }, 2s));
  buffer->send(actor, start_work_buffer_atom_v);
  EXPECT_TRUE(silent->wait_for([](const auto& t) { return !t[0].open; }, 2s));
  expect_no_record(700ms);  // neither the read limit nor anything else of it
  record({0xDB, 0x02, 0x01, 0x00});
  expect_record("DB 04 01 00 01");
  // A record kept from before a reset belonged to the tasks the reset ended.
  EXPECT_EQ(order_reply(ofd_type::stop), bytes{});
  record(join({0xDB, 0x01, 0x01, 0x01}, port_and_host(silent->port())));
  buffer->send(actor, start_work_buffer_atom_v);
  start();
  expect_no_record(200ms);
}

TEST_F(ofd_actor_test, the_stop_order_closes_every_connection) {
  start();
  auto silent = serve(server_mode::ofd, server_fault::never_answer);
  send_container(1, silent->port(), fake_servers::make_container(fake_servers::container_kind::ofd, fn_number, {1}));
  ASSERT_TRUE(silent->wait_for([](const auto& t) { return !t.empty() && !t[0].received.empty(); }, 2s));
  EXPECT_EQ(order_reply(ofd_type::stop), bytes{});
  EXPECT_TRUE(silent->wait_for([](const auto& t) { return !t[0].open; }, 2s));
  expect_no_record(700ms);
  // Records are no longer answered: they wait for the next opening's start order.
  record(join({0xDB, 0x01, 0x04, 0x01}, port_and_host(1)));
  expect_no_record(150ms);
}

TEST_F(ofd_actor_test, reachability_checks) {
  start();
  auto server = serve(server_mode::ofd, server_fault::never_answer);
  const std::uint16_t closed = fake_servers::unused_port();
  struct row {
    std::uint8_t channel;
    std::uint16_t port;
    const char* answer;
  };
  const std::vector<row> rows = {
      {1, server->port(), "DB 00 01 01"}, {1, closed, "DB 00 01 00"},         {2, server->port(), "DB 00 02 01"},
      {2, closed, "DB 00 02 00"},         {7, server->port(), "DB 07 00 01"}, {7, closed, "DB 07 00 00"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.answer);
    record(join({0xDB, 0x00, r.channel}, port_and_host(r.port)));
    expect_record(r.answer);
  }
  // Channel 3 has no check.
  record(join({0xDB, 0x00, 0x03}, port_and_host(server->port())));
  expect_no_record(150ms);
}

TEST_F(ofd_actor_test, the_remote_relay) {
  // With the relay off the register may not make the computer dial out.
  start(1, 2);
  auto echo = serve(server_mode::remote, server_fault::remote_close);
  record(join({0xDB, 0x07, 0x00}, port_and_host(echo->port())));
  expect_record("DB 07 02 00 BC 02");
  EXPECT_TRUE(echo->transcripts().empty());

  start();
  record(join({0xDB, 0x07, 0x00}, port_and_host(echo->port())));
  expect_record("DB 07 02 00 00 00");
  record({0xDB, 0x07, 0x02, 0x00, 0x41, 0x42});
  expect_record("DB 07 02 01 41 42");
  // The server closes after its echo: end of file is only logged.
  expect_no_record(400ms);
  EXPECT_TRUE(echo->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2s));
  EXPECT_TRUE(log.has(-1, "[7][ofd_actor] TCP CLIENT ERROR = 2")) << log.all();

  record(join({0xDB, 0x07, 0x00}, port_and_host(fake_servers::unused_port())));
  expect_record("DB 07 02 00 BC 02");

  auto steady = serve(server_mode::remote);
  record(join({0xDB, 0x07, 0x00}, port_and_host(steady->port())));
  expect_record("DB 07 02 00 00 00");
  record({0xDB, 0x07, 0x01});
  EXPECT_TRUE(steady->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2s));
  record({0xDB, 0x07, 0x02, 0x00, 0x41});  // after the disconnect: dropped
  expect_no_record(150ms);
}

}  // namespace
}  // namespace ts::test
