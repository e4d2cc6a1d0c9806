// The marking page: a marking-code check step by step, its acceptance into the check history,
// the marking states of the FN and of the register, the check times and the marking server.

#include <QElapsedTimer>
#include <QRegExp>

#include "dialogs/mark_data_dialog.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

namespace {

// Decides both which quantity fields go to the driver and which the page enables, so the tester
// can edit just what a begin would send. Statuses 2 and 4 carry a measured quantity; any other
// leaves quantity, unit and fraction out.
bool measured(int status) { return status == 2 || status == 4; }

// The text of a value from its table; empty outside it.
template <std::size_t N>
QString text_by_value(const char* const (&texts)[N], int value) {
  // N comes from the table itself, so the bound follows when an entry is added. With a four-entry
  // table, 3 gives the last text, while 4 and -1 give an empty string and the label on the page
  // simply has nothing after it.
  return value >= 0 && static_cast<std::size_t>(value) < N ? QString::fromUtf8(texts[value]) : QString();
}

}  // namespace

// Runs in three stages: decode the typed code, hand the parameters to the driver and begin the
// check, then show the local result and remember the check in current_mark. The later buttons work
// on that record, so it is replaced only once the begin has succeeded.
void MainWindow::on_btnMarkStartCheck_clicked() {
  const int type = code_of(ui->cbMarkTypeCode);
  const int representation = code_of(ui->cbMarkViewCode);
  const QString typed = ui->txtMarkCode->toPlainText();
  QString error;
  // Decoding comes before the first setParam, so a code that does not decode in the chosen
  // representation is reported with nothing handed to the driver. The decoded form goes to the
  // driver; the typed form is what current_mark keeps.
  const std::optional<std::wstring> code = decode_marking_code(typed, representation, &error);
  if (!code) {
    show_error_text(error);
    return;
  }
  const int status = code_of(ui->cbMarkStatusCode);
  kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_TYPE, type);
  kvit.setParam(LIBKVIT_PARAM_MARKING_CODE, *code);
  kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_STATUS, status);
  if (measured(status)) {
    // A quantity of exactly 0 is not passed at all, whereas the unit is passed for every measured
    // status. The fraction likewise goes only when its field has text.
    if (ui->sbMarkItemQuantity->value() != 0.0) kvit.setParam(LIBKVIT_PARAM_QUANTITY, ui->sbMarkItemQuantity->value());
    kvit.setParam(LIBKVIT_PARAM_MEASUREMENT_UNIT, code_of(ui->cbMarkItemUnitName));
    if (!ui->txtMarkFraction->text().isEmpty())
      kvit.setParam(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, ui->txtMarkFraction->text().toStdWString());
  }
  // The box says "do not wait" while the parameter says "wait", hence the negation; the next
  // parameter has the same sense as its box and is passed as it stands.
  kvit.setParam(LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, !ui->cbMarkNotWaitAnswer->isChecked());
  kvit.setParam(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, ui->cbMarkNotSendToServer->isChecked());
  // The whole item text must be a decimal number here, unlike the boxes read through code_of; text
  // with anything else in it turns into mode 0.
  const int mode = ui->cbMarkProcessingMode->currentText().toInt(nullptr, 10);
  kvit.setParam(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, mode);
  // A failed begin keeps the previous check: the register still holds it.
  if (async_func(command_type::BEGIN_MARKING_CODE_VALIDATION) != 0) return;

  // Both values are answers to the begin command, so they are read only after it has returned 0.
  const int result = kvit.getParamInt(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT);
  const int offline_error = kvit.getParamInt(LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR);
  ui->txtMarkStatus->setPlainText(QStringLiteral("%1 %2 \n%3 %4")
                                      .arg(QStringLiteral("Результат локальной проверки (тег 2004):"))
                                      .arg(result)
                                      .arg(QStringLiteral("Ошибка локальной проверки:"))
                                      .arg(offline_error));
  // The record takes the unit as the item's position in the box, not as the code sent to the
  // driver above. Reordering the items of that box therefore changes what a stored record means.
  current_mark =
      MarkValidation(static_cast<std::int16_t>(type), static_cast<std::uint8_t>(mode),
                     static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(result), typed,
                     static_cast<std::uint8_t>(representation), ui->sbMarkItemQuantity->value(),
                     static_cast<std::uint8_t>(ui->cbMarkItemUnitName->currentIndex()), ui->txtMarkFraction->text());
}

