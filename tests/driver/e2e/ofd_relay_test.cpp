// The OFD relay through the exported interface: the emulated register (its exchange setting
// 276 = 5) exchanges its FN's containers with the fake OFD, marking, key and remote servers
// through the driver, as a point-of-sale program opens it. The driver here is a build with the
// relay's read limit cut short, so that the failure cases end in seconds.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver_calls.h"
#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

using ts::test::wide;

using namespace std::chrono_literals;
using ts::fake_servers::fake_server;
using ts::fake_servers::server_fault;
using ts::fake_servers::server_mode;
using ts::fake_servers::server_options;
using ts::kkt_emulator::emulator;
using ts::kkt_emulator::exchange_outcome;
using ts::kkt_emulator::exchange_state;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_plan;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::register_identity;
using bytes = std::vector<std::uint8_t>;
using clock_type = std::chrono::steady_clock;

// The folder is built before the variable is set, because function statics are initialised in the
// order written, each of them once. From the first call on, XDG_CONFIG_HOME names this temporary
// folder for the whole process, whatever value it had before.
const ts::test::temp_dir& settings_folder() {
  static const ts::test::temp_dir folder;
  static const bool named = ::setenv("XDG_CONFIG_HOME", folder.str().c_str(), 1) == 0;
  (void)named;
  return folder;
}

// Polls the condition every 10 ms until it holds or the limit passes. The condition may run many
// times, so it must only look and change nothing.
template <typename Condition>
bool wait_until(Condition done, std::chrono::milliseconds limit = 8000ms) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look after the deadline: a condition that came true during the final sleep still
  // counts, and a limit of 0 still gets one check.
  return done();
}

std::string hex(const bytes& b) { return ts::fake_servers::to_hex(b); }

// The fixture ties three parties together: the emulated register, the fake servers and the
// driver's handle. The order of calls matters: start_register() comes first, since open() takes
// its port and serve() names servers through its exchange state. A case then notes outcomes(),
// starts an exchange and waits with outcome_after() for the result the register recorded.
class ofd_relay : public ::testing::Test {
 protected:
  // Names the settings folder before a case creates its handle, so that the driver finds
  // XDG_CONFIG_HOME already set.
  void SetUp() override { (void)settings_folder(); }
  // The driver is closed before the servers stop, so the relay is not left talking to servers that
  // are going away. The handle is still null when a case failed before open(), and then there is
  // nothing to close.
  void TearDown() override {
    if (handle_ != nullptr) {
      libkvit_close(handle_);
      libkvit_destroy(&handle_);
    }
    // A container with a wrong header fails the case that did not look for it.
    for (const auto& server : servers_) {
      server->stop();
      // Taking the faults also empties the list: a case that expects some takes them itself, and
      // this check then finds none left.
      EXPECT_EQ(server->take_header_faults(), std::vector<std::string>{})
          << ts::fake_servers::mode_name(server->options().mode);
    }
  }

