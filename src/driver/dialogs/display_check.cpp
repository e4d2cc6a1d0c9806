#include "dialogs/display_check.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace ts::driver::dialogs {
namespace {

// The platforms a new application tries, in Qt's order: those QT_QPA_PLATFORM names (each may
// carry options after a colon), else Wayland in a Wayland session and then X11, Qt's default on
// Linux.
QList<QByteArray> qt_platforms() {
  const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
  QList<QByteArray> names;
  if (!chosen.isEmpty()) {
    for (const QByteArray& entry : chosen.split(';')) names << entry.split(':').first().trimmed().toLower();
    return names;
  }
  if (qgetenv("XDG_SESSION_TYPE") == "wayland") names << "wayland";
  names << "xcb";
  return names;
}

// Whether an X server takes a connection on `display`, asked through libxcb as Qt's X11 platform
// asks it. Without libxcb that platform cannot load either.
bool x_server_answers(const QByteArray& display) {
  void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return false;
  using connect_call = void* (*)(const char*, int*);
  using has_error_call = int (*)(void*);
  using disconnect_call = void (*)(void*);
  const auto connect = reinterpret_cast<connect_call>(::dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<has_error_call>(::dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<disconnect_call>(::dlsym(xcb, "xcb_disconnect"));
  bool answers = false;
  if (connect != nullptr && has_error != nullptr && disconnect != nullptr) {
    // A failed connection is an object too, released like a good one.
    void* connection = connect(display.constData(), nullptr);
    answers = connection != nullptr && has_error(connection) == 0;
    if (connection != nullptr) disconnect(connection);
  }
  ::dlclose(xcb);
  return answers;
}

}  // namespace

QString missing_display() {
  const QByteArray x_display = qgetenv("DISPLAY");
  const QByteArray wayland_display = qgetenv("WAYLAND_DISPLAY");
  const bool platform_chosen = !qgetenv("QT_QPA_PLATFORM").isEmpty();
  QStringList reasons;
  for (const QByteArray& name : qt_platforms()) {
    if (name.isEmpty()) continue;  // names no platform: Qt finds none by it
    if (name == "xcb") {
      if (x_display.isEmpty()) {
        reasons << QStringLiteral("не задан DISPLAY");
      } else if (!x_server_answers(x_display)) {
        reasons << QStringLiteral("X-сервер %1 не отвечает").arg(QString::fromLocal8Bit(x_display));
      } else {
        return QString();
      }
    } else if (name.startsWith("wayland")) {
      if (!wayland_display.isEmpty()) return QString();
      reasons << QStringLiteral("не задан WAYLAND_DISPLAY");
    } else {
      // Any other platform (offscreen, vnc, eglfs, ...) is the caller's choice: Qt judges it.
      return QString();
    }
  }
  if (x_display.isEmpty() && wayland_display.isEmpty() && !platform_chosen)
    return QStringLiteral("Нет дисплея: не заданы DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM");
  if (reasons.isEmpty()) return QStringLiteral("Нет дисплея: QT_QPA_PLATFORM не называет платформу");
  reasons.removeDuplicates();
  return QStringLiteral("Нет дисплея: ") + reasons.join(QStringLiteral(", "));
}

}  // namespace ts::driver::dialogs