// Leaves current_mark, the history and the status text as they are; only the driver is told.
void MainWindow::on_btnMarkStopCheck_clicked() { async_func(command_type::CANCEL_MARKING_CODE_VALIDATION); }

// Asks once and returns -1 when the command failed, 0 when the check is still running and 1 when
// it is finished and its result is on the page. Only the last case writes to the status field, so
// the callers supply the text for 0 and leave the field alone on -1.
int MainWindow::poll_mark_validation() {
  if (async_func(command_type::GET_MARKING_CODE_VALIDATION_STATUS) != 0) return -1;
  if (!kvit.getParamBool(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY)) return 0;
  const int error = kvit.getParamInt(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR);
  const QString description =
      QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION));
  const bool sent = kvit.getParamInt(LIBKVIT_PARAM_IS_REQUEST_SENT) != 0;
  // These three are read by the bare tag number used as the parameter id, and the numbers match
  // the tags named in the text below.
  const int tag_2105 = kvit.getParamInt(2105);
  const int tag_2005 = kvit.getParamInt(2005);
  const int tag_2109 = kvit.getParamInt(2109);
  const int result = kvit.getParamInt(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT);
  // Each arg call fills the lowest-numbered marker left, so the order of the calls decides what
  // lands where: the result becomes %4, tag 2109 %5, tag 2005 %6 and tag 2105 %7. A line added in
  // the middle needs its arg call at the same place.
  ui->txtMarkStatus->setPlainText(
      QStringLiteral("Проверка завершена\n%1\nОшибка онлайн проверки: %2 (%3)\nРезультат проверки сведений о товаре "
                     "(тег 2106): %4\nСведения о статусе товара (тег 2109): %5\nРезультат обработки запроса (тег "
                     "2005): %6\nКод обработки запроса (тег 2105): %7")
          .arg(sent ? QStringLiteral("КМ был отправлен") : QStringLiteral("КМ не был отправлен"))
          .arg(error)
          .arg(description)
          .arg(result)
          .arg(tag_2109)
          .arg(tag_2005)
          .arg(tag_2105));
  return 1;
}

void MainWindow::on_btnMarkStatusCheck_clicked() {
  // Only 0 is handled: for 1 the poll has already shown the result, and for -1 there is no state
  // to report.
  if (poll_mark_validation() == 0) ui->txtMarkStatus->setPlainText(QStringLiteral("Проверка не завершена"));
}

// Polls again at once until the check is ready or a poll fails; a check the register never
// gets ready ends the wait at its limit instead of holding the program for ever.
void MainWindow::on_btnMarkStatusCheckResult_clicked() {
  QElapsedTimer waited;
  waited.start();
  // The limit is tested after a poll, so there is at least one poll even with a limit of zero, and
  // the last one may end later than the limit.
  do {
    if (poll_mark_validation() != 0) return;
  } while (waited.elapsed() < mark_poll_limit_.count());
  ui->txtMarkStatus->setPlainText(QStringLiteral("Проверка не завершена"));
}

// Accepts the check in the driver first and records it in mark_history only on success, so the
// history holds no check the driver refused. It relies on current_mark still describing the check
// begun last.
void MainWindow::on_btnMarkApplyDisposal_clicked() {
  if (async_func(command_type::ACCEPT_MARKING_CODE) != 0) return;
  const int result = kvit.getParamInt(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT);
  ui->txtMarkStatus->setPlainText(
      QStringLiteral("%1 %2").arg(QStringLiteral("Результат проверки сведений о товаре (тег 2106):")).arg(result));
  // The online result is known only now; the record made at the begin held just the local one. It
  // has to be stored before the copy into the history below.
  current_mark.accept(static_cast<std::uint8_t>(result));
  // A code accepted again replaces its entry in place instead of adding a second one: with A and B
  // in the history, accepting A anew leaves two entries in the same order, the first one updated.
  // Codes are compared in the form current_mark was built with, the typed text.
  for (MarkValidation& check : mark_history) {
    if (check.code() == current_mark.code()) {
      check = current_mark;
      return;
    }
  }
  mark_history.push_back(current_mark);
}

