#include "settings/settings_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "common/user_settings_file.h"

namespace ts::driver_test {

settings_paths make_settings_paths() {
  const QString folder =
      QFileInfo(ts::user_settings_file(QStringLiteral("Lirak"), QStringLiteral("tessel_driver_test"))).absolutePath();
  QDir().mkpath(folder);
  return {folder, QDir::cleanPath(folder + QStringLiteral("/settings.json")),
          QDir::cleanPath(folder + QStringLiteral("/version.properties")),
          QDir::cleanPath(folder + QStringLiteral("/qt.conf"))};
}

bool save_settings_json(const QString& path, const QString& text) {
  // An empty or broken text (the driver gives one for a handle it does not know) must not
  // replace the settings that the driver reads at every start.
  const QByteArray bytes = text.toUtf8();
  QJsonParseError error{};
  if (!QJsonDocument::fromJson(bytes, &error).isObject() || error.error != QJsonParseError::NoError) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  // The text holds the register's passwords.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace ts::driver_test
