#pragma once

// The agent and supplier data of the next receipt or position: what "ОК" stores is sent with
// the next operation that uses it; "Сбросить" stops sending it.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <array>
#include <memory>

#include "records/requisite_records.h"

namespace ts::driver_test::ui {

class AgentDataDialog : public QDialog {
  Q_OBJECT

 public:
  AgentDataDialog(QWidget* parent, AgentData* data);
  ~AgentDataDialog() override;

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  struct form;
  std::unique_ptr<form> ui;
  AgentData* data_;
};

class SupplierDataDialog : public QDialog {
  Q_OBJECT

 public:
  SupplierDataDialog(QWidget* parent, SupplierData* data);
  ~SupplierDataDialog() override;

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  struct form;
  std::unique_ptr<form> ui;
  SupplierData* data_;
};

}  // namespace ts::driver_test::ui
