// The information and registration pages of the form: every widget's class, parent, place,
// text and state against tables written by hand; the lists, ranges and sizes the window relies
// on; the registration page's own switches and the wiring of its slots.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include "fake_core_window.h"
#include "page_tables.h"
#include "screenshot.h"

namespace {

using ts::test::fake_core_path;

// One expected widget per row, in the order name, class, parent, text, enabled state. The last two
// have defaults, so a row that names only the first three expects an empty text and an enabled
// widget. A disabled widget without text still has to spell out the empty text, as
// txtTerminalNumber does with "", false, because the fields are filled by position.
struct form_row {
  const char* name;
  const char* cls;
  // Compared with the object name of parentWidget(), so it is the immediate parent and not the
  // page further up.
  const char* parent;  // the widget whose layout holds it
  // Stays empty for the kinds of widget that layout_text() does not read, such as frames and spin
  // boxes. For a combo box it is the item selected when the window opens.
  const char* text = "";
  // Compared with isEnabled(), which is also false when an ancestor is disabled.
  bool enabled = true;
};

// The order of the rows matters here. Row 0 is the frame and rows 1 to 12 are label and field
// pairs from the top of the grid, from which the_information_page computes the expected cells by
// index. A row added before or among them shifts each later cell.
const form_row information_rows[] = {
    {"frmQueryParams", "QFrame", "pageEcrInfo"},
    {"lblQueryType", "QLabel", "frmQueryParams", "Тип запроса:"},
    {"cbQueryType", "QComboBox", "frmQueryParams", "0 - Общая информация и статус ККТ"},
    {"lblReceiptType", "QLabel", "frmQueryParams", "Тип чека:"},
    {"cbReceiptType", "QComboBox", "frmQueryParams", "1 - Чек прихода"},
    {"lblPaymentType", "QLabel", "frmQueryParams", "Тип оплаты:"},
    {"cbPaymentType", "QComboBox", "frmQueryParams", "0 - Наличными"},
    {"lblTaxType", "QLabel", "frmQueryParams", "Ставка налога:"},
    {"cbTaxType", "QComboBox", "frmQueryParams", "2 - 10%"},
    {"lblPictureNumber", "QLabel", "frmQueryParams", "Номер картинки:"},
    {"sbPictureNumber", "QSpinBox", "frmQueryParams"},
    {"LblFontType", "QLabel", "frmQueryParams", "Номер шрифта:"},
    {"cbFontType", "QComboBox", "frmQueryParams", "1"},
    {"frmQuery", "QFrame", "pageEcrInfo"},
    {"btnQuery", "QPushButton", "frmQuery", "Прочитать"},
    {"txtInfo", "QPlainTextEdit", "pageEcrInfo"},
};

// The page's blocks sit in a scroll area that fills the page, so that they keep their height when
// the window is lower than they are.
constexpr const char* registration_contents = "scrollAreaRegistrationContents";

// The state before the page is opened through its button: FFD "1.1" is selected, so the rows
// marked false are the widgets of ffd_1_2_widgets plus txtTerminalNumber, which waits for the
// automatic mode. The contents widget has qt_scrollarea_viewport as its parent because QScrollArea
// puts its widget into its own viewport, and Qt gives the viewport that name. No test reads these
// rows by index, so they can be reordered.
const form_row registration_rows[] = {
    {"scrollAreaRegistration", "QScrollArea", "pageEcrRegistration"},
    {registration_contents, "QWidget", "qt_scrollarea_viewport"},
    {"label_3", "QLabel", registration_contents, "Регистрационный номер ККТ:"},
    {"txtRegNum", "QLineEdit", registration_contents},
    {"btnCalcRegNum", "QPushButton", registration_contents, "Вычислить"},
    {"label_5", "QLabel", registration_contents, "Причины изменения сведений о ККТ (ФФД 1.1 и выше):"},
    {"sbReasonReregistration", "QDoubleSpinBox", registration_contents},
    {"btnReasonReregistration", "QPushButton", registration_contents, "..."},
    {"groupBox", "QGroupBox", registration_contents, "Реквизиты организации"},
    {"label_6", "QLabel", "groupBox", "Наименование:"},
    {"txtOrganizationName", "QLineEdit", "groupBox"},
    {"label_7", "QLabel", "groupBox", "ИНН:"},
    {"txtOrganizationINN", "QLineEdit", "groupBox"},
    {"label_8", "QLabel", "groupBox", "Адрес расчетов:"},
    {"txtOrganizationAddress", "QLineEdit", "groupBox"},
    {"label_9", "QLabel", "groupBox", "Место расчетов:"},
    {"txtOrganizationPlace", "QLineEdit", "groupBox"},
    {"label_10", "QLabel", "groupBox", "E-mail отправителя:"},
    {"txtSenderEmail", "QLineEdit", "groupBox"},
    {"groupBox_5", "QGroupBox", "groupBox", "Системы налогообложения"},
    {"chbTaxSystemOsn", "QCheckBox", "groupBox_5", "ОСН"},
    {"chbTaxSystemUsn", "QCheckBox", "groupBox_5", "УСН доход"},
    {"chbTaxSystemUsnDR", "QCheckBox", "groupBox_5", "УСН доход - расход"},
    {"chbTaxSystemESHN", "QCheckBox", "groupBox_5", "ЕСХН"},
    {"chbTaxSystemPatent", "QCheckBox", "groupBox_5", "Патент"},
    {"label_11", "QLabel", "groupBox_5", "По умолчанию:"},
    {"cbCurrentTaxSystem", "QComboBox", "groupBox_5"},
    {"groupBox_3", "QGroupBox", registration_contents, "Настройка ККТ"},
    {"chbAutonomousMode", "QCheckBox", "groupBox_3", "Автономный режим"},
    {"chbCipherMode", "QCheckBox", "groupBox_3", "Шифрование данных"},
    {"chbAutomaticMode", "QCheckBox", "groupBox_3", "Автоматический режим"},
    {"label_19", "QLabel", "groupBox_3", "Номер автомата:"},
    {"txtTerminalNumber", "QLineEdit", "groupBox_3", "", false},
    {"groupBox_8", "QGroupBox", "groupBox_3", "Признаки условий применения"},
    {"chbPrinterFlag", "QCheckBox", "groupBox_8", "Установка принтера в автомате"},
    {"chbBSOMode", "QCheckBox", "groupBox_8", "Только БСО"},
    {"chbInternetMode", "QCheckBox", "groupBox_8", "Расчеты только в Интернет"},
    {"chbExcisableGoodsMode", "QCheckBox", "groupBox_8", "Продажа подакцизного товара"},
    {"chbMarkedGoodsMode", "QCheckBox", "groupBox_8", "Торговля маркированными товарами", false},
    {"chbServiceMode", "QCheckBox", "groupBox_8", "Расчеты за услуги"},
    {"chbGameMode", "QCheckBox", "groupBox_8", "Проведение азартных игр"},
    {"chbLotteryMode", "QCheckBox", "groupBox_8", "Проведение лотерей"},
    {"chbPawnshopMode", "QCheckBox", "groupBox_8", "Ломбардная деятельность", false},
    {"chbInsuranceActivities", "QCheckBox", "groupBox_8", "Страховая деятельность", false},
    {"chbVendingMachineMode", "QCheckBox", "groupBox_8", "В вендинговом аппарате", false},
    {"chbGetCateringMode", "QCheckBox", "groupBox_8", "Услуги общественного питания", false},
    {"chbGetWholesaleMode", "QCheckBox", "groupBox_8", "Оптовая торговля", false},
    {"label_20", "QLabel", "groupBox_3", "ФФД:"},
    {"cbFFDVersion", "QComboBox", "groupBox_3", "1.1"},
    {"label_18", "QLabel", "groupBox_3", "Адрес сайта ФНС:"},
    {"txtFNSUrl", "QLineEdit", "groupBox_3"},
    {"groupBox_2", "QGroupBox", registration_contents, "Признаки агента"},
    {"chbAttributeBankAgent", "QCheckBox", "groupBox_2", "Банк. пл. агент"},
    {"chbAttributeBankSubagent", "QCheckBox", "groupBox_2", "Банк. пл. субагент"},
    {"chbAttributePaymentAgent", "QCheckBox", "groupBox_2", "Пл. агент"},
    {"chbAttributePaymentSubagent", "QCheckBox", "groupBox_2", "Пл. субагент"},
    {"chbAttributeAttorney", "QCheckBox", "groupBox_2", "Поверенный"},
    {"chbAttributeCommissionAgent", "QCheckBox", "groupBox_2", "Комиссионер"},
    {"chbAttributeAgent", "QCheckBox", "groupBox_2", "Агент"},
    {"groupBox_4", "QGroupBox", registration_contents, "Оператор фискальных данных"},
    {"label_12", "QLabel", "groupBox_4", "ИНН ОФД:"},
    {"txtOfdInn", "QLineEdit", "groupBox_4"},
    {"label_13", "QLabel", "groupBox_4", "Наименование ОФД:"},
    {"txtOfdName", "QLineEdit", "groupBox_4"},
    {"label_14", "QLabel", "groupBox_4", "Адрес ОФД:"},
    {"txtOfdIpAddress", "QLineEdit", "groupBox_4"},
    {"label_15", "QLabel", "groupBox_4", ":"},
    {"spOfdIpPort", "QSpinBox", "groupBox_4"},
    {"label_16", "QLabel", "groupBox_4", "DNS ОФД:"},
    {"txtOfdDNS", "QLineEdit", "groupBox_4"},
    {"label_17", "QLabel", "groupBox_4", "Канал обмена:"},
    {"cbExchangeChannel", "QComboBox", "groupBox_4", "Ethernet"},
    {"groupBox_7", "QGroupBox", registration_contents, "Информационная система маркировки"},
    {"lblAddressISM", "QLabel", "groupBox_7", "Адрес ИСМ:", false},
    {"txtAddressISM", "QLineEdit", "groupBox_7", "", false},
    {"lblPortISM", "QLabel", "groupBox_7", ":", false},
    {"spPortISM", "QSpinBox", "groupBox_7", "", false},
    {"btnFNReadRegistrationData", "QPushButton", registration_contents, "Считать"},
    {"btnCloseFN", "QPushButton", registration_contents, "Закрытие ФН"},
    {"btnChangeFN", "QPushButton", registration_contents, "Замена ФН"},
    {"btnReregestrationFN", "QPushButton", registration_contents, "Перерегистрация"},
    {"btnRegistrationFN", "QPushButton", registration_contents, "Регистрация"},
};

// The widgets that FFD 1.1 enables and 1.2 disables, and the other way round.
const char* const ffd_1_1_widgets[] = {
    "chbAttributeBankAgent", "chbAttributeBankSubagent",    "chbAttributePaymentAgent", "chbAttributePaymentSubagent",
    "chbAttributeAttorney",  "chbAttributeCommissionAgent", "chbAttributeAgent"};
// These ten names are also the rows marked false in registration_rows, since the form starts with
// "1.1". A widget added to one list needs the matching change in the other.
const char* const ffd_1_2_widgets[] = {"chbMarkedGoodsMode",
                                       "chbPawnshopMode",
                                       "chbInsuranceActivities",
                                       "chbVendingMachineMode",
                                       "chbGetCateringMode",
                                       "chbGetWholesaleMode",
                                       "lblAddressISM",
                                       "txtAddressISM",
                                       "lblPortISM",
                                       "spPortISM"};

// Tries the classes one after another, as qobject_cast gives null for a widget of another class.
// QAbstractButton covers both push buttons and check boxes. Any other class, such as a spin box or
// a frame, gives a null QString, which becomes "" in check() and so equals the default text of a
// row. The values of spin boxes are therefore not compared through the tables.
QString layout_text(QWidget* w) {
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
  return QString();
}

// Returns the item texts in list order and on the way expects that no item carries user data, so
// every list compared through this helper is also checked for that. EXPECT is used because a fatal
// ASSERT can only stand in a function that returns void.
QStringList items_of(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) {
    items << combo->itemText(i);
    // itemData() gives an invalid QVariant when nothing was stored for the item.
    EXPECT_FALSE(combo->itemData(i).isValid()) << combo->objectName().toStdString() << " " << i;
  }
  return items;
}

