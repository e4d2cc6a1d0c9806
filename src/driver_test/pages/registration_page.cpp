// The registration page: registration, re-registration, FN replacement and the closing of the
// FN archive with the requisites of the page's fields, the OFD and marking-server settings
// written after them, and the registration data read back into the fields.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <utility>

#include "dialogs/calc_reg_num_dialog.h"
#include "dialogs/reason_dialogs.h"
#include "libkvit.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

namespace {

using ts::driver::command_type;

// The default tax systems by their text, with the value register setting 50 takes for each.
struct tax_system {
  // Compared and shown through QString::fromUtf8, and it must equal the combo item exactly, since
  // the text is the only key back to the code.
  const char* text;
  int code;
};
// The order must match tax_system_boxes(): on_changeRegistrationTaxSystem() takes the text at the
// index of the ticked box, so swapping two rows here alone would list the wrong system.
constexpr std::array<tax_system, 5> tax_systems = {{{"ОСН", LIBKVIT_TT_OSN},
                                                    {"УСН доход", LIBKVIT_TT_USN_INCOME},
                                                    {"УСН доход - расход", LIBKVIT_TT_USN_INCOME_OUTCOME},
                                                    {"ЕСХН", LIBKVIT_TT_ESN},
                                                    {"Патент", LIBKVIT_TT_PATENT}}};

// No default tax system chosen.
constexpr int no_tax_system = 0;

// Turns the chosen item back into its register value by a linear search. An empty or unknown text
// falls through to no_tax_system, so a combo with nothing selected yields 0.
int tax_system_code(const QString& text) {
  for (const tax_system& t : tax_systems)
    if (text == QString::fromUtf8(t.text)) return t.code;
  return no_tax_system;
}

constexpr int exchange_channel_ethernet = 2;
constexpr int exchange_channel_over_transport = 5;

}  // namespace

// The five tax-system boxes with the bit each sets in tag 1062, in the order of their texts.
std::array<std::pair<QCheckBox*, int>, 5> MainWindow::tax_system_boxes() const {
  // One table serves connecting the boxes, rebuilding the combo, composing tag 1062 and decoding
  // it. The bits are not consecutive: 0x08 has no box, so a set 0x08 is ignored on reading and is
  // absent from what is written.
  return {{{ui->chbTaxSystemOsn, 0x01},
           {ui->chbTaxSystemUsn, 0x02},
           {ui->chbTaxSystemUsnDR, 0x04},
           {ui->chbTaxSystemESHN, 0x10},
           {ui->chbTaxSystemPatent, 0x20}}};
}

void MainWindow::init_registration_page() {
  for (const auto& entry : tax_system_boxes())
    connect(entry.first, &QCheckBox::toggled, this, &MainWindow::on_changeRegistrationTaxSystem);
}

// Rebuilds the default-system combo so that it offers just the ticked systems. It runs on each
// toggle of a tax box, including those made by setChecked() while registration data is being read.
void MainWindow::on_changeRegistrationTaxSystem() {
  // Taken before clear(), which would lose the choice that the end of the method tries to restore.
  const QString current = ui->cbCurrentTaxSystem->currentText();
  ui->cbCurrentTaxSystem->clear();
  const auto boxes = tax_system_boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].first->isChecked()) ui->cbCurrentTaxSystem->addItem(QString::fromUtf8(tax_systems[i].text));
  if (current.isEmpty()) return;
  // The item's position may have moved, so it is looked up by text. With the second and fifth
  // boxes ticked, the fifth text sits at index 1; ticking the first box moves it to 2. If its own
  // box was unticked, findText() gives -1 and nothing is restored.
  const int index = ui->cbCurrentTaxSystem->findText(current);
  if (index >= 0) ui->cbCurrentTaxSystem->setCurrentIndex(index);
}

void MainWindow::on_chbAutomaticMode_stateChanged(int state) { ui->txtTerminalNumber->setEnabled(state != 0); }

