#pragma once

// What the requisite dialogs share: their frame (font, title, sizes, no help button), the row
// of "Сбросить", "ОК" and "Отмена", the table row buttons and the phone lines.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTableWidget>

namespace ts::driver_test::ui {

// Title, initial and minimum size, the program font and no context-help button; a fixed height
// when `fixed_height` is set.
void frame_requisite_dialog(QDialog* dialog, const QString& title, QSize size, bool fixed_height);

// Narrow gaps between the rows of `layout` and around them: the dialogs' sizes are fixed, and the
// dialog font's tall lines need the room.
void tighten_rows(QLayout* layout);

struct dialog_buttons {
  QPushButton* reset = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* cancel = nullptr;
};
// `btnReset`, a spacer, `btnApply`, `btnCancel`.
QHBoxLayout* make_dialog_buttons(QDialog* dialog, dialog_buttons& buttons);

struct table_buttons {
  QPushButton* add = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* clear = nullptr;
};
// `btnAddLine`, `btnDeleteLine`, `btnDeleteList` with their tool tips and icons, in a column.
QVBoxLayout* make_table_buttons(QDialog* dialog, table_buttons& buttons);
// Removes the current row, or the last one when none is current.
void remove_current_or_last_row(QTableWidget* table);

QWidget* named(QWidget* widget, const char* name);

// A typed phone line cut at every comma, blanks and empty pieces kept.
QStringList split_phones(const QString& line);
// A stored phone list as one line: the entries trimmed and joined with ", ".
QString phones_line(const QStringList& phones);
QString phones_placeholder();

}  // namespace ts::driver_test::ui
