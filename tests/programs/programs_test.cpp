// The programs and scripts a user starts, as the user starts them: each prints its usage for
// --help and -h and ends with 0, and refuses an argument it does not know with its usage on
// standard error, the argument named and exit code 2. The test program starts without a Qt
// warning.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

const std::string scripts = TS_SCRIPTS_DIR;

// No display: asking for the usage must not need one.
std::vector<std::string> without_display(const std::vector<std::string>& extra = {}) {
  return ts::test::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, extra);
}

// A program that goes on with its work instead of answering is stopped after a minute, with
// everything it started, and fails with the status 124 of timeout.
ts::test::program_run run(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> argv{"/usr/bin/timeout", "-k", "10", "60", program};
  argv.insert(argv.end(), args.begin(), args.end());
  return ts::test::run_program(argv, without_display(extra_env), {}, true);
}

struct program {
  const char* name;
  std::string path;
  // What it needs to get as far as its refusal.
  std::vector<std::string> env_for_refusal = {};
};

// The test program refuses what Qt has not taken from its arguments, so it makes its Qt
// application first; the offscreen platform leaves its screen behind when the program ends.
const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"};

const std::vector<program>& programs() {
  static const std::vector<program> all = {
      {"driver_test", TS_DRIVER_TEST, offscreen},
      {"dialog_host", TS_DIALOG_HOST},
      {"addin_host", TS_ADDIN_HOST},
      {"kvit_demo", TS_KVIT_DEMO},
      {"fake_fn_server", TS_FAKE_FN_SERVER},
      {"kkt_emulator", TS_KKT_EMULATOR},
      {"driver_benchmark", TS_DRIVER_BENCHMARK},
      {"run.sh", scripts + "/run.sh"},
      {"test.sh", scripts + "/test.sh"},
      {"install.sh", scripts + "/install.sh"},
      {"netns.sh", scripts + "/netns.sh"},
      {"format_check.sh", scripts + "/format_check.sh"},
      {"fuzz.sh", scripts + "/fuzz.sh"},
      {"fuzz_addin.sh", scripts + "/fuzz_addin.sh"},
      {"fuzz_archive.sh", scripts + "/fuzz_archive.sh"},
      {"fuzz_engine.sh", scripts + "/fuzz_engine.sh"},
      {"fuzz_link.sh", scripts + "/fuzz_link.sh"},
      {"fuzz_readers.sh", scripts + "/fuzz_readers.sh"},
      {"folder_layers.py", scripts + "/folder_layers.py"},
      {"kvit_json", TS_KVIT_JSON},
      {"build.sh", scripts + "/build.sh"},
      {"readme_commands.py", scripts + "/readme_commands.py"},
      {"reference_pages.py", scripts + "/reference_pages.py"},
      {"runs_32bit_code.py", scripts + "/runs_32bit_code.py"},
      {"windows_sources.sh", scripts + "/windows_sources.sh"},
      {"wine_run.sh", scripts + "/wine_run.sh"},
  };
  return all;
}

