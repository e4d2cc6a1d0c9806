#include "log/log_location.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(addin_log_location, the_base_is_xdg_config_home_else_home_and_an_empty_one_counts_as_unset) {
  struct case_ {
    const char* xdg;
    const char* home;
    const wchar_t* base;
  };
  const case_ cases[] = {
      {"/x/config", "/home/u", L"/x/config"},
      {nullptr, "/home/u", L"/home/u"},
      {"", "/home/u", L"/home/u"},
      {nullptr, nullptr, L""},
      {"", "", L""},
      {"/home/о'брайен", nullptr, L"/home/о'брайен"},
      // A relative value is no base: the XDG rules ignore it.
      {"config", "/home/u", L"/home/u"},
      {"./x/config", nullptr, L""},
      // Nor is a relative HOME: the log would follow the host's current folder.
      {nullptr, "home/u", L""},
      {"config", "./u", L""},
      {"/x/config", "home/u", L"/x/config"},
  };
  for (const case_& c : cases)
    EXPECT_EQ(log_base_from(c.xdg, c.home), c.base) << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
}

// Windows: a relative APPDATA is no base, as a relative XDG_CONFIG_HOME is none on Linux.
TEST(addin_log_location, only_a_drives_or_a_shares_folder_is_a_windows_base) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\Users\\u\\AppData\\Roaming", true},
      {L"d:/appdata", true},
      {L"\\\\server\\share", true},
      {L"AppData", false},
      {L"..\\AppData", false},
      {L"C:AppData", false},
      {L"\\AppData", false},
      {L"", false},
  };
  for (const auto& [folder, absolute] : cases) EXPECT_EQ(is_absolute_windows_folder(folder), absolute);
}

TEST(addin_log_location, the_folder_and_file_lie_below_the_base_and_nothing_below_no_base) {
  const auto linux_build = log_location_below(L"/home/u", L'/');
  ASSERT_TRUE(linux_build);
  EXPECT_EQ(linux_build->folder, "/home/u/Lirak/logs");
  EXPECT_EQ(linux_build->file, L"/home/u/Lirak/logs/kvitDOX.log");

  const auto windows_build = log_location_below(L"C:\\Users\\Пётр\\AppData\\Roaming", L'\\');
  ASSERT_TRUE(windows_build);
  EXPECT_EQ(windows_build->folder, "C:\\Users\\Пётр\\AppData\\Roaming\\Lirak\\logs");
  EXPECT_EQ(windows_build->file, L"C:\\Users\\Пётр\\AppData\\Roaming/Lirak/logs/kvitDOX.log");

  // Never under the filesystem root.
  EXPECT_FALSE(log_location_below(L"", L'/'));
}

}  // namespace
