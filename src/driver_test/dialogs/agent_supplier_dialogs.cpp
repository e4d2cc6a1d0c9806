/*
 * Lets the user edit the agent data and the supplier data held in records outside the dialogs.
 * Each constructor lays out its fields, copies a record that is set into them and only then
 * connects the buttons by object name. From there the widgets hold the edits: the apply slot reads
 * them back and assigns the whole record in one call, the reset slot clears the record, and the
 * cancel slot leaves it as it was. Phone lists pass between record and field through phones_line
 * and split_phones, and the agent types travel as a bit mask in the order of agent_bits.
 */
#include "dialogs/agent_supplier_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "dialogs/dialog_font.h"
#include "dialogs/requisite_dialog_parts.h"

namespace ts::driver_test::ui {

namespace {

QLineEdit* line(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  named(edit, name);
  return edit;
}

// A field made here holds a whole list of phones as one text: phones_line fills it and
// split_phones takes it apart again.
QLineEdit* phone_line(QWidget* parent, const char* name) {
  QLineEdit* edit = line(parent, name);
  edit->setPlaceholderText(phones_placeholder());
  return edit;
}

// The object name and the caption of one agent type box. The bit is not stored here: it is the
// entry's index in agent_bits, so moving or inserting entries changes what a stored mask means.
struct agent_bit {
  const char* name;
  const char* text;
};
// The agent types by bit, 0 to 6.
constexpr agent_bit agent_bits[] = {
    {"chbAttributeBankAgent", "Банк. пл. агент"},
    {"chbAttributeBankSubagent", "Банк. пл. субагент"},
    {"chbAttributePaymentAgent", "Пл. агент"},
    {"chbAttributePaymentSubagent", "Пл. субагент"},
    {"chbAttributeAttorney", "Поверенный"},
    {"chbAttributeCommissionAgent", "Комиссионер"},
    {"chbAttributeAgent", "Агент"},
};

}  // namespace

// Agent data -------------------------------------------------------------------------------

struct AgentDataDialog::form {
  QCheckBox* none = nullptr;
  // Sized from agent_bits, so box i stands for bit i and a new table entry gets its box without a
  // change here. The mask is a std::uint8_t, which limits the table to eight entries.
  std::array<QCheckBox*, std::size(agent_bits)> bits{};
  QLineEdit* operation = nullptr;
  QLineEdit* agent_phones = nullptr;
  QLineEdit* operator_phones = nullptr;
  QLineEdit* transfer_name = nullptr;
  QLineEdit* transfer_address = nullptr;
  QLineEdit* transfer_phones = nullptr;
  QLineEdit* transfer_inn = nullptr;
};

// The dialog keeps the record pointer without owning it and reads through it right here, so data
// must not be null and must outlive the dialog.
AgentDataDialog::AgentDataDialog(QWidget* parent, AgentData* data)
    : QDialog(parent), ui(std::make_unique<form>()), data_(data) {
  frame_requisite_dialog(this, QStringLiteral("Данные агента"), QSize(570, 375), true);

  auto* types = new QGroupBox(QStringLiteral("Признаки агента"), this);
  named(types, "groupBox_2");
  auto* type_column = new QVBoxLayout(types);
  ui->none = new QCheckBox(QStringLiteral("Нет"), types);
  named(ui->none, "chbAttributeNone");
  type_column->addWidget(ui->none);
  for (std::size_t i = 0; i < std::size(agent_bits); ++i) {
    // The table holds plain char literals with Cyrillic text, so they are decoded explicitly as
    // UTF-8.
    ui->bits[i] = new QCheckBox(QString::fromUtf8(agent_bits[i].text), types);
    named(ui->bits[i], agent_bits[i].name);
    type_column->addWidget(ui->bits[i]);
  }
  type_column->addStretch(1);

  auto* payment_agent = new QGroupBox(QStringLiteral("Платежный агент"), this);
  named(payment_agent, "groupBox_3");
  auto* payment_form = new QFormLayout(payment_agent);
  ui->operation = line(payment_agent, "txtAgentOperation");
  ui->agent_phones = phone_line(payment_agent, "txtAgentPhones");
  payment_form->addRow(QStringLiteral("Операция:"), ui->operation);
  payment_form->addRow(QStringLiteral("Телефоны:"), ui->agent_phones);

  auto* acceptance = new QGroupBox(QStringLiteral("Оператор по приему платежей"), this);
  named(acceptance, "groupBox_4");
  auto* acceptance_form = new QFormLayout(acceptance);
  ui->operator_phones = phone_line(acceptance, "txtOperatorPhones");
  acceptance_form->addRow(QStringLiteral("Телефоны:"), ui->operator_phones);

  auto* transfer = new QGroupBox(QStringLiteral("Оператор перевода"), this);
  named(transfer, "groupBox_5");
  auto* transfer_form = new QFormLayout(transfer);
  ui->transfer_name = line(transfer, "txtTransferName");
  ui->transfer_address = line(transfer, "txtTransferAddress");
  ui->transfer_phones = phone_line(transfer, "txtTransferPhones");
  ui->transfer_inn = line(transfer, "txtTransferINN");
  transfer_form->addRow(QStringLiteral("Наименование:"), ui->transfer_name);
  transfer_form->addRow(QStringLiteral("Адрес:"), ui->transfer_address);
  transfer_form->addRow(QStringLiteral("Телефоны:"), ui->transfer_phones);
  transfer_form->addRow(QStringLiteral("ИНН:"), ui->transfer_inn);

  for (QLayout* rows : {static_cast<QLayout*>(payment_form), static_cast<QLayout*>(acceptance_form),
                        static_cast<QLayout*>(transfer_form)})
    tighten_rows(rows);
  // Created without a parent: addLayout passes it to body, and body to page, which is the layout
  // installed on the dialog itself.
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(payment_agent);
  right->addWidget(acceptance);
  right->addWidget(transfer);
  auto* body = new QHBoxLayout;
  body->addWidget(types);
  body->addLayout(right, 1);
  auto* page = new QVBoxLayout(this);
  page->addLayout(body, 1);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(this, buttons));

