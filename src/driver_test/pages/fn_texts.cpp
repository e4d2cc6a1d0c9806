/*
 * Turns the parameters left in kvit by a finished FN query into the text for the answer box.
 * fn_answer_text wraps kvit in an answer_values reader and picks the layout by query type, handing
 * the longer ones to helpers; nothing here sends a command, so the query must have succeeded and
 * its parameters must still be in place. No template goes past marker %9: longer texts are built
 * from the tail up, each part passed as the last argument of the one before it. Marking errors
 * take a separate path, read_ism_errors and then ism_errors_text, because another query runs
 * between the two.
 */
#include "pages/fn_texts.h"

#include <QDateTime>
#include <cmath>
#include <map>

#include "dictionary/ffd_tags.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/answer_values.h"
#include "pages/page_dialogs.h"

namespace ts::driver_test::ui {

namespace {

using answer = answer_values;

// Lists the names of the bits set in `value`. Zero gives "Нет" on the label's own line; otherwise
// the list starts on a new line, and each name brings its own tab and line end. With the taxation
// names, 5 (bits 0 and 2) gives the first and third entries. A set bit without a name adds
// nothing, so 8 gives only the line break. The result always ends in a line break, which is why
// the templates put none after it.
QString bit_list(unsigned value, const std::initializer_list<std::pair<int, const char*>>& bits) {
  if (value == 0) return QStringLiteral("Нет\n");
  QString list = QStringLiteral("\n");
  for (const auto& [bit, name] : bits)
    if ((value >> bit) & 1U) list += QString::fromUtf8(name);
  return list;
}

// A tag value by its dictionary type: with the type's words (type 0) or without (type 14). A
// type the table does not hold is shown as bytes.
QString tag_value(answer& a, int tag_number, bool with_words) {
  using reader = QString (*)(answer&);
  // Each row pairs a dictionary type with its labelled template and the reader that fetches the
  // value in that form. The lambdas capture nothing, which is what lets them convert to the plain
  // function pointer `reader`.
  static const struct {
    int type;
    const char* words;
    reader value;
  } forms[] = {
      {ts::driver::tag_type_stlv, "STLV: [%1]\n", [](answer& v) { return v.hex(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_string, "Строка: %1\n", [](answer& v) { return v.text(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_array, "Массив байт: [%1]\n", [](answer& v) { return v.hex(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_fvln, "Дробное: %1\n", [](answer& v) { return v.decimal(LIBKVIT_PARAM_TAG_VALUE, 3); }},
      {ts::driver::tag_type_bits, "Регистр флагов: %1\n",
       [](answer& v) { return v.unsigned_number(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_byte, "Байт: %1\n", [](answer& v) { return v.hex(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_vln, "Дробное: %1\n", [](answer& v) { return v.decimal(LIBKVIT_PARAM_TAG_VALUE, 2); }},
      {ts::driver::tag_type_uint_16, "Целое: %1\n",
       [](answer& v) { return v.unsigned_number(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_uint_32, "Целое: %1\n",
       [](answer& v) { return v.unsigned_number(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_unix_time, "Дата и время: %1\n",
       [](answer& v) { return v.date_time(LIBKVIT_PARAM_TAG_VALUE); }},
      {ts::driver::tag_type_bool, "Логическое: %1\n",
       [](answer& v) { return v.flag(LIBKVIT_PARAM_TAG_VALUE) ? QStringLiteral("1") : QStringLiteral("0"); }},
  };
  // The type comes from the dictionary, not from the driver's answer. The number is narrowed to 16
  // bits for the lookup, so 66536 would be looked up as 1000.
  const int type = ts::driver::ffd_tag_info(static_cast<std::uint16_t>(tag_number)).type;
  // Index 2 is the byte array form, the fallback for types without a row. Rows inserted above it
  // would silently change the fallback, so new ones belong at the end.
  const auto* form = &forms[2];
  for (const auto& f : forms)
    if (f.type == type) form = &f;
  const QString value = form->value(a);
  return with_words ? QString::fromUtf8(form->words).arg(value) : value;
}

// The first six lines are bits 0 to 5 of one status word, while the queue details below them are
// parameters of their own. A status of 3, for example, gives "да" for the connection and for the
// waiting message, and "нет" for the other four.
QString exchange_status(answer& a) {
  const unsigned status = static_cast<unsigned>(a.integer(LIBKVIT_PARAM_OFD_EXCHANGE_STATUS));
  const auto bit = [status](int n) { return ((status >> n) & 1U) ? QStringLiteral("да") : QStringLiteral("нет"); };
  const QString read = a.yes_no(LIBKVIT_PARAM_OFD_MESSAGE_READ);
  const int count = a.integer(LIBKVIT_PARAM_DOCUMENTS_COUNT);
  const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  // With nothing waiting there is no first unsent document, so its date is not read and a
  // placeholder is shown. The document number is still printed as it came.
  const QString date = count == 0 ? QStringLiteral("<Не определено>") : a.date_time(LIBKVIT_PARAM_DATE_TIME);
  // The four queue lines are filled first and go into the main template as one argument. The
  // multi-argument arg() replaces all its markers in a single pass, so a percent sign inside
  // inserted text is not taken for a marker.
  const QString tail = QStringLiteral(
                           "Производится чтение сообщения для ОФД:              %1\nНепереданных документов:          "
                           "                  %2\nНомер первого непереданного документа:              %3\nДата и "
                           "время первого непереданного документа:       %4\n")
                           .arg(read, QString::number(count), number, date);
  return QStringLiteral(
             "Статус информационного обмена с ОФД:\nТранспортное соединение установлено:                %1\nEсть "
             "сообщение для передачи в ОФД:                  %2\nОжидание ответного сообщения (квитанции) от ОФД:    "
             "%3\nEсть команда от ОФД:                                %4\nИзменились настройки соединения с ОФД:      "
             "        %5\nОжидание ответа на команду от ОФД:                  %6\n\n%7")
      .arg(bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), tail);
}

// Builds the identity block and, under it, the warnings. The warning lines come from separate
// yes/no parameters; the flags number is only printed in hexadecimal in their heading and is not
// decoded here.
QString fn_info(answer& a) {
  const QString serial = a.text(LIBKVIT_PARAM_SERIAL_NUMBER);
  const QString version = a.text(LIBKVIT_PARAM_FN_VERSION);
  // Only 0 is reported as the debug version; any other value counts as serial.
  const QString kind =
      a.integer(LIBKVIT_PARAM_FN_TYPE) == 0 ? QStringLiteral("отладочная версия") : QStringLiteral("серийная версия.");
  static const std::map<int, const char*> state_names = {{0, "настройка ФН"},
                                                         {1, "готовность к активизации"},
                                                         {3, "фискальный режим ФН"},
                                                         {7, "постфискальный режим"},
                                                         {15, "доступ к архиву ФН"}};
  // The state codes have gaps, hence a map and not a list indexed by code. A code outside it, such
  // as 2, leaves the state blank while the rest of the text is still shown.
  const auto found = state_names.find(a.integer(LIBKVIT_PARAM_FN_STATE));
  const QString state = found != state_names.end() ? QString::fromUtf8(found->second) : QString();
  // Printed without leading zeros or a prefix, with the "h" coming from the template: 20 is shown
  // as "14h".
  const QString flags = QString::number(static_cast<unsigned>(a.integer(LIBKVIT_PARAM_FN_FLAGS)), 16);
  const QString replacement = a.yes_no(LIBKVIT_PARAM_FN_NEED_REPLACEMENT);
  const QString exhausted = a.yes_no(LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED);
  const QString overflow = a.yes_no(LIBKVIT_PARAM_FN_MEMORY_OVERFLOW);
  const QString timeout = a.yes_no(LIBKVIT_PARAM_FN_OFD_TIMEOUT);
  const QString critical = a.yes_no(LIBKVIT_PARAM_FN_CRITICAL_ERROR);
  const QString execution = a.text(LIBKVIT_PARAM_FN_EXECUTION);
  const QString okp = a.yes_no(LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI);
  const QString warnings =
      QStringLiteral(
          "Флаги предупреждений (%1h):\nТребуется срочная замена ФН:            %2\nИсчерпан ресурс ФН:              "
          "       %3\nПамять ФН переполнена:                  %4\nПревышено время ожидания ответа от ОФД: %5\nКритич"
          "еская ошибка ФН:                  %6\nФН содержит URI сервера ОКП:            %7\n")
          .arg(flags, replacement, exhausted, overflow, timeout, critical, okp);
  return QStringLiteral(
             "Серийный номер:                         %1\nВерсия:                                 %2\nТип ФН:        "
             "                         %3\nСостояние ФН:                           %4\nИсполнение ФН:               "
             "           %5\n\n%6")
      .arg(serial, version, kind, state, execution, warnings);
}

// Lays out 27 values of the registration. Plain numbers such as 1017 are requisite tags used
// directly as parameter ids; the activity flags have named driver parameters instead. The text is
// nested four deep, t4 in t3 in t2 in the returned template, with eight values of its own at each
// of the outer three levels and three in t4. A new line therefore has to go into a level with a
// free marker, or into a new level.
QString registration_data(answer& a) {
  const QString t1017 = a.text(1017), t1037 = a.text(1037), t1048 = a.text(1048), t1009 = a.text(1009),
                t1187 = a.text(1187), t1117 = a.text(1117), t1018 = a.text(1018);
  const QString f1002 = a.Yes_No(1002), f1221 = a.Yes_No(1221), f1110 = a.Yes_No(1110), f1056 = a.Yes_No(1056),
                f1001 = a.Yes_No(1001), f1108 = a.Yes_No(1108), f1207 = a.Yes_No(1207), f1109 = a.Yes_No(1109),
                f1193 = a.Yes_No(1193), f1126 = a.Yes_No(1126);
  const unsigned taxation = static_cast<unsigned>(a.integer(1062));
  const unsigned agents = static_cast<unsigned>(a.integer(1057));
  const QString site = a.text(1060);
  // The version arrives as a code and is shown by its name, unlike the taxation and agent values,
  // which are bit masks.
  const QString ffd = FfdVersion::from_code(static_cast<unsigned>(a.integer(1209))).name();
  const QString marked = a.Yes_No(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS);
  const QString insurance = a.Yes_No(LIBKVIT_PARAM_INSURANCE_ACTIVITY);
  const QString pawn = a.Yes_No(LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY);
  const QString vending = a.Yes_No(LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY);
  const QString catering = a.Yes_No(LIBKVIT_PARAM_CATERING_ACTIVITY);
  const QString wholesale = a.Yes_No(LIBKVIT_PARAM_WHOLESALE_ACTIVITY);

  // Bit 3 has no name in this table, so the numbering steps from 2 to 4. The numbers are bit
  // positions, not list positions, and must not be closed up.
  const QString taxation_list = bit_list(taxation, {{0, "\t - Общая \n"},
                                                    {1, "\t - Упрощенная доход \n"},
                                                    {2, "\t - Упрощенная доход минус расход\n"},
                                                    {4, "\t - Единый сельскохозяйственный налог\n"},
                                                    {5, "\t - Патентная система налогооблажения\n"}});
  const QString agent_list = bit_list(agents, {{0, "\t - Банк. пл. агент \n"},
                                               {1, "\t - Банк. пл. субагент \n"},
                                               {2, "\t - Пл. агент\n"},
                                               {3, "\t - Пл. субагент\n"},
                                               {4, "\t - Поверенный\n"},
                                               {5, "\t - Комиссионер\n"},
                                               {6, "\t - Агент\n"}});
  const QString t4 = QStringLiteral(
                         "Признак применения с автоматическим устройством: %1\nПризнак применения в общественном "
                         "питании:       %2\nПризнак применения в оптовой торговле:           %3\n")
                         .arg(vending, catering, wholesale);
  // The argument order follows the labels, not the order of reading: the pawn shop flag comes
  // before the insurance one. The two lists stand without a line break after their markers because
  // bit_list supplies it.
  const QString t3 =
      QStringLiteral(
          "Признак проведения лотерей:                      %1\nСистемы налогообложения:                         "
          "%2Признак агента:                                  %3Адрес сайта ФНС:                                 "
          "%4\nВерсия ФФД:                                      %5\nПризнак торговли маркированными товарами:        "
          "%6\nПризнак осуществления ломбардной деятельности:   %7\nПризнак осуществления страховой деятельности:    "
          "%8\n%9\n")
          .arg(f1126, taxation_list, agent_list, site, ffd, marked, pawn, insurance, t4);
  // Ends in %9 with no line break, since t3 already closes its last line.
  const QString t2 =
      QStringLiteral(
          "Признак установки принтера в автомате:           %1\nПризнак АС БСО:                                  "
          "%2\nПризнак шифрования:                              %3\nПризнак автоматического режима:                  "
          "%4\nПризнак ККТ для расчетов в сети Интернет:        %5\nПризнак подакцизного товара:                     "
          "%6\nПризнак расчетов за услуги:                      %7\nПризнак проведения азартных игр:                 "
          "%8\n%9")
          .arg(f1221, f1110, f1056, f1001, f1108, f1207, f1109, f1193, t3);
  return QStringLiteral(
             "ИНН ОФД:                                         %1\nРегистрационный номер устройства:                "
             "%2\nНазвание организации:                            %3\nАдрес расчетов:                                 "
             " "
             "%4\nАдрес места расчетов:                            %5\nE-mail организации:                             "
             " "
             "%6\nИНН организации:                                 %7\nПризнак автономного режима:                     "
             " "
             "%8\n%9\n")
      .arg(t1017, t1037, t1048, t1009, t1187, t1117, t1018, f1002, t2);
}

// The lines every document text of type 13 starts with after its title.
const char* const document_head =
    "Тип документа:                            %1\nФлаг наличия подтверждения ОФД:           %2\nДата и время "
    "документа:                   %3\n";

// Describes an archived document, with the layout chosen by its type code. The values common to
// the layouts are read first, and each case then reads only the requisites its own type has. Types
// 1 and 11 place the common lines in a template of their own; the other cases start with a title
// and `head`.
QString document_by_number(answer& a) {
  const int type = a.integer(LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
  const QString type_text = QString::number(type);
  const QString ticket = a.Yes_No(LIBKVIT_PARAM_HAS_OFD_TICKET);
  const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
  const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  // An operator's confirmation (type 7) carries its sign in requisite 1078 as bytes, read in its
  // own case, so the usual fiscal sign parameter is not read for it.
  const QString sign = type == 7 ? QString() : a.text(LIBKVIT_PARAM_FISCAL_SIGN);
  const QString head = QString::fromUtf8(document_head).arg(type_text, ticket, date);
  const QString number_and_sign = QStringLiteral(
                                      "Номер ФД:                                 %1\nФискальный признак:            "
                                      "           %2\n")
                                      .arg(number, sign);
  switch (type) {
    case 1:
    // Registration and re-registration share one layout. They differ in the title and in the
    // reason codes, which are read only for type 11.
    case 11: {
      const QString inn = a.text(1018), reg = a.text(1037), ofd = a.text(1017);
      // Shown as the bare number here, while registration_data spells the same requisite out as a
      // list of names.
      const QString taxation = a.number(1062);
      const QString f1001 = a.Yes_No(1001), f1002 = a.Yes_No(1002), f1056 = a.Yes_No(1056), f1108 = a.Yes_No(1108),
                    f1109 = a.Yes_No(1109), f1110 = a.Yes_No(1110), f1126 = a.Yes_No(1126), f1193 = a.Yes_No(1193),
                    f1207 = a.Yes_No(1207), f1221 = a.Yes_No(1221);
      // For a first registration this is an empty string, so t4 has just a blank line after the
      // operator's INN. For a re-registration the reasons line comes before that blank line.
      const QString reasons =
          type == 11 ? QStringLiteral("Коды причин перерегистрации:              %1\n").arg(a.number(1205)) : QString();
      const QString t4 = QStringLiteral("ИНН ОФД:                                  %1\n%2\n").arg(ofd, reasons);
      const QString t3 = QStringLiteral(
                             "Признак проведения лотерей:               %1\nПризнак проведения азартных игр:          "
                             "%2\nПризнак подакцизного товара:              %3\nПризнак установки принтера в автомате:"
                             "    %4\n")
                             .arg(f1126, f1193, f1207, f1221);
      // %8 and %9 stand side by side because t3 and t4 each end their own last line.
      const QString t2 =
          QStringLiteral(
              "Системы налогообложения:                  %1\nПризнак шифрования:                       "
              "%2\nПризнак автономного режима:               %3\nПризнак автоматического режима:         "
              "  %4\nПризнак расчетов за услуги:               %5\nПризнак АС БСО:                       "
              "    %6\nПризнак ККТ для расчетов в сети Интернет: %7\n%8%9")
              .arg(taxation, f1056, f1002, f1001, f1109, f1110, f1108, t3, t4);
      const QString title =
          type == 1 ? QStringLiteral("Отчет о регистрации") : QStringLiteral("Отчет о перерегистрации");
      return QStringLiteral(
                 "%1\nТип документа:                            %2\nФлаг наличия подтверждения ОФД:           %3\nДа"
                 "та и время документа:                   %4\nНомер ФД:                                 %5\nФискальны"
                 "й признак:                       %6\nИНН Организации:                          %7\nРегистрационный "
                 "номер ККТ:                %8\n%9")
          .arg(title, type_text, ticket, date, number, sign, inn, reg, t2);
    }
    case 6: {
      const QString inn = a.text(1018), reg = a.text(1037);
      // The member call binds tighter than +, so arg() fills only the last literal. `head` and the
      // lines after it are already complete, and their contents are not searched for markers
      // again.
      return QStringLiteral("Отчет о закрытии ФН\n") + head + number_and_sign +
             QStringLiteral(
                 "ИНН Организации:                          %1\nРегистрационный номер устройства:         %2\n")
                 .arg(inn, reg);
    }
    case 2:
    case 5: {
      const QString shift = a.text(1038);
      // The parentheses around the choice of title are needed: + binds tighter than ?:, so without
      // them an opening report would consist of its title alone.
      return (type == 2 ? QStringLiteral("Отчет об открытии смены\n") : QStringLiteral("Отчет об закрытии смены\n")) +
             head + number_and_sign + QStringLiteral("Номер смены:                              %1\n").arg(shift);
    }
    // Adds the number of documents not yet passed on and the date of the first of them, taken from
    // requisites 1097 and 1098 of the document itself and not from the FN's current exchange
    // status.
    case 21: {
      const QString unsent = a.number(1097);
      const QString first = a.date_time(1098);
      return QStringLiteral("Отчет о состоянии расчетов\n") + head + number_and_sign +
             QStringLiteral(
                 "Количество непереданых ФД:                %1\nДата первого непереданного ФД:            %2\n")
                 .arg(unsent, first);
    }
    case 7: {
      const QString ticket_sign = a.hex(1078);
      // `number_and_sign` is left out, since this layout prints the operator's sign first and the
      // document number after it.
      return QStringLiteral("Отчет подтверждения оператора\n") + head +
             QStringLiteral(
                 "ФПО:                                      %1\nНомер ФД:                                 %2\n")
                 .arg(ticket_sign, number);
    }
    // Every type code without a case of its own lands here and is titled as a cash receipt. The
    // type line in `head` still shows the real code, and the kind of settlement is printed as a
    // number.
    default: {
      const QString kind = a.number(1054);
      const QString sum = a.money(1020);
      return QStringLiteral("Кассовый чек\n") + head + number_and_sign +
             QStringLiteral(
                 "Признак расчета:                          %1\nСумма расчета:                            %2\n")
                 .arg(kind, sum);
    }
  }
}

// Picks a name by its position, so the code is the zero-based index into the list. With four
// names, 3 gives the last one, while 4 or -1 gives an empty string and the line is printed without
// a value.
QString named(int code, const std::initializer_list<const char*>& names) {
  if (code < 0 || code >= static_cast<int>(names.size())) return QString();
  return QString::fromUtf8(*(names.begin() + code));
}

// Shows the marking check as the FN sees it and then as the register sees it. The names passed to
// named() must stay in code order, since inserting one in the middle would relabel every later
// code. A status of 2, for example, is the code handed over in command B1h.
QString marking_state(answer& a) {
  const QString status =
      named(a.integer(LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS),
            {"работа с КМ временно заблокирована (переполнение области уведомлений)", "нет КМ на проверке",
             "передан КМ в команде B1h", "сформирован запрос о статусе КМ в команде B5h",
             "получен ответ на запрос о статусе КМ в команде B6h"});
  const QString checked = a.number(LIBKVIT_PARAM_MARK_CHECKING_COUNT);
  const QString sold = a.number(LIBKVIT_PARAM_MARK_SOLD_COUNT);
  const QString notice =
      a.flag(LIBKVIT_PARAM_NOTICE_IS_BEGIN) ? QStringLiteral("формируется") : QStringLiteral("не формируется");
  // The value is a fill level from 0 to 3, not a size: 1 stands for an area 50 to 80% full.
  const QString memory = named(a.integer(LIBKVIT_PARAM_NOTICE_FREE_MEMORY),
                               {"область заполнена менее чем на 50%", "область заполнена от 50 до 80%",
                                "область заполнена от 80 до 90%", "область заполнена более чем на 90%"});
  const QString notices = a.number(LIBKVIT_PARAM_NOTICE_COUNT);
  const QString in_cash = named(a.integer(LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH),
                                {"не выполняется", "выполняется", "проверка завершена", "результат получен"});
  const QString check_type =
      named(a.integer(LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH),
            {"автономный режим", "ожидать ответ", "ответ не ожидается", "запрос не отправлялся"});
  // Eight stages, codes 0 to 7. A code past the end leaves the line blank.
  const QString stage = named(a.integer(LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH),
                              {"ожидание задания", "открытие соединения", "отправка", "ожидание ответа",
                               "получение ответа", "декодирование ответа", "задание завершено", "ожидание повтора"});
  // Nine values exactly fill the markers, so a tenth would need a nested part as in totals.
  return QStringLiteral(
             "Состояние проверки КМ:                              %1\nКоличество проверенных КМ в таблице проверенных"
             " КМ: %2\nКоличество реализованных КМ:                        %3\nФормирование уведомления:          "
             "                 %4\nРесурс области уведомлений:                         %5\nКоличество неотправленных "
             "уведомлений:              %6\nСтатус проверки КМ в ККТ:                           %7\nТип проверки КМ в"
             " ККТ:                              %8\nЭтап проверки КМ в ККТ:                             %9\n")
      .arg(status, checked, sold, notice, memory, notices, in_cash, check_type, stage);
}

// Prints the counters for the receipt type and period that the caller set before the query; the
// text itself does not repeat that choice. Of the 15 values, the first eight go into the main
// template and the other seven into `tail`. Counts are read as numbers and sums as money.
QString totals(answer& a) {
  const QString receipts = a.number(LIBKVIT_PARAM_RECEIPTS_COUNT);
  const QString corrections = a.number(LIBKVIT_PARAM_CORRECTIONS_COUNT);
  const QString sum = a.money(LIBKVIT_PARAM_RECEIPTS_SUM);
  const QString corrections_sum = a.money(LIBKVIT_PARAM_CORRECTIONS_SUM);
  const QString cash = a.money(LIBKVIT_PARAM_PAYMENTS_SUM_CASH);
  const QString electronic = a.money(LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY);
  const QString prepaid = a.money(LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID);
  const QString credit = a.money(LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT);
  const QString other = a.money(LIBKVIT_PARAM_PAYMENTS_SUM_OTHER);
  const QString vat20 = a.money(LIBKVIT_PARAM_TAXES_SUM_VAT20);
  const QString vat10 = a.money(LIBKVIT_PARAM_TAXES_SUM_VAT10);
  const QString vat120 = a.money(LIBKVIT_PARAM_TAXES_SUM_VAT120);
  const QString vat110 = a.money(LIBKVIT_PARAM_TAXES_SUM_VAT110);
  const QString vat0 = a.money(LIBKVIT_PARAM_TAXES_SUM_VAT0);
  const QString no_vat = a.money(LIBKVIT_PARAM_TAXES_SUM_NO);
  // Begins with the last kind of payment and not with the taxes, because eight values and the tail
  // already use up the nine markers of the main template.
  const QString tail = QStringLiteral(
                           "Оплачено встречным предоставлением: %1 \nСумма НДС 20%:                      %2 \nСумма "
                           "НДС 10%:                      %3 \nСумма НДС 20/120:                   %4 \nСумма НДС "
                           "10/110:                   %5 \nСумма НДС 0%:                       %6 \nСумма без НДС:   "
                           "                   %7 \n")
                           .arg(other, vat20, vat10, vat120, vat110, vat0, no_vat);
  // The arguments alternate between all receipts and corrections, first the two counts and then
  // the two sums, as the indented lines under each total require.
  return QStringLiteral(
             "Чеков всего:                        %1\n  из них коррекций:                 %2\nИтоговая сумма:       "
             "              %3 \n  из них коррекций:                 %4\nОплачено наличными:                 %5 \nО"
             "плачено безналичными:              %6 \nОплачено авансом:                   %7 \nОплачено кредитом:   "
             "               %8 \n%9")
      .arg(receipts, corrections, sum, corrections_sum, cash, electronic, prepaid, credit, tail);
}

}  // namespace

// Copies the marking errors into strings of their own, so that they survive the next query made
// through the same kvit. The order is a contract with ism_errors_text, which takes the values by
// index: three pairs of code and text (network, ISM, FN), then the document number and the command
// code. A braced list is evaluated from left to right, so the parameters are also read in that
// order.
ism_errors read_ism_errors(Protocol::Kvit::Kvit& kvit) {
  answer a(kvit);
  return {{a.number(LIBKVIT_PARAM_NETWORK_ERROR), a.text(LIBKVIT_PARAM_NETWORK_ERROR_TEXT),
           a.number(LIBKVIT_PARAM_ISM_ERROR), a.text(LIBKVIT_PARAM_ISM_ERROR_TEXT), a.number(LIBKVIT_PARAM_FN_ERROR),
           a.text(LIBKVIT_PARAM_FN_ERROR_TEXT), a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER),
           a.number(LIBKVIT_PARAM_COMMAND_CODE)}};
}

// Needs no kvit: the eight stored values fill %1 to %8, and the date from the caller's second
// query fills %9. Indexes 0, 2 and 4 are codes, each followed by its text in angle brackets.
QString ism_errors_text(const ism_errors& errors, const QString& last_connection) {
  const QString* v = errors.values;
  return QStringLiteral(
             "Ошибка сети:                                  %1 <%2>\nОшибка ИСМ:                                   %3 "
             "<%4>\nОшибка ФН:                                    %5 <%6>\nНомер ФД:                                 "
             "    %7\nКод команды ФН:                               %8\nДата и время последнего успешного соединения: "
             "%9\n")
      .arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], last_connection);
}

// Must be called while kvit still holds the answer to a query of this same `type`, since the type
// alone decides which parameters are read. `tag_number` matters only for the two tag queries.
// Types without a case give an empty string; the marking errors are among them, because the caller
// handles those through read_ism_errors.
QString fn_answer_text(Protocol::Kvit::Kvit& kvit, int type, int tag_number) {
  answer a(kvit);
  switch (type) {
    case LIBKVIT_FNDT_TAG_VALUE:
      return tag_value(a, tag_number, true);
    case LIBKVIT_FNDT_OFD_EXCHANGE_STATUS:
      return exchange_status(a);
    case LIBKVIT_FNDT_FN_INFO:
      return fn_info(a);
    case LIBKVIT_FNDT_LAST_REGISTRATION: {
      // The values are read in one order and printed in another: the registrations count fills %2,
      // as the number of the latest registration, and the document number fills %3.
      const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      const QString count = a.number(LIBKVIT_PARAM_REGISTRATIONS_COUNT);
      const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
      return QStringLiteral(
                 "Дата и время: %1\nНомер регистрации/перерегистрации: %2\nНомер ФД регистрации/перерегистрации: %3")
          .arg(date, count, number);
    }
    case LIBKVIT_FNDT_LAST_RECEIPT: {
      const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
      // The fiscal sign of a receipt is read as text, whereas the operator's sign on a ticket,
      // further down, is read as bytes.
      const QString sign = a.text(LIBKVIT_PARAM_FISCAL_SIGN);
      const QString sum = a.money(LIBKVIT_PARAM_RECEIPT_SUM);
      return QStringLiteral("Дата и время:    %1\nНомер документа: %2\nФПД:             %3\nСумма:           %4")
          .arg(date, number, sign, sum);
    }
    case LIBKVIT_FNDT_LAST_DOCUMENT: {
      const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
      const QString sign = a.text(LIBKVIT_PARAM_FISCAL_SIGN);
      return QStringLiteral("Дата и время:    %1\nНомер документа: %2\nФПД:             %3").arg(date, number, sign);
    }
    case LIBKVIT_FNDT_SHIFT: {
      // The receipt number within the shift is printed as the number of receipts in it.
      const QString receipts = a.number(LIBKVIT_PARAM_RECEIPT_NUMBER);
      const QString shift = a.number(LIBKVIT_PARAM_SHIFT_NUMBER);
      return QStringLiteral("Кол-во чеков за смену: %1\nНомер смены: %2\n").arg(receipts, shift);
    }
    case LIBKVIT_FNDT_FFD_VERSIONS: {
      // The six versions go into the template in the order they are read here, so a change to
      // either list has to be made in both.
      const QString device = a.ffd(LIBKVIT_PARAM_DEVICE_FFD_VERSION), fn = a.ffd(LIBKVIT_PARAM_FN_FFD_VERSION),
                    ffd = a.ffd(LIBKVIT_PARAM_FFD_VERSION), device_min = a.ffd(LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION),
                    device_max = a.ffd(LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION),
                    fn_max = a.ffd(LIBKVIT_PARAM_FN_MAX_FFD_VERSION);
      return QStringLiteral(
                 "Версия ФФД ККТ:              %1\nВерсия ФФД ФН:               %2\nВерсия ФФД:                  %3\n"
                 "Минимальная версия ФФД ККТ:  %4\nМаксимальная версия ФФД ККТ: %5\nМаксимальная версия ФФД ФН:  %6\n")
          .arg(device, fn, ffd, device_min, device_max, fn_max);
    }
    case LIBKVIT_FNDT_VALIDITY: {
      const QString count = a.number(LIBKVIT_PARAM_REGISTRATIONS_COUNT);
      const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
      const QString remain = a.number(LIBKVIT_PARAM_REGISTRATIONS_REMAIN);
      return QStringLiteral(
                 "Дата и время:             %1\nПеререгистраций сделано:  %2\nПеререгистраций осталось: %3\n")
          .arg(date, count, remain);
    }
    case LIBKVIT_FNDT_REG_INFO:
      return registration_data(a);
    case LIBKVIT_FNDT_ERRORS: {
      // Each code is printed with its text in angle brackets. This is the exchange with the OFD;
      // the similar marking errors have a structure and a text of their own.
      const QString network = a.number(LIBKVIT_PARAM_NETWORK_ERROR),
                    network_text = a.text(LIBKVIT_PARAM_NETWORK_ERROR_TEXT);
      const QString ofd = a.number(LIBKVIT_PARAM_OFD_ERROR), ofd_text = a.text(LIBKVIT_PARAM_OFD_ERROR_TEXT);
      const QString fn = a.number(LIBKVIT_PARAM_FN_ERROR), fn_text = a.text(LIBKVIT_PARAM_FN_ERROR_TEXT);
      return QStringLiteral("Код ошибки сети:  %1 <%2>\nКод ошибки ОФД:   %3 <%4>\nКод ошибки ФН:    %5 <%6>\n")
          .arg(network, network_text, ofd, ofd_text, fn, fn_text);
    }
    case LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER: {
      const QString date = a.date_time(LIBKVIT_PARAM_DATE_TIME);
      const QString number = a.number(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      const QString sign = a.hex(LIBKVIT_PARAM_OFD_FISCAL_SIGN);
      return QStringLiteral(
                 "Дата и время ОФД:                            %1\nФискальный признак:                          %2\n"
                 "Номер ФД:                                    %3\n")
          .arg(date, sign, number);
    }
    case LIBKVIT_FNDT_DOCUMENT_BY_NUMBER:
      return document_by_number(a);
    case LIBKVIT_FNDT_REGISTRATION_TLV: {
      // Asked for without words, because the template below brings its own label and line end. The
      // value is formatted by the dictionary's type for the tag, while the type and name on the
      // next lines come from the driver's answer.
      const QString value = tag_value(a, tag_number, false);
      const QString tag_type = a.number(LIBKVIT_PARAM_TAG_TYPE);
      const QString name = a.text(LIBKVIT_PARAM_TAG_NAME);
      return QStringLiteral("Значение реквизита: %1\nТип реквизита:      %2\nНазвание реквизита: %3\n")
          .arg(value, tag_type, name);
    }
    case LIBKVIT_FNDT_ERROR_DETAIL:
      return QStringLiteral("Детализация ошибки ФН: %1\n").arg(a.hex(LIBKVIT_PARAM_FN_ERROR_DATA));
    case LIBKVIT_FNDT_VALIDITY_DAYS:
      return QStringLiteral("Дней осталось: %1\n").arg(a.number(LIBKVIT_PARAM_FN_DAYS_REMAIN));
    case LIBKVIT_FNDT_FREE_MEMORY: {
      const QString documents = a.number(LIBKVIT_PARAM_DOCUMENTS_COUNT);
      const QString memory = a.number(LIBKVIT_PARAM_FREE_MEMORY);
      return QStringLiteral(
                 "Приблизительное кол-во документов, которые можно создать в ФН: %1\nРазмер свободной области для "
                 "записи документов 30 хранения: %2\n")
          .arg(documents, memory);
    }
    case LIBKVIT_FNDT_TOTALS:
      return totals(a);
    case LIBKVIT_FNDT_ISM_EXCHANGE_STATUS: {
      const QString count = a.number(LIBKVIT_PARAM_DOCUMENTS_COUNT);
      // Read as an integer because it is also tested: 0 means that there is no first unsent
      // notice, and then the date is not read. With number 0 the last two lines show 0 and the
      // placeholder. exchange_status makes the same choice by its count instead.
      const int number = a.integer(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      const QString date = number == 0 ? QStringLiteral("<Не определено>") : a.date_time(LIBKVIT_PARAM_DATE_TIME);
      return QStringLiteral(
                 "Непереданных уведомлений:                       %1\nНомер первого непереданного уведомления:        "
                 "%2\nДата и время первого непереданного уведомления: %3\n")
          .arg(count, QString::number(number), date);
    }
    case LIBKVIT_FNDT_MARKING_MODE_STATUS:
      return marking_state(a);
    case LIBKVIT_FNDT_CHECK_MARK_TIME: {
      // The four times are independent parameters; the full time is the driver's own figure and is
      // not summed here.
      const QString fn = a.unsigned_number(LIBKVIT_PARAM_FN_CHECK_MARK_TIME);
      const QString sending = a.unsigned_number(LIBKVIT_PARAM_SENDING_MARK_TIME);
      const QString server = a.unsigned_number(LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME);
      const QString full = a.unsigned_number(LIBKVIT_PARAM_FULL_SENDING_MARK_TIME);
      return QStringLiteral(
                 "Время проверки в ФН, мс:     %1\nВремя отправки, мс:          %2\nВремя обмена с сервером, мс: %3\n"
                 "Полное время проверки, мс:   %4\n")
          .arg(fn, sending, server, full);
    }
    // An empty string clears the answer box, so a query type added to the page without a layout
    // here shows nothing even when the query succeeds.
    default:
      return QString();
  }
}

}  // namespace ts::driver_test::ui
