#pragma once

// The test program's window in this process, offscreen (the application object is qt_main's):
// a settings folder of its own, and short ways to reach the form's widgets and the status bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "qstring_printer.h"
#include "support/temp_dir.h"
#include "window/main_window.h"
#include "window/start_up.h"

namespace ts::test {

class window_test : public ::testing::Test {
 protected:
  void SetUp() override { (void)process_config_home(); }
  void TearDown() override { window_.reset(); }

  ts::driver_test::ui::MainWindow& make_window(const std::wstring& library) {
    window_ = std::make_unique<ts::driver_test::ui::MainWindow>(nullptr, library);
    return *window_;
  }

 public:
  // Public, so that the tables of cases can reach the window's widgets through the fixture.
  template <typename Widget = QWidget>
  Widget* widget(const char* name) const {
    auto* found = window_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

 protected:
  QString status_text() const { return widget<QStatusBar>("statusbar")->currentMessage(); }
  QString status_style() const { return widget<QStatusBar>("statusbar")->styleSheet(); }

  std::unique_ptr<ts::driver_test::ui::MainWindow> window_;
};

}  // namespace ts::test
