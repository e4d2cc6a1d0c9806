/*
 * Edits three kinds of receipt data: product codes, industry requisites and the operational
 * requisite. The first two are tables whose rows are appended by filling_table, which puts an
 * editor widget in one column and returns the row for the caller to fill; the third is a plain
 * form. The constructors load a record that is set, then connect the slots by name. On applying,
 * the table dialogs walk their rows and check them before touching the record, so a refused entry
 * leaves both the record and the open dialog unchanged.
 */
#include "dialogs/code_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegExp>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogs/dialog_font.h"
#include "dialogs/requisite_dialog_parts.h"

namespace ts::driver_test::ui {

// The position is the type number: the combo box index is stored and loaded as the type. Index 0
// is automatic detection and indexes 1 to 14 are the typed codes, so EAN-13 is type 3. The order
// must not change, and a new name needs a matching slot in NomenclatureCodes.
QStringList nomenclature_type_names() {
  return {QStringLiteral("Автоопределение"),
          QStringLiteral("Нераспознанный код товара"),
          QStringLiteral("EAN-8"),
          QStringLiteral("EAN-13"),
          QStringLiteral("ITF-14"),
          QStringLiteral("GS1.0"),
          QStringLiteral("Меховые изделия"),
          QStringLiteral("ЕГАИС-2.0"),
          QStringLiteral("ЕГАИС-3.0"),
          QStringLiteral("Ф.1"),
          QStringLiteral("Ф.2"),
          QStringLiteral("Ф.3"),
          QStringLiteral("Ф.4"),
          QStringLiteral("Ф.5"),
          QStringLiteral("Ф.6")};
}

namespace {

// The table beside its row buttons, above the dialog buttons.
QTableWidget* build_table_dialog(QDialog* dialog, const char* name, const QStringList& headers) {
  auto* table = new QTableWidget(0, headers.size(), dialog);
  named(table, name);
  table->setHorizontalHeaderLabels(headers);
  table->horizontalHeader()->setHighlightSections(false);
  // The columns share the full width of the table and follow it when the dialog is resized.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_buttons row_buttons;
  auto* body = new QHBoxLayout;
  body->addWidget(table, 1);
  body->addLayout(make_table_buttons(dialog, row_buttons));
  auto* page = new QVBoxLayout(dialog);
  page->addLayout(body, 1);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(dialog, buttons));
  return table;
}

// A cell that was never filled has no item at all, so the null case reads as empty text. Callers
// that must tell an untouched cell from a cleared one test the item itself.
QString cell_text(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item != nullptr ? item->text() : QString();
}

}  // namespace

// Product codes ----------------------------------------------------------------------------

NomenclatureCodeDialog::NomenclatureCodeDialog(QWidget* parent, NomenclatureCodes* data)
    : QDialog(parent), data_(data) {
  frame_requisite_dialog(this, QStringLiteral("Код товара"), QSize(540, 310), false);
  table_ = build_table_dialog(this, "twNomenclatureCode", {QStringLiteral("Код товара"), QStringLiteral("Тип")});
  if (data_->is_set()) {
    // filling_table appends the row first and its result says where the code goes. Automatic codes
    // can take several rows; the typed ones follow in type order, at most one row each.
    for (const QString& code : data_->auto_codes()) table_->setItem(filling_table(0), 0, new QTableWidgetItem(code));
    for (int type = 1; type <= NomenclatureCodes::typed_count; ++type)
      if (!data_->typed_code(type).isEmpty())
        table_->setItem(filling_table(type), 0, new QTableWidgetItem(data_->typed_code(type)));
  }
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

NomenclatureCodeDialog::~NomenclatureCodeDialog() = default;

// Appends a row with the type ind selected and returns its index. Column 0 gets no item, which is
// how the apply slot recognises a row where no code was entered. The table takes ownership of the
// combo box and deletes it with the row.
int NomenclatureCodeDialog::filling_table(int ind) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  auto* type = new QComboBox(table_);
  type->addItems(nomenclature_type_names());
  type->setCurrentIndex(ind);
  table_->setCellWidget(row, 1, type);
  return row;
}

