#include "link/transport_actor.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/line_busy.h"
#include "common/type_ids.h"
#include "link/transport_spawn.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using ts::test::hex;
using ts::test::to_hex;

// The transport between a probe in the place of the package actor and probes in the place of links.
class transport_test : public ::testing::Test {
 protected:
  transport_test() : upstream(sys.system()), link1(sys.system()), link2(sys.system()) {
    transport = ts::transport_spawn(sys, logger).spawn(upstream, {});
    register_link("1", link1);
  }
  ~transport_test() override { caf::anon_send_exit(transport, caf::exit_reason::user_shutdown); }

  void register_link(const std::string& name, caf::scoped_actor& link) {
    caf::anon_send(transport, ts::registration_atom_v, name, caf::actor(link));
  }
  void request(const std::string& link, const std::string& conn, const bytes& payload) {
    caf::anon_send(transport, ts::resp_transport_cmd_atom_v, link, conn, payload);
  }
  void feed(const std::string& link, const std::string& conn, const bytes& data) {
    caf::anon_send(transport, ts::read_bytes_atom_v, link, conn, data);
  }

  // The frame id of the next write the link gets, checking its connection id; -1 when none comes.
  int next_write_id(caf::scoped_actor& link, const std::string& conn = "1",
                    std::chrono::milliseconds limit = ts::test::wait_limit) {
    int id = -1;
    link->receive(
        [&](ts::write_bytes_atom, const std::string& c, const bytes& frame) {
          EXPECT_EQ(c, conn);
          EXPECT_GE(frame.size(), 5u);
          id = frame.size() >= 4 ? frame[3] : -1;
        },
        caf::after(limit) >> [] {});
    return id;
  }

  // What the package actor gets next: "<id> <link> <conn> <payload hex>", "close <link> <conn>" or "".
  std::string next_upstream(std::chrono::milliseconds limit = ts::test::wait_limit) {
    std::string got;
    upstream->receive(
        [&](ts::read_bytes_atom, std::uint8_t id, const std::string& link, const std::string& conn,
            const bytes& payload) { got = to_hex({id}) + " " + link + " " + conn + " " + to_hex(payload); },
        [&](ts::req_close_connection_atom, const std::string& link, const std::string& conn) {
          got = "close " + link + " " + conn;
        },
        caf::after(limit) >> [] {});
    return got;
  }

  // The connection of the next notice of a frame still arriving: "<link> <conn>", or "".
  std::string next_busy(std::chrono::milliseconds limit = ts::test::wait_limit) {
    std::string got;
    upstream->receive(
        [&](ts::line_busy_atom, const std::string& link, const std::string& conn) { got = link + " " + conn; },
        caf::after(limit) >> [] {});
    return got;
  }

  // An unsolicited frame always passes: what arrives before it shows what was delivered before.
  std::string barrier(const std::string& link = "1", const std::string& conn = "1") {
    feed(link, conn, ts::make_frame(0xF0, hex("AA")));
    return "F0 " + link + " " + conn + " AA";
  }

  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  caf::scoped_actor upstream;
  caf::scoped_actor link1;
  caf::scoped_actor link2;
  caf::actor transport;
};

TEST_F(transport_test, frames_payloads_with_ids_from_1_to_0xdf_and_round_again) {
  request("1", "7", hex("61 62 63"));
  link1->receive([](ts::write_bytes_atom, const std::string& conn, const bytes& frame) {
    EXPECT_EQ(conn, "7");
    EXPECT_EQ(to_hex(frame), "FE 03 00 01 61 62 63 E5");
  });
  for (int expected = 2; expected <= 0xDF; ++expected) {
    request("1", "1", {});
    ASSERT_EQ(next_write_id(link1), expected);
  }
  request("1", "1", {});
  EXPECT_EQ(next_write_id(link1), 1);
  EXPECT_TRUE(logger.wait_for("[transport_actor]: spawned"));
}

TEST_F(transport_test, payload_for_an_unknown_link_or_too_long_is_dropped_without_using_an_id) {
  request("9", "1", hex("01"));
  request("1", "1", bytes(ts::frame::max_payload + 1, 0x00));
  request("1", "1", bytes(ts::frame::max_payload, 0x00));
  EXPECT_EQ(next_write_id(link1), 1);
  EXPECT_EQ(logger.count("[transport_actor]: client error: payload too long"), 1u);
  EXPECT_EQ(next_write_id(link1, "1", ts::test::quiet_time), -1);
}

