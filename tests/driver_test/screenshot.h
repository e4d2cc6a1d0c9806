#pragma once

// A picture of a page or dialog kept under build/<tree>/artifacts/screenshots: drawn at its size,
// not blank, and under the program's own style sheet, so that it shows what a user sees.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

#include "window/program_style.h"

namespace ts::test {

// A window styled as the program styles its main window, for the dialogs to open over.
class program_window : public QWidget {
 public:
  program_window() { ts::driver_test::apply_program_style(this); }
};

// Whether `widget` or a widget it belongs to carries the program's style sheet.
inline bool under_program_style(const QWidget* widget) {
  const program_window styled;
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (w->styleSheet() == styled.styleSheet()) return true;
  return false;
}

inline void keep_screenshot(QWidget* widget, const char* name) {
  EXPECT_TRUE(under_program_style(widget)) << name << " is not drawn under the program's style sheet";
  const QPixmap picture = widget->grab();
  ASSERT_FALSE(picture.isNull()) << name;
  const QImage image = picture.toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5)
    for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 2u) << name << " drew nothing but its background";
  QDir().mkpath(QStringLiteral(TS_ARTIFACT_DIR));
  EXPECT_TRUE(picture.save(QStringLiteral(TS_ARTIFACT_DIR "/%1.png").arg(QLatin1String(name)))) << name;
}

}  // namespace ts::test
