// libkvit_destroy makes a loader copy forget its binding: the next call reads kvit10.ini anew
// and binds again, and handles of a core driver bound before stay valid.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_core/fake_core_control.h"
#include "loader_copy.h"

namespace {

namespace fs = std::filesystem;
using ts::test::loader_copy;
using ts::test::same_file;

TEST(rebinding, an_edited_ini_takes_effect_after_destroy_and_old_handles_still_work) {
  ts::test::temp_dir dir;
  const fs::path a = ts::test::place_core(dir.path() / "a");
  const fs::path b = ts::test::place_core(dir.path() / "b");
  loader_copy loader;
  loader.name_core(a.string());
  ASSERT_TRUE(loader.open());
  const auto create = LOADER(loader, libkvit_create);
  const auto destroy = LOADER(loader, libkvit_destroy);
  const auto open = LOADER(loader, libkvit_open);

  libkvit_handle kept = nullptr;
  libkvit_handle other = nullptr;
  ASSERT_EQ(create(&kept), 0);
  ASSERT_EQ(create(&other), 0);
  EXPECT_TRUE(same_file(loader.version_module(), a));

  // Edited settings wait for a forgetting destroy.
  loader.name_core(b.string());
  EXPECT_EQ(open(kept), 0);
  EXPECT_TRUE(same_file(loader.version_module(), a));
  destroy(&other);
  EXPECT_TRUE(same_file(loader.version_module(), b));
  EXPECT_EQ(ts::fake_core::control(b.string()).calls("libkvit_create"), std::vector<std::string>{});

  // Back to the first core driver, named now by its folder: the handle made there still works.
  loader.name_core(dir.path().string() + "/a/");
  libkvit_handle throwaway = nullptr;
  ASSERT_EQ(create(&throwaway), 0);  // in b
  destroy(&throwaway);
  EXPECT_EQ(open(kept), 0);
  EXPECT_TRUE(same_file(loader.version_module(), a));
  EXPECT_EQ(ts::fake_core::control(a.string()).calls("libkvit_open"),
            (std::vector<std::string>{"libkvit_open(0x1001)", "libkvit_open(0x1001)"}));
}

TEST(rebinding, destroy_without_a_core_driver_does_nothing_and_loads_nothing) {
  loader_copy loader;
  ASSERT_TRUE(loader.open());
  libkvit_handle handle = reinterpret_cast<libkvit_handle>(0x42);
  LOADER(loader, libkvit_destroy)(&handle);
  EXPECT_EQ(handle, reinterpret_cast<libkvit_handle>(0x42));
  // The failed load stays until a forgetting destroy: settings written now are not read.
  ts::test::temp_dir dir;
  loader.name_core(ts::test::place_core(dir.path()).string());
  EXPECT_EQ(loader.init_library(), 0);
}

}  // namespace
