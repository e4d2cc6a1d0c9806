// A point-of-sale program linked to the loader, as it would be linked to the core driver: the
// loader's kvit10.ini names the core driver of this build, which opens the emulated register
// over TCP; after libkvit_destroy the next call binds the core driver anew.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <memory>
#include <string>

#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

using ts::kkt_emulator::emulator;

std::string error_description(libkvit_handle handle) {
  wchar_t text[256] = {};
  libkvit_error_description(handle, text, 256);
  return QString::fromWCharArray(text).toStdString();
}

// The loader's answer, which the core's header declares as returning nothing.
int init_library() {
  const auto function = reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_DEFAULT, "libkvit_init_library"));
  return function != nullptr ? function(nullptr) : -100;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(program_linked_to_the_loader, opens_the_emulated_register_and_binds_again_after_destroy) {
  const ts::test::temp_dir config;
  ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  emulator register_emulator;
  std::string why;
  ASSERT_TRUE(register_emulator.start(&why)) << why;
  const std::wstring settings =
      QString::fromStdString(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                             std::to_string(register_emulator.port()) + R"(, "UserPassword": ""})")
          .toStdWString();

  testing::internal::CaptureStdout();
  for (int round = 0; round < 2; ++round) {
    libkvit_handle handle = nullptr;
    ASSERT_EQ(libkvit_create(&handle), 0) << round;
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libkvit_set_settings(handle, settings.c_str()), 0);
    ASSERT_EQ(libkvit_open(handle), 0) << error_description(handle);
    EXPECT_EQ(libkvit_is_opened(handle), 1);
    EXPECT_STREQ(libkvit_get_version_string(), "1.2.40");
    EXPECT_EQ(init_library(), 1);
    EXPECT_EQ(libkvit_close(handle), 0) << error_description(handle);
    EXPECT_EQ(libkvit_is_opened(handle), 0);
    libkvit_destroy(&handle);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // One binding per round: the destroy of the first made the loader forget it.
  EXPECT_EQ(count(out, "loadMethods\n"), 2) << out;
  EXPECT_EQ(count(out, "doLoadLibrary - " TS_CORE_DRIVER "\n"), 2) << out;
}

}  // namespace
