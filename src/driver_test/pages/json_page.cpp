// The JSON page (a task checked and carried out by the driver) and the driver scripts page.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>

#include "libkvit.h"
#include "pages/page_files.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

namespace {

const QString json_filter = QStringLiteral("Файл JSON (*.json)");

// The whole content of a file chosen to open, as UTF-8 text; nothing when it cannot be read.
std::optional<QString> read_text_file(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

}  // namespace

void MainWindow::on_btnJsonCheck_clicked() {
  ui->txtJsonResult->clear();
  kvit.setParam(LIBKVIT_PARAM_JSON_DATA, ui->txtJsonTask->toPlainText().toStdWString());
  async_func(command_type::VALIDATE_JSON);
}

void MainWindow::on_btnJsonExecute_clicked() {
  ui->txtJsonResult->clear();
  kvit.setParam(LIBKVIT_PARAM_JSON_DATA, ui->txtJsonTask->toPlainText().toStdWString());
  if (async_func(command_type::PROCESS_JSON) != 0) return;
  const QString result = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_JSON_DATA));
  // Shown indented; a result that is no JSON gives no text and leaves the field empty.
  const QByteArray indented = QJsonDocument::fromJson(result.toUtf8()).toJson(QJsonDocument::Indented);
  if (!indented.isEmpty()) ui->txtJsonResult->setPlainText(QString::fromUtf8(indented));
}

void MainWindow::on_btnJsonFormat_clicked() {
  const QJsonDocument document = QJsonDocument::fromJson(ui->txtJsonTask->toPlainText().toUtf8());
  if (document.isNull()) return;
  ui->txtJsonTask->setPlainText(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

void MainWindow::on_btnJsonOpen_clicked() {
  const auto text = read_text_file(
      QFileDialog::getOpenFileName(nullptr, QStringLiteral("Открыть файл с JSON"), QDir::homePath(), json_filter));
  if (text) ui->txtJsonTask->setPlainText(*text);
}

void MainWindow::on_btnJsonSave_clicked() {
  const QString path =
      ask_save_path(this, QStringLiteral("Сохранить JSON в файл"), json_filter, QString(), QStringLiteral("json"));
  if (path.isEmpty()) return;
  // A file that cannot be written is left as it was, without a word.
  (void)save_whole_file(path, ui->txtJsonTask->toPlainText().toUtf8());
}

void MainWindow::on_txtJsonTask_cursorPositionChanged() {
  const QTextCursor cursor = ui->txtJsonTask->textCursor();
  ui->lblJsonCursorPosition->setText(QStringLiteral("%1:%2 (%3)")
                                         .arg(cursor.blockNumber() + 1)
                                         .arg(cursor.positionInBlock() + 1)
                                         .arg(cursor.position() + 1));
}

void MainWindow::on_btnScriptExecute_clicked() {
  kvit.setParam(LIBKVIT_PARAM_SCRIPT_CODE, ui->txtScriptExecute->toPlainText().toStdWString());
  async_func(command_type::EXEC_DRIVER_SCRIPT);
  ui->txtScriptResult->setPlainText(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SCRIPT_RESULT)));
}

void MainWindow::on_btnScriptOpen_clicked() {
  const auto text = read_text_file(QFileDialog::getOpenFileName(
      nullptr, QStringLiteral("Открыть файл со скриптом"), QDir::homePath(), QStringLiteral("Файл JavaScript (*.js)")));
  if (text) ui->txtScriptExecute->setPlainText(*text);
}

void MainWindow::on_btnScriptClear_clicked() { ui->txtScriptExecute->clear(); }

}  // namespace ts::driver_test::ui
