// The window frame and the widgets of the pages that the window itself touches: names, classes,
// places, texts and states, each checked against a table written by hand; the wiring of the
// frame's slots; the effects of the window's start on its widgets.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>
#include <set>

#include "archive_pages_rows.h"
#include "fake_core_window.h"
#include "form_tables.h"
#include "form_tool_pages.h"
#include "page_tables.h"

namespace {

using ts::test::page_of;
using ts::test::text_of;

using ts::test::fake_core_path;

// One expected widget. The defaults describe a plain one, so a row with three strings, such as the
// frame "line", still claims something: no text, no tool tip, no placeholder, and enabled. Rows
// must follow the member order, since they are filled by position.
struct widget_row {
  const char* name;
  const char* cls;
  const char* page;  // the stack page it sits on; "" for the frame
  const char* text = "";
  const char* tool_tip = "";
  const char* placeholder = "";
  bool enabled = true;
};

// The frame: window parts, the page buttons in column order, the pages in stack order and the
// right panel in panel order.
const widget_row frame_rows[] = {
    {"centralwidget", "QWidget", ""}, {"frmTabButtons", "QFrame", ""}, {"stackedWidget", "QStackedWidget", ""},
    {"frmRightPanel", "QFrame", ""},  {"statusbar", "QStatusBar", ""},
};

// A page of the stack together with the button that leads to it and that button's caption.
struct page_row {
  const char* page;
  const char* button;
  const char* text;
};
// The row order is itself checked: row i must be page i of the stack and item i of the button
// column. A new page therefore needs its row at the matching place, not simply at the end.
const page_row pages[] = {
    {"pageEcrInfo", "btnEcrInfoPage", "Информация о ККТ"},
    {"pageEcrRegistration", "btnEcrRegistration", "Регистрация ККТ"},
    {"pageEcrReceipt", "btnEcrReceipt", "Чек"},
    {"pageReport", "btnReportPage", "Отчеты"},
    {"pageIncome", "btnIncomePage", "Внесения/выплаты"},
    {"pagePrint", "btnPrintPage", "Печать"},
    {"pageMark", "btnMarkPage", "Маркировка"},
    {"pageProgramming", "btnProgrammingPage", "Программирование"},
    {"pageFN", "btnFNPage", "ФН"},
    {"pageLowLvl", "btnLowLvlPage", "Нижний уровень"},
    {"pageService", "btnServicePage", "Сервисные"},
    {"pageUpdate", "btnUpdatePage", "Обновление"},
    {"pageOther", "btnOtherPage", "Прочее"},
    {"pageReadData", "btnReadDataPage", "Чтение данных"},
    {"pageJson", "btnJsonPage", "Работа с JSON"},
    {"pageScripts", "btnScriptsPage", "Скрипты драйвера"},
    {"pageFnFns", "btnFnFnsPage", "Архив ФН ФНС"},
    {"pageFnCrpt", "btnFnCrptPage", "Архив ФН ЦРПТ"},
    {"pageLog", "btnLogPage", "Логи"},
};

// Listed from top to bottom, as the panel's layout is checked in this order. The state labels are
// expected empty because no register is open at the start, and the version text is the one the
// fake core reports.
const widget_row right_panel[] = {
    {"btnShowSettings", "QPushButton", "", "Свойства"},
    {"chkOpened", "QCheckBox", "", "Включено"},
    {"line", "QFrame", ""},
    {"lblShiftState", "QLabel", ""},
    {"lblReceiptState", "QLabel", ""},
    {"lblVersionFFD", "QLabel", ""},
    {"line_2", "QFrame", ""},
    {"lblCashierName", "QLabel", "", "Кассир:"},
    {"txtCashierName", "QLineEdit", ""},
    {"lblCashierInn", "QLabel", "", "ИНН Кассира:"},
    {"txtCashierInn", "QLineEdit", ""},
    {"btnCashierRegister", "QPushButton", "", "Регистрация\nкассира"},
    {"lblVersion", "QLabel", "", "Версия:\nfake-core 1.0"},
    {"btnAbout", "QPushButton", "", "О программе"},
};

// The widgets of the pages that the window's start, its FFD switch and its page buttons touch.
const widget_row start_widgets[] = {
    {"chbTaxSystemOsn", "QCheckBox", "pageEcrRegistration", "ОСН"},
    {"chbTaxSystemUsn", "QCheckBox", "pageEcrRegistration", "УСН доход"},
    {"chbTaxSystemUsnDR", "QCheckBox", "pageEcrRegistration", "УСН доход - расход"},
    {"chbTaxSystemESHN", "QCheckBox", "pageEcrRegistration", "ЕСХН"},
    {"chbTaxSystemPatent", "QCheckBox", "pageEcrRegistration", "Патент"},
    {"cbFFDVersion", "QComboBox", "pageEcrRegistration", "1.1"},
    {"btnReceiptAgentData", "QPushButton", "pageEcrReceipt", "Агент..."},
    {"btnReceiptIndustry", "QPushButton", "pageEcrReceipt", "Отрасль..."},
    {"btnReceiptSupplierData", "QPushButton", "pageEcrReceipt", "Поставщик..."},
    {"btnOperationsRequisit", "QPushButton", "pageEcrReceipt", "Операционный реквизит..."},
    {"label_32", "QLabel", "pageEcrReceipt", "Дробное количество:"},
    {"txtReceiptItemFraction", "QLineEdit", "pageEcrReceipt", "", "", "Числитель/Знаменатель", false},
    {"btnIndustry", "QPushButton", "pageEcrReceipt", "Отрасль..."},
    {"btnNomenclatureCode", "QPushButton", "pageEcrReceipt", "Код товара..."},
    {"btnGetPathPrintPicture", "QPushButton", "pagePrint", "", "Выбрать файл"},
    // Disabled by the window at start; the marking page enables them.
    {"sbMarkItemQuantity", "QDoubleSpinBox", "pageMark", "", "", "", false},
    {"cbMarkItemUnitName", "QComboBox", "pageMark", "0 - Штуки или единицы", "", "", false},
    {"txtMarkFraction", "QLineEdit", "pageMark", "", "", "Числитель/Знаменатель", false},
    {"btnGetPathLoadPicture", "QPushButton", "pageProgramming", "", "Выбрать файл"},
    {"tabWidget_2", "QTabWidget", "pageFN"},
    {"tab_4", "QWidget", "pageFN", "Запросы"},
    {"dtFNTime", "QDateTimeEdit", "pageFN"},
    {"tab_6", "QWidget", "pageFN", "Реквизиты"},
    {"btnAddLineInTagsValue", "QPushButton", "pageFN", "", "Добавить строку"},
    {"btnDeleteLineInTagsValue", "QPushButton", "pageFN", "", "Удалить строку"},
    {"btnDeleteListInTagsValue", "QPushButton", "pageFN", "", "Очистить таблицу"},
    {"btnCopyTLVList", "QPushButton", "pageFN", "", "Скопировать выбранное значение \n           в верхнюю таблицу"},
    {"btnDeleteTLVList", "QPushButton", "pageFN", "", "Очистить таблицу"},
    {"tab_5", "QWidget", "pageFN", "Сервис"},
    {"dtServiceCurrentTime", "QDateTimeEdit", "pageService"},
    {"dtServiceInitTime", "QDateTimeEdit", "pageService"},
    {"btnUpdateGetPath", "QPushButton", "pageUpdate", "", "Выбрать файл"},
    {"btnJsonOpen", "QPushButton", "pageJson", "", "Открыть файл с JSON"},
    {"btnJsonSave", "QPushButton", "pageJson", "", "Сохранить JSON в файл"},
    {"btnJsonFormat", "QPushButton", "pageJson", "", "Форматирование JSON"},
    {"btnScriptExecute", "QPushButton", "pageScripts", "", "Выполнить скрипт"},
    {"btnScriptOpen", "QPushButton", "pageScripts", "", "Открыть файл со скриптом"},
    {"btnScriptClear", "QPushButton", "pageScripts", "", "Очистить поле ввода скрипта"},
    {"txtFnFnsSoft", "QLineEdit", "pageFnFns"},
    {"txtFnFnsFdCount", "QLineEdit", "pageFnFns"},
    {"txtFnFnsFnNumber", "QLineEdit", "pageFnFns"},
    {"txtFnFnsShiftCount", "QLineEdit", "pageFnFns"},
    {"txtFnFnsFfdVer", "QLineEdit", "pageFnFns"},
    {"txtFnFnsRnEcr", "QLineEdit", "pageFnFns"},
    {"txtFnFnsCrc", "QLineEdit", "pageFnFns"},
    {"txtFnFnsFile", "QLineEdit", "pageFnFns"},
    {"btnSalesOfLabeledProducts", "QPushButton", "pageFnCrpt", "Реализация маркированной продукции"},
};

// Gives an empty string for anything that is not a line edit, so one comparison serves rows of
// every class.
QString placeholder_of(QWidget* w) {
  auto* line = qobject_cast<QLineEdit*>(w);
  return line != nullptr ? line->placeholderText() : QString();
}

// Each case gets a window freshly built on the fake core by the base fixture, so clicks made in
// one case do not carry over to the next.
class form_test : public ts::test::fake_core_window_test {
 protected:
  // Compares one live widget with its row. The expectations do not stop the case, so a single run
  // lists all the differences, each tagged with the widget's name.
  void check(const widget_row& row) {
    QWidget* w = widget(row.name);
    if (w == nullptr) return;
    // The meta object names the exact class: a subclass of the expected one fails here although a
    // cast would accept it.
    EXPECT_STREQ(w->metaObject()->className(), row.cls) << row.name;
    EXPECT_EQ(page_of(w).toStdString(), row.page) << row.name;
    // The tables hold UTF-8 literals and toStdString gives UTF-8, so the Russian texts compare
    // byte for byte.
    EXPECT_EQ(text_of(w).toStdString(), row.text) << row.name;
    EXPECT_EQ(w->toolTip().toStdString(), row.tool_tip) << row.name;
    EXPECT_EQ(placeholder_of(w).toStdString(), row.placeholder) << row.name;
    // isEnabled also reflects the parents: a widget inside a disabled page or tab reports itself
    // disabled whatever its own setting.
    EXPECT_EQ(w->isEnabled(), row.enabled) << row.name;
  }
};

TEST_F(form_test, the_window_and_its_frame) {
  EXPECT_EQ(window_->objectName(), QStringLiteral("ts__driver_test__ui__MainWindow"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral(" Тест драйвера ККТ ЛИРАК"));
  EXPECT_EQ(window_->size(), QSize(1300, 800));
  EXPECT_EQ(window_->minimumSize(), QSize(1024, 768));
  EXPECT_FALSE(window_->windowIcon().isNull());
  EXPECT_EQ(window_->font().family(), QStringLiteral("JetBrains Mono"));
  EXPECT_EQ(window_->font().pointSize(), 10);
  for (const widget_row& row : frame_rows) check(row);
  EXPECT_EQ(widget<QStackedWidget>("stackedWidget")->minimumWidth(), 400);
}

TEST_F(form_test, the_page_buttons_and_the_pages_stand_in_one_order_and_each_button_shows_its_page) {
  auto* stack = widget<QStackedWidget>("stackedWidget");
  auto* column = qobject_cast<QBoxLayout*>(widget("frmTabButtons")->layout());
  ASSERT_NE(column, nullptr);
  // Together with the index checks in the loop this leaves no room for a page missing from the
  // table: 19 rows, 19 pages, each at its own index.
  ASSERT_EQ(stack->count(), static_cast<int>(std::size(pages)));
  EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("pageEcrInfo"));
  for (int i = 0; i < static_cast<int>(std::size(pages)); ++i) {
    const page_row& row = pages[i];
    auto* button = widget<QPushButton>(row.button);
    QWidget* page = widget(row.page);
    ASSERT_TRUE(button != nullptr && page != nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
    EXPECT_STREQ(page->metaObject()->className(), "QWidget");
    EXPECT_EQ(stack->indexOf(page), i) << row.page;
    // indexOf gives -1 for a widget outside the layout, so this also catches a button that was
    // placed elsewhere.
    EXPECT_EQ(column->indexOf(button), i) << row.button;
    EXPECT_FALSE(button->isCheckable());
  }
  // Clicked from the last to the first, so that no page is current before its button.
  for (int i = static_cast<int>(std::size(pages)) - 1; i >= 0; --i) {
    // The stack starts on page 0 and the first click is for page 18, so each click has to change
    // the page. Going upwards, the first button would pass without doing anything.
    widget<QPushButton>(pages[i].button)->click();
    EXPECT_EQ(stack->currentWidget(), widget(pages[i].page)) << pages[i].button;
  }
}

TEST_F(form_test, the_right_panel_in_order) {
  auto* panel = qobject_cast<QBoxLayout*>(widget("frmRightPanel")->layout());
  ASSERT_NE(panel, nullptr);
  // Starting at -1 makes an absent widget fail, as indexOf gives -1 for it and -1 is not greater
  // than -1. The indices have to grow but need not be adjacent, so spacers between the widgets are
  // allowed.
  int previous = -1;
  for (const widget_row& row : right_panel) {
    check(row);
    const int index = panel->indexOf(widget(row.name));
    EXPECT_GT(index, previous) << row.name;
    previous = index;
  }
  EXPECT_FALSE(widget<QAbstractButton>("chkOpened")->isChecked());
}

TEST_F(form_test, the_widgets_of_the_pages_that_the_window_touches) {
  for (const widget_row& row : start_widgets) check(row);
  auto* ffd = widget<QComboBox>("cbFFDVersion");
  // The table row has already checked the current item, "1.1"; the count and the second item
  // complete the list.
  ASSERT_EQ(ffd->count(), 2);
  EXPECT_EQ(ffd->itemText(1), QStringLiteral("1.2"));
  auto* quantity = widget<QDoubleSpinBox>("sbMarkItemQuantity");
  EXPECT_EQ(quantity->decimals(), 3);
  EXPECT_EQ(quantity->maximum(), 9999999.0);
  auto* tabs = widget<QTabWidget>("tabWidget_2");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The tabs stand as "Запросы", "Реквизиты", "Сервис", so tab_5 is the third in spite of its
  // name.
  EXPECT_EQ(tabs->indexOf(widget("tab_5")), 2);
}

TEST_F(form_test, every_named_widget_is_in_a_table) {
  // A copy, so the names added below do not reach the shared set. The tabled_names objects fill
  // that set during static initialisation, so it is complete before any case runs, whichever file
  // they stand in.
  std::set<QString> known = ts::test::tabled_widget_names();
  for (const widget_row& row : frame_rows) known.insert(QString::fromLatin1(row.name));
  for (const widget_row& row : right_panel) known.insert(QString::fromLatin1(row.name));
  for (const widget_row& row : start_widgets) known.insert(QString::fromLatin1(row.name));
  for (const page_row& row : pages) known.insert({QString::fromLatin1(row.page), QString::fromLatin1(row.button)});
  ts::test::add_archive_page_names(known);
  for (const QString& name : ts::test::tool_page_widget_names()) known.insert(name);
  for (const char* name : ts::test::information_and_registration_page_names()) known.insert(QString::fromLatin1(name));
  // The search goes through all levels below the window. It works one way: a widget without a row
  // fails here, while a row without a widget is a matter for the cases that check the rows.
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Qt's own children: internal names, and a tab bar's scroll buttons.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<QTabBar*>(w->parentWidget()) != nullptr)
      continue;
    EXPECT_TRUE(known.count(name) == 1) << name.toStdString() << " is in no table";
  }
}