  // With 5 the register exchanges through the driver; any other value, such as the 1 one case
  // passes, leaves the exchange to the register's own means.
  void start_register(std::uint8_t exchange_setting = 5) {
    ts::kkt_emulator::options o;
    if (const char* log = ::getenv("TS_RELAY_FRAME_LOG")) o.log_path = log;
    emulator_ = std::make_unique<emulator>(o);
    std::string why;
    ASSERT_TRUE(emulator_->start(&why)) << why;
    register_identity identity;
    identity.ofd_channel = exchange_setting;
    // Registered on the running emulator but before open(), so the driver reads this identity,
    // with its exchange setting, while it opens the register.
    ts::kkt_emulator::add_open_commands(emulator_->commands(), identity);
  }
  // Needs a started register, whose port goes into the settings. An OfdChannel of 2 enables the
  // relay as part of opening; 0 leaves it off until libkvit_enable_ofd_channel is called.
  void open(int ofd_channel = 2) {
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string json = R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                             std::to_string(emulator_->port()) + R"(, "OfdChannel": )" + std::to_string(ofd_channel) +
                             "}";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(json).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << libkvit_error_code(handle_);
  }
  // A fake server, named to the register as the server of the channel.
  fake_server& serve(std::uint8_t channel, server_mode mode, server_fault f = server_fault::none,
                     std::size_t body_size = 94, bytes body = {}) {
    server_options o;
    o.mode = mode;
    o.fault = f;
    o.body_size = body_size;
    o.body = std::move(body);
    o.transcript_dir = settings_folder().str();
    // Held by pointer, so the reference returned below stays valid when a later serve() makes the
    // vector grow.
    servers_.push_back(std::make_unique<fake_server>(o));
    EXPECT_TRUE(servers_.back()->start());
    // The port is known only once the server has started. Naming a second server for a channel
    // replaces the first in the register's settings, though the first goes on running until
    // TearDown.
    name_server(channel, servers_.back()->port());
    return *servers_.back();
  }
  void name_server(std::uint8_t channel, std::uint16_t port) {
    on_exchange([&](exchange_state& x, fault_plan&) {
      EXPECT_TRUE(ts::kkt_emulator::set_exchange_server(x, channel, "127.0.0.1", port));
    });
  }
  // Runs the function on the register's live exchange state and fault plan. An assertion that
  // fails inside it ends the function, not the calling case.
  void on_exchange(const std::function<void(exchange_state&, fault_plan&)>& fn) {
    ASSERT_TRUE(emulator_->with_exchange("1", fn));
  }
  // Returns a copy, so each call is a snapshot of its own: a case that compares several fields of
  // one moment should keep one copy rather than call this again.
  exchange_state exchange() const { return emulator_->device("1").exchange; }
  // A number past the FN's own documents (its registration's report among them, delivered long
  // ago), for the containers the cases queue.
  std::uint32_t next_document() const { return emulator_->device("1").fn.last_number() + 1; }
  // Queues a container and has the register open its exchange; returns the container.
  bytes exchange_one(std::uint8_t channel, const bytes& body, std::uint32_t document = 0) {
    // The container is copied in the same step that queues it and before the exchange begins,
    // since a delivered container leaves the outbox. If queueing fails, the result is empty.
    bytes container;
    on_exchange([&](exchange_state& x, fault_plan& faults) {
      ASSERT_TRUE(ts::kkt_emulator::queue_container(x, channel, body, document));
      container = x.outbox[channel].back().container;
      ts::kkt_emulator::begin_exchange(x, faults);
    });
    return container;
  }
  // The next outcome after the first `seen`; nullopt when none comes in time.
  std::optional<exchange_outcome> outcome_after(std::size_t seen, std::chrono::milliseconds limit = 8000ms) {
    // Outcomes are appended, so `seen` is the index of the awaited one: with 3 recorded before the
    // action, the call waits for a fourth and returns outcomes[3]. Take `seen` before starting the
    // action, or a quick outcome is counted as old and the wait runs out.
    if (!wait_until([&] { return exchange().outcomes.size() > seen; }, limit)) return std::nullopt;
    return exchange().outcomes[seen];
  }
  std::size_t outcomes() const { return exchange().outcomes.size(); }
  // The driver's records the register took, in hex.
  std::vector<std::string> driver_records() const {
    std::vector<std::string> out;
    for (const bytes& r : emulator_->device("1").exchange_records) out.push_back(hex(r));
    return out;
  }
  // Searches every record since the register started, so it cannot tell a new record from an equal
  // older one. A case that repeats an exchange must remember the record count and look past it.
  bool driver_sent(const std::string& record) const {
    for (const std::string& r : driver_records())
      if (r == record) return true;
    return false;
  }
  void add_fault(fault kind) {
    fault_rule rule;
    rule.kind = kind;
    emulator_->faults().add(rule);
  }
  // A call on the same handle that the driver thread and the register's command actor answer
  // without the register.
  // A call of the driver thread's own, answered without the register.
  void make_a_call() {
    libkvit_set_param_int(handle_, LIBKVIT_PARAM_TEXT, 1);
    // The setter's result is not looked at here; the handle's error code tells whether the call
    // succeeded.
    EXPECT_EQ(libkvit_error_code(handle_), 0);
  }

