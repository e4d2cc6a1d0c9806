// The test program's notice of a newer version at start-up and its About box, over a local
// HTTPS update server: what the tester sees for each published version, and what qt.conf keeps.

#include <google/protobuf/stubs/common.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "fake_core/fake_core_control.h"
#include "update_server/update_server.h"
#include "window/version_notice.h"
#include "window_fixture.h"

namespace {

using ts::tools::update_server;

// Answers every message box that shows while it lives: records its title and text, ticks its
// check box when asked, and closes it with "Закрыть" or "Ок".
class box_answerer {
 public:
  // A modal box holds up the code that opened it, but its own event loop still runs timers, so a
  // timer polling every 10 ms can answer from inside. It must exist before the box opens. Each box
  // is expected to have a No or a Yes button; No is pressed where there is one.
  explicit box_answerer(bool tick = false) {
    QObject::connect(&timer_, &QTimer::timeout, [this, tick] {
      // The cast gives null for any other dialog, so an open About box is left alone and a tester
      // of its own can work it at the same time.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      titles.append(box->windowTitle());
      texts.append(box->text());
      // Ticked before the button is pressed, since the press closes the box and the program reads
      // the tick then.
      if (tick && box->checkBox() != nullptr) box->checkBox()->setChecked(true);
      (box->button(QMessageBox::No) != nullptr ? box->button(QMessageBox::No) : box->button(QMessageBox::Yes))->click();
    });
    timer_.start(10);
  }
  // Grows in step with `texts`, one entry for each box closed; a test clears both to count afresh.
  QStringList titles;
  QStringList texts;

 private:
  // As a member it stops with the object, so the answering ends where the variable's scope does.
  QTimer timer_;
};

// Gives each test its own update server and clean files, while the certificates are made once for
// the whole run. The program finds the server through its settings, and the core's version comes
// from the scripted fake core.
class update_notice_test : public ts::test::window_test {
 protected:
  void SetUp() override {
    window_test::SetUp();
    // Only the first test makes the certificates and has their authority trusted; later ones reuse
    // them.
    if (certificates_ == nullptr) {
      certificates_ = std::make_unique<ts::tools::test_certificates>(
          ts::tools::make_certificates(folder_.path(), QStringLiteral("updates")));
      ts::tools::trust_authority(certificates_->authority);
    }
    // Checked in every test, not just the first: a failed attempt stays stored as a null
    // certificate and is not made again.
    ASSERT_FALSE(certificates_->server.isNull()) << "openssl could not make the test certificates";
    server_ = std::make_unique<update_server>(*certificates_);
    ASSERT_TRUE(server_->start());
    QSettings servers(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lirak"),
                      QStringLiteral("tessel_driver_test"));
    servers.setValue(QStringLiteral("update/file_server"), server_->origin());
    // Writes the address out at once, before a window is made that has to read it.
    servers.sync();
    // Neither a silenced version nor a saved copy may pass from one test to the next, as each
    // changes what a start shows.
    QFile::remove(qt_conf());
    QFile::remove(version_file());
  }
  void TearDown() override {
    window_test::TearDown();
    QSettings servers(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lirak"),
                      QStringLiteral("tessel_driver_test"));
    // Removing the group takes the server address with it, so later tests in this process are not
    // sent to a server that is gone.
    servers.remove(QStringLiteral("update"));
  }

  QString folder() const {
    return QDir(QString::fromStdString(ts::test::process_config_home().str())).filePath("Lirak");
  }
  QString qt_conf() const { return QDir(folder()).filePath(QStringLiteral("qt.conf")); }
  // The copy of the published versions that a check leaves. The tests use it in two ways: its
  // appearance marks the end of a successful check, and a failed check falls back on it.
  QString version_file() const { return QDir(folder()).filePath(QStringLiteral("version.properties")); }

  // The core tells `version`; the server publishes `published` for the test program.
  void publish(const char* version, const char* published) {
    // Clears what an earlier row scripted, so that the new version answer is the one given.
    core_.reset();
    ASSERT_TRUE(core_.script(std::string("on libkvit_get_version_string result \"") + version + "\""));
    server_->set_body(QByteArray("driver_test=") + published + "\n");
  }
  // Starts the window and lets its check at start-up run to its end.
  void start_window() {
    // A copy from the row before would satisfy the wait below at once, before the new check had
    // run.
    QFile::remove(version_file());
    make_window(QString::fromUtf8(TS_FAKE_CORE).toStdWString());
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(version_file()); }, 15000));
    // The file shows that the check has its answer; the extra time lets a notice open and be
    // closed by the test's `box_answerer`.
    QTest::qWait(50);
  }

  static std::unique_ptr<ts::tools::test_certificates> certificates_;
  static QTemporaryDir folder_;
  std::unique_ptr<update_server> server_;
  // Controls the same fake core library that the window is told to load, so a version scripted
  // here is what the program reports.
  ts::fake_core::control core_{TS_FAKE_CORE};
};
std::unique_ptr<ts::tools::test_certificates> update_notice_test::certificates_;
QTemporaryDir update_notice_test::folder_;