// Turns the UTF-8 literals of the tests into QStrings, so that Cyrillic lists can be compared
// directly with items_of().
QStringList utf8_list(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* t : texts) list << QString::fromUtf8(t);
  return list;
}

// Adds the comparison of a table row and the lookup of a grid cell to the shared fixture, from
// which the tests take widget(), window_ and core_.
class pages_form_test : public ts::test::fake_core_window_test {
 protected:
  // Compares one widget with its row. The ASSERT below leaves only this function, so the calling
  // loop goes on with the next row and one run reports the mismatches of the whole table. Each
  // message carries the row's name, since the line number alone would not tell which widget
  // failed.
  void check(const form_row& r) {
    QWidget* w = widget(r.name);
    // Everything below dereferences w, so a name that was not found ends the check of this row.
    if (w == nullptr) return;
    // className() names the actual class, so a subclass with its own Q_OBJECT would fail here
    // although the casts in layout_text() would accept it.
    EXPECT_STREQ(w->metaObject()->className(), r.cls) << r.name;
    ASSERT_NE(w->parentWidget(), nullptr) << r.name;
    EXPECT_EQ(w->parentWidget()->objectName().toStdString(), r.parent) << r.name;
    EXPECT_EQ(layout_text(w).toStdString(), r.text) << r.name;
    EXPECT_EQ(w->isEnabled(), r.enabled) << r.name;
    EXPECT_EQ(w->font().family(), QStringLiteral("JetBrains Mono")) << r.name;
    // pointSize() is -1 for a font whose size was set in pixels, so this also requires a size
    // given in points.
    EXPECT_EQ(w->font().pointSize(), 10) << r.name;
    // A push button that is not checkable reports false too, so one test serves both buttons and
    // check boxes: nothing is checked at the start.
    if (auto* box = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_FALSE(box->isChecked()) << r.name;
    }
  }
  // The grid cell of a widget in its parent's grid layout, found at any depth of the layouts.
  static QPair<int, int> cell_of(QWidget* w, QGridLayout* grid) {
    const int index = grid->indexOf(w);
    // A widget that is not an item of this grid has index -1. The pair {-1, -1} equals no expected
    // cell, so the comparison in the test fails and getItemPosition() is not called with a bad
    // index.
    if (index < 0) return {-1, -1};
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    // Only the starting cell is returned. The row and column spans are dropped, so a widget that
    // spans more columns still passes.
    return {r, c};
  }
};

