/*
 * Runs the driver's update check against a local server that can answer well, badly or not at all,
 * and looks at both the result and the version file on disk. The fixture first moves the user
 * settings into a temporary folder, then asks for the update folder and puts a known old version
 * file there. Each test writes the server's address into those settings, where the check finds it,
 * and calls the check directly or through the button of the About dialog. A failed check must
 * leave the old file as it was.
 */
#include "dialogs/update_check.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include "dialogs/about.h"
#include "driver/dialogs/fake_register.h"
#include "driver/dialogs/modal.h"
#include "update_server/update_server.h"

namespace {

using ts::driver::dialogs::check_for_update;
using ts::driver::dialogs::update_check_result;
using outcome = update_check_result::outcome;
using ts::tools::update_server;

// Differs from every body the tests serve, so a kept file and a replaced one can be told apart.
const QByteArray previous_copy = "driver_test=1.0.0\n";

// The certificates of the test run: ours, whose authority the process trusts, and a stranger's.
struct trust {
  QTemporaryDir folder;
  ts::tools::test_certificates ours;
  ts::tools::test_certificates stranger;
  // Both sets are made in one folder under different names. Only the first authority becomes
  // trusted, so a server with the stranger's certificate has to be refused.
  trust() {
    ours = ts::tools::make_certificates(folder.path(), QStringLiteral("ours"));
    stranger = ts::tools::make_certificates(folder.path(), QStringLiteral("stranger"));
    ts::tools::trust_authority(ours.authority);
  }
};

// Made at the first call and shared by the tests after it; the temporary folder stays until the
// process ends.
const trust& certificates() {
  static const trust t;
  return t;
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::ensure_application();
    ASSERT_FALSE(certificates().ours.server.isNull()) << "openssl could not make the test certificates";
    // Has to come before update_folder() and before settings are opened, because setPath() does
    // not reach QSettings objects that already exist. Each test has its own fixture object, and so
    // its own empty folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.path());
    version_file_ = ts::driver::dialogs::update_folder() + QStringLiteral("/version.properties");
    restore_previous_copy();
  }

