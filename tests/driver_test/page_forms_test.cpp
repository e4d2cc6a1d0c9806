// The receipt, report, cash, print, marking and other pages of the form: every widget with its
// class, page and shown text, the combo lists, the ranges, the receipt page's fonts and caption
// column, the marking page's editors, and the print page's sub-pages.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <string>
#include <vector>

#include "fake_core_window.h"
#include "form_tables.h"

namespace {

using ts::test::page_of;
using ts::test::text_of;

// One expected widget with all four columns written out. The enabled state and tool tips are not
// part of this table; the tests further down check them where they matter.
struct page_widget {
  // The object name given to widget(); it is also the name put in front of a failed comparison, so
  // that a failure in the long loop can be traced to its row.
  const char* name;
  // The exact class from the widget's meta-object. It cannot be guessed from the prefix of the
  // name: cbMarkNotWaitAnswer is a QCheckBox and cbDrawerImpulseCount a QSpinBox.
  const char* cls;
  // The outer page of the form. The widgets of the barcode settings belong to pagePrint here,
  // although they sit in a stack of their own, and so do the stack's pages, such as
  // pagePrintBarcodeQR.
  const char* page;
  // Empty for the spin boxes, whose values stand in spin_ranges instead. A hint does not count as
  // text either: txtReceiptItemFraction shows a placeholder and is still expected to be empty.
  const char* text;
};

// Every named widget of the six pages, in form order, with its shown text (a combo box's
// current item, a tab's title).
const page_widget page_widgets[] = {
    // pageEcrReceipt
    {"label_65", "QLabel", "pageEcrReceipt", "Тип чека:"},
    {"cbReceiptRegType", "QComboBox", "pageEcrReceipt", "1 - Чек прихода"},
    {"btnShiftOpen", "QPushButton", "pageEcrReceipt", "Открыть смену"},
    {"label_66", "QLabel", "pageEcrReceipt", "Адрес/телефон покупателя:"},
    {"txtRecipientAddress", "QLineEdit", "pageEcrReceipt", ""},
    {"btnRecipientData", "QPushButton", "pageEcrReceipt", "Данные покупателя..."},
    {"label_68", "QLabel", "pageEcrReceipt", "СНО:"},
    {"cbReceiptRegTaxSystem", "QComboBox", "pageEcrReceipt", "0 - По умолчанию"},
    {"chbReceiptRegnNotPrint", "QCheckBox", "pageEcrReceipt", "Не печатать"},
    {"btnOperationsRequisit", "QPushButton", "pageEcrReceipt", "Операционный реквизит..."},
    {"btnReasonForCorrection", "QPushButton", "pageEcrReceipt", "Основание коррекции..."},
    {"btnReceiptAgentData", "QPushButton", "pageEcrReceipt", "Агент..."},
    {"btnReceiptIndustry", "QPushButton", "pageEcrReceipt", "Отрасль..."},
    {"btnReceiptSupplierData", "QPushButton", "pageEcrReceipt", "Поставщик..."},
    {"btnOpenReceipt", "QPushButton", "pageEcrReceipt", "Открыть чек"},
    {"line_11", "QFrame", "pageEcrReceipt", ""},
    {"label_71", "QLabel", "pageEcrReceipt", "Предмет расчета:"},
    {"txtReceiptItemName", "QLineEdit", "pageEcrReceipt", "Арбуз \"Огонек\""},
    {"label_70", "QLabel", "pageEcrReceipt", "Номер отдела:"},
    {"sbNumberDepartment", "QSpinBox", "pageEcrReceipt", ""},
    {"cbReceiptItemType", "QComboBox", "pageEcrReceipt", "1 - Товар"},
    {"label_72", "QLabel", "pageEcrReceipt", "Количество х Цена:"},
    {"sbReceiptItemQuantity", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"label_79", "QLabel", "pageEcrReceipt", "х"},
    {"sbReceiptItemPrice", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"label_80", "QLabel", "pageEcrReceipt", "="},
    {"sbReceiptItemCost", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"cbReceiptItemTaxSystem", "QComboBox", "pageEcrReceipt", "7 - 20% (18%)"},
    {"label_73", "QLabel", "pageEcrReceipt", "Способ расчета:"},
    {"cbReceiptItemPaymentType", "QComboBox", "pageEcrReceipt", "1 - Предоплата 100%"},
    {"btnPositionAgentData", "QPushButton", "pageEcrReceipt", "Агент..."},
    {"label_74", "QLabel", "pageEcrReceipt", "Единицы измерения:"},
    {"cbReceiptItemUnitName", "QComboBox", "pageEcrReceipt", "0 - Штуки или единицы"},
    {"label_32", "QLabel", "pageEcrReceipt", "Дробное количество:"},
    {"txtReceiptItemFraction", "QLineEdit", "pageEcrReceipt", ""},
    {"btnPositionSupplierData", "QPushButton", "pageEcrReceipt", "Поставщик..."},
    {"label_87", "QLabel", "pageEcrReceipt", "Информационная скидка/надбавка, р.:"},
    {"sbReceiptItemInfoDiscount", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"btnMarkData", "QPushButton", "pageEcrReceipt", "Маркировка..."},
    {"label_76", "QLabel", "pageEcrReceipt", "Сумма налога, р.:"},
    {"sbReceiptItemTaxSum", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"cbReceiptItemTaxMode", "QComboBox", "pageEcrReceipt", "0 - На позицию"},
    {"chbReceiptItemNotCalcTaxSum", "QCheckBox", "pageEcrReceipt", "Не вычислять сумму налога"},
    {"btnIndustry", "QPushButton", "pageEcrReceipt", "Отрасль..."},
    {"label_77", "QLabel", "pageEcrReceipt", "Акциз:"},
    {"sbReceiptItemExciseSum", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"chbReceiptItemCommodityPiece", "QCheckBox", "pageEcrReceipt", "Штучный товар"},
    {"btnNomenclatureCode", "QPushButton", "pageEcrReceipt", "Код товара..."},
    {"label_78", "QLabel", "pageEcrReceipt", "Номер таможенной декларации:"},
    {"txtReceiptItemCustomsDeclarationNumber", "QLineEdit", "pageEcrReceipt", ""},
    {"label_81", "QLabel", "pageEcrReceipt", "Код страны происхождения:"},
    {"txtReceiptItemCountryOfOriginCode", "QLineEdit", "pageEcrReceipt", ""},
    {"label_96", "QLabel", "pageEcrReceipt", "Доп. реквизит:"},
    {"txtAdItemProperty", "QLineEdit", "pageEcrReceipt", ""},
    {"btnReceiptItemRegistration", "QPushButton", "pageEcrReceipt", "Регистрация"},
    {"line_12", "QFrame", "pageEcrReceipt", ""},
    {"label_83", "QLabel", "pageEcrReceipt", "Оплата:"},
    {"sbReceiptPaymentSum", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"cbReceiptPaymentType", "QComboBox", "pageEcrReceipt", "0 - Наличными"},
    {"btnReceiptRegistrationPayment", "QPushButton", "pageEcrReceipt", "Оплата"},
    {"label_84", "QLabel", "pageEcrReceipt", "Остаток/Сдача:"},
    {"txtReceiptRemainder", "QLineEdit", "pageEcrReceipt", ""},
    {"label_86", "QLabel", "pageEcrReceipt", "/"},
    {"txtReceiptChange", "QLineEdit", "pageEcrReceipt", ""},
    {"label_85", "QLabel", "pageEcrReceipt", "Налог на чек:"},
    {"sbReceiptTaxSum", "QDoubleSpinBox", "pageEcrReceipt", ""},
    {"cbReceiptTaxType", "QComboBox", "pageEcrReceipt", "2 - 10%"},
    {"btnReceiptRegistrationTax", "QPushButton", "pageEcrReceipt", "Регистрация налога"},
    {"btnReceiptCancel", "QPushButton", "pageEcrReceipt", "Отменить чек"},
    {"btnCloseReceipt", "QPushButton", "pageEcrReceipt", "Закрыть чек"},
    // pageReport
    {"label_22", "QLabel", "pageReport", "Номер документа из ФН:"},
    {"sbReportDocNumber", "QSpinBox", "pageReport", ""},
    {"chbReportNotPrint", "QCheckBox", "pageReport", "Не печатать"},
    {"label_23", "QLabel", "pageReport", "Тип отчета:"},
    {"cbReportType", "QComboBox", "pageReport", "0 - Отчет о закрытии смены"},
    {"btnMakeReport", "QPushButton", "pageReport", "Сформировать отчет"},
    // pageIncome
    {"label_21", "QLabel", "pageIncome", "Сумма внесения, р.:"},
    {"spIncomeSum", "QDoubleSpinBox", "pageIncome", ""},
    {"chbIncomeNotPrint", "QCheckBox", "pageIncome", "Не печатать"},
    {"btnMakeIncome", "QPushButton", "pageIncome", "Внесение"},
    {"btnMakeOutcome", "QPushButton", "pageIncome", "Выплата"},
    // pagePrint
    {"tabWidget", "QTabWidget", "pagePrint", ""},
    {"tab", "QWidget", "pagePrint", "Текст, клише"},
    {"label_24", "QLabel", "pagePrint", "Текст:"},
    {"txtPrintText", "QLineEdit", "pagePrint", "Тестовая печать"},
    {"label_25", "QLabel", "pagePrint", "Выравнивание текста:"},
    {"cbPrintTextAligment", "QComboBox", "pagePrint", "0 - По левому краю"},
    {"label_26", "QLabel", "pagePrint", "Шрифт печати:"},
    {"sbPrintTextFont", "QSpinBox", "pagePrint", ""},
    {"label_27", "QLabel", "pagePrint", "Межстрочный интвервал:"},
    {"sbPrintTextLineSpacing", "QSpinBox", "pagePrint", ""},
    {"chbDoubleHeight", "QCheckBox", "pagePrint", "Двойная высота"},
    {"chbDoubleWidth", "QCheckBox", "pagePrint", "Двойная ширина"},
    {"btnPrintText", "QPushButton", "pagePrint", "Печать текста"},
    {"line_6", "QFrame", "pagePrint", ""},
    {"btnPrintCliche", "QPushButton", "pagePrint", "Печать клише"},
    {"tab_2", "QWidget", "pagePrint", "Штрихкоды"},
    {"label_28", "QLabel", "pagePrint", "Тип ШК:"},
    {"cbPrintBarcodeType", "QComboBox", "pagePrint", "1 - EAN-13"},
    {"btnPrintBarcode", "QPushButton", "pagePrint", "Печать ШК"},
    {"label_29", "QLabel", "pagePrint", "Штрихкод:"},
    {"txtPrintBarcode", "QLineEdit", "pagePrint", ""},
    {"label_30", "QLabel", "pagePrint", "Выравнивание:"},
    {"cbPrintBarcodeAligment", "QComboBox", "pagePrint", "0 - По левому краю"},
    {"chbPrintBarcodeText", "QCheckBox", "pagePrint", "Печать данных ШК"},
    {"swPrintBarcodeSetting", "QStackedWidget", "pagePrint", ""},
    {"pagePrintBarcodeEan13", "QWidget", "pagePrint", ""},
    {"label_98", "QLabel", "pagePrint", "Ширина:"},
    {"sbPrintBarcodeWidth", "QSpinBox", "pagePrint", ""},
    {"pagePrintBarcodeQR", "QWidget", "pagePrint", ""},
    {"lblPrintBarcodeErrorCorrection", "QLabel", "pagePrint", "Коррекция:"},
    {"cbPrintBarcodeErrorCorrection", "QComboBox", "pagePrint", "0 - По умолчанию"},
    {"lblPrintBarcodeVersion", "QLabel", "pagePrint", "Версия:"},
    {"sbPrintBarcodeVersion", "QSpinBox", "pagePrint", ""},
    {"tab_3", "QWidget", "pagePrint", "Изображения"},
    {"label_33", "QLabel", "pagePrint", "Номер картинки:"},
    {"sbPrintImageNumber", "QSpinBox", "pagePrint", ""},
    {"label_34", "QLabel", "pagePrint", "Путь к файлу:"},
    {"txtPathPrintPicture", "QLineEdit", "pagePrint", ""},
    {"btnGetPathPrintPicture", "QPushButton", "pagePrint", ""},
    {"label_35", "QLabel", "pagePrint", "Выравнивание:"},
    {"cbPrintImageAligment", "QComboBox", "pagePrint", "0 - По левому краю"},
    {"label_36", "QLabel", "pagePrint", "Масштаб, %:"},
    {"sbPrintImageScale", "QSpinBox", "pagePrint", ""},
    {"label_37", "QLabel", "pagePrint", "Отступ слева, пикс.:"},
    {"sbPrintImageOffset", "QSpinBox", "pagePrint", ""},
    {"btnPrintImageByNumber", "QPushButton", "pagePrint", "Печать картинки по номеру"},
    {"btnPrintImageFromFile", "QPushButton", "pagePrint", "Печать картинки из файла"},
    // pageMark
    {"label_4", "QLabel", "pageMark", "КМ:"},
    {"txtMarkCode", "QTextEdit", "pageMark", ""},
    {"cbMarkNotWaitAnswer", "QCheckBox", "pageMark", "Не ждать ответа от сервера"},
    {"cbMarkNotSendToServer", "QCheckBox", "pageMark", "Не отправлять на сервер"},
    {"btnMarkStartCheck", "QPushButton", "pageMark", "Начать проверку КМ"},
    {"btnMarkStopCheck", "QPushButton", "pageMark", "Прервать проверку"},
    {"label_31", "QLabel", "pageMark", "Представление КМ:"},
    {"cbMarkViewCode", "QComboBox", "pageMark", "0 - Текст (GS1 = \"{FNC1}\")"},
    {"label_63", "QLabel", "pageMark", "Тип КМ:"},
    {"cbMarkTypeCode", "QComboBox", "pageMark", "256 - Определить автоматически"},
    {"btnMarkStatusCheck", "QPushButton", "pageMark", "Текущий статус проверки"},
    {"label_64", "QLabel", "pageMark", "Статус КМ:"},
    {"cbMarkStatusCode", "QComboBox", "pageMark", "1 - Штучный товар реализован"},
    {"btnMarkStatusCheckResult", "QPushButton", "pageMark", "Статус проверки"},
    {"label_67", "QLabel", "pageMark", "Режим обработки:"},
    {"cbMarkProcessingMode", "QComboBox", "pageMark", "0"},
    {"btnMarkGetTimeCheck", "QPushButton", "pageMark", "Получить время проверки"},
    {"label_69", "QLabel", "pageMark", "Количество:"},
    {"sbMarkItemQuantity", "QDoubleSpinBox", "pageMark", ""},
    {"label_75", "QLabel", "pageMark", "Единицы измерения:"},
    {"cbMarkItemUnitName", "QComboBox", "pageMark", "0 - Штуки или единицы"},
    {"btnMarkApplyDisposal", "QPushButton", "pageMark", "Принять КМ"},
    {"btnMarkCancelDisposal", "QPushButton", "pageMark", "Отказаться от КМ"},
    {"label_82", "QLabel", "pageMark", "Дробное количество:"},
    {"txtMarkFraction", "QLineEdit", "pageMark", ""},
    {"btnMarkClearBuffer", "QPushButton", "pageMark", "Очистить буфер проверки КМ"},
    {"label_88", "QLabel", "pageMark", "Результат:"},
    {"txtMarkStatus", "QTextEdit", "pageMark", ""},
    {"btnMarkStateCheckFN", "QPushButton", "pageMark", "Состояние проверки КМ в ФН"},
    {"btnMarkStateCheckKKT", "QPushButton", "pageMark", "Состояние проверки КМ в ККТ"},
    {"btnStartCheckingServerISM", "QPushButton", "pageMark", "Начать проверку сервера ИСМ"},
    {"btnResultISMCheck", "QPushButton", "pageMark", "Получить результат проверки ИСМ"},
    // pageOther
    {"frmBeep", "QFrame", "pageOther", ""},
    {"lblFrequency", "QLabel", "pageOther", "Частота сигнала, Гц:"},
    {"sbFrequency", "QSpinBox", "pageOther", ""},
    {"btnBeep", "QPushButton", "pageOther", "Гудок"},
    {"lblDuration", "QLabel", "pageOther", "Длительность сигнала, мс:"},
    {"sbDuration", "QSpinBox", "pageOther", ""},
    {"btnBeepEx", "QPushButton", "pageOther", "Звуковой сигнал"},
    {"line_3", "QFrame", "pageOther", ""},
    {"frmCut", "QFrame", "pageOther", ""},
    {"lblCut", "QLabel", "pageOther", "Способ отрезки:"},
    {"cbCut", "QComboBox", "pageOther", "1 - Частичный"},
    {"btnCut", "QPushButton", "pageOther", "Отрезать ленту"},
    {"line_4", "QFrame", "pageOther", ""},
    {"frmDrawer", "QFrame", "pageOther", ""},
    {"lblDrawerOnTime", "QLabel", "pageOther", "Время включения ДЯ, мс:"},
    {"sbDrawerOnTime", "QSpinBox", "pageOther", ""},
    {"lblDrawerImpulseCount", "QLabel", "pageOther", "Количество импульсов:"},
    {"cbDrawerImpulseCount", "QSpinBox", "pageOther", ""},
    {"btnOpenDrawer", "QPushButton", "pageOther", "Открыть ДЯ"},
    {"lblDrawerOffTime", "QLabel", "pageOther", "Время выключения ДЯ, мс:"},
    {"sbDrawerOffTime", "QSpinBox", "pageOther", ""},
    {"btnOpenDrawerEx", "QPushButton", "pageOther", "Открыть ДЯ (импульсно)"},
    {"line_5", "QFrame", "pageOther", ""},
    {"frmFeed", "QFrame", "pageOther", ""},
    {"btnFeed", "QPushButton", "pageOther", "Промотать чековую ленту"},
};
// Built from the whole table at program start, before the tests run, so a row added to
// page_widgets is included here without another edit.
const ts::test::tabled_names page_widget_names{page_widgets};

// The expected content of one combo box: all its entries in order and the one selected at the
// start.
struct combo_list {
  const char* name;
  // An index into items, not the number in front of the text. cbReceiptItemTaxSystem starts at
  // index 5, which is "7 - 20% (18%)", because its list has no 1 or 3.
  int current;
  // Held by value, so the two lists of measure units are copies of the shared vector.
  std::vector<const char*> items;
};
// The measure units, one list for the receipt and the marking pages.
const std::vector<const char*> units = {"0 - Штуки или единицы",
                                        "10 - Граммы",
                                        "11 - Килограммы",
                                        "12 - Тонны",
                                        "20 - Сантиметры",
                                        "21 - Дециметры",
                                        "22 - Метры",
                                        "30 - Квадратные сантиметры",
                                        "31 - Квадратные дециметры",
                                        "32 - Квадратные метры",
                                        "40 - Миллилитры",
                                        "41 - Литры",
                                        "42 - Кубические метры",
                                        "50 - Киловатт часы",
                                        "51 - Гигакалории",
                                        "70 - Сутки (дни)",
                                        "71 - Часы",
                                        "72 - Минуты",
                                        "73 - Секунды",
                                        "80 - Килобайты",
                                        "81 - Мегабайты",
                                        "82 - Гигабайты",
                                        "83 - Терабайты",
                                        "255 - Другое"};

// Has to stay below units: both are filled at program start in the order they are written, and two
// rows copy that vector. The entry at each row's current index must also agree with the text of
// the same box in page_widgets. The numbers do not always rise: cbCut puts 1 before 0, and
// cbMarkTypeCode begins with 256.
const combo_list combo_lists[] = {
    {"cbReceiptRegType",
     0,
     {"1 - Чек прихода", "2 - Чек возврата прихода", "4 - Чек расхода", "5 - Чек возврата расхода",
      "7 - Чек коррекции прихода", "8 - Чек коррекции возврата прихода", "9 - Чек коррекции расхода",
      "10 - Чек коррекции возврата расхода"}},
    {"cbReceiptRegTaxSystem",
     0,
     {"0 - По умолчанию", "1 - Общая", "2 - Упрощенная доход", "4 - Упрощенная доход минус расход",
      "16 - Единый сельскохозяйственный налог", "32 - Патентная система налогообложения"}},
    {"cbReceiptItemType",
     1,
     {"0 - Без типа",
      "1 - Товар",
      "2 - Подакцизный товар",
      "3 - Работа",
      "4 - Услуга",
      "5 - Ставка азартной игры",
      "6 - Выигрыш азартной игры",
      "7 - Лотерейный билет",
      "8 - Выигрыш лотереи",
      "9 - Предоставление РИД",
      "10 - Платеж",
      "11 - Агентское вознаграждение",
      "12 - Выплата",
      "13 - Иной предмет расчета",
      "14 - Имущественное право",
      "15 - Внереализационный доход",
      "16 - Иные платежы и взносы",
      "17 - Торговый сбор",
      "18 - Курортный сбор",
      "19 - Залог",
      "20 - Расход",
      "21 - Взносы на обязательное пенсионное страхование ИП",
      "22 - Взносы на обязательное пенсионное страхование",
      "23 - Взносы на обязательное медицинское страхование ИП",
      "24 - Взносы на обязательное медицинское страхование",
      "25 - Взносы на обязательное социальное страхование",
      "26 - Платеж казино",
      "27 - Выдача денежных средств",
      "30 - Подакцизный товар, не имеющий КМ",
      "31 - Подакцизный товар, имеющий КМ",
      "32 - Товар, не имеющий КМ, за исключением подакцизного",
      "33 - Товар, имеющий КМ, за исключением подакцизного"}},
    {"cbReceiptItemTaxSystem",
     5,
     {"0 - По отделу", "2 - 10%", "4 - 10/110", "5 - 0%", "6 - Не облагается", "7 - 20% (18%)", "8 - 20/120 (18/118)"}},
    {"cbReceiptItemPaymentType",
     1,
     {"0 - Нет", "1 - Предоплата 100%", "2 - Предоплата", "3 - Аванс", "4 - Полный расчет",
      "5 - Частичный расчет и кредит", "6 - Передача в кредит", "7 - Оплата кредита"}},
    {"cbReceiptItemUnitName", 0, units},
    {"cbReceiptItemTaxMode", 0, {"0 - На позицию", "1 - На единицу"}},
    {"cbReceiptPaymentType",
     0,
     {"0 - Наличными", "1 - Безналичными", "2 - Предварительная оплата (аванс)", "3 - Последующая оплата (кредит)",
      "4 - Иная форма оплаты (встречное предоставление)", "5 - Тип оплаты 6", "6 - Тип оплаты 7", "7 - Тип оплаты 8",
      "8 - Тип оплаты 9", "9 - Тип оплаты 10"}},
    {"cbReceiptTaxType",
     0,
     {"2 - 10%", "4 - 10/110", "5 - 0%", "6 - Не облагается", "7 - 20% (18%)", "8 - 20/120 (18/118)"}},
    {"cbReportType",
     0,
     {"0 - Отчет о закрытии смены", "1 - X-отчет", "2 - Печать копии последнего документа",
      "3 - Отчет о состоянии расчетов", "5 - Печать информации о ККТ", "6 - Тест связи с ОФД",
      "7 - Печать документа по номеру из ФН", "12 - Печать итогов регистрации/перерегистрации ККТ"}},
    {"cbPrintTextAligment", 0, {"0 - По левому краю", "1 - По центру", "2 - По правому краю"}},
    {"cbPrintBarcodeType", 0, {"1 - EAN-13", "11 - QR-код"}},
    {"cbPrintBarcodeAligment", 0, {"0 - По левому краю", "1 - По центру", "2 - По правому краю"}},
    {"cbPrintBarcodeErrorCorrection",
     0,
     {"0 - По умолчанию", "1 - Уровень L (7%)", "2 - Уровень M (15%)", "3 - Уровень Q (25%)", "4 - Уровень H (30%)"}},
    {"cbPrintImageAligment", 0, {"0 - По левому краю", "1 - По центру", "2 - По правому краю"}},
    {"cbMarkViewCode",
     0,
     {"0 - Текст (GS1 = \"{FNC1}\")", "1 - Base64", "2 - Массив байт", "3 - Текст (GS1 = \"\\u001d\")"}},
    {"cbMarkTypeCode",
     0,
     {"256 - Определить автоматически", "0 - Неопознанный КМ", "1 - Короткий КМ",
      "2 - КМ со значением кода проверки длиной 88 символов, подлежащим проверке в ФН",
      "3 - КМ со значением кода проверки длиной 44 символа, не подлежащим проверке в ФН",
      "4 - КМ со значением кода проверки длиной 44 символа, подлежащим проверке в ФН",
      "5 - КМ со значением кода проверки длиной 4 символа, не подлежащим проверке в ФН"}},
    {"cbMarkStatusCode",
     0,
     {"1 - Штучный товар реализован", "2 - Мерный товар в стадии реализации", "3 - Штучный товар возвращён",
      "4 - Часть товара возвращена", "255 - Статус товара не изменился"}},
    {"cbMarkProcessingMode", 0, {"0"}},
    {"cbMarkItemUnitName", 0, units},
    {"cbCut", 0, {"1 - Частичный", "0 - Полный"}},
};

// Serves both kinds of spin box. The limits are doubles because the fractional boxes need them;
// the integer limits in the table, up to 999999999, are held exactly by a double, so casting them
// back to int loses nothing.
struct spin_range {
  const char* name;
  double minimum;
  double maximum;
  // The value at the start. It may differ from the minimum, as in sbFrequency, which allows 0 but
  // starts at 1000.
  double value;
  int decimals;  // -1 for an integer spin box
};
// Only sbReceiptItemInfoDiscount goes below zero, since it takes a discount as well as a
// surcharge. sbReportDocNumber and sbPrintBarcodeWidth start above zero, at 1 and 2, and the other
// rows have a minimum of 0.
const spin_range spin_ranges[] = {
    {"sbNumberDepartment", 0, 99, 0, -1},
    {"sbReceiptItemQuantity", 0, 999999999.99, 3.42, 3},
    {"sbReceiptItemPrice", 0, 9999999999.99, 15, 2},
    {"sbReceiptItemCost", 0, 1e17, 0, 2},
    {"sbReceiptItemInfoDiscount", -1e19, 1e19, 0, 2},
    {"sbReceiptItemTaxSum", 0, 999999999.99, 0, 2},
    {"sbReceiptItemExciseSum", 0, 1e17, 0, 2},
    {"sbReceiptPaymentSum", 0, 1e19, 0, 2},
    {"sbReceiptTaxSum", 0, 1e19, 0, 2},
    {"sbReportDocNumber", 1, 999999, 1, -1},
    {"spIncomeSum", 0, 1e30, 100, 2},
    {"sbPrintTextFont", 0, 99, 0, -1},
    {"sbPrintTextLineSpacing", 0, 99, 0, -1},
    {"sbPrintBarcodeWidth", 2, 6, 2, -1},
    {"sbPrintBarcodeVersion", 0, 99, 0, -1},
    {"sbPrintImageNumber", 0, 255, 0, -1},
    {"sbPrintImageScale", 0, 9999, 100, -1},
    {"sbPrintImageOffset", 0, 999999999, 0, -1},
    {"sbMarkItemQuantity", 0, 9999999, 0, 3},
    {"sbFrequency", 0, 99999, 1000, -1},
    {"sbDuration", 0, 99999, 100, -1},
    {"sbDrawerOnTime", 0, 9999, 100, -1},
    {"cbDrawerImpulseCount", 0, 999, 10, -1},
    {"sbDrawerOffTime", 0, 999, 100, -1},
};

using ts::test::fake_core_path;

// Empty on purpose: it gives the suite its name, while the window and widget() come from the base
// fixture.
class page_forms_test : public ts::test::fake_core_window_test {
 protected:
};

// Compares the window in its starting state with page_widgets. It neither shows the window nor
// opens a page, so widgets on pages that are not current are covered as well.
TEST_F(page_forms_test, every_widget_stands_on_its_page_with_its_class_and_text) {
  for (const page_widget& row : page_widgets) {
    QWidget* w = widget(row.name);
    // Goes on with the next row, so one missing widget does not hide the results of the others.
    if (w == nullptr) continue;
    // Compares characters; with EXPECT_EQ the two C strings would be compared as pointers.
    EXPECT_STREQ(w->metaObject()->className(), row.cls) << row.name;
    EXPECT_EQ(page_of(w).toStdString(), row.page) << row.name;
    EXPECT_EQ(text_of(w).toStdString(), row.text) << row.name;
  }
}

// Checks content, order and selection of each list, then the points in which the two boxes with
// the same measure units differ.
TEST_F(page_forms_test, the_combo_lists_are_complete_in_order_with_their_first_selection) {
  for (const combo_list& list : combo_lists) {
    auto* box = widget<QComboBox>(list.name);
    if (box == nullptr) continue;
    // Ends the test when the counts differ, because the loop below indexes list.items with the
    // box's own positions. The lists after the failing one are not checked in that run.
    ASSERT_EQ(box->count(), static_cast<int>(list.items.size())) << list.name;
    for (int i = 0; i < box->count(); ++i)
      EXPECT_EQ(box->itemText(i).toStdString(), list.items[static_cast<std::size_t>(i)]) << list.name << " " << i;
    // Checked apart from the texts: the same entries with another one selected would pass the loop
    // but change what the page sends by default.
    EXPECT_EQ(box->currentIndex(), list.current) << list.name;
    // The first entry carries no user data, so its number can be had only from the text. Code that
    // asked currentData() for it would get an invalid QVariant.
    EXPECT_FALSE(box->itemData(0).isValid()) << list.name;
  }
  // The receipt's unit list takes typed units; the marking page's does not.
  EXPECT_TRUE(widget<QComboBox>("cbReceiptItemUnitName")->isEditable());
  // Both boxes hold the same entries, so whether a unit can be typed is the only difference
  // checked between them.
  EXPECT_FALSE(widget<QComboBox>("cbMarkItemUnitName")->isEditable());
  EXPECT_EQ(widget<QComboBox>("cbMarkViewCode")->itemText(3), QStringLiteral("3 - Текст (GS1 = \"\\u001d\")"));
}

// Checks the starting state of each box before pushing its value past the limits. The order
// matters, because the pushes leave an integer box at its minimum.
TEST_F(page_forms_test, the_spin_boxes_keep_their_ranges_values_and_decimals) {
  for (const spin_range& range : spin_ranges) {
    QWidget* w = widget(range.name);
    // The class of the widget picks the branch. A missing widget is null, fails both casts and
    // ends in the last branch, where it is reported by name.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      // Ties the table to the form: a box turned from fractional to integer would land in this
      // branch with its old number of decimals and fail here.
      EXPECT_EQ(range.decimals, -1) << range.name;
      // The exact comparison is right for integers; the fractional branch below needs a tolerant
      // one.
      EXPECT_EQ(spin->minimum(), static_cast<int>(range.minimum)) << range.name;
      EXPECT_EQ(spin->maximum(), static_cast<int>(range.maximum)) << range.name;
      EXPECT_EQ(spin->value(), static_cast<int>(range.value)) << range.name;
      // Typed values past the ends stop at them.
      spin->setValue(spin->maximum() + 1);
      // For sbNumberDepartment the box is set to 100 and must still read 99. Adding 1 cannot
      // overflow, since the largest integer maximum in the table is 999999999.
      EXPECT_EQ(spin->value(), spin->maximum()) << range.name;
      // The same at the lower end: sbPrintBarcodeWidth is set to 1 and must read 2. Boxes that
      // start at 0 are set to -1 and must read 0.
      spin->setValue(spin->minimum() - 1);
      EXPECT_EQ(spin->value(), spin->minimum()) << range.name;
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
      // The decimals are more than a matter of display: QDoubleSpinBox rounds its value and limits
      // to them, so a changed number here can also shift the comparisons below.
      EXPECT_EQ(real->decimals(), range.decimals) << range.name;
      // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, which limits such
      // as 999999999.99 need because a double cannot hold them exactly.
      EXPECT_DOUBLE_EQ(real->minimum(), range.minimum) << range.name;
      EXPECT_DOUBLE_EQ(real->maximum(), range.maximum) << range.name;
      EXPECT_DOUBLE_EQ(real->value(), range.value) << range.name;
    } else {
      // Reached for a missing widget as well as for one of another class.
      ADD_FAILURE() << range.name << " is no spin box";
    }
  }
  // The box is locked at the start, but that stops only the user; setValue still works. Three
  // decimals turn 1.5 into "1.500", and the expected text also requires a point as the decimal
  // separator.
  auto* quantity = widget<QDoubleSpinBox>("sbMarkItemQuantity");
  quantity->setValue(1.5);
  EXPECT_EQ(quantity->text(), QStringLiteral("1.500"));
}