// Declining adds nothing to mark_history and takes nothing out of it; current_mark stays too.
void MainWindow::on_btnMarkCancelDisposal_clicked() { async_func(command_type::DECLINE_MARKING_CODE); }

void MainWindow::on_btnMarkClearBuffer_clicked() {
  // The page's list is emptied only after the driver has cleared its own results, so a failed
  // command leaves both as they were. The selection goes back to 0 together with the list.
  if (async_func(command_type::CLEAR_MARKING_CODE_VALIDATION_RESULT) != 0) return;
  mark_history.clear();
  selected_mark = 0;
}

void MainWindow::on_btnMarkGetTimeCheck_clicked() {
  // FN_QUERY_DATA serves several buttons, and this parameter chooses what it returns. It must be
  // set before each query, or the values read afterwards would belong to another kind of data.
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_CHECK_MARK_TIME);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  ui->txtMarkStatus->setPlainText(QStringLiteral("Время проверки в ФН, мс: %1\nВремя отправки, мс: %2\nВремя обмена с "
                                                 "сервером, мс: %3\nПолное время проверки, мс: %4\n")
                                      .arg(kvit.getParamInt(LIBKVIT_PARAM_FN_CHECK_MARK_TIME))
                                      .arg(kvit.getParamInt(LIBKVIT_PARAM_SENDING_MARK_TIME))
                                      .arg(kvit.getParamInt(LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME))
                                      .arg(kvit.getParamInt(LIBKVIT_PARAM_FULL_SENDING_MARK_TIME)));
}

void MainWindow::on_btnMarkStateCheckFN_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_MARKING_MODE_STATUS);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  // The position in the table is the driver's value: 0 gives the blocked state, 2 gives "передан
  // КМ в команде B1h". New texts go at the end, since one put in the middle would shift the
  // meaning of all after it.
  static const char* const checking[] = {"работа с КМ временно заблокирована (переполнение области уведомлений)",
                                         "нет КМ на проверке", "передан КМ в команде B1h",
                                         "сформирован запрос о статусе КМ в команде B5h",
                                         "получен ответ на запрос о статусе КМ в команде B6h"};
  static const char* const notice_area[] = {"область заполнена менее чем на 50%", "область заполнена от 50 до 80%",
                                            "область заполнена от 80 до 90%", "область заполнена более чем на 90%"};
  // Counters are printed as unsigned, so one with its top bit set appears as a large number and
  // not as a negative one: -1 would read 4294967295.
  const auto count = [this](int id) { return QString::number(static_cast<unsigned>(kvit.getParamInt(id))); };
  ui->txtMarkStatus->setPlainText(
      QStringLiteral("Состояние проверки КМ:                              %1\n"
                     "Количество проверенных КМ в таблице проверенных КМ: %2\n"
                     "Количество реализованных КМ:                        %3\n"
                     "Формирование уведомления:                           %4\n"
                     "Ресурс области уведомлений:                         %5\n"
                     "Количество неотправленных уведомлений:              %6\n")
          .arg(text_by_value(checking, kvit.getParamInt(LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS)))
          .arg(count(LIBKVIT_PARAM_MARK_CHECKING_COUNT))
          .arg(count(LIBKVIT_PARAM_MARK_SOLD_COUNT))
          .arg(kvit.getParamBool(LIBKVIT_PARAM_NOTICE_IS_BEGIN) ? QStringLiteral("формируется")
                                                                : QStringLiteral("не формируется"))
          .arg(text_by_value(notice_area, kvit.getParamInt(LIBKVIT_PARAM_NOTICE_FREE_MEMORY)))
          .arg(count(LIBKVIT_PARAM_NOTICE_COUNT)));
}

