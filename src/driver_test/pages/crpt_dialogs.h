#pragma once

// The two range dialogs of the marking operator's archive: which documents to read, and which
// to save in which format.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>

namespace ts::driver_test::ui {

class ReadingDocumentsCrptDialog : public QDialog {
  Q_OBJECT

 public:
  // `documents` is the count of documents in the FN; "ОК" writes the smaller of the two
  // numbers to `first` and the larger to `last`.
  ReadingDocumentsCrptDialog(QWidget* parent, int documents, int* first, int* last);

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnCancel_clicked();

 private:
  int* first_;
  int* last_;
  QSpinBox* sbFirstDoc;
  QSpinBox* spLastDoc;
};

class SaveDocumentsCrptDialog : public QDialog {
  Q_OBJECT

 public:
  // The numbers are read now; "ОК" writes all four: the range ordered, the format (0 the
  // ".crpt" file, 1 the text) and whether only documents of marked goods go.
  SaveDocumentsCrptDialog(QWidget* parent, int* first, int* last, std::uint8_t* format, bool* marked_only);

 private Q_SLOTS:
  void on_btnApply_clicked();
  void on_btnCancel_clicked();

 private:
  int* first_;
  int* last_;
  std::uint8_t* format_;
  bool* marked_only_;
  QSpinBox* sbFirstDoc;
  QSpinBox* spLastDoc;
  QComboBox* cbFormatDoc;
  QCheckBox* cbReceiptMark;
};

}  // namespace ts::driver_test::ui
