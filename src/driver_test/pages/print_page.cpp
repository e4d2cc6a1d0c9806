// The print page: a line of text, the cliche, a barcode with the settings of its type, and a
// picture from the register's memory or from a file.

#include <QDir>
#include <QFileDialog>

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

// All six settings go into the shared kvit object before async_func runs the command that uses
// them; the other print handlers keep this order too. The result is not looked at, because nothing
// on the page changes after printing.
void MainWindow::on_btnPrintText_clicked() {
  kvit.setParam(LIBKVIT_PARAM_TEXT, ui->txtPrintText->text().toStdWString());
  kvit.setParam(LIBKVIT_PARAM_ALIGNMENT, combo_item_code(ui->cbPrintTextAligment->currentText()));
  kvit.setParam(LIBKVIT_PARAM_FONT, ui->sbPrintTextFont->value());
  kvit.setParam(LIBKVIT_PARAM_LINESPACING, ui->sbPrintTextLineSpacing->value());
  kvit.setParam(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, ui->chbDoubleHeight->isChecked());
  kvit.setParam(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, ui->chbDoubleWidth->isChecked());
  async_func(command_type::PRINT_TEXT);
}

void MainWindow::on_btnPrintCliche_clicked() { async_func(command_type::PRINT_CLICHE); }

void MainWindow::on_btnPrintBarcode_clicked() {
  kvit.setParam(LIBKVIT_PARAM_BARCODE, ui->txtPrintBarcode->text().toStdWString());
  // The type is kept because it also decides which further settings are sent. A type other than
  // EAN-13 and QR goes out with its text, type and alignment only.
  const int type = combo_item_code(ui->cbPrintBarcodeType->currentText());
  kvit.setParam(LIBKVIT_PARAM_BARCODE_TYPE, type);
  kvit.setParam(LIBKVIT_PARAM_ALIGNMENT, combo_item_code(ui->cbPrintBarcodeAligment->currentText()));
  if (type == LIBKVIT_BT_EAN_13) {
    kvit.setParam(LIBKVIT_PARAM_BARCODE_PRINT_TEXT, ui->chbPrintBarcodeText->isChecked());
    // The width of an EAN-13 code travels as its scale.
    kvit.setParam(LIBKVIT_PARAM_SCALE, ui->sbPrintBarcodeWidth->value());
  } else if (type == LIBKVIT_BT_QR) {
    kvit.setParam(LIBKVIT_PARAM_BARCODE_CORRECTION, combo_item_code(ui->cbPrintBarcodeErrorCorrection->currentText()));
    kvit.setParam(LIBKVIT_PARAM_BARCODE_VERSION, ui->sbPrintBarcodeVersion->value());
  }
  async_func(command_type::PRINT_BARCODE);
}

// This choice of settings page mirrors the branches in on_btnPrintBarcode_clicked, so a new type
// with settings of its own needs a branch in both. For other types the page shown last stays in
// place, and its values are not sent.
void MainWindow::on_cbPrintBarcodeType_currentIndexChanged(const QString& text) {
  const int type = combo_item_code(text);
  if (type == LIBKVIT_BT_EAN_13) {
    ui->swPrintBarcodeSetting->setCurrentWidget(ui->pagePrintBarcodeEan13);
  } else if (type == LIBKVIT_BT_QR) {
    ui->swPrintBarcodeSetting->setCurrentWidget(ui->pagePrintBarcodeQR);
  }
}

void MainWindow::on_btnGetPathPrintPicture_clicked() {
  const QString path = QFileDialog::getOpenFileName(nullptr, tr("Открыть файл"), QDir::homePath(),
                                                    tr("Images (*.png *.bmp);;Все файлы (*.*)"));
  // A cancelled dialog gives an empty path, and the path entered before is then kept.
  if (!path.isEmpty()) ui->txtPathPrintPicture->setText(path);
}

// The alignment, scale and offset widgets are shared with printing from a file; only the source of
// the picture differs between the two handlers.
void MainWindow::on_btnPrintImageByNumber_clicked() {
  kvit.setParam(LIBKVIT_PARAM_PICTURE_NUMBER, ui->sbPrintImageNumber->value());
  kvit.setParam(LIBKVIT_PARAM_ALIGNMENT, combo_item_code(ui->cbPrintImageAligment->currentText()));
  kvit.setParam(LIBKVIT_PARAM_SCALE_PERCENT, ui->sbPrintImageScale->value());
  kvit.setParam(LIBKVIT_PARAM_LEFT_MARGIN, ui->sbPrintImageOffset->value());
  async_func(command_type::PRINT_PICTURE_BY_NUMBER);
}

// The path comes from the text field rather than from the dialog, so whatever the field holds at
// this moment goes to the driver, an empty text included.
void MainWindow::on_btnPrintImageFromFile_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FILENAME, ui->txtPathPrintPicture->text().toStdWString());
  kvit.setParam(LIBKVIT_PARAM_ALIGNMENT, combo_item_code(ui->cbPrintImageAligment->currentText()));
  kvit.setParam(LIBKVIT_PARAM_SCALE_PERCENT, ui->sbPrintImageScale->value());
  kvit.setParam(LIBKVIT_PARAM_LEFT_MARGIN, ui->sbPrintImageOffset->value());
  async_func(command_type::PRINT_PICTURE);
}

}  // namespace ts::driver_test::ui
