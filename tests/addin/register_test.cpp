// The add-in in a point-of-sale process whose global scope holds the built core driver, against
// the emulated register over TCP on 127.0.0.1: Open, Close and a connection that fails.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "addin_fixture.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"

namespace {

using ts::test::outcome;
using ts::test::value;

class addin_on_the_emulated_register : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    std::string why;
    ASSERT_TRUE(emulator.start(&why)) << why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_CORE_DRIVER, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
  }
  void TearDown() override {
    host.destroy();
    EXPECT_TRUE(host.memory().balanced());
  }
  outcome call(const std::string& method, std::vector<value> args) { return host.call(method, std::move(args)); }
  // The settings of a register on TCP at the emulator's port; never the default address.
  void send_settings(std::uint16_t port) {
    for (auto [name, v] : std::vector<std::pair<const char*, value>>{{"Model", value::i4(500)},
                                                                     {"Port", value::i4(2)},
                                                                     {"IPAddress", value::text("127.0.0.1")},
                                                                     {"IPPort", value::i4(port)},
                                                                     {"UserPassword", value::text("")}})
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true") << name;
  }

  ts::kkt_emulator::emulator emulator;
  ts::addin_host::host host;
};

TEST_F(addin_on_the_emulated_register, open_connects_and_close_releases_the_driver) {
  send_settings(emulator.port());
  const outcome opened = call("Open", {value::empty()});
  ASSERT_EQ(opened.result.describe(), "bool true");
  EXPECT_EQ(opened.params[0].utf8(), "1");
  EXPECT_EQ(emulator.open_connections(), 1);

  const outcome closed = call("Close", {value::text("1")});
  EXPECT_EQ(closed.result.describe(), "bool true");
  // The released driver handle lets go of its link.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (emulator.open_connections() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(emulator.open_connections(), 0);
  EXPECT_EQ(call("Close", {value::text("1")}).result.describe(), "bool false");
}

TEST_F(addin_on_the_emulated_register, with_the_register_gone_open_hands_out_0_and_get_last_error_says_why) {
  const std::uint16_t port = emulator.port();
  emulator.stop();
  send_settings(port);
  const outcome opened = call("Open", {value::empty()});
  EXPECT_EQ(opened.result.describe(), "bool false");
  EXPECT_EQ(opened.params[0].utf8(), "0");

  const outcome error = call("GetLastError", {value::empty()});
  EXPECT_TRUE(error.returned);
  EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_PORT_NOT_AVAILABLE));
  EXPECT_EQ(error.params[0].utf8(), "Порт недоступен");
}

}  // namespace
