// A 1C server process creates an add-in object for each session, several at once from several
// threads. Only the first calls of a process set up what all its objects share (the log), so
// each round runs in a process of its own: this program again, running this case as the child.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "addin_host/host.h"
#include "fake_core/fake_core_control.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using ts::addin_host::outcome;
using ts::addin_host::value;

constexpr int objects = 16;
constexpr const char* child_variable = "TS_ADDIN_FIRST_CALLS_CHILD";

// Holds every thread until all have arrived, so that their first calls meet.
class start_line {
 public:
  explicit start_line(int count) : waiting_(count) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      open_.notify_all();
      return;
    }
    open_.wait(lock, [&] { return waiting_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  int waiting_;
};

// One session's first calls, as 1C makes them when it connects the register.
struct call_case {
  const char* method;
  std::vector<value> args;
  std::string result;
};

std::vector<call_case> first_calls() {
  return {
      {"GetInterfaceRevision", {}, "i4 3004"},
      {"GetDescription", {value::empty()}, "bool true"},
      {"SetParameter", {value::text("Model"), value::i4(500)}, "bool true"},
      {"SetParameter", {value::text("IPAddress"), value::text("127.0.0.1")}, "bool true"},
      {"GetParameters", {value::empty()}, "bool true"},
      {"Open", {value::empty()}, "bool true"},
      {"Close", {value::text("1")}, "bool true"},
  };
}

std::string child_run_of_objects_made_at_once() {
  // The driver's choice lists, empty, for every settings table.
  const ts::fake_core::control fake{TS_FAKE_CORE};
  if (!fake.script(R"(on libkvit_get_param_str text "[]")")) return "the fake core takes no script";
  std::vector<std::string> failures(objects);
  start_line start(objects);
  std::vector<std::thread> threads;
  for (int i = 0; i < objects; ++i) {
    threads.emplace_back([&, i] {
      std::string& failed = failures[static_cast<std::size_t>(i)];
      ts::addin_host::host host;
      std::string why;
      const bool loaded = host.load(TS_ADDIN, TS_FAKE_CORE, &why);
      start.arrive_and_wait();
      if (!loaded || !host.create(&why)) {
        failed = "not created: " + why;
        return;
      }
      for (const call_case& c : first_calls()) {
        const outcome done = host.call(c.method, c.args);
        std::string what = done.result.describe();
        for (const auto& report : done.reports)
          what += ", error " + std::to_string(report.code) + " " + report.description;
        if (!done.returned || what != c.result) failed += std::string(" ") + c.method + " -> " + what + ";";
      }
      host.destroy();
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string all;
  for (int i = 0; i < objects; ++i)
    if (!failures[static_cast<std::size_t>(i)].empty())
      all += "object " + std::to_string(i) + ":" + failures[static_cast<std::size_t>(i)] + "\n";
  return all;
}

TEST(addin_first_calls, objects_made_at_once_from_16_threads_all_answer_their_first_calls) {
  if (::getenv(child_variable) != nullptr) {
    EXPECT_EQ(child_run_of_objects_made_at_once(), "");
    return;
  }
  // A few rounds: the race of the first calls need not show in every one.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const ts::test::temp_dir home;
    const std::filesystem::path config = home.path() / "config";
    const auto run = ts::test::run_program(
        {"/proc/self/exe",
         "--gtest_filter=addin_first_calls.objects_made_at_once_from_16_threads_all_answer_their_first_calls"},
        ts::test::environment_without(
            {"HOME", "XDG_CONFIG_HOME", child_variable},
            {"HOME=" + home.str(), "XDG_CONFIG_HOME=" + config.string(), std::string(child_variable) + "=1"}));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.out;
    // One log for the process, in which each object wrote its first line.
    const std::string log = ts::test::read_file(config / "Lirak" / "logs" / "kvitDOX.log");
    std::size_t revisions = 0;
    for (std::size_t at = 0; (at = log.find("getInterfaceRevision 3004\n", at)) != std::string::npos; ++at) ++revisions;
    EXPECT_EQ(revisions, static_cast<std::size_t>(objects)) << log.substr(0, 2000);
    EXPECT_EQ(log.find("already exists"), std::string::npos) << log.substr(0, 2000);
  }
}

}  // namespace
