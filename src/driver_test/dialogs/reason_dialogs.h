#pragma once

// The two reason dialogs: the re-registration reasons (the bit set of tag 1205) and the basis
// of a correction receipt. Each edits a record of the main window and ends by closing, so its
// result is 0 whatever button ended it; the opener reads the record afterwards.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <vector>

#include "records/requisite_records.h"

namespace ts::driver_test::ui {

class ReasonForReregistrationDialog : public QDialog {
  Q_OBJECT

 public:
  // `ffd_version` is the register's FFD version code: with 4 (FFD 1.2) the two agent reasons
  // (bits 15 and 16) are disabled and never set.
  ReasonForReregistrationDialog(QWidget* parent, ReregistrationReasons* record, std::uint8_t ffd_version);

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnCancel_clicked();

 private:
  struct reason_box {
    int bit;
    QCheckBox* box;
  };
  ReregistrationReasons* record_;
  std::vector<reason_box> boxes_;
};

class ReasonsForCorrectionDialog : public QDialog {
  Q_OBJECT

 public:
  ReasonsForCorrectionDialog(QWidget* parent, CorrectionReason* record);

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnReset_clicked();
  void on_btnCancel_clicked();

 private:
  CorrectionReason* record_;
  QComboBox* cbTypeCorrection;
  QDateTimeEdit* dtCorrection;
  QLineEdit* txtNumberDoc;
};

}  // namespace ts::driver_test::ui
