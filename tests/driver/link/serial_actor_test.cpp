#include "link/serial_actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <caf/all.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/type_ids.h"
#include "link/serial_spawn.h"
#include "pty_pair.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"
#include "tessel.pb.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using ts::test::hex;
using ts::test::to_hex;

ts::protobuf::device_interface com_interface(const std::string& data) {
  ts::protobuf::device_interface i;
  i.set_id("3");
  i.set_type(ts::protobuf::COM);
  i.set_data(data);
  return i;
}

// A serial link on the slave side of a pty; the test plays the register on the master side and
// a probe stands in for the transport.
class serial_test : public ::testing::Test {
 protected:
  serial_test() : receiver(sys.system()) {}
  ~serial_test() override {
    if (link) caf::anon_send_exit(link, caf::exit_reason::user_shutdown);
  }

  void open_link() {
    ASSERT_TRUE(pty.ok());
    auto spawned =
        ts::serial_spawn(sys, logger).spawn(com_interface(pty.slave_path() + ":115200"), pty.slave_path(), 115200);
    ASSERT_TRUE(spawned) << sys.system().render(spawned.error());
    link = *spawned;
  }
  ts::error register_receiver(caf::scoped_actor& who, const std::string& name = "1") {
    ts::error answer = static_cast<ts::error>(99);
    receiver->request(link, 10s, ts::registration_atom_v, name, caf::actor(who))
        .receive([&](ts::error e) { answer = e; }, [&](caf::error& e) { ADD_FAILURE() << sys.system().render(e); });
    return answer;
  }
  void write(const std::string& conn, const bytes& data) { caf::anon_send(link, ts::write_bytes_atom_v, conn, data); }

  // Read bytes forwarded to a probe within the limit, joined; "close" when the close notice came.
  std::string forwarded(caf::scoped_actor& who, std::size_t count, std::chrono::milliseconds limit = 3s) {
    bytes got;
    std::string close;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < count && close.empty() && std::chrono::steady_clock::now() < end) {
      who->receive(
          [&](ts::read_bytes_atom, const std::string& name, const std::string& conn, const bytes& b) {
            EXPECT_EQ(name, "3");
            EXPECT_EQ(conn, "1");
            got.insert(got.end(), b.begin(), b.end());
          },
          [&](ts::req_close_connection_atom, const std::string& name, const std::string& conn) {
            close = "close " + name + " " + conn;
          },
          caf::after(50ms) >> [] {});
    }
    return close.empty() ? to_hex(got) : close;
  }

  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  ts::test::pty_pair pty;
  caf::scoped_actor receiver;
  caf::actor link;
};

TEST_F(serial_test, answers_its_connection_id_and_keeps_the_first_receiver_of_a_name) {
  open_link();
  std::string id;
  receiver->request(link, 10s, ts::conn_id_atom_v).receive([&](const std::string& s) { id = s; }, [](caf::error&) {});
  EXPECT_EQ(id, "1");
  caf::scoped_actor other{sys.system()};
  EXPECT_EQ(register_receiver(receiver), ts::error::success);
  EXPECT_EQ(register_receiver(other), ts::error::success);  // same name: the first receiver stays
  caf::anon_send(link, ts::start_read_bytes_atom_v);
  std::this_thread::sleep_for(100ms);
  pty.write(hex("01 02"));
  EXPECT_EQ(forwarded(receiver, 2), "01 02");
  EXPECT_EQ(forwarded(other, 1, 300ms), "");
  EXPECT_EQ(logger.count("registration_atom uid = 1"), 2u);
}

TEST_F(serial_test, bytes_read_before_forwarding_starts_are_dropped) {
  open_link();
  register_receiver(receiver);
  pty.write(hex("AA BB"));
  ASSERT_TRUE(pty.wait_until_taken(5s));  // give the link its chance to read them first
  EXPECT_EQ(forwarded(receiver, 1, 300ms), "");
  caf::anon_send(link, ts::start_read_bytes_atom_v);
  std::this_thread::sleep_for(100ms);
  pty.write(hex("CC"));
  EXPECT_EQ(forwarded(receiver, 1), "CC");
}

