#pragma once

// The INI file Qt keeps for an application of an organisation in the user's scope. On Linux Qt 5
// takes XDG_CONFIG_HOME as it stands, a relative value included, which would put the settings
// and the logs in whatever folder the program was started from and pass over the user's own
// settings.json; the XDG rules ignore a relative value, and so do we. A folder the program set
// with QSettings::setPath is Qt's answer and stays as it is.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace ts {

inline QString user_settings_file(const QString& organization, const QString& application) {
  const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application).fileName();
#if !defined(Q_OS_WIN)
  const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (!xdg.isEmpty() && QDir::isRelativePath(xdg)) {
    const QString taken = QDir::cleanPath(QDir(xdg).absolutePath());
    const QString absolute = QFileInfo(file).absoluteFilePath();
    if (absolute.startsWith(taken + QLatin1Char('/')))
      return QDir::homePath() + QStringLiteral("/.config") + absolute.mid(taken.size());
  }
#endif
  return file;
}

}  // namespace ts
