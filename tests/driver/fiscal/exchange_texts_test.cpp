/*
 * Checks two lookups that turn a numeric code into Russian text, one for the state of the exchange
 * with the operator's server, the other for errors in the operator's ticket. Each test walks a
 * table of codes and compares the returned QString, as UTF-8, with the row's literal. A code that
 * has no text of its own is expected to give the same no-error text as 0.
 */
#include "fiscal/exchange_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace ts::driver;

struct text_case {
  std::uint32_t code;
  const char* text;
};

const char* const no_errors = "Ошибок нет";

// Every code of the register's byte, each with its own text, and the byte alone deciding: the
// bits above it are not part of the code.
TEST(exchange_texts, each_network_status_has_its_own_text) {
  const text_case cases[] = {
      {0, no_errors},
      {1, "Отсутствует физический канал связи"},
      {2, "Ошибка сетевых настроек/нет соединения с сервером ОФД"},
      {3, "Ошибка при передаче документа на сервер"},
      {4, "Некорректный заголовок сессионного пакета"},
      {5, "Превышен таймаут ожидания квитанции"},
      {6, "Разрыв соединения при приеме квитанции"},
      {7, "Превышен таймаут передачи документа на сервер"},
      {8, "ОФД-процесс не инициализирован"},
      {9, no_errors},
      {255, no_errors},
      {0x0103, "Ошибка при передаче документа на сервер"},
      {0x0100, no_errors},
  };
  for (const text_case& c : cases) EXPECT_EQ(ofd_exchange_status_text(c.code).toStdString(), c.text) << c.code;
}

TEST(exchange_texts, each_ticket_error_has_its_own_text) {
  // Codes 5, 7 to 10, 12, 13 and 15 have no text of their own and fall back to the no-error one.
  // 0x020E counts by its low byte 0x0E, which is 14.
  const text_case cases[] = {
      {0, no_errors},
      {1, "Неверный фискальный признак"},
      {2, "Неверный формат сообщения оператора"},
      {3, "Неверный номер ФД"},
      {4, "Неверный номер ФН"},
      {5, no_errors},
      {6, "Разрыв связи на этапе приема сообщения"},
      {7, no_errors},
      {8, no_errors},
      {9, no_errors},
      {10, no_errors},
      {11, "Неисправимая ошибка"},
      {12, no_errors},
      {13, no_errors},
      {14, "Ошибка обработки документа"},
      {15, no_errors},
      {0x020E, "Ошибка обработки документа"},
      {0x0200, no_errors},
  };
  for (const text_case& c : cases) EXPECT_EQ(ofd_ticket_error_text(c.code).toStdString(), c.text) << c.code;
}

}  // namespace
