// The report, cash and other pages: a few parameters from their widgets and one command each.

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

// The code comes from the text of the selected item, and the switch sets just the parameters that
// this report needs before the one shared REPORT command.
void MainWindow::on_btnMakeReport_clicked() {
  const int code = combo_item_code(ui->cbReportType->currentText());
  switch (code) {
    case LIBKVIT_RT_CLOSE_SHIFT:
      kvit.setParam(LIBKVIT_PARAM_REPORT_TYPE, code);
      // Of the reports here, only the shift closing passes the no-print choice.
      kvit.setParam(LIBKVIT_PARAM_REPORT_ELECTRONICALLY, ui->chbReportNotPrint->isChecked());
      break;
    case LIBKVIT_RT_X:
    case LIBKVIT_RT_LAST_DOCUMENT:
    case LIBKVIT_RT_OFD_EXCHANGE_STATUS:
    case LIBKVIT_RT_KKT_INFO:
    case LIBKVIT_RT_OFD_TEST:
    case LIBKVIT_RT_FN_REGISTRATIONS:
      kvit.setParam(LIBKVIT_PARAM_REPORT_TYPE, code);
      break;
    case LIBKVIT_RT_FN_DOC_BY_NUMBER:
      kvit.setParam(LIBKVIT_PARAM_REPORT_TYPE, code);
      // The number is set only for this report, so the others do not carry a document number they
      // have no use for.
      kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbReportDocNumber->value());
      break;
    default:
      break;
  }
  // The label follows the register: it changes only after a shift closing has succeeded, not after
  // a refused one or another report.
  if (async_func(command_type::REPORT) == 0 && code == LIBKVIT_RT_CLOSE_SHIFT)
    ui->lblShiftState->setText(QStringLiteral("Смена закрыта"));
}

void MainWindow::on_btnMakeIncome_clicked() {
  kvit.setParam(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY, ui->chbIncomeNotPrint->isChecked());
  kvit.setParam(LIBKVIT_PARAM_SUM, ui->spIncomeSum->value());
  // The command may open a shift by itself, and the flag is read from kvit after it has run.
  // Without the flag the label stays as it is, since the shift state did not change.
  if (async_func(command_type::CASH_INCOME) == 0 && kvit.getParamBool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED))
    ui->lblShiftState->setText(QStringLiteral("Смена открыта"));
}

// Shares the sum field and the no-print box with the cash income, so one entry serves both
// buttons.
void MainWindow::on_btnMakeOutcome_clicked() {
  kvit.setParam(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY, ui->chbIncomeNotPrint->isChecked());
  kvit.setParam(LIBKVIT_PARAM_SUM, ui->spIncomeSum->value());
  if (async_func(command_type::CASH_OUTCOME) == 0 && kvit.getParamBool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED))
    ui->lblShiftState->setText(QStringLiteral("Смена открыта"));
}

void MainWindow::on_btnBeep_clicked() { async_func(command_type::BEEP); }

// The same BEEP command as the plain button, which sets no parameters; only the frequency and
// duration make the difference.
void MainWindow::on_btnBeepEx_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FREQUENCY, ui->sbFrequency->value());
  kvit.setParam(LIBKVIT_PARAM_DURATION, ui->sbDuration->value());
  async_func(command_type::BEEP);
}

void MainWindow::on_btnCut_clicked() {
  // The cut type is derived from the item's text, as the report code is, so the texts must stay in
  // the form combo_item_code() reads.
  kvit.setParam(LIBKVIT_PARAM_CUT_TYPE, combo_item_code(ui->cbCut->currentText()));
  async_func(command_type::CUT);
}

void MainWindow::on_btnFeed_clicked() { async_func(command_type::LINE_FEED); }

void MainWindow::on_btnOpenDrawer_clicked() { async_func(command_type::OPEN_DRAWER); }

// The impulse opening is the plain command with its three impulse parameters.
void MainWindow::on_btnOpenDrawerEx_clicked() {
  kvit.setParam(LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, ui->sbDrawerOnTime->value());
  kvit.setParam(LIBKVIT_PARAM_DRAWER_OFF_TIMEOUT, ui->sbDrawerOffTime->value());
  kvit.setParam(LIBKVIT_PARAM_DRAWER_ON_QUANTITY, ui->cbDrawerImpulseCount->value());
  async_func(command_type::OPEN_DRAWER);
}

}  // namespace ts::driver_test::ui
