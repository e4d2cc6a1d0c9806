// A point-of-sale program that shows the driver's properties dialog, for tests: it creates a
// handle through the exported interface, calls libkvit_show_properties the way the mode says and
// prints "result <n> shown <count>". Its own application speaks Russian, Qt's texts included, as
// a Russian program's does. Whenever the dialog shows, the host backs out of it with "Отмена", as
// a user would, after printing the first items of two of its lists and the text Qt gives its
// standard Cancel button meanwhile ("qt_cancel <text>"). Before it ends it prints the handle's
// error ("error <code> <description>"). In "qt-none" the host has no application, as a Java
// program, and a failed call comes first, so that the error it leaves is seen to be replaced.
//   dialog_host qt | qt-invalid | qt-none | native-own | native-widget | core | unknown | other-thread
//   dialog_host test-closed <port>
// Anything else is refused with its usage and exit code 2.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "dialogs/qt_texts.h"
#include "libkvit.h"

namespace {

std::atomic<int> shown{0};
// test-closed: the dialog tests the connection (with the IP address changed) before backing out.
bool test_first = false;

QString single_setting(libkvit_handle handle, const wchar_t* key) {
  wchar_t buffer[256] = {};
  libkvit_get_single_setting(handle, key, buffer, 256);
  return QString::fromWCharArray(buffer);
}

// Cancels the properties dialog as soon as it is visible, on the GUI thread.
void cancel_when_shown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("Properties") && w->isVisible()) {
      ++shown;
      // The lists the driver gave the dialog.
      for (const char* list : {"channel_cb", "com_port_cb"}) {
        auto* box = w->findChild<QComboBox*>(QString::fromLatin1(list));
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        std::printf("%s %d %s\n", list, box->count(), texts.mid(0, 2).join(QLatin1Char('|')).toUtf8().constData());
      }
      // What a file dialog or a message box of the dialog would call its Cancel button.
      std::printf("qt_cancel %s\n", QCoreApplication::translate("QPlatformTheme", "Cancel").toUtf8().constData());
      if (test_first) {
        w->findChild<QLineEdit*>(QStringLiteral("ip_address_le"))->setText(QStringLiteral("127.0.0.2"));
        w->findChild<QPushButton*>(QStringLiteral("test_connection_pb"))->click();
        std::printf("status %s\n",
                    w->findChild<QLineEdit*>(QStringLiteral("connection_status_le"))->text().toUtf8().constData());
      }
      w->findChild<QPushButton*>(QStringLiteral("cancel_pb"))->click();
      return;
    }
  }
  QTimer::singleShot(20, &cancel_when_shown);
}

constexpr const char* usage_text =
    "usage: dialog_host qt | qt-invalid | qt-none | native-own | native-widget | core | unknown | other-thread\n"
    "       dialog_host test-closed PORT\n"
    "  shows the driver's properties dialog the way the mode says, backs out of it with \"Отмена\"\n"
    "  and prints \"result <n> shown <count>\"\n"
    "  -h, --help  print this text and end\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "dialog_host: %s\n%s", problem.c_str(), usage_text);
  return 2;
}

bool known_mode(const std::string& mode) {
  for (const char* known :
       {"qt", "qt-invalid", "qt-none", "native-own", "native-widget", "core", "unknown", "other-thread"})
    if (mode == known) return true;
  return false;
}

int report(int result) {
  std::printf("result %d shown %d\n", result, shown.load());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("a mode is needed");
  const std::string mode = argv[1];
  if (mode == "--help" || mode == "-h") {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (mode == "test-closed") {
    // The port goes into the settings text as it stands: digits only.
    const std::string port = argc < 3 ? std::string() : argv[2];
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(port) > 65535)
      return usage("test-closed needs a port from 0 to 65535");
    if (argc > 3) return usage(std::string("unknown argument ") + argv[3]);
  } else if (!known_mode(mode)) {
    return usage("unknown argument " + mode);
  } else if (argc > 2) {
    return usage(std::string("unknown argument ") + argv[2]);
  }
  // As a point-of-sale program does, the host makes its application before it creates a handle.
  libkvit_handle handle = nullptr;
  int stranger = 0;
  int result = -100;
  static char name[] = "dialog_host";
  static char* arguments[] = {name, nullptr};
  int count = 1;
  if (mode == "native-own") {
    if (libkvit_create(&handle) != 0) return 3;
    // The driver makes the application: wait for it, then watch for the dialog on its thread.
    // Where the driver makes none (no display), the call returns without one.
    std::atomic<bool> returned{false};
    std::thread watcher([&returned] {
      while (QCoreApplication::instance() == nullptr && !returned)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (returned) return;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { cancel_when_shown(); }, Qt::QueuedConnection);
    });
    result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_NATIVE, nullptr);
    returned = true;
    watcher.join();
  } else if (mode == "qt-none") {
    if (libkvit_create(&handle) != 0) return 3;
    (void)libkvit_beep(handle);  // no register is open: an error of its own
    result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_QT, nullptr);
  } else if (mode == "core") {
    QCoreApplication app(count, arguments);
    ts::driver::dialogs::translate_qt_texts(app);
    if (libkvit_create(&handle) != 0) return 3;
    const int native = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_NATIVE, nullptr);
    const int qt = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_QT, nullptr);
    result = native == -1 && qt == -1 ? -1 : -2;
  } else {
    QApplication app(count, arguments);
    ts::driver::dialogs::translate_qt_texts(app);
    QWidget parent;
    if (libkvit_create(&handle) != 0) return 3;
    // Where no dialog may show, none is waited for: one that showed would never be closed.
    if (mode == "qt" || mode == "qt-invalid" || mode == "native-widget" || mode == "test-closed")
      QTimer::singleShot(0, &cancel_when_shown);
    if (mode == "qt") {
      result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_QT, &parent);
    } else if (mode == "qt-invalid") {
      result = libkvit_show_properties(&stranger, LIBKVIT_GUI_PARENT_QT, &parent);
    } else if (mode == "native-widget") {
      result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_NATIVE, nullptr);
    } else if (mode == "unknown") {
      result = libkvit_show_properties(handle, 7, &parent);
    } else if (mode == "test-closed") {
      // A register address where nothing listens.
      const QString settings = QStringLiteral(R"({"Model":500,"Port":2,"IPAddress":"127.0.0.1","IPPort":%1})")
                                   .arg(QString::fromLatin1(argv[2]));
      libkvit_set_settings(handle, settings.toStdWString().c_str());
      test_first = true;
      result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_QT, &parent);
      std::printf("address %s opened %d\n", single_setting(handle, L"IPAddress").toUtf8().constData(),
                  libkvit_is_opened(handle));
    } else if (mode == "other-thread") {
      std::thread caller([&] { result = libkvit_show_properties(handle, LIBKVIT_GUI_PARENT_QT, &parent); });
      caller.join();
    }
  }
  wchar_t description[512] = {};
  libkvit_error_description(handle, description, 512);
  std::printf("error %d %s\n", libkvit_error_code(handle), QString::fromWCharArray(description).toUtf8().constData());
  libkvit_destroy(&handle);
  return report(result);
}
