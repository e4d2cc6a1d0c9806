#pragma once

// What the test program's small dialogs share: the frame (object name, title, no context help),
// a grid of labelled fields and a named button.

#include <QBoxLayout>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QPushButton>
#include <initializer_list>

namespace ts::driver_test::ui {

void prepare_dialog(QDialog* dialog, const char* object_name, const char* title);

struct labelled_field {
  const char* label_name;
  const char* text;
  QWidget* field;
};
// One row per field: its label (named, the field as its buddy) in column 0, the field in column
// 1; `font`, when given, on both.
QGridLayout* labelled_grid(QWidget* parent, std::initializer_list<labelled_field> rows, const QFont* font = nullptr);

// A push button that is no default button, added to `row`.
QPushButton* add_button(QWidget* parent, QBoxLayout* row, const char* name, const char* text);

}  // namespace ts::driver_test::ui
