// The run-time binder and the interface wrapper in their Windows forms: LoadLibraryW and
// GetProcAddress, the message that names the first library missing from a folder, and the
// wrapper without the initializer-list overload. This program's folder holds the fake core
// driver and the Qt stand-ins, as a till's does.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "binder/kvit_lib.h"
#include "case_folder.h"
#include "fake_core/fake_core_control.h"
#include "text/conversions.h"
#include "wrapper/kvit.h"

namespace {

using Protocol::Kvit::Kvit;
using Protocol::Kvit::KvitLib;
using namespace ts::windows_test;

template <typename T, typename = void>
struct has_list_overload : std::false_type {};
template <typename T>
struct has_list_overload<
    T, std::void_t<decltype(static_cast<void (T::*)(int, const std::initializer_list<unsigned char>&)>(&T::setParam))>>
    : std::true_type {};
static_assert(!has_list_overload<Kvit>::value, "the Windows wrapper has no initializer-list overload of setParam");

const std::string advice =
    ". Проверьте наличие основной поставки драйвера оборудования Лирак-03Ф на Вашем компьютере. Скачать драйвер "
    "можно по ссылке: ";

std::string failure_of(const std::wstring& path) {
  try {
    KvitLib lib(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(bound)";
}

// First of the binder's cases: once a library of the core driver's name is loaded, the bare name
// that the empty path ends with finds that one.
TEST(windows_binder, the_empty_path_finds_the_core_driver_beside_the_program) {
  remove_install_dir();
  KvitLib lib(L"");
  wchar_t file[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(static_cast<HMODULE>(lib.module()), file, MAX_PATH);
  EXPECT_EQ(std::wstring(file), own_folder() + L"\\tessel_driver.dll");
}

TEST(windows_binder, names_the_first_library_missing_from_the_folder) {
  case_folder folder(L"binder-missing");
  EXPECT_EQ(failure_of(folder.path + L"\\"), "Не найдена библиотека Qt5Core.dll" + advice);
  for (const wchar_t* qt : {L"Qt5Core.dll", L"Qt5Network.dll"})
    case_folder::copy(own_folder() + L"\\" + qt, folder.path);
  EXPECT_EQ(failure_of(folder.path), "Не найдена библиотека Qt5Gui.dll" + advice) << "a folder without its separator";
  for (const wchar_t* qt : {L"Qt5Gui.dll", L"Qt5Widgets.dll"})
    case_folder::copy(own_folder() + L"\\" + qt, folder.path);
  EXPECT_EQ(failure_of(folder.path + L"\\"), "Не найдена библиотека tessel_driver.dll" + advice);
  EXPECT_EQ(failure_of(folder.path + L"\\tessel_driver.dll"), "Не найдена библиотека Qt5Core.dll" + advice)
      << "a file that does not load: the probes join the file's own path";
}

TEST(windows_binder, binds_by_name_and_names_the_first_missing_guaranteed_function) {
  KvitLib lib(from_build(TS_FAKE_CORE));
  EXPECT_NE(lib.module(), nullptr);
  EXPECT_NE(lib.functions().libkvit_device_poweroff, nullptr);
  EXPECT_NE(lib.functions().libkvit_copy_log_file, nullptr);
  EXPECT_EQ(failure_of(from_build(TS_FAKE_CORE_NO_LOG)), "method libkvit_log_write() not found");
}

TEST(windows_wrapper, a_method_over_a_missing_function_throws_and_calls_nothing) {
  const ts::fake_core::control fake(narrow(from_build(TS_FAKE_CORE_NO_POWEROFF)));
  ASSERT_TRUE(fake.loaded());
  fake.reset();
  Kvit kvit(from_build(TS_FAKE_CORE_NO_POWEROFF));
  try {
    kvit.devicePoweroff();
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "method libkvit_device_poweroff() not found");
  }
  EXPECT_EQ(fake.calls("libkvit_device_poweroff").size(), 0u);
  // Wide texts are UTF-16 on Windows: a text beyond the first plane crosses as its pair.
  kvit.setParam(65536, std::wstring(L"Чек \U0001F600"));
  const std::vector<std::string> set = fake.calls("libkvit_set_param_str");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NE(set[0].find("\"Чек \xF0\x9F\x98\x80\""), std::string::npos) << set[0];
  EXPECT_EQ(kvit.getParamString(65536), L"Чек \U0001F600");
}

}  // namespace
