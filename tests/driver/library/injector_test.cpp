/*
 * Checks when and in what order an injector builds the driver's components and takes them down
 * again. The recording types note their construction as "+name" and their destruction as "-name"
 * in one shared list, which the tests compare with a literal sequence. recording_root puts them
 * into the real root component, so the order seen is the injector's own. The last test keeps the
 * real components except for the paths, which lead into a temporary folder, and reads back the log
 * file they leave.
 */
#include "library/injector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app_info.h"
#include "common/caf_system.h"
#include "common/timeouts.h"
#include "device/devices_manager_base.h"
#include "logger/logger_base.h"
#include "support/fixed_paths.h"
#include "support/temp_dir.h"

namespace {

// Outlives each fixture, so SetUp must clear it or the entries of an earlier test would show up in
// the next.
std::vector<std::string> events;

struct recording_logger final : ts::logger::logger_base {
  recording_logger() { events.push_back("+logger"); }
  ~recording_logger() override { events.push_back("-logger"); }
  void shutdown() override {}
  void write(const QString&, int) override {}
  QString log_path() const override { return {}; }
  void debug(const QString&) override {}
};

struct recording_caf final : ts::caf_system_base {
  recording_caf() : inner(ts::get_caf_system_component()) { events.push_back("+caf"); }
  ~recording_caf() override {
    // The real actor system is ended first, so "-caf" means it is already down; left to the
    // member's own destruction, that would happen after the entry.
    inner.reset();
    events.push_back("-caf");
  }
  ts::caf_system_config& config() override { return inner->config(); }
  caf::actor_system& system() override { return inner->system(); }
  std::unique_ptr<ts::caf_system_base> inner;
};

struct recording_devices final : ts::driver::devices_manager_base {
  recording_devices() { events.push_back("+devices"); }
  ~recording_devices() override { events.push_back("-devices"); }
  ts::driver::device_base* device_of(const void*) const override { return nullptr; }
  int create_device(const std::string&, void**) override { return -1; }
  void delete_device(void**) override {}
  bool empty() const override { return true; }
  std::size_t size() const override { return 0; }
};

class injector_test : public ::testing::Test {
 protected:
  ts::driver::root_component recording_root() {
    auto c = ts::driver::get_root_component();
    // Copied into the factory below, which is called after this function has returned.
    const std::string settings = dir.str();
    c.standard_path = [settings](auto&, auto&) {
      events.push_back("+paths");
      return std::make_unique<ts::test::fixed_paths>(settings);
    };
    c.logger = [](auto&, auto&) { return std::make_unique<recording_logger>(); };
    c.timeouts = [] {
      events.push_back("+timeouts");
      return ts::get_timeouts_component();
    };
    c.caf_system = [] { return std::make_unique<recording_caf>(); };
    c.devices_manager = [](auto&&...) -> std::unique_ptr<ts::driver::devices_manager_base> {
      return std::make_unique<recording_devices>();
    };
    return c;
  }
  void SetUp() override { events.clear(); }

  ts::test::temp_dir dir;
};

TEST_F(injector_test, builds_in_a_fixed_order_and_destroys_in_the_reverse_one) {
  {
    auto graph = ts::driver::make_injector(recording_root());
    graph->devices_manager();
  }
  // Paths and timeouts have no minus entry, as only the logger, the actor system and the devices
  // manager record their destruction.
  EXPECT_EQ(events, (std::vector<std::string>{"+paths", "+logger", "+timeouts", "+caf", "+devices", "-devices", "-caf",
                                              "-logger"}));
}

TEST_F(injector_test, the_actor_system_is_built_after_and_ended_before_the_logger_whatever_is_asked_first) {
  {
    auto graph = ts::driver::make_injector(recording_root());
    // Asking for the actor system alone still brings up paths, logger and timeouts before it,
    // while the devices manager stays unbuilt.
    graph->caf_system();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"+paths", "+logger", "+timeouts", "+caf", "-caf", "-logger"}));
}

TEST_F(injector_test, objects_are_built_on_first_request_once_per_injector) {
  auto graph = ts::driver::make_injector(recording_root());
  EXPECT_TRUE(events.empty());
  auto& logger = graph->logger();
  EXPECT_EQ(events, (std::vector<std::string>{"+paths", "+logger"})) << "the logger needs no actor system";
  auto& devices = graph->devices_manager();
  EXPECT_EQ(&graph->logger(), &logger);
  EXPECT_EQ(&graph->devices_manager(), &devices);
  EXPECT_EQ(std::count(events.begin(), events.end(), "+devices"), 1);

  // Built while the first injector is still alive, so the two managers cannot share an address by
  // reuse of freed memory.
  auto second = ts::driver::make_injector(recording_root());
  EXPECT_NE(&second->devices_manager(), &devices);
}

TEST_F(injector_test, the_driver_root_builds_the_whole_graph_and_its_log_file) {
  auto c = ts::driver::get_root_component();
  const std::string settings = dir.str();
  c.standard_path = [settings](auto&, auto&) { return std::make_unique<ts::test::fixed_paths>(settings); };
  {
    auto graph = ts::driver::make_injector(std::move(c));
    graph->devices_manager();
    EXPECT_EQ(graph->logger().log_path().toStdString(), settings + "/logs/tessel_driver.log");
    EXPECT_EQ(graph->app_info().organization_name(), "Lirak");
    EXPECT_EQ(graph->timeouts().device_command().count(), 10000);
    // Level 0 comes out as "[info]" in the file, which is read after the graph has been destroyed.
    graph->logger().write("hello", 0);
    graph->logger().shutdown();
  }
  EXPECT_NE(ts::test::read_file(dir.path() / "logs" / "tessel_driver.log").find("[info] hello"), std::string::npos);
}

}  // namespace
