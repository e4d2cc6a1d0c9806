// The requisite dialogs offscreen: their widgets, what "ОК", "Сбросить" and "Отмена" leave in
// the records, the validators against typed input, the refused repeats and identifiers, and the
// marking data dialog's history list and result boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <vector>

#include "dialogs/agent_supplier_dialogs.h"
#include "dialogs/buyers_dialog.h"
#include "dialogs/code_dialogs.h"
#include "dialogs/mark_data_dialog.h"
#include "form_tables.h"
#include "qstring_printer.h"

namespace ui = ts::driver_test::ui;

namespace {

using ts::test::type_into;

// Looks the widget up by object name and by class, so a widget of another class under the same
// name counts as missing. A miss is reported with the name and returned as null.
template <typename Widget = QWidget>
Widget* child(QWidget* dialog, const char* name) {
  auto* found = dialog->findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Goes through the button's own click, which does nothing while the button is disabled.
void click(QWidget* dialog, const char* button) { child<QPushButton>(dialog, button)->click(); }

// Answers the next modal message box with its first button; its icon and text.
struct message_answer {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString button;
  // Has to be called before the click that opens the box, because a modal box blocks that click
  // until it is closed. The zero timer then fires inside the box's own event loop.
  void arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Without a box the fields keep their defaults, so a test that expects a message fails on
      // the empty text.
      if (box == nullptr) return;
      text = box->text();
      icon = box->icon();
      // The texts are read before the click, since the click closes the box.
      button = box->buttons().front()->text();
      box->buttons().front()->click();
    });
  }
};

// The expected text is the caption of a button or label, the title of a group or the placeholder
// of a line edit; for other classes it is empty.
struct named_widget {
  const char* name;
  const char* cls;
  const char* text;
};

