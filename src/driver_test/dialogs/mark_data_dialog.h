#pragma once

// The marking data of the next position: a code of an older marking scheme typed here, or under
// FFD 1.2 one of the accepted, not yet used checks of the marking page.

#include <QDialog>
#include <memory>
#include <vector>

#include "records/requisite_records.h"

namespace ts::driver_test::ui {

class MarkDataDialog : public QDialog {
  Q_OBJECT

 public:
  MarkDataDialog(QWidget* parent, MarkData* data, const std::uint8_t* ffd_version_code,
                 const std::vector<MarkValidation>* history, int* selected);
  ~MarkDataDialog() override;

 private Q_SLOTS:
  void on_cbMarkType_currentIndexChanged(int index);
  void on_btnCancel_clicked();
  void on_btnReset_clicked();
  void on_btnApply_clicked();
  void on_cbCheckKM_toggled(bool checked);
  void on_cbResultCheckKM_toggled(bool checked);
  void on_cbCheckStatusISM_toggled(bool checked);
  void on_cbPlannedStatusCorrect_toggled(bool checked);
  void on_cbAutoMode_toggled(bool checked);
  void on_cbRepresentationKM_currentIndexChanged(int index);
  void on_sbCheckResult_valueChanged(int value);
  void on_cbMarkInputNumber_currentIndexChanged(int index);
  void on_txtKMEdit_textChanged();

 private:
  struct form;
  void build();
  void fill_history();
  void show_check(int marking_code_type, int processing_mode, int status, const QString& code, int representation,
                  int result);
  void toggle_bit(int bit, bool checked);

  std::unique_ptr<form> ui;
  MarkData* data_;
  std::uint8_t ffd_version_code_;
  const std::vector<MarkValidation>* history_;
  int* selected_;
  // False only while the result number sets its five boxes.
  bool synchronising_ = true;
};

// The placeholder of a marking code editor for a representation index; empty for another index.
QString marking_code_placeholder(int representation);
// A marking code text with its group separators written out as the representation shows them:
// "{FNC1}" for 0, "\u001d" for 3; the text unchanged for the others.
QString rewrite_group_separators(const QString& text, int representation);

}  // namespace ts::driver_test::ui
