#pragma once

// A picture of a page or dialog kept under build/<tree>/artifacts/driver_test: drawn at its size,
// not blank.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

namespace ts::test {

inline void keep_screenshot(QWidget* widget, const char* name) {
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