void check_widgets(QWidget* dialog, const std::vector<named_widget>& rows) {
  for (const named_widget& row : rows) {
    QWidget* w = child(dialog, row.name);
    // The lookup has already reported the missing widget; going on lets one run list every one
    // that is missing.
    if (w == nullptr) continue;
    // Compares the exact class name, so a subclass with its own meta-object would not pass as its
    // base.
    EXPECT_STREQ(w->metaObject()->className(), row.cls) << row.name;
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    if (auto* line = qobject_cast<QLineEdit*>(w)) text = line->placeholderText();
    EXPECT_EQ(text.toStdString(), row.text) << row.name;
  }
  // The frame that the checked dialogs share: font, size and no help button in the title bar.
  EXPECT_EQ(dialog->font().family(), QStringLiteral("JetBrains Mono"));
  EXPECT_EQ(dialog->font().pointSize(), 10);
  EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

// The same three buttons close every dialog checked with with_buttons, so their names and captions
// are kept in one place.
const std::vector<named_widget> button_row = {
    {"btnReset", "QPushButton", "Сбросить"}, {"btnApply", "QPushButton", "ОК"}, {"btnCancel", "QPushButton", "Отмена"}};

// The rows come by value, so a braced list can be passed in and extended here.
std::vector<named_widget> with_buttons(std::vector<named_widget> rows) {
  rows.insert(rows.end(), button_row.begin(), button_row.end());
  return rows;
}

// Agent and supplier -------------------------------------------------------------------------

TEST(agent_dialog_test, its_widgets_and_its_frame) {
  // The record is declared before the dialog, which works on it through a pointer, so it is
  // destroyed after the dialog.
  ui::AgentData data;
  ui::AgentDataDialog dialog(nullptr, &data);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Данные агента"));
  EXPECT_EQ(dialog.size(), QSize(570, 375));
  EXPECT_EQ(dialog.minimumSize(), QSize(570, 375));
  // The least and greatest heights are equal, so the height is fixed. For the width only the
  // minimum is checked.
  EXPECT_EQ(dialog.maximumHeight(), 375);
  check_widgets(&dialog, with_buttons({{"groupBox_2", "QGroupBox", "Признаки агента"},
                                       {"chbAttributeNone", "QCheckBox", "Нет"},
                                       {"chbAttributeBankAgent", "QCheckBox", "Банк. пл. агент"},
                                       {"chbAttributeBankSubagent", "QCheckBox", "Банк. пл. субагент"},
                                       {"chbAttributePaymentAgent", "QCheckBox", "Пл. агент"},
                                       {"chbAttributePaymentSubagent", "QCheckBox", "Пл. субагент"},
                                       {"chbAttributeAttorney", "QCheckBox", "Поверенный"},
                                       {"chbAttributeCommissionAgent", "QCheckBox", "Комиссионер"},
                                       {"chbAttributeAgent", "QCheckBox", "Агент"},
                                       {"txtAgentOperation", "QLineEdit", ""},
                                       {"txtAgentPhones", "QLineEdit", "+79001234567, +79007654321"},
                                       {"txtOperatorPhones", "QLineEdit", "+79001234567, +79007654321"},
                                       {"txtTransferName", "QLineEdit", ""},
                                       {"txtTransferAddress", "QLineEdit", ""},
                                       {"txtTransferPhones", "QLineEdit", "+79001234567, +79007654321"},
                                       {"txtTransferINN", "QLineEdit", ""}}));
}

TEST(agent_dialog_test, ok_stores_the_bits_and_split_phones_and_reopens_them) {
  // Each box stands for one bit, and the stored type is their sum: a payment subagent and an agent
  // give 8 + 64 = 72, the last row gives 16 + 32 + 2 = 50.
  const struct {
    std::vector<const char*> boxes;
    int bits;
  } cases[] = {{{}, 0},
               {{"chbAttributeBankAgent"}, 1},
               {{"chbAttributePaymentSubagent", "chbAttributeAgent"}, 8 | 64},
               {{"chbAttributeAttorney", "chbAttributeCommissionAgent", "chbAttributeBankSubagent"}, 16 | 32 | 2}};
  for (const auto& c : cases) {
    ui::AgentData data;
    ui::AgentDataDialog dialog(nullptr, &data);
    for (const char* box : c.boxes) child<QCheckBox>(&dialog, box)->setChecked(true);
    // The column's "Нет" counts for nothing.
    child<QCheckBox>(&dialog, "chbAttributeNone")->setChecked(true);
    type_into(child<QLineEdit>(&dialog, "txtAgentPhones"), QStringLiteral("+79001234567, +79007654321"));
    // Two commas at the end make two empty entries: the text is split at each comma and nothing is
    // dropped.
    type_into(child<QLineEdit>(&dialog, "txtTransferPhones"), QStringLiteral("+7900,,"));
    type_into(child<QLineEdit>(&dialog, "txtTransferINN"), QStringLiteral("7700000000"));
    click(&dialog, "btnApply");
    EXPECT_TRUE(data.is_set());
    EXPECT_EQ(data.agent_type(), c.bits);
    // The space after the comma stays at the front of the second phone in the record.
    EXPECT_EQ(data.agent_phones(), (QStringList{QStringLiteral("+79001234567"), QStringLiteral(" +79007654321")}));
    EXPECT_EQ(data.transfer_operator_phones(), (QStringList{QStringLiteral("+7900"), QString(), QString()}));
    // A field left empty gives a list with one empty string, not an empty list. Code that reads
    // the phones has to tell the two apart.
    EXPECT_EQ(data.acceptance_operator_phones(), QStringList{QString()});

    // A second dialog on the same record checks the way back, from the stored values into the
    // widgets.
    ui::AgentDataDialog again(nullptr, &data);
    EXPECT_EQ(child<QLineEdit>(&again, "txtAgentPhones")->text(), QStringLiteral("+79001234567, +79007654321"));
    // The entries are joined with a comma and a space, so the two empty ones show as ", , ". The
    // space kept in front of the second agent phone is not doubled on the line above.
    EXPECT_EQ(child<QLineEdit>(&again, "txtTransferPhones")->text(), QStringLiteral("+7900, , "));
    EXPECT_EQ(child<QLineEdit>(&again, "txtTransferINN")->text(), QStringLiteral("7700000000"));
    for (const char* box : c.boxes) EXPECT_TRUE(child<QCheckBox>(&again, box)->isChecked()) << box;
  }
}

TEST(agent_dialog_test, reset_stops_sending_and_cancel_keeps_the_record) {
  ui::AgentData data;
  // Filling the record through assign also marks it as set, which the checks after the cancel rely
  // on.
  data.assign(QStringLiteral("Оплата"), {QStringLiteral("+7900")}, {}, QString(), QString(), QString(), {}, 4);
  {
    ui::AgentDataDialog dialog(nullptr, &data);
    type_into(child<QLineEdit>(&dialog, "txtAgentOperation"), QStringLiteral("Другая"));
    // The typed text lives in the widget only; the record is written on "ОК", so a cancel has
    // nothing to undo.
    click(&dialog, "btnCancel");
  }
  EXPECT_TRUE(data.is_set());
  EXPECT_EQ(data.operation(), QStringLiteral("Оплата"));
  {
    ui::AgentDataDialog dialog(nullptr, &data);
    click(&dialog, "btnReset");
  }
  EXPECT_FALSE(data.is_set());
  // A reset only takes the mark off and leaves the old values in place. Code that sends the
  // requisite must therefore ask is_set first and not look for empty fields.
  EXPECT_EQ(data.operation(), QStringLiteral("Оплата"));
  // A record that is not set opens empty although it keeps its old values.
  ui::AgentDataDialog dialog(nullptr, &data);
  EXPECT_TRUE(child<QLineEdit>(&dialog, "txtAgentOperation")->text().isEmpty());
  EXPECT_FALSE(child<QCheckBox>(&dialog, "chbAttributePaymentAgent")->isChecked());
}

TEST(supplier_dialog_test, its_widgets_and_its_three_buttons) {
  // One record goes through three dialogs in turn, each in its own block, so a dialog is gone
  // before the record is checked.
  ui::SupplierData data;
  {
    ui::SupplierDataDialog dialog(nullptr, &data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Данные поставщика"));
    EXPECT_EQ(dialog.size(), QSize(400, 200));
    EXPECT_EQ(dialog.maximumHeight(), 200);
    check_widgets(&dialog, with_buttons({{"groupBox", "QGroupBox", "Поставщик"},
                                         {"txtSupplierName", "QLineEdit", ""},
                                         {"txtSupplierPhone", "QLineEdit", "+79001234567, +79007654321"},
                                         {"txtSupplierINN", "QLineEdit", ""}}));
    type_into(child<QLineEdit>(&dialog, "txtSupplierName"), QStringLiteral("ООО Поставщик"));
    type_into(child<QLineEdit>(&dialog, "txtSupplierPhone"), QStringLiteral("+7901, +7902"));
    click(&dialog, "btnApply");
  }
  EXPECT_TRUE(data.is_set());
  EXPECT_EQ(data.name(), QStringLiteral("ООО Поставщик"));
  // The supplier's phones are split like the agent's: the space after the comma stays in the
  // record.
  EXPECT_EQ(data.phones(), (QStringList{QStringLiteral("+7901"), QStringLiteral(" +7902")}));
  {
    ui::SupplierDataDialog dialog(nullptr, &data);
    // Shown again with a single space between the phones, so opening and storing does not pile up
    // spaces.
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtSupplierPhone")->text(), QStringLiteral("+7901, +7902"));
    type_into(child<QLineEdit>(&dialog, "txtSupplierName"), QStringLiteral("другой"));
    click(&dialog, "btnCancel");
  }
  EXPECT_EQ(data.name(), QStringLiteral("ООО Поставщик"));
  {
    ui::SupplierDataDialog dialog(nullptr, &data);
    click(&dialog, "btnReset");
  }
  EXPECT_FALSE(data.is_set());
}

// Buyer -------------------------------------------------------------------------------------

// The date editor aside: it opens as "Не подавать" leaves it.
const char* const buyer_ffd_1_2_widgets[] = {"lblBirthdayBuyers",    "chkBuyersData",         "lblBuyersCitizenship",
                                             "txtBuyersCitizenship", "lblBuyersDocumentType", "txtBuyersDocumentType",
                                             "lblBuyersDocument",    "txtBuyersDocument",     "lblBuyersAddress",
                                             "txtBuyersAddress"};

TEST(buyers_dialog_test, its_widgets_open_by_the_ffd_version) {
  // Code 3 locks the FFD 1.2 fields, and code 4 opens them with validators. Codes 0 and 1 open
  // them without validators, so there any text can be typed.
  const struct {
    std::uint8_t code;
    bool enabled;
    bool validated;
  } cases[] = {{3, false, false}, {4, true, true}, {0, true, false}, {1, true, false}};
  for (const auto& c : cases) {
    ui::BuyersData data;
    // The version is passed by address, so the variable has to live as long as the dialog.
    ui::BuyersDataDialog dialog(nullptr, &data, &c.code);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Данные покупателя"));
    EXPECT_EQ(dialog.size(), QSize(423, 235));
    check_widgets(&dialog, with_buttons({{"lblBuyersName", "QLabel", "Имя:"},
                                         {"lblBuyersINN", "QLabel", "ИНН:"},
                                         {"lblBirthdayBuyers", "QLabel", "Дата рождения:"},
                                         {"chkBuyersData", "QCheckBox", "Не подавать"},
                                         {"lblBuyersCitizenship", "QLabel", "Гражданство:"},
                                         {"lblBuyersDocumentType", "QLabel", "Код вида документа:"},
                                         {"lblBuyersDocument", "QLabel", "Данные документа:"},
                                         {"lblBuyersAddress", "QLabel", "Адрес:"}}));
    for (const char* name : buyer_ffd_1_2_widgets)
      EXPECT_EQ(child(&dialog, name)->isEnabled(), c.enabled) << name << " " << int(c.code);
    // The name does not depend on the version and stays open even when the fields below it are
    // locked.
    EXPECT_TRUE(child(&dialog, "txtBuyersName")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtBuyersCitizenship")->validator() != nullptr, c.validated);
    // The length limits hold with and without a validator, so they are checked for every version.
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtBuyersCitizenship")->maxLength(), 3);
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtBuyersDocumentType")->maxLength(), 32);
    EXPECT_TRUE(child<QDateEdit>(&dialog, "dteBuyersData")->calendarPopup());
    // A new buyer has no date of birth until one is entered.
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkBuyersData")->isChecked()) << int(c.code);
    EXPECT_FALSE(child(&dialog, "dteBuyersData")->isEnabled()) << int(c.code);
    // Where the fields are locked the "Не подавать" box is locked too, so only the open versions
    // can go on to the date editor.
    if (c.enabled) {
      child<QCheckBox>(&dialog, "chkBuyersData")->setChecked(false);
      EXPECT_TRUE(child(&dialog, "dteBuyersData")->isEnabled()) << int(c.code);
    }
    // The editor shows today as a starting point even while it is locked; the box, not the shown
    // date, says whether there is a date.
    EXPECT_EQ(child<QDateEdit>(&dialog, "dteBuyersData")->date(), QDate::currentDate());
  }
}

// Name and INN alone store no date of birth; a date is stored only once the box is unchecked,
// and shows again as it was stored.
TEST(buyers_dialog_test, a_date_of_birth_is_stored_only_when_entered) {
  const std::uint8_t ffd_1_2 = 4;
  ui::BuyersData data;
  {
    // The first pass does not touch the date, so the box must still be checked when "ОК" stores
    // the record.
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    type_into(child<QLineEdit>(&dialog, "txtBuyersName"), QStringLiteral("Иванов"));
    type_into(child<QLineEdit>(&dialog, "txtBuyersINN"), QStringLiteral("500100732259"));
    click(&dialog, "btnApply");
  }
  ASSERT_TRUE(data.is_set());
  EXPECT_TRUE(data.no_birth_date());
  const QDate birth(1979, 11, 23);
  {
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkBuyersData")->isChecked());
    // Unchecking the box is what makes the date count; the date set next is then stored with the
    // flag off.
    child<QCheckBox>(&dialog, "chkBuyersData")->setChecked(false);
    child<QDateEdit>(&dialog, "dteBuyersData")->setDate(birth);
    click(&dialog, "btnApply");
  }
  EXPECT_FALSE(data.no_birth_date());
  EXPECT_EQ(data.birth_date().date(), birth);
  {
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    // The stored flag decides the box on opening, and an open box brings the stored date back in
    // place of today's.
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkBuyersData")->isChecked());
    EXPECT_TRUE(child(&dialog, "dteBuyersData")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(&dialog, "dteBuyersData")->date(), birth);
    // "ОК" without any change has to leave the record as it was, so the date may not fall back to
    // today.
    click(&dialog, "btnApply");
  }
  EXPECT_FALSE(data.no_birth_date());
  EXPECT_EQ(data.birth_date().date(), birth) << "kept as stored";
}

TEST(buyers_dialog_test, the_validators_take_whole_codes_only) {
  const std::uint8_t ffd_1_2 = 4;
  ui::BuyersData data;
  ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
  auto* citizenship = child<QLineEdit>(&dialog, "txtBuyersCitizenship");
  auto* document = child<QLineEdit>(&dialog, "txtBuyersDocumentType");
  // The keys go in one at a time, and a key that would make the text invalid is dropped while the
  // rest go on: "6a43" loses the letter and gives "643". "39" stops at "3" because 38 is accepted
  // and 39 is not. The case "2|" makes sure that a bar is not taken for a digit. The same two
  // fields serve many rows, so each row relies on type_into replacing the earlier text.
  const struct {
    QLineEdit* field;
    const char* keys;
    const char* kept;
  } cases[] = {
      {citizenship, "643", "643"}, {citizenship, "6a43", "643"}, {citizenship, "6431", "643"}, {document, "21", "21"},
      {document, "29", "2"},       {document, "2|", "2"},        {document, "26", "26"},       {document, "38", "38"},
      {document, "39", "3"},       {document, "40", "40"},       {document, "41", "4"},        {document, "210", "21"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(type_into(c.field, QString::fromUtf8(c.keys)), QString::fromUtf8(c.kept)) << c.keys;
  // An incomplete code is stored as typed.
  type_into(document, QStringLiteral("3"));
  // "ОК" does not ask the validator whether the text is complete, so the beginning of a code gets
  // through.
  click(&dialog, "btnApply");
  EXPECT_EQ(data.document_code(), QStringLiteral("3"));
}

TEST(buyers_dialog_test, the_birth_date_box_and_the_three_buttons) {
  const std::uint8_t ffd_1_1 = 3, ffd_1_2 = 4;
  ui::BuyersData data;
  const QDateTime birth(QDate(1980, 5, 17), QTime(0, 0));
  // The record holds a date and at the same time the flag that there is none, a mix that shows
  // which of the two the dialog follows.
  data.assign(QStringLiteral("Иванов"), QStringLiteral("500100732259"), birth, true, QStringLiteral("643"),
              QStringLiteral("21"), QStringLiteral("4500 123456"), QStringLiteral("Тула"));
  {
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkBuyersData")->isChecked());
    EXPECT_FALSE(child(&dialog, "dteBuyersData")->isEnabled());
    child<QCheckBox>(&dialog, "chkBuyersData")->setChecked(false);
    EXPECT_TRUE(child(&dialog, "dteBuyersData")->isEnabled());
    // The flag wins: the editor offers today and not the 1980 date still in the record, so an old
    // date does not come back when the box is unchecked.
    EXPECT_EQ(child<QDateEdit>(&dialog, "dteBuyersData")->date(), QDate::currentDate());
    // The date is set by hand again, and only this makes the stored date equal to the first one.
    child<QDateEdit>(&dialog, "dteBuyersData")->setDate(birth.date());
    click(&dialog, "btnApply");
  }
  EXPECT_FALSE(data.no_birth_date());
  EXPECT_EQ(data.birth_date().date(), birth.date());
  {
    // Under FFD 1.1 the FFD 1.2 fields show locked and are stored again as they were.
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_1);
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtBuyersAddress")->text(), QStringLiteral("Тула"));
    EXPECT_FALSE(child(&dialog, "txtBuyersAddress")->isEnabled());
    // "ОК" writes the locked fields too. They have to be filled on opening, or a save under FFD
    // 1.1 would wipe what was entered under FFD 1.2.
    click(&dialog, "btnApply");
  }
  EXPECT_EQ(data.address(), QStringLiteral("Тула"));
  EXPECT_EQ(data.citizenship(), QStringLiteral("643"));
  {
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    type_into(child<QLineEdit>(&dialog, "txtBuyersName"), QStringLiteral("Петров"));
    click(&dialog, "btnCancel");
  }
  // The cancel dropped the typed "Петров"; the record was not touched.
  EXPECT_EQ(data.name(), QStringLiteral("Иванов"));
  {
    ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
    click(&dialog, "btnReset");
  }
  EXPECT_FALSE(data.is_set());
  // After the reset a new dialog starts like one for a new buyer: no name, today in the editor and
  // the box checked.
  ui::BuyersDataDialog dialog(nullptr, &data, &ffd_1_2);
  EXPECT_TRUE(child<QLineEdit>(&dialog, "txtBuyersName")->text().isEmpty());
  EXPECT_EQ(child<QDateEdit>(&dialog, "dteBuyersData")->date(), QDate::currentDate());
  EXPECT_TRUE(child<QCheckBox>(&dialog, "chkBuyersData")->isChecked()) << "a cleared record holds no date";
}

// Product codes -----------------------------------------------------------------------------

// A row of the code table typed as a tester would: the code in column 0, the type chosen.
void code_row(QTableWidget* table, QDialog* dialog, const QString& code, int type) {
  // The new row is added at the end, so its index is the row count less one. The button also puts
  // the type list into column 1, which is why that list can be fetched right after the click.
  click(dialog, "btnAddLine");
  const int row = table->rowCount() - 1;
  // A null string leaves the cell without an item, as in a row that was added and never typed
  // into; an empty but not null string would still create one. The table takes ownership of the
  // item.
  if (!code.isNull()) table->setItem(row, 0, new QTableWidgetItem(code));
  // The index in the list is the type number itself, so tests pass types as plain numbers.
  qobject_cast<QComboBox*>(table->cellWidget(row, 1))->setCurrentIndex(type);
}

TEST(nomenclature_dialog_test, its_widgets_and_the_type_list) {
  ui::NomenclatureCodes data;
  ui::NomenclatureCodeDialog dialog(nullptr, &data);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Код товара"));
  EXPECT_EQ(dialog.minimumSize(), QSize(540, 310));
  check_widgets(&dialog, with_buttons({{"btnAddLine", "QPushButton", ""},
                                       {"btnDeleteLine", "QPushButton", ""},
                                       {"btnDeleteList", "QPushButton", ""}}));
  EXPECT_EQ(child(&dialog, "btnAddLine")->toolTip(), QStringLiteral("Добавить строку"));
  EXPECT_EQ(child(&dialog, "btnDeleteLine")->toolTip(), QStringLiteral("Удалить строку"));
  EXPECT_EQ(child(&dialog, "btnDeleteList")->toolTip(), QStringLiteral("Очистить таблицу"));
  // These three buttons carry an icon and a tooltip but no caption, so a picture that did not load
  // would leave them blank.
  for (const char* name : {"btnAddLine", "btnDeleteLine", "btnDeleteList"})
    EXPECT_FALSE(child<QPushButton>(&dialog, name)->icon().isNull()) << name;
  auto* table = child<QTableWidget>(&dialog, "twNomenclatureCode");
  ASSERT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Код товара"));
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Тип"));
  // The type list belongs to a row and does not exist until one is added.
  click(&dialog, "btnAddLine");
  auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
  ASSERT_NE(type, nullptr);
  // Fifteen entries: 0 finds the type by itself, and 1 to 14 name a fixed one.
  ASSERT_EQ(type->count(), 15);
  EXPECT_EQ(type->itemText(0), QStringLiteral("Автоопределение"));
  EXPECT_EQ(type->itemText(3), QStringLiteral("EAN-13"));
  EXPECT_EQ(type->itemText(14), QStringLiteral("Ф.6"));
}

TEST(nomenclature_dialog_test, a_repeated_type_is_refused_until_one_row_goes) {
  ui::NomenclatureCodes data;
  ui::NomenclatureCodeDialog dialog(nullptr, &data);
  auto* table = child<QTableWidget>(&dialog, "twNomenclatureCode");
  // Two rows of type 3 clash, while two rows of type 0 do not: the record has one place for each
  // fixed type but a list for the automatic ones.
  code_row(table, &dialog, QStringLiteral("4600000000008"), 3);
  code_row(table, &dialog, QStringLiteral("auto-1"), 0);
  code_row(table, &dialog, QStringLiteral("4600000000015"), 3);
  code_row(table, &dialog, QStringLiteral("auto-2"), 0);
  // Added and never typed into: no code, ignored.
  code_row(table, &dialog, QString(), 2);
  message_answer answer;
  // Armed before "ОК", because the click does not return until the message is answered.
  answer.arm();
  click(&dialog, "btnApply");
  EXPECT_EQ(answer.text, QStringLiteral("Повтор кода товара невозможен!"));
  EXPECT_EQ(answer.icon, QMessageBox::Critical);
  // The refusal comes before anything is stored, and the dialog stays usable for the correction
  // below.
  EXPECT_FALSE(data.is_set());

  // Row 2 is the second code of type 3. With it gone the first one stays, which the check of
  // typed_code(3) confirms.
  table->setCurrentCell(2, 0);
  click(&dialog, "btnDeleteLine");
  // No answer is armed this time, since no message is expected.
  click(&dialog, "btnApply");
  ASSERT_TRUE(data.is_set());
  EXPECT_EQ(data.auto_codes(), (std::vector<QString>{QStringLiteral("auto-1"), QStringLiteral("auto-2")}));
  EXPECT_EQ(data.typed_code(3), QStringLiteral("4600000000008"));
  EXPECT_TRUE(data.typed_code(2).isEmpty());
}

TEST(nomenclature_dialog_test, every_typed_kind_is_kept_in_its_field_and_reopens_in_type_order) {
  ui::NomenclatureCodes data;
  {
    ui::NomenclatureCodeDialog dialog(nullptr, &data);
    auto* table = child<QTableWidget>(&dialog, "twNomenclatureCode");
    // Filled from 14 down to 1 with the automatic code last, so the order seen on reopening can
    // only come from the types and not from the order of entry.
    for (int type = 14; type >= 1; --type) code_row(table, &dialog, QStringLiteral("code-%1").arg(type), type);
    code_row(table, &dialog, QStringLiteral("auto"), 0);
    click(&dialog, "btnApply");
  }
  ASSERT_TRUE(data.is_set());
  for (int type = 1; type <= 14; ++type) EXPECT_EQ(data.typed_code(type), QStringLiteral("code-%1").arg(type));
  ui::NomenclatureCodeDialog dialog(nullptr, &data);
  auto* table = child<QTableWidget>(&dialog, "twNomenclatureCode");
  // Fatal, because the loop below reads fixed rows. The automatic code takes row 0, so from there
  // on the row number equals the type.
  ASSERT_EQ(table->rowCount(), 15);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("auto"));
  for (int row = 1; row < 15; ++row) {
    EXPECT_EQ(table->item(row, 0)->text(), QStringLiteral("code-%1").arg(row));
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(row, 1))->currentIndex(), row);
  }
  // No current row: the last goes; the list button empties the table, and a removal then does
  // nothing.
  table->setCurrentCell(-1, -1);
  click(&dialog, "btnDeleteLine");
  EXPECT_EQ(table->rowCount(), 14);
  // Row 14 with "code-14" is gone and the row before it is now the last.
  EXPECT_EQ(table->item(13, 0)->text(), QStringLiteral("code-13"));
  click(&dialog, "btnDeleteList");
  EXPECT_EQ(table->rowCount(), 0);
  // On an empty table there is no last row, so the button must not compute one from a count of
  // zero.
  click(&dialog, "btnDeleteLine");
  EXPECT_EQ(table->rowCount(), 0);
  click(&dialog, "btnReset");
  EXPECT_FALSE(data.is_set());
}

// Industry and operation requisites ---------------------------------------------------------

TEST(industry_dialog_test, the_authority_identifier_must_hold_a_number_from_001_to_072) {
  // The identifier passes if three digits in a row within it form a number from 001 to 072. So
  // "x015y" passes, and so does "0150", through its first three digits. "0 15" has no three digits
  // together, and 000 and 073 lie just outside the range.
  const struct {
    const char* id;
    bool taken;
  } cases[] = {{"001", true},  {"072", true},   {"045", true},  {"000", false},  {"073", false},
               {"abc", false}, {"x015y", true}, {"0150", true}, {"0 15", false}, {"", false}};
  for (const auto& c : cases) {
    ui::IndustryProps data;
    ui::IndustryPropsDialog dialog(nullptr, &data);
    auto* table = child<QTableWidget>(&dialog, "twIndustryProps");
    click(&dialog, "btnAddLine");
    // The other columns are filled in every case and the date keeps its default, so the identifier
    // alone decides the outcome.
    table->setItem(0, 0, new QTableWidgetItem(QString::fromUtf8(c.id)));
    table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("№ 7")));
    table->setItem(0, 3, new QTableWidgetItem(QStringLiteral("значение")));
    message_answer answer;
    answer.arm();
    click(&dialog, "btnApply");
    EXPECT_EQ(data.is_set(), c.taken) << c.id;
    // A message is expected for a refused row only, so its text and button are checked just there.
    if (!c.taken) {
      EXPECT_EQ(answer.text, QStringLiteral("Некорректный ввод идентификатора ФОИВ")) << c.id;
      EXPECT_EQ(answer.button, QStringLiteral("ОК"));
    }
  }
}

