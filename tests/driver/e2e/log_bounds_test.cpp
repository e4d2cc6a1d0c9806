// One huge value through the exported interface, of each kind a point-of-sale program can hand
// over: the log line it makes shows the value's start and its full length, never the whole
// value, and the records written before it stay in the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

// Beyond the size at which the log file rotates.
constexpr std::size_t huge = 17u * 1024 * 1024;
// A line is the record's header, the line's own text and at most 4096 characters of a value.
constexpr std::size_t longest_line = 6000;

std::filesystem::path log_file() {
  return ts::test::process_config_home().path() / "Lirak" / "logs" / "tessel_driver.log";
}

// Records reach the file from the log's own thread: waits for the line that holds `part`. A
// record longer than the file's buffer reaches the file in more than one write, so the last line
// read may be only its start: only a line its newline ends is taken. A loaded machine may keep
// the log's thread waiting long; the wait ends as soon as the line is there.
std::string line_with(const std::string& part) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  do {
    const std::string text = ts::test::read_file(log_file());
    for (std::size_t at = 0, end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
      const std::string line = text.substr(at, end - at);
      if (line.find(part) != std::string::npos) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  return std::string();
}

struct huge_case {
  const char* name;
  void (*hand_over)(libkvit_handle handle);
  const char* line_part;  // what the value's line holds
  const char* length;     // how the line gives the full length
};

const std::wstring& huge_text() {
  static const std::wstring text(huge, L'ж');
  return text;
}

const huge_case huge_cases[] = {
    {"string_parameter",
     [](libkvit_handle h) { libkvit_set_param_str(h, LIBKVIT_PARAM_COMMODITY_NAME, huge_text().c_str()); },
     "LIBKVIT_PARAM_COMMODITY_NAME", "… (17825792 characters)\""},
    {"byte_array_parameter",
     [](libkvit_handle h) {
       const std::vector<unsigned char> bytes(huge, 0xAB);
       libkvit_set_param_bytearray(h, LIBKVIT_PARAM_FIRMWARE_CHUNK_DATA, bytes.data(), static_cast<int>(bytes.size()));
     },
     "LIBKVIT_PARAM_FIRMWARE_CHUNK_DATA", "… (17825792 bytes)]"},
    {"settings_text",
     [](libkvit_handle h) {
       const std::wstring settings = L"{\"Model\": 500, \"RemoteServerAddr\": \"" + huge_text() + L"\"}";
       libkvit_set_settings(h, settings.c_str());
     },
     "set_settings(): ", " characters)"},
    {"single_setting",
     [](libkvit_handle h) { libkvit_set_single_setting(h, L"RemoteServerAddr", huge_text().c_str()); },
     "set_single_setting(): RemoteServerAddr = ", "… (17825792 characters)"},
    {"caller_record", [](libkvit_handle) { libkvit_log_write(L"pos", LIBKVIT_LOG_INFO, huge_text().c_str()); },
     "[pos]: жжж", "… (17825792 characters)"},
};

class log_bounds : public ::testing::TestWithParam<huge_case> {
 protected:
  void SetUp() override { (void)ts::test::process_config_home(); }
};

INSTANTIATE_TEST_SUITE_P(kinds, log_bounds, ::testing::ValuesIn(huge_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(log_bounds, a_huge_value_makes_a_short_line_with_its_length_and_rotates_nothing_away) {
  const huge_case& c = GetParam();
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  const std::string first = line_with("libkvit_create() addr = ");
  ASSERT_FALSE(first.empty());

  c.hand_over(handle);
  const std::string line = line_with(c.line_part);
  ASSERT_FALSE(line.empty()) << "the value's line is written";
  EXPECT_LT(line.size(), longest_line);
  EXPECT_NE(line.find(c.length), std::string::npos) << line.substr(line.size() > 200 ? line.size() - 200 : 0);
  libkvit_destroy(&handle);

  EXPECT_FALSE(line_with("libkvit_create() addr = ").empty()) << "the earlier records are still in the file";
  EXPECT_LT(std::filesystem::file_size(log_file()), huge);
}

}  // namespace