// The page's own 9 pt shows only in the additional requisite; every other widget carries the
// window's 10 pt itself. Read before any style sheet changes the fonts.
TEST_F(page_forms_test, the_receipt_page_sets_ten_points_on_every_widget_but_three) {
  // Only this page is examined. Its own font has to be known first, because a child without a font
  // of its own shows the page's.
  QWidget* page = widget("pageEcrReceipt");
  // The attribute tells that a font was set on the widget itself. Without it, font() would return
  // an inherited one and the 9 pt could come from a parent. The test ends here if it is missing,
  // since the checks below would mean nothing.
  ASSERT_TRUE(page->testAttribute(Qt::WA_SetFont));
  EXPECT_EQ(page->font().pointSize(), 9);
  EXPECT_EQ(page->font().family(), QStringLiteral("JetBrains Mono"));
  // Counts the widgets that pass the filter, so that the loop cannot pass by finding none.
  int widgets = 0;
  // Searches the whole tree below the page, including the inner parts of spin boxes and combo
  // boxes, so the results have to be filtered.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Leaves the page's direct children that were given a name. Unnamed helpers, Qt's own parts
    // with names in "qt_" and anything inside another widget are passed over, because their fonts
    // follow from the widgets that hold them.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->parentWidget() != page) continue;
    ++widgets;
    // The three exceptions: two separators, which show no text, and the editor of the additional
    // requisite, where the page's 9 pt can be seen.
    const bool page_font = name == QLatin1String("line_11") || name == QLatin1String("line_12") ||
                           name == QLatin1String("txtAdItemProperty");
    // Checks where the font comes from, not just its size. A widget that merely inherited 10 pt
    // would look right now and change with the page's font.
    EXPECT_EQ(w->testAttribute(Qt::WA_SetFont), !page_font) << name.toStdString();
    // An exception has no font of its own and so resolves to the page's 9 pt; the others report
    // the 10 pt set on them.
    EXPECT_EQ(w->font().pointSize(), page_font ? 9 : 10) << name.toStdString();
  }
  // Equals the number of pageEcrReceipt rows in page_widgets, so 67 widgets have 10 pt of their
  // own and three do not. A widget added directly to this page changes this number as well as that
  // table.
  EXPECT_EQ(widgets, 70);
}