TEST(industry_dialog_test, incomplete_rows_are_dropped_and_a_set_record_reopens_with_its_dates) {
  ui::IndustryProps data;
  const QDate day(2024, 3, 1);
  {
    ui::IndustryPropsDialog dialog(nullptr, &data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Отраслевой реквизит"));
    EXPECT_EQ(dialog.minimumSize(), QSize(1100, 390));
    auto* table = child<QTableWidget>(&dialog, "twIndustryProps");
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Дата документа основания"));
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), QStringLiteral("Значение отраслевого реквизита"));
    click(&dialog, "btnAddLine");
    // Column 1 holds a date editor instead of an item, so it has a value from the start and cannot
    // make a row incomplete.
    EXPECT_EQ(qobject_cast<QDateEdit*>(table->cellWidget(0, 1))->date(), QDate::currentDate());
    qobject_cast<QDateEdit*>(table->cellWidget(0, 1))->setDate(day);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("030")));
    table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("№ 1")));
    table->setItem(0, 3, new QTableWidgetItem(QStringLiteral("А")));
    click(&dialog, "btnAddLine");
    // The second row has a valid identifier and a number but no value. It is left out without a
    // message, and the full row is still stored.
    table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("031")));
    table->setItem(1, 2, new QTableWidgetItem(QStringLiteral("№ 2")));
    click(&dialog, "btnApply");
  }
  ASSERT_TRUE(data.is_set());
  ASSERT_EQ(data.items().size(), 1u);
  // The editor gives a day only; the record keeps it as a date and time at midnight.
  EXPECT_EQ(data.items()[0].document_date, QDateTime(day, QTime(0, 0)));
  ui::IndustryPropsDialog dialog(nullptr, &data);
  auto* table = child<QTableWidget>(&dialog, "twIndustryProps");
  // The dropped row does not come back, since the dialog is filled from the record.
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("030"));
  EXPECT_EQ(qobject_cast<QDateEdit*>(table->cellWidget(0, 1))->date(), day);
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("А"));
}

