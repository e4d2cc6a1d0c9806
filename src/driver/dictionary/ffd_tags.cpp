/*
 * Resolves a 16-bit FFD tag number to its name, value type, nesting and repeat flags and JSON key.
 * The data sits in one constant table sorted by number, and compile-time checks hold its size,
 * order and flag consistency, so the lookups can rely on them at run time. Both public functions
 * go through the same binary search: one turns the row found into a descriptor that owns its
 * strings, or builds a generic descriptor when there is no row, and the other reports only whether
 * a row exists. Nothing here is modified after compilation, so calls may come in any order.
 */
#include "dictionary/ffd_tags.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace ts::driver {

namespace {

// Rows are filled by position, so the field order here must match the braces in the table.
// Exchanging the two bool fields would still compile as an initializer, but well_formed() would
// then reject the table, for instance at tag 1, which is STLV with the flags true, false. The text
// fields are views of string literals, which keeps the row usable in a constexpr array and leaves
// nothing to free.
struct tag_row {
    // Search key, unique across the table. The largest number in use is 65022; one above 65535
    // would be a narrowing conversion inside the braces and would not compile.
    std::uint16_t number;
    // Display text, not an identifier: 3 and 103 carry the same name, and so do 1162 and 1163
    // although their types differ (array and STLV). Code that must tell tags apart has to compare
    // numbers.
    std::string_view name;
    // Decides is_complex as well: a row changed to or from tag_type_stlv needs that flag changed
    // in the same edit, or the build stops.
    ffd_tag_type type;
    // True exactly for the STLV rows. It repeats what the type already says, so that a descriptor
    // can carry it as a plain flag, and well_formed() keeps the two in step.
    bool is_complex;
    // Independent of the type: 1059 is a repeatable STLV and 1073 a repeatable string, while 1084
    // is an STLV that does not repeat. No compile-time check covers this flag, so a wrong value
    // here goes unnoticed by the build.
    bool is_repeatable;
    // Not unique, so a key cannot be mapped back to one tag: "buy" belongs to both 1129 and 1145,
    // and "countAll" to both 1134 and 1144. Adding a reverse lookup would need the enclosing tag
    // as context.
    std::string_view json_key;
};

// Document types n and n + 100, archive containers, fiscal signs and the tags, by number.
constexpr tag_row tags[] = {
    {1, "Отчет о регистрации", tag_type_stlv, true, false, ""},
    {2, "Отчет об открытии смены", tag_type_stlv, true, false, ""},
    {3, "Кассовый чек", tag_type_stlv, true, false, ""},
    {4, "Бланк строгой отчетности", tag_type_stlv, true, false, ""},
    {5, "Отчет о закрытии смены", tag_type_stlv, true, false, ""},
    {6, "Отчет о закрытии фискального накопителя", tag_type_stlv, true, false, ""},
    {7, "Подтверждение оператора", tag_type_stlv, true, false, ""},
    {11, "Отчет об изменении параметров регистрации", tag_type_stlv, true, false, ""},
    {21, "Отчет о текущем состоянии расчетов", tag_type_stlv, true, false, ""},
    {31, "Кассовый чек коррекции", tag_type_stlv, true, false, ""},
    {41, "Бланк строгой отчетности коррекции", tag_type_stlv, true, false, ""},
    {101, "Отчет о регистрации", tag_type_stlv, true, false, ""},
    {102, "Отчет об открытии смены", tag_type_stlv, true, false, ""},
    {103, "Кассовый чек", tag_type_stlv, true, false, ""},
    {104, "Бланк строгой отчетности", tag_type_stlv, true, false, ""},
    {105, "Отчет о закрытии смены", tag_type_stlv, true, false, ""},
    {106, "Отчет о закрытии фискального накопителя", tag_type_stlv, true, false, ""},
    {107, "Подтверждение оператора", tag_type_stlv, true, false, ""},
    {111, "Отчет об изменении параметров регистрации", tag_type_stlv, true, false, ""},
    {121, "Отчет о текущем состоянии расчетов", tag_type_stlv, true, false, ""},
    {131, "Кассовый чек коррекции", tag_type_stlv, true, false, ""},
    {141, "Бланк строгой отчетности коррекции", tag_type_stlv, true, false, ""},
    {300, "ФПА", tag_type_array, false, false, ""},
    {301, "ФПС", tag_type_array, false, false, ""},
    {302, "Фискальный признак", tag_type_array, false, false, ""},
    {303, "Фискальный признак", tag_type_array, false, false, ""},
    {304, "ФПА", tag_type_array, false, false, ""},
    {305, "Фискальный признак окончания архива", tag_type_array, false, false, ""},
    {1001, "Признак автоматического режима", tag_type_bool, false, false, ""},
    {1002, "Признак автономного режима", tag_type_bool, false, false, ""},
    {1005, "Адрес оператора перевода", tag_type_string, false, false, ""},
    {1008, "Телефон или электронный адрес покупателя", tag_type_string, false, false, ""},
    {1009, "Адрес расчетов", tag_type_string, false, false, ""},
    {1012, "Дата, время", tag_type_unix_time, false, false, "fiscalDocumentDateTime"},
    {1013, "Заводской номер ККТ", tag_type_string, false, false, ""},
    {1016, "ИНН оператора перевода", tag_type_string, false, false, ""},
    {1017, "ИНН ОФД", tag_type_string, false, false, ""},
    {1018, "ИНН пользователя", tag_type_string, false, false, ""},
    {1020, "Сумма расчета, указанного в чеке (БСО)", tag_type_vln, false, false, ""},
    {1021, "Кассир", tag_type_string, false, false, ""},
    {1022, "Код ответа ОФД", tag_type_byte, false, false, ""},
    {1023, "Количество предмета расчета", tag_type_fvln, false, false, ""},
    {1026, "Наименование оператора перевода", tag_type_string, false, false, ""},
    {1030, "Наименование предмета расчета", tag_type_string, false, false, ""},
    {1031, "Сумма по чеку (БСО) наличными", tag_type_vln, false, false, ""},
    {1036, "Номер автомата", tag_type_string, false, false, ""},
    {1037, "Регистрационный номер ККТ", tag_type_string, false, false, "registrationNumber"},
    {1038, "Номер смены", tag_type_uint_32, false, false, "shiftNumber"},
    {1040, "Номер ФД", tag_type_uint_32, false, false, "fiscalDocumentNumber"},
    {1041, "Номер ФН", tag_type_string, false, false, "fnNumber"},
    {1042, "Номер чека за смену", tag_type_uint_32, false, false, ""},
    {1043, "Стоимость предмета расчета с учетом скидок и наценок", tag_type_vln, false, false, ""},
    {1044, "Операция платежного агента", tag_type_string, false, false, ""},
    {1046, "Наименование ОФД", tag_type_string, false, false, ""},
    {1048, "Наименование пользователя", tag_type_string, false, false, ""},
    {1050, "Признак исчерпания ресурса ФН", tag_type_bool, false, false, ""},
    {1051, "Признак необходимости срочной замены ФН", tag_type_bool, false, false, ""},
    {1052, "Признак переполнения памяти ФН", tag_type_bool, false, false, ""},
    {1053, "Признак превышения времени ожидания ответа ОФД", tag_type_bool, false, false, ""},
    {1054, "Признак расчета", tag_type_byte, false, false, ""},
    {1055, "Применяемая система налогообложения", tag_type_bits, false, false, ""},
    {1056, "Признак шифрования", tag_type_bool, false, false, ""},
    {1057, "Признак агента", tag_type_bits, false, false, ""},
    {1059, "Предмет расчета", tag_type_stlv, true, true, ""},
    {1060, "Адрес сайта ФНС", tag_type_string, false, false, ""},
    {1062, "Системы налогообложения", tag_type_byte, false, false, ""},
    {1068, "Сообщение оператора для ФН", tag_type_stlv, true, false, ""},
    {1073, "Телефон платежного агента", tag_type_string, false, true, ""},
    {1074, "Телефон оператора по приему платежей", tag_type_string, false, true, ""},
    {1075, "Телефон оператора перевода", tag_type_string, false, true, ""},
    {1077, "ФПД", tag_type_array, false, false, "fiscalDocumentSign"},
    {1078, "ФПО", tag_type_array, false, false, ""},
    {1079, "Цена за единицу предмета расчета с учетом скидок и наценок", tag_type_vln, false, false, ""},
    {1081, "Сумма по чеку (БСО) безналичными", tag_type_vln, false, false, ""},
    {1084, "Дополнительный реквизит пользователя", tag_type_stlv, true, false, ""},
    {1085, "Наименование дополнительного реквизита пользователя", tag_type_string, false, false, ""},
    {1086, "Значение дополнительного реквизита пользователя", tag_type_string, false, false, ""},
    {1097, "Количество непереданных ФД", tag_type_uint_32, false, false, "notSentCount"},
    {1098, "Дата первого из непереданных ФД", tag_type_unix_time, false, false, "notSentFirstDocDateTime"},
    {1101, "Код причины перерегистрации", tag_type_byte, false, false, ""},
    {1102, "Сумма НДС чека по ставке 20%", tag_type_vln, false, false, ""},
    {1103, "Сумма НДС чека по ставке 10%", tag_type_vln, false, false, ""},
    {1104, "Сумма расчета по чеку с НДС по ставке 0%", tag_type_vln, false, false, ""},
    {1105, "Сумма расчета по чеку без НДС", tag_type_vln, false, false, ""},
    {1106, "Сумма НДС чека по расч. ставке 20/120", tag_type_vln, false, false, ""},
    {1107, "Сумма НДС чека по расч. ставке 10/110", tag_type_vln, false, false, ""},
    {1108, "Признак ККТ для расчетов только в Интернет", tag_type_bool, false, false, ""},
    {1109, "Признак расчетов за услуги", tag_type_bool, false, false, ""},
    {1110, "Признак АС БСО", tag_type_bool, false, false, ""},
    {1111, "Общее количество ФД за смену", tag_type_uint_32, false, false, ""},
    {1116, "Номер первого непереданного документа", tag_type_uint_32, false, false, "notSentFirstDocNumber"},
    {1117, "Адрес электронной почты отправителя чека", tag_type_string, false, false, ""},
    {1118, "Количество кассовых чеков (БСО) за смену", tag_type_uint_32, false, false, ""},
    {1126, "Признак проведения лотереи", tag_type_bool, false, false, ""},
    {1129, "Счетчики операций «приход»", tag_type_stlv, true, false, "buy"},
    {1130, "Счетчики операций «возврат прихода»", tag_type_stlv, true, false, "buyReturn"},
    {1131, "Счетчики операций «расход»", tag_type_stlv, true, false, "sell"},
    {1132, "Счетчики операций «возврат расхода»", tag_type_stlv, true, false, "sellReturn"},
    {1133, "Счетчики операций по чекам коррекции", tag_type_stlv, true, false, "fnQuantityCounters"},
    {1134, "Количество чеков (БСО) со всеми признаками расчетов", tag_type_uint_32, false, false, "countAll"},
    {1135, "Количество чеков (БСО) по признаку расчетов", tag_type_uint_32, false, false, "receipts"},
    {1136, "Итоговая сумма в чеках (БСО) наличными денежными средствами", tag_type_vln, false, false, "cashSum"},
    {1138, "Итоговая сумма в чеках (БСО) безналичными", tag_type_vln, false, false, "noncashSum"},
    {1139, "Сумма НДС по ставке 20%", tag_type_vln, false, false, "vat20Sum"},
    {1140, "Сумма НДС по ставке 10%", tag_type_vln, false, false, "vat10Sum"},
    {1141, "Сумма НДС по расч. ставке 20/120", tag_type_vln, false, false, "vat120Sum"},
    {1142, "Сумма НДС по расч. ставке 10/110", tag_type_vln, false, false, "vat110Sum"},
    {1143, "Сумма расчетов с НДС по ставке 0%", tag_type_vln, false, false, "vat0Sum"},
    {1144, "Количество чеков коррекции (БСО коррекции) или непереданных чеков (БСО) и чеков коррекции (БСО коррекции)", tag_type_uint_32, false, false, "countAll"},
    {1145, "Счетчики по признаку «приход»", tag_type_stlv, true, false, "buy"},
    {1146, "Счетчики по признаку «расход»", tag_type_stlv, true, false, "sell"},
    {1148, "Количество самостоятельных корректировок", tag_type_uint_32, false, false, ""},
    {1149, "Количество корректировок по предписанию", tag_type_uint_32, false, false, ""},
    {1151, "Сумма коррекций НДС по ставке 20%", tag_type_vln, false, false, ""},
    {1152, "Сумма коррекций НДС по ставке 10%", tag_type_vln, false, false, ""},
    {1153, "Сумма коррекций НДС по расч. ставке 20/120", tag_type_vln, false, false, ""},
    {1154, "Сумма коррекций НДС расч. ставке 10/110", tag_type_vln, false, false, ""},
    {1155, "Сумма коррекций с НДС по ставке 0%", tag_type_vln, false, false, ""},
    {1157, "Счетчики итогов ФН", tag_type_stlv, true, false, "fnTotals"},
    {1158, "Счетчики итогов непереданных ФД", tag_type_stlv, true, false, "fnUnsentDocsCounters"},
    {1162, "Код товара", tag_type_array, false, false, ""},
    {1163, "Код товара", tag_type_stlv, true, false, ""},
    {1171, "Телефон поставщика", tag_type_string, false, true, ""},
    {1173, "Тип коррекции", tag_type_byte, false, false, ""},
    {1174, "Основание для коррекции", tag_type_stlv, true, false, ""},
    {1177, "Описание коррекции", tag_type_string, false, false, ""},
    {1178, "Дата совершения корректируемого расчета", tag_type_unix_time, false, false, ""},
    {1179, "Номер предписания налогового органа", tag_type_string, false, false, ""},
    {1183, "Сумма расчетов без НДС", tag_type_vln, false, false, "vatNoSum"},
    {1184, "Сумма коррекций без НДС", tag_type_vln, false, false, ""},
    {1187, "Место расчетов", tag_type_string, false, false, ""},
    {1188, "Версия ККТ", tag_type_string, false, false, ""},
    {1189, "Версия ФФД ККТ", tag_type_byte, false, false, ""},
    {1190, "Версия ФФД ФН", tag_type_byte, false, false, ""},
    {1191, "Дополнительный реквизит предмета расчета", tag_type_string, false, false, ""},
    {1192, "Дополнительный реквизит чека (БСО)", tag_type_string, false, false, ""},
    {1193, "Признак проведения азартных игр", tag_type_bool, false, false, ""},
    {1194, "Счетчики итогов смены", tag_type_stlv, true, false, ""},
    {1197, "Единица измерения предмета расчета", tag_type_string, false, false, ""},
    {1198, "Размер НДС за единицу предмета расчета", tag_type_vln, false, false, ""},
    {1199, "Ставка НДС", tag_type_byte, false, false, ""},
    {1200, "Сумма НДС за предмет расчета", tag_type_vln, false, false, ""},
    {1201, "Общая итоговая сумма в чеках (БСО)", tag_type_vln, false, false, "receiptsSum"},
    {1203, "ИНН кассира", tag_type_string, false, false, ""},
    {1205, "Коды причин изменения сведений о ККТ", tag_type_bits, false, false, ""},
    {1206, "Сообщение оператора", tag_type_bits, false, false, ""},
    {1207, "Признак торговли подакцизными товарами", tag_type_bool, false, false, ""},
    {1208, "Сайт чеков", tag_type_string, false, false, ""},
    {1209, "Номер версии ФФД", tag_type_byte, false, false, ""},
    {1212, "Признак предмета расчета", tag_type_byte, false, false, ""},
    {1213, "Ресурс ключей ФП", tag_type_uint_16, false, false, ""},
    {1214, "Признак способа расчета", tag_type_byte, false, false, ""},
    {1215, "Сумма по чеку (БСО) предоплатой (зачетом аванса и (или) предыдущих платежей)", tag_type_vln, false, false, ""},
    {1216, "Сумма по чеку (БСО) постоплатой (в кредит)", tag_type_vln, false, false, ""},
    {1217, "Сумма по чеку (БСО) встречным предоставлением", tag_type_vln, false, false, ""},
    {1218, "Итоговая сумма в чеках (БСО) предоплатами (авансами)", tag_type_vln, false, false, "prepaidSum"},
    {1219, "Итоговая сумма в чеках (БСО) постоплатами (кредитами)", tag_type_vln, false, false, "creditSum"},
    {1220, "Итоговая сумма в чеках (БСО) встречными предоставлениями", tag_type_vln, false, false, "barterSum"},
    {1221, "Признак установки принтера в автомате", tag_type_bool, false, false, ""},
    {1222, "Признак агента по предмету расчета", tag_type_bits, false, false, ""},
    {1223, "Данные агента", tag_type_stlv, true, false, ""},
    {1224, "Данные поставщика", tag_type_stlv, true, false, ""},
    {1225, "Наименование поставщика", tag_type_string, false, false, ""},
    {1226, "ИНН поставщика", tag_type_string, false, false, ""},
    {1227, "Покупатель (клиент)", tag_type_string, false, false, ""},
    {1228, "ИНН покупателя (клиента)", tag_type_string, false, false, ""},
    {1229, "Акциз", tag_type_vln, false, false, ""},
    {1230, "Код страны происхождения товара", tag_type_string, false, false, ""},
    {1231, "Номер таможенной декларации", tag_type_string, false, false, ""},
    {1232, "Счетчики по признаку «возврат прихода»", tag_type_stlv, true, false, "buyReturn"},
    {1233, "Счетчики по признаку «возврат расхода»", tag_type_stlv, true, false, "sellReturn"},
    {1243, "Дата рождения покупателя (клиента)", tag_type_string, false, false, ""},
    {1244, "Гражданство", tag_type_string, false, false, ""},
    {1245, "Код вида документа, удостоверяющего личность", tag_type_string, false, false, ""},
    {1246, "Данные документа, удостоверяющего личность", tag_type_string, false, false, ""},
    {1254, "Адрес покупателя (клиента)", tag_type_string, false, false, ""},
    {1256, "Сведения о покупателе (клиенте)", tag_type_stlv, true, false, ""},
    {1260, "Отраслевой реквизит предмета расчета", tag_type_stlv, true, true, ""},
    {1261, "Отраслевой реквизит чека", tag_type_stlv, true, true, ""},
    {1262, "Идентификатор ФОИВ", tag_type_string, false, false, ""},
    {1263, "Дата документа основания", tag_type_string, false, false, ""},
    {1264, "Номер документа основания", tag_type_string, false, false, ""},
    {1265, "Значение отраслевого реквизита", tag_type_string, false, false, ""},
    {1270, "Операционный реквизит чека", tag_type_stlv, true, false, ""},
    {1271, "Идентификатор операции", tag_type_byte, false, false, ""},
    {1272, "Данные операции", tag_type_string, false, false, ""},
    {1273, "Дата, время операции", tag_type_unix_time, false, false, ""},
    {1274, "Дополнительный реквизит ОР", tag_type_string, false, false, ""},
    {1275, "Дополнительные данные ОР", tag_type_array, false, false, ""},
    {1276, "Дополнительный реквизит ООС", tag_type_string, false, false, ""},
    {1277, "Дополнительные данные ООС", tag_type_array, false, false, ""},
    {1278, "Дополнительный реквизит ОЗС", tag_type_string, false, false, ""},
    {1279, "Дополнительные данные ОЗС", tag_type_array, false, false, ""},
    {1280, "Дополнительный реквизит ОТР", tag_type_string, false, false, ""},
    {1281, "Дополнительные данные ОТР", tag_type_array, false, false, ""},
    {1282, "Дополнительный реквизит ОЗФН", tag_type_string, false, false, ""},
    {1283, "Дополнительные данные ОЗФН", tag_type_array, false, false, ""},
    {1290, "Признаки условий применения ККТ", tag_type_bits, false, false, ""},
    {1291, "Дробное количество маркированного товара", tag_type_stlv, true, false, ""},
    {1292, "Дробная часть", tag_type_string, false, false, ""},
    {1293, "Числитель", tag_type_vln, false, false, ""},
    {1294, "Знаменатель", tag_type_vln, false, false, ""},
    {1300, "Нераспознанный код товара", tag_type_string, false, false, ""},
    {1301, "КТ EAN-8", tag_type_string, false, false, ""},
    {1302, "КТ EAN-13", tag_type_string, false, false, ""},
    {1303, "КТ ITF-14", tag_type_string, false, false, ""},
    {1304, "КТ GS1.0", tag_type_string, false, false, ""},
    {1305, "КТ GS1.М", tag_type_string, false, false, ""},
    {1306, "КТ КМК", tag_type_string, false, false, ""},
    {1307, "КТ МИ", tag_type_string, false, false, ""},
    {1308, "КТ ЕГАИС-2.0", tag_type_string, false, false, ""},
    {1309, "КТ ЕГАИС-3.0", tag_type_string, false, false, ""},
    {1320, "КТ Ф.1", tag_type_string, false, false, ""},
    {1321, "КТ Ф.2", tag_type_string, false, false, ""},
    {1322, "КТ Ф.3", tag_type_string, false, false, ""},
    {1323, "КТ Ф.4", tag_type_string, false, false, ""},
    {1324, "КТ Ф.5", tag_type_string, false, false, ""},
    {1325, "КТ Ф.6", tag_type_string, false, false, ""},
    {2000, "Код маркировки", tag_type_array, false, false, ""},
    {2001, "Номер запроса", tag_type_uint_32, false, false, ""},
    {2002, "Номер уведомления", tag_type_uint_32, false, false, ""},
    {2003, "Планируемый статус товара", tag_type_byte, false, false, ""},
    {2004, "Результат проверки КМ", tag_type_bits, false, false, ""},
    {2005, "Результаты обработки запроса", tag_type_bits, false, false, ""},
    {2006, "Результаты обработки уведомления", tag_type_byte, false, false, ""},
    {2007, "Данные о маркированном товаре", tag_type_stlv, true, true, ""},
    {2100, "Тип кода маркировки", tag_type_byte, false, false, ""},
    {2101, "Идентификатор товара", tag_type_string, false, false, ""},
    {2102, "Режим обработки кода маркировки", tag_type_byte, false, false, ""},
    {2104, "Количество непереданных уведомлений", tag_type_uint_32, false, false, ""},
    {2105, "Коды обработки запроса", tag_type_byte, false, false, ""},
    {2106, "Результат проверки сведений о товаре", tag_type_bits, false, false, ""},
    {2107, "Результаты проверки маркированных товаров", tag_type_byte, false, false, ""},
    {2108, "Мера количества предмета расчета", tag_type_byte, false, false, ""},
    {2109, "Ответ ОИСМ о статусе товара", tag_type_byte, false, false, ""},
    {2110, "Присвоенный статус товара", tag_type_byte, false, false, ""},
    {2111, "Коды обработки уведомления", tag_type_byte, false, false, ""},
    {2112, "Признак некорректных кодов маркировки", tag_type_bits, false, false, ""},
    {2113, "Признак некорректных запросов и уведомлений", tag_type_bits, false, false, ""},
    {2114, "Дата и время запроса", tag_type_unix_time, false, false, ""},
    {2115, "Контрольный код КМ", tag_type_string, false, false, ""},
    {2116, "Вид операции", tag_type_bits, false, false, ""},
    {65001, "ФДн", tag_type_stlv, true, false, ""},
    {65002, "ФДн и подтверждение для ФФД", tag_type_stlv, true, false, ""},
    {65011, "ФДн", tag_type_stlv, true, false, ""},
    {65012, "ФДн и подтверждение для ФФД", tag_type_stlv, true, false, ""},
    {65021, "ФДн", tag_type_stlv, true, false, ""},
    {65022, "ФДн и подтверждение для ФФД", tag_type_stlv, true, false, ""},
};

// Catches a row lost or added by accident, which the order check cannot see, since a sorted table
// stays sorted when a row is removed. Adding or deleting a tag on purpose means changing this
// number in the same edit.
static_assert(std::size(tags) == 248, "the dictionary holds 248 entries");

// Runs during compilation only, through the static_assert below it, so it adds no start-up cost.
// It stops at the first bad row and returns just false; the compiler shows the assertion text, not
// which row failed, so look first at the rows edited last.
constexpr bool well_formed()
{
    // One pass is enough for both rules: the order needs only neighbouring pairs, because
    // ascending neighbours make the whole table ascending, and the flag rule looks at a single
    // row.
    for (std::size_t i = 0; i < std::size(tags); ++i) {
        // The i > 0 test must come first, because for the first row i - 1 would wrap around and
        // index outside the array. Using >= refuses duplicates as well as disorder: a second 1162
        // after the first gives 1162 >= 1162 and fails. With a duplicate, the search would stop at
        // the first of the two and the second could not be reached.
        if (i > 0 && tags[i - 1].number >= tags[i].number) {
            return false;
        }
        // Comparing the two booleans checks both directions at once. An STLV row with the flag
        // false fails, and so does a row of another type with the flag true; 1163 (STLV, true) and
        // 1162 (array, false) both pass.
        if (tags[i].is_complex != (tags[i].type == tag_type_stlv)) {
            return false;
        }
    }
    return true;
}
// The binary search in find_tag() depends on this. On an unsorted table it would miss existing
// tags without any error, so a row put in the wrong place breaks the build instead. Insert new
// tags at their numeric position, not at the end.
static_assert(well_formed(), "tags ascend by number, and exactly the STLV entries are complex");

// Returns a pointer into the constant table, or nullptr for a number without a row. The pointer
// stays valid for the life of the program and the caller must not free it. Both public functions
// use this one search, so they agree on which tags are known.
const tag_row* find_tag(std::uint16_t number)
{
    // Finds the first row whose number is not less than the one asked for, in about eight
    // comparisons for 248 rows. The comparator takes the row first and the plain number second,
    // the argument order lower_bound uses; upper_bound passes them the other way round, so this
    // lambda would not fit it.
    const auto it = std::lower_bound(std::begin(tags), std::end(tags), number,
                                     [](const tag_row& row, std::uint16_t n) { return row.number < n; });
    // A lower bound is not yet a match, so the number is compared again: 1058 has no row, the
    // search stops at 1059 and the result is nullptr. The end test has to stay on the left, since
    // for 65535 the search runs past 65022 to the end, where there is no row to read.
    return it != std::end(tags) && it->number == number ? &*it : nullptr;
}

}  // namespace

