/*
 * Computes a register's registration number from an ordinal number, an INN and a serial number,
 * and shows it as the user types. Each input's change signal leads to calc_reg_num, which
 * refreshes the result field and decides whether "ОК" is available. Applying copies the result
 * field into the record, so that field and the button's state have to change together.
 */
#include "dialogs/calc_reg_num_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include "dialogs/dialog_font.h"
#include "dialogs/dialog_parts.h"
#include "helpers/registration_number.h"

namespace ts::driver_test::ui {

// The record is borrowed: it supplies the serial number on opening and receives the result on
// "ОК", so it must not be null and must outlive the dialog.
CalcRegNumDialog::CalcRegNumDialog(QWidget* parent, RegNumData* record) : QDialog(parent), record_(record) {
  prepare_dialog(this, "CalcRegNumDialog", "Вычислить регистрационный номер");
  setMinimumSize(500, 200);
  setMaximumHeight(200);
  ts::driver::dialogs::apply_dialog_font(this);

  auto* layout = new QVBoxLayout(this);
  auto* warning =
      new QLabel(QStringLiteral("Внимание! Данный функционал используется только для тестовых экземпляров ККТ!"), this);
  warning->setObjectName(QStringLiteral("label_5"));
  warning->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  warning->setWordWrap(true);
  warning->setMaximumSize(500, 50);
  layout->addWidget(warning);

  sbNumberKKT = new QSpinBox(this);
  sbNumberKKT->setObjectName(QStringLiteral("sbNumberKKT"));
  sbNumberKKT->setRange(1, 99);
  sbNumberKKT->setValue(1);
  txtINN = new QLineEdit(this);
  txtINN->setObjectName(QStringLiteral("txtINN"));
  txtINN->setMaxLength(12);
  // Digits only, and at most 12 of them by the length limit above.
  txtINN->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]*")), txtINN));
  txtSerialNumber = new QLineEdit(this);
  txtSerialNumber->setObjectName(QStringLiteral("txtSerialNumber"));
  txtSerialNumber->setMaxLength(20);
  txtRegNum = new QLineEdit(this);
  txtRegNum->setObjectName(QStringLiteral("txtRegNum"));
  // Output only: "ОК" stores this text as it stands, so the user must not be able to edit it.
  txtRegNum->setEnabled(false);
  txtRegNum->setReadOnly(true);

  layout->addLayout(labelled_grid(this, {{"label", "Порядковый номер ККТ:", sbNumberKKT},
                                         {"label_2", "ИНН:", txtINN},
                                         {"label_3", "Заводской номер ККТ:", txtSerialNumber},
                                         {"label_4", "Регистрационный номер ККТ:", txtRegNum}}));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnApply = add_button(this, buttons, "btnApply", "ОК");
  btnApply->setEnabled(false);
  add_button(this, buttons, "btnCancel", "Отмена");
  layout->addLayout(buttons);

  // All widgets exist by now, which matters because a slot run from the next line already uses the
  // result field and the button.
  QMetaObject::connectSlotsByName(this);
  txtSerialNumber->setText(record_->serial_number());
  // Setting an empty serial number changes no text and emits no signal, so the first calculation
  // is started explicitly; without it the hint would be missing.
  calc_reg_num();
  ts::driver::dialogs::fit_to_contents(this);
}

// An empty string from registration_number means that there is no result. The field then shows a
// hint in place of a number, and the disabled button keeps that hint from being stored as one.
void CalcRegNumDialog::calc_reg_num() {
  const QString number = registration_number(sbNumberKKT->text(), txtINN->text(), txtSerialNumber->text());
  btnApply->setEnabled(!number.isEmpty());
  txtRegNum->setText(number.isEmpty() ? QStringLiteral("Нужно указать ИНН") : number);
}

void CalcRegNumDialog::on_txtINN_textChanged(const QString&) { calc_reg_num(); }
void CalcRegNumDialog::on_txtSerialNumber_textChanged(const QString&) { calc_reg_num(); }
void CalcRegNumDialog::on_sbNumberKKT_valueChanged(int) { calc_reg_num(); }

void CalcRegNumDialog::on_btnApply_clicked() {
  record_->set_registration_number(txtRegNum->text());
  close();
}

void CalcRegNumDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