// Shows the page, because the width a caption really gets is known only after the layout has run.
TEST_F(page_forms_test, the_receipt_captions_render_at_their_minimum_over_their_maximum) {
  // The nine captions whose minimum of 160 is above their maximum of 145. label_96 stands in the
  // same expectations below but has no maximum, so it is checked on its own.
  const char* const captions[] = {"label_71", "label_70", "label_72", "label_73", "label_74",
                                  "label_87", "label_76", "label_77", "label_78"};
  window_->show();
  // Makes the receipt page the current one; a page that has not been opened need not have been
  // laid out yet.
  widget<QPushButton>("btnEcrReceipt")->click();
  // Lets the show and layout events run before the widths are read.
  QApplication::processEvents();
  for (const char* name : captions) {
    QWidget* caption = widget(name);
    // The stored limits contradict each other and Qt keeps both as given. The minimum decides, so
    // the caption is 160 wide; setting the maximum alone to another value below 160 would change
    // nothing on the screen.
    EXPECT_EQ(caption->minimumWidth(), 160) << name;
    EXPECT_EQ(caption->maximumWidth(), 145) << name;
    EXPECT_EQ(caption->width(), 160) << name;
  }
  // Reaches the same width without the pair of limits, so the caption column is even.
  EXPECT_EQ(widget("label_96")->width(), 160);
  EXPECT_EQ(widget("label_96")->maximumWidth(), QWIDGETSIZE_MAX);
  // The fraction starts locked and shows its hint.
  auto* fraction = widget<QLineEdit>("txtReceiptItemFraction");
  // The user cannot type a fraction at the start.
  EXPECT_FALSE(fraction->isEnabled());
  // The hint is visible only while the field is empty, which is why page_widgets expects no text
  // here.
  EXPECT_EQ(fraction->placeholderText(), QStringLiteral("Числитель/Знаменатель"));
  EXPECT_EQ(widget<QLineEdit>("txtReceiptItemName")->text(), QStringLiteral("Арбуз \"Огонек\""));
}