// Checks the rows first, then the layouts around them, then the contents of the lists. The
// selection is changed only at the end, because the rows and lists describe the page as it opens.
TEST_F(pages_form_test, the_information_page) {
  for (const form_row& r : information_rows) check(r);
  auto* page = widget("pageEcrInfo");
  auto* column = qobject_cast<QVBoxLayout*>(page->layout());
  // Fatal, because the lines below use the pointer. A layout of another class gives null here as
  // well.
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->objectName(), QStringLiteral("verticalLayout_3"));
  EXPECT_EQ(column->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(column->indexOf(widget("frmQueryParams")), 0);
  EXPECT_EQ(column->indexOf(widget("frmQuery")), 1);
  EXPECT_EQ(column->indexOf(widget("txtInfo")), 2);
  for (const char* frame : {"frmQueryParams", "frmQuery"}) {
    EXPECT_EQ(widget<QFrame>(frame)->frameShape(), QFrame::NoFrame) << frame;
    EXPECT_EQ(widget<QFrame>(frame)->frameShadow(), QFrame::Raised) << frame;
  }
  auto* grid = qobject_cast<QGridLayout*>(widget("frmQueryParams")->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->objectName(), QStringLiteral("gridLayout"));
  EXPECT_EQ(grid->contentsMargins().left(), 0);
  EXPECT_EQ(grid->contentsMargins().top(), 0);
  EXPECT_EQ(grid->contentsMargins().right(), 0);
  // Labels in column 0, fields in column 2, one row each from the top.
  for (int i = 0; i < 12; ++i) {
    // The 1 skips the frame in row 0. An even i is a label and an odd i its field, two to a grid
    // row: i = 4 is lblPaymentType in cell (2, 0), i = 5 is cbPaymentType in cell (2, 2), and i =
    // 11 is cbFontType in cell (5, 2).
    const form_row& r = information_rows[1 + i];
    EXPECT_EQ(cell_of(widget(r.name), grid), qMakePair(i / 2, i % 2 == 0 ? 0 : 2)) << r.name;
  }
  auto* buttons = qobject_cast<QHBoxLayout*>(widget("frmQuery")->layout());
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->objectName(), QStringLiteral("horizontalLayout_2"));
  EXPECT_EQ(buttons->spacing(), 0);
  ASSERT_EQ(buttons->count(), 2);
  EXPECT_NE(buttons->itemAt(0)->spacerItem(), nullptr);
  // The spacer takes all the spare width, which keeps the button at the end of the row.
  EXPECT_EQ(buttons->stretch(0), 1);
  EXPECT_EQ(buttons->indexOf(widget("btnQuery")), 1);
  EXPECT_TRUE(widget<QPlainTextEdit>("txtInfo")->isReadOnly());

  const QStringList query_types = items_of(widget<QComboBox>("cbQueryType"));
  // Fatal, because the checks below index the list up to 38.
  ASSERT_EQ(query_types.size(), 39);
  // Samples of full texts by list index. The index is not the number in the text, because the
  // numbers have gaps: 2 is left out, so index 2 holds "3 - ...", and index 38 holds "99 - ...".
  const struct {
    int index;
    const char* text;
  } query_rows[] = {{0, "0 - Общая информация и статус ККТ"},
                    {2, "3 - Параметры картинки в памяти"},
                    {19, "25 - Необнуляемая сумма"},
                    {24, "31 - Количество аннулирований по типу чека"},
                    {34, "45 - Сменный итог"},
                    {36, "49 - Дата и время последней успешной отправки документа в ОИСМ"},
                    {38, "99 - Контрольная сумма ПО"}};
  for (const auto& q : query_rows) EXPECT_EQ(query_types[q.index], QString::fromUtf8(q.text));
  // The number expected at each index, 39 in all, as many as the loop below reads. Index 17 is 23,
  // for example, as 19 to 22 are left out.
  const int codes[] = {0,  1,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 23, 24, 25,
                       26, 27, 28, 29, 31, 32, 35, 36, 38, 39, 40, 41, 42, 43, 45, 47, 49, 98, 99};
  // The " - " belongs to the prefix so that a number cannot match a longer one: "3 - " is not the
  // start of "31 - ...".
  for (int i = 0; i < 39; ++i) EXPECT_TRUE(query_types[i].startsWith(QStringLiteral("%1 - ").arg(codes[i]))) << i;
  EXPECT_EQ(items_of(widget<QComboBox>("cbReceiptType")),
            utf8_list({"1 - Чек прихода", "2 - Чек возврата прихода", "4 - Чек расхода", "5 - Чек возврата расхода",
                       "7 - Чек коррекции прихода", "8 - Чек коррекции возврата прихода", "9 - Чек коррекции расхода",
                       "10 - Чек коррекции возврата расхода"}));
  EXPECT_EQ(
      items_of(widget<QComboBox>("cbPaymentType")),
      utf8_list({"0 - Наличными", "1 - Безналичными", "2 - Предварительная оплата (аванс)",
                 "3 - Последующая оплата (кредит)", "4 - Иная форма оплаты (встречное представление)",
                 "5 - Тип оплаты 6", "6 - Тип оплаты 7", "7 - Тип оплаты 8", "8 - Тип оплаты 9", "9 - Тип оплаты 10"}));
  EXPECT_EQ(items_of(widget<QComboBox>("cbTaxType")),
            utf8_list({"2 - 10%", "4 - 10/100", "5 - 0%", "6 - Не облагается", "7 - 20%", "8 - 20/120"}));
  EXPECT_EQ(items_of(widget<QComboBox>("cbFontType")), utf8_list({"1", "2", "7"}));
  auto* picture = widget<QSpinBox>("sbPictureNumber");
  EXPECT_EQ(picture->minimum(), 0);
  EXPECT_EQ(picture->maximum(), 255);
  EXPECT_EQ(picture->value(), 0);

  // Choosing another type changes nothing else on the page.
  widget<QComboBox>("cbQueryType")->setCurrentIndex(17);
  for (const form_row& r : information_rows) EXPECT_TRUE(widget(r.name)->isEnabled()) << r.name;
  // Choosing a type must not start a query by itself; no such call may have reached the fake core.
  EXPECT_TRUE(core_.calls("libkvit_query_data").empty());
}