  // Null until start_register(); the helpers that reach the register dereference it unchecked.
  std::unique_ptr<emulator> emulator_;
  std::vector<std::unique_ptr<fake_server>> servers_;
  // Null until open(), which is how TearDown knows whether there is a handle to close and destroy.
  libkvit_handle handle_ = nullptr;
};

TEST_F(ofd_relay, one_exchange_per_channel_kind_delivers_the_container_and_its_answer) {
  start_register();
  open();
  // Waits for the enabling record, because an exchange begun earlier would be refused.
  ASSERT_TRUE(wait_until([&] { return driver_sent("db 05"); })) << "OfdChannel 2 enables at once";
  struct row {
    std::uint8_t channel;
    server_mode mode;
    std::size_t body_size;
    bytes body;  // given: the marking server's check results
    // The record that tells the register its answer is ready: the third byte is the channel, the
    // fourth the number of blocks. A block holds 62 bytes and the answer is a 30-byte header plus
    // the body, so a body of 94 gives 124 bytes and 2 blocks, and a body of 300 gives 330 bytes
    // and 6 blocks.
    const char* announced;
  };
  const std::vector<row> rows = {
      {1, server_mode::ofd, 94, {}, "db 01 01 02"},  // an answer of 124 bytes: 2 blocks
      {1, server_mode::ofd, 95, {}, "db 01 01 03"},  // 125 bytes: 3 blocks, the last of one byte
      {2, server_mode::oism, 20, {}, "db 01 02 01"},
      {3, server_mode::okp, 300, {}, "db 01 03 06"},
      {5, server_mode::oism, 0, {0x01, 0x00, 0x02}, "db 01 05 01"},
  };
  // A number of its own for each row, so that the ticket count of 1 below belongs to that row's
  // exchange alone.
  std::uint32_t document = next_document();
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("channel ") + std::to_string(r.channel) + ", " + r.announced);
    fake_server& server = serve(r.channel, r.mode, server_fault::none, r.body_size, r.body);
    const std::size_t seen = outcomes();
    const bytes container = exchange_one(r.channel, ts::fake_servers::pattern_body(150, r.channel), document);
    const auto outcome = outcome_after(seen);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, "delivered");
    EXPECT_EQ(outcome->document, document);
    const bytes answer = server.answer();
    // The register keeps the answer without its 30-byte header.
    EXPECT_EQ(outcome->answer_body, bytes(answer.begin() + 30, answer.end()));
    EXPECT_EQ(outcome->check_server_connected, r.channel == 5) << "DB 06 05 comes first on channel 5";
    EXPECT_TRUE(driver_sent(r.announced));
    // The outcome may be recorded before the server has seen its connection end, so the transcript
    // is read only after it has closed.
    ASSERT_TRUE(server.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 3s));
    const auto transcripts = server.transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    EXPECT_EQ(transcripts[0].received, container) << "byte for byte";
    EXPECT_EQ(transcripts[0].sent, answer);
    EXPECT_EQ(exchange().tickets.at(document), 1);
    ++document;
  }
  EXPECT_TRUE(exchange().stray_records.empty());
}