// Sends the same query as the FN state button and differs only in the parameters it reads from the
// answer, the ones about the register's own part of the check.
void MainWindow::on_btnMarkStateCheckKKT_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_MARKING_MODE_STATUS);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  // As in the FN tables, an entry's position is the value reported: a stage of 3 reads "ожидание
  // ответа", and a value past the end shows as blank.
  static const char* const status[] = {"не выполняется", "выполняется", "проверка завершена", "результат получен"};
  static const char* const type[] = {"автономный режим", "ожидать ответ", "ответ не ожидается",
                                     "запрос не отправлялся"};
  static const char* const stage[] = {"ожидание задания",  "открытие соединения", "отправка",
                                      "ожидание ответа",   "получение ответа",    "декодирование ответа",
                                      "задание завершено", "ожидание повтора"};
  ui->txtMarkStatus->setPlainText(
      QStringLiteral("Статус проверки КМ в ККТ: %1\nТип проверки КМ в ККТ:    %2\nЭтап проверки КМ в ККТ:   %3\n")
          .arg(text_by_value(status, kvit.getParamInt(LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH)))
          .arg(text_by_value(type, kvit.getParamInt(LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH)))
          .arg(text_by_value(stage, kvit.getParamInt(LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH))));
}

void MainWindow::on_btnStartCheckingServerISM_clicked() {
  // Only starts the server check. The old text is removed once the start has succeeded, and the
  // outcome is fetched by the handler below.
  if (async_func(command_type::PING_MARKING_SERVER) == 0) ui->txtMarkStatus->clear();
}

void MainWindow::on_btnResultISMCheck_clicked() {
  if (async_func(command_type::GET_MARKING_SERVER_STATUS) != 0) return;
  const bool ready = kvit.getParamBool(LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY);
  const int error = kvit.getParamInt(LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE);
  const QString description =
      QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION));
  const int time = kvit.getParamInt(LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME);
  // Error 402 counts as a successful finish just as 0 does; the error's description is still
  // shown, so the tester can tell the two apart.
  if (ready && (error == 0 || error == 402)) {
    ui->txtMarkStatus->setPlainText(
        QStringLiteral("Проверка завершена успешно\nОшибка проверки: %1\nВремя ожидания ответа, мс: %2\n")
            .arg(description)
            .arg(time));
  } else {
    ui->txtMarkStatus->setPlainText(QStringLiteral("Проверка не завершена"));
  }
}

// Input rules ----------------------------------------------------------------------------

void MainWindow::on_cbMarkStatusCode_currentIndexChanged(const QString& text) {
  // Uses the same rule as the start of a check. The fraction needs one thing more, the first unit
  // in the list, so choosing a measured status does not by itself open that field.
  const bool by_measure = measured(combo_item_code(text));
  ui->sbMarkItemQuantity->setEnabled(by_measure);
  ui->cbMarkItemUnitName->setEnabled(by_measure);
  ui->txtMarkFraction->setEnabled(by_measure && ui->cbMarkItemUnitName->currentIndex() == 0);
}

void MainWindow::on_cbMarkItemUnitName_currentIndexChanged(const QString& text) {
  ui->txtMarkFraction->setEnabled(false);
  // The pattern asks for one to three digits, a blank and a hyphen at the very start. It is needed
  // because combo_item_code also gives 0 for text with no number: "0 - ..." opens the fraction
  // field, "10 - ..." fails on the code, and an unnumbered item fails on the pattern.
  static const QRegExp coded(QStringLiteral("^[0-9]{1,3}\\ \\-"));
  if (coded.indexIn(text) == 0 && combo_item_code(text) == 0) ui->txtMarkFraction->setEnabled(true);
}

void MainWindow::on_cbMarkViewCode_currentIndexChanged(int index) {
  const QString placeholder = marking_code_placeholder(index);
  // An index without a placeholder of its own keeps the hint shown before.
  if (!placeholder.isEmpty()) ui->txtMarkCode->setPlaceholderText(placeholder);
}

void MainWindow::on_txtMarkCode_textChanged() {
  const QString text = ui->txtMarkCode->toPlainText();
  const QString rewritten = rewrite_group_separators(text, code_of(ui->cbMarkViewCode));
  // setPlainText raises textChanged again and so re-enters this handler. The comparison ends that,
  // provided that rewriting an already rewritten text returns it unchanged; a rule in
  // rewrite_group_separators that kept changing its own output would never settle.
  if (rewritten != text) ui->txtMarkCode->setPlainText(rewritten);
}

}  // namespace ts::driver_test::ui
