#include "ofd/ofd_tcp_client.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "fake_servers/fake_server.h"
#include "name_servers.h"

namespace ts::test {
namespace {

using driver::ofd_tcp_client;
using fake_servers::fake_server;
using fake_servers::server_fault;
using fake_servers::server_mode;
using fake_servers::server_options;
using namespace std::chrono_literals;
using bytes = std::vector<std::uint8_t>;

// A client polled as its owner polls it, with what its callbacks saw.
struct polled_client {
  // Declared before the client because members are built in this order and destroyed in reverse:
  // the client takes the stream when built and is gone before the stream is.
  std::ostringstream trace;
  ofd_tcp_client client{"TEST", trace};
  bool connected = false;
  int writes = 0;
  bytes received;
  std::vector<std::size_t> read_sizes;
  std::optional<boost::system::error_code> error;

  // The callbacks capture this, so the object must stay where it is once armed. Kept apart from
  // start() so that a test can set a resolver and start on a host name instead of a port.
  void arm() {
    client.set_on_connect([this] { connected = true; });
    client.set_on_write([this] { ++writes; });
    client.set_on_read([this](const bytes& b) {
      received.insert(received.end(), b.begin(), b.end());
      read_sizes.push_back(b.size());
    });
    // Held as an optional because a code of 0 is also reported as a failure: has_value() tells
    // that an error came, the code alone does not.
    client.set_on_error([this](const boost::system::error_code& e) { error = e; });
  }
  void start(std::uint16_t port, std::chrono::milliseconds limit = 2000ms) {
    arm();
    client.start("127.0.0.1", std::to_string(port), limit);
  }
  // Polls every 10 ms until the condition holds; false after the limit.
  template <typename Condition>
  bool poll_until(Condition done, std::chrono::milliseconds limit = 3000ms) {
    // The steady clock keeps the limit true if the system time is changed during a test. The
    // condition is tested right after a poll, and once more after the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      client.poll();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
std::unique_ptr<fake_server> serve(server_mode mode, server_fault fault = server_fault::none) {
  server_options o;
  o.mode = mode;
  o.fault = fault;
  auto s = std::make_unique<fake_server>(o);
  EXPECT_TRUE(s->start());
  return s;
}

TEST(ofd_tcp_client, a_refused_connection_reports_a_zero_code_after_the_last_endpoint) {
  polled_client c;
  c.start(fake_servers::unused_port());
  ASSERT_TRUE(c.poll_until([&] { return c.error.has_value(); }));
  EXPECT_FALSE(c.connected);
  EXPECT_EQ(c.error->value(), 0);
  EXPECT_TRUE(c.client.stopped());
  EXPECT_NE(c.trace.str().find("] Connect error: "), std::string::npos);
  EXPECT_NE(c.trace.str().find("] client stop"), std::string::npos);
}

TEST(ofd_tcp_client, a_host_that_does_not_resolve_fails_with_the_resolvers_error) {
  struct row {
    const char* what;
    boost::system::error_code error;
    int expected;
  };
  const row rows[] = {
      {"unknown host", boost::asio::error::host_not_found, boost::asio::error::host_not_found},
      {"no endpoint", {}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    polled_client c;
    // Both rows resolve to no endpoints. The first also carries an error, which must reach the
    // callback; the second succeeds with an empty list and must end with code 0.
    c.client.set_resolver(answering_resolver({}, r.error));
    c.arm();
    c.client.start("ofd.example", "7779", 1000ms);
    ASSERT_TRUE(c.poll_until([&] { return c.error.has_value(); }));
    EXPECT_EQ(c.error->value(), r.expected);
    EXPECT_TRUE(c.client.stopped());
    // The start error line must be in the trace exactly when the resolver gave an error, so the
    // row with no endpoints must not have it.
    EXPECT_EQ(c.trace.str().find("] start error: ") != std::string::npos, r.expected != 0) << c.trace.str();
  }
}

TEST(ofd_tcp_client, a_host_name_is_looked_up_and_its_endpoints_tried_in_turn) {
  auto server = serve(server_mode::remote);
  // The refusing endpoint goes first in the list; the other way round the client would connect at
  // once and never try it.
  const auto refused =
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), fake_servers::unused_port());
  const auto listening = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server->port());
  polled_client c;
  c.client.set_resolver(answering_resolver({refused, listening}));
  c.arm();
  c.client.start("ofd.example", "7779", 2000ms);
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  const std::string trace = c.trace.str();
  // If the Trying line were absent, find would give npos, the largest value, and the comparison
  // would fail too.
  EXPECT_LT(trace.find("] Trying 127.0.0.1:" + std::to_string(refused.port())),
            trace.find("] Connected to 127.0.0.1:" + std::to_string(server->port())))
      << trace;
  EXPECT_FALSE(c.error.has_value());
}

// A name server that never answers holds neither start nor poll: the connect deadline ends the
// attempt, and a lookup left behind by a new start changes nothing of the new connection.
TEST(ofd_tcp_client, a_lookup_that_never_answers_ends_at_the_connect_deadline_without_holding_its_owner) {
  silent_name_server names;
  polled_client c;
  c.client.set_resolver(names.resolver());
  c.arm();
  const auto started = std::chrono::steady_clock::now();
  c.client.start("silent.example", "7779", 300ms);
  // The bound of 200 ms lies below the 300 ms deadline, so a start that blocked until the deadline
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms) << "start waited for the lookup";
  ASSERT_TRUE(names.wait_until_asked(1, 2000ms));
  ASSERT_TRUE(c.poll_until([&] { return c.error.has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(c.error->value(), 0);
  EXPECT_TRUE(c.client.stopped());
  EXPECT_NE(c.trace.str().find("] deadline_ expired"), std::string::npos) << c.trace.str();
  EXPECT_EQ(names.waiting(), 1) << "the lookup is abandoned, not waited for";

  // Started again on an address while a second lookup still waits: the lookup's late failure
  // must not end the new connection.
  auto server = serve(server_mode::remote);
  c.error.reset();
  c.client.start("silent.example", "7779", 2000ms);
  // Waits until the second lookup has reached the name server; only then does the next start
  // really leave a lookup behind.
  ASSERT_TRUE(names.wait_until_asked(2, 2000ms));
  c.start(server->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  names.release();
  // Gives the released lookups up to 200 ms to finish. The ten polls that follow give the client
  // the chance to act on a late result.
  for (int i = 0; i < 20 && names.waiting() > 0; ++i) std::this_thread::sleep_for(10ms);
  for (int i = 0; i < 10; ++i) {
    c.client.poll();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(c.error.has_value());
  EXPECT_TRUE(c.client.is_open());
  EXPECT_EQ(names.asked(), (std::vector<std::string>{"silent.example", "silent.example"}));
}

TEST(ofd_tcp_client, writes_and_reads_in_pieces_of_at_most_512_bytes) {
  auto server = serve(server_mode::remote);
  polled_client c;
  c.start(server->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  c.client.start_read(2000ms);
  bytes sent(1500);
  // The values run 0 to 255 and repeat, so a lost or swapped piece shows up in the comparison.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
  // The parts are 700 and 800 bytes, both above 512, yet the write callback must come twice: once
  // for a whole write, not once for a piece.
  c.client.write(bytes(sent.begin(), sent.begin() + 700));
  c.client.write(bytes(sent.begin() + 700, sent.end()));  // queued behind the first
  ASSERT_TRUE(c.poll_until([&] { return c.received.size() >= sent.size(); }));
  EXPECT_EQ(c.received, sent);
  EXPECT_EQ(c.writes, 2);
  for (std::size_t n : c.read_sizes) EXPECT_LE(n, 512u);
  // 1500 bytes in pieces of at most 512 need three reads or more, for example 512 + 512 + 476.
  EXPECT_GT(c.read_sizes.size(), 2u);
  EXPECT_FALSE(c.error.has_value());
}

TEST(ofd_tcp_client, the_read_deadline_ends_the_connection_with_a_zero_code) {
  auto server = serve(server_mode::ofd, server_fault::never_answer);
  polled_client c;
  c.start(server->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  // Taken before the read starts, so the measured time cannot come out shorter than the deadline
  // itself.
  const auto started = std::chrono::steady_clock::now();
  c.client.start_read(300ms);
  ASSERT_TRUE(c.poll_until([&] { return c.error.has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(c.error->value(), 0);
  EXPECT_NE(c.trace.str().find("] deadline_ expired"), std::string::npos);
  EXPECT_NE(c.trace.str().find("] deadline expires_after 0.3 sec"), std::string::npos);
  EXPECT_TRUE(server->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2000ms));
}

TEST(ofd_tcp_client, the_peer_closing_gives_end_of_file) {
  auto server = serve(server_mode::remote, server_fault::remote_close);
  polled_client c;
  c.start(server->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  c.client.start_read(2000ms);
  c.client.write({1, 2, 3});
  ASSERT_TRUE(c.poll_until([&] { return c.error.has_value(); }));
  // Bytes that came before the peer closed are still delivered, and the end of file is reported
  // after them.
  EXPECT_EQ(c.received, (bytes{1, 2, 3}));
  EXPECT_EQ(*c.error, boost::asio::error::eof);
  EXPECT_TRUE(c.client.stopped());
}

TEST(ofd_tcp_client, stop_inside_a_callback_ends_the_client_safely) {
  auto server = serve(server_mode::remote);
  polled_client c;
  c.start(server->port());
  int reads = 0;
  // Must follow c.start(), which arms the default callbacks and would replace these. It also
  // relies on no callback running before the first poll.
  c.client.set_on_connect([&] {
    c.client.start_read(2000ms);
    c.client.write({9, 9});
  });
  c.client.set_on_read([&](const bytes&) {
    ++reads;
    c.client.stop();  // empties the callback that runs right now
  });
  ASSERT_TRUE(c.poll_until([&] { return reads > 0; }));
  // Ten more polls over about 50 ms would bring out a second read or an error caused by the stop
  // itself.
  for (int i = 0; i < 10; ++i) {
    c.client.poll();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(c.client.is_open());
  EXPECT_FALSE(c.error.has_value());
  // A write after stop sends nothing.
  c.client.write({1});
  EXPECT_NE(c.trace.str().rfind("] start write"), std::string::npos);
  EXPECT_TRUE(server->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2000ms));
  // Compared after the server has seen the connection close, so its record is final: the byte 1
  // written after the stop is not in it.
  EXPECT_EQ(server->transcripts()[0].received, (bytes{9, 9}));
}

TEST(ofd_tcp_client, a_new_start_leaves_nothing_of_the_earlier_connection) {
  auto first = serve(server_mode::ofd, server_fault::never_answer);
  auto second = serve(server_mode::remote);
  polled_client c;
  c.start(first->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  c.client.start_read(200ms);
  // Started again before the earlier read's deadline: that deadline must not end the new one.
  c.connected = false;
  // The flag was cleared first; otherwise the wait below would end at once on the earlier
  // connection's true.
  c.start(second->port());
  ASSERT_TRUE(c.poll_until([&] { return c.connected; }));
  c.client.start_read(2000ms);
  c.client.write({4, 5});
  ASSERT_TRUE(c.poll_until([&] { return c.received.size() == 2; }));
  // Sleeps past the first read's 200 ms deadline but well short of the new 2000 ms one, so an
  // error at the next poll could only come from the old read.
  std::this_thread::sleep_for(300ms);
  c.client.poll();
  EXPECT_FALSE(c.error.has_value());
  EXPECT_TRUE(c.client.is_open());
  c.client.stop();
}

}  // namespace
}  // namespace ts::test