// Checks the properties of the unopened page first and shows the window only at the end, for the
// widths that exist only after a real layout.
TEST_F(pages_form_test, the_registration_page) {
  // Has to run before the page's button is clicked: opening the page selects "1.2", which would
  // contradict the "1.1" and the disabled rows in the table.
  for (const form_row& r : registration_rows) check(r);
  // The list is built from the checked tax system boxes, and none is checked at the start.
  EXPECT_EQ(widget<QComboBox>("cbCurrentTaxSystem")->count(), 0);
  EXPECT_TRUE(widget<QComboBox>("cbCurrentTaxSystem")->currentText().isEmpty());
  EXPECT_EQ(items_of(widget<QComboBox>("cbFFDVersion")), utf8_list({"1.1", "1.2"}));
  EXPECT_EQ(items_of(widget<QComboBox>("cbExchangeChannel")), utf8_list({"Ethernet", "EthernetOverTransport"}));
  auto* reasons = widget<QDoubleSpinBox>("sbReasonReregistration");
  EXPECT_EQ(reasons->decimals(), 0);
  EXPECT_EQ(reasons->minimum(), 0.0);
  // The largest unsigned 32-bit value, 2^32 - 1. It does not fit the int of a QSpinBox, whose
  // limit is 2147483647, while a double holds it exactly.
  EXPECT_EQ(reasons->maximum(), 4294967295.0);
  // One above the maximum: the spin box must clamp it to 4294967295 and show it without decimals
  // or separators.
  reasons->setValue(4294967296.0);
  EXPECT_EQ(reasons->value(), 4294967295.0);
  EXPECT_EQ(reasons->text(), QStringLiteral("4294967295"));
  // The port fields take what the form offers; the driver refuses a port above 65535.
  for (const char* port : {"spOfdIpPort", "spPortISM"}) {
    EXPECT_EQ(widget<QSpinBox>(port)->minimum(), 0) << port;
    EXPECT_EQ(widget<QSpinBox>(port)->maximum(), 999999) << port;
    EXPECT_EQ(widget<QSpinBox>(port)->value(), 0) << port;
  }
  EXPECT_EQ(widget("btnReasonReregistration")->toolTip(), QStringLiteral("Причины перерегистрации"));
  EXPECT_EQ(widget("btnReasonReregistration")->maximumWidth(), 40);
  EXPECT_EQ(widget("btnCalcRegNum")->minimumWidth(), 90);
  EXPECT_EQ(widget("btnCalcRegNum")->maximumWidth(), 130);
  EXPECT_EQ(widget("label_3")->minimumWidth(), 400);
  EXPECT_EQ(widget("label_5")->minimumWidth(), 400);
  for (const char* fixed : {"label_12", "label_14", "label_17"}) {
    // An equal minimum and maximum fix the width, here at 105 pixels. For label_13 and label_16
    // below only the minimum is checked.
    EXPECT_EQ(widget(fixed)->minimumWidth(), 105) << fixed;
    EXPECT_EQ(widget(fixed)->maximumWidth(), 105) << fixed;
  }
  for (const char* wide : {"label_13", "label_16"}) EXPECT_EQ(widget(wide)->minimumWidth(), 140) << wide;
  // Wide enough for 999999 and for the ":" in the program's 13-pixel font.
  EXPECT_EQ(widget("spOfdIpPort")->minimumWidth(), 79);
  EXPECT_EQ(widget("spOfdIpPort")->maximumWidth(), 79);
  EXPECT_EQ(widget("label_15")->minimumWidth(), 8);
  EXPECT_EQ(widget("label_15")->maximumWidth(), 8);
  EXPECT_EQ(widget("lblAddressISM")->minimumWidth(), 105);

  // The page holds the scroll area alone, edge to edge; the area sizes its contents to its own
  // size as far as they allow.
  auto* page_column = qobject_cast<QVBoxLayout*>(widget("pageEcrRegistration")->layout());
  ASSERT_NE(page_column, nullptr);
  ASSERT_EQ(page_column->count(), 1);
  EXPECT_EQ(page_column->itemAt(0)->widget(), widget("scrollAreaRegistration"));
  EXPECT_EQ(page_column->contentsMargins(), QMargins(0, 0, 0, 0));
  auto* area = widget<QScrollArea>("scrollAreaRegistration");
  // Without this the contents would keep their own size and would not follow the width of the
  // window.
  EXPECT_TRUE(area->widgetResizable());
  EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(area->widget(), widget(registration_contents));

  // The blocks from the top, the free height gathered below the buttons.
  auto* column = qobject_cast<QVBoxLayout*>(widget(registration_contents)->layout());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->spacing(), 4);
  // Fatal, because the spacer is read at index 7 below and itemAt() gives null past the end.
  ASSERT_EQ(column->count(), 8);
  EXPECT_EQ(column->indexOf(widget("groupBox")), 2);
  EXPECT_EQ(column->indexOf(widget("groupBox_4")), 4);
  EXPECT_EQ(column->indexOf(widget("groupBox_7")), 5);
  EXPECT_NE(column->itemAt(7)->spacerItem(), nullptr);
  // Only the spacer has a stretch, so extra height goes to it and the blocks above are not pulled
  // apart.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(column->stretch(i), i == 7 ? 1 : 0) << i;

  // Laid out wide: the five operation buttons share the width, the two small buttons keep their
  // limits.
  window_->resize(1900, 1000);
  window_->show();
  widget<QPushButton>("btnEcrRegistration")->click();
  // Lets the pending show and layout events run, so that the widths read below are those of the
  // laid-out page.
  QApplication::processEvents();
  // The first button is the measure for the other four. One pixel of difference is allowed because
  // widths are whole numbers: 1001 pixels shared by five give four of 200 and one of 201.
  const int width = widget("btnFNReadRegistrationData")->width();
  for (const char* button : {"btnCloseFN", "btnChangeFN", "btnReregestrationFN", "btnRegistrationFN"})
    EXPECT_LE(std::abs(widget(button)->width() - width), 1) << button;
  // Earlier the maximum was only read as a property; this measures the width after the layout.
  EXPECT_LE(widget("btnCalcRegNum")->width(), 130);
  EXPECT_LE(widget("btnReasonReregistration")->width(), 40);
}

