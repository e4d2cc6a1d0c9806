/*
 * Builds the frame, label grid and buttons of small Qt dialogs, giving the widgets the object
 * names that connectSlotsByName later matches against slot names.
 */
#include "dialogs/dialog_parts.h"

#include <QLabel>
#include <algorithm>

namespace ts::driver_test::ui {

void prepare_dialog(QDialog* dialog, const char* object_name, const char* title) {
  dialog->setObjectName(QString::fromLatin1(object_name));
  dialog->setWindowTitle(QString::fromUtf8(title));
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void keep_minimum_size(QDialog* dialog, QSize size) {
  // Polished, the widgets measure in the font of the dialog's own style sheet.
  dialog->ensurePolished();
  // The layout must already be installed, since it is dereferenced here. A size of 505x170 with a
  // layout needing 520x150 gives 520x170.
  const QSize needed = size.expandedTo(dialog->layout()->minimumSize());
  dialog->setMinimumSize(needed.width(), std::min(needed.height(), dialog->maximumHeight()));
}

// The grid is returned without a parent, so the caller has to add it to a layout.
QGridLayout* labelled_grid(QWidget* parent, std::initializer_list<labelled_field> rows) {
  auto* grid = new QGridLayout;
  int row = 0;
  for (const labelled_field& r : rows) {
    auto* label = new QLabel(QString::fromUtf8(r.text), parent);
    label->setObjectName(QString::fromLatin1(r.label_name));
    label->setBuddy(r.field);
    grid->addWidget(label, row, 0);
    grid->addWidget(r.field, row, 1);
    ++row;
  }
  return grid;
}

QPushButton* add_button(QWidget* parent, QBoxLayout* row, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Otherwise Enter in a field could press this button.
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

}  // namespace ts::driver_test::ui
