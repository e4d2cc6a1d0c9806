// Opening the emulated register through the exported interface: the frames of the open
// handshake in their order, the register's password, a register that falls silent, and the
// typed parameters on their way to the register's command actor and back. The emulator runs in
// this process, so that each case can give the register its own password, firmware and faults.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver_calls.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/secret_forms.h"
#include "support/temp_dir.h"

namespace {

using ts::test::error_description;
using ts::test::narrow;
using ts::test::settings_folder;
using ts::test::wide;

using ts::kkt_emulator::emulator;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::frame_record;
using ts::kkt_emulator::options;
using ts::kkt_emulator::register_identity;

// The driver's requests to the register, as the emulator decoded them, in hexadecimal.
std::vector<std::string> register_requests(const std::vector<frame_record>& frames) {
  std::vector<std::string> found;
  for (const frame_record& f : frames)
    if (f.direction == "in" && f.kind == "device_cmd") found.push_back(ts::kkt_emulator::to_hex(f.command));
  return found;
}

std::vector<std::string> service_requests(const emulator& e) {
  std::vector<std::string> found;
  for (const frame_record& f : e.frames())
    if (f.direction == "in" && !f.kind.empty() && f.kind != "device_cmd") found.push_back(f.kind);
  return found;
}

class register_open : public ::testing::Test {
 protected:
  void SetUp() override { (void)settings_folder(); }

  void start(options opts = {}) {
    emulator_ = std::make_unique<emulator>(opts);
    std::string why;
    ASSERT_TRUE(emulator_->start(&why)) << why;
    pty_ = opts.transport == options::carrier::pty;
  }
  std::wstring settings(const std::string& password = "") const {
    std::string json =
        pty_ ? R"({"Model": 500, "Port": 0, "BaudRate": 115200, "ComFile": ")" + emulator_->pty_path() + "\""
             : R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(emulator_->port());
    json += R"(, "UserPassword": ")" + password + "\"}";
    return wide(json);
  }
  libkvit_handle create(const std::string& password = "") {
    libkvit_handle handle = nullptr;
    EXPECT_EQ(libkvit_create(&handle), 0);
    EXPECT_EQ(libkvit_set_settings(handle, settings(password).c_str()), 0);
    return handle;
  }
  static std::string driver_log() {
    return ts::test::read_file(settings_folder().path() / "Lirak" / "logs" / "tessel_driver.log");
  }

  std::unique_ptr<emulator> emulator_;
  bool pty_ = false;
};

class register_open_on : public register_open, public ::testing::WithParamInterface<options::carrier> {};

