/*
 * Runs the main client actor against partners played by the test thread. The fixture initialises
 * the client with three scoped actors, then sends commands as the device manager and service
 * responses as the package actor; what the client sends back waits in the mailbox of the partner
 * it was meant for. A fourth scoped actor observes the fake links. Tests therefore check an
 * exchange by reading the mailboxes in turn, and check silence by letting a short limit run out,
 * which needs earlier messages in that mailbox to be read first. Spawner calls and log lines show
 * what no message reveals.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <caf/all.hpp>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "device_manager_actor_probes.h"
#include "link/main_client_actor.h"
#include "link/main_client_spawn.h"
#include "main_client_probes.h"
#include "support/actor_test_system.h"
#include "support/recording_logger.h"
#include "support/temp_dir.h"
#include "tessel_driver.pb.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::command_type;
namespace error = ts::driver::error;
using ts::protobuf::COM;
using ts::protobuf::COM_PAIR;
using ts::protobuf::NONE_CONNECTION;
using ts::protobuf::TCP;
using ts::test::interface_data;

// Holds either kind of answer: a command outcome fills type and leaves frame at -1, a register
// answer does the reverse. When nothing came, got is false while code still reads ok, so got is
// what tells silence from success.
struct device_reply {
  bool got = false;
  std::string uid;
  int type = -1;   // command outcome
  int frame = -1;  // register answer
  error::value code = error::ok;
  std::string text;
  // Taken when the test thread handles the reply, not when the client sent it, so a test that
  // reads late measures a longer delay.
  std::chrono::steady_clock::time_point at;
};

class main_client_test : public ::testing::Test {
 protected:
  // The client is usable only after this request has been answered. The order of the arguments is
  // device manager, package actor, transport. An error or a timeout leaves ok false, and the
  // failed assertion then keeps the test body from running.
  void SetUp() override {
    client_ = spawner_.spawn();
    bool ok = false;
    self_
        ->request(client_, 5s, ts::init_atom_v, caf::actor_cast<caf::actor>(dm_), caf::actor_cast<caf::actor>(package_),
                  caf::actor_cast<caf::actor>(transport_))
        .receive([&](error::value c) { ok = c == error::ok; }, [](caf::error&) {});
    ASSERT_TRUE(ok);
  }

  // Also runs after tests that terminated the client themselves; an exit message to an actor that
  // has ended has no effect.
  void TearDown() override { self_->send_exit(client_, caf::exit_reason::user_shutdown); }

  // Sent as a plain message from dm_, not as a request, so the outcome arrives as a separate
  // message that reply() has to fetch.
  void command(const std::string& uid, command_type type, const std::string& data = {}) {
    dm_->send(client_, ts::req_device_cmd_atom_v, uid, type, data);
  }

  // Both answers start with the same atom and a uid; CAF picks the handler by the type of the
  // third element, a command_type for an outcome or a one-byte frame id for a register answer. If
  // the limit passes first, the untouched default is returned.
  device_reply reply(std::chrono::milliseconds limit = 3s) {
    device_reply r;
    dm_->receive(
        [&](ts::res_to_device_atom, const std::string& uid, command_type type, error::value code,
            const std::string& text) {
          r = {true, uid, static_cast<int>(type), -1, code, text, std::chrono::steady_clock::now()};
        },
        [&](ts::res_to_device_atom, const std::string& uid, std::uint8_t frame, error::value code,
            const std::string& text) { r = {true, uid, -1, frame, code, text, std::chrono::steady_clock::now()}; },
        caf::after(limit) >> [] {});
    return r;
  }

  // Opens and consumes the reply, so the next reply() belongs to the next command. A failed ASSERT
  // here ends only this helper; the test is marked failed but goes on.
  void open(const std::string& uid, const std::string& data) {
    command(uid, command_type::OPEN_CONNECTION, data);
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.uid, uid);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.code, error::ok);
  }

  // The next (atom-led) message the package actor receives.
  std::optional<caf::message> to_package(std::chrono::milliseconds limit = 3s) {
    return ts::test::next_message(package_, limit);
  }

  // The next message to the transport.
  std::optional<caf::message> to_transport(std::chrono::milliseconds limit = 3s) {
    return ts::test::next_message(transport_, limit);
  }

  // The next message some link received: (link, message).
  std::pair<caf::actor, caf::message> to_link(std::chrono::milliseconds limit = 3s) {
    std::pair<caf::actor, caf::message> got;
    links_->receive(
        [&](const caf::actor& link, const caf::message& m) {
          got = {link, m};
        },
        caf::after(limit) >> [] {});
    return got;
  }

  // Works for a link that has already ended too, since CAF delivers the down message at once when
  // a finished actor is monitored.
  bool link_goes_down(const caf::actor& link) {
    self_->monitor(link);
    bool down = false;
    self_->receive([&](caf::down_msg&) { down = true; }, caf::after(3s) >> [] {});
    return down;
  }

  // The order of these members matters: the spawner refers to the system, logger, timeouts and
  // link spawner, and the link spawner needs the handle of links_. They are destroyed in reverse,
  // so the system goes last, after the scoped actors living in it.
  ts::test::test_caf_system system_;
  ts::test::recording_logger logger_;
  ts::test::short_timeouts timeouts_;
  caf::scoped_actor links_{system_.system()};
  ts::test::probe_link_spawn link_spawn_{system_, caf::actor_cast<caf::actor>(links_)};
  // The same fake is passed as serial and as TCP spawner, so one list shows the calls of both
  // kinds in order.
  ts::driver::main_client_spawn spawner_{system_, logger_, timeouts_, link_spawn_, link_spawn_};
  caf::scoped_actor self_{system_.system()};
  caf::scoped_actor dm_{system_.system()};
  caf::scoped_actor package_{system_.system()};
  caf::scoped_actor transport_{system_.system()};
  caf::actor client_;
};

// The two settings differ only in the port, which is enough to make them separate interfaces with
// a link each.
const std::string setting_a = interface_data(TCP, "127.0.0.1:5005");
const std::string setting_b = interface_data(TCP, "127.0.0.1:5006");

TEST_F(main_client_test, a_new_setting_gets_a_link_registered_both_ways_and_equal_settings_share_it) {
  open("1", setting_a);
  const auto calls = link_spawn_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "tcp");
  EXPECT_EQ(calls[0].interface_id, "1");
  EXPECT_EQ(calls[0].name, "127.0.0.1");
  EXPECT_EQ(calls[0].number, 5005);

  // The link: asked its connection id, given the transport as receiver under "1", told to read.
  auto [link, first] = to_link();
  EXPECT_TRUE(first.match_elements<ts::conn_id_atom>());
  auto second = to_link().second;
  ASSERT_TRUE((second.match_elements<ts::registration_atom, std::string, caf::actor>()));
  EXPECT_EQ(second.get_as<std::string>(1), "1");
  EXPECT_EQ(second.get_as<caf::actor>(2), caf::actor_cast<caf::actor>(transport_));
  EXPECT_TRUE(to_link().second.match_elements<ts::start_read_bytes_atom>());
  // The transport: the link under the interface id.
  const auto registered = to_transport();
  ASSERT_TRUE(registered);
  ASSERT_TRUE((registered->match_elements<ts::registration_atom, std::string, caf::actor>()));
  EXPECT_EQ(registered->get_as<std::string>(1), "1");
  EXPECT_EQ(registered->get_as<caf::actor>(2), link);

  open("2", setting_a);  // same setting: same link
  open("1", setting_a);  // already listed: nothing changes
  // Still one call after three opens: the second register joined the existing link and the third
  // open was merely answered with ok.
  EXPECT_EQ(link_spawn_.calls().size(), 1u);
  EXPECT_EQ(logger_.count("add_device uid: 2, intf_id: 1"), 1u);
}

TEST_F(main_client_test, closing_a_shared_link_keeps_it_until_its_last_register_and_then_replies_300_ms_later) {
  open("1", setting_a);
  open("2", setting_a);
  // The first message is read only for the handle of the link; the count of spawned links is not
  // in question here.
  const caf::actor link = to_link().first;

  auto sent = std::chrono::steady_clock::now();
  command("1", command_type::CLOSE_CONNECTION);
  device_reply r = reply();
  ASSERT_TRUE(r.got);
  EXPECT_EQ(r.code, error::ok);
  // With register "2" still on the link there is nothing to shut down, so this reply must come
  // well before the 300 ms that a last close takes.
  EXPECT_LT(r.at - sent, 200ms);
  // The registration from the open is still first in the transport's mailbox. It has to be taken
  // out so that the next line can show that no unregistration followed.
  to_transport();  // the registration
  EXPECT_FALSE(to_transport(200ms));

  sent = std::chrono::steady_clock::now();
  command("2", command_type::CLOSE_CONNECTION);
  const auto unregistered = to_transport();
  ASSERT_TRUE(unregistered);
  ASSERT_TRUE((unregistered->match_elements<ts::unregistration_atom, std::string>()));
  // The transport knows the link by interface id, so it is told "1" although the register being
  // closed is "2".
  EXPECT_EQ(unregistered->get_as<std::string>(1), "1");
  EXPECT_TRUE(link_goes_down(link));
  r = reply();
  ASSERT_TRUE(r.got);
  EXPECT_EQ(r.uid, "2");
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.code, error::ok);
  // The clock started before the command was sent, so the span covers the whole delay; 290 leaves
  // 10 ms of slack for timer rounding.
  EXPECT_GE(r.at - sent, 290ms);
  EXPECT_EQ(logger_.count("remove interface id=1"), 1u);

  command("2", command_type::CLOSE_CONNECTION);
  EXPECT_EQ(reply().code, error::device_not_found);
}

TEST_F(main_client_test, interface_ids_follow_the_last_interface_opened) {
  struct step {
    const char* uid;
    bool open;
    int port;                 // the setting
    const char* expected_id;  // the id the new link was spawned with
  };
  // A new id is one more than that of the last interface still open, not the lowest free one. With
  // 1 and 2 open, closing "b" leaves 1, so "c" gets 2 again. Closing "a" then leaves only 2, so
  // "d" gets 3 even though 1 is free.
  const std::vector<step> steps = {
      {"a", true, 1, "1"}, {"b", true, 2, "2"}, {"b", false, 2, ""},
      {"c", true, 3, "2"}, {"a", false, 1, ""}, {"d", true, 4, "3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.uid) + (s.open ? " open" : " close"));
    // Each register has a port of its own, "a" using 5001 and "d" 5004, so an open never joins an
    // existing link and must spawn one.
    const std::string data = interface_data(TCP, "127.0.0.1:" + std::to_string(5000 + s.port));
    command(s.uid, s.open ? command_type::OPEN_CONNECTION : command_type::CLOSE_CONNECTION, data);
    // Waiting for the reply also orders the steps: a close is answered after its delay, so the
    // next open picks its id from the updated list.
    EXPECT_EQ(reply().code, error::ok);
    if (s.open) {
      EXPECT_EQ(link_spawn_.calls().back().interface_id, s.expected_id);
    }
  }
}

TEST_F(main_client_test, settings_that_name_no_port_are_refused_without_spawning) {
  struct setting {
    ts::protobuf::interface_type type;
    const char* data;
    const char* spawned;  // "kind name number" or empty when refused
  };
  // A TCP or COM setting is a name and a number around a single colon, which is why "::1:5005" is
  // refused. For COM_PAIR the third and fourth fields are used: "a:1:/dev/pts/6:9600" opens
  // /dev/pts/6 at 9600. Port 65535 is the highest taken; 0 and 70000 fall outside the range.
  const std::vector<setting> settings = {
      {TCP, "127.0.0.1:65535", "tcp 127.0.0.1 65535"},
      {COM, "/dev/pts/5:115200", "serial /dev/pts/5 115200"},
      {COM_PAIR, "a:1:/dev/pts/6:9600", "serial /dev/pts/6 9600"},
      {TCP, "127.0.0.1:70000", ""},
      {TCP, "127.0.0.1:0", ""},
      {TCP, "127.0.0.1:50x", ""},
      {TCP, "127.0.0.1", ""},
      {TCP, "::1:5005", ""},
      {TCP, ":5005", ""},
      {COM, "/dev/ttyS0", ""},
      {COM, "/dev/ttyS0:fast", ""},
      {COM_PAIR, "a:1:/dev/pts/6", ""},
      {NONE_CONNECTION, "", ""},
      {TCP, "refuse:5005", ""},  // the spawner fails
  };
  int uid = 0;
  for (const auto& s : settings) {
    SCOPED_TRACE(s.data);
    const std::size_t calls_before = link_spawn_.calls().size();
    // A fresh uid for each setting, since a register that is already listed would be answered with
    // ok without its new setting being tried.
    command(std::to_string(++uid), command_type::OPEN_CONNECTION, interface_data(s.type, s.data));
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    const auto calls = link_spawn_.calls();
    if (s.spawned[0] != '\0') {
      EXPECT_EQ(r.code, error::ok);
      ASSERT_EQ(calls.size(), calls_before + 1);
      EXPECT_EQ(calls.back().kind + " " + calls.back().name + " " + std::to_string(calls.back().number), s.spawned);
    } else {
      EXPECT_EQ(r.code, error::port_not_available);
      // Only the host "refuse" passes the checks on the setting and reaches the spawner, so it
      // adds one call; the others must add none. The rfind at position 0 is a starts-with test.
      EXPECT_EQ(calls.size() - calls_before, std::string(s.data).rfind("refuse", 0) == 0 ? 1u : 0u);
      // Nothing recorded: the register is not listed.
      command(std::to_string(uid), command_type::OCCUPY_DEVICE);
      EXPECT_EQ(reply().code, error::device_not_found);
    }
  }
  // Each refusal says why on a line of its own; the failure line itself is the plain one.
  EXPECT_EQ(logger_.count("[main_client_actor] : error spawn intf"), 11u);
  // One less than the failures above: the eleven refused settings include "refuse:5005", which is
  // well formed and fails in the spawner. Three of the ten, 70000, 0 and 50x, are refused for
  // their port number.
  EXPECT_EQ(logger_.count("[main_client_actor] interface refused: "), 10u);
  EXPECT_EQ(logger_.count("[main_client_actor] interface refused: the TCP port is not a number from 1 to 65535"), 3u);
  // Sent after the counts have been checked, so whatever this logs cannot change them.
  command("x", command_type::OPEN_CONNECTION, "\xff\xff");  // not an interface at all
  EXPECT_EQ(reply().code, error::port_not_available);
}

TEST_F(main_client_test, commands_become_service_requests_and_responses_become_replies) {
  open("1", setting_a);
  // The fake spawner names links by call number, so the first link of the test has the connection
  // id "c1". Responses must carry it to be accepted.
  const std::string conn = "c1";

  // One command with its whole round trip: check_request inspects what the package actor was sent,
  // respond plays the service's answer, and the last three fields are the reply the register must
  // get.
  struct exchange {
    const char* name;
    command_type type;
    std::string data;
    std::function<void(const caf::message&)> check_request;
    std::function<void(caf::scoped_actor& package, const caf::actor& client)> respond;
    int reply_type;  // -1: a register answer
    error::value code;
    std::string text;
  };
  // Returns a checker that captures by value, because it is stored in the table and runs long
  // after this call has returned. The checked message holds the atom, the interface id, the
  // connection id and the serialized request.
  auto occupy_check = [](bool occupy, int type) {
    return [=](const caf::message& m) {
      if (occupy) {
        ASSERT_TRUE((m.match_elements<ts::req_occupy_atom, std::string, std::string, std::string>()));
        ts::protobuf::req_occupy r;
        ASSERT_TRUE(r.ParseFromString(m.get_as<std::string>(3)));
        EXPECT_EQ(r.uid(), "1");
        EXPECT_EQ(r.type(), type);
      } else {
        ASSERT_TRUE((m.match_elements<ts::req_unoccupy_atom, std::string, std::string, std::string>()));
        ts::protobuf::req_unoccupy r;
        ASSERT_TRUE(r.ParseFromString(m.get_as<std::string>(3)));
        EXPECT_EQ(r.type(), type);
      }
      EXPECT_EQ(m.get_as<std::string>(1), "1");
      EXPECT_EQ(m.get_as<std::string>(2), "c1");
    };
  };
  // Builds the matching response. Its type matters as much as its result: the client replies with
  // outcome 2 or 3 for type 0, but with outcome 4, the one for SET_SERVICE_MODE, for type 1.
  auto occupy_response = [=](bool occupy, int type, int result) {
    return [=](caf::scoped_actor& package, const caf::actor& client) {
      if (occupy) {
        ts::protobuf::res_occupy r;
        r.set_uid("1");
        r.set_type(static_cast<ts::protobuf::occupy_type>(type));
        r.set_result(static_cast<ts::protobuf::error>(result));
        package->send(client, ts::res_occupy_atom_v, std::string("1"), conn, r.SerializeAsString());
      } else {
        ts::protobuf::res_unoccupy r;
        r.set_uid("1");
        r.set_type(static_cast<ts::protobuf::occupy_type>(type));
        r.set_result(static_cast<ts::protobuf::error>(result));
        package->send(client, ts::res_unoccupy_atom_v, std::string("1"), conn, r.SerializeAsString());
      }
    };
  };
  ts::protobuf::uint32_value on, off;
  on.set_value(1);
  off.set_value(0);
  ts::protobuf::res_get_devices devices;
  devices.set_uid("1");
  devices.add_devices()->set_uid("1");
  ts::protobuf::driver::param_file_download download;
  download.set_offset(30720);

  // The result codes are passed as numbers because the two responses differ: 0 means success in
  // the occupy case and 1 in the unoccupy case. Several codes may share one outcome, as 621 and
  // 623 both become port_busy while 622 becomes internal. Service mode has no request of its own:
  // value 1 turns into an occupy and value 0 into an unoccupy, both with type 1.
  const std::vector<exchange> exchanges = {
      {"occupy", command_type::OCCUPY_DEVICE, "", occupy_check(true, 0), occupy_response(true, 0, 0), 2, error::ok, ""},
      {"occupy_taken", command_type::OCCUPY_DEVICE, "", occupy_check(true, 0), occupy_response(true, 0, 621), 2,
       error::port_busy, ""},
      {"occupy_for_another", command_type::OCCUPY_DEVICE, "", occupy_check(true, 0), occupy_response(true, 0, 623), 2,
       error::port_busy, ""},
      {"occupy_failed", command_type::OCCUPY_DEVICE, "", occupy_check(true, 0), occupy_response(true, 0, 622), 2,
       error::internal, ""},
      {"unoccupy", command_type::UNOCCUPY_DEVICE, "", occupy_check(false, 0), occupy_response(false, 0, 1), 3,
       error::ok, ""},
      {"service_mode_on", command_type::SET_SERVICE_MODE, on.SerializeAsString(), occupy_check(true, 1),
       occupy_response(true, 1, 605), 4, error::port_not_available, ""},
      {"service_mode_off", command_type::SET_SERVICE_MODE, off.SerializeAsString(), occupy_check(false, 1),
       occupy_response(false, 1, 601), 4, error::device_not_found, ""},
      {"get_devices", command_type::GET_ALL_DEVICE, "",
       [](const caf::message& m) {
         ASSERT_TRUE((m.match_elements<ts::req_get_devices_atom, std::string, std::string, std::string>()));
         ts::protobuf::req_get_devices r;
         ASSERT_TRUE(r.ParseFromString(m.get_as<std::string>(3)));
         EXPECT_EQ(r.user_uid(), "idk");
         EXPECT_EQ(r.uid(), "1");
       },
       [=](caf::scoped_actor& package, const caf::actor& client) {
         package->send(client, ts::res_get_devices_atom_v, std::string("1"), conn, devices.SerializeAsString());
       },
       5, error::ok, devices.SerializeAsString()},
      {"send_from_device", command_type::SEND_FROM_DEVICE, "\xC1\x01",
       [](const caf::message& m) {
         ASSERT_TRUE((m.match_elements<ts::req_device_cmd_atom, std::string, std::string, std::string>()));
         ts::protobuf::req_device_cmd r;
         ASSERT_TRUE(r.ParseFromString(m.get_as<std::string>(3)));
         EXPECT_EQ(r.command(), "\xC1\x01");
         EXPECT_EQ(r.uid(), "1");
       },
       [=](caf::scoped_actor& package, const caf::actor& client) {
         ts::protobuf::res_device_cmd r;
         r.set_uid("1");
         r.set_command("\xA2");
         // A failed result does not lose the bytes: the register answer carries error::unknown
         // together with "\xA2", and the frame id 5 given to the send below comes back in it.
         r.set_result(ts::protobuf::TEST_CMD_ENDED_WITH_ERROR);
         package->send(client, ts::res_device_cmd_atom_v, std::uint8_t{5}, std::string("1"), conn,
                       r.SerializeAsString());
       },
       -1, error::unknown, "\xA2"},
      {"download", command_type::DOWNLOAD_FILE, download.SerializeAsString(),
       [](const caf::message& m) {
         ASSERT_TRUE((m.match_elements<ts::req_download_file_atom, std::string, std::string, std::string>()));
         // Compares the exact wire bytes. 0a 01 31 is field 1, the uid "1"; 18 opens field 3,
         // whose varint 80 f0 01 is 112 * 128 + 16384 = 30720, the offset set in download.
         EXPECT_EQ(m.get_as<std::string>(3), std::string("\x0a\x01\x31\x18\x80\xf0\x01", 7));
       },
       [=](caf::scoped_actor& package, const caf::actor& client) {
         ts::protobuf::res_download_file r;
         r.set_uid("1");
         r.set_chunk("piece");
         package->send(client, ts::res_download_file_atom_v, std::string("1"), conn, r.SerializeAsString());
       },
       75, error::ok, "piece"},
  };
  // Each exchange is finished before the next starts, so both mailboxes are empty again and the
  // next request and reply can only belong to the next entry.
  for (const auto& x : exchanges) {
    SCOPED_TRACE(x.name);
    command("1", x.type, x.data);
    const auto request = to_package();
    ASSERT_TRUE(request);
    x.check_request(*request);
    x.respond(package_, client_);
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.uid, "1");
    if (x.reply_type < 0) {
      EXPECT_EQ(r.frame, 5);
    } else {
      EXPECT_EQ(r.type, x.reply_type);
    }
    EXPECT_EQ(r.code, x.code);
    EXPECT_EQ(r.text, x.text);
  }
}

TEST_F(main_client_test, commands_refused_at_once_send_nothing) {
  struct refusal {
    const char* uid;
    command_type type;
    std::string data;
    int reply_type;  // -1: a register answer with frame id 0
    error::value code;
  };
  open("1", setting_a);
  // Four commands come from a register that was never opened. The last comes from an open one, but
  // its 0x7E80 (32384) bytes are too many for a command, so the size is refused before a request
  // is built.
  const std::vector<refusal> refusals = {
      {"9", command_type::CLOSE_CONNECTION, "", 1, error::device_not_found},
      {"9", command_type::OCCUPY_DEVICE, "", 2, error::device_not_found},
      {"9", command_type::UPLOAD_FILE, "", 74, error::device_not_found},
      {"9", command_type::SEND_FROM_DEVICE, "x", -1, error::device_not_found},
      {"1", command_type::SEND_FROM_DEVICE, std::string(0x7E80, 'x'), -1, error::invalid_param},
  };
  for (const auto& x : refusals) {
    SCOPED_TRACE(static_cast<int>(x.type));
    command(x.uid, x.type, x.data);
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.uid, x.uid);
    if (x.reply_type < 0) {
      EXPECT_EQ(r.frame, 0);
    } else {
      EXPECT_EQ(r.type, x.reply_type);
    }
    EXPECT_EQ(r.code, x.code);
  }
  // One wait covers the whole table, because a request sent for an earlier entry would still be in
  // the mailbox.
  EXPECT_FALSE(to_package(200ms));
}

TEST_F(main_client_test, a_service_mode_other_than_0_or_1_and_a_command_of_another_actor_get_nothing) {
  open("1", setting_a);
  ts::protobuf::uint32_value two;
  two.set_value(2);
  command("1", command_type::SET_SERVICE_MODE, two.SerializeAsString());
  command("1", command_type::BEEP);
  command("1", command_type::SET_PARAM_INT);
  // Again one wait for all three commands: neither an outcome nor a refusal may come back for
  // them.
  EXPECT_FALSE(reply(300ms).got);
  EXPECT_FALSE(to_package(100ms));
  // The register's own commands still go through.
  command("1", command_type::OCCUPY_DEVICE);
  // Shows that the silence above was a decision of the client, not that of an actor that had
  // stopped.
  EXPECT_TRUE(to_package());
}

TEST_F(main_client_test, a_response_is_taken_only_for_a_register_of_the_interface_and_connection_it_came_on) {
  open("1", setting_a);
  open("2", setting_b);
  auto occupied = [](const std::string& uid) {
    ts::protobuf::res_occupy r;
    r.set_uid(uid);
    return r.SerializeAsString();
  };
  // Interface 2 and connection "c2" do exist; the response is dropped because register "1" is not
  // on that interface. The next three fail on the connection id, on the uid and on parsing.
  package_->send(client_, ts::res_occupy_atom_v, std::string("2"), std::string("c2"), occupied("1"));  // wrong link
  package_->send(client_, ts::res_occupy_atom_v, std::string("1"), std::string("c9"), occupied("1"));  // wrong conn
  package_->send(client_, ts::res_occupy_atom_v, std::string("1"), std::string("c1"), occupied("7"));  // unknown uid
  package_->send(client_, ts::res_occupy_atom_v, std::string("1"), std::string("c1"), std::string("\xff"));  // junk
  EXPECT_FALSE(reply(300ms).got);
  EXPECT_EQ(logger_.count("res_occupy for uid 1 dropped: not a register of interface 2"), 1u);
  // No occupy command was sent in this test, so the reply shows that a response is judged by its
  // interface, connection and register, not by a request waiting for it.
  package_->send(client_, ts::res_occupy_atom_v, std::string("1"), std::string("c1"), occupied("1"));
  EXPECT_EQ(reply().uid, "1");
}

TEST_F(main_client_test, opening_a_slow_link_does_not_hold_up_other_registers) {
  open("1", setting_a);
  const auto sent = std::chrono::steady_clock::now();
  command("slow1", command_type::OPEN_CONNECTION, interface_data(TCP, "slow:5005"));
  command("slow2", command_type::OPEN_CONNECTION, interface_data(TCP, "slow:5005"));
  command("1", command_type::OCCUPY_DEVICE);
  const auto request = to_package();
  ASSERT_TRUE(request);
  // Half of the 800 ms a slow spawn takes. If the client waited for the spawn on its own thread,
  // this request could not arrive in time.
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 400ms);
  // Both registers of the slow setting are answered once its one link is up.
  std::vector<std::string> opened;
  for (int i = 0; i < 2; ++i) {
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.code, error::ok);
    // The lower limit, 100 ms under the spawn delay, shows that neither register was told ok
    // before the link existed.
    EXPECT_GE(r.at - sent, 700ms);
    opened.push_back(r.uid);
  }
  // Waiting registers are answered in the order in which they asked.
  EXPECT_EQ(opened, (std::vector<std::string>{"slow1", "slow2"}));
  // One call for setting_a and one for the slow setting: the second register joined the open in
  // progress instead of starting another.
  EXPECT_EQ(link_spawn_.calls().size(), 2u);
  EXPECT_EQ(link_spawn_.calls().back().interface_id, "2");
}

TEST_F(main_client_test, a_link_that_comes_up_after_terminate_is_ended) {
  command("1", command_type::OPEN_CONNECTION, interface_data(TCP, "slow:5005"));
  bool answered = false;
  // Sent while the spawn is still in its delay, so the client has to end without waiting for the
  // link.
  self_->request(client_, 5s, ts::terminate_atom_v)
      .receive([&](error::value c) { answered = c == error::ok; }, [](caf::error&) {});
  EXPECT_TRUE(answered);
  const device_reply r = reply();  // the waiting register hears that its port did not open
  EXPECT_EQ(r.code, error::port_not_available);
  // A link shows itself only by reporting a message it received, so this read also waits out the
  // rest of the spawn delay, well within the 3 s limit. An empty handle would mean that no link
  // came up.
  const caf::actor late = to_link().first;  // spawned after the main client ended
  ASSERT_TRUE(late);
  EXPECT_TRUE(link_goes_down(late));
}

TEST_F(main_client_test, a_close_notice_for_an_interface_still_opening_leaves_it_opening) {
  // Interface "1" closed by its link and removed; its id comes round again for a link that is
  // still being opened when a late notice under that id arrives.
  open("1", setting_a);
  package_->send(client_, ts::req_close_connection_atom_v, std::string("1"), std::string("c1"));
  // Reading this reply also makes sure that interface "1" is gone before the next open. With no
  // interface left, numbering starts at 1 again, which gives the reuse of the id.
  EXPECT_EQ(reply().code, error::connection_lost);  // the register request it had waiting
  command("2", command_type::OPEN_CONNECTION, interface_data(TCP, "slow:5005"));
  // The first such line came from setting_a. Waiting for the second puts the late notice inside
  // the spawn delay of the new link.
  ASSERT_TRUE(logger_.wait_for("spawning interface: ", 2));
  package_->send(client_, ts::req_close_connection_atom_v, std::string("1"), std::string("c1"));
  const device_reply r = reply();
  ASSERT_TRUE(r.got);
  EXPECT_EQ(r.uid, "2");
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.code, error::ok);
  EXPECT_EQ(link_spawn_.calls().back().interface_id, "1");
  command("2", command_type::OCCUPY_DEVICE);
  const auto request = to_package();
  ASSERT_TRUE(request);
  // The request goes out under "1", so the reused id now stands for the new link and the late
  // notice has not removed it.
  EXPECT_EQ(request->get_as<std::string>(1), "1");
}

// A link that cannot tell its connection id or take the frame layer would carry no frame: its
// open fails at once, the link is ended and nothing of it is kept.
TEST_F(main_client_test, a_link_that_does_not_answer_its_id_or_registration_fails_its_open) {
  const struct {
    const char* host;
    const char* log_line;
  } cases[] = {{"silent", "conn_id_atom: error "}, {"deaf", "add_interface registration_atom: error "}};
  // Both cases use uid "1", so the second open also depends on the first failure having left
  // nothing behind. The log is cleared to let each case count its own line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    logger_.clear();
    command("1", command_type::OPEN_CONNECTION, interface_data(TCP, std::string(c.host) + ":5005"));
    // The link holds the request without answering, so the client must give up by its own timeout,
    // and do so within the 3 s that reply() waits.
    const device_reply r = reply();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.code, error::port_not_available);
    EXPECT_EQ(logger_.count(c.log_line), 1u);
    const caf::actor link = to_link().first;
    ASSERT_TRUE(link);
    EXPECT_TRUE(link_goes_down(link));
    EXPECT_FALSE(to_transport(200ms)) << "the frame layer never hears of the link";
    command("1", command_type::OCCUPY_DEVICE);
    EXPECT_EQ(reply().code, error::device_not_found);
    EXPECT_FALSE(to_package(200ms)) << "no frame goes to a link that was not kept";
  }
}

TEST_F(main_client_test, a_close_notice_drops_the_link_and_its_registers_but_an_earlier_connections_is_ignored) {
  open("1", setting_a);
  open("2", setting_a);
  const caf::actor link = to_link().first;
  // The link's id is "c1", so a notice for "c0" names the right interface but another connection.
  package_->send(client_, ts::req_close_connection_atom_v, std::string("1"), std::string("c0"));  // not this one
  // Left unanswered on purpose: this pending request is what gives register "1" a second
  // connection_lost below.
  command("1", command_type::OCCUPY_DEVICE);
  EXPECT_TRUE(to_package());
  EXPECT_FALSE(reply(200ms).got) << "an earlier connection's notice answers nothing";
  const auto closed_at = std::chrono::steady_clock::now();
  package_->send(client_, ts::req_close_connection_atom_v, std::string("1"), std::string("c1"));
  EXPECT_TRUE(link_goes_down(link));
  // Every register on the link hears at once that its register requests are lost, and the one
  // whose occupation was asked for hears it of that request too.
  struct lost {
    const char* uid;
    int type;
    int frame;
  };
  // The order is part of the check: register "1" first gets its register answer with frame 0, then
  // the outcome of its occupy command, and only then comes register "2".
  for (const lost& expected :
       {lost{"1", -1, 0}, lost{"1", static_cast<int>(command_type::OCCUPY_DEVICE), -1}, lost{"2", -1, 0}}) {
    const device_reply r = reply();
    ASSERT_TRUE(r.got) << expected.uid;
    EXPECT_EQ(r.uid, expected.uid);
    EXPECT_EQ(r.type, expected.type);
    EXPECT_EQ(r.frame, expected.frame);
    EXPECT_EQ(r.code, error::connection_lost);
    EXPECT_LT(r.at - closed_at, 1s);
  }
  for (const char* uid : {"1", "2"}) {
    command(uid, command_type::CLOSE_CONNECTION);
    EXPECT_EQ(reply().code, error::device_not_found);
  }
  // Both notices are logged, including the one that was ignored for its connection id.
  EXPECT_EQ(logger_.count("[main_client_actor] req_close_connection_atom"), 2u);
}

// The device reads the caller's file on its own thread and hands the piece (or the digest) in;
// the main client, on the thread every register shares, forwards it and never opens the file.
TEST_F(main_client_test, upload_chunks_carry_what_the_device_read_and_the_file_is_never_opened) {
  ts::test::temp_dir dir;
  const std::string path = dir.str() + "/firmware.bin";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before an upload names it.
  std::ofstream(path, std::ios::binary) << "0123456789";
  open("1", setting_a);
  struct upload {
    int type;
    std::string path;
    int offset;
    int chunk_size;
    std::string given;
    bool sent;
    std::string chunk;
    error::value refusal;
  };
  const std::string digest =
      QCryptographicHash::hash(QByteArray("0123456789"), QCryptographicHash::Md5).toHex().toStdString();
  // For types 0 and 1 the given bytes go out as they are: "2345" for offset 2, and the shorter
  // "89" for offset 8, where the file ends. The digest has 32 characters against a chunk size of
  // 10, so the size limit that refuses "abcde" for 4 does not hold for type 2. For type 7 the
  // given bytes are dropped and an empty chunk is sent.
  const std::vector<upload> uploads = {
      {0, path, 2, 4, "2345", true, "2345", error::ok},
      {1, path, 8, 4, "89", true, "89", error::ok},
      {0, path, 10, 4, "", true, "", error::ok},
      {2, path, 0, 10, digest, true, digest, error::ok},
      // Nothing given: nothing is read in its place, not even from a file that is there.
      {0, path, 0, 4, "", true, "", error::ok},
      {3, dir.str() + "/missing", 0, 10, "", true, "", error::ok},
      {7, path, 0, 10, "ignored", true, "", error::ok},
      {0, dir.str() + "/fifo-or-missing", 0, 4, "abcd", true, "abcd", error::ok},
      {0, path, -1, 4, "", false, "", error::invalid_param},
      {0, path, 0, 0x7E80, "", false, "", error::invalid_param},
      {0, path, 0, 4, "abcde", false, "", error::invalid_param},
  };
  for (const auto& u : uploads) {
    SCOPED_TRACE(std::to_string(u.type) + " at " + std::to_string(u.offset));
    ts::protobuf::driver::param_file_upload p;
    p.set_type(u.type);
    p.set_path(u.path);
    p.set_offset(u.offset);
    p.set_chunk_size(u.chunk_size);
    p.set_chunk(u.given);
    command("1", command_type::UPLOAD_FILE, p.SerializeAsString());
    // A refused upload is answered by the client itself. An accepted one gives no reply yet, only
    // a request to the package actor, since the outcome waits for the service.
    if (!u.sent) {
      const device_reply r = reply();
      EXPECT_EQ(r.type, 74);
      EXPECT_EQ(r.code, u.refusal);
      continue;
    }
    const auto request = to_package();
    ASSERT_TRUE(request);
    ASSERT_TRUE((request->match_elements<ts::req_upload_file_atom, std::string, std::string, std::string>()));
    ts::protobuf::req_upload_file r;
    ASSERT_TRUE(r.ParseFromString(request->get_as<std::string>(3)));
    EXPECT_EQ(r.uid(), "1");
    EXPECT_EQ(r.file_type(), static_cast<std::uint32_t>(u.type));
    EXPECT_EQ(r.offset(), static_cast<std::uint32_t>(u.offset));
    EXPECT_EQ(r.chunk(), u.chunk);
  }
  ts::protobuf::res_upload_file done;
  done.set_uid("1");
  // A single response after the whole series is enough to produce an upload outcome for the
  // register.
  package_->send(client_, ts::res_upload_file_atom_v, std::string("1"), std::string("c1"), done.SerializeAsString());
  const device_reply r = reply();
  EXPECT_EQ(r.type, 74);
  EXPECT_EQ(r.code, error::ok);
}

TEST_F(main_client_test, terminate_removes_every_interface_and_ends) {
  open("1", setting_a);
  open("2", setting_b);
  std::vector<caf::actor> links;
  // Each link reports three messages when opened: the connection id request, the registration and
  // the order to read. Six reads therefore take in both links, and the search keeps one handle of
  // each.
  for (int i = 0; i < 6; ++i) {
    const auto got = to_link().first;
    if (std::find(links.begin(), links.end(), got) == links.end()) links.push_back(got);
  }
  ASSERT_EQ(links.size(), 2u);
  self_->monitor(client_);
  bool answered = false;
  self_->request(client_, 5s, ts::terminate_atom_v)
      .receive([&](error::value c) { answered = c == error::ok; }, [](caf::error&) {});
  EXPECT_TRUE(answered);
  for (const auto& link : links) EXPECT_TRUE(link_goes_down(link));
  // Terminate logs each interface it removes, so one line per id shows that neither was skipped or
  // removed twice.
  EXPECT_EQ(logger_.count("[main_client_actor]  intf_id: 1"), 1u);
  EXPECT_EQ(logger_.count("[main_client_actor]  intf_id: 2"), 1u);
  EXPECT_EQ(logger_.count("terminate_atom end"), 1u);
}

// Does without the fixture, whose SetUp would already have initialised the client.
TEST(main_client_uninitialised, takes_nothing_but_its_init) {
  ts::test::test_caf_system system;
  ts::test::recording_logger logger;
  ts::test::short_timeouts timeouts;
  caf::scoped_actor self{system.system()};
  ts::test::probe_link_spawn links{system, caf::actor_cast<caf::actor>(self)};
  // The spawner is a temporary that is gone after this statement, while the objects handed to it
  // are locals that outlive the request below.
  const caf::actor client = ts::driver::main_client_spawn(system, logger, timeouts, links, links).spawn();
  bool refused = false;
  self->request(client, 5s, ts::terminate_atom_v).receive([](error::value) {}, [&](caf::error&) { refused = true; });
  EXPECT_TRUE(refused);
  // The refused terminate did not end the client, so it has to be stopped here.
  self->send_exit(client, caf::exit_reason::user_shutdown);
}

}  // namespace
