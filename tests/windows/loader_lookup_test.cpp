// kvit10.dll as a point-of-sale program meets it on Windows: the program loads the loader from
// its own folder, and the loader finds the core driver on the first call, by its kvit10.ini, the
// program's folder or the install folder of the registry, with the four Qt libraries beside it.
// Each case runs in a folder and a process of its own (the loader binds once per process).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_folder.h"
#include "libkvit.h"

namespace {

using namespace ts::windows_test;

const wchar_t* const qt_names[] = {L"Qt5Core.dll", L"Qt5Network.dll", L"Qt5Gui.dll", L"Qt5Widgets.dll"};

std::wstring loader_file() { return from_build(TS_KVIT10); }
std::wstring qt_file(const wchar_t* name) { return from_build(TS_QT_STANDINS) + L"\\" + name; }

// A folder with the Qt libraries and the core driver `core` (a fake core's file) under the core
// driver's name.
void put_core(const std::wstring& folder, const char* core = TS_FAKE_CORE) {
  for (const wchar_t* qt : qt_names) case_folder::copy(qt_file(qt), folder);
  case_folder::copy(from_build(core), folder, L"tessel_driver.dll");
}

void write_settings(const std::wstring& folder, const std::string& text) {
  case_folder::write(folder + L"\\kvit10.ini", text);
}

// How a settings file is saved: UTF-8 as written, or UTF-16 (Notepad's "Unicode") of either byte
// order, with or without the byte-order mark.
enum class ini_form { utf8, utf16le_mark, utf16be_mark, utf16le, utf16be };

std::string saved_as(const std::string& utf8, ini_form form) {
  if (form == ini_form::utf8) return utf8;
  const bool little = form == ini_form::utf16le_mark || form == ini_form::utf16le;
  std::wstring units = wide(utf8);
  if (form == ini_form::utf16le_mark || form == ini_form::utf16be_mark) units.insert(units.begin(), 0xFEFF);
  std::string bytes;
  for (const wchar_t u : units) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>((u >> 8) & 0xFF);
    bytes += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return bytes;
}

// The install folder as an expandable value (REG_EXPAND_SZ), its variables left for the reader.
void set_expandable_install_dir(const std::wstring& value) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tessel\\Drivers\\1.0\\KKT", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(
      ::RegSetValueExW(key, L"INSTALL_DIR", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes),
      ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// A case's name for the test's, from the folder it runs in.
std::string case_name(const wchar_t* folder) {
  std::string name = narrow(folder);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The program (this test program) and the loader in a fresh folder.
struct till {
  explicit till(const std::wstring& name) : folder(name) {
    case_folder::copy(self_path(), folder.path, L"till.exe");
    folder.copy_in(loader_file());
  }
  std::wstring program() const { return folder.path + L"\\till.exe"; }
  run_result run(const std::string& test, std::vector<std::pair<std::string, std::string>> variables = {}) const {
    variables.emplace_back("TS_QT_STANDIN_LOG", narrow(folder.path + L"\\qt-loads.txt"));
    return run_case(program(), test, variables);
  }
  case_folder folder;
};

class loader_lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (in_case_folder()) GTEST_SKIP() << "started by its case";
    remove_install_dir();
  }
  void TearDown() override { remove_install_dir(); }
};

TEST_F(loader_lookup, without_settings_every_function_answers_not_loaded_and_writes_nothing) {
  till t(L"no-settings");
  put_core(t.folder.path);  // a core driver beside the program is not looked for without settings
  const std::vector<std::wstring> before = listing(t.folder.path);
  TS_EXPECT_CASE_PASSES(t.run("not_loaded"));
  std::vector<std::wstring> after = listing(t.folder.path);
  after.erase(std::remove(after.begin(), after.end(), L"case-output.txt"), after.end());
  EXPECT_EQ(after, before) << "no file was made";
}