  // Opening for writing empties the file first, so nothing of a longer body stays behind. The
  // folder must exist by then, as QFile does not create it.
  void restore_previous_copy() {
    QFile f(version_file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(previous_copy);
  }

  void write_servers(const QString& files, const QString& docs) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lirak"),
                QStringLiteral("tessel_driver_test"));
    s.setValue(QStringLiteral("update/file_server"), files);
    s.setValue(QStringLiteral("update/docs_server"), docs);
    // Puts the values on disk before the check opens settings of its own.
    s.sync();
  }

  // A file that cannot be opened reads as empty, which equals neither the old copy nor a served
  // version, so a deleted file fails the comparison too.
  QByteArray version_file() const {
    QFile f(version_file_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir home_;
  QString version_file_;
};

// One table over the local server: what the check says and whether the local copy was replaced.
TEST_F(UpdateCheck, OutcomesOverTheLocalServer) {
  // With refused, the address is real but its server is already closed; with none, the server runs
  // but the settings hold an empty address.
  enum class server_kind { ours, stranger, refused, none };
  struct row {
    const char* name;
    server_kind kind;
    update_server::mode mode;
    QByteArray body;
    outcome expected;
    const char* latest;
  };
  // 1.2.5 is older than 1.2.40 because 5 is less than 40, though a comparison as text would put it
  // later. A version that is not newer still replaces the local copy.
  const row rows[] = {
      {"newer", server_kind::ours, update_server::mode::serve, "driver_test=1.2.41\n", outcome::newer, "1.2.41"},
      {"same", server_kind::ours, update_server::mode::serve, "driver_test=1.2.40\n", outcome::current, "1.2.40"},
      {"older by number", server_kind::ours, update_server::mode::serve, "driver_test=1.2.5\n", outcome::current,
       "1.2.5"},
      {"no key", server_kind::ours, update_server::mode::serve, "other=1.2.41\n", outcome::failed, ""},
      {"404", server_kind::ours, update_server::mode::not_found, "", outcome::failed, ""},
      // An answer that only points elsewhere is no version file: it is not followed.
      {"redirect to https", server_kind::ours, update_server::mode::redirect_https, "driver_test=1.2.41\n",
       outcome::failed, ""},
      {"redirect to http", server_kind::ours, update_server::mode::redirect_http, "", outcome::failed, ""},
      {"early close", server_kind::ours, update_server::mode::early_close, "", outcome::failed, ""},
      {"untrusted", server_kind::stranger, update_server::mode::serve, "driver_test=1.2.41\n", outcome::failed, ""},
      {"refused", server_kind::refused, update_server::mode::serve, "", outcome::failed, ""},
      {"no address", server_kind::none, update_server::mode::serve, "", outcome::failed, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows that succeed overwrite the file, so each row needs the old copy back.
    restore_previous_copy();
    update_server server(r.kind == server_kind::stranger ? certificates().stranger : certificates().ours);
    ASSERT_TRUE(server.start());
    server.set_mode(r.mode);
    server.set_body(r.body);
    // Taken while the server still listens, so that the refused row has an address to fail on.
    const QString origin = server.origin();
    if (r.kind == server_kind::refused) server.close();
    write_servers(r.kind == server_kind::none ? QString() : origin, QString());
    const update_check_result result = check_for_update(nullptr, QStringLiteral("1.2.40"));
    EXPECT_EQ(result.result, r.expected) << result.error.toStdString();
    EXPECT_EQ(result.latest, QString::fromLatin1(r.latest));
    if (r.expected == outcome::failed) {
      EXPECT_FALSE(result.error.isEmpty());
      EXPECT_EQ(version_file(), previous_copy);
    } else {
      EXPECT_EQ(version_file(), r.body);
    }
  }
}

TEST_F(UpdateCheck, StalledServerEndsAtTheTimeout) {
  update_server server(certificates().ours);
  ASSERT_TRUE(server.start());
  server.set_mode(update_server::mode::stall);
  write_servers(server.origin(), QString());
  QElapsedTimer clock;
  clock.start();
  const update_check_result result = check_for_update(nullptr, QStringLiteral("1.2.40"));
  EXPECT_EQ(result.result, outcome::failed);
  // The call returns only when the check is over, so a check without a time limit of its own would
  // hang here.
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_EQ(version_file(), previous_copy);
}

// The About dialog offers the release notes of a newer version and says why a check failed.
class ReleaseNotes : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  // Qt calls this slot by its name, given as text to setUrlHandler(), so a rename here must be
  // made there too.
  void open(const QUrl& url) { opened.append(url.toString()); }

 public:
  QStringList opened;
};

TEST_F(UpdateCheck, AboutOffersTheReleaseNotesAndReportsFailures) {
  update_server server(certificates().ours);
  ASSERT_TRUE(server.start());
  server.set_body("driver_test=1.2.41\n");
  write_servers(server.origin(), QStringLiteral("https://127.0.0.1:9443"));
  ReleaseNotes notes;
  // Catches the link in place of a browser. The handler holds for the whole process while notes is
  // local, hence the unset at the end of the test.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &notes, "open");
  About about(nullptr, "1.2.40");
  about.show();
  QString title;
  // Set up before the click, because the click returns only after the message box has been closed.
  ts::test::when_modal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    box->button(QMessageBox::Yes)->click();
  });
  about.findChild<QPushButton*>(QStringLiteral("checkUpdate"))->click();
  EXPECT_EQ(title, QStringLiteral("Доступна новая версия драйвера 1.2.41"));
  EXPECT_EQ(notes.opened, QStringList{QStringLiteral("https://127.0.0.1:9443/releases/")});

  server.set_mode(update_server::mode::not_found);
  QString text;
  ts::test::when_modal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  about.findChild<QPushButton*>(QStringLiteral("checkUpdate"))->click();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось проверить обновления: "))) << text.toStdString();
  // Still the one page from the first check: the failure message opens none, even when answered
  // with Yes.
  EXPECT_EQ(notes.opened.size(), 1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

}  // namespace

#include "update_check_test.moc"
