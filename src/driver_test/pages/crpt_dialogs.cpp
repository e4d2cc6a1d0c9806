/*
 * Two modal range dialogs for the document archive, built in code without a form file. Each
 * constructor fills a grid with named widgets and then lets Qt connect the slots by those names.
 * Results leave only through the pointers given by the opener, which must stay valid while the
 * dialog is open, and only the OK button writes them. One dialog tells a cancel by untouched
 * values, the other by its result code.
 */
#include "pages/crpt_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/dialog_font.h"

namespace ts::driver_test::ui {

namespace {

QLabel* named_label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  // The object names of the buttons are part of the wiring: renaming "btnApply" without renaming
  // on_btnApply_clicked would leave the button without effect. The labels' names have no slots
  // here.
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* named_button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QSpinBox* named_spin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // The range has to come before the value: a new spin box ends at 99, so a value of 250 set first
  // would be cut to 99.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

void dialog_frame(QDialog* dialog, const QString& title) {
  dialog->setWindowTitle(title);
  // Changing window flags hides a visible widget, so this belongs in the constructor, before the
  // dialog is shown.
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ts::driver::dialogs::apply_dialog_font(dialog);
}

}  // namespace

ReadingDocumentsCrptDialog::ReadingDocumentsCrptDialog(QWidget* parent, int documents, int* first, int* last)
    : QDialog(parent), first_(first), last_(last) {
  dialog_frame(this, QStringLiteral("Диапазон документов"));
  setFixedSize(430, 141);
  // An FN without documents offers only 0, which reads nothing.
  const int lowest = documents > 0 ? 1 : 0;
  // The defaults span everything: with 250 documents the boxes start at 1 and 250, and OK without
  // a change reads them all.
  sbFirstDoc = named_spin(this, "sbFirstDoc", lowest, documents, lowest);
  spLastDoc = named_spin(this, "spLastDoc", lowest, documents, documents);
  auto* grid = new QGridLayout(this);
  grid->addWidget(named_label(this, "label", QStringLiteral("Прочитать документы")), 0, 0, 1, 2);
  grid->addWidget(named_label(this, "lbDocFN", QStringLiteral("Документов в ФН:")), 0, 2);
  grid->addWidget(named_label(this, "lbCountDocFN", QString::number(documents)), 0, 3);
  grid->addWidget(named_label(this, "label_4", QStringLiteral("с:")), 1, 0);
  grid->addWidget(sbFirstDoc, 1, 1);
  grid->addWidget(named_label(this, "label_5", QStringLiteral("по:")), 1, 2);
  grid->addWidget(spLastDoc, 1, 3);
  grid->addWidget(named_button(this, "btnApply", QStringLiteral("ОК")), 2, 2);
  grid->addWidget(named_button(this, "btnCancel", QStringLiteral("Отмена")), 2, 3);
  // Finds the buttons among the dialog's children by object name, so it has to run after they are
  // created and named.
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

// The two numbers may be typed in either order: 7 and 3 are returned as 3 and 7, so the opener's
// loop from first to last always has work.
void ReadingDocumentsCrptDialog::on_btnApply_clicked() {
  *first_ = std::min(sbFirstDoc->value(), spLastDoc->value());
  *last_ = std::max(sbFirstDoc->value(), spLastDoc->value());
  // Both buttons end with 0, so the result code says nothing; the opener sees from a nonzero
  // `first` that a range was chosen.
  done(0);
}

void ReadingDocumentsCrptDialog::on_btnCancel_clicked() { done(0); }

SaveDocumentsCrptDialog::SaveDocumentsCrptDialog(QWidget* parent, int* first, int* last, std::uint8_t* format,
                                                 bool* marked_only)
    : QDialog(parent), first_(first), last_(last), format_(format), marked_only_(marked_only) {
  dialog_frame(this, QStringLiteral("Сохранение документов"));
  resize(400, 190);
  setMinimumSize(400, 190);
  setMaximumSize(400, 203);
  // The incoming values serve as limits and as defaults, so the choice cannot leave the range that
  // was read.
  sbFirstDoc = named_spin(this, "sbFirstDoc", *first, *last, *first);
  spLastDoc = named_spin(this, "spLastDoc", *first, *last, *last);
  cbFormatDoc = new QComboBox(this);
  cbFormatDoc->setObjectName(QStringLiteral("cbFormatDoc"));
  // The item order is the format code returned on OK: 0 for TLV, 1 for text. Reordering the items
  // would change which file the opener writes.
  cbFormatDoc->addItems({QStringLiteral("TLV"), QStringLiteral("Текст")});
  cbReceiptMark = new QCheckBox(QStringLiteral("Только чеки с маркированным товаром"), this);
  cbReceiptMark->setObjectName(QStringLiteral("cbReceiptMark"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(named_label(this, "label", QStringLiteral("Сохранить документы")), 0, 0, 1, 4);
  grid->addWidget(named_label(this, "label_2", QStringLiteral("с:")), 1, 0);
  grid->addWidget(sbFirstDoc, 1, 1);
  grid->addWidget(named_label(this, "label_3", QStringLiteral("по:")), 1, 2);
  grid->addWidget(spLastDoc, 1, 3);
  grid->addWidget(named_label(this, "label_4", QStringLiteral("в формате:")), 2, 0, 1, 2);
  grid->addWidget(cbFormatDoc, 2, 2, 1, 2);
  grid->addWidget(cbReceiptMark, 3, 0, 1, 4);
  grid->addWidget(named_button(this, "btnApply", QStringLiteral("ОК")), 4, 2);
  grid->addWidget(named_button(this, "btnCancel", QStringLiteral("Отмена")), 4, 3);
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

// Puts the two numbers in ascending order, as the other dialog does, and fills all four outputs
// before closing.
void SaveDocumentsCrptDialog::on_btnApply_clicked() {
  *first_ = std::min(sbFirstDoc->value(), spLastDoc->value());
  *last_ = std::max(sbFirstDoc->value(), spLastDoc->value());
  *format_ = static_cast<std::uint8_t>(cbFormatDoc->currentIndex());
  *marked_only_ = cbReceiptMark->checkState() != Qt::Unchecked;
  // Unlike the reading dialog, this one reports OK through its result, because its range variables
  // hold valid numbers from the start and could not reveal a cancel.
  accept();
}

// None of the outputs is touched, and the opener stops on the rejected result.
void SaveDocumentsCrptDialog::on_btnCancel_clicked() { reject(); }

}  // namespace ts::driver_test::ui
