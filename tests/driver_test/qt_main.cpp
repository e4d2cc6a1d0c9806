// The tests' own main: one application object for the whole run, gone before the process ends.

#include <gtest/gtest.h>

#include <QApplication>

#include "window/start_up.h"

// Qt 5.15's offscreen platform never frees its screen; full stacks let the suppression see the
// plugin behind each of its allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }
extern "C" const char* __asan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases at build time needs no application.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  ts::driver_test::prepare_application();
  return RUN_ALL_TESTS();
}