TEST_F(ofd_relay, the_remote_relay_passes_data_both_ways) {
  start_register();
  open();
  fake_server& echo = serve(7, server_mode::remote);
  std::size_t seen = outcomes();
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_connect(x); });
  auto connected = outcome_after(seen);
  ASSERT_TRUE(connected.has_value());
  EXPECT_EQ(connected->result, "remote connected");
  const bytes data = ts::fake_servers::pattern_body(700, 3);  // more than one read of the driver
  on_exchange([&](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_send(x, data); });
  // Waits for at least the size sent, not exactly it, so that surplus bytes show up in the
  // comparison below instead of as a timeout.
  ASSERT_TRUE(wait_until([&] { return exchange().remote_received.size() >= data.size(); }));
  EXPECT_EQ(exchange().remote_received, data);
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_disconnect(x); });
  EXPECT_TRUE(echo.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 3s));
  EXPECT_EQ(echo.transcripts()[0].received, data);

  // A server that closes after its echo: only logged, the register hears no failure.
  fake_server& closing = serve(7, server_mode::remote, server_fault::remote_close);
  // Takes over channel 7 from the echo server, so the next remote connection goes to the server
  // that closes.
  seen = outcomes();
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_connect(x); });
  ASSERT_TRUE(outcome_after(seen).has_value());
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_send(x, {0x42}); });
  EXPECT_TRUE(closing.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 3s));
  // The register's received bytes add up over both connections: 700 from the first and 1 from the
  // second make 701.
  ASSERT_TRUE(wait_until([&] { return exchange().remote_received.size() == data.size() + 1; }));
  // The absence of a failure cannot be waited for, so a wrong report is given this long to arrive
  // before the outcomes are counted.
  std::this_thread::sleep_for(400ms);
  // The one new outcome is that of the connection itself.
  EXPECT_EQ(outcomes(), seen + 1) << "no remote failure after a remote close";
}

TEST_F(ofd_relay, reachability_checks_succeed_and_fail) {
  start_register();
  open();
  const std::uint16_t nobody = ts::fake_servers::unused_port();
  for (std::uint8_t channel : {1, 2, 7}) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    // A server that never answers is enough on all three channels: the check asks for a
    // connection, not for a container's answer.
    serve(channel, server_mode::ofd, server_fault::never_answer);
    std::size_t seen = outcomes();
    on_exchange([&](exchange_state& x, fault_plan&) { ts::kkt_emulator::check_server(x, channel); });
    auto reached = outcome_after(seen);
    ASSERT_TRUE(reached.has_value());
    EXPECT_EQ(reached->channel, channel);
    EXPECT_EQ(reached->result, "reached");
    // The server still runs, but the channel now names a port nobody listens on, so the same check
    // must fail.
    name_server(channel, nobody);
    seen = outcomes();
    on_exchange([&](exchange_state& x, fault_plan&) { ts::kkt_emulator::check_server(x, channel); });
    auto refused = outcome_after(seen);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->result, "not reached");
  }
}

TEST_F(ofd_relay, the_channel_setting_and_the_enable_and_disable_calls) {
  start_register();
  open(0);
  serve(1, server_mode::ofd);
  // OfdChannel 0: records are refused until the channel is enabled.
  std::size_t seen = outcomes();
  // The refused document stays in the outbox, which the delivery after the enabling call below
  // relies on.
  exchange_one(1, {1, 2, 3}, 7);
  auto refused = outcome_after(seen);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->result, "failed");
  EXPECT_TRUE(driver_sent("db 04 01 00 01"));
  // No enabling record yet: opening with OfdChannel 0 must not send one by itself.
  EXPECT_FALSE(driver_sent("db 05"));

  seen = outcomes();
  EXPECT_EQ(libkvit_enable_ofd_channel(handle_), 0);
  // The register takes DB 05 as its cue and offers the waiting document again.
  auto delivered = outcome_after(seen);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(delivered->result, "delivered");

  EXPECT_EQ(libkvit_disable_ofd_channel(handle_), 0);
  // Judged by its outcome alone: the refusal record is already in the history from the first
  // attempt, so driver_sent() would prove nothing here.
  seen = outcomes();
  exchange_one(1, {4}, 8);
  refused = outcome_after(seen);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->result, "failed");
}

