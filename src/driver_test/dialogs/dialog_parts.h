#pragma once

// What the test program's small dialogs share: the frame (object name, title, no context help),
// a grid of labelled fields and a named button.

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QSize>
#include <initializer_list>

namespace ts::driver_test::ui {

void prepare_dialog(QDialog* dialog, const char* object_name, const char* title);

// The dialog's minimum size `size`, grown to what its layout needs in the dialog's own font (the
// height no further than a maximum height allows).
void keep_minimum_size(QDialog* dialog, QSize size);

struct labelled_field {
  const char* label_name;
  const char* text;
  QWidget* field;
};
// One row per field: its label (named, the field as its buddy) in column 0, the field in column
// 1.
QGridLayout* labelled_grid(QWidget* parent, std::initializer_list<labelled_field> rows);

// A push button that is no default button, added to `row`.
QPushButton* add_button(QWidget* parent, QBoxLayout* row, const char* name, const char* text);

}  // namespace ts::driver_test::ui