// One tester's starts of the program, in order: what each start shows and what qt.conf keeps.
TEST_F(update_notice_test, the_notice_at_start_up_is_shown_silenced_and_shown_again_for_a_newer_version) {
  struct row {
    const char* name;
    const char* published;
    bool tick;
    bool shown;
    const char* silenced_after;
  };
  // The rows share one qt.conf and lean on each other, so their order is fixed. 1.2.5 is older
  // than 1.2.40 because 5 is less than 40, though as plain text it would sort later. Row two
  // silences 1.2.41, which keeps row three quiet; 1.2.42 is newer than that and shows again, and
  // without a tick 1.2.41 stays stored.
  const row rows[] = {
      {"1.2.5 is older than 1.2.40", "1.2.5", false, false, ""},
      {"a newer version, silenced", "1.2.41", true, true, "1.2.41"},
      {"the silenced version again", "1.2.41", false, false, "1.2.41"},
      {"a version newer than the silenced one", "1.2.42", false, true, "1.2.41"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    publish("1.2.40", r.published);
    // Made before the window, whose start may open a box and wait on it.
    box_answerer boxes(r.tick);
    start_window();
    EXPECT_EQ(boxes.titles.size(), r.shown ? 1 : 0) << boxes.titles.join(QLatin1Char('|')).toStdString();
    if (r.shown && !boxes.titles.isEmpty()) {
      EXPECT_EQ(boxes.titles.front(), QStringLiteral("Доступна новая версия теста драйвера ") + r.published);
    }
    EXPECT_EQ(ts::driver_test::suppressed_version(qt_conf()), QString::fromLatin1(r.silenced_after));
    // Closes the window so that the next row is a new start, with only the files carried over.
    window_.reset();
  }
}

// A check that fails at start-up compares with the copy the last check left; without one it
// shows nothing. The About box tells the failure itself, not an up-to-date version.
TEST_F(update_notice_test, a_failed_check_reads_the_last_copy_at_start_up_and_is_told_by_the_about_box) {
  struct row {
    const char* name;
    const char* copy;  // the version file the last check left; null for none
    int notices;
  };
  const row rows[] = {
      {"a newer version in the last copy", "driver_test=1.2.41\n", 1},
      {"no copy", nullptr, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The server offers 1.2.99 but answers "not found", so a notice of 1.2.41 can have come only
    // from the saved copy.
    publish("1.2.40", "1.2.99");
    server_->set_mode(update_server::mode::not_found);
    QFile::remove(version_file());
    if (r.copy != nullptr) {
      QFile copy(version_file());
      ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
      copy.write(r.copy);
    }
    // `start_window` would not do here: it deletes the copy under test and waits for a new one.
    // The rise of the request count shows instead that the check was made.
    const int asked = server_->requests();
    box_answerer boxes;
    make_window(QString::fromUtf8(TS_FAKE_CORE).toStdWString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->requests() > asked; }, 15000));
    if (r.notices > 0) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.titles.isEmpty(); }, 15000));
    } else {
      // A box that must not appear gives nothing to wait for, so the row allows it a fixed time
      // and then counts.
      QTest::qWait(500);
    }
    ASSERT_EQ(boxes.titles.size(), r.notices) << boxes.titles.join(QLatin1Char('|')).toStdString();
    if (r.notices > 0) {
      EXPECT_EQ(boxes.titles.front(), QStringLiteral("Доступна новая версия теста драйвера 1.2.41"));
    }

    // The About box is modal too, so its buttons are pressed from a timer while the click on
    // btnAbout waits. The timer tries again every 10 ms until that dialog is the active one.
    QTimer about_tester;
    QObject::connect(&about_tester, &QTimer::timeout, [&] {
      QWidget* about = QApplication::activeModalWidget();
      if (about == nullptr || about->objectName() != QLatin1String("ts__driver_test__ui__About")) return;
      // Stopped before the buttons are pressed: the check opens a message box with an event loop
      // of its own, in which this timer would go on firing.
      about_tester.stop();
      about->findChild<QPushButton*>(QStringLiteral("checkUpdate"))->click();
      about->findChild<QPushButton*>(QStringLiteral("apply_pb"))->click();
    });
    about_tester.start(10);
    // Drops the notice seen at start-up, so that the count below covers the About box alone.
    boxes.titles.clear();
    boxes.texts.clear();
    // Returns only when the About box is closed, so by the next line the answer to the check has
    // been recorded.
    widget<QPushButton>("btnAbout")->click();
    ASSERT_EQ(boxes.titles.size(), 1);
    EXPECT_EQ(boxes.titles.front(), QStringLiteral("Проверка обновлений"));
    // Only the opening words are fixed; the reason for the failure follows them.
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("Не удалось проверить обновления: ")))
        << boxes.texts.front().toStdString();
    window_.reset();
  }
}

