/*
 * Edits the caller's MarkData through a stack of pages, one of which only displays the values of a
 * marking code checked earlier. The constructor builds the widgets, connects the slots by object
 * name and only then loads the stored record, because page switching and the result number depend
 * on those slots. Under version code 4 the kind is locked and the values come from the list of
 * earlier checks. Nothing is written to the caller until ОК stores the fields and the chosen
 * check's number, or the reset button clears both.
 */
#include "dialogs/mark_data_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <array>

#include "dialogs/dialog_font.h"
#include "dialogs/requisite_dialog_parts.h"
#include "helpers/page_helpers.h"

namespace ts::driver_test::ui {

QString marking_code_placeholder(int representation) {
  switch (representation) {
    case 0:
      return QStringLiteral("GS1 = \"{FNC1}\"...");
    case 1:
      return QStringLiteral("MTIzNDEyMzQ1Njc4MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=...");
    case 2:
      return QStringLiteral("01 02 AF 05 ...");
    case 3:
      return QStringLiteral("GS1 = \"\\u001d\"...");
    default:
      return QString();
  }
}

// Works on the control character 0x1D. For representation 0 each one becomes the six characters
// {FNC1}; for 3 it becomes a backslash followed by u001d, again six literal characters and not the
// control character itself. Neither result contains 0x1D, so applying the function a second time
// changes nothing.
QString rewrite_group_separators(const QString& text, int representation) {
  const QChar separator(0x1D);
  if (!text.contains(separator)) return text;
  QString rewritten = text;
  if (representation == 0) return rewritten.replace(separator, QStringLiteral("{FNC1}"));
  if (representation == 3) return rewritten.replace(separator, QStringLiteral("\\u001d"));
  return text;
}

namespace {

// The object name and caption of one check box. The position in the array is the bit number, so it
// has to agree with the weights 1, 2, 4, 8 and 16 that the toggle slots pass, and the name has to
// match the slot's name.
struct result_bit {
  const char* name;
  const char* text;
};
// The bits of the online check result, 0 to 4.
constexpr result_bit result_bits[] = {
    {"cbCheckKM", "КМ проверен"},
    {"cbResultCheckKM", "Результат проверки КП КМ положительный"},
    {"cbCheckStatusISM", "Проверка статуса ИСМ выполнена"},
    {"cbPlannedStatusCorrect", "Планируемый статус товара корректен"},
    {"cbAutoMode", "Автономный режим"},
};

// Maps a type code to its row in the type list, where 256 comes first and pushes the others down
// by one: 256 gives row 0, 0 gives row 1, 5 gives row 6.
int type_item(int marking_code_type) { return marking_code_type == 256 ? 0 : marking_code_type + 1; }
// Rows 0 to 3 hold statuses 1 to 4 and row 4 holds 255, so status 3 gives row 2.
int status_item(int status) { return status == 255 ? 4 : status - 1; }

}  // namespace

struct MarkDataDialog::form {
  QComboBox* kind = nullptr;
  QStackedWidget* pages = nullptr;
  QWidget* page_control_sign = nullptr;
  QWidget* page_gtin = nullptr;
  QWidget* page_other = nullptr;
  QWidget* page_mark = nullptr;
  QLineEdit* control_sign = nullptr;
  QLineEdit* gtin = nullptr;
  QLineEdit* serial_number = nullptr;
  QLineEdit* other_data = nullptr;
  QComboBox* history = nullptr;
  QWidget* mark_data = nullptr;
  QComboBox* type = nullptr;
  QComboBox* processing_mode = nullptr;
  QComboBox* status = nullptr;
  QSpinBox* result = nullptr;
  // Sized from the table, so box i belongs to bit i.
  std::array<QCheckBox*, std::size(result_bits)> bits{};
  QTextEdit* code = nullptr;
  QComboBox* representation = nullptr;
};

// The record, the history and the selected number stay with the caller and must outlive the
// dialog. The version code is read once here, so a later change to it does not affect an open
// dialog.
MarkDataDialog::MarkDataDialog(QWidget* parent, MarkData* data, const std::uint8_t* ffd_version_code,
                               const std::vector<MarkValidation>* history, int* selected)
    : QDialog(parent),
      ui(std::make_unique<form>()),
      data_(data),
      ffd_version_code_(*ffd_version_code),
      history_(history),
      selected_(selected) {
  build();
  // Needs the named widgets to exist already, so it follows build(). It also has to precede the
  // loading below: the kind list switches pages, and the check boxes fill the result number, only
  // through the connected slots.
  QMetaObject::connectSlotsByName(this);

  if (data_->is_set()) {
    ui->kind->setCurrentIndex(data_->input_kind());
    const int kind = data_->input_kind();
    if (kind == MarkData::fur) {
      ui->control_sign->setText(data_->control_sign());
    } else if (kind == MarkData::other) {
      ui->other_data->setText(data_->other_data());
    } else if (kind == ui->kind->count() - 1) {
      show_check(data_->marking_code_type(), data_->processing_mode(), data_->status(), data_->code(),
                 data_->representation(), data_->online_validation_result());
    } else {
      ui->gtin->setText(data_->gtin());
      ui->serial_number->setText(data_->serial_number());
    }
  }
  // With version codes other than 3 and 4 the kind stays selectable, as the stored record or
  // build() left it.
  if (ffd_version_code_ == 3) {
    ui->page_mark->setEnabled(false);
    ui->kind->setEnabled(true);
    ui->kind->setCurrentIndex(0);
  } else if (ffd_version_code_ == 4) {
    ui->kind->setCurrentIndex(MarkData::marking_code);
    ui->kind->setEnabled(false);
    ui->page_mark->setEnabled(true);
    // Comes after the stored record is shown, because selecting a listed check writes that check's
    // values over it. If no check is listed, the stored values stay in the widgets.
    fill_history();
  }
  ts::driver::dialogs::fit_to_contents(this);
}

// Defined here because the unique_ptr can delete the form only where its full definition is known.
MarkDataDialog::~MarkDataDialog() = default;

// Creates the widgets and leaves them in a consistent starting state. No slot is connected yet, so
// nothing set here triggers the handlers below.
void MarkDataDialog::build() {
  frame_requisite_dialog(this, QStringLiteral("Маркировка"), QSize(870, 610), false);
  const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  const auto line = [](QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    named(edit, name);
    return edit;
  };
  const auto combo = [](QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    named(box, name);
    box->addItems(items);
    return box;
  };

  // The order matters: the page switch tests for index 0, index 4 and the last one, and ОК stores
  // the index itself as the kind.
  ui->kind = combo(this, "cbMarkType",
                   {QStringLiteral("Изделие из меха"), QStringLiteral("Лекарственный препарат"),
                    QStringLiteral("Табачная продукция"), QStringLiteral("Обувь"), QStringLiteral("Другой"),
                    QStringLiteral("Маркировка ФФД 1.2")});
  ui->pages = new QStackedWidget(this);
  named(ui->pages, "swMarkType");

  ui->page_control_sign = named(new QWidget, "pageControlSign");
  auto* control_form = new QFormLayout(ui->page_control_sign);
  ui->control_sign = line(ui->page_control_sign, "txtControlSign");
  control_form->addRow(QStringLiteral("Контрольный знак:"), ui->control_sign);

  ui->page_gtin = named(new QWidget, "pageGTIN");
  auto* gtin_form = new QFormLayout(ui->page_gtin);
  ui->gtin = line(ui->page_gtin, "txtGTIN");
  ui->serial_number = line(ui->page_gtin, "txtSerialNumber");
  gtin_form->addRow(QStringLiteral("GTIN:"), ui->gtin);
  gtin_form->addRow(QStringLiteral("Серийный номер:"), ui->serial_number);

  ui->page_other = named(new QWidget, "pageOther");
  auto* other_form = new QFormLayout(ui->page_other);
  ui->other_data = line(ui->page_other, "txtOtherData");
  ui->other_data->setPlaceholderText(QStringLiteral("01 02 AA FF"));
  other_form->addRow(QStringLiteral("Данные:"), ui->other_data);

  ui->page_mark = named(new QWidget, "pageMark");
  auto* mark_column = new QVBoxLayout(ui->page_mark);
  auto* history_form = new QFormLayout;
  ui->history = combo(ui->page_mark, "cbMarkInputNumber", {});
  history_form->addRow(QStringLiteral("Ввести марку:"), ui->history);
  mark_column->addLayout(history_form);
  ui->mark_data = named(new QWidget(ui->page_mark), "wMarkData");
  mark_column->addWidget(ui->mark_data, 1);
  auto* data_form = new QFormLayout(ui->mark_data);
  // The row order is the one type_item() computes; ОК gets the code back from the item's text, so
  // the leading number must stay in it.
  ui->type =
      combo(ui->mark_data, "cbTypeKM",
            {QStringLiteral("256 - Определять автоматически"), QStringLiteral("0 - Неопознанный КМ"),
             QStringLiteral("1 - Короткий КМ"),
             QStringLiteral("2 - КМ со значением кода проверки длинной 88 символов, подлежащим проверке в ФН"),
             QStringLiteral("3 - КМ со значением кода проверки длинной 44 символа, не подлежащим проверке в ФН"),
             QStringLiteral("4 - КМ со значением кода проверки длинной 44 символа, подлежащим проверке в ФН"),
             QStringLiteral("5 - КМ со значением кода проверки длинной 4 символа, не подлежащим проверке в ФН")});
  ui->type->setEnabled(false);
  ui->processing_mode = combo(ui->mark_data, "cbProcessingMode", {QStringLiteral("0")});
  // Same arrangement as the type list, with the rows given by status_item().
  ui->status =
      combo(ui->mark_data, "cbStatusProduct",
            {QStringLiteral("1 - Штучный товар реализован"), QStringLiteral("2 - Мерный товар в стадии реализации"),
             QStringLiteral("3 - Штучный товар возвращен"), QStringLiteral("4 - Часть товара возвращена"),
             QStringLiteral("255 - Статус товара не изменился")});
  ui->result = new QSpinBox(ui->mark_data);
  named(ui->result, "sbCheckResult");
  ui->result->setRange(0, 99);
  data_form->addRow(label("Тип КМ:"), ui->type);
  data_form->addRow(label("Режим обработки КМ:"), ui->processing_mode);
  data_form->addRow(label("Статус товара:"), ui->status);
  data_form->addRow(label("Результат проверки:"), ui->result);
  for (std::size_t i = 0; i < std::size(result_bits); ++i) {
    ui->bits[i] = new QCheckBox(QString::fromUtf8(result_bits[i].text), ui->mark_data);
    named(ui->bits[i], result_bits[i].name);
    data_form->addRow(QString(), ui->bits[i]);
  }
  ui->code = new QTextEdit(ui->mark_data);
  named(ui->code, "txtKMEdit");
  // Pasted text loses its formatting, so the editor holds plain characters only.
  ui->code->setAcceptRichText(false);
  ui->code->setPlaceholderText(marking_code_placeholder(0));
  ui->representation = combo(ui->mark_data, "cbRepresentationKM",
                             {QStringLiteral("0 - Текст (GS1 = \"{FNC1}\")"), QStringLiteral("1 - Base64"),
                              QStringLiteral("2 - Массив байт"), QStringLiteral("3 - Тескт (GS1 = \"\\u001d\")")});
  data_form->addRow(label("КМ:"), ui->code);
  data_form->addRow(label("Представление КМ:"), ui->representation);
  // Disables the whole group, including the editor and the check boxes, so the user changes these
  // values only by picking another check. Values set from code still emit their signals, which
  // keeps the boxes and the number in step.
  ui->mark_data->setEnabled(false);

  // The pages were created without a parent; the stack takes ownership of them here.
  for (QWidget* page : {ui->page_control_sign, ui->page_gtin, ui->page_other, ui->page_mark})
    ui->pages->addWidget(page);
  // List and page are set separately because the slot that links them is not connected yet.
  ui->kind->setCurrentIndex(MarkData::marking_code);
  ui->pages->setCurrentWidget(ui->page_mark);

  auto* kind_form = new QFormLayout;
  kind_form->addRow(label("Тип:"), ui->kind);
  auto* page = new QVBoxLayout(this);
  page->addLayout(kind_form);
  page->addWidget(ui->pages, 1);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(this, buttons));
}

