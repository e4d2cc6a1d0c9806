/*
 * Edits the buyer's record, with the fields beyond name and INN depending on the FFD version code.
 * The constructor builds the grid while collecting the FFD 1.2 widgets in a list, enables or
 * disables that list by the code, sets validators and then fills the fields from the record. Slots
 * are connected last, so filling the fields triggers none of them. Applying assigns every field to
 * the record, resetting clears it, and cancelling changes nothing.
 */
#include "dialogs/buyers_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include "dialogs/dialog_font.h"
#include "dialogs/requisite_dialog_parts.h"

namespace ts::driver_test::ui {

// The widgets that the slots read back, plus the list used to switch the version-dependent ones
// together. The widgets belong to the dialog through Qt parenting; the pointers here own nothing.
struct BuyersDataDialog::form {
  QLineEdit* name = nullptr;
  QLineEdit* inn = nullptr;
  QDateEdit* birth_date = nullptr;
  QCheckBox* no_birth_date = nullptr;
  QLineEdit* citizenship = nullptr;
  QLineEdit* document_type = nullptr;
  QLineEdit* document = nullptr;
  QLineEdit* address = nullptr;
  // The labels and fields that only FFD 1.2 carries.
  std::vector<QWidget*> ffd_1_2_widgets;
};

// The version code is copied through the pointer on opening, so ffd_version_code must not be null,
// and a later change of the source does not reach an open dialog. The record in data is borrowed
// and must outlive the dialog.
BuyersDataDialog::BuyersDataDialog(QWidget* parent, BuyersData* data, const std::uint8_t* ffd_version_code)
    : QDialog(parent), ui(std::make_unique<form>()), data_(data), ffd_version_code_(*ffd_version_code) {
  frame_requisite_dialog(this, QStringLiteral("Данные покупателя"), QSize(423, 235), true);
  auto* grid = new QGridLayout;
  int row = 0;
  // Appends one label and field as the next grid row; row is captured by reference and moves on
  // with each call, so the order of the calls is the order on screen. With ffd_1_2 set, both
  // widgets join the switched list.
  const auto add = [&](const char* label_name, const char* label_text, QWidget* field, bool ffd_1_2) {
    auto* label = new QLabel(QString::fromUtf8(label_text), this);
    named(label, label_name);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
    if (ffd_1_2) ui->ffd_1_2_widgets.insert(ui->ffd_1_2_widgets.end(), {label, field});
  };
  // A max_length of 0 means that no limit is set here and QLineEdit keeps its default.
  const auto line = [this](const char* name, int max_length) {
    auto* edit = new QLineEdit(this);
    named(edit, name);
    if (max_length > 0) edit->setMaxLength(max_length);
    return edit;
  };
  ui->name = line("txtBuyersName", 0);
  ui->inn = line("txtBuyersINN", 0);
  ui->birth_date = new QDateEdit(this);
  named(ui->birth_date, "dteBuyersData");
  ui->birth_date->setCalendarPopup(true);
  // The short Russian date: it fits beside the box in the dialog font whatever the locale.
  ui->birth_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  ui->no_birth_date = new QCheckBox(QStringLiteral("Не подавать"), this);
  named(ui->no_birth_date, "chkBuyersData");
  // The date and its check box share one grid cell, so they are wrapped in a widget with zero
  // margins that keeps them in line with the other fields.
  auto* date_row = new QWidget(this);
  named(date_row, "wBuyersBirthday");
  auto* date_box = new QHBoxLayout(date_row);
  date_box->setContentsMargins(0, 0, 0, 0);
  date_box->addWidget(ui->birth_date, 1);
  date_box->addStretch(1);
  date_box->addWidget(ui->no_birth_date);
  ui->citizenship = line("txtBuyersCitizenship", 3);
  ui->document_type = line("txtBuyersDocumentType", 32);
  ui->document = line("txtBuyersDocument", 0);
  ui->address = line("txtBuyersAddress", 0);

  add("lblBuyersName", "Имя:", ui->name, false);
  add("lblBuyersINN", "ИНН:", ui->inn, false);
  add("lblBirthdayBuyers", "Дата рождения:", date_row, false);
  // Birth date is the third row added, hence row 2 for its label. The row was added with false so
  // that the date and the box enter the list themselves and not through their wrapper. A row
  // inserted above it would require a new index here.
  ui->ffd_1_2_widgets.insert(ui->ffd_1_2_widgets.end(),
                             {grid->itemAtPosition(2, 0)->widget(), ui->birth_date, ui->no_birth_date});
  add("lblBuyersCitizenship", "Гражданство:", ui->citizenship, true);
  add("lblBuyersDocumentType", "Код вида документа:", ui->document_type, true);
  add("lblBuyersDocument", "Данные документа:", ui->document, true);
  add("lblBuyersAddress", "Адрес:", ui->address, true);

  grid->setVerticalSpacing(2);
  auto* page = new QVBoxLayout(this);
  tighten_rows(page);
  page->addLayout(grid);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(this, buttons));

  // Code 4 enables the listed widgets and code 3 disables them; with another code they stay
  // enabled, as they were built.
  if (ffd_version_code_ == 3 || ffd_version_code_ == 4) {
    for (QWidget* widget : ui->ffd_1_2_widgets) widget->setEnabled(ffd_version_code_ == 4);
  }
  // The validators refuse keystrokes that cannot lead to a match: in the document code, 2 may be
  // followed by 6 but not by 5.
  if (ffd_version_code_ == 4) {
    ui->citizenship->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d{3}")), ui->citizenship));
    // Whole codes only: 21, 22, 26 to 28, 31 to 38 and 40.
    ui->document_type->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("2[1-26-8]|3[1-8]|40")), ui->document_type));
  }
  // Today is the date offered when the record holds none; a stored date replaces it below.
  ui->birth_date->setDateTime(QDateTime::currentDateTime());

  // A date of birth goes to the FN only when the user gives one: a record that holds none opens
  // with "Не подавать" checked, and unchecking it offers the date to enter.
  const bool holds_birth_date = data_->is_set() && !data_->no_birth_date();
  if (holds_birth_date) {
    ui->birth_date->setDateTime(data_->birth_date());
  } else {
    // Disabled by hand because the toggled slot is not connected yet and will not react to
    // setChecked below. When the record does hold a date, the editor is left as the version check
    // set it, so code 3 keeps it disabled.
    ui->birth_date->setEnabled(false);
  }
  ui->no_birth_date->setChecked(!holds_birth_date);
  if (data_->is_set()) {
    ui->name->setText(data_->name());
    ui->inn->setText(data_->inn());
    ui->citizenship->setText(data_->citizenship());
    ui->document_type->setText(data_->document_code());
    ui->document->setText(data_->document_data());
    ui->address->setText(data_->address());
  }
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

BuyersDataDialog::~BuyersDataDialog() = default;

void BuyersDataDialog::on_chkBuyersData_toggled(bool checked) { ui->birth_date->setEnabled(!checked); }

// Stores all fields whatever the version code, including disabled ones. The date is passed even
// when "Не подавать" is checked; the flag beside it tells whether it counts.
void BuyersDataDialog::on_btnApply_clicked() {
  data_->assign(ui->name->text(), ui->inn->text(), ui->birth_date->dateTime(), ui->no_birth_date->isChecked(),
                ui->citizenship->text(), ui->document_type->text(), ui->document->text(), ui->address->text());
  close();
}

void BuyersDataDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void BuyersDataDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