void MainWindow::on_cbFFDVersion_currentIndexChanged(int index) {
  // Other indexes, such as the -1 of a combo without a selection, leave the widgets as they are.
  if (index != 0 && index != 1) return;
  const bool ffd_1_1 = index == 0;
  for (QCheckBox* box : {ui->chbAttributeBankAgent, ui->chbAttributeBankSubagent, ui->chbAttributePaymentAgent,
                         ui->chbAttributePaymentSubagent, ui->chbAttributeAttorney, ui->chbAttributeCommissionAgent,
                         ui->chbAttributeAgent})
    box->setEnabled(ffd_1_1);
  // The element type is spelled out because the list mixes check boxes, labels, a line edit and a
  // spin box, from which no common pointer type would be deduced.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{ui->chbPawnshopMode, ui->chbMarkedGoodsMode, ui->chbInsuranceActivities,
                                       ui->chbVendingMachineMode, ui->chbGetCateringMode, ui->chbGetWholesaleMode,
                                       ui->lblAddressISM, ui->txtAddressISM, ui->lblPortISM, ui->spPortISM})
    widget->setEnabled(!ffd_1_1);
}

// Loads the page's fields into kvit without running a command; run_registration() sends them.
// Returns false, with no parameter set, when no tax system is ticked.
bool MainWindow::set_registration_params() {
  int tax_bits = 0;
  for (const auto& [box, bit] : tax_system_boxes())
    if (box->isChecked()) tax_bits |= bit;
  // Checked before any parameter is set: a refused registration leaves nothing behind that the
  // next command would carry.
  if (tax_bits == 0) {
    QMessageBox::critical(this, QStringLiteral("Ошибка"),
                          QStringLiteral("Должна быть задана хотя бы одна система налогообложения"), QMessageBox::Ok);
    return false;
  }
  // An empty field sets no parameter at all, which differs from passing an empty text.
  const auto text_tag = [this](int tag, const QLineEdit* field) {
    if (!field->text().isEmpty()) kvit.setParam(tag, field->text().toStdWString());
  };
  const QString ffd = ui->cbFFDVersion->currentText();
  if (ffd == QLatin1String("1.1")) kvit.setParam(1209, static_cast<int>(LIBKVIT_FFD_1_1));
  if (ffd == QLatin1String("1.2")) kvit.setParam(1209, static_cast<int>(LIBKVIT_FFD_1_2));
  text_tag(1060, ui->txtFNSUrl);
  text_tag(1009, ui->txtOrganizationAddress);
  text_tag(1018, ui->txtOrganizationINN);
  text_tag(1048, ui->txtOrganizationName);
  // The sum of the ticked bits: the first and fifth boxes give 0x01 | 0x20 = 0x21, or 33. It
  // cannot be 0 here, because that case has already returned.
  kvit.setParam(1062, tax_bits);
  text_tag(1117, ui->txtSenderEmail);
  const std::pair<int, QCheckBox*> conditions[] = {{1108, ui->chbInternetMode}, {1109, ui->chbServiceMode},
                                                   {1110, ui->chbBSOMode},      {1126, ui->chbLotteryMode},
                                                   {1193, ui->chbGameMode},     {1207, ui->chbExcisableGoodsMode},
                                                   {1221, ui->chbPrinterFlag}};
  for (const auto& [tag, box] : conditions) kvit.setParam(tag, box->isChecked());
  // The two formats pass different sets of parameters. Disabling a box does not untick it, so the
  // choice is made by format here and ticks left from the other format are not sent.
  if (ffd == QLatin1String("1.1")) {
    int agent_bits = 0;
    // The bit doubles with each box, ticked or not, so the order of the list is the encoding: the
    // first box is 0x01 and the seventh 0x40. Ticking the first and fifth gives 0x11, or 17. The
    // reading side walks the same order, and both lists must change together.
    int bit = 0x01;
    for (const QCheckBox* box : {ui->chbAttributeBankAgent, ui->chbAttributeBankSubagent, ui->chbAttributePaymentAgent,
                                 ui->chbAttributePaymentSubagent, ui->chbAttributeAttorney,
                                 ui->chbAttributeCommissionAgent, ui->chbAttributeAgent}) {
      if (box->isChecked()) agent_bits |= bit;
      bit <<= 1;
    }
    kvit.setParam(1057, agent_bits);
  } else if (ffd == QLatin1String("1.2")) {
    const std::pair<int, QCheckBox*> activities[] = {
        {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, ui->chbMarkedGoodsMode},
        {LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, ui->chbPawnshopMode},
        {LIBKVIT_PARAM_INSURANCE_ACTIVITY, ui->chbInsuranceActivities},
        {LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY, ui->chbVendingMachineMode},
        {LIBKVIT_PARAM_CATERING_ACTIVITY, ui->chbGetCateringMode},
        {LIBKVIT_PARAM_WHOLESALE_ACTIVITY, ui->chbGetWholesaleMode}};
    for (const auto& [id, box] : activities) kvit.setParam(id, box->isChecked());
  }
  text_tag(1187, ui->txtOrganizationPlace);
  text_tag(1037, ui->txtRegNum);
  kvit.setParam(1001, ui->chbAutomaticMode->isChecked());
  // Sent only in automatic mode, even when the field is empty, unlike the texts that go through
  // text_tag.
  if (ui->chbAutomaticMode->isChecked()) kvit.setParam(1036, ui->txtTerminalNumber->text().toStdWString());
  kvit.setParam(1002, ui->chbAutonomousMode->isChecked());
  kvit.setParam(1056, ui->chbCipherMode->isChecked());
  text_tag(1017, ui->txtOfdInn);
  text_tag(1046, ui->txtOfdName);
  return true;
}

