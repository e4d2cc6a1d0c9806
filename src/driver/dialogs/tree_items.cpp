/*
 * Editors for the settings tree that write what the user enters into column 1 of their tree item,
 * under Qt::UserRole, so the item holds the edited value. The line editor can also offer a menu
 * that puts a picture code or a doubling sign into its text. The picture path parses the code
 * already in the line, lets a dialog change its two numbers and writes the code back.
 */
#include "dialogs/tree_items.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidgetItem>

#include "dialogs/add_picture_in_cliche.h"

namespace ts::driver::dialogs {

// Finds the first code only. The pattern admits no number above 255 and at most four digits after
// the comma, so both casts keep the value. Blanks after the closing sign belong to the match and
// count in length: "¶5,10¶" followed by three blanks has length 9.
picture_code find_picture_code(const QString& line) {
  static const QRegularExpression pattern(QStringLiteral("¶([1-2][0-5][0-5]|1?[1-9][0-9]|[1-9]),(\\d{1,4})¶ {0,}"));
  picture_code code;
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return code;
  code.found = true;
  code.number = static_cast<std::uint8_t>(match.captured(1).toUInt());
  code.alignment = static_cast<std::uint16_t>(match.captured(2).toUInt());
  code.position = match.capturedStart(0);
  code.length = match.capturedLength(0);
  return code;
}

QString make_picture_code(std::uint8_t number, std::uint16_t alignment) {
  return QStringLiteral("¶%1,%2¶").arg(number).arg(alignment);
}

}  // namespace ts::driver::dialogs

void ComboBoxItem::changeItem(int index) {
  // A combo box reports -1 when nothing is selected; without this return the item would be
  // overwritten with 0.
  if (index < 0) return;
  item_->setData(1, Qt::UserRole, itemData(index, Qt::UserRole).toInt());
}

void SpinBoxItem::changeItem(const QString&) { item_->setData(1, Qt::UserRole, value()); }

// The item must outlive the editor, which writes through the pointer. Without the menu flag the
// line edit keeps its standard context menu.
LineEditItem::LineEditItem(QTreeWidgetItem* item, bool with_menu) : item_(item), with_menu_(with_menu) {
  if (with_menu_) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &LineEditItem::slot_custom_context_menu);
  }
}

void LineEditItem::changeItem(const QString&) { store_text(); }

void LineEditItem::store_text() { item_->setData(1, Qt::UserRole, text()); }

void LineEditItem::slot_custom_context_menu(const QPoint& pos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto* picture = new QAction(QStringLiteral("Добавить картинку"), this);
  connect(picture, &QAction::triggered, this, &LineEditItem::slot_add_picture);
  auto* doubling = new QAction(QStringLiteral("Добавить символ удвоения в конец"), this);
  connect(doubling, &QAction::triggered, this, &LineEditItem::slot_add_doubling);
  // The actions go with the menu, which goes when it closes.
  picture->setParent(menu);
  doubling->setParent(menu);
  menu->addAction(picture);
  menu->addAction(doubling);
  // popup() returns at once, so the menu has to live on the heap beyond this call.
  menu->popup(mapToGlobal(pos));
}

void LineEditItem::slot_add_picture() {
  using namespace ts::driver::dialogs;
  const picture_code code = find_picture_code(text());
  std::uint8_t number = code.number;
  std::uint16_t alignment = code.alignment;
  Add_picture_in_cliche chooser(this, &number, &alignment);
  // Cancelling keeps the line as it is; confirming replaces only the code, or the whole line when
  // it held nothing but the code. Either way the line is then the setting's edited value.
  if (chooser.exec() == QDialog::Accepted && number != 0) {
    const QString made = make_picture_code(number, alignment);
    QString line = text();
    // Also taken when no code was found: the new code then becomes the whole line.
    if (!code.found || line.trimmed() == line.mid(code.position, code.length).trimmed()) {
      line = made;
    } else {
      QString matched = line.mid(code.position, code.length);
      // The match starts with the sign, so trimming removes only the blanks after the code;
      // putting the same number back keeps the gap before the following text.
      const int kept_blanks = matched.size() - matched.trimmed().size();
      line.replace(code.position, code.length, made + QString(kept_blanks, QLatin1Char(' ')));
    }
    setText(line);
  }
  store_text();
}

void LineEditItem::slot_add_doubling() {
  setText(text() + QStringLiteral("»"));
  store_text();
}
