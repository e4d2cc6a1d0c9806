// The FN page's queries tab and its OKP service tab.

#include <QDateTime>
#include <QStringList>

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/fn_texts.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

void MainWindow::on_btnFNGetTimeFromKKT_clicked() { read_register_clock(ui->dtFNTime); }

void MainWindow::on_btnFNGetTimeFromPC_clicked() { ui->dtFNTime->setDateTime(QDateTime::currentDateTime()); }

// Sends one FN query and shows its answer. The type code comes from the combo's text, the fields
// that type needs go in as parameters, and fn_answer_text reads the reply back out of the same
// kvit. Code 10 and codes outside 0 to 22 are never sent; they only clear the answer box.
void MainWindow::on_btnFNRunRequest_clicked() {
  const int type = combo_item_code(ui->cbFNTypeRequest->currentText());
  if (type == 10 || type < 0 || type > 22) {
    ui->txtFNResponse->setText(QString());
    return;
  }
  const int tag_number = ui->sbFNTagNumber->value();
  if (type == LIBKVIT_FNDT_DOCUMENT_BY_NUMBER) kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbFNDocNumber->value());
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, type);
  switch (type) {
    case LIBKVIT_FNDT_TAG_VALUE:
      kvit.setParam(LIBKVIT_PARAM_TAG_NUMBER, tag_number);
      break;
    case LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER:
      kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbFNDocNumber->value());
      break;
    case LIBKVIT_FNDT_REGISTRATION_TLV:
      kvit.setParam(LIBKVIT_PARAM_REGISTRATION_NUMBER, ui->sbFNRegNumber->value());
      kvit.setParam(LIBKVIT_PARAM_TAG_NUMBER, tag_number);
      break;
    case LIBKVIT_FNDT_VALIDITY_DAYS:
      kvit.setParam(LIBKVIT_PARAM_DATE_TIME, datetime_to_tm(ui->dtFNTime->dateTime()));
      break;
    case LIBKVIT_FNDT_TOTALS:
      kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, combo_item_code(ui->cbFNReceiptType->currentText()));
      kvit.setParam(LIBKVIT_PARAM_FN_COUNTERS_TYPE, combo_item_code(ui->cbFNPeriodFlag->currentText()));
      break;
    default:
      break;
  }
  // A failed query returns before any answer is read. The box then keeps its previous text, except
  // for a document by number, where the text of an earlier document would otherwise stand beside
  // the new number.
  if (async_func(command_type::FN_QUERY_DATA) != 0) {
    if (type == LIBKVIT_FNDT_DOCUMENT_BY_NUMBER) ui->txtFNResponse->setText(QString());
    return;
  }
  if (type != LIBKVIT_FNDT_ISM_ERRORS) {
    ui->txtFNResponse->setText(fn_answer_text(kvit, type, tag_number));
    return;
  }
  // The marking errors end with the date of the last notice sent, a register query of its own.
  const ism_errors errors = read_ism_errors(kvit);
  // This second query reuses kvit, so the errors have to be copied out into `errors` before it
  // runs. If it fails, the box stays as it was and the errors already read are not shown.
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  const QString date =
      tm_to_datetime(kvit.getParamDateTime(LIBKVIT_PARAM_DATE_TIME)).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  ui->txtFNResponse->setText(ism_errors_text(errors, date));
}

// Both values come back in the same parameter, one exchange each, so the address (1002) is taken
// out before the port (1003) is asked for. A failure on the second exchange leaves the new address
// beside the old port number.
void MainWindow::on_pbReadSettingsOKP_clicked() {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, 1002);
  if (async_func(command_type::READ_DEVICE_SETTING) != 0) return;
  ui->txtAddressOKP->setText(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_VALUE)).trimmed());
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, 1003);
  if (async_func(command_type::READ_DEVICE_SETTING) != 0) return;
  ui->sbPortOKP->setValue(kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE));
}

// The port is sent only after the address was accepted. If the second write fails, the address is
// already written and is not rolled back.
void MainWindow::on_pbWriteSettingsOKP_clicked() {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, 1002);
  kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, ui->txtAddressOKP->text().toStdWString());
  if (async_func(command_type::WRITE_DEVICE_SETTING) != 0) return;
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, 1003);
  kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, ui->sbPortOKP->value());
  async_func(command_type::WRITE_DEVICE_SETTING);
}

void MainWindow::on_pbReadFNOKP_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_OKP_ADDRESS);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  // host ":" port; an address without a colon is all host and leaves the port at 0.
  const QStringList parts =
      QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_OKP_ADDRESS)).split(QLatin1Char(':'));
  // QStringList::value() gives an empty string past the end of the list, where operator[] would be
  // out of range; toInt() then turns that empty string into 0.
  ui->txtAddressOKP->setText(parts.value(0));
  ui->sbPortOKP->setValue(parts.value(1).toInt());
}

void MainWindow::on_pbUpdateKeysFNMOKP_clicked() { async_func(command_type::UPDATE_FNM_KEYS); }

}  // namespace ts::driver_test::ui
