// The programming, FN, low-level, service, update, JSON, scripts and logs pages of the form:
// every named widget with its class, page, text, tool tip and state, the limits and items of
// its inputs, the header settings of the tag tables, and the widths that hold.

#include "form_tool_pages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <cstdlib>

#include "fake_core_window.h"

namespace {

// One expected widget. The defaults let a row stop after its last field that differs: a row of
// name, class and page alone expects empty text, no tool tip and an enabled widget. Initialization
// is by position, so a disabled widget must spell out the text and tool tip before its false, as
// sbProgrammingTable does.
struct tool_row {
  // The object name that widget() looks up; it is also exported through fromLatin1, so it has to
  // stay plain ASCII.
  const char* name;
  // Compared with the class name of the widget's own meta-object, so it names the exact class. A
  // row with a base class such as QFrame for a label would fail although a cast to it succeeds.
  const char* cls;
  // The page as page_of reports it. Widgets inside the tabs of tabWidget_2, and the tabs
  // themselves, still count as pageFN.
  const char* page;
  // Compared as UTF-8, which toStdString produces, so the Cyrillic literals have to reach the
  // program as UTF-8 too. For a combo box this is the current item, for a tab its title.
  const char* text = "";
  const char* tool_tip = "";
  // Compared with isEnabled(), which is also false under a disabled parent. Disabling a container
  // would therefore break the rows of all widgets inside it.
  bool enabled = true;
};

// One table serves two purposes: the first test checks each row against the window, and
// tool_page_widget_names exports the same names. A widget added here is covered by both without
// another edit.
const tool_row tool_rows[] = {
    // Programming.
    {"label_38", "QLabel", "pageProgramming", "Номер параметра:"},
    {"sbProgrammingSettingNumber", "QSpinBox", "pageProgramming"},
    {"label_39", "QLabel", "pageProgramming", "Значение параметра:"},
    {"txtProgrammingSettingValue", "QLineEdit", "pageProgramming"},
    {"btnProgrammingReadSetting", "QPushButton", "pageProgramming", "Прочитать параметр"},
    {"btnProgrammingWriteSetting", "QPushButton", "pageProgramming", "Записать параметр"},
    {"line_7", "QFrame", "pageProgramming"},
    {"label_40", "QLabel", "pageProgramming", "Номер таблицы:"},
    {"sbProgrammingTable", "QSpinBox", "pageProgramming", "", "", false},
    {"label_41", "QLabel", "pageProgramming", "Номер ряда:"},
    {"sbProgrammingRow", "QSpinBox", "pageProgramming", "", "", false},
    {"label_42", "QLabel", "pageProgramming", "Номер поля:"},
    {"sbProgrammingField", "QSpinBox", "pageProgramming", "", "", false},
    {"label_43", "QLabel", "pageProgramming", "Тип поля:"},
    {"cbProgrammingFieldType", "QComboBox", "pageProgramming", "Байты", "", false},
    {"label_44", "QLabel", "pageProgramming", "Значение поля:"},
    {"txtProgrammingFieldValue", "QLineEdit", "pageProgramming", "", "", false},
    {"btnProgrammingTableInit", "QPushButton", "pageProgramming", "Инициализация таблиц"},
    {"btnProgrammingReadField", "QPushButton", "pageProgramming", "Прочитать поле", "", false},
    {"btnProgrammingWriteField", "QPushButton", "pageProgramming", "Записать поле", "", false},
    {"line_8", "QFrame", "pageProgramming"},
    {"label_45", "QLabel", "pageProgramming", "Путь к файлу:"},
    {"txtPathLoadPicture", "QLineEdit", "pageProgramming"},
    {"btnGetPathLoadPicture", "QPushButton", "pageProgramming", "", "Выбрать файл"},
    {"label_46", "QLabel", "pageProgramming", "Масштаб, %:"},
    {"sbProgrammingImageScale", "QSpinBox", "pageProgramming"},
    {"label_47", "QLabel", "pageProgramming", "Номер картинки в памяти ККТ:"},
    {"sbProgrammingImageNumber", "QSpinBox", "pageProgramming"},
    {"btnProgrammingClearImage", "QPushButton", "pageProgramming", "Очистить картинки"},
    {"btnProgrammingLoadImage", "QPushButton", "pageProgramming", "Загрузить картинку"},
    {"btnUploadPicture", "QPushButton", "pageProgramming", "Выгрузить картинку"},
    // FN: the tabs, the queries.
    {"tabWidget_2", "QTabWidget", "pageFN"},
    {"tab_4", "QWidget", "pageFN", "Запросы"},
    {"tab_6", "QWidget", "pageFN", "Реквизиты"},
    {"tab_5", "QWidget", "pageFN", "Сервис"},
    {"label_48", "QLabel", "pageFN", "Тип данных:"},
    {"cbFNTypeRequest", "QComboBox", "pageFN", "0 - Значение реквизита регистрации"},
    {"label_49", "QLabel", "pageFN", "Номер реквизита:"},
    {"sbFNTagNumber", "QSpinBox", "pageFN"},
    {"label_50", "QLabel", "pageFN", "Номер документа:"},
    {"sbFNDocNumber", "QSpinBox", "pageFN"},
    {"label_51", "QLabel", "pageFN", "Номер регистрации:"},
    {"sbFNRegNumber", "QSpinBox", "pageFN"},
    {"label_52", "QLabel", "pageFN", "Дата и время:"},
    {"dtFNTime", "QDateTimeEdit", "pageFN"},
    {"btnFNGetTimeFromKKT", "QPushButton", "pageFN", "Из ККТ"},
    {"btnFNGetTimeFromPC", "QPushButton", "pageFN", "Из ПК"},
    {"label_53", "QLabel", "pageFN", "Тип чека:"},
    {"cbFNReceiptType", "QComboBox", "pageFN", "1 - Приход"},
    {"label_54", "QLabel", "pageFN", "Тип счетчиков:"},
    {"cbFNPeriodFlag", "QComboBox", "pageFN", "0 - Счетчики текущей смены"},
    {"btnFNRunRequest", "QPushButton", "pageFN", "Запросить"},
    {"txtFNResponse", "QTextEdit", "pageFN"},
    // FN: the tag list.
    {"twGenerateTags", "QTableWidget", "pageFN"},
    {"btnAddLineInTagsValue", "QPushButton", "pageFN", "", "Добавить строку"},
    {"btnDeleteLineInTagsValue", "QPushButton", "pageFN", "", "Удалить строку"},
    {"btnDeleteListInTagsValue", "QPushButton", "pageFN", "", "Очистить таблицу"},
    {"btnWriteCompoundProps", "QPushButton", "pageFN", "Записать"},
    {"btnFormCompoundProps", "QPushButton", "pageFN", "Сформировать составной реквизит"},
    {"twTagsValue", "QTableWidget", "pageFN"},
    {"btnCopyTLVList", "QPushButton", "pageFN", "", "Скопировать выбранное значение \n           в верхнюю таблицу"},
    {"btnDeleteTLVList", "QPushButton", "pageFN", "", "Очистить таблицу"},
    // FN: the OKP service.
    {"label_89", "QLabel", "pageFN", "Адрес ОКП:"},
    {"txtAddressOKP", "QLineEdit", "pageFN"},
    {"label_90", "QLabel", "pageFN", ":"},
    {"sbPortOKP", "QSpinBox", "pageFN"},
    {"pbReadSettingsOKP", "QPushButton", "pageFN", "Считать из настроек"},
    {"pbWriteSettingsOKP", "QPushButton", "pageFN", "Записать"},
    {"pbReadFNOKP", "QPushButton", "pageFN", "Считать из ФН"},
    {"line_13", "QFrame", "pageFN"},
    {"pbUpdateKeysFNMOKP", "QPushButton", "pageFN", "Обновить ключи ФН-М"},
    // Low level.
    {"label_55", "QLabel", "pageLowLvl", "Буфер с командой ККТ:"},
    {"txtLowLvlRequest", "QTextEdit", "pageLowLvl"},
    {"btnLowLvlClearHistory", "QPushButton", "pageLowLvl", "Очистить историю"},
    {"btnLowLvlRunCmd", "QPushButton", "pageLowLvl", "Выполнить команду"},
    {"label_56", "QLabel", "pageLowLvl", "Буфер с ответом ККТ:"},
    {"txtLowLvlResponse", "QTextEdit", "pageLowLvl"},
    // Service.
    {"label_57", "QLabel", "pageService", "Дата и время:"},
    {"dtServiceCurrentTime", "QDateTimeEdit", "pageService"},
    {"btnServiceReadDateFromKKT", "QPushButton", "pageService", "Прочитать из ККТ"},
    {"btnServiceSetupTime", "QPushButton", "pageService", "Установить дату и время в ККТ"},
    {"btnServiceReadDateFromPC", "QPushButton", "pageService", "Дата и время из ПК"},
    {"line_9", "QFrame", "pageService"},
    {"label_58", "QLabel", "pageService", "Зав. номер:"},
    {"txtServiceSerialNumber", "QLineEdit", "pageService"},
    {"chbSerialClearMemory", "QCheckBox", "pageService", "Полностью очищать память"},
    {"label_59", "QLabel", "pageService", "Дата и время:"},
    {"dtServiceInitTime", "QDateTimeEdit", "pageService"},
    {"btnServiceInitDevice", "QPushButton", "pageService", "Инициализация устройства"},
    {"line_10", "QFrame", "pageService"},
    {"btnServiceInitFN", "QPushButton", "pageService", "Инициализировать МГМ ФН"},
    {"btnServiceFullReset", "QPushButton", "pageService", "Тех. обнуление"},
    {"btnReadKKTNumberFN", "QPushButton", "pageService", "Чтение заводского номера из ФН"},
    {"btnServiceReboot", "QPushButton", "pageService", "Перезагрузка"},
    {"btnServiceEoTOff", "QPushButton", "pageService", "Отключить канал EthernetOverTransport"},
    {"btnServiceEoTOn", "QPushButton", "pageService", "Включить канал EthernetOverTransport"},
    // Update.
    {"label_2", "QLabel", "pageUpdate", "Файл ПО ККТ:"},
    {"txtUpdateFilePath", "QLineEdit", "pageUpdate"},
    {"btnUpdateGetPath", "QPushButton", "pageUpdate", "", "Выбрать файл"},
    {"btnImport", "QPushButton", "pageUpdate", "Загрузить настройки в ККТ"},
    {"btnExport", "QPushButton", "pageUpdate", "Сохранить настройки из ККТ"},
    {"btnUpdateLoad", "QPushButton", "pageUpdate", "Загрузить на ККТ"},
    // JSON.
    {"lblJsonTask", "QLabel", "pageJson", "Задание:"},
    {"lblJsonCursorPosition", "QLabel", "pageJson", "1:1 (1)"},
    {"txtJsonTask", "QPlainTextEdit", "pageJson"},
    {"btnJsonOpen", "QPushButton", "pageJson", "", "Открыть файл с JSON"},
    {"btnJsonSave", "QPushButton", "pageJson", "", "Сохранить JSON в файл"},
    {"btnJsonFormat", "QPushButton", "pageJson", "", "Форматирование JSON"},
    {"btnJsonCheck", "QPushButton", "pageJson", "Проверить"},
    {"btnJsonExecute", "QPushButton", "pageJson", "Выполнить задание"},
    {"label_97", "QLabel", "pageJson", "Результат:"},
    {"txtJsonResult", "QPlainTextEdit", "pageJson"},
    // Scripts.
    {"txtScriptExecute", "QTextEdit", "pageScripts"},
    {"txtScriptResult", "QTextEdit", "pageScripts"},
    {"btnScriptExecute", "QPushButton", "pageScripts", "", "Выполнить скрипт"},
    {"btnScriptOpen", "QPushButton", "pageScripts", "", "Открыть файл со скриптом"},
    {"btnScriptClear", "QPushButton", "pageScripts", "", "Очистить поле ввода скрипта"},
    // Logs.
    {"lblCategoryLog", "QLabel", "pageLog", "Категория:"},
    {"txtCategoryLog", "QLineEdit", "pageLog"},
    {"lblLevelLog", "QLabel", "pageLog", "Уровень:"},
    {"cbLevelLog", "QComboBox", "pageLog", "0 - Ошибка"},
    {"lblMessageLog", "QLabel", "pageLog", "Сообщение:"},
    {"txtMessageLog", "QLineEdit", "pageLog"},
    {"pbWriteLog", "QPushButton", "pageLog", "Записать в лог"},
    {"line_15", "QFrame", "pageLog"},
    {"pbSaveLogDriver", "QPushButton", "pageLog", "Сохранить логи драйвера"},
    {"pbSaveLogKKT", "QPushButton", "pageLog", "Сохранить логи ККТ"},
};

// Expected limits and starting value of an integer spin box. The names are looked up as QSpinBox,
// so a box for fractions does not belong in this table.
struct range_row {
  const char* name;
  int minimum;
  int maximum;
  int value;
};
// The starting value is listed apart from the minimum because the two can differ:
// sbProgrammingImageScale runs from 0 to 900 and starts at 100, and sbFNDocNumber allows 0 but
// starts at 1.
const range_row ranges[] = {
    {"sbProgrammingSettingNumber", 0, 400, 0},
    {"sbProgrammingTable", 0, 99, 0},
    {"sbProgrammingRow", 0, 99, 0},
    {"sbProgrammingField", 0, 99, 0},
    {"sbProgrammingImageScale", 0, 900, 100},
    {"sbProgrammingImageNumber", 1, 255, 1},
    {"sbFNTagNumber", 1, 9999999, 1},
    {"sbFNDocNumber", 0, 999999999, 1},
    {"sbFNRegNumber", 1, 9999, 1},
    {"sbPortOKP", 0, 65535, 0},
};

// The expected entries of a combo box in order. The expected count is the size of the vector, so
// there is no separate number to keep in step.
struct items_row {
  const char* name;
  std::vector<const char*> items;
};
// Entries are compared by index, and the number in front of a text is not its index.
// cbFNTypeRequest has no entry 10, so "11 - Ошибки ФН / ОФД / сети" stands at index 10;
// cbFNReceiptType runs 1, 4, 2, 5. Sorting such a list would fail the test.
const items_row combo_items[] = {
    {"cbProgrammingFieldType", {"Байты", "BIN", "BCD", "Строка"}},
    {"cbFNTypeRequest",
     {"0 - Значение реквизита регистрации",
      "1 - Статус информационного обмена",
      "2 - Информация о ФН",
      "3 - Информация о последней регистрации/перерегистрации",
      "4 - Информация о последнем чеке",
      "5 - Информация о последнем документе",
      "6 - Информация о смене",
      "7 - Информация о версиях ФФД",
      "8 - Срок действия ФН",
      "9 - Регистрационные данные",
      "11 - Ошибки ФН / ОФД / сети",
      "12 - Квитанция ОФД по номеру документа",
      "13 - Информация о документе по номеру",
      "14 - Значение реквизита регистрации по номеру регистрации",
      "15 - Детализация ошибки ФН",
      "16 - Оставшиеся дни работы ФН",
      "17 - Ресурс свободной памяти",
      "18 - Счетчики итогов операций",
      "19 - Ошибки ИСМ",
      "20 - Статус информационного обмена с ИСМ",
      "21 - Состояние работы с КМ",
      "22 - Время выполнения проверки КМ"}},
    {"cbFNReceiptType", {"1 - Приход", "4 - Расход", "2 - Возврат прихода", "5 - Возврат расхода"}},
    {"cbFNPeriodFlag", {"0 - Счетчики текущей смены", "1 - Необнуляемые счетчики"}},
    {"cbLevelLog", {"0 - Ошибка", "1 - Предупреждение", "2 - Информация", "3 - Отладка"}},
};

// Widths in pixels that the form holds; 0 where none is set.
struct width_row {
  const char* name;
  int minimum;
  // QWIDGETSIZE_MAX is Qt's own default maximum, so it stands for a widget without an upper limit.
  int maximum;
};
// Two rows have a minimum above their maximum: btnServiceReadDateFromKKT and chbSerialClearMemory
// with 240 over 215. Qt keeps both numbers and the minimum wins, which the service page test
// confirms with a rendered width of 240. Changing only the maximum there would not change what is
// shown.
const width_row widths[] = {
    {"btnProgrammingReadSetting", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingWriteSetting", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingTableInit", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingReadField", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingWriteField", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingClearImage", 170, QWIDGETSIZE_MAX},
    {"btnProgrammingLoadImage", 170, QWIDGETSIZE_MAX},
    {"btnUploadPicture", 170, QWIDGETSIZE_MAX},
    {"label_57", 105, 105},
    {"label_58", 105, 105},
    {"label_59", 105, 105},
    {"btnServiceReadDateFromKKT", 240, 215},
    {"chbSerialClearMemory", 240, 215},
    {"btnServiceReadDateFromPC", 240, QWIDGETSIZE_MAX},
    {"pbWriteLog", 0, 200},
    {"pbSaveLogDriver", 0, 200},
    {"pbSaveLogKKT", 0, 200},
};

// These outputs are of two unrelated editor classes: txtJsonResult is a QPlainTextEdit, the other
// three are QTextEdit. The check has to try both casts.
const char* const read_only[] = {"txtFNResponse", "txtLowLvlResponse", "txtJsonResult", "txtScriptResult"};

using ts::test::fake_core_path;
using ts::test::page_of;
using ts::test::text_of;

// Adds nothing to the base fixture; it exists because GoogleTest takes the suite name from the
// class. The window and the widget() lookup are inherited.
class form_tool_pages_test : public ts::test::fake_core_window_test {
 protected:
};

// Reads the window as the fixture leaves it, without showing it or clicking anything, so the texts
// and enabled flags in the table are those of the start.
TEST_F(form_tool_pages_test, every_widget_of_the_pages_with_its_class_page_text_and_state) {
  for (const tool_row& row : tool_rows) {
    QWidget* w = widget(row.name);
    // Skips only the row whose widget was not found, so that the rest of the table is still
    // checked in the same run.
    if (w == nullptr) continue;
    // className() returns a C string; EXPECT_EQ would compare the two pointers instead of the
    // characters.
    EXPECT_STREQ(w->metaObject()->className(), row.cls) << row.name;
    EXPECT_EQ(page_of(w).toStdString(), row.page) << row.name;
    EXPECT_EQ(text_of(w).toStdString(), row.text) << row.name;
    EXPECT_EQ(w->toolTip().toStdString(), row.tool_tip) << row.name;
    EXPECT_EQ(w->isEnabled(), row.enabled) << row.name;
    // QLabel and the text editors derive from QFrame too, so the cast alone would let them in. The
    // first two letters narrow the check to the separators: "line_7" passes, while "label_38" and
    // "lblJsonTask" stop at the second letter.
    if (auto* frame = qobject_cast<QFrame*>(w); frame != nullptr && row.name[0] == 'l' && row.name[1] == 'i') {
      EXPECT_EQ(frame->frameShape(), QFrame::HLine) << row.name;
      EXPECT_EQ(frame->frameShadow(), QFrame::Sunken) << row.name;
    }
  }
}

// Walks the ranges, combo_items, widths and read_only tables in turn, then checks a few single
// properties that no table has a column for. Nothing is changed on the way, so each value is the
// one the form starts with.
TEST_F(form_tool_pages_test, inputs_keep_their_limits_items_widths_and_read_only_state) {
  for (const range_row& row : ranges) {
    auto* box = widget<QSpinBox>(row.name);
    if (box == nullptr) continue;
    EXPECT_EQ(box->minimum(), row.minimum) << row.name;
    EXPECT_EQ(box->maximum(), row.maximum) << row.name;
    EXPECT_EQ(box->value(), row.value) << row.name;
  }
  for (const items_row& row : combo_items) {
    auto* combo = widget<QComboBox>(row.name);
    if (combo == nullptr) continue;
    // Must end the test on a mismatch: the loop below runs to the combo box's own count and
    // indexes row.items with it, so one extra entry in the form would read past the vector. It
    // also means that the widths and editors further down stay unchecked in that run.
    ASSERT_EQ(combo->count(), static_cast<int>(row.items.size())) << row.name;
    for (int i = 0; i < combo->count(); ++i) EXPECT_EQ(combo->itemText(i).toStdString(), row.items[i]) << row.name;
    // A fixed list: the user can choose an entry but not type one.
    EXPECT_FALSE(combo->isEditable()) << row.name;
  }
  for (const width_row& row : widths) {
    QWidget* w = widget(row.name);
    if (w == nullptr) continue;
    // An expected 0 is Qt's default minimum width, as for the three buttons of the log page, which
    // have only an upper limit.
    EXPECT_EQ(w->minimumWidth(), row.minimum) << row.name;
    EXPECT_EQ(w->maximumWidth(), row.maximum) << row.name;
  }
  for (const char* name : read_only) {
    QWidget* w = widget(name);
    // qobject_cast of a null pointer gives null, so a missing widget makes both casts null and
    // fails the expectation below with its name instead of crashing.
    const auto* text = qobject_cast<QTextEdit*>(w);
    const auto* plain = qobject_cast<QPlainTextEdit*>(w);
    // Exactly one of the casts can succeed for a given editor; the null test in front of each
    // isReadOnly() call keeps the other from being dereferenced.
    EXPECT_TRUE((text != nullptr && text->isReadOnly()) || (plain != nullptr && plain->isReadOnly())) << name;
  }
  // The counterparts of the read-only outputs: the user types a command or a script here. With
  // rich text refused, pasted text loses its formatting and only the characters remain.
  for (const char* name : {"txtLowLvlRequest", "txtScriptExecute"}) {
    EXPECT_FALSE(widget<QTextEdit>(name)->acceptRichText()) << name;
    EXPECT_FALSE(widget<QTextEdit>(name)->isReadOnly()) << name;
  }
  // The two raw strings are joined into one line by the compiler. The space that parts "int_arg"
  // from "bool_arg" is the last character of the first piece, so it has to survive if the text is
  // split elsewhere.
  EXPECT_EQ(widget<QPlainTextEdit>("txtJsonTask")->placeholderText(),
            QStringLiteral(R"({ "type" : "example", "str_arg" : "value", "double_arg" : 0.0, "int_arg" : 0, )"
                           R"("bool_arg" : false, "dateTime_arg" : "2021.07.11 11:50:22" })"));
  // The option to clear the memory completely has to be chosen by the user; it is not on at the
  // start.
  EXPECT_FALSE(widget<QCheckBox>("chbSerialClearMemory")->isChecked());
  for (const char* name : {"pbReadSettingsOKP", "pbWriteSettingsOKP", "pbReadFNOKP"})
    EXPECT_EQ(widget(name)->minimumHeight(), 25) << name;
}

// Compares the two tag tables as built, before any row exists. Their headers differ on purpose in
// the expectations: twGenerateTags hides its row header, while twTagsValue shows it.
TEST_F(form_tool_pages_test, the_tag_tables_have_their_columns_and_header_settings) {
  auto* tags = widget<QTableWidget>("twGenerateTags");
  auto* values = widget<QTableWidget>("twTagsValue");
  // Both pointers are dereferenced from here on, so a missing table has to end the test.
  ASSERT_TRUE(tags != nullptr && values != nullptr);
  // The column counts are asserted, not just expected, because horizontalHeaderItem returns null
  // for a column that does not exist and its result is used below without a check.
  ASSERT_EQ(tags->columnCount(), 3);
  ASSERT_EQ(values->columnCount(), 1);
  EXPECT_EQ(tags->rowCount(), 0);
  EXPECT_EQ(values->rowCount(), 0);
  const char* const tag_headers[] = {"Номер тега", "Тип тега", "Значение тега"};
  // The font is read from each header item, not from the header view, so a column added without
  // its own font would show up here.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(tags->horizontalHeaderItem(c)->text().toStdString(), tag_headers[c]);
    EXPECT_EQ(tags->horizontalHeaderItem(c)->font().family(), QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(tags->horizontalHeaderItem(c)->font().pointSize(), 10);
  }
  EXPECT_EQ(values->horizontalHeaderItem(0)->text(), QStringLiteral("Значение тега"));
  QHeaderView* across = tags->horizontalHeader();
  // With the minimum and the default both at 120, a column starts as narrow as the user can make
  // it.
  EXPECT_EQ(across->minimumSectionSize(), 120);
  EXPECT_EQ(across->defaultSectionSize(), 120);
  EXPECT_FALSE(across->highlightSections());
  // The last column, "Значение тега", takes the width the others leave, so the default of 120 does
  // not fix its size.
  EXPECT_TRUE(across->stretchLastSection());
  QHeaderView* down = tags->verticalHeader();
  // isHidden() reports an explicit hide and does not need the window to be on screen. isVisible()
  // would be false for both tables here, since this test never shows the window.
  EXPECT_TRUE(down->isHidden());
  EXPECT_EQ(down->minimumSectionSize(), 30);
  EXPECT_EQ(down->defaultSectionSize(), 30);
  // Differs from the horizontal header, which does not highlight the sections of selected cells.
  EXPECT_TRUE(down->highlightSections());
  EXPECT_FALSE(values->horizontalHeader()->highlightSections());
  EXPECT_TRUE(values->horizontalHeader()->stretchLastSection());
  EXPECT_FALSE(values->verticalHeader()->isHidden());
  // The number in the name does not give the position: tab_6 is the second tab, although tab_5
  // exists as well.
  EXPECT_EQ(widget<QTabWidget>("tabWidget_2")->indexOf(widget("tab_6")), 1);
}

// The box layouts that share out the pages: their items in order and the stretch of each.
TEST_F(form_tool_pages_test, the_boxes_share_their_width_and_height_as_built) {
  // Each entry describes one box layout. The layout is found through a widget it holds, then the
  // listed widgets are checked for order and stretch.
  const struct {
    const char* first;  // a widget whose parent layout is the box
    // Need not be complete. Only the relative order of the listed widgets is checked, so other
    // items may stand between them.
    std::vector<const char*> items;
    // Runs parallel to items and is read with the same index without a bounds check, so both lists
    // need the same length.
    std::vector<int> stretch;
  } boxes[] = {
      {"txtAddressOKP", {"txtAddressOKP", "label_90", "sbPortOKP"}, {6, 0, 1}},
      {"txtCategoryLog", {"lblCategoryLog", "txtCategoryLog", "lblLevelLog", "cbLevelLog"}, {0, 1, 0, 1}},
      {"txtMessageLog", {"lblMessageLog", "txtMessageLog", "pbWriteLog"}, {0, 1, 1}},
      {"txtScriptExecute", {"txtScriptExecute", "txtScriptResult"}, {1, 0}},
      {"txtJsonTask", {"lblJsonTask", "txtJsonTask", "btnJsonOpen", "label_97", "txtJsonResult"}, {0, 1, 0, 0, 1}},
      {"txtPathLoadPicture", {"txtPathLoadPicture", "btnGetPathLoadPicture"}, {1, 0}},
  };
  for (const auto& box : boxes) {
    QWidget* first = widget(box.first);
    QBoxLayout* layout = nullptr;
    // findChildren also returns layouts nested in other layouts, but indexOf looks only at a
    // layout's direct items. The match is therefore the box that holds the widget itself, not an
    // outer one.
    for (auto* candidate : window_->findChildren<QBoxLayout*>())
      if (candidate->indexOf(first) >= 0) layout = candidate;
    ASSERT_NE(layout, nullptr) << box.first;
    // Items inside nested rows count by the row that holds them.
    const auto index_of = [layout](QWidget* w) {
      // Looks one level deep: a direct widget gives its own index, a widget in a nested row gives
      // the index of that row. One nested deeper counts as absent.
      for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return i;
        if (item->layout() != nullptr && item->layout()->indexOf(w) >= 0) return i;
      }
      // No listed widget can pass with -1, because previous starts at -1 and the position must be
      // greater than it.
      return -1;
    };
    int previous = -1;
    for (std::size_t i = 0; i < box.items.size(); ++i) {
      const int at = index_of(widget(box.items[i]));
      // Strictly greater, so two widgets of the same nested row cannot both be listed: they would
      // give the same index. That is why one button is enough to stand for its row.
      EXPECT_GT(at, previous) << box.items[i];
      // Stretch divides the spare space in proportion. In the box of txtAddressOKP the factors 6,
      // 0 and 1 aim at six parts for the address and one for the port, while the colon between
      // them claims no share.
      EXPECT_EQ(layout->stretch(at), box.stretch[i]) << box.items[i];
      previous = at;
    }
  }
}

// The service page's captions line its two editors up; the operations split the width.
TEST_F(form_tool_pages_test, the_service_page_lines_its_editors_up_at_any_width) {
  // Widths are real only after a layout has run, so the window is shown and its service page
  // opened before anything is measured.
  window_->show();
  widget<QAbstractButton>("btnServicePage")->click();
  // Two window widths show that the alignment comes from the fixed captions and not from one lucky
  // size.
  for (const int width : {1100, 1600}) {
    window_->resize(width, 800);
    // Lets the pending resize and layout events run; without it the widths read below could still
    // be those of the previous size.
    QApplication::processEvents();
    QWidget* current = widget("dtServiceCurrentTime");
    QWidget* init = widget("dtServiceInitTime");
    // x() alone is relative to the parent widget. Mapping both origins to the window makes them
    // comparable whatever container each editor sits in.
    EXPECT_EQ(current->mapTo(window_.get(), QPoint()).x(), init->mapTo(window_.get(), QPoint()).x()) << width;
    // Follows from the widths table, where the minimum and maximum of these captions are both 105.
    // The equal captions are what lines the editors up.
    for (const char* name : {"label_57", "label_58", "label_59"}) EXPECT_EQ(widget(name)->width(), 105) << name;
    // The rendered result of the rows with 240 over 215: the minimum is the width that holds.
    for (const char* name : {"btnServiceReadDateFromKKT", "chbSerialClearMemory"})
      EXPECT_EQ(widget(name)->width(), 240) << name;
    // Two equal shares of an odd width differ by one pixel.
    EXPECT_LE(std::abs(widget("btnServiceInitFN")->width() - widget("btnServiceFullReset")->width()), 1) << width;
  }
  // The log page must be the current one before its buttons are measured, and the wide window
  // gives them room to grow up to their limit of 200.
  widget<QAbstractButton>("btnLogPage")->click();
  window_->resize(1600, 800);
  QApplication::processEvents();
  for (const char* name : {"pbWriteLog", "pbSaveLogDriver", "pbSaveLogKKT"}) EXPECT_LE(widget(name)->width(), 200);
}

}  // namespace

namespace ts::test {

// Returns the names in table order, built anew on each call. tool_rows holds only literals and
// flags, so it is ready even if this is called while another file's globals are being initialized.
std::vector<QString> tool_page_widget_names() {
  std::vector<QString> names;
  for (const tool_row& row : tool_rows) names.push_back(QString::fromLatin1(row.name));
  return names;
}

}  // namespace ts::test
