/*
 * Runs the library singleton through start, call and stop, and checks what a caller gets in each
 * state. A call hands a task to the driver thread and waits for the std::any it returns; when the
 * task cannot run, throws or yields another type, the caller gets the fallback passed as the
 * second argument. The fixture installs a root component with a temporary folder and counting
 * devices managers, and since one instance serves all tests, it stops the run and puts the default
 * root back after each. The log file in that folder is read after stop.
 */
#include "library/library.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "device/devices_manager_base.h"
#include "logger/logger_base.h"
#include "support/fixed_paths.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::devices_manager_base;
using ts::driver::library;
using ts::logger::logger_base;

// Never reset, so a serial depends on the tests that ran before; tests may compare serials but not
// expect a fixed one.
std::atomic<int> managers_built{0};

class counting_devices final : public devices_manager_base {
 public:
  // The first manager gets 1, so a serial is positive and cannot be mistaken for the fallback -1.
  counting_devices() : serial(++managers_built) {}
  ts::driver::device_base* device_of(const void*) const override { return nullptr; }
  int create_device(const std::string&, void**) override { return -1; }
  void delete_device(void**) override {}
  bool empty() const override { return true; }
  std::size_t size() const override { return 0; }
  const int serial;
};

class library_run : public ::testing::Test {
 protected:
  void SetUp() override {
    auto components = ts::driver::get_root_component();
    const std::string settings = dir.str();
    components.standard_path = [settings](const ts::app_info_base&, const ts::standard_path_scope_base&) {
      return std::make_unique<ts::test::fixed_paths>(settings);
    };
    components.devices_manager = [](auto&&...) -> std::unique_ptr<devices_manager_base> {
      return std::make_unique<counting_devices>();
    };
    lib.set_root_component(std::move(components));
  }
  void TearDown() override {
    // Runs also after tests that stopped the library themselves. It comes before the root is
    // replaced and before the temporary folder goes away with the fixture.
    lib.stop();
    lib.set_root_component(ts::driver::get_root_component());
  }

  // The cast holds only while the fixture's factory supplies the manager; a test that installs
  // another one must not use this. Gives -1 when the call fails.
  int serial_of_running_graph() {
    return lib.call<int>(
        [](devices_manager_base& d, logger_base&) -> std::any { return static_cast<counting_devices&>(d).serial; }, -1);
  }

  std::vector<std::string> log_lines() { return ts::test::read_lines(dir.path() / "logs" / "tessel_driver.log"); }

  ts::test::temp_dir dir;
  library& lib = library::instance();
};

TEST_F(library_run, a_call_while_no_run_is_on_fails_at_once) {
  ASSERT_FALSE(lib.running());
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { return 0; }, -1), -1);
  EXPECT_EQ(lib.call<unsigned int>([](auto&, auto&) -> std::any { return 0u; }, 77u), 77u);
}

TEST_F(library_run, start_stop_start_builds_a_new_graph_and_appends_to_the_log) {
  ASSERT_TRUE(lib.start());
  ASSERT_TRUE(lib.start()) << "starting a running library changes nothing";
  const int first = serial_of_running_graph();
  ASSERT_GT(first, 0);
  EXPECT_EQ(serial_of_running_graph(), first) << "one graph per run";
  lib.stop();
  EXPECT_FALSE(lib.running());
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { return 0; }, -1), -1);

  ASSERT_TRUE(lib.start());
  // The counter only rises, so a greater serial proves a newly built manager.
  EXPECT_GT(serial_of_running_graph(), first);
  lib.stop();

  const auto lines = log_lines();
  int inits = 0;
  // Each matching line adds 1. Two runs give 2 only if the second start kept what the first had
  // written.
  for (const auto& line : lines) inits += line.find("] library::init") != std::string::npos;
  EXPECT_EQ(inits, 2);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("[debug] logger shutdown"), std::string::npos) << lines.back();
}

TEST_F(library_run, a_run_logs_its_start_its_module_folder_and_its_end) {
  ASSERT_TRUE(lib.start());
  serial_of_running_graph();
  lib.stop();
  const auto lines = log_lines();
  // With at least four lines the last but one has index 2 or more, so it is neither of the two
  // opening lines.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[0].find("[debug] library::init"), std::string::npos);
  EXPECT_NE(lines[1].find("[debug] library::path - " + lib.module_folder()), std::string::npos);
  EXPECT_FALSE(lib.module_folder().empty());
  EXPECT_NE(lines[lines.size() - 2].find("[debug] done work"), std::string::npos);
}

