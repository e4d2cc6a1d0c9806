// libkvit_show_properties of the built driver, called by a host program as a point-of-sale
// program calls it, for each kind of parent and application.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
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
  EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
  return QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'));
}

TEST(ShowProperties, ParentKindsAndApplications) {
  struct row {
    const char* mode;
    const char* answer;
  };
  const row rows[] = {
      {"qt", "result 0 shown 1"},             // modal over the caller's widget
      {"qt-invalid", "result 0 shown 1"},     // shown for a value that is no handle too
      {"native-own", "result 0 shown 1"},     // no application: the driver makes its own
      {"native-widget", "result 0 shown 1"},  // the caller's widget application carries it
      {"core", "result -1 shown 0"},          // a core application cannot, and a second one would abort
      {"unknown", "result 0 shown 0"},        // an unknown kind answers the handle check
      {"other-thread", "result -1 shown 0"},  // not the GUI thread of the application
  };
  QTemporaryDir home;
  const QProcessEnvironment env = host_environment(home);

  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    const QStringList lines = run_host(env, {QString::fromLatin1(r.mode)});
    EXPECT_TRUE(lines.contains(QString::fromLatin1(r.answer))) << lines.join(QLatin1Char('|')).toStdString();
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
