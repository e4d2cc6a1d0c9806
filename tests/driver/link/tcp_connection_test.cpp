/*
 * Runs a TCP link against a peer on the loopback address and checks both directions, the ways a
 * connection ends and the attempts that must fail. A fixture test first opens the link, which also
 * fetches the connection id that writes and notices carry. It then registers its receivers and
 * starts reading, in that order, before the peer sends bytes that must arrive. Stream mode passes
 * bytes as they come, while chunk mode puts a length before each block.
 */
#include "link/tcp_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <caf/all.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/type_ids.h"
#include "link/tcp_spawn.h"
#include "loopback_peer.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"
#include "tessel.pb.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using ts::test::hex;
using ts::test::to_hex;

ts::protobuf::device_interface tcp_interface(std::uint16_t port) {
  ts::protobuf::device_interface i;
  // The link reports itself under this id: it is the first name in forwarded bytes and close
  // notices, whatever name a receiver registered with.
  i.set_id("4");
  i.set_type(ts::protobuf::TCP);
  i.set_data("127.0.0.1:" + std::to_string(port));
  return i;
}

bytes chunk(const bytes& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  // Four length bytes, most significant first, then the body: a body of five bytes gets 00 00 00
  // 05 in front.
  bytes out = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A TCP link to a loopback peer that plays the register; probes stand in for the transport.
class tcp_test : public ::testing::Test {
 protected:
  tcp_test() : receiver(sys.system()) {}
  ~tcp_test() override {
    if (link) caf::anon_send_exit(link, caf::exit_reason::user_shutdown);
  }

  void open_link(ts::tcp_behavior mode = ts::tcp_behavior::stream) {
    // The connection attempt is over when the spawn returns. The peer can accept afterwards
    // because the kernel completes the handshake for a listening socket.
    auto spawned = ts::tcp_spawn(sys, logger).spawn_client(tcp_interface(peer.port()), "127.0.0.1", peer.port(), mode);
    ASSERT_TRUE(spawned) << sys.system().render(spawned.error());
    link = *spawned;
    ASSERT_TRUE(peer.accept());
    receiver->request(link, 2s, ts::conn_id_atom_v)
        .receive([&](const std::string& id) { conn_id = id; }, [](caf::error&) {});
  }
  void register_receiver(caf::scoped_actor& who, const std::string& name) {
    // Waits for the answer, so the link knows the receiver before the peer writes anything.
    who->request(link, 2s, ts::registration_atom_v, name, caf::actor(who))
        .receive([](ts::error e) { EXPECT_EQ(e, ts::error::success); },
                 [&](caf::error& e) { ADD_FAILURE() << sys.system().render(e); });
  }
  void start_reading() {
    caf::anon_send(link, ts::start_read_bytes_atom_v);
    // The peer's bytes come through the socket, not the mailbox, and could overtake the atom; the
    // log line shows that it was handled.
    ASSERT_TRUE(logger.wait_for("start_read_bytes_atom"));
  }

  // Forwarded bytes joined, until `count` bytes came; "close <link> <conn>" for a close notice.
  std::string forwarded(caf::scoped_actor& who, std::size_t count, std::chrono::milliseconds limit = 3s) {
    bytes got;
    std::string close;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Waits in slices of 50 ms, so the limit is checked even when nothing comes. Whole blocks are
    // added, so the result can hold more than count bytes.
    while (got.size() < count && close.empty() && std::chrono::steady_clock::now() < end) {
      who->receive(
          [&](ts::read_bytes_atom, const std::string& name, const std::string& conn, const bytes& b) {
            EXPECT_EQ(name, "4");
            EXPECT_EQ(conn, conn_id);
            got.insert(got.end(), b.begin(), b.end());
          },
          [&](ts::req_close_connection_atom, const std::string& name, const std::string& conn) {
            close = "close " + name + " " + conn;
          },
          caf::after(50ms) >> [] {});
    }
    // A close notice replaces bytes gathered in the same call, so a test collects the bytes it
    // expects before it provokes the close.
    return close.empty() ? to_hex(got) : close;
  }

  // Members are built in this order and destroyed in reverse: the probe needs the system, and the
  // logger outlives both.
  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  ts::test::loopback_peer peer;
  caf::scoped_actor receiver;
  caf::actor link;
  std::string conn_id;
};

TEST_F(tcp_test, the_connection_id_is_the_link_actor_s_id_and_names_it_in_the_log) {
  open_link();
  EXPECT_EQ(conn_id, std::to_string(link.id()));
  EXPECT_TRUE(logger.wait_for("[tcp_connection(4)(" + conn_id + ")]: spawned"));
}

TEST_F(tcp_test, forwards_what_arrives_after_start_reading_in_any_blocks) {
  open_link();
  register_receiver(receiver, "1");
  peer.write(hex("01 02 03"));
  EXPECT_EQ(forwarded(receiver, 1, 300ms), "");  // before start_read_bytes: lost
  start_reading();
  const bytes frame = hex("FE 03 00 01 61 62 63 E5");
  peer.write(bytes(frame.begin(), frame.begin() + 3));
  std::this_thread::sleep_for(50ms);
  peer.write(bytes(frame.begin() + 3, frame.end()));
  // Equality with the frame alone also shows that 01 02 03 was not kept back and sent later.
  EXPECT_EQ(forwarded(receiver, frame.size()), to_hex(frame));
}

TEST_F(tcp_test, writes_only_for_its_own_connection_id_and_unchanged) {
  open_link();
  caf::anon_send(link, ts::write_bytes_atom_v, std::string("1"), hex("AA"));
  caf::anon_send(link, ts::write_bytes_atom_v, conn_id, bytes{});
  caf::anon_send(link, ts::write_bytes_atom_v, conn_id, hex("FE 00 00 F0 2E"));
  // The blocks were sent in order, so a stray AA or a length prefix would show up in these five
  // bytes.
  EXPECT_EQ(to_hex(peer.read(5)), "FE 00 00 F0 2E");
  EXPECT_EQ(peer.read(1, 200ms).size(), 0u);
  EXPECT_EQ(logger.count("write_bytes_atom wrong conn_id =1"), 1u);
}

TEST_F(tcp_test, a_peer_close_gives_each_receiver_one_close_notice_and_ends_the_link) {
  open_link();
  caf::scoped_actor second{sys.system()};
  register_receiver(receiver, "1");
  register_receiver(second, "2");
  start_reading();
  peer.write(hex("10"));
  EXPECT_EQ(forwarded(receiver, 1), "10");
  EXPECT_EQ(forwarded(second, 1), "10");
  peer.close_connection();
  const std::string notice = "close 4 " + conn_id;
  EXPECT_EQ(forwarded(receiver, 1), notice);
  EXPECT_EQ(forwarded(second, 1), notice);
  EXPECT_EQ(forwarded(receiver, 1, 300ms), "");
  EXPECT_EQ(forwarded(second, 1, 300ms), "");
  EXPECT_TRUE(logger.wait_for(" connection closed"));
}

TEST_F(tcp_test, ending_the_link_closes_the_socket_without_a_close_notice) {
  struct row {
    const char* how;
    bool terminate;
  };
  for (const row r : {row{"user shutdown", false}, row{"terminate_atom", true}}) {
    SCOPED_TRACE(r.how);
    ts::test::loopback_peer fresh;
    auto spawned = ts::tcp_spawn(sys, logger)
                       .spawn_client(tcp_interface(fresh.port()), "127.0.0.1", fresh.port(), ts::tcp_behavior::stream);
    ASSERT_TRUE(spawned);
    ASSERT_TRUE(fresh.accept());
    caf::scoped_actor probe{sys.system()};
    // register_receiver works on the fixture's link, so the new handle is lent to it. The second
    // swap puts the empty handle back, and the destructor then has no link to end.
    std::swap(link, *spawned);
    register_receiver(probe, "1");
    if (r.terminate) {
      receiver->request(link, 2s, ts::terminate_atom_v)
          .receive([](ts::error e) { EXPECT_EQ(e, ts::error::success); }, [](caf::error&) { ADD_FAILURE(); });
    } else {
      caf::anon_send_exit(link, caf::exit_reason::user_shutdown);
    }
    EXPECT_TRUE(fresh.closed_by_link());
    EXPECT_EQ(forwarded(probe, 1, 300ms), "");
    std::swap(link, *spawned);
    fresh.close_connection();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(logger.count("attach_functor called"), 2u);
}

TEST_F(tcp_test, chunk_mode_wraps_each_write_and_unwraps_each_chunk) {
  open_link(ts::tcp_behavior::chunks);
  register_receiver(receiver, "1");
  start_reading();
  caf::anon_send(link, ts::write_bytes_atom_v, conn_id, hex("FE 00 00 F0 2E"));
  EXPECT_EQ(to_hex(peer.read(9)), "00 00 00 05 FE 00 00 F0 2E");

  const auto first = chunk(hex("FE 03 00 01"));
  const auto second = chunk(hex("61 62 63 E5"));
  bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  // The length fields arrive in pieces too, so the link has to gather them across reads. The
  // receiver gets the eight body bytes without any length.
  for (std::uint8_t b : both) peer.write({b});  // a chunk split into single bytes, two in a row
  EXPECT_EQ(forwarded(receiver, 8), "FE 03 00 01 61 62 63 E5");
  EXPECT_TRUE(logger.wait_for("get length: 4", 2));
  EXPECT_TRUE(logger.wait_for("get message len: 4", 2));

  peer.write(chunk(bytes(ts::max_tcp_chunk, 0x00)));  // the limit itself is allowed
  // Counts characters of hexadecimal text, two per byte and a space between bytes: 8 bytes would
  // give 23.
  EXPECT_EQ(forwarded(receiver, ts::max_tcp_chunk, 5s).size(), ts::max_tcp_chunk * 3 - 1);
  // Only the length is sent, 1048577 with no body, so the link must refuse it without waiting for
  // data.
  peer.write(hex("00 10 00 01"));  // one byte more closes the connection
  EXPECT_EQ(forwarded(receiver, 1), "close 4 " + conn_id);
  EXPECT_TRUE(logger.wait_for("someone is trying something nasty"));
  EXPECT_TRUE(peer.closed_by_link());
}

TEST(tcp_spawn, refused_or_incomplete_targets_leave_no_link) {
  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  std::uint16_t closed_port = 0;
  {
    ts::test::loopback_peer gone;
    // Taken from a peer that is gone at the end of this block, so nothing listens on the port when
    // the link tries it.
    closed_port = gone.port();
  }
  ts::tcp_spawn spawner(sys, logger, 500ms);
  struct row {
    const char* what;
    std::string host;
    std::uint16_t port;
  };
  for (const auto& r :
       {row{"refused", "127.0.0.1", closed_port}, row{"port 0", "127.0.0.1", 0}, row{"no host", "", closed_port}}) {
    auto link = spawner.spawn_client(tcp_interface(r.port), r.host, r.port, ts::tcp_behavior::stream);
    EXPECT_FALSE(link) << r.what;
  }
}

// A listener whose accept queue is full answers no SYN: the attempt must end at the deadline.
TEST(tcp_spawn, a_connect_that_is_never_answered_ends_at_the_deadline) {
  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  ts::test::loopback_peer full(0);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, so connect returns at once and poll tells whether the handshake was completed:
    // writable means answered, 200 ms without an event means the queue takes no more.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(full.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 200) == 0) break;  // this one is not answered: the queue is full
  }
  ts::tcp_spawn spawner(sys, logger, 500ms);
  const auto start = std::chrono::steady_clock::now();
  auto link = spawner.spawn_client(tcp_interface(full.port()), "127.0.0.1", full.port(), ts::tcp_behavior::stream);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(link);
  EXPECT_GE(took, 450ms);
  // The lower bound leaves 50 ms of slack for timing. The upper one shows that the 500 ms deadline
  // ended the attempt, as the kernel's own retries last much longer.
  EXPECT_LT(took, 2s);
  for (int fd : fillers) ::close(fd);
}

}  // namespace
