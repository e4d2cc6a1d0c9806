// How a loader copy finds the core driver from its kvit10.ini: paths, folders, names relative to
// the loader, the ini file's forms, and the lookup of the empty path through the install folder,
// the host program's folder and the dynamic linker's search. Each case runs in a process of its
// own: a core driver loaded once stays loaded, and is found again under its name.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "loader_copy.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program; run_probe copies the entries into the child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ts::test::loader_copy;
using ts::test::place_core;

// The folders of one case: cores, configuration folders, an empty folder.
struct places {
  // Only a reference is kept, so the temporary folder must outlive this object.
  const ts::test::temp_dir& dir;
  fs::path a() const { return dir.path() / "a"; }
  fs::path b() const { return dir.path() / "b"; }
  fs::path empty() const { return dir.path() / "empty"; }
  fs::path xdg() const { return dir.path() / "xdg"; }
  // An install file naming `folder` in the configuration folder `config`.
  void install(const fs::path& folder, const fs::path& config) const {
    const fs::path file = config / "Tessel" / "Drivers" / "1.0";
    fs::create_directories(file);
    // Opening the stream truncates the file, so a second install into the same configuration
    // folder replaces the first; host_folder relies on this to switch folders between two runs.
    std::ofstream(file / "KKT.ini") << "INSTALL_DIR=" << folder.string() << "\n";
  }
};

struct lookup_case {
  const char* what;
  const char* loader_name;
  // Arranges the files; gives the core driver the loader must bind, or nothing for none.
  std::function<fs::path(const loader_copy&, const places&)> arrange;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const lookup_case& c, std::ostream* out) { *out << c.what; }

class lookup : public ::testing::TestWithParam<lookup_case> {};

TEST_P(lookup, binds_the_core_driver_its_settings_lead_to) {
  ts::test::temp_dir dir;
  const places p{dir};
  fs::create_directories(p.empty());
  fs::create_directories(p.xdg());
  ::setenv("XDG_CONFIG_DIRS", p.xdg().c_str(), 1);
  loader_copy loader(GetParam().loader_name);
  // The loader copy already exists here, so a case can write its ini and cores beside it, but it
  // is not yet open, so everything is in place before any lookup. XDG_CONFIG_DIRS is set earlier
  // so that a case may replace it.
  const fs::path expected = GetParam().arrange(loader, p);
  ASSERT_TRUE(loader.open());
  // An empty expected path means no core: init_library must then answer 0 and the version text
  // must come from the loader copy itself.
  EXPECT_EQ(loader.init_library(), expected.empty() ? 0 : 1);
  EXPECT_TRUE(ts::test::same_file(loader.version_module(), expected.empty() ? loader.file() : expected))
      << loader.version_module();
}

const lookup_case cases[] = {
    {"a_file", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.a());
       l.name_core(core.string());
       return core;
     }},
    {"a_folder_ending_in_a_separator", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.a());
       // The value names only the folder, so the core's file name has to be supplied by the
       // loader.
       l.name_core(p.a().string() + "/");
       return core;
     }},
    {"a_path_relative_to_the_loaders_folder", "libkvit10.so",
     [](const loader_copy& l, const places&) {
       const fs::path core = place_core(l.folder() / "cores");
       l.name_core("cores/libtessel_driver.so");
       return core;
     }},
    {"a_bare_name_beside_the_loader", "libkvit10.so",
     [](const loader_copy& l, const places&) {
       const fs::path core = place_core(l.folder());
       l.name_core("libtessel_driver.so");
       return core;
     }},
    {"the_loader_under_another_name", "libpos_bridge.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.a());
       l.name_core(core.string());
       return core;
     }},
    {"names_in_any_case_after_a_byte_order_mark", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.a());
       // EF BB BF is the UTF-8 byte order mark. The line also carries spaces around the equals
       // sign and a carriage return at its end, none of which may become part of the path.
       l.write_ini("\xEF\xBB\xBF[GENERAL]\r\nKvit10_Path = " + core.string() + "\r\n");
       return core;
     }},
    {"a_value_cut_at_its_first_invalid_byte", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.a());
       // FF never occurs in valid UTF-8, so the value ends just before it and what is left is
       // exactly the core's path. Kept whole, it would name a file that was not placed.
       l.name_core(core.string() + "\xFF/elsewhere");
       return core;
     }},
    {"an_empty_value_takes_the_install_folder", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.b());
       p.install(p.b(), p.xdg());
       l.name_core("");
       return core;
     }},
    {"a_missing_key_takes_the_install_folder", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.b());
       p.install(p.b(), p.xdg());
       // The key does appear, but under another section and with a path that was not placed; it
       // must count as missing from General for the install folder to be used.
       l.write_ini("[General]\nother=1\n[Other]\nkvit10_path=/nowhere/libtessel_driver.so\n");
       return core;
     }},
    {"the_first_configuration_folder_with_an_install_file", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       const fs::path core = place_core(p.b());
       place_core(p.a());
       p.install(p.b(), p.dir.path() / "second");
       p.install(p.a(), p.dir.path() / "third");
       // The first entry has no install file and the second is not an absolute path, so "second"
       // decides and leads to b. The core placed in a is a real one, so reading "third" instead
       // would bind the wrong module and fail the comparison.
       const std::string dirs = p.xdg().string() + ":relative:" + (p.dir.path() / "second").string() + ":" +
                                (p.dir.path() / "third").string();
       ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
       l.name_core("");
       return core;
     }},
    {"an_install_folder_without_a_core_driver", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       // The install file is found but its folder holds no core, so the case expects nothing to be
       // bound.
       p.install(p.empty(), p.xdg());
       l.name_core("");
       return fs::path();
     }},
    {"no_install_folder_never_looks_in_the_current_folder", "libkvit10.so",
     [](const loader_copy& l, const places& p) {
       place_core(p.a());
       // This changes the current folder of the whole process and is not undone. A bare file name
       // opened as a relative path would now reach the core in a.
       fs::current_path(p.a());
       l.name_core("");
       return fs::path();
     }},
};

