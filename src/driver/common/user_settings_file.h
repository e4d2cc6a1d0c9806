#pragma once

// The INI file Qt keeps for an application of an organisation in the user's scope. On Linux Qt 5
// takes XDG_CONFIG_HOME as it stands, a relative value included, which would put the settings
// and the logs in whatever folder the program was started from and pass over the user's own
// settings.json; the XDG rules ignore a relative value, and so do we. A relative or empty HOME is
// passed over alike, for the home the password database names. A folder the program set
// with QSettings::setPath is Qt's answer and stays as it is.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#if !defined(Q_OS_WIN)
#include <pwd.h>
#include <unistd.h>
#endif

namespace ts {

#if !defined(Q_OS_WIN)
// The user's home: HOME when it is absolute, else the one the password database gives (a
// relative HOME would follow the current folder, an empty one would aim at the root's).
inline QString user_home_folder() {
  const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
  if (!home.isEmpty() && !QDir::isRelativePath(home)) return QDir::cleanPath(home);
  const struct passwd* entry = ::getpwuid(::geteuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
    return QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir));
  return QString();
}
#endif

inline QString user_settings_file(const QString& organization, const QString& application) {
  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application).fileName();
#if !defined(Q_OS_WIN)
  const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
  // The folder Qt took, and whether it is one the XDG rules would not take.
  const bool xdg_taken = !xdg.isEmpty();
  const QString qt_root = xdg_taken ? xdg : (home.isEmpty() ? QStringLiteral("/") : home) + QStringLiteral("/.config");
  const bool bad = xdg_taken ? QDir::isRelativePath(xdg) : home.isEmpty() || QDir::isRelativePath(home);
  if (bad) {
    const QString taken = QDir::cleanPath(QDir(qt_root).absolutePath());
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (absolute.startsWith(taken + QLatin1Char('/')))
      return user_home_folder() + QStringLiteral("/.config") + absolute.mid(taken.size());
  }
#endif
  return file;
}

}  // namespace ts
