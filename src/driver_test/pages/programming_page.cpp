// The programming page: a register setting by its number, the settings tables, and the
// pictures in the register's memory.

#include <QDir>
#include <QFileDialog>

#include "dictionary/device_setting_info.h"
#include "libkvit.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;
using ts::driver::device_setting_info;

// The driver returns the value under one parameter whatever its kind, so the kind is looked up in
// the settings dictionary by number, and that decides which getter is called.
void MainWindow::on_btnProgrammingReadSetting_clicked() {
  const int number = ui->sbProgrammingSettingNumber->value();
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, number);
  // After a failed read the field keeps its earlier text, since the output parameters hold no
  // value for this setting.
  if (async_func(command_type::READ_DEVICE_SETTING) != 0) return;
  switch (ts::driver::find_device_setting_info(static_cast<std::uint16_t>(number)).value_type) {
    case device_setting_info::string_value:
      // Blanks at both ends are dropped from a string value, so reading a setting and writing it
      // back sends it without them.
      ui->txtProgrammingSettingValue->setText(
          QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_VALUE)).trimmed());
      break;
    case device_setting_info::integer_value:
      ui->txtProgrammingSettingValue->setText(QString::number(kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE)));
      break;
    case device_setting_info::boolean_value:
      // A flag is shown as 1 or 0, a plain text that the write handler can send back as it stands.
      ui->txtProgrammingSettingValue->setText(kvit.getParamBool(LIBKVIT_PARAM_SETTING_VALUE) ? QStringLiteral("1")
                                                                                             : QStringLiteral("0"));
      break;
    // A setting whose kind is none of the three leaves the field unchanged although the read
    // succeeded.
    default:
      break;
  }
}

// The value goes out as text for every kind of setting; unlike reading, writing does not consult
// the dictionary.
void MainWindow::on_btnProgrammingWriteSetting_clicked() {
  kvit.setParam(LIBKVIT_PARAM_SETTING_ID, ui->sbProgrammingSettingNumber->value());
  kvit.setParam(LIBKVIT_PARAM_SETTING_VALUE, ui->txtProgrammingSettingValue->text().toStdWString());
  async_func(command_type::WRITE_DEVICE_SETTING);
}

// A cell is addressed by table, row and field together. The write handler takes the same three
// spin boxes, so a read followed by a write reaches the same cell unless they are changed in
// between.
void MainWindow::on_btnProgrammingReadField_clicked() {
  kvit.setParam(LIBKVIT_PARAM_TABLE, ui->sbProgrammingTable->value());
  kvit.setParam(LIBKVIT_PARAM_ROW, ui->sbProgrammingRow->value());
  kvit.setParam(LIBKVIT_PARAM_FIELD, ui->sbProgrammingField->value());
  if (async_func(command_type::READ_DEVICE_SETTING_RAW) != 0) return;
  // Unlike a setting's string value, the field's text is shown untrimmed.
  ui->txtProgrammingFieldValue->setText(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_FIELD_VALUE)));
}

void MainWindow::on_btnProgrammingWriteField_clicked() {
  kvit.setParam(LIBKVIT_PARAM_TABLE, ui->sbProgrammingTable->value());
  kvit.setParam(LIBKVIT_PARAM_ROW, ui->sbProgrammingRow->value());
  kvit.setParam(LIBKVIT_PARAM_FIELD, ui->sbProgrammingField->value());
  kvit.setParam(LIBKVIT_PARAM_FIELD_VALUE, ui->txtProgrammingFieldValue->text().toStdWString());
  async_func(command_type::WRITE_DEVICE_SETTING_RAW);
}

void MainWindow::on_btnProgrammingTableInit_clicked() { async_func(command_type::INIT_SETTINGS); }

void MainWindow::on_btnGetPathLoadPicture_clicked() {
  const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Открыть файл"), QDir::homePath(),
                                                    QStringLiteral("Images (*.png *.bmp);;Все файлы (*.*)"));
  if (!path.isEmpty()) ui->txtPathLoadPicture->setText(path);
}

void MainWindow::on_btnProgrammingLoadImage_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FILENAME, ui->txtPathLoadPicture->text().toStdWString());
  kvit.setParam(LIBKVIT_PARAM_SCALE_PERCENT, ui->sbProgrammingImageScale->value());
  if (async_func(command_type::UPLOAD_PICTURE_MEMORY) != 0) return;
  // The driver reports the number given to the loaded picture. Putting it into the spin box makes
  // that picture the one on_btnUploadPicture_clicked saves next.
  ui->sbProgrammingImageNumber->setValue(kvit.getParamInt(LIBKVIT_PARAM_PICTURE_NUMBER));
}

void MainWindow::on_btnProgrammingClearImage_clicked() { async_func(command_type::CLEAR_PICTURES); }

void MainWindow::on_btnUploadPicture_clicked() {
  const QString path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Сохранить файл"), QDir::homePath(),
                                                    QStringLiteral("Images (*.bmp);;Все файлы (*.*)"));
  // The path is asked for before any parameter is set, so cancelling leaves kvit untouched and
  // sends no command.
  if (path.isEmpty()) return;
  kvit.setParam(LIBKVIT_PARAM_PICTURE_NUMBER, ui->sbProgrammingImageNumber->value());
  kvit.setParam(LIBKVIT_PARAM_FILENAME, path.toStdWString());
  async_func(command_type::DOWNLOAD_PICTURE);
}

}  // namespace ts::driver_test::ui