// Shows one check, from the stored record or from the history, in the disabled group. Codes for
// type and status are turned into rows first, while mode and representation serve directly as row
// indexes.
void MarkDataDialog::show_check(int marking_code_type, int processing_mode, int status, const QString& code,
                                int representation, int result) {
  ui->type->setCurrentIndex(type_item(marking_code_type));
  ui->processing_mode->setCurrentIndex(processing_mode);
  ui->status->setCurrentIndex(status_item(status));
  ui->code->setPlainText(code);
  ui->representation->setCurrentIndex(representation);
  // The result number is not set here but follows from the toggles. Going from 0 to 5, box 0 adds
  // 1 and box 2 adds 4; going from 5 to 2, the number passes through 4 and 6 before it reaches 2.
  for (std::size_t i = 0; i < ui->bits.size(); ++i) ui->bits[i]->setChecked(((result >> i) & 1) != 0);
}

// Lists the accepted, unused checks with the latest position in the history on top, then selects
// the caller's choice. Each item carries its 1-based position in the full history, so skipped
// checks do not shift the numbering.
void MarkDataDialog::fill_history() {
  int listed_before_selected = 0;
  bool selected_listed = false;
  for (std::size_t i = 0; i < history_->size(); ++i) {
    const MarkValidation& check = (*history_)[i];
    if (!check.accepted() || check.used()) continue;
    const int number = static_cast<int>(i) + 1;
    if (number < *selected_) ++listed_before_selected;
    if (number == *selected_) selected_listed = true;
    // Each insertion shows the entry that is current then, as a change of the list does.
    ui->history->insertItem(0,
                            QStringLiteral("Марка от %1 %2")
                                .arg(check.time().toString(QStringLiteral("HH:mm:ss dd.MM.yyyy")), check.code()),
                            number);
  }
  int current = 0;
  // Inserting at the top reverses the order. With five checks, number 2 skipped and number 3
  // selected, the list reads 5, 4, 3, 1; one listed check precedes number 3, so its row is 4 - 1 -
  // 1 = 2. A selected number of 0 means no earlier choice and takes the top row.
  if (*selected_ != 0) current = selected_listed ? ui->history->count() - 1 - listed_before_selected : -1;
  // With no item current (the chosen entry is no longer listed) the widgets keep what they show.
  ui->history->setCurrentIndex(current);
}

