// Without a core driver to bind, every export of a loader copy answers its fixed value, leaves
// its output arguments alone and calls nothing, the first call included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "loader_copy.h"

namespace {

using ts::test::loader_copy;
using ts::test::sample_arguments;

struct scenario {
  const char* what;
  const char* loader_name;
  std::function<void(const loader_copy&)> arrange;
};

void PrintTo(const scenario& c, std::ostream* out) { *out << c.what; }

class not_loaded : public ::testing::TestWithParam<scenario> {};

TEST_P(not_loaded, every_export_answers_its_value_for_no_core_driver) {
  loader_copy loader(GetParam().loader_name);
  GetParam().arrange(loader);
  ASSERT_TRUE(loader.open());
  const std::map<std::string, std::string> answers = {
      {"int", "-1"}, {"unsigned", "4294967295"}, {"double", "-1"}, {"text", "0.0.0.1"}, {"none", "none"}};
  for (const auto& row : ts::test::bound_functions()) {
    sample_arguments a;
    EXPECT_EQ(row.call(loader.address(row.name.c_str()), a), answers.at(row.kind)) << row.name;
    EXPECT_TRUE(a.outputs_untouched()) << row.name;
  }
  EXPECT_EQ(loader.init_library(), 0);
  EXPECT_TRUE(ts::test::same_file(loader.version_module(), loader.file()));
}

const scenario scenarios[] = {
    {"no_settings_file", "libkvit10.so", [](const loader_copy&) {}},
    {"a_path_that_does_not_load", "libkvit10.so",
     [](const loader_copy& l) { l.name_core((l.folder() / "absent" / "libtessel_driver.so").string()); }},
    {"a_core_without_a_guaranteed_function", "libkvit10.so",
     [](const loader_copy& l) { l.name_core(TS_FAKE_CORE_NO_LOG); }},
    {"the_loader_itself", "libkvit10.so", [](const loader_copy& l) { l.name_core(l.file().string()); }},
    {"a_link_to_the_loader", "libkvit10.so",
     [](const loader_copy& l) {
       std::filesystem::create_symlink(l.file(), l.folder() / "core.so");
       l.name_core("core.so");
     }},
    {"the_loader_under_the_cores_name", "libtessel_driver.so",
     [](const loader_copy& l) { l.name_core(l.folder().string() + "/"); }},
};

INSTANTIATE_TEST_SUITE_P(table, not_loaded, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(not_loaded_settings, no_settings_file_is_created) {
  loader_copy loader;
  ASSERT_TRUE(loader.open());
  EXPECT_EQ(loader.init_library(), 0);
  EXPECT_FALSE(std::filesystem::exists(loader.folder() / "kvit10.ini"));
}

TEST(missing_optional_function, answers_alone_while_every_other_export_forwards) {
  ts::test::loader_over_fake bound(TS_FAKE_CORE_NO_POWEROFF);
  const loader_copy& loader = bound.loader;
  const ts::fake_core::control& fake = bound.fake;
  libkvit_handle handle = nullptr;
  ASSERT_EQ(LOADER(loader, libkvit_create)(&handle), 0);
  EXPECT_EQ(LOADER(loader, libkvit_device_poweroff)(handle), -1);
  ASSERT_TRUE(fake.script("on libkvit_device_reboot result 9"));
  EXPECT_EQ(LOADER(loader, libkvit_device_reboot)(handle), 9);
  EXPECT_EQ(loader.init_library(), 1);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"libkvit_get_version_string()", "libkvit_create(&0x0)",
                                                    "libkvit_device_reboot(0x1001)"}));
}

}  // namespace

// Two loaders whose settings name each other bind nothing: every call answers at once, as with
// no core driver, instead of passing round the pair for ever. The calls run in a child with an
// alarm, so a loop fails the case instead of holding the run.
TEST(loader_chain, two_loaders_naming_each_other_bind_nothing_and_answer_at_once) {
  loader_copy first;
  loader_copy second;
  first.name_core(second.file().string());
  second.name_core(first.file().string());
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  EXPECT_EXIT(
      {
        ::alarm(20);
        libkvit_handle handle = nullptr;
        const bool answered = LOADER(first, libkvit_create)(&handle) == -1 && handle == nullptr &&
                              first.init_library() == 0 && second.init_library() == 0 &&
                              std::string(LOADER(second, libkvit_get_version_string)()) == "0.0.0.1";
        std::exit(answered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A loader that names another loader, which binds the core driver, forwards through both.
TEST(loader_chain, a_loader_naming_a_loader_of_the_core_forwards_through_both) {
  ts::fake_core::control fake(TS_FAKE_CORE);
  ASSERT_TRUE(fake.loaded());
  fake.reset();
  loader_copy first;
  loader_copy second;
  first.name_core(second.file().string());
  second.name_core(TS_FAKE_CORE);
  ASSERT_TRUE(first.open());
  libkvit_handle handle = nullptr;
  EXPECT_EQ(LOADER(first, libkvit_create)(&handle), 0);
  EXPECT_EQ(handle, reinterpret_cast<libkvit_handle>(0x1001));
  EXPECT_EQ(first.init_library(), 1);
  EXPECT_EQ(fake.calls("libkvit_create"), (std::vector<std::string>{"libkvit_create(&0x0)"}));
}