TEST_F(ofd_relay, a_register_that_does_not_exchange_through_the_driver_is_refused_every_record) {
  // The register's setting wins over the driver's: OfdChannel 2 asks for the relay, yet with 1 in
  // the register it stays off.
  start_register(1);
  open(2);
  serve(1, server_mode::ofd);
  fake_server& echo = serve(7, server_mode::remote);
  std::size_t seen = outcomes();
  exchange_one(1, {1}, 1);
  auto refused = outcome_after(seen);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->result, "failed");
  // The call itself succeeds, but the relay stays off: the checks below still fail, and DB 05 is
  // not sent by the end of the case.
  EXPECT_EQ(libkvit_enable_ofd_channel(handle_), 0);
  seen = outcomes();
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::check_server(x, 1); });
  auto check = outcome_after(seen);
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->result, "not reached");
  seen = outcomes();
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_connect(x); });
  auto remote = outcome_after(seen);
  ASSERT_TRUE(remote.has_value());
  EXPECT_EQ(remote->result, "remote failed");
  // A connection would have left a transcript even without data, so an empty list shows that none
  // was made.
  EXPECT_TRUE(echo.transcripts().empty()) << "the computer never dialled out";
  EXPECT_FALSE(driver_sent("db 05"));
}

TEST_F(ofd_relay, closing_the_register_ends_the_relay_and_its_connections) {
  start_register();
  open();
  fake_server& silent = serve(1, server_mode::ofd, server_fault::never_answer);
  fake_server& echo = serve(7, server_mode::remote);
  const bytes container = exchange_one(1, {1, 2}, 1);
  // Once the whole container has arrived, the relay is waiting for an answer that will not come,
  // so the register is closed in the middle of an exchange.
  ASSERT_TRUE(silent.wait_for([&](const auto& t) { return !t.empty() && t[0].received == container; }, 5s));
  on_exchange([](exchange_state& x, fault_plan&) { ts::kkt_emulator::remote_connect(x); });
  ASSERT_TRUE(echo.wait_for([](const auto& t) { return !t.empty(); }, 5s));
  EXPECT_EQ(libkvit_close(handle_), 0);
  // The transcript can be indexed without a check for emptiness, as the waits above have already
  // seen a connection on each server.
  EXPECT_TRUE(silent.wait_for([](const auto& t) { return !t[0].open; }, 3s));
  EXPECT_TRUE(echo.wait_for([](const auto& t) { return !t[0].open; }, 3s));
}

TEST_F(ofd_relay, each_server_fault_ends_in_its_record_and_the_next_exchange_is_delivered) {
  start_register();
  open();
  struct row {
    const char* what;
    server_fault fault;
    bool listening;
    const char* result;
    // Set for the faults where the connection stays open without an acceptable answer. A closed or
    // refused connection and an oversized body are recognised at once.
    bool waits_read_limit;  // the relay gives up only when its read limit passes
  };
  const std::vector<row> rows = {
      {"answer split with pauses", server_fault::split, true, "delivered", false},
      {"one byte short", server_fault::one_byte_short, true, "failed", true},
      {"wrong FN number", server_fault::wrong_fn, true, "failed", true},
      {"two containers", server_fault::two_containers, true, "failed", true},
      {"no answer", server_fault::never_answer, true, "failed", true},
      {"closed without answer", server_fault::close_without_answer, true, "failed", false},
      {"refused", server_fault::none, false, "failed", false},
      {"body over 15,810 bytes", server_fault::oversize_body, true, "failed", false},
  };
  std::uint32_t document = next_document();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fake_server& server = serve(1, server_mode::ofd, r.fault);
    // The server from serve() is running, so the channel is pointed to an unused port to get a
    // refused connection.
    if (!r.listening) name_server(1, ts::fake_servers::unused_port());
    const std::size_t seen = outcomes();
    // Records pile up over the rows, and earlier rows have left the same refusal, so only those
    // from this index on are searched.
    const std::size_t records_before = driver_records().size();
    const auto started = clock_type::now();
    const bytes container = exchange_one(1, ts::fake_servers::pattern_body(80), document);
    // Makes sure that the relay has sent everything and is waiting for its answer when the call
    // below is made.
    if (r.listening) {
      ASSERT_TRUE(server.wait_for([&](const auto& t) { return !t.empty() && t[0].received == container; }, 5s));
    }
    // Meanwhile the driver thread answers: the relay never holds it. Where the relay waits for
    // the server's read limit, the call is answered while that wait still runs.
    make_a_call();
    if (r.waits_read_limit) {
      EXPECT_EQ(outcomes(), seen) << "the call waited for the relay";
    }
    const auto outcome = outcome_after(seen);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, r.result);
    if (r.waits_read_limit) {
      // A lower bound only, counted from before the container was queued: an outcome that comes
      // sooner means the relay gave up without waiting for the rest of the answer.
      EXPECT_GE(clock_type::now() - started, 1200ms) << "failed before the read limit";
    }
    const auto records = driver_records();
    const bool refused = std::find(records.begin() + static_cast<long>(records_before), records.end(),
                                   "db 04 01 00 01") != records.end();
    // Holds in both directions: a failed row must have sent the refusal, and a delivered row must
    // not have.
    EXPECT_EQ(refused, std::string(r.result) == "failed");
    if (std::string(r.result) == "failed") {
      // The register offers the same document again to a server that answers.
      serve(1, server_mode::ofd);
      on_exchange([](exchange_state& x, fault_plan& faults) { ts::kkt_emulator::begin_exchange(x, faults); });
      // The failure took index `seen`, so the second attempt is the one after it.
      const auto next = outcome_after(seen + 1);
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(next->result, "delivered");
      EXPECT_EQ(next->document, document);
      EXPECT_EQ(next->answer_body.size(), 94u);
    }
    // One ticket for either kind of row: a document delivered at the second attempt must not be
    // counted twice.
    EXPECT_EQ(exchange().tickets.at(document), 1);
    ++document;
  }
  const exchange_state x = exchange();
  // The channel may have no entry at all or an empty queue; at() is reached only when the entry
  // exists.
  EXPECT_TRUE(x.outbox.count(1) == 0 || x.outbox.at(1).empty());
  EXPECT_TRUE(x.stray_records.empty());
}