// Covers what the tables cannot hold for this page: the editors' settings, the tool tips, the grid
// behind the captions and the inputs that start locked.
TEST_F(page_forms_test, the_marking_page_editors) {
  auto* code = widget<QTextEdit>("txtMarkCode");
  // Minimum and maximum are equal, which fixes the height of the code editor at 100 however tall
  // the window becomes.
  EXPECT_EQ(code->minimumHeight(), 100);
  EXPECT_EQ(code->maximumHeight(), 100);
  // A pasted code arrives as plain characters without formatting.
  EXPECT_FALSE(code->acceptRichText());
  // A hint and not content: the editor itself is empty, as its row in page_widgets says.
  EXPECT_EQ(code->placeholderText(), QStringLiteral("GS1 = \"{FNC1}\"..."));
  // The result is for reading only, while the code editor above it takes input.
  EXPECT_TRUE(widget<QTextEdit>("txtMarkStatus")->isReadOnly());
  // The caption stands at the top of the 100 px code row by its own alignment.
  EXPECT_EQ(widget<QLabel>("label_4")->alignment(), Qt::AlignLeft | Qt::AlignTop);
  // The tool tip limits the use of this option to tests, so its wording is part of what has to be
  // kept.
  EXPECT_EQ(widget("cbMarkNotWaitAnswer")->toolTip(), QStringLiteral("Только для тестирования ФН/МГМ"));
  // The line breaks belong to the text: each condition stands on a line of its own. The three
  // literals are joined by the compiler, so a break lost at a seam would run two conditions
  // together.
  EXPECT_EQ(widget("cbMarkNotSendToServer")->toolTip(),
            QStringLiteral("Допускается, если маркированный товар:\n- продается через вендинговый аппарат;\n"
                           "- передается при оказании услуг общественного питания;\n"
                           "- продается ИП или организации за наличные деньги или с предъявлением банковской карты."));
  // Relies on the grid being the first item of the page's layout. If another item were put in
  // front of it, the cast would give null and the test would end at the next line.
  auto* grid = qobject_cast<QGridLayout*>(widget("pageMark")->layout()->itemAt(0)->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 8);
  // Column 1 takes the spare width when the page grows, so the captions in column 0 are not pulled
  // apart from their inputs.
  EXPECT_EQ(grid->columnStretch(1), 1);
  // The captions in the order of the rows. Together they name each of the grid's eight rows, 0 to
  // 7, once.
  const struct {
    const char* name;
    int row;
  } caption_rows[] = {{"label_4", 0},  {"label_31", 1}, {"label_63", 2}, {"label_64", 3},
                      {"label_67", 4}, {"label_69", 5}, {"label_75", 6}, {"label_82", 7}};
  for (const auto& c : caption_rows) {
    // -1 is no valid cell, so a position that is never filled in cannot pass for row 0 or column
    // 0. The two spans are needed for the call but are not checked.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(widget(c.name)), &row, &column, &rows, &columns);
    // The name is added to the message because the row numbers alone would not tell which caption
    // moved.
    EXPECT_EQ(row, c.row) << c.name;
    EXPECT_EQ(column, 0) << c.name;
  }
  // The window's start locks the measure inputs until a measured status is chosen.
  for (const char* name : {"sbMarkItemQuantity", "cbMarkItemUnitName", "txtMarkFraction"})
    EXPECT_FALSE(widget(name)->isEnabled()) << name;
}

