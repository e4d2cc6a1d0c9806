#include "logger/logger_file.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "common/app_info.h"
#include "support/fixed_paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class logger_file_test : public ::testing::Test {
 protected:
  fs::path log_file() const { return dir.path() / "logs" / "tessel_driver.log"; }
  std::vector<std::string> lines() const { return ts::test::read_lines(log_file()); }

  ts::test::temp_dir dir;
  ts::driver::app_info info;
  ts::test::fixed_paths paths{dir.str()};
};

// The text after "[date time.ms] [ts] " of a record.
std::string record(const std::string& line) {
  const auto at = line.find("] [ts] ");
  return at == std::string::npos ? line : line.substr(at + 7);
}

TEST_F(logger_file_test, writes_each_level_under_its_name_and_nothing_for_unknown_levels) {
  {
    ts::logger::logger_file log(info, paths);
    EXPECT_EQ(log.log_path().toStdString(), log_file().string());
    log.write("information", 0);
    log.write("warning", 1);
    log.write("error", 2);
    log.write("level three", 3);
    log.write("level minus one", -1);
    log.debug("level three");
    log.shutdown();
  }
  const std::vector<std::string> expected = {
      "[info] information", "[warning] warning", "[error] error", "[debug] level three", "[debug] logger shutdown",
  };
  std::vector<std::string> got;
  for (const auto& l : lines()) got.push_back(record(l));
  EXPECT_EQ(got, expected);
  ASSERT_FALSE(lines().empty());
  // "[2026-12-15 03:40:01.123] [ts] [info] information"
  EXPECT_TRUE(lines()[0].size() > 26 && lines()[0][0] == '[' && lines()[0][24] == ']') << lines()[0];
}

TEST_F(logger_file_test, texts_are_written_literally_in_utf8) {
  {
    ts::logger::logger_file log(info, paths);
    log.write(QString::fromUtf8("{} {0} %1 %s {:x} Ошибок нет"), 0);
    log.shutdown();
  }
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(record(lines()[0]), "[info] {} {0} %1 %s {:x} Ошибок нет");
}

TEST_F(logger_file_test, every_record_is_on_disk_as_soon_as_it_is_written) {
  ts::logger::logger_file log(info, paths);
  log.write("first", 0);
  // The writer thread flushes after every record; give it a moment, not a shutdown.
  for (int i = 0; i < 100 && ts::test::read_file(log_file()).find("first") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(ts::test::read_file(log_file()).find("[info] first"), std::string::npos);
}

TEST_F(logger_file_test, a_new_run_appends_and_records_after_shutdown_are_dropped) {
  for (int run = 0; run < 2; ++run) {
    ts::logger::logger_file log(info, paths);
    log.write(QStringLiteral("run %1").arg(run), 0);
    log.shutdown();
    log.write("after shutdown", 0);
    log.debug("after shutdown");
  }
  std::vector<std::string> got;
  for (const auto& l : lines()) got.push_back(record(l));
  EXPECT_EQ(got, (std::vector<std::string>{"[info] run 0", "[debug] logger shutdown", "[info] run 1",
                                           "[debug] logger shutdown"}));
}

// Another module of the process (the 1C add-in) keeps its own logger in spdlog's registry: the
// driver's log ending must leave it there, or that module would make a second one on its file.
TEST_F(logger_file_test, its_end_leaves_the_other_loggers_of_the_process_registered) {
#if defined(__SANITIZE_THREAD__)
  // The registry's lock is taken and released partly in the logging library's compiled part,
  // which ThreadSanitizer does not see, so it reports the release as one of a lock not held.
  GTEST_SKIP() << "the logging library's registry is not instrumented";
#endif
  auto other = spdlog::create<spdlog::sinks::null_sink_mt>("dox");
  {
    ts::logger::logger_file log(info, paths);
    log.write("a record", 0);
    log.shutdown();
  }
  EXPECT_EQ(spdlog::get("dox"), other);
  spdlog::drop("dox");
}

TEST_F(logger_file_test, at_the_size_limit_the_file_rotates_into_one_kept_file) {
  constexpr std::size_t limit = 4096;
  const std::string text(100, 'x');
  {
    ts::logger::logger_file log(info, paths, limit);
    for (int i = 0; i < 200; ++i) log.write(QString::fromStdString(std::to_string(i) + " " + text), 0);
    log.shutdown();
  }
  const fs::path rotated = dir.path() / "logs" / "tessel_driver.1.log";
  ASSERT_TRUE(fs::exists(rotated));
  EXPECT_FALSE(fs::exists(dir.path() / "logs" / "tessel_driver.2.log")) << "only one rotated file is kept";
  EXPECT_LE(fs::file_size(log_file()), limit);
  EXPECT_LE(fs::file_size(rotated), limit);
  const auto last = lines();
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(record(last.back()), "[debug] logger shutdown");
  EXPECT_NE(ts::test::read_file(rotated).find("] [ts] [info] "), std::string::npos);
}

TEST_F(logger_file_test, an_unwritable_logs_folder_leaves_a_working_logger_without_a_file) {
  if (::geteuid() == 0) {
    // Root writes everywhere: make the logs folder a file instead.
    std::ofstream(dir.path() / "logs") << "not a folder";
  } else {
    fs::create_directories(dir.path() / "logs");
    fs::permissions(dir.path() / "logs", fs::perms::owner_read | fs::perms::owner_exec);
  }
  ts::logger::logger_file log(info, paths);
  EXPECT_FALSE(log.has_file());
  log.write("nowhere", 0);
  log.debug("nowhere");
  log.shutdown();
}

TEST_F(logger_file_test, records_from_many_threads_arrive_whole) {
  constexpr int threads = 2, records = 10000;
  {
    ts::logger::logger_file log(info, paths);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
      writers.emplace_back([&log, t] {
        for (int i = 0; i < records; ++i) log.write(QStringLiteral("writer %1 record %2 end").arg(t).arg(i), 0);
      });
    for (auto& w : writers) w.join();
    log.shutdown();
  }
  const auto all = lines();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * records + 1));
  std::vector<int> next(threads, 0);
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    int t = -1, r = -1;
    ASSERT_EQ(std::sscanf(record(all[i]).c_str(), "[info] writer %d record %d end", &t, &r), 2) << all[i];
    ASSERT_TRUE(t >= 0 && t < threads);
    EXPECT_EQ(r, next[t]++) << "records of one writer keep their order";
  }
}

}  // namespace