// A container whose header the register got wrong reaches the server as it is, and the server
// names the field: no answer, the document not delivered.
TEST_F(ofd_relay, a_container_with_a_wrong_header_is_caught_by_the_server) {
  start_register();
  open();
  struct row {
    const char* what;
    // The header's last fields are two bytes each, low byte first: the length at 24, the flags at
    // 26, the trailer at 28. Writing 0x04 at 26 turns 0x0014 into 0x0004, and 79 at 24 makes the
    // length one less than the 80 bytes of the body.
    std::size_t at;  // the byte of the header bent
    std::uint8_t value;
    const char* fault;
  };
  const std::vector<row> rows = {
      {"length short of the body", 24, 79, "length 79, but 80 body bytes"},
      {"length past the body", 24, 81, "length 81, but 80 body bytes"},
      {"flags", 26, 0x04, "flags 0x0004, not 0x0014"},
      {"trailer", 28, 0x02, "trailer 0x0002, not 0x0000"},
  };
  std::uint32_t document = next_document();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fake_server& server = serve(1, server_mode::ofd);
    const std::size_t seen = outcomes();
    bytes container;
    on_exchange([&](exchange_state& x, fault_plan& faults) {
      ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 1, ts::fake_servers::pattern_body(80), document));
      // Bent after queueing, which builds a correct container, and before the exchange begins, so
      // that just this one byte differs.
      x.outbox[1].back().container[r.at] = r.value;
      container = x.outbox[1].back().container;
      ts::kkt_emulator::begin_exchange(x, faults);
    });
    const auto outcome = outcome_after(seen);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, "failed");
    ASSERT_TRUE(server.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 5s));
    EXPECT_EQ(server.transcripts()[0].received, container) << "relayed as the register wrote it";
    EXPECT_TRUE(server.transcripts()[0].sent.empty());
    // Taking the expected fault here also keeps TearDown from failing the case over it.
    EXPECT_EQ(server.take_header_faults(), std::vector<std::string>{std::string("connection 1: ") + r.fault});
    EXPECT_EQ(exchange().tickets.count(document), 0u);
    // The undelivered container would otherwise wait in the outbox and be offered again in the
    // next row.
    on_exchange([](exchange_state& x, fault_plan&) { x.outbox[1].clear(); });
    ++document;
  }
}

