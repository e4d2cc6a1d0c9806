/*
 * Maps two separate sets of error codes to Russian texts by plain switches, with no state and no
 * failure result.
 */
#include "fiscal/exchange_texts.h"

namespace ts::driver {

// The mask drops the higher bytes before the choice, so 0x0102 reads as 2. Codes 9 to 255 share
// the default with 0.
QString ofd_exchange_status_text(std::uint32_t code) {
  switch (code & 0xFF) {
    case 1:
      return QStringLiteral("Отсутствует физический канал связи");
    case 2:
      return QStringLiteral("Ошибка сетевых настроек/нет соединения с сервером ОФД");
    case 3:
      return QStringLiteral("Ошибка при передаче документа на сервер");
    case 4:
      return QStringLiteral("Некорректный заголовок сессионного пакета");
    case 5:
      return QStringLiteral("Превышен таймаут ожидания квитанции");
    case 6:
      return QStringLiteral("Разрыв соединения при приеме квитанции");
    case 7:
      return QStringLiteral("Превышен таймаут передачи документа на сервер");
    case 8:
      return QStringLiteral("ОФД-процесс не инициализирован");
    default:
      return QStringLiteral("Ошибок нет");
  }
}

// The numbering is its own: 3 is a wrong document number here but a failed transmission above. The
// gaps at 5, 7 to 10, 12 and 13 fall to the default.
QString ofd_ticket_error_text(std::uint32_t code) {
  switch (code & 0xFF) {
    case 1:
      return QStringLiteral("Неверный фискальный признак");
    case 2:
      return QStringLiteral("Неверный формат сообщения оператора");
    case 3:
      return QStringLiteral("Неверный номер ФД");
    case 4:
      return QStringLiteral("Неверный номер ФН");
    case 6:
      return QStringLiteral("Разрыв связи на этапе приема сообщения");
    case 11:
      return QStringLiteral("Неисправимая ошибка");
    case 14:
      return QStringLiteral("Ошибка обработки документа");
    default:
      return QStringLiteral("Ошибок нет");
  }
}

}  // namespace ts::driver
