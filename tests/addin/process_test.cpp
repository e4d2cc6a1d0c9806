// The host program in processes of their own: no core driver in the process, the log's base
// folder from the environment or none at all, and the log's rotation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ts::test::temp_dir;

class addin_host_program : public ::testing::Test {
 protected:
  // Runs the calls of `script` in the host program with the core (or none) and HOME and
  // XDG_CONFIG_HOME as given ("unset" leaves one out), from a folder of its own.
  ts::test::program_run run(const std::string& script, const std::string& core, const std::string& home,
                            const std::string& xdg) {
    const fs::path file = dir.path() / "script";
    std::ofstream(file, std::ios::trunc) << script;
    std::vector<std::string> extra;
    if (home != "unset") extra.push_back("HOME=" + home);
    if (xdg != "unset") extra.push_back("XDG_CONFIG_HOME=" + xdg);
    std::vector<std::string> argv = {TS_ADDIN_HOST, "--addin", TS_ADDIN};
    if (!core.empty()) argv.insert(argv.end(), {"--core", core});
    argv.push_back(file.string());
    fs::create_directories(cwd);
    return ts::test::run_program(argv, ts::test::environment_without({"HOME", "XDG_CONFIG_HOME"}, extra), cwd.string());
  }

  temp_dir dir;
  fs::path cwd = dir.path() / "cwd";
};

TEST_F(addin_host_program, with_no_core_in_the_process_the_description_says_no_driver_and_open_fails_with_1006) {
  const std::string config = (dir.path() / "config").string();
  const auto run =
      this->run("GetDescription empty\nOpen empty\nGetLastError empty\nGetParameters empty\n", "", "unset", config);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("GetDescription -> true result bool true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("MainDriverInstalled = 'false'\\nDriverVersion = ''\\n"), std::string::npos) << run.out;
  // The binder's text reaches 1C where the handler does not catch it.
  EXPECT_NE(run.out.find("Open -> false result empty\n  param 0 empty\n"
                         "  error 1006 LirakTesselDOX: method libkvit_get_version_string() not found\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("GetLastError -> false"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("GetParameters -> true result bool false"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memory: balanced"), std::string::npos) << run.out;
  const std::string log = ts::test::read_file(dir.path() / "config" / "Lirak" / "logs" / "kvitDOX.log");
  EXPECT_NE(log.find("getParameters error: method libkvit_get_version_string() not found"), std::string::npos) << log;
}

TEST_F(addin_host_program, the_log_lies_under_xdg_config_home_else_home_and_nowhere_without_either) {
  struct case_ {
    std::string home;
    std::string xdg;
    std::string log_folder;  // empty: no log at all
  };
  const std::string home = (dir.path() / "о'брайен").string();
  const std::string xdg = (dir.path() / "д'конфиг").string();
  const case_ cases[] = {
      {home, xdg, xdg + "/Lirak/logs"},
      {home, "unset", home + "/Lirak/logs"},
      {home, "", home + "/Lirak/logs"},
      {"unset", "unset", ""},
      {"", "", ""},
      // A relative HOME would put the log below the host's current folder.
      {"rel/home", "unset", ""},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE("HOME " + c.home + ", XDG_CONFIG_HOME " + c.xdg);
    fs::remove_all(home);
    fs::remove_all(xdg);
    const auto run = this->run("GetDescription empty\nGetInterfaceRevision\n", TS_FAKE_CORE, c.home, c.xdg);
    ASSERT_EQ(run.status, 0) << run.out;
    if (c.log_folder.empty()) {
      // A till must still sell: the calls answer as they would, and the missing log is told
      // once, as a warning that fails nothing.
      const std::string told =
          "error 1002 LirakTesselDOX: the add-in writes no log: no folder for the add-in log: "
          "XDG_CONFIG_HOME and HOME are not set or not absolute\n";
      EXPECT_NE(run.out.find("GetDescription -> true result bool true\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find(told), run.out.rfind(told)) << "told once\n" << run.out;
      EXPECT_NE(run.out.find("GetInterfaceRevision -> true result i4 3004"), std::string::npos) << run.out;
      EXPECT_TRUE(fs::is_empty(cwd)) << "no log in the current folder";
      EXPECT_FALSE(fs::exists(home) || fs::exists(xdg));
      continue;
    }
    EXPECT_TRUE(fs::exists(c.log_folder + "/kvitDOX.log"));
    // The log holds the tasks and the cashier's data: it is the user's alone, and so are its folders.
    EXPECT_EQ(fs::status(c.log_folder + "/kvitDOX.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(c.log_folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(fs::path(c.log_folder).parent_path()).permissions(), fs::perms::owner_all);
    // The folder is reported with its apostrophe escaped.
    std::string reported;
    for (const char ch : c.log_folder) reported += ch == '\'' ? std::string("&apos;") : std::string(1, ch);
    EXPECT_NE(run.out.find("LogPath = '" + reported + "'/>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("GetInterfaceRevision -> true result i4 3004"), std::string::npos) << run.out;
  }
}

// The host prints what each call gave back; the user password's value shows nowhere, under
// either name of the method, while the setting beside it shows as it is.
TEST_F(addin_host_program, the_user_password_is_never_printed) {
  const std::string config = (dir.path() / "config").string();
  const auto run = this->run(
      "SetParameter \"UserPassword\" \"pw-314159\"\nУстановитьПараметр \"UserPassword\" \"pw-271828\"\n"
      "SetParameter \"IPAddress\" \"127.0.0.7\"\n",
      TS_FAKE_CORE, "unset", config);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("pw-314159"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("pw-271828"), std::string::npos) << run.out;
  EXPECT_NE(
      run.out.find("SetParameter -> true result bool true\n  param 0 text \"UserPassword\"\n  param 1 (hidden)\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("127.0.0.7"), std::string::npos) << run.out;
}

TEST_F(addin_host_program, the_log_rotates_at_2_mib_keeping_one_older_file) {
  const std::string xdg = (dir.path() / "config").string();
  // Lines of about 4 KiB, the longest a value makes: some 500 fill a file, 1200 fill more than
  // the two files kept.
  const std::string filler(4000, 'x');
  constexpr int lines = 1200;
  std::string script;
  for (int i = 0; i < lines; ++i) script += "SetParameter \"IPAddress\" \"" + std::to_string(i) + filler + "\"\n";
  const auto run = this->run(script, TS_FAKE_CORE, "unset", xdg);
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 400);
  const fs::path logs = dir.path() / "config" / "Lirak" / "logs";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(logs)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"kvitDOX.1.log", "kvitDOX.log"}));
  for (const std::string& file : files) EXPECT_LE(fs::file_size(logs / file), 2u * 1024 * 1024) << file;
  // The newest line is in the current file, the one before the current file's first in the
  // rotated file, the first one is gone.
  const auto line = [](int i) { return "setParameter IPAddress " + std::to_string(i) + "x"; };
  const std::string current = ts::test::read_file(logs / "kvitDOX.log");
  const std::string older = ts::test::read_file(logs / "kvitDOX.1.log");
  EXPECT_NE(current.find(line(lines - 1)), std::string::npos);
  const std::string head = "setParameter IPAddress ";
  const std::size_t at = current.find(head);
  ASSERT_NE(at, std::string::npos);
  const int first = std::atoi(current.c_str() + at + head.size());
  ASSERT_GT(first, 1);
  EXPECT_NE(older.find(line(first - 1)), std::string::npos);
  EXPECT_EQ(current.find(line(0)), std::string::npos);
  EXPECT_EQ(older.find(line(0)), std::string::npos);
}

}  // namespace