TEST(operations_dialog_test, its_fields_and_its_identifier_range) {
  ui::OperationsRequisit data;
  data.assign(QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3)), 7, QStringLiteral("старое"));
  // The record was filled and then cleared, so the fields below must show fresh defaults and not
  // the 2020 date, the 7 or the old text.
  data.clear();
  {
    ui::OperationsRequisitDialog dialog(nullptr, &data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Операционный реквизит"));
    EXPECT_EQ(dialog.size(), QSize(330, 146));
    check_widgets(&dialog, with_buttons({{"lblRequisitDateTime", "QLabel", "Дата, время:"},
                                         {"lblRequisitIdentifier", "QLabel", "Идентификатор:"},
                                         {"lblRequisitData", "QLabel", "Данные:"}}));
    auto* when = child<QDateTimeEdit>(&dialog, "dteRequisitDateTime");
    EXPECT_EQ(when->displayFormat(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The dialog reads the clock a moment before this line does, so a minute of difference is
    // allowed.
    EXPECT_LE(std::abs(when->dateTime().secsTo(QDateTime::currentDateTime())), 60);
    auto* id = child<QSpinBox>(&dialog, "spRequisitIdentifier");
    EXPECT_EQ(id->value(), 0);
    EXPECT_EQ(id->minimum(), 0);
    EXPECT_EQ(id->maximum(), 99);
    EXPECT_TRUE(child<QLineEdit>(&dialog, "txtRequisitData")->text().isEmpty());
    // A spin box pulls a value above its maximum back to it, so 120 becomes 99, and this is what
    // "ОК" stores.
    id->setValue(120);
    type_into(child<QLineEdit>(&dialog, "txtRequisitData"), QStringLiteral("данные"));
    // A leap day with a full time of day, to show that hours, minutes and seconds are kept and not
    // the date alone.
    when->setDateTime(QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30)));
    click(&dialog, "btnApply");
  }
  ASSERT_TRUE(data.is_set());
  EXPECT_EQ(data.id(), 99);
  EXPECT_EQ(data.value(), QStringLiteral("данные"));
  ui::OperationsRequisitDialog dialog(nullptr, &data);
  EXPECT_EQ(child<QDateTimeEdit>(&dialog, "dteRequisitDateTime")->dateTime(),
            QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30)));
  EXPECT_EQ(child<QSpinBox>(&dialog, "spRequisitIdentifier")->value(), 99);
  click(&dialog, "btnReset");
  EXPECT_FALSE(data.is_set());
}