TEST_P(register_open_on, the_handshake_runs_in_order_and_close_releases_the_register) {
  options opts;
  opts.transport = GetParam();
  start(opts);
  libkvit_handle handle = create();
  ASSERT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 1);
  EXPECT_TRUE(emulator_->device("1").logged_in);

  // Reset of the register's tasks, the end-of-transfer task, then the login and the reads,
  // each acknowledged after its result came.
  const std::vector<std::string> expected = {
      "c4",
      "c1 07 df 00 00",
      "c1 01 01 00 00 56 01 00 00 00 30",
      "c2 01",
      "c1 01 02 00 00 46 13 00 01 04",
      "c2 02",
      "c1 01 03 00 00 a4 31",
      "c2 03",
      "c1 01 04 00 00 a4 3a",
      "c2 04",
      "c1 01 05 00 00 9d",
      "c2 05",
  };
  // The last acknowledgement may still be on its way when open returns.
  emulator_->wait_for(
      [&](const std::vector<frame_record>& frames) { return register_requests(frames).size() >= expected.size(); },
      std::chrono::seconds(2));
  EXPECT_EQ(register_requests(emulator_->frames()), expected);
  EXPECT_EQ(service_requests(*emulator_), std::vector<std::string>{"occupy"});

  EXPECT_EQ(libkvit_close(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 0);
  EXPECT_FALSE(emulator_->device("1").occupied);
  EXPECT_EQ(service_requests(*emulator_), (std::vector<std::string>{"occupy", "unoccupy"}));
  libkvit_destroy(&handle);
  EXPECT_NE(driver_log().find("Start work with kkt version: 10200040"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(carriers, register_open_on, ::testing::Values(options::carrier::tcp, options::carrier::pty),
                         [](const auto& info) { return info.param == options::carrier::tcp ? "tcp" : "pty"; });

TEST_F(register_open, the_firmware_of_the_old_layout_is_read_as_such) {
  start();
  ts::kkt_emulator::add_open_commands(emulator_->commands(), register_identity::with_old_firmware_layout());
  libkvit_handle handle = create();
  ASSERT_EQ(libkvit_open(handle), 0) << error_description(handle);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
  EXPECT_NE(driver_log().find("Start work with kkt version: 10200039"), std::string::npos);
}

TEST_F(register_open, the_register_password) {
  start();
  register_identity identity;
  identity.password = 4711;
  ts::kkt_emulator::add_open_commands(emulator_->commands(), identity);
  struct row {
    std::string user_password;
    int result;
    int code;
    std::string description;
  };
  const std::vector<row> rows = {
      {"", -1, LIBKVIT_ERROR_INVALID_PASSWORD, "Неверный пароль"},  // the default is not this register's
      {"4712", -1, LIBKVIT_ERROR_INVALID_PASSWORD, "Неверный пароль"},
      {"47a1", -1, LIBKVIT_ERROR_INVALID_SETTINGS,
       "Некорректные настройки: UserPassword должен быть от 1 до 8 десятичных цифр"},
      {"123456789", -1, LIBKVIT_ERROR_INVALID_SETTINGS,
       "Некорректные настройки: UserPassword должен быть от 1 до 8 десятичных цифр"},
      {"00004711", 0, 0, "Ошибок нет"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("UserPassword \"" + r.user_password + "\"");
    emulator_->clear_frames();
    libkvit_handle handle = create(r.user_password);
    EXPECT_EQ(libkvit_open(handle), r.result);
    EXPECT_EQ(libkvit_error_code(handle), r.code);
    EXPECT_EQ(error_description(handle), r.description);
    EXPECT_EQ(libkvit_is_opened(handle), r.result == 0 ? 1 : 0);
    if (r.code == LIBKVIT_ERROR_INVALID_SETTINGS) {
      // Refused before anything reached the register.
      EXPECT_TRUE(register_requests(emulator_->frames()).empty());
    }
    // A refused open leaves the register free again.
    if (r.result != 0) {
      EXPECT_FALSE(emulator_->device("1").occupied);
    }
    EXPECT_EQ(libkvit_close(handle), 0);
    libkvit_destroy(&handle);
  }
  const std::string log = driver_log();
  EXPECT_FALSE(ts::test::holds_secret_form(log, "4711")) << "a password is never logged";
  EXPECT_FALSE(ts::test::holds_secret_form(log, "4712"));
  EXPECT_FALSE(ts::test::holds_secret_form(log, "47a1"));
}

// The settings take any OfdChannel; an open that cannot carry one out fails naming it, before
// anything reaches the register, where it would run as one of the three it knows.
TEST_F(register_open, an_ofd_channel_the_relay_does_not_know_fails_the_open_naming_it) {
  start();
  for (const int channel : {3, 9, 2}) {
    SCOPED_TRACE(channel);
    emulator_->clear_frames();
    std::wstring json = settings();
    json.insert(json.size() - 1, L", \"OfdChannel\": " + std::to_wstring(channel));
    libkvit_handle handle = nullptr;
    ASSERT_EQ(libkvit_create(&handle), 0);
    ASSERT_EQ(libkvit_set_settings(handle, json.c_str()), 0);
    if (channel == 2) {
      EXPECT_EQ(libkvit_open(handle), 0) << error_description(handle);
    } else {
      EXPECT_EQ(libkvit_open(handle), -1);
      EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_SETTINGS);
      EXPECT_EQ(error_description(handle),
                "Некорректные настройки: OfdChannel = " + std::to_string(channel) + ", ожидается 0, 1 или 2");
      EXPECT_TRUE(register_requests(emulator_->frames()).empty());
      EXPECT_FALSE(emulator_->device("1").occupied);
    }
    EXPECT_EQ(libkvit_close(handle), 0);
    libkvit_destroy(&handle);
  }
}

TEST_F(register_open, a_silent_register_gives_241_within_the_open_wait) {
  start();
  fault_rule silent;
  silent.kind = fault::no_answer;
  silent.count = -1;
  silent.service_kind = "device_cmd";
  emulator_->faults().add(silent);
  libkvit_handle handle = create();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(libkvit_open(handle), -1);
  // The command actor's own wait ends before the device's (10 s), so the caller hears why.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_CONNECTION_LOST);
  EXPECT_EQ(error_description(handle), "Соединение с ККТ потеряно");
  EXPECT_EQ(libkvit_is_opened(handle), 0);
  EXPECT_EQ(libkvit_close(handle), 0);

  // The register answers again: the same handle opens it.
  emulator_->faults().clear();
  EXPECT_EQ(libkvit_open(handle), 0) << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 1);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
  EXPECT_NE(driver_log().find("[1][command] error command timeout triggered"), std::string::npos);
}

TEST_F(register_open, parameters_of_every_kind_reach_the_command_actor_and_outputs_come_back) {
  start();
  libkvit_handle handle = create();
  ASSERT_EQ(libkvit_open(handle), 0) << error_description(handle);
  libkvit_set_param_int(handle, LIBKVIT_PARAM_RECEIPT_TYPE, 1);
  libkvit_set_param_double(handle, LIBKVIT_PARAM_SUM, 12.5);
  libkvit_set_param_bool(handle, LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, 1);
  libkvit_set_param_str(handle, LIBKVIT_PARAM_TEXT, L"Чек №1");
  const unsigned char bytes[] = {0x0A, 0xFF};
  libkvit_set_param_bytearray(handle, LIBKVIT_PARAM_COMMAND_BUFFER, bytes, 2);
  libkvit_set_param_datetime(handle, LIBKVIT_PARAM_DATE_TIME, 2024, 2, 29, 13, 45, 0);
  libkvit_set_param_str(handle, 1008, L"buyer@example.org");  // a fiscal tag keeps every value
  libkvit_set_param_str(handle, 1008, L"+70000000000");
  libkvit_set_param_str(handle, LIBKVIT_PARAM_USER_PASSWORD, L"2468");

  // An input is not an output: it is not read back.
  EXPECT_EQ(libkvit_get_param_int(handle, LIBKVIT_PARAM_RECEIPT_TYPE), 0);
  EXPECT_EQ(libkvit_get_param_double(handle, LIBKVIT_PARAM_SUM), 0.0);
  wchar_t text[64] = {};
  EXPECT_EQ(libkvit_get_param_str(handle, LIBKVIT_PARAM_TEXT, text, 64), 0);

  // The tags go with a command that writes them; one that writes none would refuse them.
  ASSERT_EQ(libkvit_util_form_tlv(handle), 0) << error_description(handle);
  // A command's outputs come back through the getters of their kinds.
  ASSERT_EQ(libkvit_read_model_flags(handle), 0) << error_description(handle);
  EXPECT_EQ(libkvit_get_param_int(handle, LIBKVIT_PARAM_CAP_PAYMENTS_COUNT), 10);
  EXPECT_EQ(libkvit_get_param_bool(handle, LIBKVIT_PARAM_CAP_54FZ), 1);
  EXPECT_EQ(libkvit_get_param_bool(handle, LIBKVIT_PARAM_NEW_PLATFORM), 0);
  EXPECT_EQ(libkvit_get_param_double(handle, LIBKVIT_PARAM_CAP_PAYMENTS_COUNT), 10.0);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);

  const std::string log = driver_log();
  for (const char* line : {
           "[1][command] > LIBKVIT_PARAM_RECEIPT_TYPE (65545) = LIBKVIT_RT_SELL (1)",
           "[1][command] > LIBKVIT_PARAM_SUM (65613) = 12.5",
           "[1][command] > LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY (65572) = true",
           "[1][command] > LIBKVIT_PARAM_TEXT (65536) = \"Чек №1\"",
           "[1][command] > LIBKVIT_PARAM_COMMAND_BUFFER (65557) = [0a ff ]",
           "[1][command] > LIBKVIT_PARAM_DATE_TIME (65590) = 29.02.2024 13:45",
           "[1][command] > 1008 = \"buyer@example.org\"",
           "[1][command] > 1008 = \"+70000000000\"",
           "[1][command] > LIBKVIT_PARAM_USER_PASSWORD (65573) = \"******\"",
           "[1][command] < LIBKVIT_PARAM_CAP_PAYMENTS_COUNT (65717) = 10",
           "[1][command] < LIBKVIT_PARAM_CAP_54FZ (65715) = true",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_FALSE(ts::test::holds_secret_form(log, "2468"));
}

}  // namespace