TEST_F(transport_test, answers_are_taken_once_and_only_from_the_connection_they_were_asked_on) {
  register_link("2", link2);
  request("1", "1", hex("10"));  // id 1 on link 1
  request("2", "1", hex("20"));  // id 2 on link 2
  ASSERT_EQ(next_write_id(link1), 1);
  ASSERT_EQ(next_write_id(link2), 2);

  feed("2", "1", ts::make_frame(1, hex("66")));  // link 2 answers link 1's request: foreign
  feed("1", "5", ts::make_frame(1, hex("66")));  // another connection of link 1: foreign
  feed("1", "1", ts::make_frame(2, hex("66")));  // link 1 answers link 2's request: foreign
  feed("1", "1", ts::make_frame(1, hex("11")));
  feed("1", "1", ts::make_frame(1, hex("12")));  // second answer to the same id
  feed("2", "1", ts::make_frame(2, hex("21")));
  EXPECT_EQ(next_upstream(), "01 1 1 11");
  EXPECT_EQ(next_upstream(), "02 2 1 21");
  const auto mark = barrier();
  EXPECT_EQ(next_upstream(), mark);
  EXPECT_EQ(logger.count("error:"), 0u);  // dropped answers leave no log line
}

TEST_F(transport_test, frames_split_into_single_bytes_or_joined_are_read_alike) {
  for (int i = 0; i < 3; ++i) request("1", "1", hex("00"));
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(next_write_id(link1), i);

  for (std::uint8_t b : ts::make_frame(1, hex("0A FE FD"))) feed("1", "1", {b});
  auto joined = ts::make_frame(2, hex("FE"));
  const auto second = ts::make_frame(3, hex("FD 55"));
  joined.insert(joined.end(), second.begin(), second.end());
  feed("1", "1", joined);
  EXPECT_EQ(next_upstream(), "01 1 1 0A FE FD");
  EXPECT_EQ(next_upstream(), "02 1 1 FE");
  EXPECT_EQ(next_upstream(), "03 1 1 FD 55");
}

TEST_F(transport_test, interleaved_connections_have_readers_of_their_own) {
  request("1", "a", hex("00"));
  request("1", "b", hex("00"));
  ASSERT_EQ(next_write_id(link1, "a"), 1);
  ASSERT_EQ(next_write_id(link1, "b"), 2);
  const auto fa = ts::make_frame(1, hex("AA BB CC"));
  const auto fb = ts::make_frame(2, hex("DD EE"));
  for (std::size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
    if (i < fa.size()) feed("1", "a", {fa[i]});
    if (i < fb.size()) feed("1", "b", {fb[i]});
  }
  EXPECT_EQ(next_upstream(), "02 1 b DD EE");
  EXPECT_EQ(next_upstream(), "01 1 a AA BB CC");
}

TEST_F(transport_test, reader_errors_are_logged_and_the_reader_waits_for_the_next_stx) {
  struct row {
    const char* stream;
    const char* line;
  };
  const row rows[] = {
      {"FE 03 00 01 61 62 63 E6", "[transport_actor]: client error: wrong crc"},
      {"FE 02 00 01 FD 41", "[transport_actor]: client error: byte != TESC && !=TSTX"},
      {"FE 00 00 E5", "[transport_actor]: client error: id > 0xdf"},
      {"FE 00 FD", "[transport_actor]: client error: length > 0x7E7F"},
  };
  for (const auto& r : rows) {
    feed("1", "1", hex(r.stream));
    const auto mark = barrier();
    EXPECT_EQ(next_upstream(), mark) << r.stream;
    EXPECT_EQ(logger.count(r.line), 1u) << r.line;
  }
  for (const auto& l : logger.lines()) {
    if (l.text.find("error:") != std::string::npos) {
      EXPECT_EQ(l.level, 0) << l.text;
    }
  }
}

