// The run-time binder over libraries that lack functions, over the program's own symbols, and
// the lookup of the core driver in folders and in the install folder. This program has none of
// the interface's functions itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "binder/ini_file.h"
#include "binder/kvit_lib.h"
#include "support/temp_dir.h"
#include "text/conversions.h"

namespace {

using Protocol::Kvit::KvitLib;
using Protocol::Kvit::wstr;

std::wstring wide(const std::string& path) { return wstr(path); }

// The binder's failure text for `path`, or "" when it binds.
std::string binding_failure(const std::wstring& path) {
  try {
    KvitLib lib(path);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

TEST(binder, fills_every_slot_from_a_library_named_by_path) {
  testing::internal::CaptureStdout();
  KvitLib lib(wide(TS_FAKE_CORE));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "doLoadLibrary - " TS_FAKE_CORE "\nloadMethods\n");
  ASSERT_NE(lib.module(), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(lib.functions().libkvit_open), ::dlsym(lib.module(), "libkvit_open"));
  EXPECT_NE(lib.functions().libkvit_create_with_id, nullptr);
  EXPECT_NE(lib.functions().libkvit_device_poweroff, nullptr);
  EXPECT_STREQ(lib.functions().libkvit_get_version_string(), "fake-core 1.0");
}

TEST(binder, leaves_the_slot_of_a_missing_optional_function_empty) {
  KvitLib lib(wide(TS_FAKE_CORE_NO_CREATE_WITH_ID));
  EXPECT_EQ(lib.functions().libkvit_create_with_id, nullptr);
  EXPECT_NE(lib.functions().libkvit_create, nullptr);
  EXPECT_NE(lib.functions().libkvit_copy_log_file, nullptr);
}

TEST(binder, names_the_first_missing_guaranteed_function) {
  EXPECT_EQ(binding_failure(wide(TS_FAKE_CORE_NO_LOG)), "method libkvit_log_write() not found");
}

TEST(binder, gives_the_dynamic_loaders_text_for_a_library_that_does_not_load) {
  const std::string missing = binding_failure(L"/nonexistent/libtessel_driver.so");
  EXPECT_NE(missing.find("/nonexistent/libtessel_driver.so"), std::string::npos) << missing;
  // Every symbol is resolved at binding, not at the first call.
  const std::string unresolved = binding_failure(wide(TS_UNRESOLVED_CORE));
  EXPECT_NE(unresolved.find("absent_function"), std::string::npos) << unresolved;
}

TEST(binder, binds_the_global_scope_for_the_empty_path) {
  EXPECT_EQ(binding_failure(L""), "method libkvit_get_version_string() not found");
  // A library loaded with global visibility lends the program its functions.
  ASSERT_NE(::dlopen(TS_FAKE_CORE, RTLD_NOW | RTLD_GLOBAL), nullptr) << ::dlerror();
  KvitLib lib(L"");
  EXPECT_STREQ(lib.functions().libkvit_get_version_string(), "fake-core 1.0");
  EXPECT_EQ(reinterpret_cast<void*>(lib.functions().libkvit_open), ::dlsym(RTLD_DEFAULT, "libkvit_open"));
}

// The lookup of the core driver ----------------------------------------------------------------

class core_lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(with_core() / "sub");
    std::filesystem::copy_file(TS_FAKE_CORE, with_core() / "libtessel_driver.so");
    std::filesystem::create_directories(empty());
  }
  std::filesystem::path with_core() const { return dir.path() / "with core"; }
  std::filesystem::path empty() const { return dir.path() / "empty"; }
  std::string failure_of(const std::filesystem::path& path) const {
    try {
      KvitLib::loadLibraryFrom(wide(path.string()));
      return "";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }
  ts::test::temp_dir dir;
};

TEST_F(core_lookup, loads_a_file_or_the_core_driver_in_a_folder) {
  const std::wstring core = wide((with_core() / "libtessel_driver.so").string());
  EXPECT_EQ(KvitLib::loadLibraryFrom(core), core);
  EXPECT_EQ(KvitLib::loadLibraryFrom(wide(with_core().string() + "/")), core);
  EXPECT_EQ(KvitLib::loadLibraryFrom(wide(with_core().string())), core);
}

TEST_F(core_lookup, names_the_missing_core_driver) {
  const std::string message = KvitLib::missingLibraryMessage("libtessel_driver.so");
  EXPECT_EQ(message.rfind("Не найдена библиотека libtessel_driver.so. Проверьте наличие основной поставки драйвера "
                          "оборудования Лирак-03Ф на Вашем компьютере. Скачать драйвер можно по ссылке: ",
                          0),
            0u)
      << message;
  EXPECT_EQ(failure_of(empty().string() + "/"), message);
  // A file that does not load is probed as a folder, which holds no core driver either.
  EXPECT_EQ(failure_of(with_core() / "sub" / "absent.so"), message);
}

TEST_F(core_lookup, reads_the_install_folder_from_the_first_configuration_folder_that_holds_it) {
  auto install_file = [&](const std::string& folder, const std::string& text) {
    const auto path = dir.path() / folder / "Tessel" / "Drivers" / "1.0";
    std::filesystem::create_directories(path);
    std::ofstream(path / "KKT.ini") << text;
  };
  install_file("first", "INSTALL_DIR=/opt/first\n");
  install_file("second", "INSTALL_DIR=/opt/second\n");
  install_file("no key", "[Other]\nINSTALL_DIR=/opt/other\n");
  // A relative folder lies beside the file, never below the current folder.
  install_file("lib", "INSTALL_DIR=lib\n");
  install_file("dot", "INSTALL_DIR=.\n");
  install_file("up", "INSTALL_DIR=../x\n");
  const std::string d = dir.str();
  const std::wstring ini_folder = L"/Tessel/Drivers/1.0/";
  struct {
    std::string dirs;
    std::wstring folder;
  } cases[] = {
      {d + "/first:" + d + "/second", L"/opt/first"},
      {d + "/missing::relative:" + d + "/second", L"/opt/second"},
      {d + "/no key:" + d + "/first", L""},  // the file is there, the value is not
      {d + "/missing", L""},
      {d + "/lib", Protocol::Kvit::wstr(d) + L"/lib" + ini_folder + L"lib"},
      {d + "/dot", Protocol::Kvit::wstr(d) + L"/dot" + ini_folder + L"."},
      {d + "/up", Protocol::Kvit::wstr(d) + L"/up" + ini_folder + L"../x"},
  };
  for (const auto& c : cases) {
    ::setenv("XDG_CONFIG_DIRS", c.dirs.c_str(), 1);
    EXPECT_EQ(KvitLib::installFolder(), c.folder) << c.dirs;
  }
  ::unsetenv("XDG_CONFIG_DIRS");
}

// A file saved in UTF-16 (Notepad's "Unicode"), either byte order, with or without its mark,
// reads as its UTF-8 form would; a value of letters beyond ASCII crosses whole.
TEST_F(core_lookup, reads_an_ini_file_in_utf16_of_either_byte_order) {
  const std::u16string text = u"[General]\r\nkvit10_path=C:\\Кассы\\драйвер\\\r\n";
  const auto encoded = [&](bool little, bool mark) {
    std::string bytes;
    const auto unit = [&](char16_t u) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    };
    if (mark) unit(0xFEFF);
    for (const char16_t u : text) unit(u);
    return bytes;
  };
  const auto file = dir.path() / "kvit10.ini";
  for (const bool little : {true, false}) {
    for (const bool mark : {true, false}) {
      SCOPED_TRACE(std::string(little ? "LE" : "BE") + (mark ? " with its mark" : " without a mark"));
      std::ofstream(file, std::ios::binary | std::ios::trunc) << encoded(little, mark);
      const Protocol::Kvit::IniValue read = Protocol::Kvit::readIniValue(file.string(), "General", "kvit10_path");
      EXPECT_TRUE(read.fileRead);
      EXPECT_EQ(read.value, "C:\\Кассы\\драйвер\\");
    }
  }
}

// A value the lookup passes over is named in the trace, with where it stands.
TEST_F(core_lookup, tells_in_its_trace_why_no_install_folder_was_found) {
  const auto path = dir.path() / "general" / "Tessel" / "Drivers" / "1.0";
  std::filesystem::create_directories(path);
  std::ofstream(path / "KKT.ini") << "[General]\nINSTALL_DIR=/opt/general\n";
  const std::string d = dir.str();
  struct {
    std::string dirs;
    std::string trace;
  } cases[] = {
      {d + "/general",
       "installFolder - " + d +
           "/general/Tessel/Drivers/1.0/KKT.ini holds no INSTALL_DIR before its first section (it stands under "
           "[General], where it is not read)\n"},
      {d + "/missing:relative", "installFolder - no Tessel/Drivers/1.0/KKT.ini in the folders of XDG_CONFIG_DIRS (" +
                                    d + "/missing:relative)\n"},
  };
  for (const auto& c : cases) {
    ::setenv("XDG_CONFIG_DIRS", c.dirs.c_str(), 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(KvitLib::installFolder(), L"") << c.dirs;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.trace);
  }
  ::unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