// Kinds 1 to 3 share the page with the GTIN and serial number, so switching between them keeps
// what was typed.
void MarkDataDialog::on_cbMarkType_currentIndexChanged(int index) {
  if (index == 0) {
    ui->pages->setCurrentWidget(ui->page_control_sign);
  } else if (index == 4) {
    ui->pages->setCurrentWidget(ui->page_other);
  } else if (index == ui->kind->count() - 1) {
    ui->pages->setCurrentWidget(ui->page_mark);
  } else {
    ui->pages->setCurrentWidget(ui->page_gtin);
  }
}

// Adjusts the number by one bit's weight instead of rebuilding it from the boxes, so a part above
// the five bits survives: clearing the box of weight 8 at 40 leaves 32. While the number itself is
// setting the boxes, the call does nothing.
void MarkDataDialog::toggle_bit(int bit, bool checked) {
  if (!synchronising_) return;
  ui->result->setValue(ui->result->value() + (checked ? bit : -bit));
}

void MarkDataDialog::on_cbCheckKM_toggled(bool checked) { toggle_bit(1, checked); }
void MarkDataDialog::on_cbResultCheckKM_toggled(bool checked) { toggle_bit(2, checked); }
void MarkDataDialog::on_cbCheckStatusISM_toggled(bool checked) { toggle_bit(4, checked); }
void MarkDataDialog::on_cbPlannedStatusCorrect_toggled(bool checked) { toggle_bit(8, checked); }
void MarkDataDialog::on_cbAutoMode_toggled(bool checked) { toggle_bit(16, checked); }

