// Through a copy of the loader bound to the fake core: every export passes its arguments and
// its result unchanged; the context initializer alone is the loader's own.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "loader_copy.h"

namespace {

using ts::test::loader_copy;
using ts::test::sample_arguments;

class forwarding : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LOADER(loader, libkvit_create)(&handle), 0); }
  ts::test::loader_over_fake bound;
  const loader_copy& loader = bound.loader;
  const ts::fake_core::control& fake = bound.fake;
  libkvit_handle handle = nullptr;
};

TEST_F(forwarding, every_export_passes_its_arguments_and_its_result_unchanged) {
  // The result the fake core is scripted to give, and how the call renders it.
  const std::map<std::string, std::pair<std::string, std::string>> results = {
      {"int", {"-7", "-7"}},        {"unsigned", {"7", "7"}},
      {"double", {"2.25", "2.25"}}, {"text", {"\"core text\"", "core text"}},
      {"none", {"", "none"}},
  };
  for (const auto& row : ts::test::bound_functions()) {
    const auto& [scripted, rendered] = results.at(row.kind);
    if (!scripted.empty()) {
      ASSERT_TRUE(fake.script("on " + row.name + " result " + scripted)) << row.name;
    }
    sample_arguments a;
    a.handle = handle;
    EXPECT_EQ(row.call(loader.address(row.name.c_str()), a), rendered) << row.name;
    const auto calls = fake.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), row.logged(a));
  }
}

TEST_F(forwarding, the_core_writes_into_the_callers_own_buffers) {
  ASSERT_TRUE(fake.script("on libkvit_get_device_list text \"COM1;COM2\""));
  wchar_t text[16] = {};
  EXPECT_EQ(LOADER(loader, libkvit_get_device_list)(handle, text, 16), 10);
  EXPECT_STREQ(text, L"COM1;COM2");

  ASSERT_TRUE(fake.script("on libkvit_query_data out 65540 datetime 2024 5 6 7 8 9 out 65541 bytes 0102"));
  EXPECT_EQ(LOADER(loader, libkvit_query_data)(handle), 0);
  int f[6] = {};
  LOADER(loader, libkvit_get_param_datetime)(handle, 65540, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  EXPECT_EQ(std::vector<int>(f, f + 6), (std::vector<int>{2024, 5, 6, 7, 8, 9}));
  unsigned char bytes[4] = {};
  EXPECT_EQ(LOADER(loader, libkvit_get_param_bytearray)(handle, 65541, bytes, 4), 2u);
  EXPECT_EQ(bytes[0] * 256 + bytes[1], 0x0102);
}

TEST_F(forwarding, the_context_initializer_answers_from_the_loader_and_reaches_no_core) {
  EXPECT_EQ(loader.init_library(), 1);
  EXPECT_TRUE(fake.calls("libkvit_init_library").empty());
  // The handle the core made is the one the caller holds.
  EXPECT_EQ(handle, reinterpret_cast<libkvit_handle>(0x1001));
  // Binding asks the core only its version, which a core answers without a task.
  const std::vector<std::string> calls = fake.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "libkvit_get_version_string()");
  EXPECT_EQ(calls[1], "libkvit_create(&0x0)");
}

}  // namespace