// Sets the number and value, then runs the write. The result is true only when async_func()
// returns 0, which this page takes as success.
bool MainWindow::write_setting(int id, int value) {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, id);
  kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, value);
  return async_func(command_type::WRITE_DEVICE_SETTING) == 0;
}

bool MainWindow::write_setting(int id, const QString& value) {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, id);
  kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, value.toStdWString());
  return async_func(command_type::WRITE_DEVICE_SETTING) == 0;
}

// Empty text fields are skipped, so the register keeps its old value for them, while the numeric
// settings are written each time. Writes made before a refused one are not rolled back here.
bool MainWindow::write_exchange_settings() {
  // Each write sets its own value, so none carries a value left from another setting; the
  // first refused write ends the step.
  if (!ui->txtOfdIpAddress->text().isEmpty() && !write_setting(273, ui->txtOfdIpAddress->text())) return false;
  if (!write_setting(274, ui->spOfdIpPort->value())) return false;
  if (!ui->txtOfdDNS->text().isEmpty() && !write_setting(275, ui->txtOfdDNS->text())) return false;
  // A channel the box cannot show goes back as the register holds it, not as the other item.
  const int index = ui->cbExchangeChannel->currentIndex();
  // The numbers must mirror the mapping in on_btnFNReadRegistrationData_clicked(), which also
  // fills unlisted_exchange_channel_.
  const int channel = index == 0   ? exchange_channel_ethernet
                      : index == 1 ? exchange_channel_over_transport
                                   : unlisted_exchange_channel_;
  if (!write_setting(276, channel)) return false;
  // No default chosen writes "Не выбрана".
  if (!write_setting(50, tax_system_code(ui->cbCurrentTaxSystem->currentText()))) return false;
  if (!ui->txtAddressISM->text().isEmpty() && !write_setting(1000, ui->txtAddressISM->text())) return false;
  // Reached only when none of the earlier writes was refused, so this result stands for the whole
  // step.
  return write_setting(1001, ui->spPortISM->value());
}

// Common path of registration, re-registration and FN replacement: load the requisites, add the
// operation type and, if asked, the reasons, then run the command. The exchange settings are
// written and the version is refreshed only after the FN operation has succeeded.
void MainWindow::run_registration(int operation, bool with_reasons) {
  // The operation type follows the requisites, so that a refused registration sets nothing.
  if (!set_registration_params()) return;
  kvit.setParam(LIBKVIT_PARAM_FN_OPERATION_TYPE, operation);
  // Passed for re-registration and FN replacement; a first registration has no reasons to give.
  if (with_reasons) kvit.setParam(1205, static_cast<unsigned int>(ui->sbReasonReregistration->value()));
  if (async_func(command_type::FN_OPERATION) != 0) return;
  // A refused setting stays in the status bar: the version read that follows says nothing when
  // it succeeds.
  const bool written = write_exchange_settings();
  update_ffd_version(written);
}

void MainWindow::on_btnRegistrationFN_clicked() { run_registration(LIBKVIT_FNOP_REGISTRATION, false); }
void MainWindow::on_btnReregestrationFN_clicked() { run_registration(LIBKVIT_FNOP_CHANGE_PARAMETERS, true); }
void MainWindow::on_btnChangeFN_clicked() { run_registration(LIBKVIT_FNOP_CHANGE_FN, true); }

