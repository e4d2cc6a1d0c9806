// libkvit_show_properties of the built driver, called by a host program as a point-of-sale
// program calls it, for each kind of parent and application.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <string>

namespace {

QProcessEnvironment host_environment(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Qt's offscreen platform leaves its screen behind when an application ends; the dialogs'
  // own code is leak-checked by the other tests of this folder, in this process.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  return env;
}

QStringList run_host(const QProcessEnvironment& env, const QStringList& arguments) {
  QProcess host;
  host.setProcessEnvironment(env);
  host.start(QStringLiteral(TS_DIALOG_HOST), arguments);
  EXPECT_TRUE(host.waitForFinished(60000));
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << host.readAllStandardError().toStdString();
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
  return QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// A refused call leaves the reason as the handle's error, in place of an earlier call's.
TEST(ShowProperties, ParentKindsAndApplications) {
  struct row {
    const char* mode;
    const char* answer;
    const char* error;  // the handle's error after the call, when the call is refused
  };
  const row rows[] = {
      {"qt", "result 0 shown 1", nullptr},             // modal over the caller's widget
      {"qt-invalid", "result 0 shown 1", nullptr},     // shown for a value that is no handle too
      {"native-own", "result 0 shown 1", nullptr},     // no application: the driver makes its own
      {"native-widget", "result 0 shown 1", nullptr},  // the caller's widget application carries it
      // no application at all, as in a Java program: a Qt parent needs the caller's
      {"qt-none", "result -1 shown 0",
       "error 12 Нет приложения Qt: диалогу с родителем Qt нужен QApplication вызывающего потока"},
      // a core application cannot, and a second one would abort
      {"core", "result -1 shown 0", "error 12 Приложение Qt без окон (QCoreApplication): диалогу нужен QApplication"},
      {"unknown", "result 0 shown 0", nullptr},  // an unknown kind answers the handle check
      // not the GUI thread of the application
      {"other-thread", "result -1 shown 0",
       "error 12 Приложение Qt работает в другом потоке: диалог показывается только в его потоке"},
  };
  QTemporaryDir home;
  const QProcessEnvironment env = host_environment(home);

  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    const QStringList lines = run_host(env, {QString::fromLatin1(r.mode)});
    EXPECT_TRUE(lines.contains(QString::fromLatin1(r.answer))) << lines.join(QLatin1Char('|')).toStdString();
    if (r.error != nullptr) {
      EXPECT_TRUE(lines.contains(QString::fromUtf8(r.error))) << lines.join(QLatin1Char('|')).toStdString();
    }
    // Wherever the dialog showed, Qt's own texts were Russian, in the driver's own application as
    // in the host's; for a handle, its lists came from the driver's mapping of the settings keys
    // (for a value that is no handle the driver has nothing to give them).
    if (QString::fromLatin1(r.answer).endsWith(QLatin1String("shown 1"))) {
      EXPECT_TRUE(lines.contains(QStringLiteral("qt_cancel Отмена"))) << lines.join(QLatin1Char('|')).toStdString();
      if (std::string(r.mode) != "qt-invalid") {
        EXPECT_TRUE(lines.contains(QStringLiteral("channel_cb 2 COM / VCOM|TCP/IP")));
        EXPECT_TRUE(lines.contains(QStringLiteral("com_port_cb 256 COM1|COM2")));
      }
    }
  }
}

}  // namespace

namespace {

// A display number no X server of this machine serves or holds, from a start of this process's
// own, so that runs at the same time look at different numbers.
QString unserved_display() {
  int n = 4000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
         QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
    ++n;
  return QStringLiteral(":%1").arg(n);
}

// A till's service or a container: no application and no display for the driver's own. Qt would
// end the whole process, every open register with it; the call answers -1 with the reason as the
// device's error, shows nothing, and the program goes on.
TEST(ShowProperties, WithoutADisplayTheCallFailsAndTheProcessGoesOn) {
  const QString display = unserved_display();
  struct row {
    const char* name;
    QString display;
    QString platform;
    QString error;
  };
  const row rows[] = {
      {"nothing set",
       {},
       {},
       QStringLiteral("error 12 Нет дисплея: не заданы DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM")},
      {"a display no server serves",
       display,
       {},
       QStringLiteral("error 12 Нет дисплея: X-сервер %1 не отвечает").arg(display)},
      {"X11 asked for without a display",
       {},
       QStringLiteral("xcb"),
       QStringLiteral("error 12 Нет дисплея: не задан DISPLAY")},
  };
  QTemporaryDir home;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    QProcessEnvironment env = host_environment(home);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
      env.remove(QString::fromLatin1(name));
    if (!r.display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), r.display);
    if (!r.platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), r.platform);
    const QStringList lines = run_host(env, {QStringLiteral("native-own")});
    EXPECT_TRUE(lines.contains(QStringLiteral("result -1 shown 0"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(r.error)) << lines.join(QLatin1Char('|')).toStdString();
  }
}

// The same process with an X server on its display: the driver's own application starts on it
// and the dialog shows.
TEST(ShowProperties, OnAnXServerTheDriversOwnApplicationShowsTheDialog) {
  const QString display = unserved_display();
  QProcess server;
  server.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
  ASSERT_TRUE(server.waitForStarted(10000)) << server.errorString().toStdString();
  const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
  for (int i = 0; i < 600 && !QFile::exists(socket) && server.state() == QProcess::Running; ++i) QThread::msleep(50);
  ASSERT_TRUE(QFile::exists(socket)) << server.readAllStandardError().toStdString();
  QTemporaryDir home;
  QProcessEnvironment env = host_environment(home);
  for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XAUTHORITY"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("DISPLAY"), display);
  const QStringList lines = run_host(env, {QStringLiteral("native-own")});
  EXPECT_TRUE(lines.contains(QStringLiteral("result 0 shown 1"))) << lines.join(QLatin1Char('|')).toStdString();
  server.terminate();
  EXPECT_TRUE(server.waitForFinished(10000));
}

// A test against an address where nothing listens shows the device's error, leaves the
// connection closed, and backing out gives the device its first settings again.
TEST(ShowProperties, TestAgainstAClosedPortThenCancel) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const QString port = QString::number(probe.serverPort());
  probe.close();
  QTemporaryDir home;
  const QStringList lines = run_host(host_environment(home), {QStringLiteral("test-closed"), port});
  const QRegularExpression error(QStringLiteral("^status \\[\\d+\\] .+"));
  EXPECT_FALSE(lines.filter(error).isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("address 127.0.0.1 opened 0")))
      << lines.join(QLatin1Char('|')).toStdString();
}

}  // namespace
