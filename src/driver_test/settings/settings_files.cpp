#include "settings/settings_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "common/owned_file.h"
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
  // The text holds the register's passwords: the file is the user's alone.
  ts::safe_file_writer file(path, true);
  return file.open() && file.write(bytes) && file.commit();
}

}  // namespace ts::driver_test
