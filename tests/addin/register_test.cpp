// The add-in in a point-of-sale process whose global scope holds the built core driver, against
// the emulated register over TCP on 127.0.0.1: Open, Close, a connection that fails, and the
// passwords 1C hands over kept out of every log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "addin_fixture.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/register_identity.h"
#include "libkvit.h"
#include "support/secret_forms.h"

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
    for (auto [name, v] : ts::test::emulator_settings(port))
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

// Every way 1C may hand the add-in a password: the user password as a text (replaced before Open,
// and again before DeviceTest), as a value of the wrong kind, and under a name the add-in does
// not know. The register's login takes the password, and afterwards neither the add-in's log
// nor the driver's holds any of them as text, hex, Base64 or BCD.
TEST_F(addin_on_the_emulated_register, no_password_1c_hands_over_reaches_the_add_in_or_driver_log) {
  const std::string user_password = "73918264";
  const std::string replaced_password = "51627384";
  const int as_integer = 46281735;
  const std::string under_another_name = "dop-Pw-8152";
  const std::vector<std::string> secrets = {user_password, replaced_password, std::to_string(as_integer),
                                            under_another_name};

  ts::kkt_emulator::emulator locked;
  ts::kkt_emulator::register_identity identity;
  identity.password = static_cast<std::uint32_t>(std::stoul(user_password));
  ts::kkt_emulator::add_open_commands(locked.commands(), identity);
  std::string why;
  ASSERT_TRUE(locked.start(&why)) << why;
  const std::uintmax_t log_start = ts::test::log_size();
  const std::filesystem::path driver_log = ts::test::log_file().parent_path() / "tessel_driver.log";
  const std::uintmax_t driver_log_start =
      std::filesystem::exists(driver_log) ? std::filesystem::file_size(driver_log) : 0;

  for (auto [name, v] : std::vector<std::pair<const char*, value>>{{"UserPassword", value::text(replaced_password)},
                                                                   {"Model", value::i4(500)},
                                                                   {"Port", value::i4(2)},
                                                                   {"IPAddress", value::text("127.0.0.1")},
                                                                   {"IPPort", value::i4(locked.port())},
                                                                   {"AccessPassword", value::text(under_another_name)},
                                                                   {"UserPassword", value::text(user_password)}})
    ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true") << name;
  EXPECT_EQ(call("SetParameter", {value::text("UserPassword"), value::i4(as_integer)}).result.describe(), "bool false");
  const outcome opened = call("Open", {value::empty()});
  ASSERT_EQ(opened.result.describe(), "bool true");
  EXPECT_EQ(locked.device("1").password, identity.password) << "the register's login took the password";
  EXPECT_TRUE(locked.device("1").logged_in);

  ASSERT_EQ(call("SetParameter", {value::text("UserPassword"), value::text(user_password)}).result.describe(),
            "bool true");
  const outcome tested = call("DeviceTest", {value::empty(), value::empty()});
  EXPECT_EQ(tested.result.describe(), "bool true") << tested.params[0].utf8();
  EXPECT_EQ(call("Close", {value::text("1")}).result.describe(), "bool true");
  host.destroy();  // the last driver handle goes: the driver ends and its log is written whole

  const std::vector<std::string> addin_lines = ts::test::log_lines_from(log_start);
  std::size_t password_lines = 0;
  for (const std::string& line : addin_lines)
    password_lines += line.rfind("setParameter UserPassword", 0) == 0 || line.rfind("setSettings UserPassword", 0) == 0;
  EXPECT_EQ(password_lines, 5u) << "the add-in's log holds the session";
  // The driver's lines of this case: the other cases send an empty password, which shows empty.
  std::size_t masked_lines = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ts::test::log_file().parent_path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::size_t number = 0;
    std::uintmax_t at = 0;  // where the line starts in the file
    for (std::string line; std::getline(in, line); at += line.size() + 1) {
      ++number;
      if (entry.path() == driver_log && at >= driver_log_start)
        masked_lines += line.find("set_single_setting(): UserPassword = ******") != std::string::npos;
      for (const std::string& secret : secrets)
        for (const std::string& form : ts::test::secret_forms(secret))
          EXPECT_FALSE(ts::test::holds_secret_form(line, form))
              << entry.path().filename() << ":" << number << ": " << secret << " as \"" << form << "\" in " << line;
    }
  }
  EXPECT_EQ(masked_lines, 2u) << "the driver's log holds the session";
}

}  // namespace