// Checks the order of the tabs and of the barcode settings, then changes the barcode type in both
// directions and watches the settings follow.
TEST_F(page_forms_test, the_print_page_tabs_and_barcode_settings_follow_the_type) {
  auto* tabs = widget<QTabWidget>("tabWidget");
  // A count other than three ends the test, because the tab at index 1 is used below without a
  // null check.
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->currentIndex(), 0);
  // Finds the tab by position: tab_2, the barcodes, has to be the second one.
  EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("tab_2"));
  auto* settings = widget<QStackedWidget>("swPrintBarcodeSetting");
  // Both sub-pages are read by index below, so the count has to be right first.
  ASSERT_EQ(settings->count(), 2);
  // The sub-pages stand in the same order as the entries of cbPrintBarcodeType: EAN-13 at 0 and
  // the QR code at 1. Reordering either list alone would show the wrong settings.
  EXPECT_EQ(settings->widget(0)->objectName(), QStringLiteral("pagePrintBarcodeEan13"));
  EXPECT_EQ(settings->widget(1)->objectName(), QStringLiteral("pagePrintBarcodeQR"));
  // Matches the type selected at the start, so the settings are right before the user has touched
  // the list.
  EXPECT_EQ(settings->currentIndex(), 0);
  // The type's text reaches the slot, which switches the settings at once.
  auto* type = widget<QComboBox>("cbPrintBarcodeType");
  // Index 1 is "11 - QR-код"; the index and the number in the text differ. The current index
  // really changes here, which is needed because setting the same one again would send no signal.
  type->setCurrentIndex(1);
  // Read without processEvents, so the switch has to happen inside setCurrentIndex.
  EXPECT_EQ(settings->currentIndex(), 1);
  // The way back matters too: a handler that only reacted to the QR code would pass the first step
  // and fail this one.
  type->setCurrentIndex(0);
  EXPECT_EQ(settings->currentIndex(), 0);
  // Only the upper limit is checked; the caption may be narrower.
  EXPECT_EQ(widget("label_37")->maximumWidth(), 160);
  // Repeats the starting text after the type was switched, so changing the barcode settings must
  // leave the text tab as it was.
  EXPECT_EQ(widget<QLineEdit>("txtPrintText")->text(), QStringLiteral("Тестовая печать"));
}

}  // namespace