void NomenclatureCodeDialog::on_btnAddLine_clicked() { filling_table(0); }
void NomenclatureCodeDialog::on_btnDeleteLine_clicked() { remove_current_or_last_row(table_); }
void NomenclatureCodeDialog::on_btnDeleteList_clicked() { table_->setRowCount(0); }

// Collects the rows into local containers first and assigns them only when no type occurs twice.
// Automatic codes may repeat; a typed code has a single slot.
void NomenclatureCodeDialog::on_btnApply_clicked() {
  std::vector<QString> auto_codes;
  NomenclatureCodes::typed_codes codes;
  bool repeated = false;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const auto* type_box = qobject_cast<QComboBox*>(table_->cellWidget(row, 1));
    const int type = type_box != nullptr ? type_box->currentIndex() : 0;
    // A row whose code cell was never filled is skipped, whatever type is selected in it.
    if (table_->item(row, 0) == nullptr) continue;
    const QString code = cell_text(table_, row, 0);
    if (type <= 0) {
      auto_codes.push_back(code);
      continue;
    }
    // Types count from 1 and slots from 0: an EAN-13 row, type 3, goes to slot 2.
    QString& slot = codes.at(static_cast<std::size_t>(type - 1));
    // An empty slot counts as free, so a row with a cleared code does not block a later row of the
    // same type.
    if (slot.isEmpty()) {
      slot = code;
    } else {
      repeated = true;
    }
  }
  // Reported once after the loop, however many rows repeat a type. Returning without close() keeps
  // the rows for correction.
  if (repeated) {
    QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Повтор кода товара невозможен!"),
                          QMessageBox::Ok);
    return;
  }
  data_->assign(auto_codes, codes);
  close();
}

void NomenclatureCodeDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void NomenclatureCodeDialog::on_btnCancel_clicked() { close(); }

// Industry requisites ----------------------------------------------------------------------

IndustryPropsDialog::IndustryPropsDialog(QWidget* parent, IndustryProps* data) : QDialog(parent), data_(data) {
  frame_requisite_dialog(this, QStringLiteral("Отраслевой реквизит"), QSize(1100, 390), false);
  table_ = build_table_dialog(
      this, "twIndustryProps",
      {QStringLiteral("Идентификатор ФОИВ"), QStringLiteral("Дата документа основания"),
       QStringLiteral("Номер документа основания"), QStringLiteral("Значение отраслевого реквизита")});
  // The rows are filled cell by cell through a fixed row number; with sorting on, setting one item
  // could move the row and send the rest to another.
  table_->setSortingEnabled(false);
  table_->setWordWrap(true);
  table_->horizontalHeader()->setDefaultSectionSize(260);
  if (data_->is_set()) {
    for (const IndustryProp& item : data_->items()) {
      // An entry lacking its identifier, value or document number is not shown.
      if (item.foiv_id.isEmpty() || item.value.isEmpty() || item.document_number.isEmpty()) continue;
      const int row = filling_table(item.document_date.date());
      table_->setItem(row, 0, new QTableWidgetItem(item.foiv_id));
      table_->setItem(row, 2, new QTableWidgetItem(item.document_number));
      table_->setItem(row, 3, new QTableWidgetItem(item.value));
    }
  }
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

IndustryPropsDialog::~IndustryPropsDialog() = default;

// Appends a row with a date editor in column 1 and returns its index. The three text cells stay
// without items until the caller or the user fills them.
int IndustryPropsDialog::filling_table(const QDate& date) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  auto* editor = new QDateEdit(date, table_);
  table_->setCellWidget(row, 1, editor);
  return row;
}

void IndustryPropsDialog::on_btnAddLine_clicked() { filling_table(QDate::currentDate()); }
void IndustryPropsDialog::on_btnDeleteLine_clicked() { remove_current_or_last_row(table_); }
void IndustryPropsDialog::on_btnDeleteList_clicked() { table_->setRowCount(0); }

