// The FN page's tag list: tags with a value each, packed by the driver into one compound
// requisite or written into the FN, and packed values copied back up as byte values.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

namespace {

// The values double as combo indexes: add_tag_row lists its items in this order, and both
// tag_value_editor and set_tag_row_params switch on the index. A new kind needs the same position
// in the enum and in the item list.
enum tag_kind { kind_bool = 0, kind_integer, kind_decimal, kind_string, kind_date_time, kind_bytes };

// The value editor of a kind; the spin boxes keep the toolkit's ranges.
QWidget* tag_value_editor(int kind) {
  switch (kind) {
    case kind_bool:
      return new QCheckBox;
    case kind_integer:
      return new QSpinBox;
    case kind_decimal:
      return new QDoubleSpinBox;
    case kind_date_time:
      return new QDateTimeEdit(QDateTime::currentDateTime());
    case kind_string:
    case kind_bytes:
      return new QLineEdit;
    default:
      return nullptr;
  }
}

}  // namespace

// A row holds the tag number in column 0, the kind in column 1 and an editor fitting that kind in
// column 2. The table owns the cell widgets, so removing a row also disposes of them. A new row
// starts as a string with tag number 1.
void MainWindow::add_tag_row() {
  QTableWidget* table = ui->twGenerateTags;
  const int row = table->rowCount();
  table->insertRow(row);
  auto* kind = new QComboBox;
  kind->addItems({QStringLiteral("Логическое"), QStringLiteral("Целое"), QStringLiteral("Дробное"),
                  QStringLiteral("Строка"), QStringLiteral("Дата и время"), QStringLiteral("Массив байт")});
  kind->setCurrentIndex(kind_string);
  // Connected after the first index, so that creating the row keeps its line edit.
  connect(kind, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &MainWindow::on_cbTypeTagValue_currentIndexChanged);
  table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("1")));
  table->setCellWidget(row, 1, kind);
  table->setCellWidget(row, 2, new QLineEdit);
}

void MainWindow::on_btnAddLineInTagsValue_clicked() { add_tag_row(); }

void MainWindow::on_cbTypeTagValue_currentIndexChanged(int index) {
  QTableWidget* table = ui->twGenerateTags;
  for (int row = 0; row < table->rowCount(); ++row) {
    // The row is found by the combo that sent the signal, not by a number stored at creation,
    // because deleting rows shifts the ones below.
    if (table->cellWidget(row, 1) != sender()) continue;
    // Setting the new editor replaces the old one together with the value typed there. An index
    // without an editor, such as -1, leaves the cell as it is.
    if (QWidget* editor = tag_value_editor(index)) table->setCellWidget(row, 2, editor);
    return;
  }
}

void MainWindow::on_btnDeleteLineInTagsValue_clicked() {
  QTableWidget* table = ui->twGenerateTags;
  const int current = table->currentRow();
  // With no current row the last one goes, so repeated clicks empty the list from the bottom.
  if (current >= 0) {
    table->removeRow(current);
  } else if (table->rowCount() > 0) {
    table->removeRow(table->rowCount() - 1);
  }
}

void MainWindow::on_btnDeleteListInTagsValue_clicked() { ui->twGenerateTags->setRowCount(0); }

