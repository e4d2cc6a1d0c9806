#pragma once

// The product codes and the industry requisites of the next position (the industry ones also
// of the receipt), and the operational requisite of the receipt: tables and fields that "ОК"
// stores in their records.

#include <QDate>
#include <QDialog>
#include <memory>

#include "records/requisite_records.h"

class QTableWidget;

namespace ts::driver_test::ui {

class NomenclatureCodeDialog : public QDialog {
  Q_OBJECT

 public:
  NomenclatureCodeDialog(QWidget* parent, NomenclatureCodes* data);
  ~NomenclatureCodeDialog() override;

 public Q_SLOTS:
  // Appends a row of type `ind` with no code yet; its index.
  int filling_table(int ind);

 private Q_SLOTS:
  void on_btnAddLine_clicked();
  void on_btnDeleteLine_clicked();
  void on_btnDeleteList_clicked();
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  QTableWidget* table_;
  NomenclatureCodes* data_;
};

class IndustryPropsDialog : public QDialog {
  Q_OBJECT

 public:
  IndustryPropsDialog(QWidget* parent, IndustryProps* data);
  ~IndustryPropsDialog() override;

 public Q_SLOTS:
  // Appends a row whose document date is `date`; its index.
  int filling_table(const QDate& date);

 private Q_SLOTS:
  void on_btnAddLine_clicked();
  void on_btnDeleteLine_clicked();
  void on_btnDeleteList_clicked();
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  QTableWidget* table_;
  IndustryProps* data_;
};

class OperationsRequisitDialog : public QDialog {
  Q_OBJECT

 public:
  OperationsRequisitDialog(QWidget* parent, OperationsRequisit* data);
  ~OperationsRequisitDialog() override;

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  struct form;
  std::unique_ptr<form> ui;
  OperationsRequisit* data_;
};

// The type names of the product code dialog by type index (0 automatic, 1 to 14 typed).
QStringList nomenclature_type_names();

}  // namespace ts::driver_test::ui