  // A record that is not set leaves the fields blank and the type boxes unchecked.
  if (data_->is_set()) {
    ui->operation->setText(data_->operation());
    ui->agent_phones->setText(phones_line(data_->agent_phones()));
    ui->operator_phones->setText(phones_line(data_->acceptance_operator_phones()));
    ui->transfer_name->setText(data_->transfer_operator_name());
    ui->transfer_address->setText(data_->transfer_operator_address());
    ui->transfer_phones->setText(phones_line(data_->transfer_operator_phones()));
    ui->transfer_inn->setText(data_->transfer_operator_inn());
    // Box i shows bit i of the mask: an agent type of 5 (binary 101) checks boxes 0 and 2, "Банк.
    // пл. агент" and "Пл. агент".
    for (std::size_t i = 0; i < ui->bits.size(); ++i) ui->bits[i]->setChecked(((data_->agent_type() >> i) & 1u) != 0);
  }
  // Matches slots named on_<object name>_<signal> with the children that exist at this moment, so
  // it has to follow the creation and naming of the buttons; a button added later would stay
  // unconnected.
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

// Defined here and not in the header because unique_ptr needs the complete form type to delete it.
AgentDataDialog::~AgentDataDialog() = default;

// Rebuilds the mask from the boxes, the reverse of the loop in the constructor: "Пл. агент" (bit
// 2) and "Агент" (bit 6) give 4 + 64 = 68, and no checked box gives 0.
void AgentDataDialog::on_btnApply_clicked() {
  std::uint8_t type = 0;
  for (std::size_t i = 0; i < ui->bits.size(); ++i)
    if (ui->bits[i]->isChecked()) type = static_cast<std::uint8_t>(type | (1u << i));
  // The argument order differs from the order on screen: the transfer operator's INN comes before
  // its phones, and the type mask is last.
  data_->assign(ui->operation->text(), split_phones(ui->agent_phones->text()),
                split_phones(ui->operator_phones->text()), ui->transfer_name->text(), ui->transfer_address->text(),
                ui->transfer_inn->text(), split_phones(ui->transfer_phones->text()), type);
  // Closing a visible QDialog this way rejects it, so exec() returns 0 after "ОК" as well; a
  // caller has to look at the record to learn what was chosen.
  close();
}

// Clears the record at once, without asking, and drops whatever was typed in the fields.
void AgentDataDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void AgentDataDialog::on_btnCancel_clicked() { close(); }

// Supplier data ----------------------------------------------------------------------------

struct SupplierDataDialog::form {
  QLineEdit* name = nullptr;
  QLineEdit* phones = nullptr;
  QLineEdit* inn = nullptr;
};

// The same pattern as the agent dialog: data is borrowed, must not be null and must outlive the
// dialog, since the slots write through it.
SupplierDataDialog::SupplierDataDialog(QWidget* parent, SupplierData* data)
    : QDialog(parent), ui(std::make_unique<form>()), data_(data) {
  frame_requisite_dialog(this, QStringLiteral("Данные поставщика"), QSize(400, 200), true);
  auto* group = new QGroupBox(QStringLiteral("Поставщик"), this);
  named(group, "groupBox");
  auto* grid = new QFormLayout(group);
  ui->name = line(group, "txtSupplierName");
  ui->phones = phone_line(group, "txtSupplierPhone");
  ui->inn = line(group, "txtSupplierINN");
  grid->addRow(QStringLiteral("Наименование:"), ui->name);
  grid->addRow(QStringLiteral("Телефоны:"), ui->phones);
  grid->addRow(QStringLiteral("ИНН:"), ui->inn);
  auto* page = new QVBoxLayout(this);
  page->addWidget(group, 1);
  dialog_buttons buttons;
  page->addLayout(make_dialog_buttons(this, buttons));

  if (data_->is_set()) {
    ui->name->setText(data_->name());
    ui->inn->setText(data_->inn());
    ui->phones->setText(phones_line(data_->phones()));
  }
  // Runs once the buttons exist, for the same reason as in the agent dialog.
  QMetaObject::connectSlotsByName(this);
  ts::driver::dialogs::fit_to_contents(this);
}

SupplierDataDialog::~SupplierDataDialog() = default;

void SupplierDataDialog::on_btnApply_clicked() {
  // Here too the INN goes before the phones, unlike the rows on screen. Empty fields are passed on
  // as they are; nothing is checked at this point.
  data_->assign(ui->name->text(), ui->inn->text(), split_phones(ui->phones->text()));
  close();
}

void SupplierDataDialog::on_btnReset_clicked() {
  data_->clear();
  close();
}

void SupplierDataDialog::on_btnCancel_clicked() { close(); }

}  // namespace ts::driver_test::ui
