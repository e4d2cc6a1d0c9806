#pragma once

// The buyer of the next receipt: under FFD 1.1 its name and INN alone, under FFD 1.2 also the
// birth date, citizenship, identity document and address of the compound tag 1256.

#include <QDialog>
#include <memory>

#include "records/requisite_records.h"

namespace ts::driver_test::ui {

class BuyersDataDialog : public QDialog {
  Q_OBJECT

 public:
  BuyersDataDialog(QWidget* parent, BuyersData* data, const std::uint8_t* ffd_version_code);
  ~BuyersDataDialog() override;

 private Q_SLOTS:
  void on_chkBuyersData_toggled(bool checked);
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  struct form;
  std::unique_ptr<form> ui;
  BuyersData* data_;
  std::uint8_t ffd_version_code_;
};

}  // namespace ts::driver_test::ui