// Settings that lead to a core driver: the program loads it, and the Qt libraries of its folder
// before it, each once, in their order.
struct lookup {
  const wchar_t* folder;
  const wchar_t* core_in;  // a folder of the case's, or "" for the program's own
  const char* settings;    // "{core}" stands for the core driver's folder
  bool registry;           // the registry's install folder names the core driver's folder
  ini_form form = ini_form::utf8;
};

class loader_finds : public loader_lookup, public ::testing::WithParamInterface<lookup> {};

TEST_P(loader_finds, the_core_driver_with_the_qt_libraries_of_its_folder) {
  const lookup& c = GetParam();
  till t(c.folder);
  const std::wstring core = *c.core_in == 0 ? t.folder.path : t.folder.sub(c.core_in);
  put_core(core);
  std::string settings = c.settings;
  const std::size_t at = settings.find("{core}");
  if (at != std::string::npos) settings.replace(at, 6, narrow(core));
  write_settings(t.folder.path, saved_as(settings, c.form));
  if (c.registry) set_install_dir(core);
  TS_EXPECT_CASE_PASSES(t.run("loaded_from", {{"TS_EXPECT_FROM", narrow(core)}}));
}

INSTANTIATE_TEST_SUITE_P(
    table, loader_finds,
    ::testing::Values(
        // A folder with its separator: the four Qt libraries of it, then its core driver.
        lookup{L"folder-setting", L"Драйверы", "[General]\r\nkvit10_path={core}\\\r\n", false},
        // A file: the Qt libraries of its folder first; a byte-order mark, names in another case.
        lookup{L"file-setting", L"drivers", "\xEF\xBB\xBF[general]\nKVIT10_PATH={core}\\tessel_driver.dll\n", false},
        // Empty: the program's folder, with no install folder in the registry.
        lookup{L"empty-path-program", L"", "[General]\nkvit10_path=\n", false},
        // Empty: the install folder of the registry.
        lookup{L"empty-path-registry", L"Program Files Lirak", "[General]\nkvit10_path=\n", true},
        // A value that is not UTF-8 is cut at its first invalid byte.
        lookup{L"invalid-utf8", L"drivers", "[General]\nkvit10_path={core}\\\xFF\xFEjunk\n", false},
        // A relative path is the loader's folder's.
        lookup{L"relative", L"drivers", "[General]\nkvit10_path=drivers\\\n", false},
        // Saved in UTF-16, of either byte order, with or without its mark: read as UTF-8 would be
        // (a core beside the program, which these files do not name, would be bound otherwise).
        lookup{L"utf16-le-mark", L"Драйверы", "[General]\r\nkvit10_path={core}\\\r\n", false, ini_form::utf16le_mark},
        lookup{L"utf16-be-mark", L"drivers", "[General]\r\nkvit10_path={core}\\\r\n", false, ini_form::utf16be_mark},
        lookup{L"utf16-le", L"drivers", "[General]\r\nkvit10_path={core}\\\r\n", false, ini_form::utf16le},
        lookup{L"utf16-be", L"drivers", "[General]\r\nkvit10_path={core}\\\r\n", false, ini_form::utf16be}),
    [](const auto& info) { return case_name(info.param.folder); });

TEST_F(loader_lookup, an_install_folder_without_the_driver_fails_even_beside_a_working_one) {
  till t(L"empty-path-registry-empty");
  put_core(t.folder.path);
  write_settings(t.folder.path, "[General]\nkvit10_path=\n");
  install_dir registry(t.folder.sub(L"empty"));
  TS_EXPECT_CASE_PASSES(t.run("not_loaded"));
}

// With an empty path and no install folder, only the program's own folder is looked in, by the
// full path: a core driver (and Qt libraries) in a PATH folder is never loaded by its bare name.
TEST_F(loader_lookup, an_empty_path_never_loads_a_core_driver_from_a_path_folder) {
  till t(L"empty-path-planted");
  const std::wstring planted = t.folder.sub(L"planted");
  put_core(planted);
  write_settings(t.folder.path, "[General]\nkvit10_path=\n");
  const char* path = std::getenv("PATH");
  TS_EXPECT_CASE_PASSES(
      t.run("not_loaded", {{"PATH", narrow(planted) + (path != nullptr ? ";" + std::string(path) : "")}}));
}