TEST_F(ofd_relay, register_faults_in_the_exchange) {
  start_register();
  open();
  struct row {
    const char* what;
    fault kind;
    const char* result;
  };
  const std::vector<row> rows = {
      {"a short record", fault::exchange_short_record, "failed"},
      {"a block twice", fault::exchange_block_twice, "delivered"},
      {"an index past the answer", fault::exchange_index_past_end, "delivered"},
  };
  std::uint32_t document = next_document();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fake_server& server = serve(1, server_mode::ofd);
    // Added before the exchange is begun, so that it applies to this row's container.
    add_fault(r.kind);
    const std::size_t seen = outcomes();
    const bytes container = exchange_one(1, ts::fake_servers::pattern_body(200), document);
    const auto outcome = outcome_after(seen);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, r.result);
    if (std::string(r.result) == "delivered") {
      ASSERT_TRUE(server.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 3s));
      EXPECT_EQ(server.transcripts().size(), 1u);
      EXPECT_EQ(server.transcripts()[0].received, container) << "the container reaches the server once";
    } else {
      // The short record is refused before the driver connects to any server.
      EXPECT_TRUE(server.transcripts().empty());
      on_exchange([](exchange_state& x, fault_plan&) { x.outbox[1].clear(); });
    }
    ++document;
  }
}

TEST_F(ofd_relay, a_document_whose_answer_was_never_fetched_is_delivered_once_after_reopening) {
  start_register();
  open();
  fake_server& first = serve(1, server_mode::ofd);
  // The FN's earlier documents already have tickets, so the case compares the growth and not the
  // total.
  const std::size_t tickets_before = exchange().tickets.size();
  add_fault(fault::exchange_drop_link);
  const std::size_t seen = outcomes();
  const bytes container = exchange_one(1, ts::fake_servers::pattern_body(130), 42);
  ASSERT_TRUE(first.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 5s)) << "blocks taken";
  const auto dropped = outcome_after(seen);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(dropped->result, "abandoned: link dropped");
  EXPECT_EQ(exchange().tickets.count(42), 0u);
  // Waits until the old link is gone, so that the record count taken next includes everything the
  // first opening sent.
  ASSERT_TRUE(wait_until([&] { return emulator_->open_connections() == 0; }));
  const std::size_t records_before = emulator_->device("1").exchange_records.size();

  // The point-of-sale program opens the register again; once the driver enables its channel
  // the register offers the same document.
  fake_server& second = serve(1, server_mode::ofd);
  // The same handle is closed and opened again with the settings it already has; the fixture's
  // open() would create another handle over this one.
  libkvit_close(handle_);
  ASSERT_EQ(libkvit_open(handle_), 0) << libkvit_error_code(handle_);
  // Index `seen` holds the abandoned attempt, so the delivery is the outcome after it.
  const auto delivered = outcome_after(seen + 1);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_EQ(delivered->result, "delivered");
  EXPECT_EQ(delivered->document, 42u);
  ASSERT_TRUE(second.wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 3s));
  // The register offers the very bytes it queued before the drop, now to the second server.
  EXPECT_EQ(second.transcripts()[0].received, container);
  const exchange_state x = exchange();
  EXPECT_TRUE(x.outbox.count(1) == 0 || x.outbox.at(1).empty()) << "the FN holds the document once";
  EXPECT_EQ(x.tickets.size(), tickets_before + 1);
  EXPECT_EQ(x.tickets.at(42), 1) << "and counts its ticket once";
  EXPECT_TRUE(x.stray_records.empty()) << "no record from before the drop reached the register";
  // After the reopen the driver answered only the new exchange: its first record asks for block 0.
  const auto records = emulator_->device("1").exchange_records;
  // Walks the records added since the drop: the first must be DB 05, and after it anything may
  // follow. With 4 records before, the one at index 4 must be the enabling one; a leftover of the
  // old exchange there fails the case.
  bool enabled_seen = false;
  for (std::size_t i = records_before; i < records.size(); ++i) {
    if (hex(records[i]) == "db 05") enabled_seen = true;
    if (!enabled_seen) ADD_FAILURE() << "a record before the new opening: " << hex(records[i]);
  }
}

}  // namespace