// Marking data ------------------------------------------------------------------------------

ui::MarkValidation accepted_check(const char* code, std::uint8_t status, std::uint8_t result) {
  // Only the status, the code and the result differ between the checks of these tests. The status
  // shows up in the "cbStatusProduct" list and the result in the "sbCheckResult" number.
  ui::MarkValidation check(256, 0, status, 3, QString::fromLatin1(code), 0, 1.5, 2, QString());
  check.accept(result);
  return check;
}

TEST(mark_data_dialog_test, the_history_lists_the_latest_first_and_ok_keeps_the_choice) {
  const std::uint8_t ffd_1_2 = 4;
  std::vector<ui::MarkValidation> history = {accepted_check("first", 1, 5), accepted_check("second", 2, 21),
                                             accepted_check("third", 1, 15)};
  // The choice is a history number counted from 1, and 0 means that no check is chosen. It is
  // passed by address and written when the dialog is closed with "ОК" or reset.
  int selected = 0;
  ui::MarkData data;
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &history, &selected);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Маркировка"));
    EXPECT_EQ(dialog.minimumSize(), QSize(870, 610));
    auto* list = child<QComboBox>(&dialog, "cbMarkInputNumber");
    // The checks stand in the order they were made, and the list turns them round, so row 0 is the
    // last one.
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->itemText(0).startsWith(QStringLiteral("Марка от ")));
    EXPECT_TRUE(list->itemText(0).endsWith(QStringLiteral(" third")));
    EXPECT_TRUE(list->itemText(2).endsWith(QStringLiteral(" first")));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(child<QTextEdit>(&dialog, "txtKMEdit")->toPlainText(), QStringLiteral("third"));
    // A check from the history is finished, so its kind and data are shown but cannot be changed.
    EXPECT_FALSE(child(&dialog, "cbMarkType")->isEnabled());
    EXPECT_FALSE(child(&dialog, "wMarkData")->isEnabled());
    EXPECT_EQ(child<QStackedWidget>(&dialog, "swMarkType")->currentWidget()->objectName(), QStringLiteral("pageMark"));
    click(&dialog, "btnApply");
  }
  // Row 0 of the list is the third check, so 3 is stored: the history number, not the row.
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(data.input_kind(), 5);
  EXPECT_EQ(data.code(), QStringLiteral("third"));

  // A used check is no longer offered; the others keep their history numbers.
  history[2].set_used(true);
  selected = 2;
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &history, &selected);
    auto* list = child<QComboBox>(&dialog, "cbMarkInputNumber");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentIndex(), 0);
    // Each row carries its history number as data. Row 0 now stands for number 2.
    EXPECT_EQ(list->currentData().toInt(), 2);
    // Result 21: bits 0, 2 and 4.
    EXPECT_EQ(child<QSpinBox>(&dialog, "sbCheckResult")->value(), 21);
    const struct {
      const char* box;
      bool checked;
    } bits[] = {{"cbCheckKM", true},
                {"cbResultCheckKM", false},
                {"cbCheckStatusISM", true},
                {"cbPlannedStatusCorrect", false},
                {"cbAutoMode", true}};
    for (const auto& b : bits) EXPECT_EQ(child<QCheckBox>(&dialog, b.box)->isChecked(), b.checked) << b.box;
    // The second check has status 2, and the list counts from 0, so its row is 1.
    EXPECT_EQ(child<QComboBox>(&dialog, "cbStatusProduct")->currentIndex(), 1);
    list->setCurrentIndex(1);
    // Moving to another row loads that check at once; the first one has result 5.
    EXPECT_EQ(child<QSpinBox>(&dialog, "sbCheckResult")->value(), 5);
    click(&dialog, "btnCancel");
  }
  // The list was moved before the cancel, yet the choice keeps its old number.
  EXPECT_EQ(selected, 2);
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &history, &selected);
    click(&dialog, "btnReset");
  }
  // A reset drops the choice together with the record, so no check stays tied to a position
  // without marking data.
  EXPECT_EQ(selected, 0);
  EXPECT_FALSE(data.is_set());
  // An empty history: nothing to choose, "ОК" stores no check.
  std::vector<ui::MarkValidation> none;
  selected = 0;
  ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &none, &selected);
  EXPECT_EQ(child<QComboBox>(&dialog, "cbMarkInputNumber")->count(), 0);
  click(&dialog, "btnApply");
  EXPECT_EQ(selected, 0);
}

