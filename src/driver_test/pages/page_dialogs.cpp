/*
 * Asks yes-or-no questions in a modal box and turns bytes and combo box items into the forms the
 * pages work with; it keeps no state between calls.
 */
#include "pages/page_dialogs.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

#include "helpers/page_helpers.h"

namespace ts::driver_test::ui {

bool confirm_warning(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Предупреждение"), text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  return box.exec() == QMessageBox::Yes;
}

QString hex_text(const std::vector<std::uint8_t>& bytes) {
  QString text;
  // Width 2 with a zero fill keeps small bytes two digits long: 10 and 255 give "0a ff ".
  for (const std::uint8_t byte : bytes) text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
  return text;
}

int code_of(const QComboBox* box) { return combo_item_code(box->currentText()); }

}  // namespace ts::driver_test::ui
