#pragma once

// The program's style sheet, written once for the program and for the tests that show its pages
// and dialogs (the driver's dialogs among them) as a user sees them.

#include <QLatin1Char>
#include <QString>
#include <QWidget>

namespace ts::driver_test {

// Set on the main window: a font size of 13 pixels, which the pages and every dialog opened over
// the window inherit.
inline void apply_program_style(QWidget* window) {
  window->setStyleSheet(QStringLiteral("font-size:%1px;").arg(13, 0, 10, QLatin1Char(' ')));
}

}  // namespace ts::driver_test