// An install folder recorded as REG_EXPAND_SZ names its folder through variables: expanded.
TEST_F(loader_lookup, an_expandable_install_folder_is_expanded) {
  till t(L"empty-path-expand");
  const std::wstring core = t.folder.sub(L"Program Files Lirak");
  put_core(core);
  write_settings(t.folder.path, "[General]\nkvit10_path=\n");
  set_expandable_install_dir(L"%TS_TILL_HOME%\\Program Files Lirak");
  TS_EXPECT_CASE_PASSES(
      t.run("loaded_from", {{"TS_EXPECT_FROM", narrow(core)}, {"TS_TILL_HOME", narrow(t.folder.path)}}));
}

// A loader whose folder's path is longer than the classic 259 characters reads its own settings,
// never those of an ancestor folder, which here name a decoy core driver. (The program stays in
// a short folder: wine starts no program from a longer path.)
TEST_F(loader_lookup, in_a_folder_of_a_long_path_the_loader_reads_its_own_settings) {
  till t(L"long-path");
  const std::wstring decoy = t.folder.sub(L"decoy");
  put_core(decoy, TS_FAKE_CORE_NO_POWEROFF);
  std::wstring deep = t.folder.path;
  while (deep.size() < 300) deep += L"\\" + std::wstring(60, L'd');
  const std::wstring drivers = deep + L"\\drivers";
  ASSERT_TRUE(case_folder::make_path(drivers)) << narrow(drivers);
  case_folder::copy(loader_file(), deep);
  // Every ancestor a cut name could lead to names the decoy.
  for (std::wstring up = deep; up.size() > t.folder.path.size();) {
    up = folder_of(up);
    write_settings(up, "[General]\nkvit10_path=" + narrow(decoy) + "\\\n");
  }
  put_core(drivers);
  write_settings(deep, "[General]\nkvit10_path=drivers\\\n");
  TS_EXPECT_CASE_PASSES(
      t.run("loaded_from", {{"TS_EXPECT_FROM", narrow(drivers)}, {"TS_LOADER_FILE", narrow(deep + L"\\kvit10.dll")}}));
}

TEST_F(loader_lookup, under_another_name_the_loader_reads_the_settings_of_the_programs_folder) {
  till t(L"other-name");
  const std::wstring drivers = t.folder.sub(L"drivers");
  put_core(drivers);
  write_settings(t.folder.path, "[General]\nkvit10_path=" + narrow(drivers) + "\\\n");
  // Beside the renamed loader, settings that name nothing.
  const std::wstring lib = t.folder.sub(L"lib");
  case_folder::copy(loader_file(), lib, L"pos_kvit.dll");
  write_settings(lib, "[General]\nkvit10_path=" + narrow(t.folder.sub(L"nothing")) + "\\\n");
  TS_EXPECT_CASE_PASSES(
      t.run("loaded_from", {{"TS_EXPECT_FROM", narrow(drivers)}, {"TS_LOADER_FILE", narrow(lib + L"\\pos_kvit.dll")}}));
}

// A till installed in a folder named in Cyrillic letters, as a Russian user names one: the loader
// finds its settings there and the core driver their relative path names.
TEST_F(loader_lookup, in_a_folder_of_cyrillic_letters_the_loader_reads_its_settings) {
  till t(L"Касса Ёлкина");
  const std::wstring drivers = t.folder.sub(L"драйвер");
  put_core(drivers);
  write_settings(t.folder.path, "[General]\nkvit10_path=драйвер\\\n");
  TS_EXPECT_CASE_PASSES(t.run("loaded_from", {{"TS_EXPECT_FROM", narrow(drivers)}}));
}