// A chosen check that a position has used since is listed no more: no item is current, and the
// widgets show the check that filling the list showed first (the earliest listed), not the
// record's code. A history longer than 255 checks keeps its numbers.
TEST(mark_data_dialog_test, the_choice_of_a_used_check_and_a_long_history) {
  const std::uint8_t ffd_1_2 = 4;
  std::vector<ui::MarkValidation> history = {accepted_check("first", 1, 5), accepted_check("second", 1, 21),
                                             accepted_check("third", 1, 15)};
  history[2].set_used(true);
  ui::MarkData data;
  // The record gets a code of its own, "recorded", so that it can be told apart from the codes of
  // the history.
  data.assign(5, QString(), QString(), QString(), QString(), 256, 0, 1, 7, QStringLiteral("recorded"), 0);
  // Points at the check that was just marked as used, so no row of the list carries this number.
  int selected = 3;
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &history, &selected);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbMarkInputNumber")->count(), 2);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbMarkInputNumber")->currentIndex(), -1);
    EXPECT_EQ(child<QTextEdit>(&dialog, "txtKMEdit")->toPlainText(), QStringLiteral("first"));
    EXPECT_EQ(child<QSpinBox>(&dialog, "sbCheckResult")->value(), 5);
    click(&dialog, "btnApply");
  }
  // With no current row there is no number to store, so the choice falls to 0, while the record
  // takes the code that the widgets show.
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(data.code(), QStringLiteral("first"));

  std::vector<ui::MarkValidation> long_history;
  // Only the 300th check has the code "last", so the text alone shows which one was picked. 300
  // does not fit into one byte, so a number cut to a byte would come out as 44.
  for (int i = 1; i <= 300; ++i) long_history.push_back(accepted_check(i == 300 ? "last" : "earlier", 1, 1));
  selected = 0;
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_2, &long_history, &selected);
    // With no earlier choice the dialog opens on the newest check.
    EXPECT_EQ(child<QTextEdit>(&dialog, "txtKMEdit")->toPlainText(), QStringLiteral("last"));
    click(&dialog, "btnApply");
  }
  EXPECT_EQ(selected, 300);
}

