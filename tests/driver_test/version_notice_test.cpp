// When the notice of a newer version is due, and what its box stores.

#include "window/version_notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "qstring_printer.h"
#include "support/temp_dir.h"

namespace {

// A notice is due only when the latest version is greater than both the running and the silenced
// one, compared number by number: 1.2.42 is due over a silenced 1.2.41, but 1.2.41 is not under a
// silenced 1.2.100. A shorter version still counts, so 1.3 beats 1.2.40, while an empty part, a
// letter or a trailing space makes the latest version never due.
TEST(version_notice, is_due_for_a_later_version_by_its_numbers_unless_silenced) {
  const struct {
    const char* current;
    const char* latest;
    const char* suppressed;
    bool due;
  } cases[] = {
      {"1.2.40", "1.2.41", "", true},
      {"1.2.40", "1.2.40", "", false},
      {"1.2.40", "1.2.5", "", false},  // 40 is later than 5
      {"1.2.5", "1.2.40", "", true},
      {"1.2.40", "1.2.41", "1.2.41", false},
      {"1.2.40", "1.2.42", "1.2.41", true},
      {"1.2.40", "1.2.41", "1.2.100", false},
      {"0.0.0.1", "1.2.40", "", true},  // the loader without a core driver
      {"1.2.40", "", "", false},
      {"1.2.40", "1.3.x", "", false},
      {"1.2.40", "1.3", "", true},
      {"1.2.40", "1.3.", "", false},
      {"1.2.40", "1..3", "", false},
      {"1.2.40", ".1.3", "", false},
      {"1.2.40", "1.3 ", "", false},
      {"1.2.40", "2", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ts::driver_test::version_notice_due(QString::fromLatin1(c.current), QString::fromLatin1(c.latest),
                                                  QString::fromLatin1(c.suppressed)),
              c.due)
        << c.current << " " << c.latest << " " << c.suppressed;
}

TEST(version_notice, reads_the_published_and_the_silenced_version) {
  const ts::test::temp_dir folder;
  const QDir dir(QString::fromStdString(folder.str()));
  QFile published(dir.filePath(QStringLiteral("version.properties")));
  ASSERT_TRUE(published.open(QIODevice::WriteOnly));
  // The two keys hold different versions, and one name begins with the other, so a reader that
  // took the first line or matched only a prefix would return 1.2.50.
  published.write("driver=1.2.50\ndriver_test=1.2.41\n");
  // Closing flushes the buffered text to disk before the file is read by name.
  published.close();
  EXPECT_EQ(ts::driver_test::published_version(published.fileName()), QStringLiteral("1.2.41"));
  // A missing file gives an empty version, which the table above treats as no notice when
  // published and as nothing silenced when suppressed.
  EXPECT_TRUE(ts::driver_test::published_version(dir.filePath(QStringLiteral("none"))).isEmpty());
  EXPECT_TRUE(ts::driver_test::suppressed_version(dir.filePath(QStringLiteral("qt.conf"))).isEmpty());
}

TEST(version_notice, a_ticked_box_silences_the_published_version_even_when_unticked_again) {
  const ts::test::temp_dir folder;
  const QString qt_conf = QDir(QString::fromStdString(folder.str())).filePath(QStringLiteral("qt.conf"));
  QString title, text, yes, no;
  // The timer is queued before the call that shows the box, because that call blocks in the modal
  // loop, and only there does this lambda run.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    yes = box->button(QMessageBox::Yes)->text();
    no = box->button(QMessageBox::No)->text();
    EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Больше не показывать для данной версии"));
    // Ticking alone must store the version; the untick that follows must not erase it.
    box->checkBox()->setChecked(true);
    box->checkBox()->setChecked(false);
    // The click ends the modal loop, so the blocked call returns and the checks below can run.
    box->button(QMessageBox::No)->click();
  });
  ts::driver_test::show_version_notice(nullptr, QStringLiteral("1.2.41"), qt_conf, QUrl());
  EXPECT_EQ(title, QStringLiteral("Доступна новая версия теста драйвера 1.2.41"));
  EXPECT_EQ(text, QStringLiteral(
                      "Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."));
  EXPECT_EQ(yes, QStringLiteral("Ознакомиться"));
  EXPECT_EQ(no, QStringLiteral("Закрыть"));
  EXPECT_EQ(ts::driver_test::suppressed_version(qt_conf), QStringLiteral("1.2.41"));
  // Reading the key directly pins its name and the INI format, which a round trip through
  // suppressed_version would not.
  EXPECT_EQ(QSettings(qt_conf, QSettings::IniFormat).value(QStringLiteral("notifications/driver_test_disable_to")),
            QStringLiteral("1.2.41"));
}

}  // namespace
