/*
 * Finds out whether a newer driver has been published, using server addresses kept in a per-user
 * INI. A check resolves the file server, downloads the version file next to the kept copy, reads
 * the version from the download and only then lets it replace that copy. No state is held between
 * calls: each address lookup opens the settings anew, and a missing server ends the check before
 * any transfer.
 */
#include "dialogs/update_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>
#include <QVersionNumber>
#include <memory>

#include "common/user_settings_file.h"
#include "dialogs/file_downloader.h"

namespace ts::driver::dialogs {
namespace {

// The INI of the update check's servers, beside the test program's own settings.
std::unique_ptr<QSettings> user_settings() {
  return std::make_unique<QSettings>(user_settings_file(QStringLiteral("Lirak"), QStringLiteral("tessel_driver_test")),
                                     QSettings::IniFormat);
}

QString server(const char* key) {
  const QString text = user_settings()->value(QString::fromLatin1(key)).toString();
  const QUrl url(text, QUrl::StrictMode);
  const bool origin_only = url.path().isEmpty() || url.path() == QLatin1String("/");
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !origin_only ||
      url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
    return {};
  return url.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
}

QString published_version(const QString& path) {
  return QSettings(path, QSettings::IniFormat).value(QStringLiteral("driver_test")).toString();
}

update_check_result failure(const QString& error) {
  update_check_result r;
  r.error = error;
  return r;
}

}  // namespace

QString update_folder() {
  const QString folder = QFileInfo(user_settings()->fileName()).absolutePath();
  QDir().mkpath(folder);
  return folder;
}

QString update_file_server() { return server("update/file_server"); }
QString update_docs_server() { return server("update/docs_server"); }

QString release_notes_url() {
  const QString docs = update_docs_server();
  return docs.isEmpty() ? QString() : docs + QStringLiteral("/releases/");
}

update_check_result check_for_update(QObject* parent, const QString& current) {
  const QString files = update_file_server();
  if (files.isEmpty()) return failure(QStringLiteral("адрес не задан"));
  const QString path = QDir::cleanPath(update_folder() + QStringLiteral("/version.properties"));
  // The download gets a name of its own, so a failed transfer or a file without a version leaves
  // the previous copy untouched.
  const QString fresh = path + QStringLiteral(".download");
  file_downloader downloader(parent, files + QStringLiteral("/tessel/version.properties"), fresh);
  const bool downloaded = downloader.download();
  if (!downloaded) return failure(downloader.error());
  const QString latest = published_version(fresh);
  const QVersionNumber published = QVersionNumber::fromString(latest);
  if (published.isNull()) {
    QFile::remove(fresh);
    return failure(QStringLiteral("в файле версий нет версии драйвера"));
  }
  // The last good copy is kept for whoever reads it next.
  QFile::remove(path);
  // QFile::rename does not overwrite an existing file, hence the removal just before.
  QFile::rename(fresh, path);
  update_check_result r;
  r.latest = latest;
  // Segments compare as numbers, so 2.9 is older than 2.10; a local version ahead of the published
  // one also yields current.
  r.result = QVersionNumber::compare(QVersionNumber::fromString(current), published) < 0
                 ? update_check_result::outcome::newer
                 : update_check_result::outcome::current;
  return r;
}

}  // namespace ts::driver::dialogs