TEST(mark_data_dialog_test, the_result_number_and_its_five_boxes_follow_each_other) {
  // With code 0 and an empty history the fields can be filled by hand, which the clicks below
  // need.
  const std::uint8_t other = 0;
  std::vector<ui::MarkValidation> history;
  int selected = 0;
  ui::MarkData data;
  ui::MarkDataDialog dialog(nullptr, &data, &other, &history, &selected);
  auto* result = child<QSpinBox>(&dialog, "sbCheckResult");
  child<QCheckBox>(&dialog, "cbCheckKM")->setChecked(true);
  child<QCheckBox>(&dialog, "cbPlannedStatusCorrect")->setChecked(true);
  // The first box is worth 1 and the fourth 8, so together they give 9; unchecking the first
  // leaves 8.
  EXPECT_EQ(result->value(), 9);
  child<QCheckBox>(&dialog, "cbCheckKM")->setChecked(false);
  EXPECT_EQ(result->value(), 8);
  // The other direction: 18 = 2 + 16 checks the second and the fifth box and clears the fourth,
  // which was still checked.
  result->setValue(18);
  EXPECT_TRUE(child<QCheckBox>(&dialog, "cbResultCheckKM")->isChecked());
  EXPECT_TRUE(child<QCheckBox>(&dialog, "cbAutoMode")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(&dialog, "cbPlannedStatusCorrect")->isChecked());
  // Changing the boxes from the number also triggers their own handlers. The number must come
  // through that unchanged, without a half-updated sum being written back.
  EXPECT_EQ(result->value(), 18);
  // The representation sets the placeholder and the group separator's spelling.
  auto* code = child<QTextEdit>(&dialog, "txtKMEdit");
  child<QComboBox>(&dialog, "cbRepresentationKM")->setCurrentIndex(2);
  EXPECT_EQ(code->placeholderText(), QStringLiteral("01 02 AF 05 ..."));
  // In this representation the separator character stays in the text as it is.
  code->setPlainText(QStringLiteral("01\x1d"));
  EXPECT_EQ(code->toPlainText(), QStringLiteral("01\x1d"));
  child<QComboBox>(&dialog, "cbRepresentationKM")->setCurrentIndex(0);
  // The literal is split after the separator because a hex escape takes every hex digit that
  // follows it, and "91ab" would become part of it. In this representation the separator turns
  // into the readable "{FNC1}".
  code->setPlainText(
      QStringLiteral("0104600000000008\x1d"
                     "91ab"));
  EXPECT_EQ(code->toPlainText(), QStringLiteral("0104600000000008{FNC1}91ab"));
  // Every kind is open without a known FFD version; the kind picks the page.
  const struct {
    int kind;
    const char* page;
  } kinds[] = {{0, "pageControlSign"}, {1, "pageGTIN"}, {3, "pageGTIN"}, {4, "pageOther"}, {5, "pageMark"}};
  for (const auto& k : kinds) {
    child<QComboBox>(&dialog, "cbMarkType")->setCurrentIndex(k.kind);
    EXPECT_EQ(child<QStackedWidget>(&dialog, "swMarkType")->currentWidget()->objectName().toStdString(), k.page);
  }
}