// The driver's folder joins Qt's plug-in folders: the folders the host had (Qt's own, with the
// platform plug-ins a dialog's application needs) stay on the list.
TEST_F(library_run, the_module_folder_joins_the_qt_library_paths_the_host_had) {
  const QStringList before = QCoreApplication::libraryPaths();
  ASSERT_FALSE(before.isEmpty()) << "no Qt plug-in folder on this machine";
  ASSERT_TRUE(lib.start());
  serial_of_running_graph();
  const QStringList after = QCoreApplication::libraryPaths();
  // Qt keeps added library paths in canonical form, so the folder is resolved the same way before
  // the comparison.
  const QString folder = QDir(QString::fromStdString(lib.module_folder())).canonicalPath();
  EXPECT_TRUE(after.contains(folder)) << folder.toStdString();
  for (const QString& path : before) EXPECT_TRUE(after.contains(path)) << path.toStdString();
}

TEST_F(library_run, every_one_of_many_concurrent_callers_gets_its_own_result) {
  ASSERT_TRUE(lib.start());
  constexpr int threads = 16, calls = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        // Unique per call, since i stays below 100000: thread 3 with call 7 expects 300007. A
        // result handed to the wrong caller would therefore show.
        const int expected = t * 100000 + i;
        if (lib.call<int>([expected](auto&, auto&) -> std::any { return expected; }, -1) != expected) ++wrong;
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(library_run, a_call_made_on_the_driver_thread_runs_inline_instead_of_waiting_for_itself) {
  ASSERT_TRUE(lib.start());
  // Made from another thread so that this one can time its wait.
  auto outer = std::async(std::launch::async, [&] {
    return lib.call<int>(
        [this](auto&, auto&) -> std::any {
          EXPECT_TRUE(lib.on_driver_thread());
          // The inner call yields 5, so the outer gives 6; an inner fallback of -1 would give 0.
          return lib.call<int>([](auto&, auto&) -> std::any { return 5; }, -1) + 1;
        },
        -1);
  });
  ASSERT_EQ(outer.wait_for(10s), std::future_status::ready) << "re-entry deadlocked";
  EXPECT_EQ(outer.get(), 6);
  EXPECT_FALSE(lib.on_driver_thread());
}

TEST_F(library_run, a_task_that_throws_or_answers_another_type_gives_the_failure_value_and_the_run_goes_on) {
  ASSERT_TRUE(lib.start());
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { throw std::runtime_error("boom"); }, -1), -1);
  // The std::any must hold exactly the requested type: a bool is not converted to int, nor an int
  // to bool.
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { return true; }, -1), -1);
  EXPECT_EQ(lib.call<bool>([](auto&, auto&) -> std::any { return 3; }, false), false);
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { return 0; }, -1), 0) << "0 is a real result, not a fallback";
  lib.stop();
  bool logged = false;
  for (const auto& line : log_lines())
    logged |= line.find("[error] [library] task exception: boom") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(library_run, stop_lets_the_task_in_flight_finish_and_its_caller_gets_its_own_result) {
  ASSERT_TRUE(lib.start());
  std::promise<void> started;
  auto slow = std::async(std::launch::async, [&] {
    return lib.call<int>(
        [&](auto&, auto&) -> std::any {
          // Signals that the task is running, so that stop below meets it in flight and not still
          // waiting its turn.
          started.set_value();
          std::this_thread::sleep_for(200ms);
          return 42;
        },
        -1);
  });
  started.get_future().wait();
  lib.stop();
  EXPECT_EQ(slow.get(), 42);
  EXPECT_EQ(lib.call<int>([](auto&, auto&) -> std::any { return 1; }, -1), -1);
}

TEST_F(library_run, a_graph_that_cannot_be_built_leaves_a_run_whose_calls_fail_cleanly) {
  auto components = ts::driver::get_root_component();
  components.devices_manager = [](auto&&...) -> std::unique_ptr<devices_manager_base> {
    throw std::runtime_error("no devices today");
  };
  const std::string settings = dir.str();
  components.standard_path = [settings](auto&, auto&) { return std::make_unique<ts::test::fixed_paths>(settings); };
  lib.set_root_component(std::move(components));
  ASSERT_TRUE(lib.start());
  void* handle = nullptr;
  // The task does run: its manager refuses the device with -1, where a failed call would give -9.
  // In the same way size 0 is a real answer and 9 the fallback.
  EXPECT_EQ(
      lib.call<int>([&](devices_manager_base& d, auto&) -> std::any { return d.create_device("1", &handle); }, -9), -1);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(lib.call<unsigned>([](devices_manager_base& d, auto&) -> std::any { return unsigned(d.size()); }, 9u), 0u);
}

TEST(library, version_text_is_joined_from_the_version_numbers) { EXPECT_EQ(library::instance().version(), "1.2.40"); }

TEST(library, the_context_is_kept_as_given) {
  int marker = 0;
  library::instance().set_context(&marker);
  EXPECT_EQ(library::instance().context(), &marker);
  // The instance outlives marker, so its address must not stay behind.
  library::instance().set_context(nullptr);
}

}  // namespace