TEST_F(loader_lookup, after_destroy_an_edited_path_takes_effect_on_the_next_call) {
  till t(L"rebind");
  const std::wstring first = t.folder.sub(L"first");
  const std::wstring second = t.folder.sub(L"second");
  put_core(first);
  put_core(second, TS_FAKE_CORE_NO_POWEROFF);
  write_settings(t.folder.path, "[General]\nkvit10_path=" + narrow(first) + "\\\n");
  TS_EXPECT_CASE_PASSES(
      t.run("rebinds_after_destroy", {{"TS_SECOND_SETTINGS", "[General]\nkvit10_path=" + narrow(second) + "\\\n"}}));
}

// Bad input: each ends not loaded, with the not-loaded answers, neither crashing nor hanging.
struct bad_input {
  const char* what;
  const wchar_t* folder;
};

class loader_bad_input : public loader_lookup, public ::testing::WithParamInterface<bad_input> {};

TEST_P(loader_bad_input, ends_not_loaded) {
  const bad_input& c = GetParam();
  till t(c.folder);
  const std::wstring drivers = t.folder.sub(L"drivers");
  const std::string name = c.what;
  std::string settings = "[General]\nkvit10_path=" + narrow(drivers) + "\\\n";
  if (name == "a folder without the driver") {
    for (const wchar_t* qt : qt_names) case_folder::copy(qt_file(qt), drivers);
  } else if (name == "a truncated core driver") {
    for (const wchar_t* qt : qt_names) case_folder::copy(qt_file(qt), drivers);
    case_folder::write(drivers + L"\\tessel_driver.dll", read_file(from_build(TS_FAKE_CORE)).substr(0, 1500));
  } else if (name == "a core driver without a guaranteed function") {
    put_core(drivers, TS_FAKE_CORE_NO_LOG);
  } else if (name == "a registry value longer than its buffer") {
    put_core(drivers);
    settings = "[General]\nkvit10_path=\n";
    set_install_dir(drivers + L"\\" + std::wstring(1100, L'x'));
  } else if (name == "the loader itself as the core driver") {
    settings = "[General]\nkvit10_path=" + narrow(t.folder.path) + "\\kvit10.dll\n";
  }
  write_settings(t.folder.path, settings);
  TS_EXPECT_CASE_PASSES(t.run("not_loaded"));
}

INSTANTIATE_TEST_SUITE_P(table, loader_bad_input,
                         ::testing::Values(bad_input{"a folder without the driver", L"bad-no-driver"},
                                           bad_input{"a truncated core driver", L"bad-truncated"},
                                           bad_input{"a core driver without a guaranteed function", L"bad-no-log"},
                                           bad_input{"a registry value longer than its buffer", L"bad-registry"},
                                           bad_input{"the loader itself as the core driver", L"bad-itself"}),
                         [](const auto& info) { return case_name(info.param.folder); });

// The cases themselves, in the folder their case made. The program loads the loader from its
// own folder (or the file TS_LOADER_FILE names) as a till does, and calls it by name.

struct loader {
  loader() {
    const char* file = std::getenv("TS_LOADER_FILE");
    module = ::LoadLibraryW(file != nullptr ? wide(file).c_str() : (own_folder() + L"\\kvit10.dll").c_str());
  }
  template <typename F>
  F function(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  }
#define TS_LOADER_FUNCTION(name) function<decltype(&::name)>(#name)
  HMODULE module;
};

