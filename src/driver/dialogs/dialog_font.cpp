#include "dialogs/dialog_font.h"

#include <QFont>
#include <QWidget>

namespace ts::driver::dialogs {

void apply_dialog_font(QWidget* dialog, int point_size) {
  QFont font(QString::fromLatin1(dialog_font_family));
  QString sheet = QStringLiteral("font-family: \"%1\";").arg(QLatin1String(dialog_font_family));
  if (point_size > 0) {
    font.setPointSize(point_size);
    sheet += QStringLiteral(" font-size: %1pt;").arg(point_size);
  }
  dialog->setFont(font);
  dialog->setStyleSheet(sheet);
}

}  // namespace ts::driver::dialogs
