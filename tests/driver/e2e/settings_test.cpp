// The register's settings through the exported interface on the emulated register: every kind
// and format of setting written and read back (the cell's bytes as the register keeps them),
// flags set and cleared in a shared cell, the OFD channel handed to the relay, the refusals
// that send nothing, a write the register refuses, and no secret value in the driver's log.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "register_session.h"
#include "support/secret_forms.h"

namespace {

using ts::kkt_emulator::cell_address;
using ts::kkt_emulator::register_model;

class settings : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start();
  }
  int write_text(int setting, const std::string& value) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
    return code(libkvit_write_device_setting(handle_));
  }
  int write_number(int setting, int value) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_int(LIBKVIT_PARAM_SETTING_VALUE, value);
    return code(libkvit_write_device_setting(handle_));
  }
  int write_flag(int setting, bool value) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_bool(LIBKVIT_PARAM_SETTING_VALUE, value);
    return code(libkvit_write_device_setting(handle_));
  }
  int read(int setting) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    return code(libkvit_read_device_setting(handle_));
  }
  ts::kkt_emulator::bytes cell(std::uint8_t table, std::uint16_t row, std::uint8_t field) const {
    const auto state = device();
    const auto* found = state.settings.find(cell_address{table, row, field});
    return found != nullptr ? found->value : ts::kkt_emulator::bytes{0xEE, 0xEE};
  }
};

struct kind_case {
  const char* name;
  int setting;
  bool text;          // written as a string, else as an integer
  const char* value;  // UTF-8, or the decimal integer
  cell_address at;
  ts::kkt_emulator::bytes stored;
  const char* read_back;  // nullptr: the setting is not readable (11)
};

const kind_case kind_cases[] = {
    {"bcd_integer", 12, false, "5", {2, 1, 30}, {0x05}, "5"},
    {"bcd_integer_of_the_print_line", 23, false, "40", {2, 1, 55}, {0x40}, "40"},
    {"bcd_integer_of_two_bytes", 74, false, "5005", {2, 1, 91}, {0x50, 0x05}, nullptr},
    {"binary_byte", 0, false, "7", {2, 1, 1}, {0x07}, "7"},
    {"binary_word", 274, false, "8080", {19, 1, 2}, {0x1F, 0x90}, "8080"},
    {"binary_of_four_bytes", 309, false, "65538", {2, 1, 128}, {0x00, 0x01, 0x00, 0x02}, nullptr},
    {"address", 71, true, "10.0.0.7", {2, 1, 88}, {10, 0, 0, 7}, "10.0.0.7"},
    {"bcd_text", 94, true, "4321", {3, 1, 1}, {0x00, 0x00, 0x43, 0x21}, "4321"},
    {"text", 122, true, "ИВАНОВ И.", {3, 1, 2}, {0x08, 0x02, 0x00, 0x0D, 0x0E, 0x02, 0x20, 0x08, 0x2E}, "ИВАНОВ И."},
    {"inn_text",
     150,
     true,
     "7700000000",
     {3, 1, 3},
     {0x37, 0x37, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30},
     "7700000000"},
    {"raw_text", 70, true, "AB", {2, 1, 87}, {0x41, 0x42}, "AB"},
    {"cliche_picture",
     184,
     true,
     "\xC2\xB6"
     "2,300\xC2\xB6",
     {6, 1, 1},
     {0xFD, 0x02, 0x01, 0x2C},
     "\xC2\xB6"
     "2,300\xC2\xB6"},
    {"cliche_text_with_guillemet",
     185,
     true,
     "А\xC2\xBB"
     "Б",
     {6, 2, 1},
     {0x00, 0xFE, 0x01},
     "А\xC2\xBB"
     "Б"},
};

TEST_F(settings, every_kind_and_format_is_written_into_its_cell_and_read_back) {
  for (const kind_case& c : kind_cases) {
    SCOPED_TRACE(c.name);
    const int written = c.text ? write_text(c.setting, c.value) : write_number(c.setting, std::stoi(c.value));
    ASSERT_EQ(written, 0) << why();
    EXPECT_EQ(cell(c.at.table, c.at.row, c.at.field), c.stored);
    if (c.read_back == nullptr) {
      EXPECT_EQ(read(c.setting), LIBKVIT_ERROR_NOT_SUPPORTED);
      continue;
    }
    ASSERT_EQ(read(c.setting), 0) << why();
    EXPECT_EQ(get_str(LIBKVIT_PARAM_SETTING_VALUE), c.read_back);
  }
}