// Covers what the window's own start adds to the finished form: button icons, input validators and
// the current time in the date fields.
TEST_F(form_test, the_start_gives_icons_validators_and_dates) {
  // A tool tip serves as the mark of a button that gets an icon. Rows of start_widgets with a tool
  // tip must therefore be push buttons, or the cast below does not fit.
  for (const widget_row& row : start_widgets)
    if (std::string(row.tool_tip).size() > 0) {
      EXPECT_FALSE(widget<QPushButton>(row.name)->icon().isNull()) << row.name;
    }

  // The two fraction fields differ: the marking one refuses a zero numerator, "0/3", while the
  // receipt one accepts "0/5". Invalid is stronger than unfinished: it means that typing on could
  // not make the text right.
  const struct {
    const char* field;
    const char* text;
    QValidator::State state;
  } validation[] = {
      {"txtMarkFraction", "0/3", QValidator::Invalid},        {"txtMarkFraction", "1/0", QValidator::Invalid},
      {"txtMarkFraction", "12/5", QValidator::Acceptable},    {"txtReceiptItemFraction", "0/5", QValidator::Acceptable},
      {"txtReceiptItemFraction", "1-5", QValidator::Invalid},
  };
  for (const auto& c : validation) {
    const QValidator* validator = widget<QLineEdit>(c.field)->validator();
    ASSERT_NE(validator, nullptr) << c.field;
    QString text = QString::fromLatin1(c.text);
    // validate takes the text and the cursor position by non-const reference, so both have to be
    // variables.
    int position = text.size();
    EXPECT_EQ(validator->validate(text, position), c.state) << c.field << " " << c.text;
  }

  // The fields were filled a moment earlier, when the window was built. A minute of tolerance
  // either way absorbs a slow machine.
  const QDateTime now = QDateTime::currentDateTime();
  for (const char* name : {"dtServiceCurrentTime", "dtServiceInitTime", "dtFNTime"})
    EXPECT_LE(std::abs(widget<QDateTimeEdit>(name)->dateTime().secsTo(now)), 60) << name;
}

