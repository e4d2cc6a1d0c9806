/*
 * Two dialogs that each edit a record owned by the caller. The first shows a bit mask as a
 * scrolling list of check boxes, driven by a table of bit numbers and texts; the second edits a
 * correction's type, date and document number. Both load the record in the constructor, which ends
 * by connecting the button slots by object name. The record changes only when ОК writes the
 * widgets back or, in the second dialog, when the reset button clears it.
 */
#include "dialogs/reason_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialogs/dialog_font.h"
#include "dialogs/dialog_parts.h"

namespace ts::driver_test::ui {

namespace {

// The bit number serves as the shift in the mask and as the suffix of the widgets' object names,
// so it must be unique and within 0 to 31. It is not the row number: bit 31 sits in the row right
// after bit 21.
struct reason_row {
  int bit;
  const char* text;
};

// The reasons in bit order; bits 22 to 30 stand for none.
const reason_row reason_rows[] = {
    {0, "Замена фискального накопителя"},
    {1, "Замена оператора фискальных данных"},
    {2, "Изменение наименования пользователя ККТ"},
    {3, "Изменение адреса и (или) места установки (применения) ККТ"},
    {4, "Перевод ККТ из автономного режима в режим передчи данных"},
    {5, "Перевод ККТ из режима передачи данных в автономный режим"},
    {6, "Изменение версии модели ККТ "},
    {7, "Изменение перечня систем налогообложения, применяемых при осуществлении расчетов"},
    {8, "Изменение номера автоматического устройства для расчетов, в составе которого применяется ККТ"},
    {9, "Перевод ККТ из автоматического режима в неавтоматический режим (осуществление расчетов кассиром)"},
    {10, "Перевод ККТ из неавтоматического режима (осуществление расчетов кассиром) в автоматический режим"},
    {11, "Перевод ККТ из режима, не позволяющего формировать БСО, в режим, позволяющий формировать БСО"},
    {12, "Перевод ККТ из режима, позволяющего формировать БСО, в режим, не позволяющий формировать БСО"},
    {13,
     "Перевод ККТ из режима расчетов в сети Интернет (позволяющего не печатать кассовый чек и БСО) в режим, "
     "позволяющий печатать кассовый чек и БСО"},
    {14,
     "Перевод ККТ из режима, позволяющего печатать кассовый чек и БСО, в режим расчетов в сети Интернет "
     "(позволяющего не печатать кассовый чек и БСО)"},
    {15,
     "Перевод ККТ из режима, позволяющего оказывать услуги платежного агента (субагента) или банковского "
     "платежного агента, в режим, не позволяющий оказывать услуги платежного агента (субагента) или "
     "банковского платежного агента"},
    {16,
     "Перевод ККТ из режима, не позволяющего оказывать услуги платежного агента (субагента) или банковского "
     "платежного агента в режим, позволяющий оказывать услуги платежного агента (субагента) или банковского "
     "платежного агента"},
    {17,
     "Перевод ККТ из режима, позволяющего применять ККТ при приеме ставок и выплате денежных средств в виде "
     "выигрыша при осуществлении деятельности по проведению азартных игр, в режим, не позволяющий применять "
     "ККТ при приеме ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по "
     "проведению азартных игр"},
    {18,
     "Перевод ККТ из режима, не позволяющего применять ККТ при приеме ставок и выплате денежных средств в "
     "виде выигрыша при осуществлении деятельности по проведению азартных игр, в режим, позволяющий применять "
     "ККТ при приеме ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по "
     "проведению азартных игр"},
    {19,
     "Перевод ККТ из режима, позволяющего применять ККТ при приеме денежных средств при реализации лотерейных "
     "билетов, электронных лотерейных билетов, приеме лотерейных ставок и выплате денежных средств в виде "
     "выигрыша при осуществлении деятельности по проведению лотерей, в режим, не позволяющий применять ККТ при "
     "приеме денежных средств при реализации лотерейных билетов, электронных лотерейных билетов, приеме "
     "лотерейных ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по "
     "проведению лотерей"},
    {20,
     "Перевод ККТ из режима, не позволяющего применять ККТ при приеме денежных средств при реализации "
     "лотерейных билетов, электронных лотерейных билетов, приеме лотерейных ставок и выплате денежных средств "
     "в виде выигрыша при осуществлении деятельности по проведению лотерей, в режим, позволяющий применять ККТ "
     "при приеме денежных средств при реализации лотерейных билетов, электронных лотерейных билетов, приеме "
     "лотерейных ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по "
     "проведению лотерей"},
    {21, "Изменение версии ФФД"},
    {31, "Иные причины"},
};

// The FFD version code of FFD 1.2, under which the two agent reasons do not exist.
constexpr std::uint8_t ffd_1_2 = 4;

}  // namespace

// Builds one row for each table entry and checks the boxes from the record's mask. The record must
// outlive the dialog, while the version code matters only during construction.
ReasonForReregistrationDialog::ReasonForReregistrationDialog(QWidget* parent, ReregistrationReasons* record,
                                                             std::uint8_t ffd_version)
    : QDialog(parent), record_(record) {
  prepare_dialog(this, "ReasonForReregistrationDialog", "Причины перерегистрации");
  // The family alone: the size is the one of the window the dialog opens over.
  ts::driver::dialogs::apply_dialog_font(this, 0);
  resize(485, 700);
  setMinimumSize(485, 690);
  // Together with the minimum this fixes the width at 485 and leaves the height 20 pixels of play,
  // from 690 to 710; longer content scrolls.
  setMaximumSize(485, 710);

  auto* layout = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("scrollArea"));
  // Lets the content follow the width of the scroll area, so the long texts wrap to it.
  scroll->setWidgetResizable(true);
  auto* rows = new QWidget(scroll);
  rows->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  auto* grid = new QGridLayout(rows);
  int row = 0;
  // Unsigned, because bit 31 is in use and would be the sign of the 32-bit int the record holds.
  const auto value = static_cast<std::uint32_t>(record_->value());
  for (const reason_row& r : reason_rows) {
    auto* box = new QCheckBox(rows);
    box->setObjectName(QStringLiteral("chbReason%1").arg(r.bit));
    auto* label = new QLabel(QString::fromUtf8(r.text), rows);
    label->setObjectName(QStringLiteral("lblReason%1").arg(r.bit));
    label->setWordWrap(true);
    label->setBuddy(box);
    // Keeps the box beside the first line of a text that wraps over several lines.
    grid->addWidget(box, row, 0, Qt::AlignTop);
    grid->addWidget(label, row, 1);
    ++row;
    // Under FFD 1.2 these two boxes stay disabled and unchecked even if the record has their bits,
    // so ОК drops them: a stored 32772 (bits 15 and 2) is written back as 4.
    if (ffd_version == ffd_1_2 && (r.bit == 15 || r.bit == 16)) {
      box->setEnabled(false);
    } else {
      // The shift binds tighter than the mask, so this tests a single bit: a value of 5 checks
      // boxes 0 and 2.
      box->setChecked((value >> r.bit & 1U) != 0);
    }
    // Remembers each box with its bit, so that ОК needs neither the table nor a lookup by name.
    boxes_.push_back({r.bit, box});
  }
  // Gives the spare width to the texts and keeps the box column narrow.
  grid->setColumnStretch(1, 1);
  // The content widget already has its layout at this point, which QScrollArea needs in order to
  // show it.
  scroll->setWidget(rows);
  layout->addWidget(scroll);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  add_button(this, buttons, "btnApply", "ОК");
  add_button(this, buttons, "btnCancel", "Отмена");
  layout->addLayout(buttons);
  // Has to follow the creation of the buttons, since it connects only children that already exist.
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

void ReasonForReregistrationDialog::on_btnApply_clicked() {
  // Built from the boxes alone: bits without a box, and disabled ones, end up clear.
  std::uint32_t value = 0;
  // The unsigned 1U keeps the shift by 31 well defined.
  for (const reason_box& r : boxes_)
    if (r.box->isChecked()) value |= 1U << r.bit;
  // With only box 31 checked the mask is 2147483648, which becomes -2147483648 as an int. The
  // constructor's cast back to unsigned restores the same bits.
  record_->set_value(static_cast<int>(value));
  close();
}

// Leaves the record's mask as it was when the dialog opened.
void ReasonForReregistrationDialog::on_btnCancel_clicked() { close(); }

// Fills the widgets from the record if it is set. Otherwise the type stays at its first item, the
// number stays empty and the date starts at the present moment.
ReasonsForCorrectionDialog::ReasonsForCorrectionDialog(QWidget* parent, CorrectionReason* record)
    : QDialog(parent), record_(record) {
  prepare_dialog(this, "ReasonsForCorrectionDialog", "Основание коррекции");
  ts::driver::dialogs::apply_dialog_font(this);

  auto* layout = new QVBoxLayout(this);
  cbTypeCorrection = new QComboBox(this);
  cbTypeCorrection->setObjectName(QStringLiteral("cbTypeCorrection"));
  // The constructor selects an item by using the stored type as an index, whereas ОК hands over
  // the item's text. The leading number of each text therefore has to equal its position.
  cbTypeCorrection->addItems({QStringLiteral("0 - Самостоятельно"), QStringLiteral("1 - По предписанию")});
  dtCorrection = new QDateTimeEdit(this);
  dtCorrection->setObjectName(QStringLiteral("dtCorrection"));
  // The date is shown, edited and returned as local time.
  dtCorrection->setTimeSpec(Qt::LocalTime);
  txtNumberDoc = new QLineEdit(this);
  txtNumberDoc->setObjectName(QStringLiteral("txtNumberDoc"));
  layout->addLayout(
      labelled_grid(this, {{"lblTypeCorrection", "Тип коррекции:", cbTypeCorrection},
                           {"lblDateCorrection", "Дата совершения корректируемого расчета:", dtCorrection},
                           {"lblNumberDoc", "Номер предписания налогового органа:", txtNumberDoc}}));
  auto* buttons = new QHBoxLayout;
  add_button(this, buttons, "btnReset", "Сбросить");
  buttons->addStretch(1);
  add_button(this, buttons, "btnApply", "ОК");
  add_button(this, buttons, "btnCancel", "Отмена");
  layout->addLayout(buttons);
  // Called once the font is applied and the layout is complete, because it measures both.
  keep_minimum_size(this, QSize(505, 170));

  if (record_->is_set()) {
    cbTypeCorrection->setCurrentIndex(record_->correction_type());
    dtCorrection->setDateTime(record_->date());
    txtNumberDoc->setText(record_->order_number());
  } else {
    // Without this the editor would open at Qt's default date in the year 2000.
    dtCorrection->setDateTime(QDateTime::currentDateTime());
  }
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

void ReasonsForCorrectionDialog::on_btnApply_clicked() {
  // All three values are handed over together, whichever type is selected.
  record_->assign(dtCorrection->dateTime(), txtNumberDoc->text(), cbTypeCorrection->currentText());
  close();
}

// After this the next opening finds the record unset and starts from the defaults again.
void ReasonsForCorrectionDialog::on_btnReset_clicked() {
  record_->clear();
  close();
}

// Closes without touching the record, so edits in the widgets are lost.
void ReasonsForCorrectionDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