TEST_F(settings, flags_share_their_cell_and_the_cash_flag_reads_back_as_written) {
  ASSERT_EQ(write_flag(3, true), 0) << why();
  ASSERT_EQ(write_flag(4, true), 0) << why();
  EXPECT_EQ(cell(2, 1, 18), (ts::kkt_emulator::bytes{0x05}));
  ASSERT_EQ(write_flag(3, false), 0) << why();
  EXPECT_EQ(cell(2, 1, 18), (ts::kkt_emulator::bytes{0x04}));
  for (const int setting : {3, 4}) {
    ASSERT_EQ(read(setting), 0) << why();
    EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_SETTING_VALUE), setting == 4 ? 1 : 0);
  }
  // The cash flag is kept inverted; setting 9 is a flag of a cell of BCD format.
  for (const int setting : {56, 9}) {
    for (const bool on : {true, false}) {
      SCOPED_TRACE(setting);
      ASSERT_EQ(write_flag(setting, on), 0) << why();
      ASSERT_EQ(read(setting), 0) << why();
      EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_SETTING_VALUE), on ? 1 : 0);
    }
  }
}

// A flag given as a text takes "true" and "false" (any letter case), "1" and "0" as the flag they
// name, through the C call and a JSON task alike; any other text is no flag and is refused
// before anything is sent: read as a number it wrote the flag off, while the task echoed "true".
TEST_F(settings, a_flag_given_as_a_text_is_the_flag_it_names_or_refused) {
  struct flag_text {
    const char* text;
    int result;
    ts::kkt_emulator::bytes cell;  // of flags 3 (bit 0) and 4 (bit 2) after it
  };
  const flag_text rows[] = {
      {"true", 0, {0x01}},
      {"FALSE", 0, {0x00}},
      {"1", 0, {0x01}},
      {"0", 0, {0x00}},
      {"True", 0, {0x01}},
      {"yes", LIBKVIT_ERROR_INVALID_PARAM, {0x01}},
      {"on", LIBKVIT_ERROR_INVALID_PARAM, {0x01}},
      {"", LIBKVIT_ERROR_INVALID_PARAM, {0x01}},
      {"2", LIBKVIT_ERROR_INVALID_PARAM, {0x01}},
  };
  for (const flag_text& r : rows) {
    SCOPED_TRACE(r.text);
    wait_until_quiet();
    const std::size_t sent = register_commands().size();
    EXPECT_EQ(write_text(3, r.text), r.result);
    EXPECT_EQ(cell(2, 1, 18), r.cell);
    if (r.result != 0) {
      EXPECT_EQ(register_commands().size(), sent) << "nothing is sent";
    }
  }

  const auto flag_9 = cell(2, 1, 20);
  set_str(LIBKVIT_PARAM_JSON_DATA, R"({"type":"setDeviceParameters","deviceParameters":[)"
                                   R"({"key":4,"value":"true"},{"key":3,"value":"false"},{"key":9,"value":"on"}]})");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(code(libkvit_process_json(handle_)), 0) << why();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_JSON_DATA),
            R"({"deviceParameters":[{"key":4,"value":"true"},{"key":3,"value":"false"},{"key":9,"value":"on",)"
            R"("errorCode":13,"errorDescription":"Нeкорректное значение параметра"}]})");
  EXPECT_EQ(cell(2, 1, 18), (ts::kkt_emulator::bytes{0x04})) << "flag 4 on, flag 3 off";
  EXPECT_EQ(cell(2, 1, 20), flag_9) << "flag 9 as it was";
}

TEST_F(settings, initialising_the_settings_brings_back_their_first_values) {
  ASSERT_EQ(write_number(12, 5), 0) << why();
  ASSERT_EQ(write_text(186, "СКИДКИ"), 0) << why();
  ASSERT_EQ(code(libkvit_init_settings(handle_)), 0) << why();
  ASSERT_EQ(read(12), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_SETTING_VALUE), 0);
  ASSERT_EQ(read(186), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_SETTING_VALUE), " ");
}