TEST_F(transport_test, a_closed_connection_leaves_no_partial_frame_and_no_outstanding_id) {
  request("1", "1", hex("00"));
  ASSERT_EQ(next_write_id(link1), 1);
  const auto frame = ts::make_frame(1, hex("01 02 03 04"));
  feed("1", "1", bytes(frame.begin(), frame.begin() + 5));  // half a frame, then the connection ends
  caf::anon_send(transport, ts::req_close_connection_atom_v, std::string("1"), std::string("1"));
  EXPECT_EQ(next_upstream(), "close 1 1");

  // The same link name and connection id again, with another register behind them: its bytes
  // start afresh, and the old request's id is no longer outstanding.
  feed("1", "1", bytes(frame.begin() + 5, frame.end()));
  feed("1", "1", frame);
  const auto mark = barrier();
  EXPECT_EQ(next_upstream(), mark);
  EXPECT_EQ(logger.count("error:"), 0u);
}

// A slow line: a frame still arriving is told upstream, at most once per interval and
// connection, so that the waits for its answer count from its last bytes. Bytes outside a
// frame and a frame read whole are not told.
TEST_F(transport_test, a_frame_still_arriving_is_told_upstream_at_most_once_per_interval) {
  request("1", "1", hex("00"));
  ASSERT_EQ(next_write_id(link1), 1);
  feed("1", "1", hex("00 13 37"));
  const auto mark = barrier();
  EXPECT_EQ(next_upstream(), mark);
  EXPECT_EQ(next_busy(ts::test::quiet_time), "") << "no frame was under way";

  const auto frame = ts::make_frame(1, bytes(400, 0x11));
  const auto began = std::chrono::steady_clock::now();
  feed("1", "1", bytes(frame.begin(), frame.begin() + 5));
  EXPECT_EQ(next_busy(), "1 1");
  // A connection of its own is told apart.
  feed("1", "2", bytes(frame.begin(), frame.begin() + 5));
  EXPECT_EQ(next_busy(), "1 2");
  for (std::size_t at = 5; at < 205; at += 10) feed("1", "1", bytes(frame.begin() + at, frame.begin() + at + 10));
  const auto bunch = barrier("1", "3");
  EXPECT_EQ(next_upstream(), bunch);
  const auto spent = std::chrono::steady_clock::now() - began;
  int told = 0;
  while (next_busy(ts::test::quiet_time) == "1 1") ++told;
  // One notice for each interval that has begun since the first one, not one for each piece.
  EXPECT_LE(told, static_cast<int>(spent / ts::line_busy_interval)) << "20 pieces";
  std::this_thread::sleep_for(ts::line_busy_interval + std::chrono::milliseconds(50));
  feed("1", "1", bytes(frame.begin() + 205, frame.end() - 1));
  EXPECT_EQ(next_busy(), "1 1") << "told again once the interval has passed";
  feed("1", "1", bytes(frame.end() - 1, frame.end()));
  EXPECT_EQ(next_upstream(), "01 1 1 " + to_hex(bytes(400, 0x11)));
  EXPECT_EQ(next_busy(ts::test::quiet_time), "") << "the frame is complete";
}

TEST_F(transport_test, registration_keeps_the_first_link_and_unregistration_forgets_the_link) {
  register_link("1", link2);  // already registered: link1 stays
  request("1", "1", hex("00"));
  ASSERT_EQ(next_write_id(link1), 1);
  EXPECT_EQ(next_write_id(link2, "1", ts::test::quiet_time), -1);

  const auto frame = ts::make_frame(1, hex("01 02"));
  feed("1", "1", bytes(frame.begin(), frame.begin() + 5));
  caf::anon_send(transport, ts::unregistration_atom_v, std::string("1"));
  request("1", "1", hex("00"));  // no link under the name now
  register_link("1", link2);
  request("1", "1", hex("00"));
  EXPECT_EQ(next_write_id(link2), 2);
  EXPECT_EQ(next_write_id(link1, "1", ts::test::quiet_time), -1);
  feed("1", "1", bytes(frame.begin() + 5, frame.end()));  // the rest of the old link's frame
  const auto mark = barrier();
  EXPECT_EQ(next_upstream(), mark);
}

TEST_F(transport_test, start_reading_goes_to_every_link_and_close_notices_go_upstream) {
  register_link("2", link2);
  caf::anon_send(transport, ts::start_read_bytes_atom_v);
  for (auto* link : {&link1, &link2}) {
    bool got = false;
    (*link)->receive([&](ts::start_read_bytes_atom) { got = true; }, caf::after(ts::test::wait_limit) >> [] {});
    EXPECT_TRUE(got);
  }
  caf::anon_send(transport, ts::req_close_connection_atom_v, std::string("2"), std::string("57"));
  EXPECT_EQ(next_upstream(), "close 2 57");
}

}  // namespace
