// The update page: the firmware upload, and the register's settings saved to and loaded from
// a JSON file of the settings dialog's format.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <cmath>
#include <limits>

#include "dictionary/device_setting_info.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;
using ts::driver::device_setting_info;

namespace {

const QString update_json_filter = QStringLiteral("Файл JSON (*.json);;Все файлы (*.*)");

// A member name of "params" as a setting number: canonical decimal text up to 65535, else -1,
// so that "007" or "7 " never write some other setting.
int setting_number(const QString& name) {
  static const QRegularExpression canonical(QStringLiteral("^(0|[1-9][0-9]{0,4})$"));
  if (!canonical.match(name).hasMatch()) return -1;
  const int number = name.toInt();
  return number <= 65535 ? number : -1;
}

// Write-only settings (not read back by the register) are imported too.
bool known_setting(const device_setting_info& info) { return !info.name.isEmpty(); }

// The file keeps a setting in the form of its editor: a text for the text lines, a number for
// the others.
bool text_in_file(const device_setting_info& info) {
  return info.editor == device_setting_info::text_line_editor ||
         info.editor == device_setting_info::raw_text_line_editor;
}

// An integral JSON number that fits an int.
bool integral(const QJsonValue& value) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return number == std::floor(number) && number >= std::numeric_limits<int>::min() &&
         number <= std::numeric_limits<int>::max();
}

}  // namespace

void MainWindow::on_btnUpdateGetPath_clicked() {
  const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Файл ПО ККТ"), QDir::homePath(),
                                                    QStringLiteral("Все файлы (*)"));
  if (!path.isEmpty()) ui->txtUpdateFilePath->setText(path);
}

void MainWindow::on_btnUpdateLoad_clicked() {
  const QString path = ui->txtUpdateFilePath->text();
  if (path.isEmpty()) {
    show_error_text(QStringLiteral("Не введен путь до файла"));
    return;
  }
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_SHIFT_STATE);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  if (kvit.getParamInt(LIBKVIT_PARAM_SHIFT_STATE) != 0) {
    show_error_text(QStringLiteral("Смена не закрыта"));
    return;
  }
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_MODEL_INFO);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  const QString version = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_UNIT_VERSION));
  if (!confirm_warning(this, QStringLiteral("На ККТ установлено ПО версии: %1. Обновление может занять несколько "
                                            "минут. Продолжить?")
                                 .arg(version)))
    return;
  const std::wstring file = path.toStdWString();
  if (async_func(command_type::UPLOAD_FILE, 3, file.c_str()) != 0) return;
  async_func(command_type::UPLOAD_FILE, 1, file.c_str());
}

void MainWindow::on_btnExport_clicked() {
  const QString path =
      QFileDialog::getSaveFileName(nullptr, QStringLiteral("Экспорт настроек в файл"),
                                   QDir::homePath() + QStringLiteral("/Lirak3F.json"), update_json_filter);
  if (path.isEmpty()) return;
  kvit.setParam(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_SETTINGS);
  if (async_func(command_type::BEGIN_READ_RECORDS) != 0) return;
  const std::wstring records_id = kvit.getParamString(LIBKVIT_PARAM_RECORDS_ID);

  // All records first: the file is replaced only by a complete listing.
  QJsonObject params;
  while (read_next_record_async(records_id) == 0) {
    (void)kvit.getParamInt(LIBKVIT_PARAM_SETTING_TYPE);
    const int number = kvit.getParamInt(LIBKVIT_PARAM_SETTING_ID);
    const device_setting_info info = ts::driver::find_device_setting_info(static_cast<std::uint16_t>(number));
    // The listing gives no value for a setting the register does not report (the access
    // password among them): written as 0 or an empty text, an import would set it so.
    if (!info.readable) continue;
    const QString key = QString::number(number);
    switch (info.editor) {
      case device_setting_info::text_line_editor:
        params[key] = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_VALUE)).trimmed();
        break;
      case device_setting_info::raw_text_line_editor:
        params[key] = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_VALUE));
        break;
      case device_setting_info::check_box_editor:
        params[key] = kvit.getParamBool(LIBKVIT_PARAM_SETTING_VALUE) ? 1 : 0;
        break;
      default:
        params[key] = kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE);
        break;
    }
  }
  const int listing_code = kvit.errorCode();
  const QString listing_text = QString::fromStdWString(kvit.errorDescription());

  kvit.setParam(LIBKVIT_PARAM_RECORDS_ID, records_id);
  if (async_func(command_type::END_READ_RECORDS) != 0) return;
  // Only the end of the list ends a listing; any other answer cut it short.
  if (listing_code != LIBKVIT_ERROR_NO_MORE_DATA && listing_code != LIBKVIT_ERROR_FN_NO_MORE_DATA) {
    show_error_text(QStringLiteral("[%1] %2").arg(listing_code).arg(listing_text));
    return;
  }
  QJsonObject root;
  root[QStringLiteral("params")] = params;
  // The export holds the register's passwords: for the owner alone.
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0 && file.commit();
  if (!written) show_error_text(QStringLiteral("Не удалось сохранить файл %1").arg(path));
}

void MainWindow::on_btnImport_clicked() {
  const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Импорт настроек из файла"),
                                                    QDir::homePath(), update_json_filter);
  if (path.isEmpty()) return;
  // A file that cannot be read, or holds no "params" object, writes nothing and says nothing.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  file.close();
  const QJsonValue params = document.object().value(QStringLiteral("params"));
  if (!params.isObject()) return;
  int written = 0;
  int skipped = 0;
  int failed = 0;
  const QJsonObject members = params.toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    // Only settings the descriptor knows, under their plain numbers, with values of their kind.
    const int number = setting_number(it.key());
    const device_setting_info info =
        number < 0 ? device_setting_info{} : ts::driver::find_device_setting_info(static_cast<std::uint16_t>(number));
    if (!known_setting(info)) {
      ++skipped;
      continue;
    }
    const QJsonValue value = it.value();
    const bool text = text_in_file(info);
    if (text ? !value.isString() : !integral(value)) {
      ++skipped;
      continue;
    }
    kvit.setParam(LIBKVIT_PARAM_SETTING_ID, number);
    if (text) {
      kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, value.toString().toStdWString());
    } else {
      kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, value.toInt());
    }
    if (async_func(command_type::WRITE_DEVICE_SETTING) == 0) {
      ++written;
    } else {
      ++failed;
    }
  }
  const QString summary = QStringLiteral("Записано %1, пропущено %2, ошибок %3").arg(written).arg(skipped).arg(failed);
  if (skipped != 0 || failed != 0) {
    show_error_text(summary);
    return;
  }
  ui->statusbar->setStyleSheet(QStringLiteral("color: black"));
  ui->statusbar->showMessage(summary);
}

}  // namespace ts::driver_test::ui
