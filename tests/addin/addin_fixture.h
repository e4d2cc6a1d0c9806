#pragma once

// The add-in loaded by the test host over the fake core, as 1C loads it into a point-of-sale
// process whose global scope holds the core driver. HOME and XDG_CONFIG_HOME point at a folder
// of the test process; the log is read from where the case started.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "addin_host/host.h"
#include "fake_core/fake_core_control.h"
#include "support/temp_dir.h"

namespace ts::test {

using addin_host::outcome;
using addin_host::value;

// The settings 1C sets for a register on TCP at the emulator's port: never the default address.
inline std::vector<std::pair<const char*, value>> emulator_settings(int port) {
  return {{"Model", value::i4(500)},
          {"Port", value::i4(2)},
          {"IPAddress", value::text("127.0.0.1")},
          {"IPPort", value::i4(port)},
          {"UserPassword", value::text("")}};
}

// The folder the log of this process goes to: the logger is made once per process.
inline const temp_dir& process_home() {
  static const temp_dir home;
  return home;
}

inline std::filesystem::path config_folder() { return process_home().path() / "config"; }
inline std::filesystem::path log_file() { return config_folder() / "Lirak" / "logs" / "kvitDOX.log"; }

inline void point_home_at_process_folder() {
  ::setenv("HOME", (process_home().path() / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config_folder().c_str(), 1);
}

// The texts of the log lines written from `offset` on, without spdlog's prefix.
inline std::vector<std::string> log_lines_from(std::uintmax_t offset) {
  std::vector<std::string> lines;
  std::ifstream in(log_file(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  for (std::string line; std::getline(in, line);) {
    const std::string level = "[debug] ";
    const std::size_t at = line.find(level);
    lines.push_back(at == std::string::npos ? line : line.substr(at + level.size()));
  }
  return lines;
}

inline std::uintmax_t log_size() {
  std::error_code none;
  const auto size = std::filesystem::file_size(log_file(), none);
  return none ? 0 : size;
}

class addin_over_fake_core : public ::testing::Test {
 protected:
  void SetUp() override {
    point_home_at_process_folder();
    log_start = log_size();
    ASSERT_TRUE(fake.loaded());
    fake.reset();
    std::string why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_FAKE_CORE, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
  }
  void TearDown() override {
    host.destroy();
    EXPECT_TRUE(host.memory().balanced())
        << host.memory().outstanding() << " outstanding, " << host.memory().faults().size() << " faults";
  }

  outcome call(const std::string& method, std::vector<value> args = {}) { return host.call(method, std::move(args)); }
  std::vector<std::string> log() const { return log_lines_from(log_start); }
  std::string whole_log() const {
    std::string text;
    for (const std::string& line : log()) text += line + "\n";
    return text;
  }
  // Open with nothing but the out parameter: the DeviceID it hands out.
  std::string open() {
    const outcome opened = call("Open", {value::empty()});
    EXPECT_TRUE(opened.returned);
    return opened.params.at(0).utf8();
  }

  ts::fake_core::control fake{TS_FAKE_CORE};
  addin_host::host host;
  std::uintmax_t log_start = 0;
};

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace ts::test