// The flag stops the boxes from feeding back into the number. Without it, a change from 0 to 3
// would check box 0, which would add another 1 to the 3.
void MarkDataDialog::on_sbCheckResult_valueChanged(int value) {
  synchronising_ = false;
  for (std::size_t i = 0; i < ui->bits.size(); ++i) ui->bits[i]->setChecked(((value >> i) & 1) != 0);
  synchronising_ = true;
}

void MarkDataDialog::on_cbRepresentationKM_currentIndexChanged(int index) {
  const QString placeholder = marking_code_placeholder(index);
  // An index without a placeholder, such as -1 for no selection, leaves the previous hint in
  // place.
  if (!placeholder.isEmpty()) ui->code->setPlaceholderText(placeholder);
}

void MarkDataDialog::on_txtKMEdit_textChanged() {
  const QString text = ui->code->toPlainText();
  const QString rewritten = rewrite_group_separators(text, combo_item_code(ui->representation->currentText()));
  // Setting the text emits textChanged again, so this slot re-enters itself. The nested call finds
  // no separator left, sees equal texts and stops; the comparison is what ends the recursion.
  if (rewritten != text) ui->code->setPlainText(rewritten);
}

// The row is only a way to the item's data, the 1-based history number: number 3 reads element 2.
// A row of -1 or a number outside the history leaves the widgets as they are.
void MarkDataDialog::on_cbMarkInputNumber_currentIndexChanged(int index) {
  if (index < 0) return;
  const int number = ui->history->itemData(index).toInt();
  if (number < 1 || number > static_cast<int>(history_->size())) return;
  const MarkValidation& check = (*history_)[static_cast<std::size_t>(number - 1)];
  show_check(check.marking_code_type(), check.processing_mode(), check.status(), check.code(), check.representation(),
             check.validation_result());
}

// Passes the fields of every page, whatever the kind, and leaves it to the record to use them. The
// selected number becomes that of the current history item, or 0 if there is none. Like the other
// two buttons it ends with close(), so the dialog's result code does not tell them apart.
void MarkDataDialog::on_btnApply_clicked() {
  data_->assign(ui->kind->currentIndex(), ui->control_sign->text(), ui->gtin->text(), ui->serial_number->text(),
                ui->other_data->text(), combo_item_code(ui->type->currentText()),
                ui->processing_mode->currentText().toInt(nullptr, 10), combo_item_code(ui->status->currentText()),
                ui->result->value(), ui->code->toPlainText(), combo_item_code(ui->representation->currentText()));
  *selected_ = ui->history->currentIndex() >= 0 ? ui->history->currentData().toInt() : 0;
  close();
}

// Drops the history choice together with the record, so that the next opening under version code 4
// starts at the top of the list.
void MarkDataDialog::on_btnReset_clicked() {
  data_->clear();
  *selected_ = 0;
  close();
}

// The caller's record and selected number were only read so far, so there is nothing to undo.
void MarkDataDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