TEST_F(serial_test, blocks_reach_the_port_whole_and_in_order) {
  open_link();
  const bytes big(20000, 0x41);  // more than the pty takes at once: written in several parts
  write("1", big);
  write("1", {});  // an empty block completes at once
  write("1", hex("42 43"));
  write("2", hex("99"));  // another connection: dropped
  write("1", hex("44"));
  const auto got = pty.read(big.size() + 3, 5s);
  ASSERT_EQ(got.size(), big.size() + 3);
  EXPECT_EQ(bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(big.size())), big);
  EXPECT_EQ(to_hex(bytes(got.end() - 3, got.end())), "42 43 44");
  EXPECT_EQ(logger.count("write_bytes_atom wrong conn_id=2"), 1u);
}

TEST_F(serial_test, writes_one_zero_byte_every_two_seconds_when_idle_and_none_while_busy) {
  open_link();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(to_hex(pty.read(1, 8s)), "00");
  const auto first = std::chrono::steady_clock::now() - start;
  EXPECT_GT(first, 1800ms);
  EXPECT_LT(first, 6s);  // wide: a loaded sanitizer build wakes late
  EXPECT_EQ(to_hex(pty.read(1, 5s)), "00");

  // Blocks every 500 ms keep the line busy: no idle byte among them.
  bytes seen;
  for (int i = 0; i < 6; ++i) {
    write("1", hex("55"));
    const auto b = pty.read(1, 600ms);
    seen.insert(seen.end(), b.begin(), b.end());
    std::this_thread::sleep_for(500ms);
  }
  const auto rest = pty.read(8, 100ms);
  seen.insert(seen.end(), rest.begin(), rest.end());
  EXPECT_EQ(to_hex(seen), "55 55 55 55 55 55");
}

TEST_F(serial_test, a_failed_read_gives_every_receiver_one_close_notice) {
  open_link();
  caf::scoped_actor second{sys.system()};
  register_receiver(receiver, "1");
  register_receiver(second, "2");
  caf::anon_send(link, ts::start_read_bytes_atom_v);
  std::this_thread::sleep_for(100ms);
  pty.write(hex("10"));
  EXPECT_EQ(forwarded(receiver, 1), "10");
  EXPECT_EQ(forwarded(second, 1), "10");

  pty.close_master();
  pty.release_slave();
  EXPECT_EQ(forwarded(receiver, 1), "close 3 1");
  EXPECT_EQ(forwarded(second, 1), "close 3 1");
  write("1", hex("01"));  // the link takes no more blocks and stays quiet
  EXPECT_EQ(forwarded(receiver, 1, 500ms), "");
  EXPECT_EQ(forwarded(second, 1, 500ms), "");
  EXPECT_EQ(logger.count("Ошибка чтения в " + pty.slave_path()), 1u);
}

TEST_F(serial_test, blocks_queued_before_a_failed_read_are_still_written) {
  open_link();
  register_receiver(receiver);
  caf::anon_send(link, ts::start_read_bytes_atom_v);
  const bytes big(200000, 0x41);  // far more than the pty holds: still being written when the read fails
  write("1", big);
  write("1", hex("42 43"));
  write("1", hex("44"));
  // The link answers after it has queued the blocks sent before the question.
  std::string id;
  receiver->request(link, 10s, ts::conn_id_atom_v).receive([&](const std::string& s) { id = s; }, [](caf::error&) {});
  ASSERT_EQ(id, "1");

  pty.end_input();
  EXPECT_EQ(forwarded(receiver, 1, 10s), "close 3 1");
  write("1", hex("45"));  // after the failure the link takes no more blocks
  bytes got = pty.read(big.size() + 3, 10s);
  const bytes rest = pty.read(8, 500ms);
  got.insert(got.end(), rest.begin(), rest.end());
  got.erase(std::remove(got.begin(), got.end(), 0x00), got.end());  // idle bytes, whenever they came
  ASSERT_EQ(got.size(), big.size() + 3);
  EXPECT_EQ(bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(big.size())), big);
  EXPECT_EQ(to_hex(bytes(got.end() - 3, got.end())), "42 43 44");
  EXPECT_EQ(logger.count("Ошибка чтения в " + pty.slave_path()), 1u);
}

