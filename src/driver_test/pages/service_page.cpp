// The service page: the register's clock, its initialisation, and the single service
// operations.

#include <QCheckBox>
#include <QDateTime>

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

// Queries the date and time and puts them in the given editor. If the query fails, the editor
// keeps its previous value.
void MainWindow::read_register_clock(QDateTimeEdit* into) {
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_DATE_TIME);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  into->setDateTime(tm_to_datetime(kvit.getParamDateTime(LIBKVIT_PARAM_DATE_TIME)));
}

void MainWindow::on_btnServiceReadDateFromKKT_clicked() { read_register_clock(ui->dtServiceCurrentTime); }

void MainWindow::on_btnServiceReadDateFromPC_clicked() {
  // Read once, so that both editors show the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  ui->dtServiceCurrentTime->setDateTime(now);
  ui->dtServiceInitTime->setDateTime(now);
}

void MainWindow::on_btnServiceSetupTime_clicked() {
  // Sends what the editor holds at the click; it does not advance by itself here, so an old
  // reading would set an old time.
  kvit.setParam(LIBKVIT_PARAM_DATE_TIME, datetime_to_tm(ui->dtServiceCurrentTime->dateTime()));
  async_func(command_type::WRITE_DATE_TIME);
}

// Fetches tag 1013 from the FN into the serial number field, from which the initialisation below
// takes it.
void MainWindow::on_btnReadKKTNumberFN_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_TAG_VALUE);
  kvit.setParam(LIBKVIT_PARAM_TAG_NUMBER, 1013);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  ui->txtServiceSerialNumber->setText(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_TAG_VALUE)));
}

void MainWindow::on_btnServiceInitDevice_clicked() {
  // Confirmed before the first setParam(), so a refusal leaves no serial number or reset flag for
  // a later command.
  if (!confirm_warning(this, QStringLiteral("Будет произведена начальная инициализация устройства. Продолжить?")))
    return;
  const QString serial = ui->txtServiceSerialNumber->text();
  // An empty field passes no serial number rather than an empty one.
  if (!serial.isEmpty()) kvit.setParam(LIBKVIT_PARAM_SERIAL_NUMBER, serial.toStdWString());
  kvit.setParam(LIBKVIT_PARAM_DATE_TIME, datetime_to_tm(ui->dtServiceInitTime->dateTime()));
  // The flag is passed only as true; an unticked box leaves it unset.
  if (ui->chbSerialClearMemory->isChecked()) kvit.setParam(LIBKVIT_PARAM_FULL_RESET, true);
  async_func(command_type::INIT_DEVICE);
}

void MainWindow::on_btnServiceInitFN_clicked() {
  if (!confirm_warning(this, QStringLiteral("Будет произведена начальная инициализация МГМ. Продолжить?"))) return;
  if (async_func(command_type::INIT_MGM) != 0) return;
  // Both labels are set directly, without querying the register, and only once the command has
  // succeeded.
  ui->lblReceiptState->setText(QStringLiteral("Чек закрыт"));
  ui->lblShiftState->setText(QStringLiteral("Смена закрыта"));
  update_ffd_version();
}

void MainWindow::on_btnServiceFullReset_clicked() { async_func(command_type::RESET_SETTINGS); }

void MainWindow::on_btnServiceReboot_clicked() {
  if (async_func(command_type::DEVICE_REBOOT) != 0) return;
  // Cleared only after an accepted reboot; a refused one leaves the box as it was.
  ui->chkOpened->setChecked(false);
}

void MainWindow::on_btnServiceEoTOff_clicked() { async_func(command_type::DISABLE_OFD_CHANNEL); }

void MainWindow::on_btnServiceEoTOn_clicked() { async_func(command_type::ENABLE_OFD_CHANNEL); }

}  // namespace ts::driver_test::ui
