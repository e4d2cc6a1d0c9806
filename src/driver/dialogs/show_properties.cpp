#include "dialogs/show_properties.h"

#include <QApplication>
#include <QThread>
#include <memory>

#include "device/device_base.h"
#include "dialogs/dialog_operation.h"
#include "dialogs/dialog_style.h"
#include "dialogs/display_check.h"
#include "dialogs/properties.h"
#include "dialogs/qt_texts.h"
#include "libkvit.h"

namespace ts::driver::dialogs {
namespace {

// Why the process has no widget application whose GUI thread is the calling thread; empty when
// it has one.
QString missing_widget_application() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr)
    return QStringLiteral("Нет приложения Qt: диалогу с родителем Qt нужен QApplication вызывающего потока");
  if (qobject_cast<QApplication*>(app) == nullptr)
    return QStringLiteral("Приложение Qt без окон (QCoreApplication): диалогу нужен QApplication");
  if (app->thread() != QThread::currentThread())
    return QStringLiteral("Приложение Qt работает в другом потоке: диалог показывается только в его потоке");
  return {};
}

// The dialog is not shown: the device's error says why, in place of any earlier call's.
int refuse(device_link_base& link, const QString& why) {
  (void)link.run([&why](device_base& d) -> std::any { return d.unavailable(why); });
  return -1;
}

}  // namespace

int show_properties(device_link_base& link, int parent_kind, void* parent, const std::string& version) {
  if (parent_kind != LIBKVIT_GUI_PARENT_QT && parent_kind != LIBKVIT_GUI_PARENT_NATIVE) return 0;
  register_dialog_resources();
  if (parent_kind == LIBKVIT_GUI_PARENT_QT) {
    if (const QString missing = missing_widget_application(); !missing.isEmpty()) return refuse(link, missing);
    // Qt's texts in Russian in the host's application while the dialog lives, and only then.
    const qt_texts_scope russian;
    Properties dialog(static_cast<QWidget*>(parent), &link, version);
    return dialog.exec();
  }
  if (QCoreApplication::instance() == nullptr) {
    // Qt ends the process when no platform of its list starts: the caller would lose every
    // register it has open. Where there is no display, the device says so instead.
    if (const QString missing = missing_display(); !missing.isEmpty()) return refuse(link, missing);
    // No application in the process: the dialog gets one of its own for this call.
    static char name[] = "tessel_driver";
    static char* arguments[] = {name, nullptr};
    int count = 1;
    auto app = std::make_unique<QApplication>(count, arguments);
    translate_qt_texts(*app);
    auto dialog = std::make_unique<Properties>(nullptr, &link, version);
    dialog->show();
    const int result = app->exec();
    dialog.reset();
    app.reset();
    return result;
  }
  // A second application object would abort the host: only a widget application of this thread
  // can carry the dialog.
  if (const QString missing = missing_widget_application(); !missing.isEmpty()) return refuse(link, missing);
  const qt_texts_scope russian;
  Properties dialog(nullptr, &link, version);
  return dialog.exec();
}

}  // namespace ts::driver::dialogs
