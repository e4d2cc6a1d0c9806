/*
 * Works out the settings and logs folders once, in the constructor, from the path of the
 * application's settings file; the getters return the stored texts. The object keeps references to
 * both constructor arguments, so they should outlive it.
 */
#include "common/standard_path.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "common/app_info.h"
#include "common/user_settings_file.h"

namespace ts {

standard_path_windows::standard_path_windows(const app_info_base& app_info, const standard_path_scope_base& scope)
    : app_info_(app_info), scope_(scope) {
  const QString organization = QString::fromStdString(app_info_.organization_name());
  const QString application = QString::fromStdString(app_info_.application_name());
  // The QSettings object is only asked for the name of its file, and only the folder of that name
  // is used.
  const QString file =
      scope_.scope() == 0
          ? user_settings_file(organization, application)
          : QSettings(QSettings::IniFormat, QSettings::SystemScope, organization, application).fileName();
  const QString settings_dir = QFileInfo(file).absolutePath();
  // cleanPath() collapses the doubled separator: /x/Lirak joined with / and /logs is
  // /x/Lirak//logs, which becomes /x/Lirak/logs.
  const QString logs_dir = QDir::cleanPath(settings_dir + QDir::separator() + QStringLiteral("/logs"));
  settings_dir_ = QDir::fromNativeSeparators(settings_dir).toStdString();
  logs_dir_ = logs_dir.toStdString();
}

std::string standard_path_windows::settings_dir() const { return settings_dir_; }
std::string standard_path_windows::logs_dir() const { return logs_dir_; }

std::unique_ptr<standard_path_base> get_standard_path_component(const app_info_base& app_info,
                                                                const standard_path_scope_base& scope) {
  return std::make_unique<standard_path_windows>(app_info, scope);
}

}  // namespace ts

namespace ts::driver {

std::unique_ptr<standard_path_scope_base> get_standard_path_scope_component() {
  return std::make_unique<standard_path_scope>();
}

}  // namespace ts::driver