void MainWindow::on_btnCloseFN_clicked() {
  QMessageBox question(QMessageBox::Question, QStringLiteral("Предупреждение"),
                       QStringLiteral("Вы точно хотите закрыть ФН?\n(После закрытия необходимо перезагрузить ККТ)"),
                       QMessageBox::Yes | QMessageBox::No, this);
  question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  // Asked before any parameter is set, so an answer other than Yes leaves nothing for the next
  // command.
  if (question.exec() != QMessageBox::Yes) return;
  kvit.setParam(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_CLOSE_ARCHIVE);
  async_func(command_type::FN_OPERATION);
}

// On success the value stays in kvit under LIBKVIT_PARAM_SETTING_VALUE, and the caller has to
// fetch it, in the type it expects, before running another command.
bool MainWindow::read_setting(int id) {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, id);
  return async_func(command_type::READ_DEVICE_SETTING) == 0;
}

// Works in two stages: one FN query supplies the registration tags, then separate reads supply the
// settings. The tags are taken out of kvit before the first read_setting() runs another command on
// the same object. A failed command ends the method, and fields not yet reached keep their former
// contents.
void MainWindow::on_btnFNReadRegistrationData_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  const auto text = [this](int tag) { return QString::fromStdWString(kvit.getParamString(tag)); };
  // Trimmed, as are the other two numbers below, so that padding does not enter the field and go
  // back with the next registration.
  ui->txtOfdInn->setText(text(1017).trimmed());
  ui->txtRegNum->setText(text(1037).trimmed());
  ui->txtOrganizationName->setText(text(1048));
  ui->txtOrganizationAddress->setText(text(1009));
  ui->txtOrganizationPlace->setText(text(1187));
  ui->txtSenderEmail->setText(text(1117));
  ui->txtOrganizationINN->setText(text(1018).trimmed());
  ui->txtOfdName->setText(text(1046));
  ui->txtFNSUrl->setText(text(1060));
  ui->chbAutonomousMode->setChecked(kvit.getParamBool(1002));
  ui->chbAutomaticMode->setChecked(kvit.getParamBool(1001));
  ui->chbCipherMode->setChecked(kvit.getParamBool(1056));
  // Relies on the box having just been set from tag 1001. Outside automatic mode the field keeps
  // its old text.
  if (ui->chbAutomaticMode->isChecked()) ui->txtTerminalNumber->setText(text(1036));

  const std::uint8_t ffd = ffd_version_code();
  // Codes 3 and 4 are the ones the combo below shows as its first and second items. Under code 3
  // each condition has its own tag, and under code 4 they arrive packed in tag 1290. Other codes
  // leave these boxes alone.
  if (ffd == 3) {
    const std::pair<int, QCheckBox*> conditions[] = {{1108, ui->chbInternetMode}, {1109, ui->chbServiceMode},
                                                     {1110, ui->chbBSOMode},      {1207, ui->chbExcisableGoodsMode},
                                                     {1193, ui->chbGameMode},     {1126, ui->chbLotteryMode},
                                                     {1221, ui->chbPrinterFlag}};
    for (const auto& [tag, box] : conditions) box->setChecked(kvit.getParamBool(tag));
    const int agents = kvit.getParamInt(1057);
    int bit = 0x01;
    for (QCheckBox* box : {ui->chbAttributeBankAgent, ui->chbAttributeBankSubagent, ui->chbAttributePaymentAgent,
                           ui->chbAttributePaymentSubagent, ui->chbAttributeAttorney, ui->chbAttributeCommissionAgent,
                           ui->chbAttributeAgent}) {
      // A value of 17 (0x11) ticks the first and fifth boxes, reversing the packing in
      // set_registration_params().
      box->setChecked((agents & bit) != 0);
      bit <<= 1;
    }
  } else if (ffd == 4) {
    // Unsigned, so that the shifts below work on plain bits whatever the sign of the int.
    const auto conditions = static_cast<unsigned>(kvit.getParamInt(1290));
    const std::pair<int, QCheckBox*> bits[] = {{1, ui->chbPrinterFlag},         {2, ui->chbBSOMode},
                                               {5, ui->chbInternetMode},        {6, ui->chbExcisableGoodsMode},
                                               {8, ui->chbMarkedGoodsMode},     {9, ui->chbServiceMode},
                                               {10, ui->chbGameMode},           {11, ui->chbLotteryMode},
                                               {12, ui->chbPawnshopMode},       {13, ui->chbInsuranceActivities},
                                               {14, ui->chbVendingMachineMode}, {15, ui->chbGetCateringMode},
                                               {16, ui->chbGetWholesaleMode}};
    // The shift binds tighter than the mask. For 288 (bits 5 and 8), 288 >> 5 is 9 and 288 >> 8 is
    // 1, both odd, so chbInternetMode and chbMarkedGoodsMode are ticked and the rest cleared.
    for (const auto& [bit, box] : bits) box->setChecked((conditions >> bit & 1U) != 0);
  }

  const int taxes = kvit.getParamInt(1062);
  // Must come before setting 50 is applied: each changed box rebuilds cbCurrentTaxSystem, and the
  // default can be selected only once its item exists.
  for (const auto& [box, bit] : tax_system_boxes()) box->setChecked((taxes & bit) != 0);
  const int version = kvit.getParamInt(1209);
  if (version == 3) ui->cbFFDVersion->setCurrentIndex(0);
  if (version == 4) ui->cbFFDVersion->setCurrentIndex(1);

  if (!read_setting(273)) return;
  ui->txtOfdIpAddress->setText(text(LIBKVIT_PARAM_SETTING_VALUE).trimmed());
  if (!read_setting(274)) return;
  ui->spOfdIpPort->setValue(kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE));
  if (!read_setting(275)) return;
  ui->txtOfdDNS->setText(text(LIBKVIT_PARAM_SETTING_VALUE));
  if (!read_setting(50)) return;
  const int default_tax = kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE);
  // The empty selection is what tax_system_code() turns back into 0, so an unset default survives
  // a read followed by a write.
  if (default_tax == no_tax_system) ui->cbCurrentTaxSystem->setCurrentIndex(-1);
  for (const tax_system& t : tax_systems)
    if (t.code == default_tax) {
      const int index = ui->cbCurrentTaxSystem->findText(QString::fromUtf8(t.text));
      // A default whose own box is not ticked has no item, and the selection then stays as it was.
      if (index >= 0) ui->cbCurrentTaxSystem->setCurrentIndex(index);
    }
  if (!read_setting(276)) return;
  const int channel = kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE);
  // Kept for write_exchange_settings(). If the register holds 7, the combo shows nothing (-1) and
  // a later write sends 7 again.
  unlisted_exchange_channel_ = channel;
  ui->cbExchangeChannel->setCurrentIndex(channel == exchange_channel_ethernet         ? 0
                                         : channel == exchange_channel_over_transport ? 1
                                                                                      : -1);
  // The last two settings are read only under code 4; otherwise their fields are left untouched.
  if (ffd != 4) return;
  if (!read_setting(1000)) return;
  ui->txtAddressISM->setText(text(LIBKVIT_PARAM_SETTING_VALUE).trimmed());
  if (!read_setting(1001)) return;
  ui->spPortISM->setValue(kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE));
}

void MainWindow::on_btnCalcRegNum_clicked() {
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_SERIAL_NUMBER);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  // reg_num_data carries the values both ways: it is filled before the dialog gets its address,
  // and the number is taken from it afterwards.
  reg_num_data.set_serial_number(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SERIAL_NUMBER)));
  reg_num_data.set_registration_number(ui->txtRegNum->text());
  CalcRegNumDialog dialog(this, &reg_num_data);
  if (dialog.exec() == 0) ui->txtRegNum->setText(reg_num_data.registration_number());
}

void MainWindow::on_btnReasonReregistration_clicked() {
  // The reasons are a 32-bit mask held in an int. Going through std::uint32_t keeps the top bit:
  // 2147483648 becomes the negative int with the same bits, and the cast after the dialog makes it
  // positive again.
  reregistration_reasons.set_value(static_cast<int>(static_cast<std::uint32_t>(ui->sbReasonReregistration->value())));
  ReasonForReregistrationDialog dialog(this, &reregistration_reasons, ffd_version_code());
  if (dialog.exec() == 0)
    ui->sbReasonReregistration->setValue(static_cast<std::uint32_t>(reregistration_reasons.value()));
}

}  // namespace ts::driver_test::ui