TEST_F(form_test, the_registration_and_archive_buttons_do_a_little_more) {
  widget<QPushButton>("btnEcrRegistration")->click();
  // Index 1 is "1.2". A freshly built form stands at index 0, so it is the click that made the
  // choice.
  EXPECT_EQ(widget<QComboBox>("cbFFDVersion")->currentIndex(), 1);
  widget<QPushButton>("btnFnFnsPage")->click();
  // Picks the eight line edits of the FNS archive page out of the table by their page name.
  for (const widget_row& row : start_widgets)
    if (std::string(row.page) == "pageFnFns") {
      EXPECT_TRUE(widget<QLineEdit>(row.name)->isReadOnly()) << row.name;
    }
}

// Feeds the window one driver answer after another and compares the code, the label and the state
// of both widget groups after each.
TEST_F(form_test, the_ffd_version_switches_its_widgets) {
  const char* const ffd_1_1_only[] = {"btnReceiptAgentData", "btnReceiptSupplierData"};
  const char* const ffd_1_2_only[] = {"btnMarkPage",
                                      "btnReceiptIndustry",
                                      "btnOperationsRequisit",
                                      "label_32",
                                      "btnIndustry",
                                      "btnNomenclatureCode",
                                      "tab_5",
                                      "btnSalesOfLabeledProducts"};
  // The order of the rows matters, because the last two expect the widgets as the 120 row left
  // them. 110 gives code 3 and the 1.1 group, 120 gives code 4 and the 1.2 group, then 999 and 100
  // change the code and the label but no widget. Placed right after 110, those two rows would have
  // to expect true, false.
  const struct {
    int driver_version;
    int code;
    const char* label;
    bool ffd_1_1_enabled;
    bool ffd_1_2_enabled;
  } cases[] = {
      {110, 3, "Версия ФФД: 1.1", true, false},
      {120, 4, "Версия ФФД: 1.2", false, true},
      // Not recognised: the widgets keep what the last version gave them.
      {999, 0, "Версия ФФД: -", false, true},
      {100, 1, "Версия ФФД: 1.0", false, true},
  };
  // One answer per case, taken in order.
  for (const auto& c : cases)
    ASSERT_TRUE(core_.script("on libkvit_fn_query_data out 65629 int " + std::to_string(c.driver_version)));
  for (const auto& c : cases) {
    // Called directly, without opening a register: the version comes from the answers scripted
    // above.
    window_->update_ffd_version();
    EXPECT_EQ(window_->ffd_version_code(), c.code);
    EXPECT_EQ(widget<QLabel>("lblVersionFFD")->text(), QString::fromUtf8(c.label));
    for (const char* name : ffd_1_1_only) EXPECT_EQ(widget(name)->isEnabled(), c.ffd_1_1_enabled) << name << c.code;
    for (const char* name : ffd_1_2_only) EXPECT_EQ(widget(name)->isEnabled(), c.ffd_1_2_enabled) << name << c.code;
  }
}

