// The information page on the emulated register: each query type chosen, its inputs set and
// "Прочитать" clicked; the text it shows against the register's state after a shift with a
// sale and a cash income.

#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "driver_test/screenshot.h"
#include "page_session.h"

namespace {

namespace emu = ts::kkt_emulator;
using ts::driver::command_type;

// 2026-12-15 10:30:45 UTC. The register's clock stands there: the texts show minutes, and a
// slow run would otherwise reach the next one.
constexpr std::int64_t session_start = 1797330645;

class information_page_test : public ts::test::page_session {
 protected:
  void SetUp() override {
    page_session::SetUp();
    open_window_on_register();
    register_->change_device("1", [](emu::register_model& m) {
      m.clock.stopped_at = session_start;
      m.hardware.switched_on = session_start - 3600;
      m.hardware.discount_sums[1] = 150;
      m.hardware.lk.connected_at = session_start;
      m.hardware.lk.finished_at = session_start + 60;
      m.hardware.lk.submode = 10;
      // Picture 1: 96 rows of 576 dots.
      emu::stored_picture picture;
      picture.width_bytes = 72;
      picture.rows.assign(96, emu::bytes(72, 0x0F));
      m.pictures.pictures.push_back(picture);
    });
    // The MAC address cell answers as a fixed reply.
    register_->commands().set_canned({0x46, 0x02, 0x00, 0x01, 0x57}, {0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    ASSERT_EQ(window_->async_func(command_type::OPEN_SHIFT), 0);
    open_receipt_with_bread(LIBKVIT_RT_SELL, 45.25, 2);
    pay_cash_and_close(100);
    Protocol::Kvit::Kvit& kvit = window_->wrapper();
    kvit.setParam(LIBKVIT_PARAM_SUM, 50.0);
    ASSERT_EQ(window_->async_func(command_type::CASH_INCOME), 0);
  }

  // Chooses the item whose text begins with `code` and " - ".
  void choose(const char* combo, int code) {
    auto* box = widget<QComboBox>(combo);
    const int index = box->findText(QStringLiteral("%1 - ").arg(code), Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << combo << " " << code;
    box->setCurrentIndex(index);
  }
  QString info() const { return widget<QPlainTextEdit>("txtInfo")->toPlainText(); }
  QString local(std::int64_t utc) const {
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  }
};

// The texts as the page shows them, one per query type, from the register's state: a sale of
// 90.50 paid with 100 in cash, a cash income of 50, the sale's 15.08 of VAT 20 % in the shift, a
// discount of 1.50, the personal account's exchange at a stage the page has no word for.
TEST_F(information_page_test, each_query_type_shows_its_text) {
  const struct {
    int type;
    int receipt_type;  // 0: left at the first item
    int payment_type;  // -1: left
    int tax_type;      // 0: left
    const char* font;  // nullptr: left
    int picture;
    const char* text;
  } cases[] = {
      {0, 0, -1, 0, nullptr, 0,
       "Номер кассира: 1\nНомер ККТ: 1\nДата и время в ККТ: 15.12.2026 10:30\nККТ зарегистрирована\n"
       "ФН найден, активирован\nЗаводской номер: 00106700123456\nКод модели: 69\nНазвание ККТ: LIRAK-03-F\n"
       "Версия прошивки: 1.2.40\nРежим ККТ: 2\nПодрежим ККТ: 0\nСмена открыта\nНомер смены: 1\n"
       "Значение внутреннего счетчика чеков: 2\nЗначение внутреннего счетчика документов: 3\nЧек закрыт\n"
       "Сумма чека: 0\nКрышка закрыта\nДенежный ящик закрыт\nЧековая лента присутствует\n"
       "Чековая лента скоро закончится: нет\nШирина чековой ленты: 48/576\nСоединение с принтером: нет\n"
       "Невосстановимая ошибка принтера: нет\nОшибка отрезчика: нет\nПерегрев ТПГ: нет\n"},
      {1, 0, -1, 0, nullptr, 0, "Сумма: 140.50"},
      // The height first; the width as the register gives it, in bytes of a row.
      {3, 0, -1, 0, nullptr, 1, "Размер картинки: 96x72"},
      {5, 1, -1, 0, nullptr, 0, "Сумма: 90.50"},
      {5, 2, -1, 0, nullptr, 0, "Сумма: 0.00"},
      {6, 1, -1, 0, nullptr, 0, "Количество: 1"},
      {7, 1, 0, 0, nullptr, 0, "Сумма: 90.50"},
      {7, 1, 1, 0, nullptr, 0, "Сумма: 0.00"},
      {8, 0, -1, 0, nullptr, 0, "Сумма: 50.00"},
      {9, 0, -1, 0, nullptr, 0, "Количество: 1"},
      {10, 0, -1, 0, nullptr, 0, "Сумма: 0.00"},
      {11, 0, -1, 0, nullptr, 0, "Количество: 0"},
      {12, 0, -1, 0, nullptr, 0, "Сумма: 90.50"},
      {13, 0, -1, 0, nullptr, 0, "Дата и время в ККТ: 15.12.2026 10:30"},
      {14, 0, -1, 0, nullptr, 0,
       "Смена открыта\nНомер смены:                  1\nДата и время окончания смены: 16.12.2026 10:30"},
      {15, 0, -1, 0, nullptr, 0,
       "Чек закрыт\nЗначение внутреннего счетчика чеков: 2\nЗначение внутреннего счетчика документов: 3"},
      {16, 0, -1, 0, nullptr, 0, "Заводской номер: 00106700123456"},
      {17, 0, -1, 0, nullptr, 0, "Код модели: 69\nНазвание ККТ: LIRAK-03-F\nВерсия прошивки: 1.2.40"},
      {18, 0, -1, 0, nullptr, 0, "Ширина чековой ленты: 48/576\n"},
      {23, 1, -1, 7, nullptr, 0, "Сумма: 15.08"},
      {23, 1, -1, 2, nullptr, 0, "Сумма: 0.00"},
      {24, 0, -1, 7, nullptr, 0, "Сумма: 0.00"},
      {25, 1, -1, 0, nullptr, 0, "Сумма: 90.50"},
      {26, 1, -1, 0, nullptr, 0, "Количество: 1"},
      {27, 0, -1, 0, nullptr, 0, "Количество: 0"},
      {28, 1, -1, 0, nullptr, 0, "Сумма: 0.00"},
      {29, 0, -1, 0, nullptr, 0, "Сумма: 0.00"},
      {31, 1, -1, 0, nullptr, 0, "Количество: 0"},
      {32, 1, 0, 0, nullptr, 0, "Сумма: 90.50"},
      {35, 0, -1, 0, nullptr, 0, "MAC-адрес: 0A:1B:2C:3D:4E:5F"},
      {38, 1, -1, 0, nullptr, 0, "Сумма скидок: 1.50\nСумма надбавок: 0.00\n"},
      {39, 0, -1, 0, nullptr, 0, "Код привязки к ЛК: 00"},
      // The FN's registration report, taken by the OFD before the session.
      {40, 0, -1, 0, nullptr, 0, "Дата и время последней успешной отправки документа в ОФД: 01.12.2025 10:00"},
      {41, 0, -1, 0, nullptr, 0,
       "Крышка закрыта\nДенежный ящик закрыт\nЧековая лента заканчивается или отсутствует: нет\n"},
      {42, 0, -1, 0, nullptr, 0, "Количество картинок: 1"},
      {43, 0, -1, 0, nullptr, 0,
       "DHCP:       Нет\nIP-адрес:   127.0.0.1\nМаска сети: 255.0.0.0\nШлюз:       127.0.0.1\nПорт:       5555\n"},
      // The shift total in the general format: no fixed decimals.
      {45, 1, -1, 0, nullptr, 0, "Сумма: 90.5"},
      {47, 0, -1, 0, "7", 0, "Ширина чековой ленты в символах: 64\nШирина символа в пикселях: 9"},
      {47, 0, -1, 0, "1", 0, "Ширина чековой ленты в символах: 32\nШирина символа в пикселях: 18"},
      {49, 0, -1, 0, nullptr, 0, "Дата и время последней успешной отправки документа в ОИСМ: 01.01.1970 00:00"},
      // Stage 10 has no word; no network error, so no "Ошибка:" line.
      {98, 0, -1, 0, nullptr, 0,
       "Связь с ЛК:                                    Есть\n"
       "Дата и время последней попытки подключения:    15.12.2026 10:30\n"
       "Дата и время последней синхронизации:          15.12.2026 10:31\n"
       "Текущий этап:                                  Неизвестное состояние"},
      {99, 0, -1, 0, nullptr, 0, "Контрольная сумма ПО: 5a3c127e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    choose("cbQueryType", c.type);
    if (c.receipt_type != 0) choose("cbReceiptType", c.receipt_type);
    if (c.payment_type >= 0) choose("cbPaymentType", c.payment_type);
    if (c.tax_type != 0) choose("cbTaxType", c.tax_type);
    if (c.font != nullptr) widget<QComboBox>("cbFontType")->setCurrentText(QString::fromLatin1(c.font));
    widget<QSpinBox>("sbPictureNumber")->setValue(c.picture);
    click("btnQuery");
    EXPECT_TRUE(succeeded()) << status_text().toStdString();
    EXPECT_EQ(info(), QString::fromUtf8(c.text));
  }
  // The uptime counts from the switching on, an hour before the session.
  choose("cbQueryType", 36);
  click("btnQuery");
  const QString uptime = info();
  ASSERT_TRUE(uptime.startsWith(QStringLiteral("Время работы ККТ: ")) && uptime.endsWith(QStringLiteral(" с")))
      << uptime.toStdString();
  EXPECT_NEAR(uptime.mid(18).chopped(2).toInt(), 3600, 300);
  ts::test::keep_screenshot(widget("pageEcrInfo"), "page_information_answered");
}

TEST_F(information_page_test, a_failed_query_keeps_the_previous_text) {
  choose("cbQueryType", 16);
  click("btnQuery");
  ASSERT_EQ(info(), QStringLiteral("Заводской номер: 00106700123456"));
  // No picture 5 in the memory.
  choose("cbQueryType", 3);
  widget<QSpinBox>("sbPictureNumber")->setValue(5);
  click("btnQuery");
  EXPECT_TRUE(status_text().startsWith(QStringLiteral("[51] "))) << status_text().toStdString();
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(info(), QStringLiteral("Заводской номер: 00106700123456"));
}

TEST_F(information_page_test, the_status_texts_follow_the_printer_and_its_paper) {
  const struct {
    const char* name;
    bool paper;
    bool cover;
    bool drawer;
    std::uint8_t faults;
    std::vector<const char*> status_lines;
    const char* short_status;
  } cases[] = {
      {"a printer that works",
       true,
       false,
       false,
       0x00,
       {"Соединение с принтером: нет", "Невосстановимая ошибка принтера: нет", "Ошибка отрезчика: нет"},
       "Крышка закрыта\nДенежный ящик закрыт\nЧековая лента заканчивается или отсутствует: нет\n"},
      {"the link to the printer lost", true, false, false, 0x02, {"Соединение с принтером: да"}, nullptr},
      {"printer and cutter failures",
       true,
       false,
       false,
       0x18,
       {"Соединение с принтером: нет", "Невосстановимая ошибка принтера: да", "Ошибка отрезчика: да"},
       nullptr},
      {"no paper, cover and drawer open",
       false,
       true,
       true,
       0x00,
       {"Чековая лента отсутствует", "Крышка открыта", "Денежный ящик открыт"},
       "Крышка открыта\nДенежный ящик открыт\nЧековая лента заканчивается или отсутствует: да\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    register_->change_device("1", [&](emu::register_model& m) {
      m.hardware.paper_present = c.paper;
      m.hardware.cover_opened = c.cover;
      m.hardware.drawer_opened = c.drawer;
      m.hardware.printer_faults = c.faults;
    });
    choose("cbQueryType", 0);
    click("btnQuery");
    const QStringList lines = info().split(QLatin1Char('\n'));
    for (const char* line : c.status_lines) EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // No output tells that the paper runs short.
    EXPECT_TRUE(lines.contains(QStringLiteral("Чековая лента скоро закончится: нет")));
    if (c.short_status == nullptr) continue;
    choose("cbQueryType", 41);
    click("btnQuery");
    EXPECT_EQ(info(), QString::fromUtf8(c.short_status));
  }
}

TEST_F(information_page_test, an_open_return_and_an_expired_shift_have_their_words) {
  open_receipt_with_bread(LIBKVIT_RT_SELL_RETURN, 12.5, 1);
  // A day and an hour later the shift is over 24 hours old.
  register_->change_device("1", [](emu::register_model& m) { m.clock.set(session_start + 25 * 3600); });

  choose("cbQueryType", 15);
  click("btnQuery");
  EXPECT_TRUE(info().startsWith(QStringLiteral("Чек возврата прихода (продажи)\n"))) << info().toStdString();
  choose("cbQueryType", 14);
  click("btnQuery");
  EXPECT_TRUE(info().startsWith(QStringLiteral("Смена превысила 24 часа\n"))) << info().toStdString();
  choose("cbQueryType", 0);
  click("btnQuery");
  const QStringList lines = info().split(QLatin1Char('\n'));
  for (const char* line : {"Смена превысила 24 часа", "Чек возврата прихода", "Сумма чека: 12.5"})
    EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << info().toStdString();
}

TEST_F(information_page_test, a_network_error_of_the_personal_account_gets_its_own_line) {
  register_->change_device("1", [](emu::register_model& m) {
    m.hardware.lk.network_error = 2;
    m.hardware.lk.submode = 4;
  });
  choose("cbQueryType", 98);
  click("btnQuery");
  const QStringList lines = info().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5) << info().toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ошибка:                                        ")))
      << lines[1].toStdString();
  EXPECT_GT(lines[1].size(), 48) << "the error's text follows";
  EXPECT_EQ(lines[4], QStringLiteral("Текущий этап:                                  Получение настроек"));
}

}  // namespace