bool MainWindow::set_tag_row_params() {
  QTableWidget* table = ui->twGenerateTags;
  // Every byte value is read before any parameter is set: a refused row sends nothing.
  std::vector<std::vector<std::uint8_t>> bytes(static_cast<std::size_t>(table->rowCount()));
  for (int row = 0; row < table->rowCount(); ++row) {
    const auto* kind = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
    // Rows of other kinds keep an empty vector, so `bytes` is indexed by the table row in both
    // passes.
    if (kind == nullptr || kind->currentIndex() != kind_bytes) continue;
    QString bad_part;
    const auto parsed = parse_hex_bytes(qobject_cast<QLineEdit*>(table->cellWidget(row, 2))->text(), &bad_part);
    if (!parsed) {
      show_error_text(bad_byte_message(bad_part));
      return false;
    }
    bytes[static_cast<std::size_t>(row)] = *parsed;
  }
  for (int row = 0; row < table->rowCount(); ++row) {
    const QTableWidgetItem* number_item = table->item(row, 0);
    // A missing cell and text that is not a number both give tag 0.
    const int tag = number_item != nullptr ? number_item->text().toInt() : 0;
    const auto* kind = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
    QWidget* editor = table->cellWidget(row, 2);
    if (kind == nullptr || editor == nullptr) continue;
    // The casts below rely on column 2 matching column 1, which holds because the combo's slot
    // swaps the editor on every change of kind.
    switch (kind->currentIndex()) {
      case kind_bool:
        kvit.setParam(tag, qobject_cast<QCheckBox*>(editor)->isChecked() ? 1 : 0);
        break;
      case kind_integer:
        kvit.setParam(tag, qobject_cast<QSpinBox*>(editor)->value());
        break;
      case kind_decimal:
        kvit.setParam(tag, qobject_cast<QDoubleSpinBox*>(editor)->value());
        break;
      case kind_string:
        kvit.setParam(tag, qobject_cast<QLineEdit*>(editor)->text().toStdWString());
        break;
      case kind_date_time:
        kvit.setParam(tag, datetime_to_tm(qobject_cast<QDateTimeEdit*>(editor)->dateTime()));
        break;
      case kind_bytes:
        kvit.setParam(tag, bytes[static_cast<std::size_t>(row)]);
        break;
      default:
        break;
    }
  }
  return true;
}

// Shared by forming and writing. True means that the command succeeded, so the caller may read its
// result from kvit at once. The rows are cleared only then; after a refused byte value or a failed
// command they stay for correction.
bool MainWindow::send_tag_rows(ts::driver::command_type command, const QString& nothing_to_send) {
  if (ui->twGenerateTags->rowCount() == 0) {
    show_error_text(nothing_to_send);
    return false;
  }
  if (!set_tag_row_params() || async_func(command) != 0) return false;
  ui->twGenerateTags->setRowCount(0);
  return true;
}

void MainWindow::on_btnFormCompoundProps_clicked() {
  if (!send_tag_rows(command_type::UTIL_FORM_TLV, QStringLiteral("Нет тегов для формирования составного реквизита")))
    return;
  QString text = hex_text(kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE));
  // Drops the last character of the hex text; on an empty text chop() does nothing. The rest is
  // what on_btnCopyTLVList_clicked later puts into a byte row, so it has to stay readable for
  // parse_hex_bytes.
  text.chop(1);
  QTableWidget* values = ui->twTagsValue;
  const int row = values->rowCount();
  values->insertRow(row);
  auto* value = new QLineEdit(text);
  value->setReadOnly(true);
  values->setCellWidget(row, 0, value);
}

void MainWindow::on_btnWriteCompoundProps_clicked() {
  (void)send_tag_rows(command_type::FN_WRITE_ATTRIBUTES, QStringLiteral("Нет тегов для записи"));
}

// Feeds a packed value back as a byte row, so that it can become part of a further compound
// requisite. The tag number stays at the default 1 until the user changes it.
void MainWindow::on_btnCopyTLVList_clicked() {
  const int current = ui->twTagsValue->currentRow();
  if (current < 0) return;
  const auto* source = qobject_cast<QLineEdit*>(ui->twTagsValue->cellWidget(current, 0));
  if (source == nullptr) return;
  const QString text = source->text();
  QTableWidget* table = ui->twGenerateTags;
  add_tag_row();
  const int row = table->rowCount() - 1;
  table->selectRow(row);
  // The kind has to change before the text is set: the signal runs the slot at once, and the slot
  // puts a fresh, empty line edit into column 2.
  qobject_cast<QComboBox*>(table->cellWidget(row, 1))->setCurrentIndex(kind_bytes);
  qobject_cast<QLineEdit*>(table->cellWidget(row, 2))->setText(text);
}

void MainWindow::on_btnDeleteTLVList_clicked() { ui->twTagsValue->setRowCount(0); }

}  // namespace ts::driver_test::ui
