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

// A widget application whose GUI thread is the calling thread.
bool widget_application_here() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app != nullptr && app->thread() == QThread::currentThread();
}

}  // namespace

int show_properties(device_link_base& link, int parent_kind, void* parent, const std::string& version) {
  if (parent_kind != LIBKVIT_GUI_PARENT_QT && parent_kind != LIBKVIT_GUI_PARENT_NATIVE) return 0;
  register_dialog_resources();
  if (parent_kind == LIBKVIT_GUI_PARENT_QT) {
    if (!widget_application_here()) return -1;
    // Qt's texts in Russian in the host's application while the dialog lives, and only then.
    const qt_texts_scope russian;
    Properties dialog(static_cast<QWidget*>(parent), &link, version);
    return dialog.exec();
  }
  if (QCoreApplication::instance() == nullptr) {
    // Qt ends the process when no platform of its list starts: the caller would lose every
    // register it has open. Where there is no display, the device says so instead.
    const QString missing = missing_display();
    if (!missing.isEmpty()) {
      (void)link.run([&missing](device_base& d) -> std::any { return d.unavailable(missing); });
      return -1;
    }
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
  if (!widget_application_here()) return -1;
  const qt_texts_scope russian;
  Properties dialog(nullptr, &link, version);
  return dialog.exec();
}

}  // namespace ts::driver::dialogs
