#pragma once

// The registration number calculator for test registers: ordinal number, INN and serial number
// in, the 16-digit number out; "ОК" stores it in the record and closes, "Отмена" only closes.
// The dialog's result is 0 either way.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "records/requisite_records.h"

namespace ts::driver_test::ui {

class CalcRegNumDialog : public QDialog {
  Q_OBJECT

 public:
  CalcRegNumDialog(QWidget* parent, RegNumData* record);

 private Q_SLOTS:
  void on_txtINN_textChanged(const QString& text);
  void on_txtSerialNumber_textChanged(const QString& text);
  void on_sbNumberKKT_valueChanged(int value);
  void on_btnApply_clicked();
  void on_btnCancel_clicked();

 private:
  void calc_reg_num();

  RegNumData* record_;
  QSpinBox* sbNumberKKT;
  QLineEdit* txtINN;
  QLineEdit* txtSerialNumber;
  QLineEdit* txtRegNum;
  QPushButton* btnApply;
};

}  // namespace ts::driver_test::ui
