/*
 * Builds two fixed tables for the register settings tree: which setting numbers stand in which
 * group, and which values a list setting may take. The small builders work out the long, regular
 * runs of numbers, and two accessors build each table on first use and then hand out references to
 * it. The setting number joins the tables: a number taken from a group is the key to look up its
 * choices. Every key of the choice table also stands in one of the groups, so a new list needs its
 * setting placed in a group to be reached that way.
 */
#include "dialogs/settings_tree_layout.h"

#include <map>

namespace ts::driver::dialogs {
namespace {

// Interleaves two runs of nine so that the two settings with the same k stand next to each other:
// k = 2 gives 240 and 249, k = 10 gives 248 and 257. The second of each pair is the one that
// make_lists() gives the payment forms, so the two loops must keep covering the same numbers.
std::vector<int> payments() {
  std::vector<int> out;
  for (int k = 2; k <= 10; ++k) {
    out.push_back(238 + k);
    out.push_back(247 + k);
  }
  return out;
}

// Puts three settings together for each k from 1 to 28: k = 1 gives 122, 94 and 150, k = 28 gives
// 149, 121 and 177. The three runs meet without overlapping and cover 94 to 177.
std::vector<int> users() {
  std::vector<int> out;
  for (int k = 1; k <= 28; ++k) {
    out.push_back(121 + k);
    out.push_back(93 + k);
    out.push_back(149 + k);
  }
  // These six follow the last triple and are deliberately not in numeric order: 179 comes before
  // 178, and 182 before 181. Sorting them would change the display order.
  for (int n : {179, 178, 180, 182, 181, 183}) out.push_back(n);
  return out;
}

// Six separate settings come first, then the unbroken run 184 to 203.
std::vector<int> cliche() {
  std::vector<int> out = {14, 35, 36, 62, 69, 75};
  for (int k = 1; k <= 20; ++k) out.push_back(183 + k);
  return out;
}

// Pairs two runs of sixteen: k = 1 gives 204 and 220, k = 16 gives 219 and 235.
std::vector<int> sections() {
  std::vector<int> out;
  for (int k = 1; k <= 16; ++k) {
    out.push_back(203 + k);
    out.push_back(219 + k);
  }
  return out;
}

// The order of the entries and of the numbers inside them is the display order. Group numbers have
// gaps (3 is followed by 5, 10 by 15), so a group's number is not its index in the vector. No
// setting stands in two groups.
std::vector<settings_group> make_groups() {
  return {
      {1, QStringLiteral("Основные"), {0, 4, 9, 32, 50, 52, 56, 63, 66, 67, 68}},
      {2, QStringLiteral("Канал связи"), {49, 71, 72, 73}},
      {3, QStringLiteral("Оплаты"), payments()},
      {5, QStringLiteral("Печать"), {19, 34, 47, 57, 58, 332, 333, 345}},
      {6, QStringLiteral("Настройки отчетов"), {6, 15, 27, 3, 41, 42, 43, 45, 46, 59, 60, 61}},
      {7, QStringLiteral("Шрифт"), {51, 12, 13, 23, 26}},
      {8, QStringLiteral("Пользователи и пароли"), users()},
      {9, QStringLiteral("Клише"), cliche()},
      {10, QStringLiteral("Служебные документы"), {29, 30, 31, 301}},
      {15, QStringLiteral("ОФД"), {273, 274, 275, 276}},
      {18, QStringLiteral("Секции"), sections()},
      {19, QStringLiteral("Диагностика"), {278, 279, 280, 283}},
      {26, QStringLiteral("Работа с КМ"), {1000, 1001, 1002, 1003}},
  };
}

// Both ends are included and the text is the value itself: numbered(1, 4) gives four choices, "1"
// to "4". A first above last gives an empty list.
std::vector<list_choice> numbered(int first, int last) {
  std::vector<list_choice> out;
  for (int v = first; v <= last; ++v) out.push_back({v, QString::number(v)});
  return out;
}

// Keyed by setting number. The stored value is written out beside each text because it often
// differs from the position in the list: setting 50 goes from 4 to 16, setting 58 has no 2, and
// setting 63 jumps from 27 to 30.
std::map<int, std::vector<list_choice>> make_lists() {
  const std::vector<list_choice> print_or_not = {{0, QStringLiteral("Не печатать")}, {1, QStringLiteral("Печатать")}};
  const std::vector<list_choice> payment_forms = {{2, QStringLiteral("Безналичными")},
                                                  {3, QStringLiteral("Предварительная оплата (аванс)")},
                                                  {4, QStringLiteral("Последующая оплата (кредит)")},
                                                  {5, QStringLiteral("Иная форма оплаты (встречное предоставление)")}};
  std::map<int, std::vector<list_choice>> lists = {
      {13, {{1, QStringLiteral("1")}, {2, QStringLiteral("2")}, {7, QStringLiteral("7")}}},
      {14, numbered(0, 20)},
      {35, numbered(0, 20)},
      {19, print_or_not},
      {27, print_or_not},
      {57, print_or_not},
      {32, {{2, QStringLiteral("ЛИРАК 1.0")}}},
      {34, numbered(1, 4)},
      {50,
       {{0, QStringLiteral("Не выбрана")},
        {1, QStringLiteral("Традиционная СНО")},
        {2, QStringLiteral("Упрощенная СНО (Доход)")},
        {4, QStringLiteral("Упрощенная СНО (Доход минус Расход)")},
        {16, QStringLiteral("Единый сельскохозяйственный налог")},
        {32, QStringLiteral("Патентная система налогообложения")}}},
      {51,
       {{1, QStringLiteral("Универсальный(-/-)")},
        {2, QStringLiteral("Короткий 80мм(64 симв./шр.7)")},
        {3, QStringLiteral("Короткий 57мм(46 симв./шр.7)")},
        {4, QStringLiteral("Стандартный 80мм(48 симв./шр.2)")},
        {5, QStringLiteral("Стандартный 57мм(34 симв./шр.2)")},
        {6, QStringLiteral("Крупный 80мм(32 симв./шр.1)")},
        {7, QStringLiteral("Короткий 57мм(42 симв./шр.7)")},
        {8, QStringLiteral("Стандартный 57мм(32 симв./шр.2)")}}},
      {52,
       {{1, QStringLiteral("Предоплата 100%")},
        {2, QStringLiteral("Предоплата")},
        {3, QStringLiteral("Аванс")},
        {4, QStringLiteral("Полный расчет")},
        {5, QStringLiteral("Частичный расчет и кредит")},
        {6, QStringLiteral("Передача в кредит")},
        {7, QStringLiteral("Оплата кредита")}}},
      {58,
       {{0, QStringLiteral("Не печатать")},
        {1, QStringLiteral("Печатать полное наименование")},
        {3, QStringLiteral("Печатать краткое наименование")}}},
      {63,
       {{1, QStringLiteral("Товар")},
        {2, QStringLiteral("Подакцизный товар")},
        {3, QStringLiteral("Работа")},
        {4, QStringLiteral("Услуги")},
        {5, QStringLiteral("Ставка азартной игры")},
        {6, QStringLiteral("Выигрыш азартной игры")},
        {7, QStringLiteral("Лотерейный билет")},
        {8, QStringLiteral("Выигрыш лотереи")},
        {9, QStringLiteral("Предоставление РИД")},
        {10, QStringLiteral("Платеж")},
        {11, QStringLiteral("Агентское вознаграждение")},
        {12, QStringLiteral("Выплата")},
        {13, QStringLiteral("Иной предмет расчета")},
        {14, QStringLiteral("Имущественное право")},
        {15, QStringLiteral("Внереализационный доход")},
        {16, QStringLiteral("Иные платежы и взносы")},
        {17, QStringLiteral("Торговый сбор")},
        {18, QStringLiteral("Курортный сбор")},
        {19, QStringLiteral("Залог")},
        {20, QStringLiteral("Расход")},
        {21, QStringLiteral("Взносы на ОПС ИП")},
        {22, QStringLiteral("Взносы на ОПС")},
        {23, QStringLiteral("Взносы на ОМС ИП")},
        {24, QStringLiteral("Взносы на ОМС")},
        {25, QStringLiteral("Взносы на ОСС")},
        {26, QStringLiteral("Платеж казино")},
        {27, QStringLiteral("Выдача денежных средств")},
        {30, QStringLiteral("АТНМ")},
        {31, QStringLiteral("АТМ")},
        {32, QStringLiteral("ТНМ")},
        {33, QStringLiteral("ТМ")}}},
      {66, {{0, QStringLiteral("Не отрезать")}, {1, QStringLiteral("Полностью")}}},
      {276, {{2, QStringLiteral("Ethernet")}, {5, QStringLiteral("EthernetOverTransport")}}},
  };
  // The second setting of each pair from payments(), 249 to 257, gets its own copy of the same
  // four forms.
  for (int n = 249; n <= 257; ++n) lists[n] = payment_forms;
  return lists;
}

}  // namespace

// Built once, on the first call, and kept until the process ends, so callers may hold on to the
// reference.
const std::vector<settings_group>& settings_groups() {
  static const std::vector<settings_group> groups = make_groups();
  return groups;
}

// Uses find() because the map is const and an unknown number must not add an entry. Such a number
// gets the shared empty vector, so the reference is valid in either case.
const std::vector<list_choice>& list_choices(int setting) {
  static const std::map<int, std::vector<list_choice>> lists = make_lists();
  static const std::vector<list_choice> none;
  const auto it = lists.find(setting);
  return it == lists.end() ? none : it->second;
}

}  // namespace ts::driver::dialogs