// Two passes: the first checks every identifier, the second writes. A bad identifier in the last
// row therefore stops the dialog before begin_assign has touched the record.
void IndustryPropsDialog::on_btnApply_clicked() {
  // The identifier holds an authority number from 001 to 072; a longer text holding one passes.
  const QRegExp foiv(QStringLiteral("00[1-9]|0[1-6][0-9]|07[0-2]"));
  for (int row = 0; row < table_->rowCount(); ++row) {
    // indexIn returns -1 when nothing matches: "072" passes and "073" does not. A cell that was
    // filled and then cleared is refused too, while one that was never filled is passed over here
    // and its row is left out below.
    if (table_->item(row, 0) == nullptr || foiv.indexIn(cell_text(table_, row, 0)) >= 0) continue;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"),
                    QStringLiteral("Некорректный ввод идентификатора ФОИВ"), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
    return;
  }
  // Opens the new list once, before the items are added one by one; with no complete rows it is
  // followed by no add_item.
  data_->begin_assign();
  for (int row = 0; row < table_->rowCount(); ++row) {
    // Rows where one of the three text cells was never filled are dropped without a message.
    if (table_->item(row, 0) == nullptr || table_->item(row, 2) == nullptr || table_->item(row, 3) == nullptr) continue;
    const auto* date = qobject_cast<QDateEdit*>(table_->cellWidget(row, 1));
    const QDate day = date != nullptr ? date->date() : QDate::currentDate();
    // Only the day is chosen in the table, so the time is set to midnight.
    data_->add_item(QDateTime(day, QTime(0, 0)), cell_text(table_, row, 0), cell_text(table_, row, 2),
                    cell_text(table_, row, 3));
  }
  close();
}

void IndustryPropsDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void IndustryPropsDialog::on_btnCancel_clicked() { close(); }

// Operational requisite --------------------------------------------------------------------

struct OperationsRequisitDialog::form {
  QDateTimeEdit* date_time = nullptr;
  QSpinBox* identifier = nullptr;
  QLineEdit* value = nullptr;
};

OperationsRequisitDialog::OperationsRequisitDialog(QWidget* parent, OperationsRequisit* data)
    : QDialog(parent), ui(std::make_unique<form>()), data_(data) {
  frame_requisite_dialog(this, QStringLiteral("Операционный реквизит"), QSize(330, 146), true);
  ui->date_time = new QDateTimeEdit(this);
  named(ui->date_time, "dteRequisitDateTime");
  ui->date_time->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  // The time is shown and read back as local time, in line with currentDateTime() below.
  ui->date_time->setTimeSpec(Qt::LocalTime);
  ui->date_time->setCurrentSection(QDateTimeEdit::DaySection);
  ui->identifier = new QSpinBox(this);
  named(ui->identifier, "spRequisitIdentifier");
  ui->identifier->setMinimumWidth(110);
  ui->value = new QLineEdit(this);
  named(ui->value, "txtRequisitData");
  ui->value->setMinimumWidth(110);
  auto* fields = new QFormLayout;
  const auto add = [&](const char* name, const char* text, QWidget* field) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    named(label, name);
    fields->addRow(label, field);
  };
  add("lblRequisitDateTime", "Дата, время:", ui->date_time);
  add("lblRequisitIdentifier", "Идентификатор:", ui->identifier);
  add("lblRequisitData", "Данные:", ui->value);
  auto* page = new QVBoxLayout(this);
  tighten_rows(page);
  page->addLayout(fields);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(this, buttons));

  // The present moment is the default for a new requisite; a record that is set replaces it with
  // its own.
  ui->date_time->setDateTime(QDateTime::currentDateTime());
  if (data_->is_set()) {
    ui->date_time->setDateTime(data_->date_time());
    ui->identifier->setValue(static_cast<int>(data_->id() & 0xFFFFFFFF));
    ui->value->setText(data_->value());
  }
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

OperationsRequisitDialog::~OperationsRequisitDialog() = default;

// Stores the three fields without checks; the spin box yields an int, widened to the 64-bit
// identifier of the record.
void OperationsRequisitDialog::on_btnApply_clicked() {
  data_->assign(ui->date_time->dateTime(), static_cast<std::int64_t>(ui->identifier->value()), ui->value->text());
  close();
}

void OperationsRequisitDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void OperationsRequisitDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
