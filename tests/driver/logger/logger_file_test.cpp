#include "logger/logger_file.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// The log holds the cashier's data: the file is the user's alone, from its first record and
// after each rotation, and so are the folders made for it.
TEST_F(logger_file_test, the_log_and_its_rotated_file_are_0600_in_folders_made_0700) {
  const fs::path settings = dir.path() / "made" / "Lirak";
  ts::test::fixed_paths made{settings.string()};
  {
    ts::logger::logger_file log(info, made, 4096);
    for (int i = 0; i < 100; ++i) log.write(QString(100, QLatin1Char('x')), 0);
    log.shutdown();
  }
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(settings / "logs" / "tessel_driver.log").permissions(), owner_only);
  EXPECT_EQ(fs::status(settings / "logs" / "tessel_driver.1.log").permissions(), owner_only);
  EXPECT_EQ(fs::status(settings / "logs").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir.path() / "made").permissions(), fs::perms::owner_all);

  // A log of an earlier version, made 0644, is the user's alone from now on.
  fs::permissions(settings / "logs" / "tessel_driver.log", fs::perms::others_read, fs::perm_options::add);
  { ts::logger::logger_file log(info, made); }
  EXPECT_EQ(fs::status(settings / "logs" / "tessel_driver.log").permissions(), owner_only);
}

// A logs folder that another user may write (or holds) could get a link at the log's name: the
// driver logs nowhere then, and a link planted in its own folder is never followed.
TEST_F(logger_file_test, no_log_in_a_folder_others_may_write_nor_through_a_link_at_its_name) {
  const fs::path victim = dir.path() / "victim";
  std::ofstream(victim) << "kept\n";
  const fs::path logs = dir.path() / "logs";
  struct case_ {
    const char* what;
    fs::perms folder;
  };
  const case_ cases[] = {
      {"a folder of mode 0777", fs::perms::all},
      {"a sticky folder of mode 1777", fs::perms::all | fs::perms::sticky_bit},
      {"the user's own folder", fs::perms::owner_all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(logs);
    fs::create_directories(logs);
    fs::permissions(logs, c.folder);
    fs::create_symlink(victim, log_file());
    ::testing::internal::CaptureStderr();
    {
      ts::logger::logger_file log(info, paths);
      EXPECT_FALSE(log.has_file());
      log.write("into the victim?", 0);
      log.shutdown();
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ts::test::read_file(victim), "kept\n");
    EXPECT_TRUE(fs::is_symlink(log_file()));
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("the driver runs without a file log"), std::string::npos) << told;
  }
  // As root, a folder of another user ("nobody") is refused as well.
  if (::geteuid() == 0) {
    fs::remove_all(logs);
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::owner_all);
    ASSERT_EQ(::chown(logs.c_str(), 65534, 65534), 0);
    ::testing::internal::CaptureStderr();
    ts::logger::logger_file log(info, paths);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.has_file());
    EXPECT_NE(told.find("belongs to another user"), std::string::npos) << told;
  }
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
