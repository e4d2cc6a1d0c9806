// The logs page: a line of the tester's into the driver's log, and copies of the driver's and
// the register's logs.

#include <QMessageBox>

#include "libkvit.h"
#include "pages/page_files.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

void MainWindow::on_pbWriteLog_clicked() {
  (void)kvit.logWrite(ui->txtCategoryLog->text().toStdWString(), ui->cbLevelLog->currentIndex(),
                      ui->txtMessageLog->text().toStdWString());
  ui->txtCategoryLog->clear();
  ui->txtMessageLog->clear();
}

void MainWindow::save_log(const QString& proposed, const std::function<int(const QString&)>& run,
                          const QString& confirmation) {
  const QString path = ask_save_path(this, QStringLiteral("Log files (*.log)"), proposed, QStringLiteral("log"));
  if (path.isEmpty()) return;
  // Confirmed only when the driver says the copy is in place; a failure is the runner's.
  if (run(path) != 0) return;
  QMessageBox::information(this, QStringLiteral("Уведомление"), confirmation, QMessageBox::Ok);
}

void MainWindow::on_pbSaveLogDriver_clicked() {
  save_log(
      QStringLiteral("tessel_driver.log"),
      [this](const QString& path) {
        kvit.setParam(LIBKVIT_PARAM_FILENAME, path.toStdWString());
        return async_func(command_type::COPY_LOG_FILE);
      },
      QStringLiteral("Файл логов драйвера был успешно сохранен!"));
}

void MainWindow::on_pbSaveLogKKT_clicked() {
  save_log(
      QStringLiteral("tessel_KKT.log"),
      [this](const QString& path) {
        const std::wstring file = path.toStdWString();
        return async_func(command_type::DOWNLOAD_FILE, 0, file.c_str());
      },
      QStringLiteral("Файл логов ККТ был успешно сохранен!"));
}

}  // namespace ts::driver_test::ui
