/*
 * Describes the register's settings: for a setting number it gives the place of the value in the
 * register's tables, its encoding, its default and the way to edit it. The descriptions are
 * compile-time rows of plain constants, and a lookup bisects them by number and copies the match
 * into a device_setting_info. Nothing here talks to a device or changes after start, so lookups
 * share no mutable state. The rows must stay in ascending order without duplicates, which is
 * checked during compilation together with their count.
 */
#include "dictionary/device_setting_info.h"

#include <algorithm>
#include <iterator>

namespace ts::driver {
namespace {

using info = device_setting_info;

// Factory passwords, PIN and binding code of the register. These settings are
// marked secret: their texts never go to a log.
constexpr const char access_password_default[] = "0000";
// Belongs to setting 33, which is stored as bcd in four bytes and takes at most eight characters.
// It is kept as text because a number would lose leading zeros.
constexpr const char bluetooth_pin_default[] = "00000000";
// Belongs to setting 178. The administrator occupies row 29 of table 3, right after the 28
// cashiers, and continues their rule that the password equals the row number.
constexpr const char administrator_password_default[] = "29";
// Belongs to setting 181, the last row of table 3. Row 30 follows the same rule as the cashier
// rows.
constexpr const char system_administrator_password_default[] = "30";
// Belongs to setting 283, a text of at most 15 characters in table 19. Unlike the passwords of
// table 3 it is stored as text, so it is not bound to digits by its format.
constexpr const char binding_code_default[] = "00";
// Cashier N has the password N.
constexpr const char* const cashier_password_defaults[28] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14",
    "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28"};

// Shared by 30 settings: 150 to 177 for the cashiers, 180 for the administrator and 183 for the
// system administrator. The blanks fill the whole 12-byte field, so shortening this text would
// change the default of all of them at once.
constexpr const char inn_default[] = "            ";  // twelve spaces
// Centred on a 36-character line, the register's default line width.
constexpr const char cliche_first_line_default[] = "          ЖДЕМ ВАС СНОВА!           ";
// Default of setting 185. The remaining cliche lines, 186 to 203, default to a single space
// instead. A replacement has to stay within the 48 characters which that entry allows.
constexpr const char cliche_second_line_default[] = "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";

// The field of the Bluetooth PIN in row 1 of table 2: a field no other
// setting of the table uses.
constexpr int bluetooth_pin_field = 92;

// One row of the table. Rows are filled by position, so the order of these members is the order of
// the columns; most are plain int, and two swapped columns would still compile. It holds pointers
// to literals instead of QString so that the whole table can be a compile-time constant and be
// checked by static_assert.
struct entry {
    // The search key. Numbers run from 0 to 1008 with gaps (1, 10 and 76 to 93 have no entry, for
    // example), so a number is not an index into the table. Zero is a real setting and cannot
    // serve as a mark for "none".
    std::uint16_t number;
    // The caption in Russian. The lookup decodes it as UTF-8, so the source has to be compiled
    // with UTF-8 literals or the captions come out garbled.
    const char* name;  // UTF-8
    // How the value is presented, which says little about its storage: an IP address is a string
    // here but takes four raw bytes, and a port is an integer in two bytes. The storage side is
    // described by format, size and bit.
    int value_type;
    // Table, row, field and bit together locate the value. Table 2 holds the general options,
    // table 3 the cashiers, table 6 the cliche and table 7 the sections, so one field number means
    // different things in different tables.
    int table;
    // Always 1 in table 2. In tables that hold a list the row selects the item: cashier 5 is row 5
    // of table 3. The payment types of table 12 are shifted by one, since their list starts with
    // type 2: setting 240 names type 2 and sits in row 1.
    int row;
    // The column within the row; in table 3, field 1 is the password, 2 the name and 3 the INN.
    // Fields need not follow the setting numbers: the Wi-Fi address, mask and gateway are settings
    // 326, 327 and 328 but fields 151, 153 and 152, so a field must not be computed from its
    // neighbour.
    int field;
    // One of the four encodings named below. It has to be read together with size, because the
    // same number of bytes holds different ranges in different encodings.
    int format;
    // Width of the stored field in bytes: six for the MAC address, four for an IPv4 address, two
    // for a port. For a flag it is the width of the whole shared field. It cannot be derived from
    // the limits, since the integers of table 17 occupy 64 bytes like the texts beside them.
    int size;
    // Position of a flag inside its field, counted from zero. Settings 3 to 7 share field 18 of
    // table 2 as bits 0, 2, 3, 5 and 6, so writing one of them must preserve the others. Zero is
    // also used by settings that own the whole field, so a zero here does not by itself mean a
    // flag.
    int bit;
    // Always text, whatever the value type: the line width of setting 23 has "36", not the number
    // 36. For the settings with a numeric range the default lies inside that range, and a changed
    // limit should keep it there.
    const char* default_value;
    // Not a unique key. The entries of table 2 carry consecutive values from 402 to 491 in the
    // order of their setting numbers, while the entries of the other tables all have 1. The
    // sequence runs on across gaps in the numbers: setting 75 has 473 and setting 301 has 474.
    int id;
    // Tells how minimum and maximum are to be understood: as bounds of a number, as bounds on a
    // text or as bounds of a list value. It has to be looked at before the two bounds are applied.
    int limit_kind;
    // Zero for almost the whole table. The exceptions are settings 0, 8, 13 and 34, which start at
    // 1, and the line width in setting 23, which starts at 24.
    int minimum;
    // Inclusive. Often it is just the largest value the storage can hold, such as 255 for one raw
    // byte; elsewhere it is tighter, such as 15 for the print brightness. Being an int, it tops
    // out at 2147483647, which is the bound given for the four-byte receipt size in setting 309.
    int maximum;
    // The kind of input control for the setting. It is a column of its own because neither the
    // value type nor the limit kind determines it: setting 66 is a boolean that is edited through
    // a list, and setting 21 is an integer that is typed as text.
    int editor;
    // A mark for the caller; the lookup does not filter by it. Entries marked not_readable are
    // found and returned in full like the others.
    bool readable;
    // Independent of readable: cashier passwords are both readable and secret, while the Bluetooth
    // PIN is secret and not readable. Code that handles one mark must not assume the other.
    bool secret;
};

// These short names take their values from device_setting_info, so the table and the callers
// cannot drift apart. They are plain ints of the same type, which means the compiler will not
// notice a limit kind placed in the editor column.
constexpr int integer = info::integer_value;
// Covers names and passwords as well as addresses. In this table each string comes with the
// free_text limit, so its bounds are not a numeric range of the value.
constexpr int string = info::string_value;
// A flag with the range 0 to 1. It may own its field, like setting 56, or share it, like settings
// 37 to 39, which are bits 0 to 2 of field 97.
constexpr int boolean = info::boolean_value;
// Two decimal digits per byte. The widest limits show it: 99 in one byte, 9999 in two, 999999 in
// three. In the same way a four-byte password holds up to eight digits. A one-byte bcd field
// therefore reaches 99, where a raw one reaches 255.
constexpr int bcd = info::bcd_format;
// Characters stored as such. In the rows with this format size and maximum are equal (48 and 48,
// or 64 and 64), which leaves one byte for each character. The literals in this source are UTF-8,
// where a Cyrillic letter takes two bytes, so their byte length is not the length to compare with
// the limit.
constexpr int text = info::text_format;
// The bytes hold the value itself without decimal packing: one byte reaches 255 and two reach
// 65535. Flags and addresses use it too. The MAC address takes six raw bytes but 17 characters on
// screen, twelve hexadecimal digits and five colons.
constexpr int raw = info::raw_format;
// Kept apart from the ordinary text format and used for field 3 of table 3 alone, the INN of the
// 30 operators. Both its size and its maximum are 12.
constexpr int inn_text = info::inn_text_format;
// Minimum and maximum bound the number itself, both ends included: a port may be 0 and may be
// 65535, and a flag may be 0 or 1.
constexpr int in_range = info::range_limit;
// The maximum caps the length of the entered text, not the stored bytes: a bcd password has 8
// characters in 4 bytes. The IPv4 rows give 255 although a dotted address needs at most 15
// characters, so this limit does not check the form of an address.
constexpr int free_text = info::free_text_limit;
// The value is picked from a list, and the rows with this limit all use the list editor. The
// choices themselves are not part of the table. The maximum may simply be the bound of the field,
// such as 99 or 255, so it must not be taken for the number of choices.
constexpr int list_index = info::list_limit;
// Used by the strings outside the cliche and also by integers 20 to 22, the daylight saving mode
// and its two dates. Such an editor can therefore deliver text that still has to become a number.
constexpr int text_line = info::text_line_editor;
// Appears with boolean settings alone, but the reverse does not hold, because setting 66 is
// boolean and uses a list. The control has to be chosen by the editor, not by the value type.
constexpr int check_box = info::check_box_editor;
// The rows with this editor are integers with a range limit, so minimum and maximum can serve
// directly as the bounds of the control.
constexpr int number = info::number_editor;
// Goes with either numeric limit kind. Settings 13, 14, 34, 35 and 66 combine a list with an
// ordinary range, for instance fonts 1 to 32, so code must not expect list_index wherever it meets
// a list.
constexpr int value_list = info::list_editor;
// Reserved for the twenty cliche lines, settings 184 to 203. Blanks are part of the value there:
// the first line's default is centred by its leading spaces, and trimming them would move the
// printed text.
constexpr int raw_text_line = info::raw_text_line_editor;
// The members of entry have the names readable and secret too; inside the rows these names mean
// the constants here. They make the last two columns legible, where bare true and false would be
// easy to confuse.
constexpr bool readable = true;
// Given to setting 11, the access password, but also to harmless options such as the beeps, so it
// says nothing about secrecy.
constexpr bool not_readable = false;
// Besides the settings with defaults declared above, this marks the GSM password and the access
// point password, 267 and 270. A new setting that holds a credential needs it as well, since
// nothing derives the mark from the name or the format.
constexpr bool secret = true;
// The opposite of secret. The name of the Wi-Fi access point, setting 269, is plain, while the
// password in the very next row is secret.
constexpr bool plain = false;

// Sorted by setting number.
// number, name, value type, table, row, field, format, size, bit, default, id,
// limit kind, minimum, maximum, editor, readable, secret
constexpr entry entries[] = {
    {0, "Номер ККТ в магазине", integer, 2, 1, 1, raw, 1, 0, "1", 402, in_range, 1, 255, number, readable, plain},
    {2, "Печатать названия секций", boolean, 2, 1, 15, bcd, 1, 0, "0", 403, in_range, 0, 1, check_box, not_readable, plain},
    {3, "Печатать необнуляемую сумму приходов и расходов", boolean, 2, 1, 18, raw, 1, 0, "0", 404, in_range, 0, 1, check_box, readable, plain},
    {4, "Производить инкассацию", boolean, 2, 1, 18, raw, 1, 2, "0", 405, in_range, 0, 1, check_box, readable, plain},
    {5, "Расширенный X-отчет и Z-отчет", boolean, 2, 1, 18, raw, 1, 3, "0", 406, in_range, 0, 1, check_box, not_readable, plain},
    {6, "Печатать информацию о количестве чеков за смену по типам операций", boolean, 2, 1, 18, raw, 1, 5, "0", 407, in_range, 0, 1, check_box, readable, plain},
    {7, "Автоматически печатать отчет по секциям перед X- и Z-отчетом", boolean, 2, 1, 18, raw, 1, 6, "0", 408, in_range, 0, 1, check_box, not_readable, plain},
    {8, "Яркость печати ЧЛ", integer, 2, 1, 19, bcd, 1, 0, "1", 409, in_range, 1, 15, number, not_readable, plain},
    {9, "Открывать ДЯ при закрытии чека", boolean, 2, 1, 20, bcd, 1, 0, "0", 410, in_range, 0, 1, check_box, readable, plain},
    {11, "Пароль доступа", string, 2, 1, 23, bcd, 2, 0, access_password_default, 411, free_text, 0, 4, text_line, not_readable, secret},
    {12, "Межстрочный интервал ЧЛ (в пикселях)", integer, 2, 1, 30, bcd, 1, 0, "0", 412, in_range, 0, 15, number, readable, plain},
    {13, "Шрифт ЧЛ", integer, 2, 1, 32, bcd, 1, 0, "1", 413, in_range, 1, 32, value_list, readable, plain},
    {14, "Количество печатаемых строк после чека на ЧЛ", integer, 2, 1, 36, bcd, 1, 0, "0", 414, in_range, 0, 20, value_list, readable, plain},
    {15, "Печатать разделители в суточных отчетах", boolean, 2, 1, 41, bcd, 1, 0, "0", 415, in_range, 0, 1, check_box, readable, plain},
    {16, "Печатать номер секции", integer, 2, 1, 42, bcd, 1, 0, "0", 416, list_index, 0, 99, value_list, not_readable, plain},
    {17, "Печатать необнуляемый итог на начало смены в Z-отчете", boolean, 2, 1, 46, raw, 1, 0, "0", 417, in_range, 0, 1, check_box, not_readable, plain},
    {18, "Печатать необнуляемый итог на начало смены в X-отчете", boolean, 2, 1, 46, raw, 1, 1, "0", 418, in_range, 0, 1, check_box, not_readable, plain},
    {19, "Печатать текст командой «Печать строки»", integer, 2, 1, 51, bcd, 1, 0, "0", 419, list_index, 0, 1, value_list, readable, plain},
    {20, "Режим перехода на летнее/зимнее время", integer, 2, 1, 52, bcd, 1, 0, "0", 420, in_range, 0, 99, text_line, not_readable, plain},
    {21, "Дата перехода на летнее время", integer, 2, 1, 53, bcd, 3, 0, "0", 421, in_range, 0, 999999, text_line, not_readable, plain},
    {22, "Дата перехода на зимнее время", integer, 2, 1, 54, bcd, 3, 0, "0", 422, in_range, 0, 999999, text_line, not_readable, plain},
    {23, "Количество символов в строке", integer, 2, 1, 55, bcd, 1, 0, "36", 423, in_range, 24, 48, number, readable, plain},
    {24, "Символ для разделителя", string, 2, 1, 59, raw, 1, 0, "-", 424, free_text, 0, 1, text_line, not_readable, plain},
    {25, "Проверять время", integer, 2, 1, 61, bcd, 1, 0, "0", 425, in_range, 0, 99, number, not_readable, plain},
    {26, "Смещение области печати слева", integer, 2, 1, 66, bcd, 1, 0, "0", 426, in_range, 0, 24, number, readable, plain},
    {27, "Печатать налоги в Х- и Z-отчете и при регистрации", integer, 2, 1, 75, bcd, 1, 0, "0", 427, list_index, 0, 1, value_list, readable, plain},
    {28, "Минимальная яркость термокомпенсации на ЧЛ", integer, 2, 1, 77, bcd, 1, 0, "0", 428, in_range, 0, 15, number, not_readable, plain},
    {29, "Печатать на ЧЛ документ готовности к работе", boolean, 2, 1, 83, raw, 1, 0, "0", 429, in_range, 0, 1, check_box, readable, plain},
    {30, "Печатать на ЧЛ клише в служебных сообщениях", boolean, 2, 1, 83, raw, 1, 1, "0", 430, in_range, 0, 1, check_box, readable, plain},
    {31, "Печатать на ЧЛ сообщение о вводе даты-времени", boolean, 2, 1, 83, raw, 1, 2, "0", 431, in_range, 0, 1, check_box, readable, plain},
    {32, "Протокол работы ККТ", integer, 2, 1, 85, raw, 1, 0, "0", 432, list_index, 0, 2, value_list, readable, plain},
    {33, "PIN-код для Bluetooth", string, 2, 1, bluetooth_pin_field, bcd, 4, 0, bluetooth_pin_default, 433, free_text, 0, 8, text_line, not_readable, secret},
    {34, "Уровень коррекции ошибок QR-кода", integer, 2, 1, 93, raw, 1, 0, "1", 434, in_range, 1, 4, value_list, readable, plain},
    {35, "Количество строк заголовка клише", integer, 2, 1, 94, bcd, 1, 0, "0", 435, in_range, 0, 99, value_list, readable, plain},
    {36, "Расстояние от ТПГ до отрезного ножа", integer, 2, 1, 95, raw, 1, 0, "0", 436, in_range, 0, 255, number, readable, plain},
    {37, "Звуковой сигнал при ошибке", boolean, 2, 1, 97, raw, 1, 0, "0", 437, in_range, 0, 1, check_box, not_readable, plain},
    {38, "Звуковой сигнал при окончании бумаги и открытии крышки", boolean, 2, 1, 97, raw, 1, 1, "0", 438, in_range, 0, 1, check_box, not_readable, plain},
    {39, "Звуковой сигнал при включении", boolean, 2, 1, 97, raw, 1, 2, "0", 439, in_range, 0, 1, check_box, not_readable, plain},
    {40, "Сохранять печатаемый документ в память", integer, 2, 1, 98, raw, 1, 0, "0", 440, list_index, 0, 2, value_list, not_readable, plain},
    {41, "Печатать нулевые налоги", boolean, 2, 1, 105, raw, 1, 0, "0", 441, in_range, 0, 1, check_box, readable, plain},
    {42, "Печать необнуляемой суммы возвратов приходов", boolean, 2, 1, 105, raw, 1, 1, "0", 442, in_range, 0, 1, check_box, readable, plain},
    {43, "Печать необнуляемой суммы возвратов расходов", boolean, 2, 1, 105, raw, 1, 2, "0", 443, in_range, 0, 1, check_box, readable, plain},
    {44, "Печатать количество отмененных чеков по типам", boolean, 2, 1, 105, raw, 1, 3, "0", 444, in_range, 0, 1, check_box, not_readable, plain},
    {45, "Не печатать блоки «приходы», «возвраты приходов», «расходы», «возвраты расходов»", boolean, 2, 1, 105, raw, 1, 4, "0", 445, in_range, 0, 1, check_box, readable, plain},
    {46, "Не печатать нулевые суммы", boolean, 2, 1, 105, raw, 1, 5, "0", 446, in_range, 0, 1, check_box, readable, plain},
    {47, "Печатать номер ККТ в магазине", boolean, 2, 1, 105, raw, 1, 7, "0", 447, in_range, 0, 1, check_box, readable, plain},
    {48, "Печатать реквизиты чека на аннулированных чеках", boolean, 2, 1, 106, raw, 1, 2, "0", 448, in_range, 0, 1, check_box, not_readable, plain},
    {49, "Получать IP-адреса от DHCP (Ethernet)", boolean, 2, 1, 107, raw, 1, 0, "0", 449, in_range, 0, 1, check_box, readable, plain},
    {50, "Система налогообложения по умолчанию", integer, 2, 1, 110, raw, 1, 0, "0", 450, list_index, 0, 6, value_list, readable, plain},
    {51, "Шаблон чека", integer, 2, 1, 111, raw, 1, 0, "0", 451, list_index, 0, 1, value_list, readable, plain},
    {52, "Признак способа расчета по умолчанию", integer, 2, 1, 113, bcd, 1, 0, "0", 452, list_index, 0, 7, value_list, readable, plain},
    {53, "Округлять сумму налога", integer, 2, 1, 114, raw, 1, 0, "0", 453, list_index, 0, 1, value_list, not_readable, plain},
    {55, "Пересчитывать суммы налогов после скидки на итог", boolean, 2, 1, 114, raw, 1, 2, "0", 454, in_range, 0, 1, check_box, not_readable, plain},
    {56, "Учет наличности", boolean, 2, 1, 115, raw, 1, 0, "0", 455, in_range, 0, 1, check_box, readable, plain},
    {57, "Печатать «Полный расчет» при выборе данного признака способа расчета", integer, 2, 1, 116, raw, 1, 0, "0", 456, list_index, 0, 1, value_list, readable, plain},
    {58, "Печатать признак предмета расчета", integer, 2, 1, 117, raw, 1, 0, "0", 457, list_index, 0, 1, value_list, readable, plain},
    {59, "Не печатать Z-отчет при закрытии смены", boolean, 2, 1, 118, raw, 1, 0, "0", 458, in_range, 0, 1, check_box, readable, plain},
    {60, "Печатать необнуляемые суммы по способам расчета прихода и возврата прихода", boolean, 2, 1, 118, raw, 1, 1, "0", 459, in_range, 0, 1, check_box, readable, plain},
    {61, "Печатать необнуляемые суммы по способам расчета расхода и возврата расхода", boolean, 2, 1, 118, raw, 1, 2, "0", 460, in_range, 0, 1, check_box, readable, plain},
    {62, "Не печатать клише автоматически при закрытии чека", boolean, 2, 1, 119, raw, 1, 0, "0", 461, in_range, 0, 1, check_box, readable, plain},
    {63, "Признак предмета расчета по умолчанию", integer, 2, 1, 120, raw, 1, 0, "0", 462, list_index, 0, 30, value_list, readable, plain},
    {65, "Не открывать ДЯ при отсутствии наличного способа расчета в чеке", boolean, 2, 1, 20, bcd, 1, 2, "0", 463, in_range, 0, 1, check_box, not_readable, plain},
    {66, "Отрезать чек после завершения документа", boolean, 2, 1, 24, raw, 1, 0, "0", 464, in_range, 0, 1, value_list, readable, plain},
    {67, "Запретить отрезку чеков", boolean, 2, 1, 24, raw, 1, 2, "0", 465, in_range, 0, 1, check_box, readable, plain},
    {68, "Запретить отрезку отчетов", boolean, 2, 1, 24, raw, 1, 3, "0", 466, in_range, 0, 1, check_box, readable, plain},
    {69, "Отрезать ЧЛ после печати клише командой «Печать клише»", boolean, 2, 1, 24, raw, 1, 4, "0", 467, in_range, 0, 1, check_box, readable, plain},
    {70, "MAC-адрес (Ethernet)", string, 2, 1, 87, raw, 6, 0, "00:00:00:00:00:00", 468, free_text, 0, 17, text_line, readable, plain},
    {71, "IP-адрес (Ethernet)", string, 2, 1, 88, raw, 4, 0, "192.168.1.100", 469, free_text, 0, 255, text_line, readable, plain},
    {72, "Маска подсети (Ethernet)", string, 2, 1, 89, raw, 4, 0, "255.255.255.0", 470, free_text, 0, 255, text_line, readable, plain},
    {73, "Шлюз по умолчанию (Ethernet)", string, 2, 1, 90, raw, 4, 0, "0.0.0.0", 471, free_text, 0, 255, text_line, readable, plain},
    {74, "IP-порт (Ethernet)", integer, 2, 1, 91, bcd, 2, 0, "5005", 472, in_range, 0, 9999, number, not_readable, plain},
    {75, "Расстояние от ножа отрезчика до гребенки", integer, 2, 1, 96, raw, 1, 0, "0", 473, in_range, 0, 255, number, readable, plain},
    {94, "Пароль кассира 1", string, 3, 1, 1, bcd, 4, 0, cashier_password_defaults[0], 1, free_text, 0, 8, text_line, readable, secret},
    {95, "Пароль кассира 2", string, 3, 2, 1, bcd, 4, 0, cashier_password_defaults[1], 1, free_text, 0, 8, text_line, readable, secret},
    {96, "Пароль кассира 3", string, 3, 3, 1, bcd, 4, 0, cashier_password_defaults[2], 1, free_text, 0, 8, text_line, readable, secret},
    {97, "Пароль кассира 4", string, 3, 4, 1, bcd, 4, 0, cashier_password_defaults[3], 1, free_text, 0, 8, text_line, readable, secret},
    {98, "Пароль кассира 5", string, 3, 5, 1, bcd, 4, 0, cashier_password_defaults[4], 1, free_text, 0, 8, text_line, readable, secret},
    {99, "Пароль кассира 6", string, 3, 6, 1, bcd, 4, 0, cashier_password_defaults[5], 1, free_text, 0, 8, text_line, readable, secret},
    {100, "Пароль кассира 7", string, 3, 7, 1, bcd, 4, 0, cashier_password_defaults[6], 1, free_text, 0, 8, text_line, readable, secret},
    {101, "Пароль кассира 8", string, 3, 8, 1, bcd, 4, 0, cashier_password_defaults[7], 1, free_text, 0, 8, text_line, readable, secret},
    {102, "Пароль кассира 9", string, 3, 9, 1, bcd, 4, 0, cashier_password_defaults[8], 1, free_text, 0, 8, text_line, readable, secret},
    {103, "Пароль кассира 10", string, 3, 10, 1, bcd, 4, 0, cashier_password_defaults[9], 1, free_text, 0, 8, text_line, readable, secret},
    {104, "Пароль кассира 11", string, 3, 11, 1, bcd, 4, 0, cashier_password_defaults[10], 1, free_text, 0, 8, text_line, readable, secret},
    {105, "Пароль кассира 12", string, 3, 12, 1, bcd, 4, 0, cashier_password_defaults[11], 1, free_text, 0, 8, text_line, readable, secret},
    {106, "Пароль кассира 13", string, 3, 13, 1, bcd, 4, 0, cashier_password_defaults[12], 1, free_text, 0, 8, text_line, readable, secret},
    {107, "Пароль кассира 14", string, 3, 14, 1, bcd, 4, 0, cashier_password_defaults[13], 1, free_text, 0, 8, text_line, readable, secret},
    {108, "Пароль кассира 15", string, 3, 15, 1, bcd, 4, 0, cashier_password_defaults[14], 1, free_text, 0, 8, text_line, readable, secret},
    {109, "Пароль кассира 16", string, 3, 16, 1, bcd, 4, 0, cashier_password_defaults[15], 1, free_text, 0, 8, text_line, readable, secret},
    {110, "Пароль кассира 17", string, 3, 17, 1, bcd, 4, 0, cashier_password_defaults[16], 1, free_text, 0, 8, text_line, readable, secret},
    {111, "Пароль кассира 18", string, 3, 18, 1, bcd, 4, 0, cashier_password_defaults[17], 1, free_text, 0, 8, text_line, readable, secret},
    {112, "Пароль кассира 19", string, 3, 19, 1, bcd, 4, 0, cashier_password_defaults[18], 1, free_text, 0, 8, text_line, readable, secret},
    {113, "Пароль кассира 20", string, 3, 20, 1, bcd, 4, 0, cashier_password_defaults[19], 1, free_text, 0, 8, text_line, readable, secret},
    {114, "Пароль кассира 21", string, 3, 21, 1, bcd, 4, 0, cashier_password_defaults[20], 1, free_text, 0, 8, text_line, readable, secret},
    {115, "Пароль кассира 22", string, 3, 22, 1, bcd, 4, 0, cashier_password_defaults[21], 1, free_text, 0, 8, text_line, readable, secret},
    {116, "Пароль кассира 23", string, 3, 23, 1, bcd, 4, 0, cashier_password_defaults[22], 1, free_text, 0, 8, text_line, readable, secret},
    {117, "Пароль кассира 24", string, 3, 24, 1, bcd, 4, 0, cashier_password_defaults[23], 1, free_text, 0, 8, text_line, readable, secret},
    {118, "Пароль кассира 25", string, 3, 25, 1, bcd, 4, 0, cashier_password_defaults[24], 1, free_text, 0, 8, text_line, readable, secret},
    {119, "Пароль кассира 26", string, 3, 26, 1, bcd, 4, 0, cashier_password_defaults[25], 1, free_text, 0, 8, text_line, readable, secret},
    {120, "Пароль кассира 27", string, 3, 27, 1, bcd, 4, 0, cashier_password_defaults[26], 1, free_text, 0, 8, text_line, readable, secret},
    {121, "Пароль кассира 28", string, 3, 28, 1, bcd, 4, 0, cashier_password_defaults[27], 1, free_text, 0, 8, text_line, readable, secret},
    {122, "Имя кассира 1", string, 3, 1, 2, text, 48, 0, "КАССИР 1", 1, free_text, 0, 48, text_line, readable, plain},
    {123, "Имя кассира 2", string, 3, 2, 2, text, 48, 0, "КАССИР 2", 1, free_text, 0, 48, text_line, readable, plain},
    {124, "Имя кассира 3", string, 3, 3, 2, text, 48, 0, "КАССИР 3", 1, free_text, 0, 48, text_line, readable, plain},
    {125, "Имя кассира 4", string, 3, 4, 2, text, 48, 0, "КАССИР 4", 1, free_text, 0, 48, text_line, readable, plain},
    {126, "Имя кассира 5", string, 3, 5, 2, text, 48, 0, "КАССИР 5", 1, free_text, 0, 48, text_line, readable, plain},
    {127, "Имя кассира 6", string, 3, 6, 2, text, 48, 0, "КАССИР 6", 1, free_text, 0, 48, text_line, readable, plain},
    {128, "Имя кассира 7", string, 3, 7, 2, text, 48, 0, "КАССИР 7", 1, free_text, 0, 48, text_line, readable, plain},
    {129, "Имя кассира 8", string, 3, 8, 2, text, 48, 0, "КАССИР 8", 1, free_text, 0, 48, text_line, readable, plain},
    {130, "Имя кассира 9", string, 3, 9, 2, text, 48, 0, "КАССИР 9", 1, free_text, 0, 48, text_line, readable, plain},
    {131, "Имя кассира 10", string, 3, 10, 2, text, 48, 0, "КАССИР 10", 1, free_text, 0, 48, text_line, readable, plain},
    {132, "Имя кассира 11", string, 3, 11, 2, text, 48, 0, "КАССИР 11", 1, free_text, 0, 48, text_line, readable, plain},
    {133, "Имя кассира 12", string, 3, 12, 2, text, 48, 0, "КАССИР 12", 1, free_text, 0, 48, text_line, readable, plain},
    {134, "Имя кассира 13", string, 3, 13, 2, text, 48, 0, "КАССИР 13", 1, free_text, 0, 48, text_line, readable, plain},
    {135, "Имя кассира 14", string, 3, 14, 2, text, 48, 0, "КАССИР 14", 1, free_text, 0, 48, text_line, readable, plain},
    {136, "Имя кассира 15", string, 3, 15, 2, text, 48, 0, "КАССИР 15", 1, free_text, 0, 48, text_line, readable, plain},
    {137, "Имя кассира 16", string, 3, 16, 2, text, 48, 0, "КАССИР 16", 1, free_text, 0, 48, text_line, readable, plain},
    {138, "Имя кассира 17", string, 3, 17, 2, text, 48, 0, "КАССИР 17", 1, free_text, 0, 48, text_line, readable, plain},
    {139, "Имя кассира 18", string, 3, 18, 2, text, 48, 0, "КАССИР 18", 1, free_text, 0, 48, text_line, readable, plain},
    {140, "Имя кассира 19", string, 3, 19, 2, text, 48, 0, "КАССИР 19", 1, free_text, 0, 48, text_line, readable, plain},
    {141, "Имя кассира 20", string, 3, 20, 2, text, 48, 0, "КАССИР 20", 1, free_text, 0, 48, text_line, readable, plain},
    {142, "Имя кассира 21", string, 3, 21, 2, text, 48, 0, "КАССИР 21", 1, free_text, 0, 48, text_line, readable, plain},
    {143, "Имя кассира 22", string, 3, 22, 2, text, 48, 0, "КАССИР 22", 1, free_text, 0, 48, text_line, readable, plain},
    {144, "Имя кассира 23", string, 3, 23, 2, text, 48, 0, "КАССИР 23", 1, free_text, 0, 48, text_line, readable, plain},
    {145, "Имя кассира 24", string, 3, 24, 2, text, 48, 0, "КАССИР 24", 1, free_text, 0, 48, text_line, readable, plain},
    {146, "Имя кассира 25", string, 3, 25, 2, text, 48, 0, "КАССИР 25", 1, free_text, 0, 48, text_line, readable, plain},
    {147, "Имя кассира 26", string, 3, 26, 2, text, 48, 0, "КАССИР 26", 1, free_text, 0, 48, text_line, readable, plain},
    {148, "Имя кассира 27", string, 3, 27, 2, text, 48, 0, "КАССИР 27", 1, free_text, 0, 48, text_line, readable, plain},
    {149, "Имя кассира 28", string, 3, 28, 2, text, 48, 0, "КАССИР 28", 1, free_text, 0, 48, text_line, readable, plain},
    {150, "ИНН кассира 1", string, 3, 1, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {151, "ИНН кассира 2", string, 3, 2, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {152, "ИНН кассира 3", string, 3, 3, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {153, "ИНН кассира 4", string, 3, 4, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {154, "ИНН кассира 5", string, 3, 5, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {155, "ИНН кассира 6", string, 3, 6, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {156, "ИНН кассира 7", string, 3, 7, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {157, "ИНН кассира 8", string, 3, 8, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {158, "ИНН кассира 9", string, 3, 9, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {159, "ИНН кассира 10", string, 3, 10, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {160, "ИНН кассира 11", string, 3, 11, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {161, "ИНН кассира 12", string, 3, 12, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {162, "ИНН кассира 13", string, 3, 13, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {163, "ИНН кассира 14", string, 3, 14, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {164, "ИНН кассира 15", string, 3, 15, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {165, "ИНН кассира 16", string, 3, 16, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {166, "ИНН кассира 17", string, 3, 17, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {167, "ИНН кассира 18", string, 3, 18, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {168, "ИНН кассира 19", string, 3, 19, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {169, "ИНН кассира 20", string, 3, 20, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {170, "ИНН кассира 21", string, 3, 21, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {171, "ИНН кассира 22", string, 3, 22, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {172, "ИНН кассира 23", string, 3, 23, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {173, "ИНН кассира 24", string, 3, 24, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {174, "ИНН кассира 25", string, 3, 25, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {175, "ИНН кассира 26", string, 3, 26, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {176, "ИНН кассира 27", string, 3, 27, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {177, "ИНН кассира 28", string, 3, 28, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {178, "Пароль администратора", string, 3, 29, 1, bcd, 4, 0, administrator_password_default, 1, free_text, 0, 8, text_line, readable, secret},
    {179, "Имя администратора", string, 3, 29, 2, text, 48, 0, "АДМИНИСТРАТОР", 1, free_text, 0, 48, text_line, readable, plain},
    {180, "ИНН администратора", string, 3, 29, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {181, "Пароль системного администратора", string, 3, 30, 1, bcd, 4, 0, system_administrator_password_default, 1, free_text, 0, 8, text_line, readable, secret},
    {182, "Имя системного администратора", string, 3, 30, 2, text, 48, 0, "СИС. АДМИНИСТРАТОР", 1, free_text, 0, 48, text_line, readable, plain},
    {183, "ИНН системного администратора", string, 3, 30, 3, inn_text, 12, 0, inn_default, 1, free_text, 0, 12, text_line, readable, plain},
    {184, "Строка клише 1", string, 6, 1, 1, text, 48, 0, cliche_first_line_default, 1, free_text, 0, 48, raw_text_line, readable, plain},
    {185, "Строка клише 2", string, 6, 2, 1, text, 48, 0, cliche_second_line_default, 1, free_text, 0, 48, raw_text_line, readable, plain},
    {186, "Строка клише 3", string, 6, 3, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {187, "Строка клише 4", string, 6, 4, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {188, "Строка клише 5", string, 6, 5, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {189, "Строка клише 6", string, 6, 6, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {190, "Строка клише 7", string, 6, 7, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {191, "Строка клише 8", string, 6, 8, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {192, "Строка клише 9", string, 6, 9, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {193, "Строка клише 10", string, 6, 10, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {194, "Строка клише 11", string, 6, 11, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {195, "Строка клише 12", string, 6, 12, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {196, "Строка клише 13", string, 6, 13, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {197, "Строка клише 14", string, 6, 14, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {198, "Строка клише 15", string, 6, 15, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {199, "Строка клише 16", string, 6, 16, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {200, "Строка клише 17", string, 6, 17, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {201, "Строка клише 18", string, 6, 18, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {202, "Строка клише 19", string, 6, 19, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {203, "Строка клише 20", string, 6, 20, 1, text, 48, 0, " ", 1, free_text, 0, 48, raw_text_line, readable, plain},
    {204, "Наименование секции 1", string, 7, 1, 1, text, 48, 0, "СЕКЦИЯ 1", 1, free_text, 0, 48, text_line, readable, plain},
    {205, "Наименование секции 2", string, 7, 2, 1, text, 48, 0, "СЕКЦИЯ 2", 1, free_text, 0, 48, text_line, readable, plain},
    {206, "Наименование секции 3", string, 7, 3, 1, text, 48, 0, "СЕКЦИЯ 3", 1, free_text, 0, 48, text_line, readable, plain},
    {207, "Наименование секции 4", string, 7, 4, 1, text, 48, 0, "СЕКЦИЯ 4", 1, free_text, 0, 48, text_line, readable, plain},
    {208, "Наименование секции 5", string, 7, 5, 1, text, 48, 0, "СЕКЦИЯ 5", 1, free_text, 0, 48, text_line, readable, plain},
    {209, "Наименование секции 6", string, 7, 6, 1, text, 48, 0, "СЕКЦИЯ 6", 1, free_text, 0, 48, text_line, readable, plain},
    {210, "Наименование секции 7", string, 7, 7, 1, text, 48, 0, "СЕКЦИЯ 7", 1, free_text, 0, 48, text_line, readable, plain},
    {211, "Наименование секции 8", string, 7, 8, 1, text, 48, 0, "СЕКЦИЯ 8", 1, free_text, 0, 48, text_line, readable, plain},
    {212, "Наименование секции 9", string, 7, 9, 1, text, 48, 0, "СЕКЦИЯ 9", 1, free_text, 0, 48, text_line, readable, plain},
    {213, "Наименование секции 10", string, 7, 10, 1, text, 48, 0, "СЕКЦИЯ 10", 1, free_text, 0, 48, text_line, readable, plain},
    {214, "Наименование секции 11", string, 7, 11, 1, text, 48, 0, "СЕКЦИЯ 11", 1, free_text, 0, 48, text_line, readable, plain},
    {215, "Наименование секции 12", string, 7, 12, 1, text, 48, 0, "СЕКЦИЯ 12", 1, free_text, 0, 48, text_line, readable, plain},
    {216, "Наименование секции 13", string, 7, 13, 1, text, 48, 0, "СЕКЦИЯ 13", 1, free_text, 0, 48, text_line, readable, plain},
    {217, "Наименование секции 14", string, 7, 14, 1, text, 48, 0, "СЕКЦИЯ 14", 1, free_text, 0, 48, text_line, readable, plain},
    {218, "Наименование секции 15", string, 7, 15, 1, text, 48, 0, "СЕКЦИЯ 15", 1, free_text, 0, 48, text_line, readable, plain},
    {219, "Наименование секции 16", string, 7, 16, 1, text, 48, 0, "СЕКЦИЯ 16", 1, free_text, 0, 48, text_line, readable, plain},
    {220, "Номер налога 1", integer, 7, 1, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {221, "Номер налога 2", integer, 7, 2, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {222, "Номер налога 3", integer, 7, 3, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {223, "Номер налога 4", integer, 7, 4, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {224, "Номер налога 5", integer, 7, 5, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {225, "Номер налога 6", integer, 7, 6, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {226, "Номер налога 7", integer, 7, 7, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {227, "Номер налога 8", integer, 7, 8, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {228, "Номер налога 9", integer, 7, 9, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {229, "Номер налога 10", integer, 7, 10, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {230, "Номер налога 11", integer, 7, 11, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {231, "Номер налога 12", integer, 7, 12, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {232, "Номер налога 13", integer, 7, 13, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {233, "Номер налога 14", integer, 7, 14, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {234, "Номер налога 15", integer, 7, 15, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {235, "Номер налога 16", integer, 7, 16, 2, bcd, 1, 0, "0", 1, in_range, 0, 99, number, readable, plain},
    {236, "Скорость ККТ", integer, 9, 1, 2, bcd, 1, 0, "0", 1, list_index, 0, 99, value_list, not_readable, plain},
    {238, "Скорость подключенного устройства", integer, 9, 2, 2, bcd, 1, 0, "0", 1, list_index, 0, 99, value_list, not_readable, plain},
    {239, "Канал обмена с ККТ", integer, 9, 4, 1, bcd, 1, 0, "0", 1, list_index, 0, 99, value_list, not_readable, plain},
    {240, "Наименование способа расчета 2", string, 12, 1, 1, text, 48, 0, "БЕЗНАЛИЧНЫМИ", 1, free_text, 0, 48, text_line, readable, plain},
    {241, "Наименование способа расчета 3", string, 12, 2, 1, text, 48, 0, "ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)", 1, free_text, 0, 48, text_line, readable, plain},
    {242, "Наименование способа расчета 4", string, 12, 3, 1, text, 48, 0, "ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)", 1, free_text, 0, 48, text_line, readable, plain},
    {243, "Наименование способа расчета 5", string, 12, 4, 1, text, 48, 0, "ИНАЯ ФОРМА ОПЛАТЫ", 1, free_text, 0, 48, text_line, readable, plain},
    {244, "Наименование способа расчета 6", string, 12, 5, 1, text, 48, 0, "ПЛАТ.КАРТОЙ", 1, free_text, 0, 48, text_line, readable, plain},
    {245, "Наименование способа расчета 7", string, 12, 6, 1, text, 48, 0, "ТАРОЙ", 1, free_text, 0, 48, text_line, readable, plain},
    {246, "Наименование способа расчета 8", string, 12, 7, 1, text, 48, 0, "КРЕДИТОМ", 1, free_text, 0, 48, text_line, readable, plain},
    {247, "Наименование способа расчета 9", string, 12, 8, 1, text, 48, 0, "ТИП 9", 1, free_text, 0, 48, text_line, readable, plain},
    {248, "Наименование способа расчета 10", string, 12, 9, 1, text, 48, 0, "ТИП 10", 1, free_text, 0, 48, text_line, readable, plain},
    {249, "Номер формы расчета 2", integer, 12, 1, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {250, "Номер формы расчета 3", integer, 12, 2, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {251, "Номер формы расчета 4", integer, 12, 3, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {252, "Номер формы расчета 5", integer, 12, 4, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {253, "Номер формы расчета 6", integer, 12, 5, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {254, "Номер формы расчета 7", integer, 12, 6, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {255, "Номер формы расчета 8", integer, 12, 7, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {256, "Номер формы расчета 9", integer, 12, 8, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {257, "Номер формы расчета 10", integer, 12, 9, 2, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {265, "Конфигурационная строка (GSM)", string, 17, 1, 1, text, 64, 0, "", 1, free_text, 0, 64, text_line, not_readable, plain},
    {266, "Имя пользователя (GSM)", string, 17, 2, 1, text, 64, 0, "", 1, free_text, 0, 64, text_line, not_readable, plain},
    {267, "Пароль (GSM)", string, 17, 3, 1, text, 64, 0, "", 1, free_text, 0, 64, text_line, not_readable, secret},
    {268, "Режим Wi-Fi", integer, 17, 4, 1, bcd, 64, 0, "0", 1, list_index, 0, 2147483647, value_list, not_readable, plain},
    {269, "Имя точки доступа для работы по Wi-Fi", string, 17, 5, 1, text, 64, 0, "", 1, free_text, 0, 64, text_line, not_readable, plain},
    {270, "Пароль доступа к точке доступа", string, 17, 6, 1, text, 64, 0, "", 1, free_text, 0, 64, text_line, not_readable, secret},
    {271, "Номер канала Wi-Fi в режиме точки доступа", integer, 17, 7, 1, bcd, 64, 0, "0", 1, in_range, 0, 2147483647, number, not_readable, plain},
    {272, "Тип шифрования Wi-Fi", integer, 17, 8, 1, bcd, 64, 0, "0", 1, list_index, 0, 2147483647, value_list, not_readable, plain},
    {273, "Адрес ОФД", string, 19, 1, 1, text, 64, 0, "0.0.0.0", 1, free_text, 0, 64, text_line, readable, plain},
    {274, "Порт ОФД", integer, 19, 1, 2, raw, 2, 0, "7777", 1, in_range, 0, 65535, number, readable, plain},
    {275, "DNS ОФД", string, 19, 1, 3, raw, 4, 0, "0.0.0.0", 1, free_text, 0, 255, text_line, readable, plain},
    {276, "Канал обмена с ОФД", integer, 19, 1, 4, raw, 1, 0, "0", 1, list_index, 0, 255, value_list, readable, plain},
    {277, "Адрес сайта ФНС", string, 19, 1, 8, text, 96, 0, "www.nalog.gov.ru", 1, free_text, 0, 96, text_line, not_readable, plain},
    {278, "Адрес личного кабинета", string, 19, 1, 9, text, 64, 0, "", 1, free_text, 0, 64, text_line, readable, plain},
    {279, "IP-порт личного кабинета", integer, 19, 1, 10, raw, 2, 0, "0", 1, in_range, 0, 65535, number, readable, plain},
    {280, "Интервал посылок диагностических сообщений, с.", integer, 19, 1, 11, raw, 2, 0, "0", 1, in_range, 0, 65535, number, readable, plain},
    {281, "Интервал ожидания квитанции ОФД (в мин.)", integer, 19, 1, 12, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {282, "Интервал опроса ФН при разрывах (в сек.)", integer, 19, 1, 13, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {283, "Код привязки пользователя", string, 19, 1, 14, text, 15, 0, binding_code_default, 1, free_text, 0, 15, text_line, readable, secret},
    {301, "Печатать на ЧЛ сообщение о полученном IP-адресе", boolean, 2, 1, 83, raw, 1, 3, "0", 474, in_range, 0, 1, check_box, readable, plain},
    {305, "Частота обмена с ФН, кбит/с", integer, 2, 1, 122, bcd, 2, 0, "0", 475, in_range, 0, 9999, number, not_readable, plain},
    {306, "Передавать необязательные реквизиты в ОФД", boolean, 2, 1, 125, raw, 1, 0, "0", 476, in_range, 0, 1, check_box, not_readable, plain},
    {307, "Ожидание инициализации ФН после включения, с.", integer, 2, 1, 126, raw, 1, 0, "0", 477, in_range, 0, 255, number, not_readable, plain},
    {308, "Ожидание обработки команды в ФН, с.", integer, 2, 1, 127, raw, 1, 0, "0", 478, in_range, 0, 255, number, not_readable, plain},
    {309, "Размер чека в байтах", integer, 2, 1, 128, raw, 4, 0, "0", 479, in_range, 0, 2147483647, number, not_readable, plain},
    {310, "Печатать пароль доступа к точке Wi-Fi", boolean, 2, 1, 137, raw, 1, 0, "0", 480, in_range, 0, 1, check_box, not_readable, plain},
    {311, "Блокировать ККТ при переполнении ЭЖ", integer, 2, 1, 138, raw, 1, 0, "0", 481, list_index, 0, 255, value_list, not_readable, plain},
    {312, "Работа со скидками", integer, 4, 1, 1, bcd, 1, 0, "0", 1, list_index, 0, 99, value_list, not_readable, plain},
    {313, "Работа с надбавками", integer, 4, 2, 1, bcd, 1, 0, "0", 1, list_index, 0, 99, value_list, not_readable, plain},
    {325, "Получение IP-адреса от DHCP (Wi-Fi)", boolean, 2, 1, 154, raw, 1, 0, "0", 482, in_range, 0, 1, check_box, not_readable, plain},
    {326, "IP-адрес (Wi-Fi)", string, 2, 1, 151, raw, 4, 0, "0.0.0.0", 483, free_text, 0, 255, text_line, not_readable, plain},
    {327, "Маска подсети (Wi-Fi)", string, 2, 1, 153, raw, 4, 0, "255.255.255.0", 484, free_text, 0, 255, text_line, not_readable, plain},
    {328, "Шлюз по умолчанию (Wi-Fi)", string, 2, 1, 152, raw, 4, 0, "0.0.0.0", 485, free_text, 0, 255, text_line, not_readable, plain},
    {330, "Шрифт реквизитов в чеке", integer, 2, 1, 142, bcd, 1, 0, "0", 486, in_range, 0, 99, number, not_readable, plain},
    {331, "Сопряжение по Bluetooth", integer, 2, 1, 146, raw, 1, 0, "0", 487, list_index, 0, 255, value_list, not_readable, plain},
    {332, "Печатать реквизит «Наименование ОФД»", boolean, 2, 1, 147, raw, 1, 1, "0", 488, in_range, 0, 1, check_box, readable, plain},
    {333, "Печатать реквизит «Адрес электронной почты отправителя»", boolean, 2, 1, 147, raw, 1, 0, "0", 489, in_range, 0, 1, check_box, readable, plain},
    {334, "Работа с ЭЖ", integer, 2, 1, 148, bcd, 1, 0, "0", 490, list_index, 0, 99, value_list, not_readable, plain},
    {345, "Печатать реквизит «ИНН поставщика»", boolean, 2, 1, 155, bcd, 1, 0, "0", 491, in_range, 0, 1, check_box, readable, plain},
    {1000, "Адрес ИСМ", string, 31, 1, 1, text, 64, 0, "0.0.0.0", 1, free_text, 0, 64, text_line, readable, plain},
    {1001, "Порт ИСМ", integer, 31, 1, 2, raw, 2, 0, "7777", 1, in_range, 0, 65535, number, readable, plain},
    {1002, "Адрес ОКП", string, 31, 1, 3, text, 64, 0, "0.0.0.0", 1, free_text, 0, 64, text_line, readable, plain},
    {1003, "Порт ОКП", integer, 31, 1, 4, raw, 2, 0, "7777", 1, in_range, 0, 65535, number, readable, plain},
    {1004, "Количество повторов при проверке КМ", integer, 31, 1, 5, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {1005, "Время открытия соединения при проверке КМ", integer, 31, 1, 6, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {1006, "Время ожидания ответа при проверке КМ", integer, 31, 1, 7, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {1007, "Время задержки перед повтором при проверке КМ", integer, 31, 1, 8, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
    {1008, "Время открытого соединения при проверке КМ", integer, 31, 1, 9, raw, 1, 0, "0", 1, in_range, 0, 255, number, not_readable, plain},
};

// Walks the neighbouring pairs while compiling. That is enough for the whole table, because if
// each number is greater than the one before it, the complete sequence ascends.
constexpr bool sorted_by_number() {
    // Starts at 1 since each step looks back at the previous row. With fewer than two rows the
    // loop would not run and the table would count as sorted.
    for (std::size_t i = 1; i < std::size(entries); ++i) {
        // The comparison also refuses equal numbers. The pair 283 and 301 passes despite the gap,
        // whereas a second row 283 would fail; without this, the search would return the first of
        // the two and the other would never be seen.
        if (entries[i - 1].number >= entries[i].number) {
            return false;
        }
    }
    return true;
}
// Turns a misplaced row into a build error. Without it, bisection would silently miss some
// settings and they would look unknown at run time.
static_assert(sorted_by_number(), "the lookup needs the entries in ascending order");
// Catches a row lost or doubled during editing, which the order check alone cannot do for a lost
// one. A deliberate addition has to raise this number along with the table.
static_assert(std::size(entries) == 283, "the register has 283 known settings");

}  // namespace

// Returns the description by value, so the caller owns the result and may change it without
// touching the table. An unknown number is no error: the caller then receives a
// device_setting_info as its own defaults leave it.
device_setting_info find_device_setting_info(std::uint16_t number) {
    device_setting_info result;
    // Finds the first entry whose number is not below the wanted one, in about nine comparisons
    // for 283 rows. For 75 that is the entry itself; for 76 it is the entry 94, the next known
    // setting; for 2000 it is the end of the table.
    const auto* it = std::lower_bound(
        std::begin(entries), std::end(entries), number,
        [](const entry& e, std::uint16_t n) { return e.number < n; });
    // Both outcomes of a miss are handled here. The end test has to come first, because the end
    // position has no entry to read. The comparison of numbers then rejects a neighbour, so a
    // search for 76 does not return the description of 94.
    if (it == std::end(entries) || it->number != number) {
        return result;
    }
    // The one field that is decoded on the way out; the remaining ones are assigned as they stand
    // in the row. The setting number is not copied, so a caller that needs it later has to keep
    // it.
    result.name = QString::fromUtf8(it->name);
    result.value_type = it->value_type;
    // The next lines carry the full address of the value. For setting 47 that is table 2, row 1,
    // field 105 and bit 7, in one raw byte that it shares with settings 41 to 46.
    result.table = it->table;
    result.row = it->row;
    result.field = it->field;
    result.format = it->format;
    result.size = it->size;
    result.bit = it->bit;
    // Handed over in its text form without regard to value_type or format. A caller that wants to
    // store the default has to convert it first, for example "7777" into the two raw bytes of a
    // port.
    result.default_value = it->default_value;
    // Outside table 2 this is 1 for each entry, so a caller cannot use it to find its way back to
    // the setting.
    result.id = it->id;
    // The limits are passed on but not applied. Checking an entered value against them is left to
    // the caller.
    result.limit_kind = it->limit_kind;
    result.minimum = it->minimum;
    result.maximum = it->maximum;
    // Names the kind of control, but for a list it brings no choices along; the caller has to
    // obtain those elsewhere.
    result.editor = it->editor;
    result.readable = it->readable;
    // The mark travels with the description, and default_value is filled in for secret settings as
    // well. A caller that logs or displays a description has to test this first, because the
    // lookup hides nothing.
    result.secret = it->secret;
    return result;
}

}  // namespace ts::driver