TEST_F(serial_test, ending_the_link_sends_no_close_notice) {
  open_link();
  register_receiver(receiver);
  caf::anon_send_exit(link, caf::exit_reason::user_shutdown);
  link = nullptr;
  EXPECT_TRUE(logger.wait_for("on_exit()"));
  EXPECT_EQ(forwarded(receiver, 1, 300ms), "");
}

TEST_F(serial_test, the_port_is_set_to_the_speed_asked_8_data_bits_no_parity_and_one_stop_bit) {
  struct line {
    int baud;
    speed_t speed;
  };
  for (const line& l : {line{9600, B9600}, line{115200, B115200}, line{57600, B57600}}) {
    SCOPED_TRACE(l.baud);
    pty.set_other_line(B2400);
    const std::string name = pty.slave_path() + ":" + std::to_string(l.baud);
    auto spawned = ts::serial_spawn(sys, logger).spawn(com_interface(name), pty.slave_path(), l.baud);
    ASSERT_TRUE(spawned) << sys.system().render(spawned.error());
    const termios t = pty.line_settings();
    EXPECT_EQ(::cfgetospeed(&t), l.speed);
    EXPECT_EQ(::cfgetispeed(&t), l.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity: none generated, none checked, parity errors (there are none) ignored.
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), 0u);
    EXPECT_EQ(t.c_iflag & INPCK, 0u);
    EXPECT_EQ(t.c_iflag & IGNPAR, static_cast<tcflag_t>(IGNPAR));
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    // The link holds its port until it has ended: the next one opens the port after it.
    caf::scoped_actor self{sys.system()};
    self->send_exit(*spawned, caf::exit_reason::user_shutdown);
    self->wait_for(*spawned);
  }
}

// A port is held by one link: a second one, of this process or another, is refused as held until
// the first has ended.
TEST_F(serial_test, a_port_another_link_holds_is_refused_as_held) {
  auto first = ts::serial_spawn(sys, logger).spawn(com_interface("first"), pty.slave_path(), 115200);
  ASSERT_TRUE(first) << sys.system().render(first.error());
  auto second = ts::serial_spawn(sys, logger).spawn(com_interface("second"), pty.slave_path(), 115200);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), ts::port_held);
  caf::scoped_actor self{sys.system()};
  self->send_exit(*first, caf::exit_reason::user_shutdown);
  self->wait_for(*first);
  auto third = ts::serial_spawn(sys, logger).spawn(com_interface("third"), pty.slave_path(), 115200);
  ASSERT_TRUE(third) << sys.system().render(third.error());
  self->send_exit(*third, caf::exit_reason::user_shutdown);
  self->wait_for(*third);
}

struct refused_port {
  std::string name;
  int baud;
};

TEST(serial_spawn, a_port_that_cannot_be_opened_leaves_no_link) {
  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  const std::vector<refused_port> ports = {
      {"/nonexistent/ttyX", 9600},  // no such device
      {"/dev/null", 9600},          // opens, but is no serial port
      {"abc", 9600},                // names no port
      {"0", 9600},
  };
  for (const auto& p : ports) {
    auto link = ts::serial_spawn(sys, logger).spawn(com_interface(p.name + ":9600"), p.name, p.baud);
    ASSERT_FALSE(link) << p.name;
    EXPECT_EQ(link.error(), caf::sec::cannot_open_port) << p.name;
  }
  EXPECT_EQ(logger.count("Ошибка при открытие порта /nonexistent/ttyX: "), 1u);
  EXPECT_EQ(logger.count("Ошибка при открытие порта "), ports.size());
}

}  // namespace