// Texts through a translator that marks every text it is asked for.
class marking_translator : public QTranslator {
 public:
  // A translator with no catalogue loaded reports itself empty. This one loads nothing but does
  // have answers, so it says otherwise.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    // A null string means "no translation here", and Qt goes on to the next translator or to the
    // source text. Texts of other contexts thus stay unmarked.
    if (QLatin1String(context) != QLatin1String("ts::driver_test::ui::MainWindow")) return QString();
    // The mark goes directly before the source text. The blank in the expected title "T: Тест..."
    // is the title's own leading blank.
    return QStringLiteral("T:") + QString::fromUtf8(source);
  }
};

// Built on window_test and not on the fake core fixture, whose SetUp already makes a window. These
// cases must install a translator or a message handler before the window is built.
class form_texts_test : public ts::test::window_test {};

TEST_F(form_texts_test, every_text_of_the_form_goes_through_the_translator_but_the_cashier_button) {
  marking_translator translator;
  QCoreApplication::installTranslator(&translator);
  // The window is built between installing and removing the translator. The texts are read after
  // the removal, so the marks found are those given during the build.
  ts::test::window_test::make_window(fake_core_path());
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("T: Тест драйвера ККТ ЛИРАК"));
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // The version label is the window's own text, set after the form.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name == QLatin1String("lblVersion")) continue;
    // Empty strings are skipped below, since a widget without a tool tip or placeholder has
    // nothing to translate.
    for (const QString& text : {text_of(w), w->toolTip(), placeholder_of(w)}) {
      if (text.isEmpty()) continue;
      // The one caption expected without the mark: the exact comparison fails if this text starts
      // going through the translator.
      if (name == QLatin1String("btnCashierRegister")) {
        EXPECT_EQ(text, QStringLiteral("Регистрация\nкассира"));
      } else {
        EXPECT_TRUE(text.startsWith(QLatin1String("T:"))) << name.toStdString() << ": " << text.toStdString();
      }
    }
  }
}

