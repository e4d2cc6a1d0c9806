// The programs and scripts a user starts, as the user starts them: each prints its usage for
// --help and -h and ends with 0, and refuses an argument it does not know with its usage on
// standard error, the argument named and exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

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
      {scripts + "/fuzz.sh", {"ten"}, 2, "'ten'", ""},
      {scripts + "/fuzz.sh", {"10", "20"}, 2, "'20'", ""},
      {scripts + "/fuzz_link.sh", {"out", "ten"}, 2, "'ten'", ""},
      {scripts + "/format_check.sh", {"--fixx"}, 2, "'--fixx'", ""},
      {scripts + "/folder_layers.py", {"no/such/tree"}, 2, "no/such/tree", ""},
      {scripts + "/netns.sh", {}, 2, "a command is needed", ""},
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

}  // namespace
