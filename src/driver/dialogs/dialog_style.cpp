#include "dialogs/dialog_style.h"

#include <QFont>
#include <QWidget>

static void init_dialog_bundle() { Q_INIT_RESOURCE(dialogs); }

namespace ts::driver::dialogs {

void apply_dialog_font(QWidget* widget) {
  QFont font(QStringLiteral("JetBrains Mono"));
  font.setPointSize(10);
  widget->setFont(font);
}

void register_dialog_resources() {
  static const bool registered = [] {
    init_dialog_bundle();
    return true;
  }();
  (void)registered;
}

}  // namespace ts::driver::dialogs