// The About box checks on demand against the version the core tells, the silenced version
// aside; "0.0.0.1" is what the loader tells while it cannot load the core.
TEST_F(update_notice_test, the_about_box_shows_the_versions_and_checks_on_demand) {
  struct row {
    const char* name;
    const char* version;
    const char* published;
    const char* title;
    const char* text;
  };
  // 1.2.41 is silenced in all rows, yet the first still offers it. In the second the title names
  // the published 1.2.5, while the text tells the tester that the program is up to date.
  const row rows[] = {
      {"newer, though silenced", "1.2.40", "1.2.41", "Доступна новая версия теста драйвера 1.2.41",
       "Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."},
      {"older by number", "1.2.40", "1.2.5", "Версия теста драйвера 1.2.5",
       "Вы используете самую актуальную версию теста драйвера."},
      {"no core", "0.0.0.1", "1.2.40", "Доступна новая версия теста драйвера 1.2.40",
       "Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The temporary settings object is destroyed at the end of this statement and writes its file
    // then, before the window starts.
    QSettings(qt_conf(), QSettings::IniFormat)
        .setValue(QStringLiteral("notifications/driver_test_disable_to"), QStringLiteral("1.2.41"));
    publish(r.version, r.published);
    {
      // The inner scope ends this answerer before `boxes` is made, so a notice at start-up is
      // closed but not counted.
      box_answerer notice;  // whatever the start shows
      start_window();
    }
    // Filled from the timer while the About box is open and compared after it has closed.
    QString version_line, gui_line;
    int libraries = 0;
    QStringList library_versions;
    box_answerer boxes;
    QTimer about_tester;
    QObject::connect(&about_tester, &QTimer::timeout, [&] {
      QWidget* about = QApplication::activeModalWidget();
      if (about == nullptr || about->objectName() != QLatin1String("ts__driver_test__ui__About")) return;
      about_tester.stop();
      version_line = about->findChild<QLabel*>(QStringLiteral("driver_version_l"))->text();
      gui_line = about->findChild<QLabel*>(QStringLiteral("gui_version_l"))->text();
      auto* table = about->findChild<QTableWidget*>(QStringLiteral("tblLibraries"));
      // The cells hold label widgets, not table items, so name and version are read through
      // `cellWidget` and joined with a space.
      libraries = table->rowCount();
      for (int row = 0; row < libraries; ++row)
        library_versions << qobject_cast<QLabel*>(table->cellWidget(row, 0))->text() + QLatin1Char(' ') +
                                qobject_cast<QLabel*>(table->cellWidget(row, 1))->text();
      about->findChild<QPushButton*>(QStringLiteral("checkUpdate"))->click();
      about->findChild<QPushButton*>(QStringLiteral("apply_pb"))->click();
    });
    about_tester.start(10);
    widget<QPushButton>("btnAbout")->click();
    EXPECT_EQ(version_line, QString::fromLatin1(r.version));
    EXPECT_EQ(gui_line, QString::fromLatin1(r.version));
    EXPECT_EQ(libraries, 2);
    // The versions this program is built with; the links around the names aside.
    ASSERT_EQ(library_versions.size(), 2);
    EXPECT_TRUE(library_versions[0].contains(QStringLiteral(">Qt</a> " QT_VERSION_STR)))
        << library_versions[0].toStdString();
    // Protobuf packs its version into one number, a million for the major part and a thousand for
    // the minor: 3021012 is taken apart as 3, 21 and 12.
    EXPECT_TRUE(library_versions[1].contains(QStringLiteral(">Protobuf</a> %1.%2.%3")
                                                 .arg(GOOGLE_PROTOBUF_VERSION / 1000000)
                                                 .arg(GOOGLE_PROTOBUF_VERSION / 1000 % 1000)
                                                 .arg(GOOGLE_PROTOBUF_VERSION % 1000)))
        << library_versions[1].toStdString();
    ASSERT_EQ(boxes.titles.size(), 1);
    EXPECT_EQ(boxes.titles.front(), QString::fromUtf8(r.title));
    EXPECT_EQ(boxes.texts.front(), QString::fromUtf8(r.text));
    window_.reset();
  }
}

}  // namespace
