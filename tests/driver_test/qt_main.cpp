// The tests' own main: one application object for the whole run, gone before the process ends.

#include <gtest/gtest.h>

#include <QApplication>

#include "window/start_up.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ts::driver_test::prepare_application();
  return RUN_ALL_TESTS();
}
