// The low-level page: one raw register command typed as hexadecimal bytes, and the history of
// the exchange.

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

void MainWindow::on_btnLowLvlRunCmd_clicked() {
  const QString request = ui->txtLowLvlRequest->toPlainText();
  // A typo must not reach the register as some other command.
  QString bad_part;
  const auto bytes = parse_hex_bytes(request, &bad_part);
  if (!bytes) {
    show_error_text(bad_byte_message(bad_part));
    return;
  }
  kvit.setParam(LIBKVIT_PARAM_COMMAND_BUFFER, *bytes);
  ui->txtLowLvlResponse->setPlainText(QStringLiteral("%1--> %2\n").arg(ui->txtLowLvlResponse->toPlainText(), request));
  if (async_func(command_type::RUN_COMMAND) != 0) return;
  const QString answer = hex_text(kvit.getParamByteArray(LIBKVIT_PARAM_ANSWER_BUFFER));
  ui->txtLowLvlResponse->setPlainText(QStringLiteral("%1<-- %2\n\n").arg(ui->txtLowLvlResponse->toPlainText(), answer));
}

void MainWindow::on_btnLowLvlClearHistory_clicked() { ui->txtLowLvlResponse->clear(); }

}  // namespace ts::driver_test::ui