// The text in what becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(table, lookup, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.what); });

// The host program's folder: a probe program copied beside a core driver --------------------------

// Runs the probe with extra environment entries; gives the module whose version text it got.
fs::path run_probe(const fs::path& probe, const loader_copy& loader, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Inherited values of these two variables are dropped, so only the entries a test passes can
    // steer the lookup. Finding the prefix at position 0 means the entry starts with it.
    if (entry.rfind("XDG_CONFIG_DIRS=", 0) != 0 && entry.rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(entry);
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not change from here until the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = probe.string();
  std::string argument = loader.file().string();
  char* argv[] = {program.data(), argument.data(), nullptr};

  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[512];
  // Reading ends when no write end of the pipe is open, which is why the parent closed its own
  // first. Draining before waitpid keeps a child with much output from blocking on a full pipe.
  // After a failed spawn nothing is read, and the empty text is reported below.
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  const std::size_t at = text.find("probe: version=");
  const std::size_t module = text.find(" module=", at);
  if (at == std::string::npos || module == std::string::npos) {
    ADD_FAILURE() << "probe said: " << text;
    return {};
  }
  // The 8 is the length of " module=". For "probe: version=1 module=/x.so" and a newline, module
  // is 16 and the newline is at 29, so 5 characters are taken from 24: "/x.so".
  return text.substr(module + 8, text.find('\n', module) - module - 8);
}

class host_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(places_.xdg());
    fs::create_directories(places_.empty());
    fs::create_directories(dir.path() / "host");
    fs::copy_file(TS_LOADER_PROBE, probe);
    // The empty path is what sends the loader through the install folder, the host's folder and
    // the linker's search.
    loader.name_core("");
  }
  std::string xdg() const { return "XDG_CONFIG_DIRS=" + places_.xdg().string(); }

  // Declared first because places_ and probe are initialized from it, in order of declaration.
  ts::test::temp_dir dir;
  places places_{dir};
  fs::path probe = dir.path() / "host" / "pos_program";
  loader_copy loader;
};

TEST_F(host_folder, gives_the_core_driver_when_no_install_folder_is_recorded) {
  const fs::path host_core = place_core(dir.path() / "host");
  EXPECT_TRUE(ts::test::same_file(run_probe(probe, loader, {xdg()}), host_core));
}

TEST_F(host_folder, yields_to_the_install_folder_whose_result_wins) {
  place_core(dir.path() / "host");
  const fs::path installed = place_core(places_.b());
  places_.install(places_.b(), places_.xdg());
  EXPECT_TRUE(ts::test::same_file(run_probe(probe, loader, {xdg()}), installed));
  // An install folder without a core driver fails the lookup, whatever the host folder holds.
  places_.install(places_.empty(), places_.xdg());
  // Each probe is a new process, so the core bound in the first run cannot carry over into this
  // one.
  EXPECT_TRUE(ts::test::same_file(run_probe(probe, loader, {xdg()}), loader.file()));
}

TEST_F(host_folder, without_either_the_bare_name_goes_through_the_dynamic_linkers_search) {
  const fs::path searched = place_core(places_.a());
  // No core is reachable yet, so the version text is the loader's own; this shows that the next
  // run succeeds through LD_LIBRARY_PATH alone. The dynamic linker reads that variable at program
  // start, so it has to be in the child's environment from the beginning.
  EXPECT_TRUE(ts::test::same_file(run_probe(probe, loader, {xdg()}), loader.file()));
  EXPECT_TRUE(
      ts::test::same_file(run_probe(probe, loader, {xdg(), "LD_LIBRARY_PATH=" + places_.a().string()}), searched));
}

}  // namespace
