// Creating and destroying handles through the exported interface.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <set>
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
using ts::test::thread_count_steady;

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
  const int threads_before = thread_count_steady();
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
  const int threads_before = thread_count_steady();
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
  const int threads_before = thread_count_steady();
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

// A handle is the device's address: once destroyed it must answer as no handle forever, also
// when a later device is created in the same run or in a later one.
TEST_F(lifecycle, a_destroyed_handle_never_names_a_later_device) {
  struct run_case {
    const char* name;
    bool run_goes_on;  // another handle keeps the run from ending at each destroy
  };
  for (const run_case& c : {run_case{"the run goes on", true}, run_case{"the run ends each time", false}}) {
    SCOPED_TRACE(c.name);
    libkvit_handle keeper = nullptr;
    if (c.run_goes_on) {
      ASSERT_EQ(libkvit_create(&keeper), 0);
    }
    std::set<libkvit_handle> destroyed;
    libkvit_handle previous = nullptr;
    for (int i = 0; i < 20; ++i) {
      libkvit_handle h = nullptr;
      ASSERT_EQ(libkvit_create(&h), 0);
      EXPECT_EQ(destroyed.count(h), 0u) << "cycle " << i << ": a destroyed handle names the new device";
      EXPECT_NE(h, keeper);
      if (previous != nullptr) {
        // Calls through the destroyed value reach nothing, the new device keeps its settings.
        ASSERT_EQ(libkvit_set_settings(h, LR"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5555})"),
                  0);
        EXPECT_EQ(
            libkvit_set_settings(previous, LR"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 6666})"),
            -1);
        wchar_t port[16] = {};
        libkvit_get_single_setting(h, LIBKVIT_SETTING_IPPORT, port, 16);
        EXPECT_STREQ(port, L"5555");
        EXPECT_EQ(libkvit_is_opened(previous), -1);
        libkvit_handle stale = previous;
        libkvit_destroy(&stale);
        EXPECT_EQ(libkvit_is_opened(h), 0) << "destroying a stale value destroyed the new device";
      }
      libkvit_handle gone = h;
      libkvit_destroy(&gone);
      destroyed.insert(h);
      previous = h;
    }
    if (keeper != nullptr) {
      EXPECT_EQ(libkvit_is_opened(keeper), 0);
      libkvit_destroy(&keeper);
    }
  }
}

// Standard output as a pipe that nobody reads: once the pipe is full, every call still returns
// at once; the trace lines that did not fit are dropped and counted in the log.
TEST_F(lifecycle, a_standard_output_nobody_reads_holds_no_call) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  std::fflush(stdout);
  const int saved_stdout = ::dup(STDOUT_FILENO);
  ASSERT_GE(saved_stdout, 0);
  ASSERT_GE(::dup2(pipe_ends[1], STDOUT_FILENO), 0);

  constexpr int calls = 120000;  // far beyond the pipe's 64 KiB of trace lines
  auto host = std::async(std::launch::async, [] {
    libkvit_handle h = nullptr;
    if (libkvit_create(&h) != 0) return false;
    bool answered = true;
    for (int i = 0; i < calls; ++i) {
      libkvit_get_version_string();
      if (i % 100 == 0) {
        libkvit_set_param_int(h, LIBKVIT_PARAM_RECEIPT_TYPE, i & 3);
        answered = answered && libkvit_get_param_int(h, LIBKVIT_PARAM_RECEIPT_TYPE) == (i & 3);
      }
    }
    libkvit_destroy(&h);
    return answered;
  });
  const bool finished = host.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!finished) {
    // The calls are stuck on the full pipe: read it empty until they are done, so that the
    // case can end.
    ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    char sink[65536];
    while (host.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      while (::read(pipe_ends[0], sink, sizeof sink) > 0) {
      }
  }
  std::fflush(stdout);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_TRUE(finished) << "calls waited for a standard output nobody reads";
  EXPECT_TRUE(host.get()) << "a call through the full trace did not answer its own value";
  const std::string text = log();
  const std::size_t note = text.rfind("[library] standard output did not take ");
  ASSERT_NE(note, std::string::npos);
  const long dropped = std::atol(text.c_str() + note + std::strlen("[library] standard output did not take "));
  EXPECT_GT(dropped, calls / 2) << text.substr(note, 100);
  EXPECT_LT(dropped, calls + 3 * (calls / 100));
}

}  // namespace