TEST_F(settings, the_ofd_channel_setting_reaches_the_relay) {
  EXPECT_FALSE(device().exchange.enabled);
  ASSERT_EQ(write_number(276, 5), 0) << why();
  EXPECT_EQ(cell(19, 1, 4), (ts::kkt_emulator::bytes{0x05}));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!device().exchange.enabled && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(device().exchange.enabled) << "the OFD actor relays the FN's exchange now";
  ASSERT_EQ(read(276), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_SETTING_VALUE), 5);
}

TEST_F(settings, values_that_do_not_fit_are_refused_before_anything_is_sent) {
  const std::size_t sent = register_commands().size();
  EXPECT_EQ(write_number(23, 100), LIBKVIT_ERROR_INVALID_PARAM);
  EXPECT_EQ(write_number(274, 70000), LIBKVIT_ERROR_INVALID_PARAM);
  EXPECT_EQ(write_text(71, "10.0.0"), LIBKVIT_ERROR_INVALID_PARAM);
  EXPECT_EQ(write_text(71, "10.0.0.256"), LIBKVIT_ERROR_INVALID_PARAM);
  EXPECT_EQ(write_text(94, "12a"), LIBKVIT_ERROR_INVALID_PARAM);
  EXPECT_EQ(write_number(999, 1), LIBKVIT_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(read(999), LIBKVIT_ERROR_NOT_SUPPORTED);
  set_int(LIBKVIT_PARAM_SETTING_ID, 23);
  EXPECT_EQ(code(libkvit_write_device_setting(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  EXPECT_EQ(code(libkvit_read_device_setting(handle_)), LIBKVIT_ERROR_NOT_SUPPORTED) << "without a number";
  EXPECT_EQ(register_commands().size(), sent);
  EXPECT_EQ(code(libkvit_commit_settings(handle_)), 0);
  EXPECT_EQ(code(libkvit_read_device_setting_raw(handle_)), LIBKVIT_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(code(libkvit_write_device_setting_raw(handle_)), LIBKVIT_ERROR_NOT_SUPPORTED);
}

// A text goes to the register as it is: the register refuses one longer than its field, and a
// cliché line that names no picture the register can hold is printed as the text it is.
TEST_F(settings, texts_reach_the_register_which_refuses_one_too_long) {
  const auto name = cell(3, 1, 2);
  std::size_t sent = register_commands().size();
  EXPECT_EQ(write_text(122, std::string(49, 'A')), LIBKVIT_ERROR_INVALID_COMMAND_FORMAT);
  EXPECT_EQ(register_commands().size(), sent + 1);
  EXPECT_EQ(register_commands().back().size(), 5u + 49u) << "the whole text went out";
  EXPECT_EQ(cell(3, 1, 2), name);

  sent = register_commands().size();
  ASSERT_EQ(write_text(184,
                       "\xC2\xB6"
                       "0,1\xC2\xB6"),
            0)
      << why();
  EXPECT_EQ(register_commands().size(), sent + 1);
  EXPECT_EQ(cell(6, 1, 1), (ts::kkt_emulator::bytes{0x20, 0x30, 0x2C, 0x31, 0x20}));
  ASSERT_EQ(read(184), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_SETTING_VALUE), " 0,1 ");
}

TEST_F(settings, a_write_the_register_refuses_fails_the_call_and_leaves_the_cell) {
  ASSERT_TRUE(register_->change_device("1", [](register_model& m) {
    m.settings.failing_write = cell_address{19, 1, 2};
    m.settings.failing_write_error = 0x46;
  }));
  const auto before = cell(19, 1, 2);
  EXPECT_NE(write_number(274, 8080), 0);
  EXPECT_EQ(cell(19, 1, 2), before);
  EXPECT_EQ(write_number(274, 8080), 0) << "the switch fails one write";
}

TEST_F(settings, no_secret_value_reaches_the_log) {
  ASSERT_EQ(write_text(95, "97531"), 0) << why();
  ASSERT_EQ(read(95), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_SETTING_VALUE), "97531");
  ts::test::temp_dir folder;
  const auto copy = folder.path() / "driver.log";
  set_str(LIBKVIT_PARAM_FILENAME, copy.string());
  ASSERT_EQ(code(libkvit_copy_log_file(handle_)), 0) << why();
  const std::string log = ts::test::read_file(copy);
  EXPECT_NE(log.find("write_device_setting"), std::string::npos);
  EXPECT_FALSE(ts::test::holds_secret_form(log, "97531"));
}

}  // namespace