// Short form for a tag that is neither complex nor repeatable; it delegates to the full
// constructor with both flags false. The flags are not derived from the type, so a descriptor for
// an STLV tag has to be built with the five-argument form to be marked complex.
ffd_tag_descriptor::ffd_tag_descriptor(std::string name, int type, std::string json_key)
    : ffd_tag_descriptor(std::move(name), type, false, false, std::move(json_key))
{
}

// Stores the arguments as given, without checking that is_complex agrees with the type; for table
// rows that is already settled at compile time. The strings are taken by value and moved into the
// members, so a caller passing a temporary avoids a second copy. Inside the parentheses the names
// mean the parameters, which hide the members of the same name.
ffd_tag_descriptor::ffd_tag_descriptor(std::string name, int type, bool is_complex, bool is_repeatable,
                                       std::string json_key)
    : name(std::move(name)),
      type(type),
      is_complex(is_complex),
      is_repeatable(is_repeatable),
      json_key(std::move(json_key))
{
}

// Gives a usable descriptor for any number, so callers need no null check. The result alone does
// not reliably show whether the tag was known, since an array type also occurs in real rows such
// as 1077; ask has_ffd_tag_info() when that matters.
ffd_tag_descriptor ffd_tag_info(std::uint16_t number)
{
    const tag_row* row = find_tag(number);
    if (row == nullptr) {
        // An unknown tag is named by its decimal number and typed as an array, with both flags
        // false through the short constructor. For 1003 the name is "1003". Since it is not marked
        // complex, code that follows the flag will not try to descend into its value.
        return ffd_tag_descriptor(std::to_string(number), tag_type_array, std::string());
    }
    // The views are turned into std::string explicitly, as the language has no implicit conversion
    // for that, and the descriptor therefore holds its own copies rather than references to the
    // table. These copies are made on each call, so a caller handling many tags may prefer to keep
    // the result.
    return ffd_tag_descriptor(std::string(row->name), row->type, row->is_complex, row->is_repeatable,
                              std::string(row->json_key));
}

// Separates real dictionary entries from the fallback that ffd_tag_info() builds: true for 1059,
// false for 1058. It does its own search and remembers nothing, so calling it before
// ffd_tag_info() is optional and costs one more lookup.
bool has_ffd_tag_info(std::uint16_t number)
{
    return find_tag(number) != nullptr;
}

}  // namespace ts::driver
