// The connection and file families: opening and closing a register, and the synchronisation
// that ends an upload, as wire bytes, orders to the OFD actor and results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"
#include "tessel.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::ofd_type;
using ts::driver::reply_source;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;
namespace pb = ts::protobuf::driver;

using connection_family = ts::test::engine_fixture;

// The password stays text, so that the tests can pass forms that are not numbers at all, such as
// "12a".
pb::param_ofd_channel open_message(int channel, const std::string& password) {
  pb::param_ofd_channel m;
  m.set_channel(channel);
  m.set_password(password);
  return m;
}

TEST_F(connection_family, open_device_logs_in_reads_the_register_and_tells_the_ofd_actor) {
  run(command_type::OPEN_DEVICE, open_message(2, "1234"));
  // The buffered-task actor is told to start first, and the login goes out only after it has
  // answered. That is why six answers are given below but only five requests are sent.
  ASSERT_EQ(outbox.events.back().what, outbox_event::await);
  EXPECT_EQ(outbox.of(outbox_event::start_work).size(), 1u);
  answer("");          // the buffered-task actor's reset is done
  answer("00 00");     // login
  answer("00 00 02");  // OFD channel setting: 2
  answer("00 00" + std::string(" 30 30 30 30 30 30 30 30 30 30 30 30 31 32 33 34"));  // FN number
  answer("00 00 03");                                                                 // FFD versions: 1.1
  // The version number is composed as 1 * 10000000 + 2 * 100000 + 40 = 10200040, with the build
  // read from the decimal digits 00 40.
  answer("00 00 01 02 00 40");                                                        // firmware 1.2 build 40
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(engine.firmware_version(), 10200040);
  EXPECT_EQ(logger.count("[command] Start work with kkt version: 10200040"), 1u);

  const auto sent = outbox.sent();
  ASSERT_EQ(sent.size(), 5u);
  // The login ends with the password as two digits per byte, padded with zeros on the left: "1234"
  // becomes 00 00 12 34.
  EXPECT_EQ(sent[0], hex("56 01 00 00 12 34"));
  EXPECT_EQ(sent[1], hex("46 13 00 01 04"));
  EXPECT_EQ(sent[2], hex("A4 31"));
  EXPECT_EQ(sent[3], hex("A4 3A"));
  EXPECT_EQ(sent[4], hex("9D"));

  const auto orders = outbox.of(outbox_event::ofd_order);
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders[0].ofd, ofd_type::fn_number);
  EXPECT_EQ(orders[0].text, "0000000000001234");
  EXPECT_EQ(orders[1].ofd, ofd_type::ffd_version);
  ts::protobuf::uint32_value value;
  ASSERT_TRUE(value.ParseFromString(orders[1].text));
  EXPECT_EQ(value.value(), 3u);
  // Both start orders carry the channel twice: the byte is what the caller asked for, the text is
  // what the register reported. They agree here because both are 2.
  for (int k : {2, 3}) {
    EXPECT_EQ(orders[k].ofd, ofd_type::start);
    EXPECT_EQ(orders[k].form, 3);
    EXPECT_EQ(orders[k].byte, 0x02);  // the channel setting
    ASSERT_TRUE(value.ParseFromString(orders[k].text));
    EXPECT_EQ(value.value(), 2u);  // what the register holds
  }
}

// A channel the relay does not know, cut to its low byte, would open as another: refused
// naming the setting, with nothing sent.
TEST_F(connection_family, open_device_refuses_a_channel_past_the_three_the_relay_knows) {
  // 0x102 has the low byte 2, a valid channel, so only a check of the whole number refuses it.
  for (const int channel : {3, 0x102, -1}) {
    SCOPED_TRACE(channel);
    outbox.events.clear();
    run(command_type::OPEN_DEVICE, open_message(channel, "1234"));
    EXPECT_EQ(result(), err::invalid_settings);
    EXPECT_EQ(outbox.last_reply()->text,
              "Некорректные настройки: OfdChannel = " + std::to_string(channel) + ", ожидается 0, 1 или 2");
    EXPECT_TRUE(outbox.sent().empty());
    // The refusal comes before the buffer work is started, so there is nothing to undo.
    EXPECT_TRUE(outbox.of(outbox_event::start_work).empty());
  }
}

TEST_F(connection_family, open_device_with_a_register_that_lacks_the_reads) {
  run(command_type::OPEN_DEVICE, open_message(1, ""));
  answer("");
  answer("00 00");
  // Refusing these reads does not fail the opening: each one is skipped, and the firmware version
  // is left at 0.
  for (int k = 0; k < 4; ++k) answer("", err::not_supported);  // setting, FN, FFD, firmware
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(engine.firmware_version(), 0);
  // Without the answers only the relay start goes out, with channel 0 as the register's setting.
  const auto orders = outbox.of(outbox_event::ofd_order);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].ofd, ofd_type::start);
}

TEST_F(connection_family, open_device_password_forms) {
  struct row {
    std::string password;
    bool accepted;
    std::string login;
  };
  // Accepted passwords fill eight digits from the right, so "1" ends in 01. A sign, a letter or a
  // leading space is refused instead of being skipped.
  const std::vector<row> rows = {
      {"", true, "56 01 00 00 00 30"},  // the default password
      {"1", true, "56 01 00 00 00 01"},
      {"99999999", true, "56 01 99 99 99 99"},
      {"123456789", false, ""},  // nine digits would lose one
      {"-5", false, ""},
      {"12a", false, ""},
      {" 12", false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("password \"" + r.password + "\"");
    outbox.events.clear();
    run(command_type::OPEN_DEVICE, open_message(0, r.password));
    if (!r.accepted) {
      EXPECT_EQ(result(), err::invalid_settings);
      EXPECT_TRUE(outbox.of(outbox_event::start_work).empty());
      EXPECT_FALSE(engine.running());
      continue;
    }
    answer("");
    // Only the login has gone out at this point; the timeout below ends the run before the
    // register is read.
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex(r.login));
    engine.on_receive_timeout();  // end this run
  }
  // The longest accepted password did reach the register, but must not show up in the log.
  for (const auto& line : logger.lines()) EXPECT_EQ(line.text.find("99999999"), std::string::npos);
}

TEST_F(connection_family, close_device_stops_the_buffer_work_then_the_ofd_relay) {
  run(command_type::CLOSE_DEVICE);
  ASSERT_EQ(outbox.of(outbox_event::stop_work).size(), 1u);
  EXPECT_EQ(outbox.events.back().source, reply_source::buffer_task);
  // Each empty answer releases the next step: the first confirms that the buffer work has stopped
  // and lets the relay order out, the second ends the command.
  answer("");
  ASSERT_EQ(outbox.of(outbox_event::ofd_order).size(), 1u);
  EXPECT_EQ(outbox.of(outbox_event::ofd_order)[0].ofd, ofd_type::stop);
  EXPECT_EQ(outbox.events.back().source, reply_source::ofd);
  answer("");
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(outbox.sent().empty());
}

TEST_F(connection_family, sync_file_sends_its_one_request_and_takes_the_register_code) {
  // The code 15 comes with the register's answer and must reach the caller unchanged, just as 0
  // does.
  for (const err::value code : {err::ok, err::value(15)}) {
    SCOPED_TRACE(code);
    outbox.events.clear();
    run(command_type::SYNC_FILE);
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex("11"));
    answer("00 00", code);
    EXPECT_EQ(result(), code);
    EXPECT_FALSE(engine.running());
  }
}

}  // namespace
