#pragma once

// The INI file Qt keeps for an application of an organisation in the user's scope. On Linux Qt 5
// takes XDG_CONFIG_HOME as it stands, a relative value included, which would put the settings
// and the logs in whatever folder the program was started from and pass over the user's own
// settings.json; the XDG rules ignore a relative value, and so do we.

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace ts {

// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config. Windows keeps Qt's own folder (the roaming application data).
inline QString user_config_folder() {
  const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  return QDir::homePath() + QStringLiteral("/.config");
}

inline QString user_settings_file(const QString& organization, const QString& application) {
#if defined(Q_OS_WIN)
  return QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application).fileName();
#else
  return user_config_folder() + QLatin1Char('/') + organization + QLatin1Char('/') + application +
         QStringLiteral(".ini");
#endif
}

}  // namespace ts