// No slot may run while the form builds; every slot named after a widget finds it.
std::vector<std::string>* form_warnings = nullptr;
// Qt takes a plain function as its message handler, so the list is reached through the pointer
// above instead of a capture. With the pointer null, messages are dropped.
void keep_warning(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (form_warnings != nullptr) form_warnings->push_back(message.toStdString());
}

TEST_F(form_texts_test, building_the_form_runs_no_slot_and_leaves_no_slot_unwired) {
  ts::fake_core::control core(TS_FAKE_CORE);
  // Empties the record of calls before the window is built, so the checks on open calls at the end
  // speak of this window alone.
  core.reset();
  std::vector<std::string> warnings;
  form_warnings = &warnings;
  // The handler stays installed just for the build. It is put back before the pointer is cleared,
  // so no message in that span goes unrecorded, and the pointer is cleared before the local list
  // it refers to goes away.
  const QtMessageHandler previous = qInstallMessageHandler(keep_warning);
  make_window(fake_core_path());
  qInstallMessageHandler(previous);
  form_warnings = nullptr;
  // Functions connected by hand (the tag list's kind selectors) are no slots the form wires by name.
  for (const std::string& warning : warnings)
    EXPECT_EQ(warning.find("No matching signal"), std::string::npos) << warning;
  // The registration button's slot would have chosen FFD 1.2; the switch would have opened.
  EXPECT_EQ(widget<QComboBox>("cbFFDVersion")->currentIndex(), 0);
  // Neither opening nor asking for the state has reached the core, so the switch's slot did not
  // run while the form set up its widgets.
  EXPECT_TRUE(core.calls("libkvit_open").empty());
  EXPECT_TRUE(core.calls("libkvit_is_opened").empty());
}

}  // namespace