TEST(mark_data_dialog_test, under_ffd_1_1_the_kinds_start_on_fur_with_the_record_filled) {
  const std::uint8_t ffd_1_1 = 3;
  // The history is not empty, so the empty list below comes from the FFD version and not from a
  // lack of checks.
  std::vector<ui::MarkValidation> history = {accepted_check("x", 1, 1)};
  int selected = 0;
  ui::MarkData data;
  data.assign(ui::MarkData::tobacco, QString(), QStringLiteral("04600000000008"), QStringLiteral("SN1"), QString(), 256,
              0, 1, 0, QString(), 0);
  {
    ui::MarkDataDialog dialog(nullptr, &data, &ffd_1_1, &history, &selected);
    // The list starts on its first kind although the record says tobacco, while the GTIN is filled
    // from the record. Pressing "ОК" at once would thus not be the same as leaving the record
    // alone.
    EXPECT_EQ(child<QComboBox>(&dialog, "cbMarkType")->currentIndex(), 0);
    EXPECT_TRUE(child(&dialog, "cbMarkType")->isEnabled());
    EXPECT_FALSE(child(&dialog, "pageMark")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&dialog, "cbMarkInputNumber")->count(), 0);
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtGTIN")->text(), QStringLiteral("04600000000008"));
    // The kind is picked by hand again, and row 2 is the one stored as tobacco.
    child<QComboBox>(&dialog, "cbMarkType")->setCurrentIndex(2);
    click(&dialog, "btnApply");
  }
  EXPECT_EQ(data.input_kind(), ui::MarkData::tobacco);
  // The serial number was not typed here; it came from the record into its field and back.
  EXPECT_EQ(data.serial_number(), QStringLiteral("SN1"));
  // Under this version no check is chosen from the history, so the number stays 0.
  EXPECT_EQ(selected, 0);
}

}  // namespace