// Drives the combo box by index, where 0 is "1.1" and 1 is "1.2", and expects the two widget lists
// to be enabled in turn, never both.
TEST_F(pages_form_test, the_ffd_switch_enables_the_widgets_of_its_version) {
  auto* ffd = widget<QComboBox>("cbFFDVersion");
  // The form starts at index 0, so beginning with 1 makes every step a real change; setting the
  // current index again would emit no change signal. Going round twice shows that the switch works
  // both ways repeatedly. The last 0 leaves "1.1" selected, so the "1.2" after the click below
  // must come from opening the page.
  for (const int index : {1, 0, 1, 0}) {
    ffd->setCurrentIndex(index);
    for (const char* name : ffd_1_1_widgets) EXPECT_EQ(widget(name)->isEnabled(), index == 0) << name << index;
    for (const char* name : ffd_1_2_widgets) EXPECT_EQ(widget(name)->isEnabled(), index == 1) << name << index;
  }
  // Opening the page always shows "1.2".
  widget<QPushButton>("btnEcrRegistration")->click();
  EXPECT_EQ(ffd->currentText(), QStringLiteral("1.2"));
  for (const char* name : ffd_1_2_widgets) EXPECT_TRUE(widget(name)->isEnabled()) << name;
}

TEST_F(pages_form_test, the_automatic_mode_enables_the_terminal_number) {
  auto* automatic = widget<QCheckBox>("chbAutomaticMode");
  // The click is aimed near the left edge, at half height, where the indicator is. The default
  // target is the centre of the widget, which in a wide check box can lie past the text, where a
  // click does not toggle it.
  QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(5, automatic->height() / 2));
  EXPECT_TRUE(automatic->isChecked());
  EXPECT_TRUE(widget("txtTerminalNumber")->isEnabled());
  // Clears the box from code, which emits toggled() but not clicked(). The field must therefore
  // follow the state of the box and not just mouse clicks.
  automatic->setChecked(false);
  EXPECT_FALSE(widget("txtTerminalNumber")->isEnabled());
}