TEST(programs, print_their_usage_for_help_and_refuse_an_unknown_argument_by_name) {
  for (const program& p : programs()) {
    SCOPED_TRACE(p.name);
    for (const char* help : {"--help", "-h"}) {
      const auto r = run(p.path, {help});
      ASSERT_TRUE(r.started);
      EXPECT_EQ(r.status, 0) << help << "\n" << r.out << r.err;
      EXPECT_NE(r.out.find("usage:"), std::string::npos) << help << "\n" << r.out;
      EXPECT_EQ(r.err, "") << help;
    }
    const auto r = run(p.path, {"--no-such-option"}, p.env_for_refusal);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("--no-such-option"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Wrong arguments of each program's own kinds, and arguments that belong to the command
// netns.sh runs.
TEST(programs, name_each_wrong_argument_and_pass_on_what_is_not_theirs) {
  struct row {
    std::string program;
    std::vector<std::string> args;
    int status;
    const char* in_err;  // the wrong argument named, or nothing on standard error
    const char* out;     // standard output as a whole, or nullptr when not checked
  };
  const row rows[] = {
      {TS_KKT_EMULATOR, {"--fault", "no_such_fault*2"}, 2, "unknown fault switch no_such_fault*2", ""},
      {TS_KKT_EMULATOR, {"--fault", "wrong_crc*many"}, 2, "wrong_crc*many", ""},
      {TS_DIALOG_HOST, {"no-such-mode"}, 2, "no-such-mode", ""},
      {TS_DIALOG_HOST, {"qt", "extra-mode"}, 2, "extra-mode", ""},
      {TS_DIALOG_HOST, {"test-closed", "1}"}, 2, "test-closed needs a port", ""},
      {TS_KVIT_DEMO, {"driver.so", "emulator", "third-path"}, 2, "third-path", ""},
      {TS_ADDIN_HOST, {"--addin", "addin.so", "one.txt", "two.txt"}, 2, "two.txt", ""},
      {TS_ADDIN_HOST, {"--addin", "addin.so", "no-such-script.txt"}, 2, "no-such-script.txt", ""},
      {TS_FAKE_FN_SERVER, {"--mode", "ofd", "--port"}, 2, "--port", ""},
      {TS_FAKE_FN_SERVER, {"--mode", "ofd", "--fault-connection", "0"}, 2, "bad connection 0", ""},
      {TS_KKT_EMULATOR, {"--ofd", "192.168.1.10:7777"}, 2, "--ofd needs HOST:PORT", ""},
      {TS_KVIT_JSON, {"--ofd-wait", "0", "driver.so", "emulator", "{}"}, 2, "--ofd-wait needs 1 to 600", ""},
      {scripts + "/fuzz.sh", {"ten"}, 2, "'ten'", ""},
      {scripts + "/fuzz.sh", {"10", "20"}, 2, "'20'", ""},
      {scripts + "/fuzz_link.sh", {"out", "ten"}, 2, "'ten'", ""},
      {scripts + "/format_check.sh", {"--fixx"}, 2, "'--fixx'", ""},
      {scripts + "/folder_layers.py", {"no/such/tree"}, 2, "no/such/tree", ""},
      {scripts + "/netns.sh", {}, 2, "a command is needed", ""},
      {scripts + "/build.sh", {"win16"}, 2, "unknown build kind 'win16'", ""},
      {scripts + "/install.sh", {"windows", "linux"}, 2, "'linux'", ""},
      {scripts + "/install.sh", {"macos"}, 2, "'macos'", ""},
      {scripts + "/wine_run.sh", {"win16", "x.exe"}, 2, "unknown tree 'win16'", ""},
      {scripts + "/wine_run.sh", {"win64"}, 2, "a program is needed", ""},
      {scripts + "/runs_32bit_code.py", {"--natively", "--emulate"}, 2, "'--emulate'", ""},
      // The command's own --help and -h are the command's.
      {scripts + "/netns.sh", {"echo", "--help", "-h"}, 0, "", "--help -h\n"},
  };
  for (const row& r : rows) {
    std::string line = r.program;
    for (const std::string& a : r.args) line += " " + a;
    SCOPED_TRACE(line);
    const auto result = run(r.program, r.args);
    EXPECT_EQ(result.status, r.status) << result.out << result.err;
    if (*r.in_err == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(r.in_err), std::string::npos) << result.err;
    }
    if (r.out != nullptr) {
      EXPECT_EQ(result.out, r.out);
    }
  }
}

// The test program on the offscreen platform, until its window has been built and shown; then
// it is ended as a user closing a terminal would. All it wrote to standard error.
class started_program {
 public:
  started_program(const std::string& program, const std::vector<std::string>& env_entries) {
    std::vector<std::string> env = env_entries;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    if (::pipe(out_) != 0 || ::pipe(err_) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_[0]);
    posix_spawn_file_actions_addclose(&actions, err_[0]);
    started_ = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_[1]);
    ::close(err_[1]);
  }
  ~started_program() {
    stop();
    ::close(out_[0]);
    ::close(err_[0]);
  }

  bool started() const { return started_; }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

  // Reads both outputs until standard output holds `text` or `limit` has passed.
  bool wait_for_out(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out_text_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // SIGTERM, then what is left of both outputs.
  void stop() {
    if (!started_ || pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    while (read_some(-1)) {
    }
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // One read of whichever output has bytes; false once both have ended or the wait ran out.
  bool read_some(int timeout_ms) {
    pollfd fds[2] = {{out_open_ ? out_[0] : -1, POLLIN, 0}, {err_open_ ? err_[0] : -1, POLLIN, 0}};
    if (!out_open_ && !err_open_) return false;
    if (::poll(fds, 2, timeout_ms) <= 0) return false;
    char buffer[4096];
    bool* open[2] = {&out_open_, &err_open_};
    std::string* into[2] = {&out_text_, &err_text_};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        into[i]->append(buffer, static_cast<std::size_t>(n));
      else
        *open[i] = false;
    }
    return true;
  }

  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
  bool out_open_ = true;
  bool err_open_ = true;
  bool started_ = false;
  pid_t pid_ = -1;
  std::string out_text_;
  std::string err_text_;
};

TEST(programs, driver_test_starts_without_a_qt_warning) {
  // A settings folder of its own (no update servers: nothing is fetched), a runtime folder as
  // Qt wants it (mode 0700).
  ts::test::temp_dir home;
  ts::test::temp_dir runtime;
  started_program driver_test(
      TS_DRIVER_TEST, ts::test::environment_without({"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"},
                                                    {"HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str() + "/config",
                                                     "XDG_RUNTIME_DIR=" + runtime.str(), "QT_QPA_PLATFORM=offscreen"}));
  ASSERT_TRUE(driver_test.started());
  // The window asks the driver for its version once its form is built: the loader names the call.
  ASSERT_TRUE(driver_test.wait_for_out("libkvit_get_version_string", 120s)) << driver_test.out() << driver_test.err();
  // The style, the show and the first turns of the event loop.
  std::this_thread::sleep_for(2s);
  driver_test.stop();
  EXPECT_EQ(driver_test.err(), "");
}

// Google Benchmark's repetitions, which the benchmark's usage offers: every part runs three
// times, the raw client's sale too, and the figures beside their floors are the medians.
TEST(programs, driver_benchmark_runs_each_part_three_times_when_asked) {
  ts::test::temp_dir home;
  const auto r = run(TS_DRIVER_BENCHMARK, {"--brief", "--benchmark_repetitions=3"},
                     {"HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str() + "/config"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
  for (const char* part :
       {"raw_receipt/default delay/iterations:3/manual_time ", "driver_receipt/default delay/iterations:3/manual_time ",
        "raw_receipt/no delay/iterations:3/manual_time ", "raw_open/iterations:2/manual_time "}) {
    std::size_t runs = 0;
    for (std::size_t at = r.out.find(part); at != std::string::npos; at = r.out.find(part, at + 1)) ++runs;
    EXPECT_EQ(runs, 3u) << part << "\n" << r.out;
  }
  // The spread of the repetitions is a share, not a time.
  const std::size_t cv = r.out.find("raw_receipt/no delay/iterations:3/manual_time_cv");
  ASSERT_NE(cv, std::string::npos) << r.out;
  const std::string cv_line = r.out.substr(cv, r.out.find('\n', cv) - cv);
  EXPECT_EQ(cv_line.back(), '%') << cv_line;
  EXPECT_NE(r.out.find("20-position sale, no delay"), std::string::npos) << r.out;
}

}  // namespace