TEST(in_folder, not_loaded) {
  TS_ONLY_IN_CASE_FOLDER();
  const loader l;
  ASSERT_NE(l.module, nullptr);
  const auto version = l.TS_LOADER_FUNCTION(libkvit_get_version_string);
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "0.0.0.1");
  // The loader's own answer to the initializer: whether it bound a core driver.
  const auto init =
      reinterpret_cast<int (*)(void*)>(reinterpret_cast<void*>(::GetProcAddress(l.module, "libkvit_init_library")));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(nullptr), 0);
  libkvit_handle handle = reinterpret_cast<libkvit_handle>(0x5A5A);
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_create)(&handle), -1);
  EXPECT_EQ(handle, reinterpret_cast<libkvit_handle>(0x5A5A)) << "the handle variable is left alone";
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_open)(handle), -1);
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_get_param_double)(handle, 65536), -1.0);
  l.TS_LOADER_FUNCTION(libkvit_set_param_int)(handle, 65536, 7);
  int year = 11, month = 12, day = 13, hour = 14, minute = 15, second = 16;
  l.TS_LOADER_FUNCTION(libkvit_get_param_datetime)(handle, 65536, &year, &month, &day, &hour, &minute, &second);
  EXPECT_EQ(year + month + day + hour + minute + second, 11 + 12 + 13 + 14 + 15 + 16) << "output fields untouched";
  wchar_t text[8] = L"abc";
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_error_description)(handle, text, 8), -1);
  EXPECT_EQ(std::wstring(text), L"abc");
  l.TS_LOADER_FUNCTION(libkvit_destroy)(&handle);
  EXPECT_STREQ(version(), "0.0.0.1") << "a destroy while not loaded changes nothing";
}

TEST(in_folder, loaded_from) {
  TS_ONLY_IN_CASE_FOLDER();
  const std::wstring expected = ::_wgetenv(L"TS_EXPECT_FROM");
  const loader l;
  ASSERT_NE(l.module, nullptr);
  const auto init =
      reinterpret_cast<int (*)(void*)>(reinterpret_cast<void*>(::GetProcAddress(l.module, "libkvit_init_library")));
  EXPECT_EQ(init(nullptr), 1);
  EXPECT_STREQ(l.TS_LOADER_FUNCTION(libkvit_get_version_string)(), "fake-core 1.0");
  ASSERT_NE(::GetModuleHandleW(L"tessel_driver.dll"), nullptr);
  EXPECT_EQ(narrow(folder_of(module_path(::GetModuleHandleW(L"tessel_driver.dll")))), narrow(expected));
  // The four Qt libraries, each once, from the core driver's folder, in their order.
  std::vector<std::string> loads;
  const std::string log = read_file(own_folder() + L"\\qt-loads.txt");
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find('\n', at);
    loads.push_back(log.substr(at, end - at));
    at = end == std::string::npos ? log.size() : end + 1;
  }
  std::vector<std::string> in_order;
  for (const wchar_t* qt : qt_names) in_order.push_back(narrow(expected + L"\\" + qt));
  EXPECT_EQ(loads, in_order);
  // Calls go through to the core driver.
  libkvit_handle handle = nullptr;
  ASSERT_EQ(l.TS_LOADER_FUNCTION(libkvit_create)(&handle), 0);
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_open)(handle), 0);
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_is_opened)(handle), 1);
}

TEST(in_folder, rebinds_after_destroy) {
  TS_ONLY_IN_CASE_FOLDER();
  const loader l;
  ASSERT_NE(l.module, nullptr);
  const auto version = l.TS_LOADER_FUNCTION(libkvit_get_version_string);
  const auto poweroff = l.TS_LOADER_FUNCTION(libkvit_device_poweroff);
  EXPECT_STREQ(version(), "fake-core 1.0");
  libkvit_handle handle = nullptr;
  ASSERT_EQ(l.TS_LOADER_FUNCTION(libkvit_create)(&handle), 0);
  EXPECT_EQ(poweroff(handle), 0) << "the first core driver has the function";
  // Edited while bound: nothing changes until the destroy.
  case_folder::write(own_folder() + L"\\kvit10.ini", std::getenv("TS_SECOND_SETTINGS"));
  EXPECT_EQ(poweroff(handle), 0);
  l.TS_LOADER_FUNCTION(libkvit_destroy)(&handle);
  EXPECT_STREQ(version(), "fake-core 1.0") << "the second core driver's answer";
  EXPECT_EQ(poweroff(handle), -1) << "the second core driver lacks it";
  libkvit_handle again = nullptr;
  EXPECT_EQ(l.TS_LOADER_FUNCTION(libkvit_create)(&again), 0);
}

}  // namespace