// The steps build on one another, each starting from the list the previous one left. The items
// follow the fixed order of the boxes and not the order of checking, the first box checked becomes
// the default, and the default is kept by its text when other items are added.
TEST_F(pages_form_test, the_default_tax_system_follows_the_checked_boxes) {
  auto* current = widget<QComboBox>("cbCurrentTaxSystem");
  const struct {
    const char* toggle;
    bool checked;
    QStringList items;
    // The text expected to be selected after the step. In the third step "ОСН" is inserted in
    // front, so the kept default moves from index 0 to index 1.
    const char* current;
  } steps[] = {
      {"chbTaxSystemUsnDR", true, utf8_list({"УСН доход - расход"}), "УСН доход - расход"},
      {"chbTaxSystemPatent", true, utf8_list({"УСН доход - расход", "Патент"}), "УСН доход - расход"},
      {"chbTaxSystemOsn", true, utf8_list({"ОСН", "УСН доход - расход", "Патент"}), "УСН доход - расход"},
      // The current default unchecked: the first remaining item.
      {"chbTaxSystemUsnDR", false, utf8_list({"ОСН", "Патент"}), "ОСН"},
      {"chbTaxSystemESHN", true, utf8_list({"ОСН", "ЕСХН", "Патент"}), "ОСН"},
      {"chbTaxSystemOsn", false, utf8_list({"ЕСХН", "Патент"}), "ЕСХН"},
      {"chbTaxSystemESHN", false, utf8_list({"Патент"}), "Патент"},
      {"chbTaxSystemPatent", false, QStringList(), ""},
  };
  for (const auto& s : steps) {
    widget<QCheckBox>(s.toggle)->setChecked(s.checked);
    // The list is compared whole after each step, which catches duplicates and stale items as well
    // as missing ones.
    EXPECT_EQ(items_of(current), s.items) << s.toggle;
    EXPECT_EQ(current->currentText(), QString::fromUtf8(s.current)) << s.toggle;
  }
  // The steps end with all boxes cleared, so this one gives a list with a single item.
  widget<QCheckBox>("chbTaxSystemUsn")->setChecked(true);
  // Selects the item explicitly, as a user would. Checking "ОСН" next puts a new item at index 0,
  // so a default kept by index would change to "ОСН" and fail the check.
  current->setCurrentIndex(0);
  widget<QCheckBox>("chbTaxSystemOsn")->setChecked(true);
  EXPECT_EQ(current->currentText(), QStringLiteral("УСН доход")) << "a chosen default stays when another is added";
}

