// The register information page: one query of the chosen type, its inputs taken from the
// page's fields, its answer written as one text.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <array>
#include <initializer_list>

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/answer_values.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

namespace {

using ts::driver::command_type;

// Each value stands for one page field and the driver parameter it fills; the switch in
// on_btnQuery_clicked makes the connection, so a new value needs a case there.
enum class input { receipt_type, payment_type, tax_type, picture_number, font };

// The initializer_list only refers to its elements. The braces in query_table keep them alive as
// long as the table, whereas a query_inputs given its list by assignment inside a function would
// be left pointing at a dead array.
struct query_inputs {
  int type;
  std::initializer_list<input> inputs;
};

// The query types the page offers and the inputs each one sends after the type, in order.
const query_inputs query_table[] = {
    {0, {}},
    {1, {}},
    {3, {input::picture_number}},
    {5, {input::receipt_type}},
    {6, {input::receipt_type}},
    {7, {input::receipt_type, input::payment_type}},
    {8, {}},
    {9, {}},
    {10, {}},
    {11, {}},
    {12, {}},
    {13, {}},
    {14, {}},
    {15, {}},
    {16, {}},
    {17, {}},
    {18, {}},
    {23, {input::receipt_type, input::tax_type}},
    {24, {input::tax_type}},
    {25, {input::receipt_type}},
    {26, {input::receipt_type}},
    {27, {}},
    {28, {input::receipt_type}},
    {29, {}},
    {31, {input::receipt_type}},
    {32, {input::receipt_type, input::payment_type}},
    {35, {}},
    {36, {}},
    {38, {input::receipt_type}},
    {39, {}},
    {40, {}},
    {41, {}},
    {42, {}},
    {43, {}},
    {45, {input::receipt_type}},
    {47, {input::font}},
    {49, {}},
    {98, {}},
    {99, {}},
};

// A plain scan of the table. The pointer leads into the static table, so it stays valid and must
// not be freed. Types the table leaves out, such as 2 or 4, give nullptr.
const query_inputs* find_query(int type) {
  for (const query_inputs& q : query_table)
    if (q.type == type) return &q;
  return nullptr;
}

// Looks a value up in a short list of pairs and returns a QString of its own, so the temporary
// list may vanish after the call. An unknown value gives an empty string, which leaves a gap in
// the sentence around it. The literals are decoded as UTF-8, so the source has to be compiled with
// that encoding.
QString word(const std::initializer_list<std::pair<int, const char*>>& words, int value) {
  for (const auto& [key, text] : words)
    if (key == value) return QString::fromUtf8(text);
  return QString();
}

// A state outside 0 to 2 gives no word, and the line then ends after "Смена ".
QString shift_word(int state) { return word({{0, "закрыта"}, {1, "открыта"}, {2, "превысила 24 часа"}}, state); }

// The receipt state as the status names it.
QString status_receipt_word(int type) {
  return word({{0, "закрыт"},
               {1, "прихода"},
               {2, "возврата прихода"},
               {4, "расхода"},
               {5, "возврата расхода"},
               {7, "коррекции прихода"},
               {8, "коррекции возврата прихода"},
               {9, "коррекции расхода"},
               {10, "коррекции возврата расхода"}},
              type);
}

// The receipt state as its own query names it; the two correction returns have no word.
QString receipt_state_word(int type) {
  return word({{0, "закрыт"},
               {1, "прихода (продажи)"},
               {2, "возврата прихода (продажи)"},
               {4, "расхода (покупки)"},
               {5, "возврата расхода (покупки)"},
               {7, "коррекции прихода (продажи)"},
               {9, "коррекции расхода (покупки)"}},
              type);
}

// Unlike the other word functions this one has a fallback text. Stage 5 is not in the list, so it
// too is shown as "Неизвестное состояние".
QString exchange_stage_word(int stage) {
  const QString known = word({{0, "Ожидание подключения"},
                              {1, "Подключение к серверу"},
                              {2, "Авторизация в личном кабинете"},
                              {3, "Запрос наличия данных для ККТ"},
                              {4, "Получение настроек"},
                              {6, "Получение прошивки"},
                              {7, "Отправка информации о наличии данных для сервера"},
                              {8, "Отправка информации о ККТ"},
                              {9, "Отправка настроек"}},
                             stage);
  return known.isEmpty() ? QStringLiteral("Неизвестное состояние") : known;
}

QString yes_no(bool value) { return value ? QStringLiteral("да") : QStringLiteral("нет"); }
// A blank for a state that holds, " не " for one that does not.
QString is_or_not(bool value) { return value ? QStringLiteral(" ") : QStringLiteral(" не "); }

using reader = answer_values;

// Reads the whole answer into locals first, then builds the text from the inside out: the printer
// block goes into the receipt block, that into the device block, and that into the final text. The
// nesting keeps each arg call within nine strings, the most that the classic multi-string
// overloads accept. A new line needs a free placeholder in one of the blocks or a block of its
// own.
QString status_text(reader& r) {
  const int operator_id = r.integer(LIBKVIT_PARAM_OPERATOR_ID);
  const int logical_number = r.integer(LIBKVIT_PARAM_LOGICAL_NUMBER);
  const QString date_time = r.date_time(LIBKVIT_PARAM_DATE_TIME);
  const bool fiscal = r.flag(LIBKVIT_PARAM_FISCAL);
  const bool drawer_opened = r.flag(LIBKVIT_PARAM_CASHDRAWER_OPENED);
  const bool paper_present = r.flag(LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT);
  const bool cover_opened = r.flag(LIBKVIT_PARAM_COVER_OPENED);
  const bool fn_fiscal = r.flag(LIBKVIT_PARAM_FN_FISCAL);
  const int model = r.integer(LIBKVIT_PARAM_MODEL);
  const QString receipt_sum = r.general(LIBKVIT_PARAM_RECEIPT_SUM);
  const QString unit_version = r.text(LIBKVIT_PARAM_UNIT_VERSION);
  const QString model_name = r.text(LIBKVIT_PARAM_MODEL_NAME);
  const int mode = r.integer(LIBKVIT_PARAM_MODE);
  const int submode = r.integer(LIBKVIT_PARAM_SUBMODE);
  const bool connection_lost = r.flag(LIBKVIT_PARAM_PRINTER_CONNECTION_LOST);
  const bool printer_error = r.flag(LIBKVIT_PARAM_PRINTER_ERROR);
  const bool cut_error = r.flag(LIBKVIT_PARAM_CUT_ERROR);
  const bool overheat = r.flag(LIBKVIT_PARAM_PRINTER_OVERHEAT);
  const QString serial = r.text(LIBKVIT_PARAM_SERIAL_NUMBER);
  const int line_length = r.integer(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH);
  const int line_pixels = r.integer(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX);
  const int receipt_type = r.integer(LIBKVIT_PARAM_RECEIPT_TYPE);
  const int receipt_number = r.integer(LIBKVIT_PARAM_RECEIPT_NUMBER);
  const int document_number = r.integer(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  const int shift_state = r.integer(LIBKVIT_PARAM_SHIFT_STATE);
  const int shift_number = r.integer(LIBKVIT_PARAM_SHIFT_NUMBER);
  const bool fn_present = r.flag(LIBKVIT_PARAM_FN_PRESENT);

  // The first line shows the register's flag as it reads: "да" when the link to the printer
  // is lost.
  const QString printer = QStringLiteral(
                              "Соединение с принтером: %1\nНевосстановимая ошибка принтера: %2\nОшибка отрезчика: "
                              "%3\nПерегрев ТПГ: %4\n")
                              .arg(yes_no(connection_lost), yes_no(printer_error), yes_no(cut_error), yes_no(overheat));
  // The printer block is the ninth value and follows the tape width, which is written as
  // characters/pixels: 48 characters and 576 pixels read "48/576".
  const QString receipt =
      QStringLiteral(
          "Чек %1\nСумма чека: %2\nКрышка %3\nДенежный ящик %4\nЧековая лента %5\nЧековая лента скоро закончится: "
          "%6\nШирина чековой ленты: %7/%8\n%9")
          .arg(status_receipt_word(receipt_type), receipt_sum,
               cover_opened ? QStringLiteral("открыта") : QStringLiteral("закрыта"),
               drawer_opened ? QStringLiteral("открыт") : QStringLiteral("закрыт"),
               paper_present ? QStringLiteral("присутствует") : QStringLiteral("отсутствует"), QStringLiteral("нет"),
               QString::number(line_length), QString::number(line_pixels), printer);
  // Numbers are turned into strings first because the multi-string arg takes only strings. It
  // replaces all placeholders in one pass, so a model name that contains a percent sign and a
  // digit is not mistaken for a placeholder.
  const QString device = QStringLiteral(
                             "Название ККТ: %1\nВерсия прошивки: %2\nРежим ККТ: %3\nПодрежим ККТ: %4\nСмена %5\nНомер "
                             "смены: %6\nЗначение внутреннего счетчика чеков: %7\nЗначение внутреннего счетчика "
                             "документов: %8\n%9")
                             .arg(model_name, unit_version, QString::number(mode), QString::number(submode),
                                  shift_word(shift_state), QString::number(shift_number),
                                  QString::number(receipt_number), QString::number(document_number), receipt);
  // Placeholders 4, 5 and 6 touch their neighbouring words because is_or_not brings the blanks
  // along. With the FN present but not fiscal the line reads "ФН найден, не активирован". The
  // percent sign and the 6 stand in two adjacent literals, which the compiler joins into one
  // placeholder.
  return QStringLiteral(
             "Номер кассира: %1\nНомер ККТ: %2\nДата и время в ККТ: %3\nККТ%4зарегистрирована\nФН%5найден,%"
             "6активирован\nЗаводской номер: %7\nКод модели: %8\n%9")
      .arg(QString::number(operator_id), QString::number(logical_number), date_time, is_or_not(fiscal),
           is_or_not(fn_present), is_or_not(fn_fiscal), serial, QString::number(model), device);
}

// Builds a fixed-width table whose labels are padded with blanks to align the values, so a changed
// label needs its padding adjusted.
QString exchange_status_text(reader& r) {
  const QString synchronised = r.date_time(LIBKVIT_PARAM_DATE_TIME);
  const QString connected = r.date_time(LIBKVIT_PARAM_CONNECT_DATE_TIME);
  // In this answer the submode parameter carries the exchange stage, not the submode that the
  // status query prints from it.
  const int stage = r.integer(LIBKVIT_PARAM_SUBMODE);
  const int error = r.integer(LIBKVIT_PARAM_NETWORK_ERROR);
  const QString error_text = r.text(LIBKVIT_PARAM_NETWORK_ERROR_TEXT);
  const int request_sent = r.integer(LIBKVIT_PARAM_IS_REQUEST_SENT);
  // The error line brings its own line break, and the template has none after its placeholder.
  // With error 0 the whole row disappears instead of leaving a blank line.
  const QString error_line =
      error != 0 ? QStringLiteral("Ошибка:                                        %1\n").arg(error_text) : QString();
  // The last connection attempt is printed before the last synchronisation, the reverse of the
  // order in which the two are read.
  return QStringLiteral(
             "Связь с ЛК:                                    %1\n%2Дата и время последней попытки подключения:    "
             "%3\nДата и время последней синхронизации:          %4\nТекущий этап:                                  %5")
      .arg(request_sent != 0 ? QStringLiteral("Есть") : QStringLiteral("Нет"), error_line, connected, synchronised,
           exchange_stage_word(stage));
}

QString sum_text(const QString& sum) { return QStringLiteral("Сумма: %1").arg(sum); }
QString count_text(int count) { return QStringLiteral("Количество: %1").arg(count); }

// The answer of a query of `type` as the page shows it.
QString answer_text(int type, reader& r) {
  // Types that share an answer parameter and a format share a case. The type must be the one just
  // queried, since the same parameter can mean different things for different types. A type added
  // to query_table needs a case here as well, or its answer is shown as empty text.
  switch (type) {
    case 0:
      return status_text(r);
    case 1:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
    case 23:
    case 24:
    case 25:
    case 28:
    case 29:
    case 32:
      return sum_text(r.money(LIBKVIT_PARAM_SUM));
    // Height is printed before width: a picture 100 high and 200 wide reads "100x200".
    case 3: {
      const int height = r.integer(LIBKVIT_PARAM_HEIGHT);
      const int width = r.integer(LIBKVIT_PARAM_WIDTH);
      return QStringLiteral("Размер картинки: %1x%2").arg(height).arg(width);
    }
    // Type 6 gets its number from the general count parameter, while types 9, 11, 26, 27 and 31
    // below get theirs from the documents count, so the two groups cannot be merged although their
    // text is the same.
    case 6:
      return count_text(r.integer(LIBKVIT_PARAM_COUNT));
    case 42:
      return QStringLiteral("Количество картинок: %1").arg(r.integer(LIBKVIT_PARAM_COUNT));
    case 9:
    case 11:
    case 26:
    case 27:
    case 31:
      return count_text(r.integer(LIBKVIT_PARAM_DOCUMENTS_COUNT));
    case 13:
      return QStringLiteral("Дата и время в ККТ: %1").arg(r.date_time(LIBKVIT_PARAM_DATE_TIME));
    // The date parameter holds the end of the shift here, while for type 13 the same parameter is
    // the register's clock.
    case 14: {
      const int state = r.integer(LIBKVIT_PARAM_SHIFT_STATE);
      const int number = r.integer(LIBKVIT_PARAM_SHIFT_NUMBER);
      const QString end = r.date_time(LIBKVIT_PARAM_DATE_TIME);
      return QStringLiteral("Смена %1\nНомер смены:                  %2\nДата и время окончания смены: %3")
          .arg(shift_word(state), QString::number(number), end);
    }
    // Uses the longer wording of receipt_state_word: state 1 reads "прихода (продажи)" here but
    // only "прихода" in the full status.
    case 15: {
      const int receipt = r.integer(LIBKVIT_PARAM_RECEIPT_TYPE);
      const int receipt_number = r.integer(LIBKVIT_PARAM_RECEIPT_NUMBER);
      const int document_number = r.integer(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      return QStringLiteral(
                 "Чек %1\nЗначение внутреннего счетчика чеков: %2\nЗначение внутреннего счетчика документов: %3")
          .arg(receipt_state_word(receipt), QString::number(receipt_number), QString::number(document_number));
    }
    case 16:
      return QStringLiteral("Заводской номер: %1").arg(r.text(LIBKVIT_PARAM_SERIAL_NUMBER));
    // The name is printed ahead of the firmware version although it is read after it, so the
    // argument order must follow the placeholders and not the reads.
    case 17: {
      const int model = r.integer(LIBKVIT_PARAM_MODEL);
      const QString unit_version = r.text(LIBKVIT_PARAM_UNIT_VERSION);
      const QString name = r.text(LIBKVIT_PARAM_MODEL_NAME);
      return QStringLiteral("Код модели: %1\nНазвание ККТ: %2\nВерсия прошивки: %3")
          .arg(QString::number(model), name, unit_version);
    }
    case 18: {
      const int characters = r.integer(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH);
      const int pixels = r.integer(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX);
      return QStringLiteral("Ширина чековой ленты: %1/%2\n").arg(characters).arg(pixels);
    }
    case 35:
      return QStringLiteral("MAC-адрес: %1").arg(r.text(LIBKVIT_PARAM_MAC_ADDRESS));
    case 36:
      return QStringLiteral("Время работы ККТ: %1 с").arg(r.integer(LIBKVIT_PARAM_DEVICE_UPTIME));
    // Both totals come from one answer, already formatted as money, and are printed on separate
    // lines.
    case 38: {
      const QString discounts = r.money(LIBKVIT_PARAM_DISCOUNT_SUM);
      const QString surcharges = r.money(LIBKVIT_PARAM_SURCHARGE_SUM);
      return QStringLiteral("Сумма скидок: %1\nСумма надбавок: %2\n").arg(discounts, surcharges);
    }
    case 39:
      return QStringLiteral("Код привязки к ЛК: %1").arg(r.text(LIBKVIT_PARAM_LK_USER_CODE));
    case 40:
      return QStringLiteral("Дата и время последней успешной отправки документа в ОФД: %1")
          .arg(r.date_time(LIBKVIT_PARAM_DATE_TIME));
    // The last line asks whether the paper is running out or missing, so the flag is inverted:
    // paper present gives "нет". The full status prints the same flag directly, as "присутствует"
    // or "отсутствует".
    case 41: {
      const bool drawer = r.flag(LIBKVIT_PARAM_CASHDRAWER_OPENED);
      const bool paper = r.flag(LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT);
      const bool cover = r.flag(LIBKVIT_PARAM_COVER_OPENED);
      return QStringLiteral("Крышка %1\nДенежный ящик %2\nЧековая лента заканчивается или отсутствует: %3\n")
          .arg(cover ? QStringLiteral("открыта") : QStringLiteral("закрыта"),
               drawer ? QStringLiteral("открыт") : QStringLiteral("закрыт"),
               paper ? QStringLiteral("нет") : QStringLiteral("да"));
    }
    // The address, mask and gateway are texts from the register; joining them in a single arg call
    // keeps their content from being read as placeholders. The port is the one number among them
    // and is converted to a string for that call.
    case 43: {
      const bool dhcp = r.flag(LIBKVIT_PARAM_ETHERNET_DHCP);
      const QString ip = r.text(LIBKVIT_PARAM_ETHERNET_IP);
      const QString mask = r.text(LIBKVIT_PARAM_ETHERNET_MASK);
      const QString gateway = r.text(LIBKVIT_PARAM_ETHERNET_GATEWAY);
      const auto port = static_cast<unsigned>(r.integer(LIBKVIT_PARAM_ETHERNET_PORT));
      return QStringLiteral("DHCP:       %1\nIP-адрес:   %2\nМаска сети: %3\nШлюз:       %4\nПорт:       %5\n")
          .arg(dhcp ? QStringLiteral("Да") : QStringLiteral("Нет"), ip, mask, gateway, QString::number(port));
    }
    // Reads the same sum parameter as the group of sum queries above but formats it with general
    // instead of money, which is why it has a case of its own.
    case 45:
      return sum_text(r.general(LIBKVIT_PARAM_SUM));
    // The first number is the line length in characters for the font sent with the query, the
    // second the width of one character in pixels.
    case 47: {
      const int characters = r.integer(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH);
      const int width = r.integer(LIBKVIT_PARAM_FONT_WIDTH);
      return QStringLiteral("Ширина чековой ленты в символах: %1\nШирина символа в пикселях: %2")
          .arg(characters)
          .arg(width);
    }
    case 49:
      return QStringLiteral("Дата и время последней успешной отправки документа в ОИСМ: %1")
          .arg(r.date_time(LIBKVIT_PARAM_DATE_TIME));
    case 98:
      return exchange_status_text(r);
    // For this type the checksum arrives in the version parameter.
    case 99:
      return QStringLiteral("Контрольная сумма ПО: %1").arg(r.text(LIBKVIT_PARAM_VERSION));
    // Each type in query_table has a case above, so the button handler does not get here with the
    // present table.
    default:
      return QString();
  }
}

}  // namespace

// Goes from the chosen item to a table entry, sends the type and its inputs, runs the query and
// writes the answer as text. Both the inputs sent and the shape of the answer follow from the type
// alone.
void MainWindow::on_btnQuery_clicked() {
  // The code comes out of the item's visible text, so rewording an item in the form can change
  // which query is sent.
  const int type = combo_item_code(ui->cbQueryType->currentText());
  const query_inputs* query = find_query(type);
  // A type without a table entry sends nothing to the register and empties the answer, so an older
  // answer is not taken for the new choice.
  if (query == nullptr) {
    ui->txtInfo->setPlainText(QString());
    return;
  }
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, type);
  // Only the inputs listed for the type are sent; the page's other fields are ignored. Type 7
  // sends the receipt type and then the payment type, type 24 only the tax type, and type 0
  // nothing more.
  for (const input in : query->inputs) {
    switch (in) {
      case input::receipt_type:
        kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, combo_item_code(ui->cbReceiptType->currentText()));
        break;
      case input::payment_type:
        kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, combo_item_code(ui->cbPaymentType->currentText()));
        break;
      case input::tax_type:
        kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, combo_item_code(ui->cbTaxType->currentText()));
        break;
      case input::picture_number:
        kvit.setParam(LIBKVIT_PARAM_PICTURE_NUMBER, ui->sbPictureNumber->value());
        break;
      case input::font:
        // The whole item text is converted here, unlike the combo boxes above, so font items have
        // to be bare numbers; any other text becomes 0.
        kvit.setParam(LIBKVIT_PARAM_FONT, ui->cbFontType->currentText().toInt());
        break;
    }
  }
  // After a failed query the previous answer stays on the page.
  if (async_func(command_type::QUERY_DATA) != 0) return;
  // Created only after the query has succeeded, so that what it reads belongs to this answer.
  reader r(kvit);
  ui->txtInfo->setPlainText(answer_text(type, r));
}

}  // namespace ts::driver_test::ui
