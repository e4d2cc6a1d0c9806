/*
 * Builds the shared pieces of a dialog: its frame, tightened layouts, named buttons and the text
 * form of phone lists. Buttons are created as children of the dialog and handed out through the
 * caller's struct, while the layouts come back without a parent and have to be added to the
 * dialog's own layout. The object names matter, because Qt can connect slots such as
 * on_btnApply_clicked by them.
 */
#include "dialogs/requisite_dialog_parts.h"

#include <QCommonStyle>
#include <QFormLayout>
#include <QGridLayout>

#include "dialogs/dialog_font.h"

namespace ts::driver_test::ui {

void frame_requisite_dialog(QDialog* dialog, const QString& title, QSize size, bool fixed_height) {
  dialog->setWindowTitle(title);
  dialog->resize(size);
  dialog->setMinimumSize(size);
  // Minimum and maximum height become equal here, so only the width can still grow.
  if (fixed_height) dialog->setMaximumHeight(size.height());
  ts::driver::dialogs::apply_dialog_font(dialog);
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void tighten_rows(QLayout* layout) {
  constexpr int gap = 2;
  constexpr int margin = 6;
  // Forms and grids get only the vertical gap, so the space between their columns stays as it was;
  // other layouts have a single spacing.
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    form->setVerticalSpacing(gap);
  } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    grid->setVerticalSpacing(gap);
  } else {
    layout->setSpacing(gap);
  }
  layout->setContentsMargins(margin, margin, margin, margin);
}

QWidget* named(QWidget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QHBoxLayout* make_dialog_buttons(QDialog* dialog, dialog_buttons& buttons) {
  auto* row = new QHBoxLayout;
  buttons.reset = new QPushButton(QStringLiteral("Сбросить"), dialog);
  buttons.apply = new QPushButton(QStringLiteral("ОК"), dialog);
  buttons.cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
  named(buttons.reset, "btnReset");
  named(buttons.apply, "btnApply");
  named(buttons.cancel, "btnCancel");
  row->addWidget(buttons.reset);
  row->addStretch(1);
  row->addWidget(buttons.apply);
  row->addWidget(buttons.cancel);
  return row;
}

QVBoxLayout* make_table_buttons(QDialog* dialog, table_buttons& buttons) {
  // The icons come from this local style, not from the one the program runs with. QIcon is a
  // value, so the buttons keep theirs after the style is gone.
  const QCommonStyle style;
  const auto make = [&](const char* name, const char* tip, QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(dialog);
    named(button, name);
    button->setToolTip(QString::fromUtf8(tip));
    button->setIcon(style.standardIcon(icon));
    return button;
  };
  buttons.add = make("btnAddLine", "Добавить строку", QStyle::SP_DialogOkButton);
  buttons.remove = make("btnDeleteLine", "Удалить строку", QStyle::SP_DialogCloseButton);
  buttons.clear = make("btnDeleteList", "Очистить таблицу", QStyle::SP_DialogDiscardButton);
  auto* column = new QVBoxLayout;
  column->addWidget(buttons.add);
  column->addWidget(buttons.remove);
  column->addWidget(buttons.clear);
  column->addStretch(1);
  return column;
}

void remove_current_or_last_row(QTableWidget* table) {
  // currentRow gives -1 when no cell is current; an empty table then passes both branches
  // unchanged.
  const int row = table->currentRow();
  if (row >= 0) {
    table->removeRow(row);
  } else if (table->rowCount() > 0) {
    table->removeRow(table->rowCount() - 1);
  }
}

// An empty line gives one empty entry, not an empty list; "a, b" gives "a" and " b", and
// phones_line trims that blank again.
QStringList split_phones(const QString& line) { return line.split(QLatin1Char(',')); }

QString phones_line(const QStringList& phones) {
  QString line;
  for (const QString& phone : phones) line += phone.trimmed() + QStringLiteral(", ");
  // Each entry has added a two-character separator, so the last one is cut off.
  if (!line.isEmpty()) line.chop(2);
  return line;
}

QString phones_placeholder() { return QStringLiteral("+79001234567, +79007654321"); }

}  // namespace ts::driver_test::ui