// Opens each page in turn in one window and passes the page widget, not the whole window, to
// keep_screenshot(). The loop makes no comparison of its own; the tuple holds the button, the page
// it opens and the name of the picture.
TEST_F(pages_form_test, screenshots_of_the_two_pages) {
  // Tall enough for the registration page's natural height.
  ts::driver_test::apply_program_style(window_.get());
  window_->resize(1300, 1000);
  window_->show();
  for (const auto& [button, page, name] :
       {std::tuple{"btnEcrInfoPage", "pageEcrInfo", "page_information"},
        std::tuple{"btnEcrRegistration", "pageEcrRegistration", "page_registration"}}) {
    widget<QPushButton>(button)->click();
    // The page has just been switched to, so its layout and paint events must run before the
    // picture is taken.
    QApplication::processEvents();
    ts::test::keep_screenshot(widget(page), name);
  }
}

}  // namespace

namespace ts::test {

// Gives other test files the names in the two tables, which the unnamed namespace hides from them:
// the information page first, then the registration page, each in table order and without removing
// duplicates. The pointers refer to string literals and stay valid for the whole run. A widget
// that stands only in the parent column, such as pageEcrInfo, is not in the result.
std::vector<const char*> information_and_registration_page_names() {
  std::vector<const char*> names;
  for (const form_row& r : information_rows) names.push_back(r.name);
  for (const form_row& r : registration_rows) names.push_back(r.name);
  return names;
}

}  // namespace ts::test
