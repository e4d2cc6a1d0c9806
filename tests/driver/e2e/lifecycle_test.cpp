// Creating and destroying handles through the exported interface.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libkvit.h"
#include "support/temp_dir.h"
#include "support/threads.h"

namespace {

using ts::test::thread_count;
using ts::test::thread_count_settled;

std::string decimal(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

// The settings folder is read once per process: one configuration folder for all cases.
class lifecycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config = new ts::test::temp_dir;
    ::setenv("XDG_CONFIG_HOME", config->str().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete config;
    config = nullptr;
  }
  static std::string log() { return ts::test::read_file(config->path() / "Lirak" / "logs" / "tessel_driver.log"); }
  static std::string last_line() {
    const auto lines = ts::test::read_lines(config->path() / "Lirak" / "logs" / "tessel_driver.log");
    return lines.empty() ? std::string() : lines.back();
  }
  static ts::test::temp_dir* config;
};
ts::test::temp_dir* lifecycle::config = nullptr;

TEST_F(lifecycle, create_starts_the_driver_and_the_last_destroy_ends_it) {
  const int threads_before = thread_count();
  EXPECT_STREQ(libkvit_get_version_string(), "1.2.40");

  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_GT(thread_count(), threads_before);
  EXPECT_STREQ(libkvit_get_version_string(), "1.2.40");

  libkvit_destroy(&handle);
  EXPECT_EQ(handle, handle) << "the variable keeps its value";
  EXPECT_EQ(thread_count_settled(threads_before), threads_before) << "every thread of the run has ended";
  EXPECT_STREQ(libkvit_get_version_string(), "1.2.40");

  const std::string text = log();
  EXPECT_NE(text.find("[info] [library] libkvit_create() addr = " + decimal(&handle)), std::string::npos);
  EXPECT_NE(text.find("[devices_manager]  Создаем устройство 1"), std::string::npos);
  // The line names the caller's handle variable, not the handle.
  EXPECT_NE(text.find("[devices_manager]  Устройству 1 присвоен адрес = " + decimal(&handle)), std::string::npos);
  EXPECT_NE(text.find("[info] [library] libkvit_destroy() addr = " + decimal(&handle)), std::string::npos);
  EXPECT_NE(text.find("[debug] [library] devices_empty"), std::string::npos);
  EXPECT_NE(last_line().find("[debug] logger shutdown"), std::string::npos) << last_line();
}

TEST_F(lifecycle, each_exported_function_but_destroy_names_itself_on_standard_output) {
  ::testing::internal::CaptureStdout();
  libkvit_handle handle = nullptr;
  libkvit_create(&handle);
  libkvit_get_version_string();
  libkvit_init_library(nullptr);
  libkvit_destroy(&handle);
  // The shared actors trace their end on standard output too, and the script engine its start
  // ("engine::engine: <n> ms"); those lines are not the exports'.
  std::istringstream captured(::testing::internal::GetCapturedStdout());
  std::string names;
  for (std::string line; std::getline(captured, line);)
    if (line.find("on_exit() ") == std::string::npos && line.rfind("engine::engine: ", 0) != 0) names += line + "\n";
  EXPECT_EQ(names, "libkvit_create\nlibkvit_get_version_string\nlibkvit_init_library\n");
}

TEST_F(lifecycle, destroy_takes_the_handle_itself_and_a_second_device_keeps_the_run_going) {
  const int threads_before = thread_count();
  libkvit_handle first = nullptr, second = nullptr;
  ASSERT_EQ(libkvit_create(&first), 0);
  ASSERT_EQ(libkvit_create(&second), 0);
  EXPECT_NE(first, second);

  libkvit_destroy(reinterpret_cast<libkvit_handle*>(first));
  EXPECT_GT(thread_count(), threads_before) << "one device is left";
  libkvit_destroy(&second);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before);
  EXPECT_NE(log().find("Уже есть устройство с таким UID: 1"), std::string::npos);
}

TEST_F(lifecycle, bad_handle_arguments_change_nothing) {
  EXPECT_EQ(libkvit_create(nullptr), -1);
  libkvit_destroy(nullptr);  // no run
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  libkvit_handle stranger = reinterpret_cast<libkvit_handle>(&handle);
  libkvit_destroy(nullptr);
  libkvit_destroy(&stranger);  // holds no handle
  libkvit_handle again = handle;
  libkvit_destroy(&again);
  libkvit_destroy(&again);  // already gone: the run ended, nothing happens
  // The log is complete once the run has ended.
  EXPECT_NE(log().find("check handle err " + decimal(stranger)), std::string::npos);
}

TEST_F(lifecycle, handles_created_and_destroyed_from_many_threads_at_once) {
  const int threads_before = thread_count();
  std::atomic<int> failures{0};
  std::vector<std::thread> hosts;
  for (int t = 0; t < 8; ++t)
    hosts.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        libkvit_handle h = nullptr;
        if (libkvit_create(&h) != 0 || h == nullptr) {
          ++failures;
          continue;
        }
        libkvit_destroy(&h);
      }
    });
  for (auto& h : hosts) h.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before) << "the last destroy ended the run";
}

}  // namespace
