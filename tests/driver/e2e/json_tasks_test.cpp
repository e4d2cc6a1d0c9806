// Every built-in JSON task through libkvit_process_json on the emulated register, as a
// point-of-sale program runs them in a register's life: a fresh register registered, its and its
// FN's state read, settings and clock set, a shift opened, receipts and corrections of each
// kind, cash, reports and prints, the FN's documents and totals, marking codes checked with the
// fake marking server, the shift closed; then the registration changed, the FN replaced and the
// FN's archive closed last. The register's clock stands still, so each answer is exact JSON;
// what the register did shows in its state after each task.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/commands/exchange.h"
#include "relayed_register_session.h"
#include "support/fn_requisites.h"

namespace {

using namespace std::chrono_literals;

// 2026-03-02 10:00:00 UTC: the register's clock for every case.
constexpr std::int64_t standing_time = 1772445600;

// A marking code "010460406000600021N4N57RTCBUZTQ<GS>2403004002910161218" in Base64.
#define MARK "MDEwNDYwNDA2MDAwNjAwMDIxTjRONTdSVENCVVpUUR0yNDAzMDA0MDAyOTEwMTYxMjE4"

struct row {
  std::string task;
  int error;
  const char* description;
  const char* result;  // the JSON the task answers with, exactly
  const char* state;   // the register's state after it (see state_of)
};

const char* const position = R"({"type":"position","name":"Хлеб","price":100,"quantity":1,"amount":100,)"
                             R"("tax":{"type":"vat20"}})";

const char* const org =
    R"("organization":{"name":"ООО \"ТЕССЕЛ-ТЕСТ\"","vatin":"7700000009","email":"shop@example.com",)"
    R"("address":"г. Москва, ул. Тестовая, 1","taxationTypes":["osn","usnIncome"]},)";
const char* const dev =
    R"("device":{"registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","paymentsAddress":"Магазин",)"
    R"("offlineMode":false,"encryption":false,"autoMode":false,"machineInstallation":false,"bso":false,)"
    R"("internet":false,"service":false,"excise":false,"gambling":false,"lottery":false,"pawnShop":false,)"
    R"("insurance":false,"marking":true,"ffdVersion":"1.2","defaultTaxationType":"osn"},)"
    R"("ofd":{"name":"ОФД","vatin":"7704211201","host":"127.0.0.1","port":7777})";

// The number a tag of an FN document holds, in decimal; else what is missing, so that a case
// that looks up a document or a tag the FN does not hold fails with a message, not a crash.
template <typename Document>  // an FN document or a registration
std::string tag_number(const Document* document, std::uint16_t tag) {
  if (document == nullptr) return "no document";
  const ts::kkt_emulator::tlv* t = document->tag(tag);
  return t == nullptr ? "no tag " + std::to_string(tag) : std::to_string(t->number());
}

class json_tasks : public ts::test::relayed_register_session {
 protected:
  // The register, its clock standing and its FN not yet registered, relays its FN's exchange
  // through the driver (setting 276 = 5) to the fake marking server, which accepts every code.
  void start_register() {
    start_relayed([](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = standing_time; }, false);
  }

  struct answer {
    int error;
    std::string description;
    std::string result;
  };
  answer run(int (*call)(libkvit_handle), const std::string& task) {
    set_str(LIBKVIT_PARAM_JSON_DATA, task);
    ::testing::internal::CaptureStdout();
    const int result = call(handle_);
    ::testing::internal::GetCapturedStdout();
    wchar_t text[1024] = {};
    libkvit_error_description(handle_, text, 1024);
    return {result == 0 ? 0 : libkvit_error_code(handle_), ts::test::narrow(text), get_str(LIBKVIT_PARAM_JSON_DATA)};
  }

  // The register's state a task changes: its shift, its FN's last document, the cash in its
  // drawer, the clock and the lines it printed since the last look.
  std::string state_of() {
    const ts::kkt_emulator::device_state d = device();
    std::ostringstream s;
    s << "shift " << d.shift.number << (d.shift.open ? " open" : " closed") << "; fn " << d.fn.last_number();
    if (const auto* last = d.fn.last()) s << " type " << int(last->type);
    s << "; cash " << d.counters.cash << "; clock " << d.clock.now() - standing_time << "; tape";
    const auto& lines = d.tape.lines();
    for (std::size_t i = printed_; i < lines.size(); ++i) s << (i == printed_ ? " " : " | ") << lines[i];
    printed_ = lines.size();
    return s.str();
  }

  void run_rows(const std::vector<row>& rows, std::set<std::string>* types) {
    for (const row& c : rows) {
      const std::string& task = c.task;
      const auto at = task.find("\"type\":\"") + 8;
      const std::string type = task.substr(at, task.find('"', at) - at);
      types->insert(type);
      // The validation call answers as the task would before it sends anything; a type that
      // reads no field validates.
      const int validation = c.error == LIBKVIT_ERROR_RECEIPT_PARSE_ERROR ? c.error : 0;
      EXPECT_EQ(run(libkvit_validate_json, task).error, validation) << task;
      answer a = run(libkvit_process_json, task);
      // The ping tells the time the server took to be reached, which is the machine's, not the
      // case's: T stands for it.
      if (type == "pingIsm") a.result = std::regex_replace(a.result, std::regex(R"("time":[0-9]+)"), R"("time":T)");
      // A marking code's check goes on after its task: the next task finds it ended.
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (device().marking.at == ts::kkt_emulator::marking_check::phase::in_progress &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
      const std::string state = state_of();
      EXPECT_EQ(a.error, c.error) << c.task;
      EXPECT_EQ(a.description, c.description) << c.task;
      EXPECT_EQ(a.result, c.result) << c.task;
      EXPECT_EQ(state, c.state) << c.task;
      if (a.error != c.error || a.description != c.description || a.result != c.result || state != c.state)
        std::cout << "      {R\"(" << c.task << ")\",\n       " << a.error << ", \"" << a.description
                  << "\",\n       R\"(" << a.result << ")\",\n       R\"(" << state << ")\"},\n";
    }
  }

  // A registered register (FFD 1.2) with its shift open.
  void register_and_open_shift() {
    ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
    ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
  }

  // The register refuses the commands starting with `command` with its error byte, `times`
  // times (below 0: every time).
  void refuse(const ts::kkt_emulator::bytes& command, std::uint8_t error, int times = 1) {
    ts::kkt_emulator::fault_rule rule;
    rule.kind = ts::kkt_emulator::fault::command_refuse;
    rule.command = command;
    rule.param = error;
    rule.count = times;
    register_->faults().add(rule);
  }

  // The FN's last document and the register's current registration; an empty one, and a failed
  // case, when there is none.
  ts::kkt_emulator::fn_document last_document() const {
    const ts::kkt_emulator::device_state d = device();
    if (d.fn.last() != nullptr) return *d.fn.last();
    ADD_FAILURE() << "the FN holds no document";
    return {};
  }
  ts::kkt_emulator::fn_registration current_registration() const {
    const ts::kkt_emulator::device_state d = device();
    if (d.registrations.current() != nullptr) return *d.registrations.current();
    ADD_FAILURE() << "the register is not registered";
    return {};
  }

  std::size_t printed_ = 0;
};

std::string sale(const char* type, const std::string& rest = R"(,"payments":[{"type":"cash","sum":100}])") {
  return std::string(R"({"type":")") + type + R"(","items":[)" + position + "]" + rest + "}";
}
// A marked position of 50.00 whose code (Base64) is sold by the piece.
std::string marked(const char* name, const char* code) {
  return std::string(R"({"type":"position","name":")") + name +
         R"(","price":50,"quantity":1,"amount":50,"tax":{"type":"vat20"},"imcParams":{"imc":")" + code +
         R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0}})";
}
// A receipt of one position of the amount, paid in cash; the working day gives each receipt
// type an amount of its own, so that one type's totals in the FN cannot pass for another's.
std::string priced(const char* type, const std::string& amount, const std::string& rest = "") {
  return std::string(R"({"type":")") + type + R"(","items":[{"type":"position","name":"Хлеб","price":)" + amount +
         R"(,"quantity":1,"amount":)" + amount + R"(,"tax":{"type":"vat20"}}])" + rest +
         R"(,"payments":[{"type":"cash","sum":)" + amount + "}]}";
}
std::string priced_correction(const char* type, const std::string& amount) {
  return priced(type, amount,
                R"(,"correctionType":"self","correctionBaseDate":"2026-03-01","correctionBaseNumber":"7")");
}
std::string correction(const char* type) {
  return sale(type, R"(,"correctionType":"self","correctionBaseDate":"2026-03-01","correctionBaseNumber":"7",)"
                    R"("payments":[{"type":"cash","sum":100}])");
}

TEST_F(json_tasks, a_working_day_of_every_task_type) {
  start_register();
  (void)state_of();
  const std::string code = R"("imc":")" MARK R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold",)"
                           R"("imcModeProcessing":0,"itemQuantity":1)";
  // One row per task, each answer on a line of its own.
  // clang-format off
  const std::vector<row> day =
      {
          {std::string(R"({"type":"registration",)") + org + dev + "}", 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":1,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T10:00:59+00:00","fiscalDocumentSign":"2206493193","shiftNumber":0},"warnings":{}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape ОТЧЕТ О РЕГИСТРАЦИИ | РН ККТ 0000000001010372 | ИНН 7700000009 | 02.03.26 10:00 | ФН 9999078900012345 | ФД 1 ФП 2206493193)"},
          {R"({"type":"getDeviceInfo"})", 0, "Ошибок нет",
           R"({"deviceInfo":{"firmwareVersion":"1.2.40","model":69,"modelName":"LIRAK-03-F","receiptLineLength":48,"receiptLineLengthPix":576,"serial":"00106700123456","configurationVersion":"12","ffdVersion":"1.2","fnFfdVersion":"1.2"}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getDeviceStatus"})", 0, "Ошибок нет",
           R"({"deviceStatus":{"coverOpened":false,"currentDateTime":"2026-03-02T10:00:00+00:00","fiscal":true,"fnFiscal":true,"fnPresent":true,"paperPresent":true,"cashDrawerOpened":false,"shift":"closed"}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getCashDrawerStatus"})", 0, "Ошибок нет",
           R"({"counters":{"cashSum":0},"cashDrawerStatus":{"cashDrawerOpened":false}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getShiftStatus"})", 0, "Ошибок нет",
           R"({"shiftStatus":{"number":0,"expiredTime":"2026-03-02T10:00:00+00:00","state":"closed","documentsCount":0}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getFnStatus"})", 0, "Ошибок нет",
           R"({"fnStatus":{"fiscalDocumentNumber":1,"fiscalReceiptNumber":0,"warnings":{"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":false}}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getFnInfo"})", 0, "Ошибок нет",
           R"({"fnInfo":{"ffdVersion":"1.2","fnFfdVersion":"1.2","numberOfRegistrations":1,"registrationsRemaining":29,"validityDate":"2027-12-15T00:00:59+00:00","serial":"9999078900012345","version":"fn-lirak-1.2    ","execution":"FN-1.2 MGM                                      ","fnContainsKeysUpdaterServerUri":false,"livePhase":"fiscalMode","warnings":{"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":false}}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getMcu"})", LIBKVIT_ERROR_NOT_SUPPORTED,
           "Не поддерживается в данной версии(драйвера или ККТ): LIBKVIT_PARAM_DATA_TYPE = 50",
           R"({})", R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getRegistrationInfo"})", 0, "Ошибок нет",
           R"({"organization":{"name":"ООО \"ТЕССЕЛ-ТЕСТ\"","vatin":"7700000009","email":"shop@example.com","taxationTypes":["osn","usnIncome"],"agents":[],"address":"г. Москва, ул. Тестовая, 1"},"device":{"paymentsAddress":"Магазин","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001010372","offlineMode":false,"encryption":false,"autoMode":false,"machineNumber":"","ffdVersion":"1.2","machineInstallation":false,"bso":false,"internet":false,"excise":false,"marking":true,"service":false,"gambling":false,"lottery":false,"pawnShop":false,"insurance":false,"vendingMachine":false,"catering":false,"wholesale":false,"defaultTaxationType":"osn","ofdChannel":"EthernetOverTransport"},"ofd":{"name":"ОФД","vatin":"7704211201","host":"127.0.0.1","port":7777,"dns":"0.0.0.0"},"ism":{"host":"0.0.0.0","port":7777}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"ofdExchangeStatus"})", 0, "Ошибок нет",
           R"({"errors":{"fnCommandCode":0,"documentNumber":0,"fn":{"code":0,"description":"Ошибок нет"},"network":{"code":0,"description":"Ошибок нет"},"ofd":{"code":0,"description":"Ошибок нет"},"lastSuccessConnectionDateTime":"1970-01-01T00:00:00+00:00"},"status":{"notSentCount":1,"notSentFirstDocDateTime":"2026-03-02T10:00:59+00:00","notSentFirstDocNumber":1}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"ismExchangeStatus"})", 0, "Ошибок нет", R"({"errors":{"fnCommandCode":0,"documentNumber":0,"fn":{"code":0,"description":"Ошибок нет"},"network":{"code":0,"description":"Ошибок нет"},"ism":{"code":0,"description":"Ошибок нет"},"lastSuccessConnectionDateTime":"1970-01-01T00:00:00+00:00"},"status":{"notSentCount":0,"notSentFirstNoticeDateTime":"1970-01-01T00:00:00+00:00","notSentFirstNoticeNumber":0}})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"setDeviceParameters","deviceParameters":[{"key":23,"value":40},{"key":122,"value":"ИВАНОВ И."}]})",
           0, "Ошибок нет", R"({"deviceParameters":[{"key":23,"value":40},{"key":122,"value":"ИВАНОВ И."}]})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"getDeviceParameters","keys":[23,122,74]})", 0, "Ошибок нет",
           R"~({"deviceParameters":[{"key":23,"value":"40"},{"key":122,"value":"ИВАНОВ И."},{"key":74,"errorDescription":"Не поддерживается в данной версии(драйвера или ККТ)","errorCode":11}]})~",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 0; tape)"},
          {R"({"type":"setDateTime","dateTime":"2026-03-02 12:30:00"})", 0, "Ошибок нет", R"({})",
           R"(shift 0 closed; fn 1 type 1; cash 0; clock 9000; tape)"},
          {R"({"type":"openShift","operator":{"name":"Иванова"}})", 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":2,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"2943300909","shiftNumber":1},"warnings":{}})",
           R"(shift 1 open; fn 2 type 2; cash 0; clock 9000; tape ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ | ООО "ТЕССЕЛ-ТЕСТ" | ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | РН ККТ 0000000001010372 | СМЕНА 1 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 2 ФП 2943300909)"},
          {R"({"type":"cashIn","cashSum":500})", 0, "Ошибок нет", R"({"counters":{"cashSum":500}})",
           R"(shift 1 open; fn 2 type 2; cash 50000; clock 9000; tape ВНЕСЕНИЕ | СУММА =500.00 | НАЛИЧНЫХ В КАССЕ =500.00 | 02.03.26 12:30)"},
          {priced("sell", "123.45"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":3,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"2211989641","total":123.45,"shiftNumber":1,"fiscalReceiptNumber":1},"warnings":{}})",
           R"(shift 1 open; fn 3 type 3; cash 62345; clock 9000; tape КАССОВЫЙ ЧЕК | ПРИХОД | Хлеб |   1 x 123.45 =123.45 | ИТОГ =123.45 | НАЛИЧНЫМИ =123.45 | НДС 20% =20.58 | СМЕНА 1 ЧЕК 1 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 3 ФП 2211989641)"},
          {priced("sellReturn", "23.4"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":4,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"2706809205","total":23.4,"shiftNumber":1,"fiscalReceiptNumber":2},"warnings":{}})",
           R"(shift 1 open; fn 4 type 3; cash 60005; clock 9000; tape КАССОВЫЙ ЧЕК | ВОЗВРАТ ПРИХОДА | Хлеб |   1 x 23.40 =23.40 | ИТОГ =23.40 | НАЛИЧНЫМИ =23.40 | НДС 20% =3.90 | СМЕНА 1 ЧЕК 2 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 4 ФП 2706809205)"},
          {priced("buy", "67.8"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":5,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"1961812783","total":67.8,"shiftNumber":1,"fiscalReceiptNumber":3},"warnings":{}})",
           R"(shift 1 open; fn 5 type 3; cash 53225; clock 9000; tape КАССОВЫЙ ЧЕК | РАСХОД | Хлеб |   1 x 67.80 =67.80 | ИТОГ =67.80 | НАЛИЧНЫМИ =67.80 | НДС 20% =11.30 | СМЕНА 1 ЧЕК 3 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 5 ФП 1961812783)"},
          {priced("buyReturn", "12.34"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":6,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"936506594","total":12.34,"shiftNumber":1,"fiscalReceiptNumber":4},"warnings":{}})",
           R"(shift 1 open; fn 6 type 3; cash 54459; clock 9000; tape КАССОВЫЙ ЧЕК | ВОЗВРАТ РАСХОДА | Хлеб |   1 x 12.34 =12.34 | ИТОГ =12.34 | НАЛИЧНЫМИ =12.34 | НДС 20% =2.06 | СМЕНА 1 ЧЕК 4 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 6 ФП 936506594)"},
          {priced_correction("sellCorrection", "45.6"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":7,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"177145004","total":45.6,"shiftNumber":1,"fiscalReceiptNumber":5},"warnings":{}})", R"(shift 1 open; fn 7 type 31; cash 59019; clock 9000; tape КАССОВЫЙ ЧЕК КОРРЕКЦИИ | ПРИХОД | Хлеб |   1 x 45.60 =45.60 | ИТОГ =45.60 | НАЛИЧНЫМИ =45.60 | НДС 20% =7.60 | СМЕНА 1 ЧЕК 5 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 7 ФП 177145004)"},
          {priced_correction("sellReturnCorrection", "5.67"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":8,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"1980008588","total":5.67,"shiftNumber":1,"fiscalReceiptNumber":6},"warnings":{}})",
           R"(shift 1 open; fn 8 type 31; cash 58452; clock 9000; tape КАССОВЫЙ ЧЕК КОРРЕКЦИИ | ВОЗВРАТ ПРИХОДА | Хлеб |   1 x 5.67 =5.67 | ИТОГ =5.67 | НАЛИЧНЫМИ =5.67 | НДС 20% =0.95 | СМЕНА 1 ЧЕК 6 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 8 ФП 1980008588)"},
          {priced_correction("buyCorrection", "8.9"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":9,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"974469084","total":8.9,"shiftNumber":1,"fiscalReceiptNumber":7},"warnings":{}})",
           R"(shift 1 open; fn 9 type 31; cash 57562; clock 9000; tape КАССОВЫЙ ЧЕК КОРРЕКЦИИ | РАСХОД | Хлеб |   1 x 8.90 =8.90 | ИТОГ =8.90 | НАЛИЧНЫМИ =8.90 | НДС 20% =1.48 | СМЕНА 1 ЧЕК 7 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 9 ФП 974469084)"},
          {priced_correction("buyReturnCorrection", "3.21"), 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":10,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"2044282633","total":3.21,"shiftNumber":1,"fiscalReceiptNumber":8},"warnings":{}})",
           R"(shift 1 open; fn 10 type 31; cash 57883; clock 9000; tape КАССОВЫЙ ЧЕК КОРРЕКЦИИ | ВОЗВРАТ РАСХОДА | Хлеб |   1 x 3.21 =3.21 | ИТОГ =3.21 | НАЛИЧНЫМИ =3.21 | НДС 20% =0.54 | СМЕНА 1 ЧЕК 8 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 10 ФП 2044282633)"},
          {R"({"type":"cashOut","cashSum":50})", 0, "Ошибок нет", R"({"counters":{"cashSum":528.83}})",
           R"(shift 1 open; fn 10 type 31; cash 52883; clock 9000; tape ВЫПЛАТА | СУММА =50.00 | НАЛИЧНЫХ В КАССЕ =528.83 | 02.03.26 12:30)"},
          {R"({"type":"nonFiscal","items":[{"type":"text","text":"Спасибо"}]})", LIBKVIT_ERROR_NOT_SUPPORTED,
           "Не поддерживается в данной версии(драйвера или ККТ)", R"({})",
           R"(shift 1 open; fn 10 type 31; cash 52883; clock 9000; tape)"},
          {R"({"type":"reportX"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 10 type 31; cash 52883; clock 9000; tape ОТЧЕТ БЕЗ ГАШЕНИЯ | СМЕНА 1 | ЧЕКОВ ЗА СМЕНУ 8 | ПРИХОД 123.45 |   НАЛИЧНЫМИ 123.45 | ВОЗВРАТ ПРИХОДА 23.40 |   НАЛИЧНЫМИ 23.40 | РАСХОД 67.80 |   НАЛИЧНЫМИ 67.80 | ВОЗВРАТ РАСХОДА 12.34 |   НАЛИЧНЫМИ 12.34 | КОРРЕКЦИЯ ПРИХОДА 45.60 |   НАЛИЧНЫМИ 45.60 | КОРРЕКЦИЯ ВОЗВРАТА ПРИХОДА 5.67 |   НАЛИЧНЫМИ 5.67 | КОРРЕКЦИЯ РАСХОДА 8.90 |   НАЛИЧНЫМИ 8.90 | КОРРЕКЦИЯ ВОЗВРАТА РАСХОДА 3.21 |   НАЛИЧНЫМИ 3.21 | ВНЕСЕНИЙ 500.00 | ВЫПЛАТ 50.00 | НАЛИЧНЫХ В КАССЕ 528.83 | 02.03.26 12:30)"},
          {R"({"type":"reportDepartments"})", LIBKVIT_ERROR_NOT_SUPPORTED,
           "Не поддерживается в данной версии(драйвера или ККТ): LIBKVIT_PARAM_REPORT_TYPE = 9", R"({})",
           R"(shift 1 open; fn 10 type 31; cash 52883; clock 9000; tape)"},
          {R"({"type":"reportOfdExchangeStatus"})", 0, "Ошибок нет",
           R"({"status":{"notSentCount":11,"notSentFirstDocDateTime":"2026-03-02T10:00:59+00:00","notSentFirstDocNumber":1},"errors":{"fnCommandCode":0,"documentNumber":0,"fn":{"code":0,"description":"Ошибок нет"},"network":{"code":0,"description":"Ошибок нет"},"ofd":{"code":0,"description":"Ошибок нет"},"lastSuccessConnectionDateTime":"1970-01-01T00:00:00+00:00"},"fnTotals":{"sell":{"receipts":1,"corrections":1,"receiptsSum":123.45,"correctionsSum":45.6,"cashSum":123.45,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":20.58,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"sellReturn":{"receipts":1,"corrections":1,"receiptsSum":23.4,"correctionsSum":5.67,"cashSum":23.4,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":3.9,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"buy":{"receipts":1,"corrections":1,"receiptsSum":67.8,"correctionsSum":8.9,"cashSum":67.8,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":11.3,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"buyReturn":{"receipts":1,"corrections":1,"receiptsSum":12.34,"correctionsSum":3.21,"cashSum":12.34,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":2.06,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0}},"fnQuantityCounters":{"shiftNumber":1,"countAll":4,"sell":{"count":1,"corrections":1},"sellReturn":{"count":1,"corrections":1},"buy":{"count":1,"corrections":1},"buyReturn":{"count":1,"corrections":1}},"fnUnsentDocsCounters":{"countAll":11,"sell":{"count":1,"sum":123.45},"sellReturn":{"count":1,"sum":23.4},"buy":{"count":1,"sum":67.8},"buyReturn":{"count":1,"sum":12.34}},"fiscalParams":{"fiscalDocumentNumber":11,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"1065308791","shiftNumber":1},"warnings":{}})", R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape ОТЧЕТ О СОСТОЯНИИ ОБМЕНА С ОФД | ООО "ТЕССЕЛ-ТЕСТ" | ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | РН ККТ 0000000001010372 | НЕПЕРЕДАННЫХ ФД 10 | ПЕРВЫЙ НЕПЕРЕДАННЫЙ 02.03.26 10:00 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 11 ФП 1065308791)"},
          {R"({"type":"printLastReceiptCopy"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape КОПИЯ | ОТЧЕТ О СОСТОЯНИИ ОБМЕНА С ОФД | ООО "ТЕССЕЛ-ТЕСТ" | ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | РН ККТ 0000000001010372 | НЕПЕРЕДАННЫХ ФД 10 | ПЕРВЫЙ НЕПЕРЕДАННЫЙ 02.03.26 10:00 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 11 ФП 1065308791)"},
          {R"({"type":"printFnDocument","fiscalDocumentNumber":2})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape КОПИЯ | ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ | ООО "ТЕССЕЛ-ТЕСТ" | ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | РН ККТ 0000000001010372 | СМЕНА 1 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 2 ФП 2943300909)"},
          {R"({"type":"printDocumentsFromJournal","filter":"fiscalDocumentNumber","from":2,"to":3})",
           LIBKVIT_ERROR_NOT_SUPPORTED, "Не поддерживается в данной версии(драйвера или ККТ): LIBKVIT_PARAM_REPORT_TYPE = 21",
           R"({})", R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"openCashDrawer"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"continuePrint"})", LIBKVIT_ERROR_NOT_SUPPORTED,
           "Не поддерживается в данной версии(драйвера или ККТ)", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getFnDocument","fiscalDocumentNumber":3})", 0, "Ошибок нет",
           R"({"documentTLV":{"1020":123.45,"1021":"Иванова","1031":123.45,"1038":1,"1042":1,"1054":1,"1059":[{"1023":1,"1030":"Хлеб","1043":123.45,"1079":123.45,"1163":{},"1199":1,"1200":20.58,"1212":1,"1214":4,"2108":0}],"1102":20.58,"short":false,"fiscalDocumentType":"receipt"}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getFnDocument","fiscalDocumentNumber":3,"withRawData":true})", 0, "Ошибок нет",
           R"({"documentTLV":{"1020":123.45,"1021":"Иванова","1031":123.45,"1038":1,"1042":1,"1054":1,"1059":[{"1023":1,"1030":"Хлеб","1043":123.45,"1079":123.45,"1163":{},"1199":1,"1200":20.58,"1212":1,"1214":4,"2108":0}],"1102":20.58,"short":false,"fiscalDocumentType":"receipt"},"rawData":"/QMHAIiioK2uoqAeBAEAASMEOQAGBAQAlauloTcEAgA5MP8DAwAD6AMTBAIAOTCvBAEAAbAEAgAKCLwEAQABvgQBAAQ8CAEAAIsEAAD8AwIAOTAHBAIAOTBOBAIACggOBAQAAQAAABIEBAABAAAA"})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getShiftTotals"})", 0, "Ошибок нет",
           R"({"shiftTotals":{"receipts":{"sell":{"count":1,"sum":123.45,"payments":{"cash":123.45,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"sellReturn":{"count":1,"sum":23.4,"payments":{"cash":23.4,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buy":{"count":1,"sum":67.8,"payments":{"cash":67.8,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buyReturn":{"count":1,"sum":12.34,"payments":{"cash":12.34,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}}},"income":{"sum":500,"count":1},"outcome":{"sum":50,"count":1},"cashDrawer":{"sum":528.83},"shiftNumber":1}})", R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getOverallTotals"})", 0, "Ошибок нет",
           R"({"overallTotals":{"receipts":{"sell":{"sum":123.45,"payments":{"cash":123.45,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"sellReturn":{"sum":23.4,"payments":{"cash":23.4,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buy":{"sum":67.8,"payments":{"cash":67.8,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buyReturn":{"sum":12.34,"payments":{"cash":12.34,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}}}}})", R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"checkImcWorkState"})", 0, "Ошибок нет",
           R"({"fm":{"status":"noImcForCheck","checkingCount":0,"soldImcCount":0,"noticeIsBegin":false,"noticeFreeMemory":"50to80","noticeUnsentCount":0},"ecr":{"status":"notExecuted","type":"waitForResult","stage":"waitForTask"}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"checkImcTime"})", 0, "Ошибок нет",
           R"({"fmCheckTime":120,"sendingTime":80,"serverExchangeTime":250,"fullTime":450})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"pingIsm","timeout":1000})", 0, "Ошибок нет", R"({"ready":true,"time":T})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет",
           R"({"offlineValidation":{"fmCheck":true,"fmCheckResult":true}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"checkMarkingCodeValidationsReady"})", 0, "Ошибок нет", R"({"validationReady":true})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getMarkingCodeValidationStatus"})", 0, "Ошибок нет",
           R"({"ready":true,"driverError":{"code":0},"sentImcRequest":true,"onlineValidation":{"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false},"markOperatorResponse":{"responseStatus":true,"itemStatusCheck":true},"markOperatorResponseResult":"correct","markOperatorItemStatus":"itemEstimatedStatusCorrect"}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"acceptMarkingCode"})", 0, "Ошибок нет",
           R"({"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"clearMarkingCodeValidationResult"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет",
           R"({"offlineValidation":{"fmCheck":true,"fmCheckResult":true}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"getMarkingCodeValidationStatus"})", 0, "Ошибок нет",
           R"({"ready":true,"driverError":{"code":0},"sentImcRequest":true,"onlineValidation":{"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false},"markOperatorResponse":{"responseStatus":true,"itemStatusCheck":true},"markOperatorResponseResult":"correct","markOperatorItemStatus":"itemEstimatedStatusCorrect"}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"declineMarkingCode"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет",
           R"({"offlineValidation":{"fmCheck":true,"fmCheckResult":true}})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"cancelMarkingCodeValidation"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"addMarksToBuffer","params":[{)" + code + "}]}", 0, "Ошибок нет",
           R"([{"driverError":{"code":0,"description":"Ошибок нет"},"offlineValidation":{"fmCheck":true,"fmCheckResult":true},"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}}])",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"clearMarkingCodeValidationResult"})", 0, "Ошибок нет", R"({})",
           R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"validateMarks","timeout":5000,"params":[{)" + code + "}]}", 0, "Ошибок нет",
           R"([{"offlineValidation":{"fmCheck":true,"fmCheckResult":true},"onlineValidation":{"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false},"markOperatorResponse":{"responseStatus":true,"itemStatusCheck":true},"markOperatorResponseResult":"correct","markOperatorItemStatus":"itemEstimatedStatusCorrect"},"driverError":{"code":0,"description":"Ошибок нет"},"sentImcRequest":true,"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}}])", R"(shift 1 open; fn 11 type 21; cash 52883; clock 9000; tape)"},
          {R"({"type":"closeShift","operator":{"name":"Иванова"}})", 0, "Ошибок нет",
           R"({"fiscalParams":{"fiscalDocumentNumber":12,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"44858463","shiftNumber":1,"receiptsCount":8},"warnings":{}})",
           R"(shift 1 closed; fn 12 type 5; cash 52883; clock 9000; tape ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ | ООО "ТЕССЕЛ-ТЕСТ" | ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | РН ККТ 0000000001010372 | СМЕНА 1 | ЧЕКОВ ЗА СМЕНУ 8 | ПРИХОД 123.45 |   НАЛИЧНЫМИ 123.45 | ВОЗВРАТ ПРИХОДА 23.40 |   НАЛИЧНЫМИ 23.40 | РАСХОД 67.80 |   НАЛИЧНЫМИ 67.80 | ВОЗВРАТ РАСХОДА 12.34 |   НАЛИЧНЫМИ 12.34 | КОРРЕКЦИЯ ПРИХОДА 45.60 |   НАЛИЧНЫМИ 45.60 | КОРРЕКЦИЯ ВОЗВРАТА ПРИХОДА 5.67 |   НАЛИЧНЫМИ 5.67 | КОРРЕКЦИЯ РАСХОДА 8.90 |   НАЛИЧНЫМИ 8.90 | КОРРЕКЦИЯ ВОЗВРАТА РАСХОДА 3.21 |   НАЛИЧНЫМИ 3.21 | ВНЕСЕНИЙ 500.00 | ВЫПЛАТ 50.00 | НАЛИЧНЫХ В КАССЕ 528.83 | ФД ЗА СМЕНУ 11 | НЕПЕРЕДАННЫХ ФД 11 | ПЕРВЫЙ НЕПЕРЕДАННЫЙ 02.03.26 10:00 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 12 ФП 44858463)"},
      };
  // clang-format on
  std::set<std::string> types;
  run_rows(day, &types);

  // The registration changed and the FN's archive closed, last of all: the register is no longer
  // fiscal then, and the closing's answer says so. A new FN put in, the FN's replacement is its
  // first document.
  const std::vector<row> registrations = {
      {std::string(R"({"type":"changeRegistrationParameters",)") + org + dev + R"(,"changeInfoReasons":[2,5]})", 0,
       "Ошибок нет",
       R"({"fiscalParams":{"fiscalDocumentNumber":13,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"1760376797","shiftNumber":1},"warnings":{}})",
       R"(shift 1 closed; fn 13 type 11; cash 52883; clock 9000; tape ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ | РН ККТ 0000000001010372 | ИНН 7700000009 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 13 ФП 1760376797)"},
      {R"({"type":"closeArchive","operator":{"name":"Иванова"}})", 0, "Ошибок нет",
       R"({"fiscalParams":{"fiscalDocumentNumber":14,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"3262503415","shiftNumber":1},"warnings":{"nonFiscal":true}})",
       R"(shift 1 closed; fn 14 type 6; cash 52883; clock 9000; tape ОТЧЕТ О ЗАКРЫТИИ ФН | РН ККТ 0000000001010372 | ИНН 7700000009 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900012345 | ФД 14 ФП 3262503415)"},
  };
  run_rows(registrations, &types);
  ASSERT_TRUE(register_->change_device(
      "1", [](ts::kkt_emulator::register_model& m) { ts::kkt_emulator::put_in_new_fn(m, "9999078900054321"); }));
  const std::vector<row> replacement = {
      {std::string(R"({"type":"fnChange",)") + org + dev + "}", 0, "Ошибок нет",
       R"({"fiscalParams":{"fiscalDocumentNumber":1,"fnNumber":"9999078900054321","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T12:30:59+00:00","fiscalDocumentSign":"649138752","shiftNumber":0},"warnings":{}})",
       R"(shift 0 closed; fn 1 type 11; cash 52883; clock 9000; tape ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ (ЗАМЕНА ФН) | РН ККТ 0000000001010372 | ИНН 7700000009 | КАССИР Иванова | 02.03.26 12:30 | ФН 9999078900054321 | ФД 1 ФП 649138752)"},
  };
  run_rows(replacement, &types);

  // Every bundled type has its row: 53 types, each run as a bundled script would (a type the
  // bundle lacks answers 503 "не поддерживается" and fails its row).
  EXPECT_EQ(types.size(), 53u);
}

// A sale of two marked goods whose codes the receipt itself has checked online: the FN's
// receipt carries each code and the check's result, and the answer the checks; with the
// buyer's VATIN the receipt also carries the sales notice. A check that fails cancels the
// receipt with the failing check's own error, the answer keeps the checks, and the FN takes
// nothing.
TEST_F(json_tasks, a_receipt_checks_its_marking_codes_first) {
  start_register();
  register_and_open_shift();
  const std::string items = R"("items":[)" + marked("Молоко", MARK) + "," +
                            marked("Кефир", "MDEwNDYwNDA2MDAwNjAwMDIxTjRONTdSVENCVVpUUh0yNDAzMDA0MDAyOTEwMTYxMjE4") +
                            R"(],"payments":[{"type":"cash","sum":100}])";
  const std::string sell = R"({"type":"sell","validateMarkingCodes":true,)" + items;

  const answer sold = run(libkvit_process_json, sell + R"(,"clientInfo":{"vatin":"7700000002"}})");
  ASSERT_EQ(sold.error, 0) << sold.description;
  EXPECT_NE(sold.result.find(R"("validateMarks":[{)"), std::string::npos) << sold.result;
  const ts::kkt_emulator::device_state d = device();
  const ts::kkt_emulator::fn_document* receipt = d.fn.last();
  ASSERT_NE(receipt, nullptr);
  EXPECT_EQ(receipt->type, ts::kkt_emulator::fn_document_type::receipt);
  // Each position carries its code and the result of its check (0x0F: every check passed).
  const std::string first =
      "010460406000600021N4N57RTCBUZTQ\x1d"
      "2403004002910161218";
  const std::string second =
      "010460406000600021N4N57RTCBUZTR\x1d"
      "2403004002910161218";
  std::vector<std::string> codes;
  for (const ts::kkt_emulator::tlv& t : receipt->tags) {
    if (t.tag != 1059 || t.child(2000) == nullptr) continue;
    codes.emplace_back(t.child(2000)->value.begin(), t.child(2000)->value.end());
    ASSERT_NE(t.child(2106), nullptr);
    EXPECT_EQ(t.child(2106)->number(), 0x0Fu);
  }
  EXPECT_EQ(codes, (std::vector<std::string>{first, second}));
  // The sale to a VATIN is noticed in the receipt's industry block.
  ASSERT_NE(receipt->tag(1256), nullptr);
  EXPECT_NE(receipt->tag(1256)->text().find("7700000002"), std::string::npos);

  // The marking server is gone: the check fails, the receipt is cancelled.
  server_->stop();
  const std::uint32_t documents = d.fn.last_number();
  const answer failed = run(libkvit_process_json, sell + "}");
  EXPECT_EQ(failed.error, LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
  EXPECT_EQ(failed.description, "Истёк таймаут проверки КМ");
  EXPECT_EQ(failed.result.rfind(R"({"validateMarks":[{)", 0), 0u) << failed.result;
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_FALSE(device().receipt.open);
}

// The FN's limits met through JSON tasks: a registration whose organization's name is longer
// than its format, and receipts with a name, a buyer, a place of settlement or a cashier past
// theirs or a position past the receipt's total, are refused with the register's error; the
// FN signs nothing for them, no receipt stays open, and the next task goes through.
TEST_F(json_tasks, what_is_past_the_fns_limits_is_refused_and_the_next_task_goes_through) {
  start_register();
  const auto repeated = [](const char* piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string long_org =
      std::string(R"("organization":{"name":")") + repeated("Ромашка ", 33) +
      R"(","vatin":"7700000009","email":"shop@example.com","address":"г. Москва, ул. Тестовая, 1",)"
      R"("taxationTypes":["osn","usnIncome"]},)";
  const answer refused_registration =
      run(libkvit_process_json, std::string(R"({"type":"registration",)") + long_org + dev + "}");
  EXPECT_EQ(refused_registration.error, LIBKVIT_ERROR_INCORRECT_DATA);
  EXPECT_TRUE(device().registrations.list.empty());
  EXPECT_EQ(device().fn.last_number(), 0u);
  ASSERT_NO_FATAL_FAILURE(register_and_open_shift());

  const auto item = [](const std::string& name, const char* price, const char* quantity, const char* amount) {
    return std::string(R"({"type":"position","name":")") + name + R"(","price":)" + price + R"(,"quantity":)" +
           quantity + R"(,"amount":)" + amount + R"(,"tax":{"type":"vat20"}})";
  };
  const auto sell = [&](const std::string& items, const std::string& more = {}) {
    return std::string(R"({"type":"sell",)") + more + R"("items":[)" + items +
           R"(],"payments":[{"type":"cash","sum":100}]})";
  };
  struct limit_case {
    const char* name;
    std::string task;
    int error;
    const char* description;
  };
  const limit_case cases[] = {
      {"a name of 129 characters", sell(item(repeated("Щ", 129), "100", "1", "100")), LIBKVIT_ERROR_INCORRECT_DATA,
       "Некорректные данные от устройства"},
      {"a buyer of 257 characters", sell(position, R"("clientInfo":{"name":")" + repeated("Б", 257) + R"("},)"),
       LIBKVIT_ERROR_INCORRECT_DATA, "Некорректные данные от устройства"},
      {"a place of settlement of 257 characters", sell(position, R"("paymentsPlace":")" + repeated("М", 257) + R"(",)"),
       LIBKVIT_ERROR_INCORRECT_DATA, "Некорректные данные от устройства"},
      {"a cashier of 65 characters", sell(position, R"("operator":{"name":")" + repeated("К", 65) + R"("},)"),
       LIBKVIT_ERROR_INCORRECT_DATA, "Некорректные данные от устройства"},
      {"1,000,000 of 150.00", sell(item("Золото", "150", "1000000", "150000000")), LIBKVIT_ERROR_FN_TOTAL_OVERFLOW,
       "Переполнение ФН(итог чека / смены)"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t documents = device().fn.last_number();
    const answer refused = run(libkvit_process_json, c.task);
    EXPECT_EQ(refused.error, c.error);
    EXPECT_EQ(refused.description, c.description);
    EXPECT_EQ(device().fn.last_number(), documents) << "nothing fiscalised";
    EXPECT_FALSE(device().receipt.open);
    const answer next = run(libkvit_process_json, sale("sell"));
    EXPECT_EQ(next.error, 0) << next.description;
    EXPECT_EQ(device().fn.last_number(), documents + 1);
  }
}

// Tasks that do not validate, on a registered register with its shift open, through both
// calls, over the task types: each answers 501 naming its field, the run's result is "{}", and
// the frame log shows the register was sent no more than the reads the check needs (the FFD
// version, before a receipt's or a correction's fields can be judged; the FN's offline flag of
// a change of the registration that gives none); nothing is written, printed or fiscalised.
// Numbers that must be whole are never cut, a date that does not exist is not rolled over into
// one, an item of no known kind is not skipped, and a field the register needs is not left to
// the register to find missing once the document is open.
TEST_F(json_tasks, tasks_that_do_not_validate_leave_the_register_as_it_was) {
  start_register();
  register_and_open_shift();
  const std::vector<ts::kkt_emulator::bytes> none;
  // The FFD version (91 36) and the firmware version (9D).
  const std::vector<ts::kkt_emulator::bytes> ffd_reads = {{0x91, 0x36, 0x00, 0x00}, {0x9D}};
  // The FN's registration tag 1002.
  const std::vector<ts::kkt_emulator::bytes> offline_read = {{0xA4, 0x44, 0x00, 0xEA, 0x03}};
  struct case_row {
    std::string task;
    std::string description;
    std::vector<ts::kkt_emulator::bytes> reads;
  };
  const std::string pay = R"(,"payments":[{"type":"cash","sum":30}])";
  const std::string bread = R"({"type":"position","name":"Хлеб","price":10,"quantity":1,"amount":10,)"
                            R"("tax":{"type":"vat20"}})";
  const std::string cheese = R"({"type":"position","name":"Сыр","price":1000,"quantity":0.25,"amount":250,)"
                             R"("tax":{"type":"vat10"},"measurementUnit":)";
  const std::string correction = R"(,"correctionBaseDate":"2026-03-01","correctionBaseNumber":"7")";
  const std::string registration = std::string(R"({"type":"registration",)") + org + dev + "}";
  const auto edit = [](std::string text, const std::string& piece, const std::string& by) {
    return text.replace(text.find(piece), piece.size(), by);
  };
  const std::string change = edit(registration, R"("type":"registration")", R"("type":"changeRegistrationParameters")");
  const case_row rows[] = {
      {R"({"type":"setDateTime","dateTime":"2026-03-02T10:00:00"})",
       "Некорректное значение поля \"dateTime\" (2026-03-02T10:00:00)", none},
      {sale("sellReturn", R"(,"operationInfo":{"dateTime":"2026-03-02 10:00"},"payments":[{"type":"cash","sum":100}])"),
       "Некорректное значение поля \"operationInfo.dateTime\" (2026-03-02 10:00)", none},
      {sale("sellCorrection", R"(,"correctionType":"self","correctionBaseDate":"2026-3-01",)"
                              R"("correctionBaseNumber":"7","payments":[{"type":"cash","sum":100}])"),
       "Некорректное значение поля \"correctionBaseDate\" (2026-3-01)", ffd_reads},
      {sale("buyCorrection", R"(,"correctionType":"other","correctionBaseDate":"2026-03-01",)"
                             R"("correctionBaseNumber":"7","payments":[{"type":"cash","sum":100}])"),
       "Некорректное значение поля \"correctionType\" (other)", ffd_reads},
      {R"({"type":"registration","organization":{"name":"o"},"device":{"defaultTaxationType":"osn"},"ofd":{"a":1}})",
       "Некорректное значение поля \"device.defaultTaxationType\" (osn)", none},
      // Whole numbers are not cut: 1.5 is no document 1, department 2.5 no department 2.
      {R"({"type":"getFnDocument","fiscalDocumentNumber":1.5})",
       "Некорректное значение поля \"fiscalDocumentNumber\" (1.5)", none},
      {R"({"type":"printFnDocument","fiscalDocumentNumber":1.9})",
       "Некорректное значение поля \"fiscalDocumentNumber\" (1.9)", none},
      {R"({"type":"sell","items":[{"type":"position","name":"Хлеб","price":100,"quantity":1,"amount":100,)"
       R"("tax":{"type":"vat20"},"department":2.5}],"payments":[{"type":"cash","sum":100}]})",
       "Некорректное значение поля \"items[0].department\" (2.5)", none},
      // A good of an item type that is none of the seven kinds (a capital P) would be paid for
      // and never registered; a receipt without a position is one the register does not close.
      {R"({"type":"sell","items":[)" + bread +
           R"(,{"type":"Position","name":"Молоко","price":20,"quantity":1,)"
           R"("amount":20,"tax":{"type":"vat20"}}])" +
           pay + "}",
       "Некорректное значение поля \"items[1].type\" (Position)", none},
      {R"({"type":"sell","items":[])" + pay + "}", "Некорректное значение поля \"items\" (нет ни одной позиции)", none},
      {R"({"type":"sellReturn","items":[{"type":"text","text":"Только текст"}])" + pay + "}",
       "Некорректное значение поля \"items\" (нет ни одной позиции)", none},
      // A unit of measure the driver cannot map would sell a weighed good in pieces.
      {R"({"type":"sell","items":[)" + cheese + R"("кг"}])" + pay + "}",
       "Некорректное значение поля \"items[0].measurementUnit\" (кг)", ffd_reads},
      {R"({"type":"sell","items":[)" + cheese + R"("Kilogram"}])" + pay + "}",
       "Некорректное значение поля \"items[0].measurementUnit\" (Kilogram)", ffd_reads},
      {R"({"type":"sell","items":[)" + cheese + R"("300"}])" + pay + "}",
       "Некорректное значение поля \"items[0].measurementUnit\" (300)", ffd_reads},
      // A null element answers with its path, not a script error.
      {R"({"type":"sell","items":[)" + bread + R"(,null])" + pay + "}", "Поле \"items[1]\" отсутствует", none},
      {R"({"type":"sell","items":[)" + bread + R"(],"payments":[null]})", "Поле \"payments[0]\" отсутствует", none},
      {R"({"type":"setDeviceParameters","deviceParameters":[null]})", "Поле \"deviceParameters[0]\" отсутствует", none},
      {R"({"type":"validateMarks","params":[null]})", "Поле \"params[0]\" отсутствует", none},
      // Fields the register or the C command needs, refused before the document is opened.
      {R"({"type":"sell","items":[{"type":"position","name":"Хлеб","price":10,"quantity":1,"amount":10}])" + pay + "}",
       "Поле \"items[0].tax\" отсутствует", none},
      {sale("sellCorrection", correction + R"(,"payments":[{"type":"cash","sum":100}])"),
       "Поле \"correctionType\" отсутствует", ffd_reads},
      {sale("sellReturnCorrection",
            R"(,"correctionType":"")" + correction + R"(,"payments":[{"type":"cash","sum":100}])"),
       "Некорректное значение поля \"correctionType\" ()", ffd_reads},
      {R"({"type":"beginMarkingCodeValidation","params":{"imcType":"auto","imc":")" MARK
       R"(","imcModeProcessing":0,"itemQuantity":1}})",
       "Поле \"params.itemEstimatedStatus\" отсутствует", none},
      {R"({"type":"validateMarks","params":[{"imc":")" MARK R"(","itemEstimatedStatus":"itemPieceSold"}]})",
       "Поле \"params[0].params.imcModeProcessing\" отсутствует", none},
      {edit(registration, R"("email":"shop@example.com",)", ""), "Поле \"organization.email\" отсутствует", none},
      {edit(change, R"("fnsUrl":"www.nalog.gov.ru",)", ""), "Поле \"device.fnsUrl\" отсутствует", none},
      {edit(edit(change, R"("offlineMode":false,)", ""), R"("name":"ОФД",)", ""), "Поле \"ofd.name\" отсутствует",
       offline_read},
      {edit(change, R"("ffdVersion":"1.2")", R"("ffdVersion":"1.05")"), "Поле \"reason\" отсутствует", none},
      // Each field of its type: the marking server's, and a reason of the four in any format.
      {edit(registration, R"("ofd":)", R"("ism":{"host":12,"port":7777},"ofd":)"),
       "Поле \"ism.host\" имеет неверный тип (ожидается \"string|undefined\")", none},
      {edit(registration, R"("ofd":)", R"("ism":{"host":"127.0.0.1","port":"x"},"ofd":)"),
       "Поле \"ism.port\" имеет неверный тип (ожидается \"number|undefined\")", none},
      {edit(registration, R"("ofd":)", R"("ism":"127.0.0.1","ofd":)"),
       "Поле \"ism\" имеет неверный тип (ожидается \"object|undefined\")", none},
      {edit(change, R"("ofd":)", R"("reason":{},"ofd":)"),
       "Поле \"reason\" имеет неверный тип (ожидается \"string|undefined\")", none},
      {edit(change, R"("ofd":)", R"("reason":1,"ofd":)"),
       "Поле \"reason\" имеет неверный тип (ожидается \"string|undefined\")", none},
      {edit(change, R"("ofd":)", R"("reason":"nope","ofd":)"), "Некорректное значение поля \"reason\" (nope)", none},
      // A clock set to a date nobody wrote would sign the next documents with it.
      {R"({"type":"setDateTime","dateTime":"2026-13-01 10:00:00"})",
       "Некорректное значение поля \"dateTime\" (2026-13-01 10:00:00)", none},
      {R"({"type":"setDateTime","dateTime":"2026-02-31 12:30:00"})",
       "Некорректное значение поля \"dateTime\" (2026-02-31 12:30:00)", none},
      {R"({"type":"setDateTime","dateTime":"2026-03-02 25:00:00"})",
       "Некорректное значение поля \"dateTime\" (2026-03-02 25:00:00)", none},
      {R"({"type":"setDateTime","dateTime":"2026-03-02 10:00:60"})",
       "Некорректное значение поля \"dateTime\" (2026-03-02 10:00:60)", none},
      // A sum the register cannot take.
      {R"({"type":"cashIn","cashSum":0.001})", "Некорректное значение поля \"cashSum\" (0.001)", none},
  };
  const ts::kkt_emulator::device_state before = device();
  printed_ = before.tape.lines().size();
  for (const case_row& c : rows) {
    for (auto* call : {libkvit_validate_json, libkvit_process_json}) {
      register_->clear_frames();
      const answer a = run(call, c.task);
      EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << c.task;
      EXPECT_EQ(a.description, c.description) << c.task;
      if (call == libkvit_process_json) {
        EXPECT_EQ(a.result, "{}") << c.task;
      }
      EXPECT_EQ(register_commands(), c.reads) << c.task;
    }
  }
  // A key given twice: the script would see the last, and close the archive. The text is
  // refused as one that is no task.
  const case_row repeated[] = {
      {R"({"type":"getDeviceStatus","type":"closeArchive"})", "Поле \"type\" повторяется в задании", none},
      {edit(registration, R"("ofd":)", R"("device":{},"ofd":)"), "Поле \"device\" повторяется в задании", none},
      {R"({"type":"cashIn","cashSum":1,"postItems":[{"type":"text","text":"a","t\u0065xt":"b\nc"}]})",
       "Поле \"text\" повторяется в задании", none},
      {R"({"type":"reportX","\u000a":1,"\n":2})", "Поле \"\\n\" повторяется в задании", none},
  };
  for (const case_row& c : repeated) {
    for (auto* call : {libkvit_validate_json, libkvit_process_json}) {
      register_->clear_frames();
      const answer a = run(call, c.task);
      EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << c.task;
      EXPECT_EQ(a.description, c.description) << c.task;
      EXPECT_EQ(register_commands(), c.reads) << c.task;
    }
  }
  const ts::kkt_emulator::device_state after = device();
  EXPECT_EQ(after.fn.last_number(), before.fn.last_number());
  EXPECT_EQ(after.clock.now(), before.clock.now());
  EXPECT_EQ(after.registrations.list.size(), before.registrations.list.size());
  EXPECT_EQ(after.counters.cancelled_count, before.counters.cancelled_count);
  EXPECT_FALSE(after.receipt.open);
  EXPECT_EQ(state_of(), "shift 1 open; fn 2 type 2; cash 0; clock 0; tape");
}

// A cash task checks its sum before anything opens the shift for it; a sum the register refuses
// only after it had opened the shift answers the refusal with a warning that the shift's
// opening, which the FN keeps, was made.
TEST_F(json_tasks, a_cash_sum_is_checked_before_the_shift_opens) {
  start_register();
  ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
  (void)state_of();
  for (const char* task : {R"({"type":"cashIn","cashSum":0.001})", R"({"type":"cashOut","cashSum":0})",
                           R"({"type":"cashIn","cashSum":100000000})"}) {
    register_->clear_frames();
    const answer a = run(libkvit_process_json, task);
    EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << task;
    EXPECT_EQ(a.description.rfind("Некорректное значение поля \"cashSum\"", 0), 0u) << a.description;
    EXPECT_TRUE(register_commands().empty()) << task;
    EXPECT_EQ(state_of(), "shift 0 closed; fn 1 type 1; cash 0; clock 0; tape") << task;
  }
  const answer refused = run(libkvit_process_json, R"({"type":"cashOut","cashSum":1000})");
  EXPECT_EQ(refused.error, LIBKVIT_ERROR_NO_CASH);
  EXPECT_EQ(refused.description, "В ККТ нет денег для выплаты");
  EXPECT_EQ(refused.result, R"({"warnings":{"shiftAutoOpened":true}})");
  EXPECT_EQ(state_of().rfind("shift 1 open; fn 2 type 2; cash 0;", 0), 0u);
  // In an open shift the same refusal opens nothing and warns of nothing.
  const answer again = run(libkvit_process_json, R"({"type":"cashOut","cashSum":1000})");
  EXPECT_EQ(again.error, LIBKVIT_ERROR_NO_CASH);
  EXPECT_EQ(again.result, "{}");
}

// A registration is checked whole before a setting is written: one that leaves out a text its
// report needs answers 501 naming it, with nothing sent and the OFD's address as it was; one
// that leaves out flags registers them as false, the same report as with each given false.
TEST_F(json_tasks, a_registration_is_checked_whole_before_a_setting_is_written) {
  const std::string registration = std::string(R"({"type":"registration",)") + org + dev + "}";
  const auto edit = [](std::string text, const std::string& piece, const std::string& by) {
    return text.replace(text.find(piece), piece.size(), by);
  };
  start_register();
  const auto ofd_host = [this] {
    const ts::kkt_emulator::device_state d = device();
    const auto* cell = d.settings.find(ts::kkt_emulator::setting_address(273));
    return cell != nullptr ? cell->value : ts::kkt_emulator::bytes{};
  };
  const ts::kkt_emulator::bytes host = ofd_host();
  const std::pair<std::string, const char*> rows[] = {
      {edit(registration, R"("email":"shop@example.com",)", ""), "organization.email"},
      {edit(registration, R"("address":"г. Москва, ул. Тестовая, 1",)", ""), "organization.address"},
      {edit(registration, R"("vatin":"7700000009",)", R"("vatin":"",)"), "organization.vatin"},
      {edit(registration, R"("paymentsAddress":"Магазин",)", ""), "device.paymentsAddress"},
      {edit(registration, R"("fnsUrl":"www.nalog.gov.ru",)", ""), "device.fnsUrl"},
      {edit(registration, R"("autoMode":false)", R"("autoMode":true)"), "device.machineNumber"},
      {edit(registration, R"("vatin":"7704211201",)", ""), "ofd.vatin"},
  };
  for (const auto& [task, path] : rows) {
    register_->clear_frames();
    const answer a = run(libkvit_process_json, task);
    EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << path;
    EXPECT_EQ(a.description, std::string("Поле \"") + path + "\" отсутствует");
    EXPECT_TRUE(register_commands().empty()) << path;
    EXPECT_EQ(ofd_host(), host) << path;
    EXPECT_TRUE(device().registrations.list.empty()) << path;
  }

  const auto registered_flags = [this] {
    const ts::kkt_emulator::device_state d = device();
    std::string flags;
    for (const std::uint16_t tag : {1001, 1002, 1056, 1290})
      flags += std::to_string(tag) + "=" + tag_number(d.registrations.current(), tag) + " ";
    return flags;
  };
  ASSERT_EQ(run(libkvit_process_json, registration).error, 0);
  const std::string given_false = registered_flags();
  close_handle();
  register_->stop();
  start_register();
  std::string left_out = registration;
  for (const char* flag : {R"("offlineMode":false,)", R"("encryption":false,)", R"("autoMode":false,)",
                           R"("internet":false,)", R"("pawnShop":false,)", R"("insurance":false,)"})
    left_out = edit(left_out, flag, "");
  const answer a = run(libkvit_process_json, left_out);
  ASSERT_EQ(a.error, 0) << a.description;
  EXPECT_EQ(registered_flags(), given_false);
  EXPECT_EQ(given_false.rfind("1001=0 1002=0 1056=0 1290=", 0), 0u) << given_false;
}

// What the register itself decides: a registration refused in an open shift; payments given
// card first are all taken and a zero payment is left out; and on a register registered under
// FFD 1.05, a return correction, which that format has no type for.
TEST_F(json_tasks, the_register_and_its_ffd_version_decide) {
  start_register();
  register_and_open_shift();

  const std::uint32_t documents = device().fn.last_number();
  const answer again = run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}");
  EXPECT_EQ(again.error, LIBKVIT_ERROR_DENIED_IN_OPENED_SHIFT);
  EXPECT_EQ(again.description, "Смена открыта, операция невозможна");
  EXPECT_EQ(device().fn.last_number(), documents);

  const answer paid = run(libkvit_process_json,
                          sale("sell", R"(,"payments":[{"type":"electronically","sum":60},{"type":"cash","sum":40},)"
                                       R"({"type":"other","sum":0}])"));
  ASSERT_EQ(paid.error, 0) << paid.description;
  const ts::kkt_emulator::device_state d = device();
  ASSERT_NE(d.fn.last(), nullptr);
  std::vector<std::string> payments;
  for (const std::uint16_t tag : {1031, 1081, 1215, 1216, 1217})
    if (const auto* t = d.fn.last()->tag(tag))
      payments.push_back(std::to_string(tag) + "=" + std::to_string(t->number()));
  EXPECT_EQ(payments, (std::vector<std::string>{"1031=4000", "1081=6000"}));

  // A register registered under FFD 1.05.
  close_handle();
  register_->stop();
  start_register();
  ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
    ts::kkt_emulator::fn_registration r;
    r.number = 1;
    r.tags = {ts::kkt_emulator::number_tlv(1209, 2)};
    m.registrations.list.push_back(r);
  }));
  const answer refused = run(libkvit_process_json, correction("buyReturnCorrection"));
  EXPECT_EQ(refused.error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
  EXPECT_EQ(refused.description, "Неверный тип чека");
}

// The marking server declines a code: the sale is cancelled before anything reaches the FN and
// answers "not checked" with the checks; a check that never gets ready is given up after the
// task's timeout and cancelled.
TEST_F(json_tasks, a_declined_code_or_a_check_never_ready_stops_the_sale) {
  start_register();
  register_and_open_shift();
  // The server's answer carries the verdict TLV 2106: checked (bit 0), the code not valid
  // (bit 1 clear), its status known (bit 2) and not the one planned (bit 3 clear).
  server_->stop();
  ts::fake_servers::server_options o;
  o.mode = ts::fake_servers::server_mode::oism;
  o.body = {0x3A, 0x08, 0x01, 0x00, 0x05};
  server_ = std::make_unique<ts::fake_servers::fake_server>(o);
  ASSERT_TRUE(server_->start());
  ASSERT_TRUE(register_->with_exchange("1", [&](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan&) {
    ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 5, "127.0.0.1", server_->port()));
  }));
  const std::uint32_t documents = device().fn.last_number();
  const answer declined =
      run(libkvit_process_json, std::string(R"({"type":"sell","validateMarkingCodes":true,"items":[)") +
                                    marked("Молоко", MARK) + R"(],"payments":[{"type":"cash","sum":50}]})");
  EXPECT_EQ(declined.error, LIBKVIT_ERROR_MARK_NOT_CHECKED);
  EXPECT_EQ(declined.description, "КМ не проверен в ФН");
  EXPECT_EQ(
      declined.result,
      R"({"validateMarks":[{"offlineValidation":{"fmCheck":true,"fmCheckResult":true},"onlineValidation":{"itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":false,"imcStatusInfo":true,"imcEstimatedStatusCorrect":false,"ecrStandAloneFlag":false},"markOperatorResponse":{"responseStatus":false,"itemStatusCheck":false},"markOperatorResponseResult":"correct","markOperatorItemStatus":"itemEstimatedStatusIncorrect"},"driverError":{"code":0,"description":"Ошибок нет"},"sentImcRequest":true}]})");
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_FALSE(device().receipt.open);
  EXPECT_TRUE(device().marking.accepted.empty()) << "a declined code is not for sale";

  ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.marking.never_ready = true; }));
  const auto started = std::chrono::steady_clock::now();
  const answer waited =
      run(libkvit_process_json, R"({"type":"validateMarks","timeout":1000,"params":[{"imc":")" MARK
                                R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0}]})");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(waited.error, 0) << waited.description;
  EXPECT_EQ(
      waited.result,
      R"([{"offlineValidation":{"fmCheck":true,"fmCheckResult":true},"driverError":{"code":421,"description":"Превышен таймаут ожидания ответа от сервера","error":"responseTimeout"}}])");
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(device().marking.at, ts::kkt_emulator::marking_check::phase::none) << "the check is cancelled";
  EXPECT_EQ(device().fn.last_number(), documents);
}

// A till that sells by the JSON tasks a code its FN did not accept, declined (declineMarkingCode),
// its check cancelled (cancelMarkingCodeValidation) or never checked, with a check result of its
// own: the FN refuses the position with its error, the task cancels the receipt and the FN signs
// nothing; the next sale, of a code checked and accepted, goes through.
TEST_F(json_tasks, a_code_the_fn_did_not_accept_is_refused_and_the_next_sale_goes_through) {
  start_register();
  register_and_open_shift();
  // Base64 of codes whose serials name their fate.
  const char* const declined = "MDEwNDYwNDA2MDAwNjAxNzIxREVDTElORURDT0RFMQ==";   // ...21DECLINEDCODE1
  const char* const cancelled = "MDEwNDYwNDA2MDAwNjAyNDIxQ0FOQ0VMTEVEQ09EMg==";  // ...21CANCELLEDCOD2
  const char* const unchecked = "MDEwNDYwNDA2MDAwNjA0ODIxTkVWRVJDSEVDS0VENA==";  // ...21NEVERCHECKED4
  const char* const accepted = "MDEwNDYwNDA2MDAwNjAzMTIxQUNDRVBURURDT0RFMw==";   // ...21ACCEPTEDCODE3
  // Checks the code with the marking server and, once the check ends, decides with the task.
  const auto check = [this](const char* code, const char* decision) {
    const answer begun =
        run(libkvit_process_json, std::string(R"({"type":"beginMarkingCodeValidation","params":{"imc":")") + code +
                                      R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold",)"
                                      R"("imcModeProcessing":0,"itemQuantity":1}})");
    ASSERT_EQ(begun.error, 0) << begun.description;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (device().marking.at == ts::kkt_emulator::marking_check::phase::in_progress &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    ASSERT_EQ(run(libkvit_process_json, R"({"type":"getMarkingCodeValidationStatus"})").error, 0);
    const answer decided = run(libkvit_process_json, std::string(R"({"type":")") + decision + R"("})");
    ASSERT_EQ(decided.error, 0) << decided.description;
  };
  const auto sell = [this](const char* code) {
    return run(libkvit_process_json,
               std::string(R"({"type":"sell","items":[{"type":"position","name":"Молоко","price":50,"quantity":1,)"
                           R"("amount":50,"tax":{"type":"vat20"},"imcParams":{"imc":")") +
                   code +
                   R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0,)"
                   R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,)"
                   R"("imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}}}],)"
                   R"("payments":[{"type":"cash","sum":50}]})");
  };
  ASSERT_NO_FATAL_FAILURE(check(declined, "declineMarkingCode"));
  ASSERT_NO_FATAL_FAILURE(check(cancelled, "cancelMarkingCodeValidation"));
  const std::uint32_t documents = device().fn.last_number();
  for (const char* code : {declined, cancelled, unchecked}) {
    SCOPED_TRACE(code);
    const answer refused = sell(code);
    EXPECT_EQ(refused.error, LIBKVIT_ERROR_MARK_NOT_CHECKED);
    EXPECT_EQ(refused.description, "КМ не проверен в ФН");
    EXPECT_EQ(device().fn.last_number(), documents);
    EXPECT_FALSE(device().receipt.open) << "the task cancelled its receipt";
  }

  ASSERT_NO_FATAL_FAILURE(check(accepted, "acceptMarkingCode"));
  const answer sold = sell(accepted);
  ASSERT_EQ(sold.error, 0) << sold.description;
  const ts::kkt_emulator::fn_document receipt = last_document();
  EXPECT_EQ(receipt.type, ts::kkt_emulator::fn_document_type::receipt);
  const ts::kkt_emulator::tlv* position = receipt.tag(1059);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(position->child(2000), nullptr);
  EXPECT_EQ(position->child(2000)->text(), "010460406000603121ACCEPTEDCODE3");
}

// A marked item's check result as the till gives it goes to the register bit by bit: the code's
// status information and its estimated status found correct are bits of their own. The FN, of
// FFD 1.2, keeps the result of its own check of each code.
TEST_F(json_tasks, a_marked_items_check_result_reaches_the_fn_bit_by_bit) {
  start_register();
  const std::string milk = std::string("010460406000600021N4N57RTCBUZTQ\x1d") + "2403004002910161218";
  const std::string kefir = std::string("010460406000600021N4N57RTCBUZTR\x1d") + "2403004002910161218";
  ASSERT_TRUE(register_->change_device("1", [&](ts::kkt_emulator::register_model& m) {
    ts::kkt_emulator::fn_registration r;
    r.number = 1;
    r.tags = {ts::kkt_emulator::number_tlv(1209, ts::kkt_emulator::ffd_1_2)};
    m.registrations.list.push_back(r);
    m.fn_state.state = ts::kkt_emulator::fiscal_mode;  // registered: its FN signs
    m.marking.accepted = {{milk, 0x0F}, {kefir, 0x0F}};
  }));
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
  auto item = [](const char* name, const char* code, bool status_info, bool estimated_correct) {
    return std::string(R"({"type":"position","name":")") + name +
           R"(","price":50,"quantity":1,"amount":50,"tax":{"type":"vat20"},"imcParams":{"imc":")" + code +
           R"(","imcType":"auto","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0,)"
           R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":)" +
           (status_info ? "true" : "false") + R"(,"imcEstimatedStatusCorrect":)" +
           (estimated_correct ? "true" : "false") + R"(,"ecrStandAloneFlag":false}}})";
  };
  register_->clear_frames();
  const answer sold =
      run(libkvit_process_json,
          R"({"type":"sell","items":[)" + item("Молоко", MARK, true, false) + "," +
              item("Кефир", "MDEwNDYwNDA2MDAwNjAwMDIxTjRONTdSVENCVVpUUh0yNDAzMDA0MDAyOTEwMTYxMjE4", false, true) +
              R"(],"payments":[{"type":"cash","sum":100}]})");
  ASSERT_EQ(sold.error, 0) << sold.description;
  // The online result of each position's marking block (E7, its lengths, the tags, then the
  // block: the type's source, the type, mode, status and the result).
  std::vector<std::uint64_t> sent;
  for (const ts::kkt_emulator::bytes& c : register_commands()) {
    if (c.empty() || c[0] != 0xE7 || c.size() < 5) continue;
    const std::size_t block = 5 + (c[1] | (c[2] << 8));
    ASSERT_GT(c.size(), block + 4);
    sent.push_back(c[block + 4]);
  }
  // 0x01 checked, 0x02 the code valid, 0x04 its status information, 0x08 its status correct.
  EXPECT_EQ(sent, (std::vector<std::uint64_t>{0x07, 0x0B}));
  const ts::kkt_emulator::fn_document receipt = last_document();
  ASSERT_EQ(receipt.type, ts::kkt_emulator::fn_document_type::receipt);
  std::vector<std::uint64_t> kept;
  for (const ts::kkt_emulator::tlv& t : receipt.tags) {
    if (t.tag != 1059) continue;
    ASSERT_NE(t.child(2106), nullptr);
    kept.push_back(t.child(2106)->number());
  }
  EXPECT_EQ(kept, (std::vector<std::uint64_t>{0x0F, 0x0F}));
}

// Receipts the register itself settles: a payment of 99.999 pays positions of 100.00 once
// rounded, and a payment the register refuses halfway through the receipt cancels it, with the
// register's error, and nothing is fiscalised.
TEST_F(json_tasks, a_receipt_is_paid_to_the_kopeck_or_cancelled) {
  start_register();
  register_and_open_shift();
  const answer paid = run(libkvit_process_json, sale("sell", R"(,"payments":[{"type":"cash","sum":99.999}])"));
  ASSERT_EQ(paid.error, 0) << paid.description;
  EXPECT_EQ(tag_number(device().fn.last(), 1031), "10000");
  EXPECT_EQ(tag_number(device().fn.last(), 1020), "10000");

  // The first payment is taken, the second (electronic, type 2 on the wire) refused.
  const ts::kkt_emulator::device_state before = device();
  refuse({0x99, 0x00, 0x02}, 0x7E);
  const answer refused = run(libkvit_process_json, sale("sell", R"(,"payments":[{"type":"cash","sum":50},)"
                                                                R"({"type":"electronically","sum":50}])"));
  EXPECT_EQ(refused.error, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  EXPECT_EQ(refused.description, "Неверный вид оплаты");
  EXPECT_EQ(refused.result, "{}");
  const ts::kkt_emulator::device_state after = device();
  EXPECT_EQ(after.fn.last_number(), before.fn.last_number());
  EXPECT_FALSE(after.receipt.open);
  EXPECT_EQ(after.counters.cancelled_count, before.counters.cancelled_count + 1);
  EXPECT_EQ(after.counters.cash, before.counters.cash);
}

// Each payment kind's sum under its own key, in the shift's and in the overall totals: every
// non-cash kind is given a sum of its own, so that two keys swapped show.
TEST_F(json_tasks, totals_give_each_payment_kind_under_its_own_key) {
  start_register();
  register_and_open_shift();
  const std::string receipt =
      R"({"type":"sell","items":[{"type":"position","name":"Хлеб","price":200.1,"quantity":1,"amount":200.1,)"
      R"("tax":{"type":"vat20"}}],"payments":[{"type":"electronically","sum":100.01},{"type":"prepaid","sum":50.02},)"
      R"({"type":"credit","sum":30.03},{"type":"other","sum":20.04}]})";
  const answer sold = run(libkvit_process_json, receipt);
  ASSERT_EQ(sold.error, 0) << sold.description;
  const std::string sell_payments =
      R"("sell":{"count":1,"sum":200.1,"payments":{"cash":0,"electronically":100.01,"prepaid":50.02,)"
      R"("credit":30.03,"other":20.04,"userPaymentType-5":0,)";
  const answer shift = run(libkvit_process_json, R"({"type":"getShiftTotals"})");
  ASSERT_EQ(shift.error, 0) << shift.description;
  EXPECT_NE(shift.result.find(sell_payments), std::string::npos) << shift.result;
  const answer overall = run(libkvit_process_json, R"({"type":"getOverallTotals"})");
  ASSERT_EQ(overall.error, 0) << overall.description;
  EXPECT_NE(overall.result.find(R"("sell":{"sum":200.1,"payments":{"cash":0,"electronically":100.01,"prepaid":50.02,)"
                                R"("credit":30.03,"other":20.04,"userPaymentType-5":0,)"),
            std::string::npos)
      << overall.result;
}

// The FN's last receipt after each kind of receipt and correction: its own type, number and sum.
TEST_F(json_tasks, the_last_receipt_reads_the_type_of_each_kind_closed) {
  start_register();
  register_and_open_shift();
  struct kind_row {
    std::string task;
    int type;
    double sum;
  };
  const kind_row rows[] = {
      {priced("sell", "123.45"), LIBKVIT_RT_SELL, 123.45},
      {priced("sellReturn", "23.4"), LIBKVIT_RT_SELL_RETURN, 23.4},
      {priced("buy", "67.8"), LIBKVIT_RT_BUY, 67.8},
      {priced("buyReturn", "12.34"), LIBKVIT_RT_BUY_RETURN, 12.34},
      {priced_correction("sellCorrection", "45.6"), LIBKVIT_RT_SELL_CORRECTION, 45.6},
      {priced_correction("sellReturnCorrection", "5.67"), LIBKVIT_RT_SELL_RETURN_CORRECTION, 5.67},
      {priced_correction("buyCorrection", "8.9"), LIBKVIT_RT_BUY_CORRECTION, 8.9},
      {priced_correction("buyReturnCorrection", "1.23"), LIBKVIT_RT_BUY_RETURN_CORRECTION, 1.23},
  };
  for (const kind_row& r : rows) {
    SCOPED_TRACE(r.task);
    const answer a = run(libkvit_process_json, r.task);
    ASSERT_EQ(a.error, 0) << a.description;
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_RECEIPT);
    ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
    EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_RECEIPT_TYPE), r.type);
    EXPECT_EQ(static_cast<std::uint32_t>(libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENT_NUMBER)),
              device().fn.last_number());
    EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_RECEIPT_SUM), r.sum);
  }
}

// A counter the register answers with "wrong payment type" (60): the shift's totals leave it
// out and go on; the overall totals stop at it with that error.
TEST_F(json_tasks, totals_skip_or_stop_at_a_counter_answering_60) {
  start_register();
  register_and_open_shift();
  ASSERT_EQ(run(libkvit_process_json, sale("sell")).error, 0);
  // The sale's "other" payments (type 4, asked as 5).
  refuse({0x91, 0x03, 0x01, 0x05}, 0x7E);
  const answer shift = run(libkvit_process_json, R"({"type":"getShiftTotals"})");
  ASSERT_EQ(shift.error, 0) << shift.description;
  // The sale's payments without "other".
  EXPECT_EQ(
      shift.result,
      R"({"shiftTotals":{"receipts":{"sell":{"count":1,"sum":100,"payments":{"cash":100,"electronically":0,"prepaid":0,"credit":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"sellReturn":{"count":0,"sum":0,"payments":{"cash":0,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buy":{"count":0,"sum":0,"payments":{"cash":0,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}},"buyReturn":{"count":0,"sum":0,"payments":{"cash":0,"electronically":0,"prepaid":0,"credit":0,"other":0,"userPaymentType-5":0,"userPaymentType-6":0,"userPaymentType-7":0,"userPaymentType-8":0,"userPaymentType-9":0}}},"income":{"sum":0,"count":0},"outcome":{"sum":0,"count":0},"cashDrawer":{"sum":100},"shiftNumber":1}})");
  refuse({0x91, 0x38, 0x01, 0x05}, 0x7E);
  const answer overall = run(libkvit_process_json, R"({"type":"getOverallTotals"})");
  EXPECT_EQ(overall.error, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  EXPECT_EQ(overall.description, "Неверный вид оплаты");
  EXPECT_EQ(overall.result, "{}");
}

// A receipt the register will not close: the task answers the closing's error and leaves the
// receipt open, as the register holds it, to be closed or cancelled; the next task's first step
// cancels it. (A correction without its type, which the FN does not sign, and a receipt with no
// position, whose payment the register refuses, never reach it.)
TEST_F(json_tasks, a_receipt_whose_closing_fails_stays_open_until_the_next_task_cancels_it) {
  start_register();
  register_and_open_shift();
  struct case_row {
    std::string task;
    bool refuse_closing;  // the register refuses the closing (4A) once
    int error;
    const char* description;
    bool left_open;
  };
  const case_row rows[] = {
      {sale("buy"), true, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE, "Неверный вид оплаты", true},
      {correction("sellReturnCorrection"), true, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE, "Неверный вид оплаты", true},
  };
  for (const case_row& c : rows) {
    const ts::kkt_emulator::device_state before = device();
    if (c.refuse_closing) refuse({0x4A, 0x00}, 0x7E);
    const answer a = run(libkvit_process_json, c.task);
    EXPECT_EQ(a.error, c.error) << c.task;
    EXPECT_EQ(a.description, c.description) << c.task;
    EXPECT_EQ(a.result, "{}") << c.task;
    const ts::kkt_emulator::device_state after = device();
    EXPECT_EQ(after.receipt.open, c.left_open) << c.task;
    EXPECT_EQ(after.fn.last_number(), before.fn.last_number()) << c.task;
    EXPECT_EQ(after.counters.cancelled_count, before.counters.cancelled_count + (c.left_open ? 0 : 1)) << c.task;

    // The next receipt cancels what is open first and goes through.
    const answer next = run(libkvit_process_json, sale("sell"));
    ASSERT_EQ(next.error, 0) << next.description;
    EXPECT_EQ(device().counters.cancelled_count, before.counters.cancelled_count + 1) << c.task;
    EXPECT_EQ(device().fn.last_number(), before.fn.last_number() + 1) << c.task;
    EXPECT_FALSE(device().receipt.open) << c.task;
  }
}

// What a task gives is what reaches the register, read back on its side: a position's product
// code (1162) and measurement unit (2108) stored once with the values given, the receipt's
// place of settlement (1187, 1009, 1036) each in its own tag, pre- and
// post-items printed before and after the receipt (and no post-items for a receipt that was
// cancelled), overlay text printed with its barcode, and the registration's flags as the FN
// keeps them. Each row checks the FN's last document, the lines printed, or both.
TEST_F(json_tasks, what_the_task_gives_is_what_the_register_gets) {
  start_register();
  ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
  (void)state_of();
  // The values of a tag in the first position of the FN's last receipt.
  const auto position_values = [this](std::uint16_t tag) {
    std::vector<ts::kkt_emulator::bytes> values;
    const ts::kkt_emulator::device_state d = device();
    const ts::kkt_emulator::fn_document* last = d.fn.last();
    if (last == nullptr || last->type != ts::kkt_emulator::fn_document_type::receipt) return values;
    for (const ts::kkt_emulator::tlv& t : last->tags)
      if (t.tag == 1059) {
        for (const ts::kkt_emulator::tlv& c : t.children)
          if (c.tag == tag) values.push_back(c.value);
        break;
      }
    return values;
  };
  const auto item = [](const std::string& extra) {
    return std::string(R"({"type":"sell","items":[{"type":"position","name":"Гвозди","price":100,"quantity":1,)"
                       R"("amount":100,"tax":{"type":"vat20"})") +
           extra + R"(}],"payments":[{"type":"cash","sum":100}]})";
  };
  const auto tape_of = [this] {
    const std::string s = state_of();
    return s.substr(s.find("; tape") + 6);
  };

  // 1162 and 2108 of the FN's receipt.
  struct fn_row {
    std::string task;
    std::vector<ts::kkt_emulator::bytes> product;
    std::vector<ts::kkt_emulator::bytes> unit;
  };
  const fn_row fn_rows[] = {
      // "RE0ELx9LOC8=" is 44 4D 04 2F 1F 4B 38 2F; each kind of a product code given by its parts:
      // its mark (RF for furs, DM for the rest), the GTIN in six bytes, the serial in thirteen.
      {item(R"(,"nomenclatureCode":"RE0ELx9LOC8=")"), {{0x44, 0x4D, 0x04, 0x2F, 0x1F, 0x4B, 0x38, 0x2F}}, {{0x00}}},
      {item(R"(,"nomenclatureCode":{"type":"furs","serial":"RU-ABC"})"),
       {{0x52, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x52, 0x55, 0x2D,
         0x41, 0x42, 0x43, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
       {{0x00}}},
      {item(R"(,"nomenclatureCode":{"type":"medicines","gtin":"04607012345678","serial":"M1"})"),
       {{0x44, 0x4D, 0x04, 0x30, 0xA7, 0x55, 0x97, 0x4E, 0x4D, 0x31, 0x20,
         0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
       {{0x00}}},
      {item(R"(,"nomenclatureCode":{"type":"tobacco","gtin":"04600266011725","serial":"T22"})"),
       {{0x44, 0x4D, 0x04, 0x2F, 0x15, 0x38, 0xB4, 0x4D, 0x54, 0x32, 0x32,
         0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
       {{0x00}}},
      {item(R"(,"nomenclatureCode":{"type":"shoes","gtin":"04630034070012","serial":"Sh1"})"),
       {{0x44, 0x4D, 0x04, 0x36, 0x03, 0x89, 0x39, 0xFC, 0x53, 0x68, 0x31,
         0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
       {{0x00}}},
      {item(R"(,"measurementUnit":"kilogram")"), {}, {{0x0B}}},
      {item(""), {}, {{0x00}}},
  };
  for (const fn_row& r : fn_rows) {
    const answer a = run(libkvit_process_json, r.task);
    ASSERT_EQ(a.error, 0) << r.task << ": " << a.description;
    EXPECT_EQ(position_values(1162), r.product) << r.task;
    EXPECT_EQ(position_values(2108), r.unit) << r.task;
    (void)state_of();
  }

  // The place of settlement of a receipt and of a correction: each field in its own tag of the
  // FN's document, each with its own value; an empty field sends no tag.
  struct place_row {
    const char* type;
    std::uint8_t document;
    std::string fields;
    const char* place;    // 1187, "" for none
    const char* address;  // 1009
    const char* machine;  // 1036
  };
  const std::string correction_fields =
      R"(,"correctionType":"self","correctionBaseDate":"2026-03-01","correctionBaseNumber":"7")";
  const place_row place_rows[] = {
      {"sell", ts::kkt_emulator::fn_document_type::receipt,
       R"(,"paymentsPlace":"Киоск у вокзала","paymentsAddress":"г. Тула, ул. Полевая, 3","machineNumber":"АВТ-7")",
       "Киоск у вокзала", "г. Тула, ул. Полевая, 3", "АВТ-7"},
      {"sell", ts::kkt_emulator::fn_document_type::receipt,
       R"(,"paymentsPlace":"","paymentsAddress":"","machineNumber":"")", "", "", ""},
      {"sellCorrection", ts::kkt_emulator::fn_document_type::correction_receipt,
       correction_fields +
           R"(,"paymentsPlace":"Павильон 12","paymentsAddress":"г. Орёл, пер. Тихий, 5","machineNumber":"АВТ-31")",
       "Павильон 12", "г. Орёл, пер. Тихий, 5", "АВТ-31"},
  };
  for (const place_row& r : place_rows) {
    const answer a = run(libkvit_process_json, sale(r.type, R"(,"payments":[{"type":"cash","sum":100}])" + r.fields));
    ASSERT_EQ(a.error, 0) << r.fields << ": " << a.description;
    const ts::kkt_emulator::device_state d = device();
    const ts::kkt_emulator::fn_document* last = d.fn.last();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->type, r.document);
    for (const auto& [tag, wanted] :
         {std::pair<std::uint16_t, const char*>{1187, r.place}, {1009, r.address}, {1036, r.machine}}) {
      std::vector<std::string> values;
      for (const ts::kkt_emulator::tlv& t : last->tags)
        if (t.tag == tag) values.push_back(t.text());
      EXPECT_EQ(values, *wanted == '\0' ? std::vector<std::string>{} : std::vector<std::string>{wanted})
          << tag << " of " << r.type << r.fields;
    }
    (void)state_of();
  }

  // What the tape shows: each row's lines printed since the row before.
  const std::string pre = R"("preItems":[{"type":"text","text":"ДО ЧЕКА 1"},{"type":"text","text":"ДО ЧЕКА 2"}])";
  const std::string post = R"("postItems":[{"type":"text","text":"ПОСЛЕ ЧЕКА"}])";
  struct tape_row {
    std::string task;
    int error;
    std::string first_line;  // the first line the task printed
    std::string last_line;   // the last
    bool receipt;            // the FN got a receipt
  };
  const std::string never = "ПОСЛЕ ЧЕКА";  // printed by the first row only
  const tape_row tape_rows[] = {
      {sale("sell", ",\"payments\":[{\"type\":\"cash\",\"sum\":100}]," + pre + "," + post), 0, "ДО ЧЕКА 1",
       "ПОСЛЕ ЧЕКА", true},
      // Not paid in full: cancelled before its closing, so the post-items never print.
      {sale("sell", ",\"payments\":[{\"type\":\"cash\",\"sum\":10}]," + pre + "," + post), LIBKVIT_ERROR_NOT_FULLY_PAID,
       "ДО ЧЕКА 1", "ЧЕК АННУЛИРОВАН", false},
      {sale("sell", R"(,"payments":[{"type":"cash","sum":100}],"preItems":[{"type":"barcode","barcode":"СКИДКА 5%",)"
                    R"("barcodeType":"QR","overlay":[{"type":"text","text":"НАВЕДИТЕ КАМЕРУ"}]}])"),
       0, "[QR:СКИДКА 5%]", "", true},
  };
  for (const tape_row& r : tape_rows) {
    const std::uint32_t documents = device().fn.last_number();
    const answer a = run(libkvit_process_json, r.task);
    EXPECT_EQ(a.error, r.error) << r.task << ": " << a.description;
    const std::string tape = tape_of();
    std::vector<std::string> lines;
    for (std::size_t at = 1; at <= tape.size();) {
      const std::size_t end = std::min(tape.find(" | ", at), tape.size());
      lines.push_back(tape.substr(at, end - at));
      at = end + 3;
    }
    ASSERT_FALSE(lines.empty()) << r.task;
    EXPECT_EQ(lines.front(), r.first_line) << tape;
    if (!r.last_line.empty()) {
      EXPECT_EQ(lines.back(), r.last_line) << tape;
    }
    EXPECT_EQ(device().fn.last_number(), documents + (r.receipt ? 1 : 0)) << r.task;
    if (&r != &tape_rows[0]) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), never), 0) << tape;
    }
    if (r.receipt) {
      const auto receipt = std::find(lines.begin(), lines.end(), "КАССОВЫЙ ЧЕК");
      EXPECT_NE(receipt, lines.end()) << tape;
    }
    if (r.first_line.rfind("[QR:", 0) == 0) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], "НАВЕДИТЕ КАМЕРУ") << "the overlay text goes with its barcode: " << tape;
    }
  }

  // The registration's flags as the FN keeps them: autoMode (1001) and encryption (1056), false
  // in the registration and true after a change, offlineMode (1002) false in both (an offline
  // register encrypts nothing); the change's reasons 2 and 31 as the four bytes of tag 1205.
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"closeShift"})").error, 0);
  const auto flags_of = [this](std::uint32_t number) {
    const answer a =
        run(libkvit_process_json, R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(number) + "}");
    EXPECT_EQ(a.error, 0) << a.description;
    std::string flags;
    for (const char* tag : {"1001", "1002", "1056", "1205"}) {
      const std::string key = std::string("\"") + tag + "\":";
      const auto at = a.result.find(key);
      const std::size_t end = at == std::string::npos ? at : a.result.find_first_of(",}", at);
      flags += std::string(tag) + "=" +
               (at == std::string::npos ? "?" : a.result.substr(at + key.size(), end - at - key.size())) + " ";
    }
    return flags;
  };
  EXPECT_EQ(flags_of(1), "1001=false 1002=false 1056=false 1205=? ");
  std::string changed =
      std::string(R"({"type":"changeRegistrationParameters",)") + org + dev + R"(,"changeInfoReasons":[2,31]})";
  // An automatic register names its machine.
  changed.replace(changed.find(R"("autoMode":false)"), 16, R"("machineNumber":"АВТ-1","autoMode":false)");
  for (const char* flag : {"\"encryption\":false", "\"autoMode\":false"}) {
    const auto at = changed.find(flag);
    ASSERT_NE(at, std::string::npos) << flag;
    std::string on = flag;
    on.replace(on.find("false"), 5, "true");
    changed.replace(at, std::strlen(flag), on);
  }
  const answer done = run(libkvit_process_json, changed);
  ASSERT_EQ(done.error, 0) << done.description;
  EXPECT_EQ(flags_of(device().fn.last_number()), "1001=true 1002=false 1056=true 1205=2147483652 ");
  const ts::kkt_emulator::fn_registration registered = current_registration();
  const ts::kkt_emulator::tlv* reasons = registered.tag(1205);
  ASSERT_NE(reasons, nullptr);
  EXPECT_EQ(reasons->value.size(), 4u) << "a 32-bit tag in its four bytes";
}

// Every requisite a receipt task gives, each with a value of its own, read back from the FN's
// document of a receipt and of corrections (FFD 1.2): where the FFD places it, at the
// document's level or in a member of its compound tag, or with the position a supplier
// supplies (the receipt's supplier for a position that names none, a position's own kept).
TEST_F(json_tasks, every_requisite_of_a_receipt_and_a_correction_reaches_the_fn) {
  start_register();
  register_and_open_shift();
  const std::string requisites =
      R"(,"clientInfo":{"emailOrPhone":"buyer@example.com","name":"Петров Пётр","vatin":"7700000002",)"
      R"("birthDate":"01.02.1990","citizenship":"643","identityDocumentCode":"21","identityDocumentData":"4500 123456",)"
      R"("address":"г. Тверь, ул. Речная, 2"},)"
      R"("companyInfo":{"email":"shop@example.org"},)"
      R"("operationInfo":{"id":7,"data":"операция","dateTime":"2026-03-01 12:30:00"},)"
      R"("industryInfo":[{"fois":"030","date":"2026.02.27","number":"12/3","industryAttribute":"отрасль"}],)"
      R"("agentInfo":{"payingAgent":{"operation":"Платёж","phones":["+79990000004"]},)"
      R"("moneyTransferOperator":{"name":"Оператор","vatin":"7700000006"}},)"
      R"("supplierInfo":{"name":"ООО Поставщик","vatin":"7700000005","phones":["+79990000005"]})";
  const std::string items =
      R"("items":[{"type":"position","name":"Хлеб","price":60,"quantity":1,"amount":60,"tax":{"type":"vat20"}},)"
      R"({"type":"position","name":"Соль","price":40,"quantity":1,"amount":40,"tax":{"type":"vat20"},)"
      R"("supplierInfo":{"vatin":"500100732259","name":"ИП Свой"}}],"payments":[{"type":"cash","sum":100}])";
  const std::string correction =
      R"(,"correctionType":"instruction","correctionBaseNumber":"7","correctionBaseDate":"2026-03-01")";

  // A tag of the document, or a member of one, or of a position; its value as text, a number
  // in decimal, or what is missing.
  struct place {
    std::uint16_t tag;
    std::uint16_t member;  // 0: the tag itself
    int position;          // -1: the document's own
    const char* value;
  };
  const place places[] = {
      {1008, 0, -1, "buyer@example.com"},
      {1256, 1227, -1, "Петров Пётр"},
      {1256, 1228, -1, "7700000002"},
      {1256, 1243, -1, "01.02.1990"},
      {1256, 1244, -1, "643"},
      {1256, 1245, -1, "21"},
      {1256, 1246, -1, "4500 123456"},
      {1256, 1254, -1, "г. Тверь, ул. Речная, 2"},
      {1117, 0, -1, "shop@example.org"},
      {1270, 1271, -1, "#7"},
      {1270, 1272, -1, "операция"},
      {1270, 1273, -1, "#1772368200"},
      {1261, 1262, -1, "030"},
      {1261, 1263, -1, "27.02.2026"},
      {1261, 1264, -1, "12/3"},
      {1261, 1265, -1, "отрасль"},
      {1044, 0, -1, "Платёж"},
      {1073, 0, -1, "+79990000004"},
      {1026, 0, -1, "Оператор"},
      {1016, 0, -1, "7700000006"},
      {1171, 0, -1, "+79990000005"},
      {1226, 0, 0, "7700000005"},
      {1224, 1225, 0, "ООО Поставщик"},
      {1226, 0, 1, "500100732259"},
      {1224, 1225, 1, "ИП Свой"},
  };
  const auto value_of = [](const ts::kkt_emulator::fn_document& d, const place& p) -> std::string {
    std::vector<ts::kkt_emulator::tlv> level = d.tags;
    if (p.position >= 0) {
      int seen = 0;
      level.clear();
      for (const ts::kkt_emulator::tlv& t : d.tags)
        if (t.tag == 1059 && seen++ == p.position) level = t.children;
      if (level.empty()) return "no position " + std::to_string(p.position);
    }
    const ts::kkt_emulator::tlv* t = ts::kkt_emulator::find_tlv(level, p.tag);
    if (t == nullptr) return "no tag " + std::to_string(p.tag);
    std::vector<ts::kkt_emulator::tlv> members;  // outlives the member found in it
    if (p.member != 0) {
      members = ts::test::members(*t);
      t = ts::kkt_emulator::find_tlv(members, p.member);
      if (t == nullptr) return "no member " + std::to_string(p.member) + " of " + std::to_string(p.tag);
    }
    return p.member == 1271 || p.member == 1273 ? "#" + std::to_string(t->number()) : t->text();
  };

  struct kind {
    const char* type;
    std::string extra;
    std::uint8_t document;
  };
  const kind kinds[] = {
      {"sell", "", ts::kkt_emulator::fn_document_type::receipt},
      {"sellCorrection", correction, ts::kkt_emulator::fn_document_type::correction_receipt},
      {"buyReturnCorrection", correction, ts::kkt_emulator::fn_document_type::correction_receipt},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.type);
    const std::uint32_t before = device().fn.last_number();
    const answer a =
        run(libkvit_process_json, std::string(R"({"type":")") + k.type + R"(",)" + items + requisites + k.extra + "}");
    ASSERT_EQ(a.error, 0) << a.description;
    ASSERT_GT(device().fn.last_number(), before);
    const ts::kkt_emulator::fn_document d = last_document();
    EXPECT_EQ(d.type, k.document);
    for (const place& p : places)
      EXPECT_EQ(value_of(d, p), p.value) << p.tag << "/" << p.member << " of position " << p.position;
    // A supplier's INN is no requisite of the document itself.
    EXPECT_EQ(d.tag(1226), nullptr);
  }
}

// What a receipt gives beyond its own places, read back from the FN (FFD 1.2): the receipt's
// agents with each position that names none (1222), the sales notice of a marked sale with the
// buyer's INN and a whole industry requisite; a rate of 18 % the register has not is refused
// before anything is sent.
TEST_F(json_tasks, the_receipts_agents_and_its_sales_notice_reach_the_fn) {
  start_register();
  register_and_open_shift();
  const answer sold =
      run(libkvit_process_json,
          R"({"type":"sell","validateMarkingCodes":true,"agentInfo":{"agents":["payingAgent"]},)"
          R"("clientInfo":{"vatin":"7700000002"},)"
          R"("industryInfo":[{"fois":"030","date":"2026.02.27","number":"12/3","industryAttribute":"вид"}],)"
          R"("items":[)" +
              marked("Молоко", MARK) +
              R"(,{"type":"position","name":"Хлеб","price":50,"quantity":1,"amount":50,"tax":{"type":"vat20"},)"
              R"("agentInfo":{"agents":["attorney"]}}],"payments":[{"type":"cash","sum":100}]})");
  ASSERT_EQ(sold.error, 0) << sold.description;
  const ts::kkt_emulator::fn_document d = last_document();
  std::vector<std::string> signs;
  for (const ts::kkt_emulator::tlv& t : d.tags) {
    if (t.tag != 1059) continue;
    const ts::kkt_emulator::tlv* sign = t.child(1222);
    signs.push_back(sign == nullptr ? "none" : std::to_string(sign->number()));
  }
  EXPECT_EQ(signs,
            (std::vector<std::string>{std::to_string(LIBKVIT_AT_PAYING_AGENT), std::to_string(LIBKVIT_AT_ATTORNEY)}));
  EXPECT_EQ(d.tag(1057), nullptr) << "FFD 1.2 keeps no agent's sign with the receipt";
  // The notice adds the buyer's INN alone and the industry requisite to the receipt's own.
  std::size_t industry = 0;
  bool inn_alone = false;
  for (const ts::kkt_emulator::tlv& t : d.tags) {
    if (t.tag == 1261) ++industry;
    if (t.tag != 1256) continue;
    const auto members = ts::test::members(t);
    inn_alone = inn_alone || (members.size() == 1 && members[0].tag == 1228 && members[0].text() == "7700000002");
  }
  EXPECT_EQ(industry, 2u);
  EXPECT_TRUE(inn_alone);

  const std::uint32_t documents = device().fn.last_number();
  const answer refused =
      run(libkvit_process_json, sale("sell", R"(,"useVAT18":true,"payments":[{"type":"cash","sum":100}])"));
  EXPECT_EQ(refused.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
  EXPECT_EQ(refused.description, R"(Некорректное значение поля "useVAT18" (ставки НДС 18% у ККТ нет))");
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_FALSE(device().receipt.open);
}

// Every field a position and a payment of a task take, each with a value of its own, read back
// where the register keeps it: the FN document's requisites of each position, the department,
// the informational discount and the flags of the position the register took (the FN keeps
// none of those), and the receipt's sum of each payment type. Two positions give the fields
// their other forms (a tax by its type alone, a surcharge, a unit by its number).
TEST_F(json_tasks, every_field_of_a_position_and_a_payment_reaches_the_register) {
  start_register();
  register_and_open_shift();
  const std::string first =
      R"({"type":"position","name":"Кофе в зёрнах","price":123.45,"quantity":2.5,"amount":308.62,)"
      R"("infoDiscountAmount":7.13,"department":7,"measurementUnit":"kilogram","piece":true,)"
      R"("paymentMethod":"partialPayment","paymentObject":"job","tax":{"type":"vat10","sum":28.06},)"
      R"("exciseSum":11.11,"countryCode":"643","customsDeclaration":"10702070/010126/0000001",)"
      R"("additionalAttribute":"сорт высший","nomenclatureCode":"RE0ELx9LOC8=",)"
      R"("agentInfo":{"agents":["commissionAgent"],"payingAgent":{"operation":"Комиссия","phones":["+79990000011"]},)"
      R"("moneyTransferOperator":{"name":"ООО Перевод","vatin":"7700000022","address":"г. Тверь",)"
      R"("phones":["+79990000033"]},"receivePaymentsOperator":{"phones":["+79990000044"]}},)"
      R"("supplierInfo":{"name":"ООО Обжарка","vatin":"7700000055","phones":["+79990000066"]},)"
      R"("industryInfo":[{"fois":"031","date":"2026.01.02","number":"77","industryAttribute":"сорт=1"}],)"
      R"("productCodes":{"ean13":"4601234567893"}})";
  const std::string second = R"({"type":"position","name":"Фильтры бумажные","price":45.6,"quantity":3,"amount":136.8,)"
                             R"("infoDiscountAmount":-2.5,"department":3,"measurementUnit":30,"piece":false,)"
                             R"("paymentMethod":"credit","paymentObject":"another","tax":{"type":"vat20"},)"
                             R"("countryCode":"156","customsDeclaration":"10130010/020226/0000002"})";
  const std::string task = R"({"type":"sell","items":[)" + first + "," + second +
                           R"(],"payments":[{"type":"electronically","sum":100.01},{"type":"prepaid","sum":50.02},)"
                           R"({"type":"credit","sum":30.03},{"type":"other","sum":20.04},)"
                           R"({"type":"cash","sum":245.32,"printItems":[{"type":"text","text":"НАЛИЧНЫЕ ПРИНЯТЫ"}]}]})";
  const std::size_t frames = register_->frames().size();
  const answer sold = run(libkvit_process_json, task);
  ASSERT_EQ(sold.error, 0) << sold.description;

  const ts::kkt_emulator::device_state d = device();
  const ts::kkt_emulator::fn_document* receipt = d.fn.last();
  ASSERT_NE(receipt, nullptr);
  ASSERT_EQ(receipt->type, ts::kkt_emulator::fn_document_type::receipt);
  std::vector<std::vector<std::string>> wanted = {
      {"1023=3:2500",
       "1030=Кофе в зёрнах",
       "1043=30862",
       "1079=12345",
       "1162=44 4D 04 2F 1F 4B 38 2F",
       "1163{1302=4601234567893}",
       "1191=сорт высший",
       "1199=2",
       "1200=2806",
       "1212=3",
       "1214=5",
       "1222=32",
       "1223{1005=г. Тверь,1016=7700000022,1026=ООО Перевод,1044=Комиссия,1073=+79990000011,1074=+79990000044,"
       "1075=+79990000033}",
       "1224{1171=+79990000066,1225=ООО Обжарка}",
       "1226=7700000055",
       "1229=1111",
       "1230=643",
       "1231=10702070/010126/0000001",
       "1260{1262=031,1263=02.01.2026,1264=77,1265=сорт=1}",
       "2108=11"},
      {"1023=3:3000", "1030=Фильтры бумажные", "1043=13680", "1079=4560", "1163{}", "1199=1", "1200=2280", "1212=13",
       "1214=6", "1230=156", "1231=10130010/020226/0000002", "2108=30"},
  };
  for (auto& w : wanted) std::sort(w.begin(), w.end());
  EXPECT_EQ(ts::test::position_requisites(*receipt), wanted);
  // What the FN does not keep, from the positions the register took: the department, the
  // discount or surcharge and its sum, the flags (0x02 the sum as given, 0x08 the tax by its
  // type alone, 0x10 a piece).
  EXPECT_EQ(ts::test::registered_positions(register_->frames(), frames),
            (std::vector<std::string>{"Кофе в зёрнах: department 7 discount 713 flags 18",
                                      "Фильтры бумажные: department 3 surcharge 250 flags 10"}));
  EXPECT_EQ(ts::test::payment_sums(*receipt),
            (std::vector<std::string>{"1031=24532", "1081=10001", "1215=5002", "1216=3003", "1217=2004"}));
  const auto& lines = d.tape.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "НАЛИЧНЫЕ ПРИНЯТЫ"), lines.end()) << "a payment's text prints";
}

// Every kind of product code a position's productCodes names is kept in the FN's position under
// its own tag, the alcohol codes as the identifier they carry.
TEST_F(json_tasks, every_product_code_kind_reaches_the_fn_under_its_own_tag) {
  start_register();
  register_and_open_shift();
  const std::string egais2_id = "0A1B2C3D4E5F6G7H8I9J0K1";
  const std::string egais3_id = "13622200005881";
  struct row {
    const char* name;
    std::string code;  // as JSON writes it
    std::string kept;  // the member of 1163 in the FN
  };
  const std::vector<row> rows = {
      {"undefined", "без кода", "1300=без кода"},
      {"ean8", "46012348", "1301=46012348"},
      {"ean13", "4601234567893", "1302=4601234567893"},
      {"itf14", "14601234567890", "1303=14601234567890"},
      {"gs10", "0104600000000008215abc\\u001d93dGVz",
       "1304=0104600000000008215abc\x1d"
       "93dGVz"},
      {"gs1m", "010460000000000821abc", "1305=010460000000000821abc"},
      {"short", "kmk-12", "1306=kmk-12"},
      {"furs", "RU-401301-AAA0277031", "1307=RU-401301-AAA0277031"},
      {"egais20", "22N00001" + egais2_id + "1234567890123456789012345678901234567", "1308=" + egais2_id},
      {"egais30", egais3_id + std::string(136, 'Q'), "1309=" + egais3_id},
      {"f1", "f1-код", "1320=f1-код"},
      {"f2", "f2-код", "1321=f2-код"},
      {"f3", "f3-код", "1322=f3-код"},
      {"f4", "f4-код", "1323=f4-код"},
      {"f5", "f5-код", "1324=f5-код"},
      {"f6", "f6-код", "1325=f6-код"},
  };
  std::string items;
  for (const row& r : rows) {
    items += std::string(items.empty() ? "" : ",") + R"({"type":"position","name":")" + r.name +
             R"(","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"},"productCodes":{")" + r.name + R"(":")" +
             r.code + R"("}})";
  }
  const std::string task = R"({"type":"sell","items":[)" + items + R"(],"payments":[{"type":"cash","sum":)" +
                           std::to_string(rows.size()) + "}]}";
  const answer sold = run(libkvit_process_json, task);
  ASSERT_EQ(sold.error, 0) << sold.description;

  const ts::kkt_emulator::device_state d = device();
  const ts::kkt_emulator::fn_document* receipt = d.fn.last();
  ASSERT_NE(receipt, nullptr);
  ASSERT_EQ(receipt->type, ts::kkt_emulator::fn_document_type::receipt);
  const auto positions = ts::test::position_requisites(*receipt);
  ASSERT_EQ(positions.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string wanted = "1163{" + rows[i].kept + "}";
    EXPECT_NE(std::find(positions[i].begin(), positions[i].end(), wanted), positions[i].end())
        << rows[i].name << " wants " << wanted << "; the FN has: " << ::testing::PrintToString(positions[i]);
  }
}

// The FN's documents read back: the exchange report is a document of the FN's own; a document
// whose tags the FN no longer holds answers its short form, and with raw data asked "no data".
TEST_F(json_tasks, the_fn_answers_a_document_in_full_or_in_short) {
  start_register();
  register_and_open_shift();
  (void)state_of();
  const answer report = run(libkvit_process_json, R"({"type":"reportOfdExchangeStatus"})");
  ASSERT_EQ(report.error, 0) << report.description;
  EXPECT_EQ(
      report.result,
      R"({"status":{"notSentCount":3,"notSentFirstDocDateTime":"2026-03-02T10:00:59+00:00","notSentFirstDocNumber":1},"errors":{"fnCommandCode":0,"documentNumber":0,"fn":{"code":0,"description":"Ошибок нет"},"network":{"code":0,"description":"Ошибок нет"},"ofd":{"code":0,"description":"Ошибок нет"},"lastSuccessConnectionDateTime":"1970-01-01T00:00:00+00:00"},"fnTotals":{"sell":{"receipts":0,"corrections":0,"receiptsSum":0,"correctionsSum":0,"cashSum":0,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":0,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"sellReturn":{"receipts":0,"corrections":0,"receiptsSum":0,"correctionsSum":0,"cashSum":0,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":0,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"buy":{"receipts":0,"corrections":0,"receiptsSum":0,"correctionsSum":0,"cashSum":0,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":0,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0},"buyReturn":{"receipts":0,"corrections":0,"receiptsSum":0,"correctionsSum":0,"cashSum":0,"noncashSum":0,"prepaidSum":0,"creditSum":0,"barterSum":0,"vat20Sum":0,"vat10Sum":0,"vat120Sum":0,"vat110Sum":0,"vat0Sum":0,"vatNoSum":0}},"fnQuantityCounters":{"shiftNumber":1,"countAll":0,"sell":{"count":0,"corrections":0},"sellReturn":{"count":0,"corrections":0},"buy":{"count":0,"corrections":0},"buyReturn":{"count":0,"corrections":0}},"fnUnsentDocsCounters":{"countAll":3,"sell":{"count":0,"sum":0},"sellReturn":{"count":0,"sum":0},"buy":{"count":0,"sum":0},"buyReturn":{"count":0,"sum":0}},"fiscalParams":{"fiscalDocumentNumber":3,"fnNumber":"9999078900012345","registrationNumber":"0000000001010372","fnsUrl":"www.nalog.gov.ru","fiscalDocumentDateTime":"2026-03-02T10:00:59+00:00","fiscalDocumentSign":"2101618081","shiftNumber":1},"warnings":{}})");
  // The report counts the registration and the shift's opening as waiting for the OFD, under
  // the user's and the register's requisites.
  EXPECT_EQ(state_of(),
            "shift 1 open; fn 3 type 21; cash 0; clock 0; tape ОТЧЕТ О СОСТОЯНИИ ОБМЕНА С ОФД | ООО \"ТЕССЕЛ-ТЕСТ\" | "
            "ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | "
            "РН ККТ 0000000001010372 | НЕПЕРЕДАННЫХ ФД 2 | ПЕРВЫЙ НЕПЕРЕДАННЫЙ 02.03.26 10:00 | 02.03.26 10:00 | "
            "ФН 9999078900012345 | ФД 3 ФП 2101618081");

  struct case_row {
    std::string task;
    int error;
    const char* description;
    const char* result;
  };
  // The short form gives the FN's summary: the sign of the shift's opening is 2^31 or more,
  // and of the exchange report's first document waiting only the day.
  const case_row rows[] = {
      {R"({"type":"getFnDocument","fiscalDocumentNumber":3})", 0, "Ошибок нет",
       R"({"documentTLV":{"1009":"г. Москва, ул. Тестовая, 1","1018":"7700000009","1037":"0000000001010372","1048":"ООО \"ТЕССЕЛ-ТЕСТ\"","1097":2,"1098":"2026-03-02T10:00:00+00:00","1116":1,"1187":"Магазин","short":false,"fiscalDocumentType":"ofdExchangeStatus"}})"},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":2})", 0, "Ошибок нет",
       R"({"documentTLV":{"1012":"2026-03-02T10:00:59+00:00","1038":1,"1040":2,"1077":"5E352D93","short":true,"fiscalDocumentType":"openShift"}})"},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":3})", 0, "Ошибок нет",
       R"({"documentTLV":{"1012":"2026-03-02T10:00:59+00:00","1040":3,"1077":"7D4425A1","1097":2,"1098":"2026-03-02T00:00:59+00:00","short":true,"fiscalDocumentType":"ofdExchangeStatus"}})"},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":2,"withRawData":true})", LIBKVIT_ERROR_FN_NO_MORE_DATA,
       "В ФН нет запрошенных данных", R"({})"},
      // No such document: neither its TLVs nor its summary.
      {R"({"type":"getFnDocument","fiscalDocumentNumber":99})", LIBKVIT_ERROR_FN_NO_MORE_DATA,
       "В ФН нет запрошенных данных", R"({})"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // From the second row on the FN has lost the tags of its documents 2 and 3.
    if (i == 1) {
      ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
        for (const std::uint32_t n : {2u, 3u}) {
          ts::kkt_emulator::fn_document* document = m.fn.find(n);
          ASSERT_NE(document, nullptr) << "the FN holds no document " << n;
          document->tlvs_gone = true;
        }
      }));
    }
    const answer a = run(libkvit_process_json, rows[i].task);
    EXPECT_EQ(a.error, rows[i].error) << rows[i].task;
    EXPECT_EQ(a.description, rows[i].description) << rows[i].task;
    EXPECT_EQ(a.result, rows[i].result) << rows[i].task << "\n" << a.result;
  }
}

// A text as a JSON string.
std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The tags object of a getFnDocument answer.
QJsonObject document_tags(const std::string& result) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(result)).object().value("documentTLV").toObject();
}
std::string text_of(const QJsonObject& tags, const char* tag) { return tags.value(tag).toString().toStdString(); }

// Texts the register keeps come back as they were given, every character of its own set
// included (ASCII with its number sign at 0x24, its dollar, euro, soft hyphen and square near the
// end, the Cyrillic alphabet with Ё and ё, the box drawing of code page 866): the names of a
// sale's positions and its cashier, the organisation's name and addresses, read back through
// getFnDocument and through the exported FN readers.
TEST_F(json_tasks, texts_read_back_in_the_registers_own_characters) {
  start_register();
  const std::vector<std::string> names = {
      "Товар №5 за $10 €",
      R"(x !"#№%&'()*+,-./0123456789:;<=>?@)",
      R"(ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~)",
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё",
      "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀ €\u00AD$■",
  };
  const std::string cashier = "Ёжикова ё. №7 $€";
  const std::string organization = "ООО №1 \"$ и €\" Ёлка";
  const std::string address = "г. Ёлкино, ул. №2, д. $3 ■";
  const std::string place = "Павильон №4 $€";
  std::string device_part = dev;
  device_part.replace(device_part.find(R"("Магазин")"), std::strlen(R"("Магазин")"), json_string(place));
  const std::string registration = R"({"type":"registration","operator":{"name":)" + json_string(cashier) +
                                   R"(},"organization":{"name":)" + json_string(organization) +
                                   R"(,"vatin":"7700000009","email":"shop@example.com","address":)" +
                                   json_string(address) + R"(,"taxationTypes":["osn"]},)" + device_part + "}";
  const answer registered = run(libkvit_process_json, registration);
  ASSERT_EQ(registered.error, 0) << registered.description;
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
  std::string items;
  for (const std::string& name : names)
    items += (items.empty() ? "" : ",") + std::string(R"({"type":"position","name":)") + json_string(name) +
             R"(,"price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"}})";
  const answer sold =
      run(libkvit_process_json, R"({"type":"sell","operator":{"name":)" + json_string(cashier) + R"(},"items":[)" +
                                    items + R"(],"payments":[{"type":"cash","sum":5}]})");
  ASSERT_EQ(sold.error, 0) << sold.description;
  const std::uint32_t receipt = device().fn.last_number();

  const answer read =
      run(libkvit_process_json, R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(receipt) + "}");
  ASSERT_EQ(read.error, 0) << read.description;
  const QJsonObject tags = document_tags(read.result);
  std::vector<std::string> read_names;
  for (const QJsonValue& position : tags.value("1059").toArray())
    read_names.push_back(text_of(position.toObject(), "1030"));
  EXPECT_EQ(read_names, names) << read.result;
  EXPECT_EQ(text_of(tags, "1021"), cashier) << read.result;

  const answer first = run(libkvit_process_json, R"({"type":"getFnDocument","fiscalDocumentNumber":1})");
  ASSERT_EQ(first.error, 0) << first.description;
  const QJsonObject registration_tags = document_tags(first.result);
  EXPECT_EQ(text_of(registration_tags, "1048"), organization) << first.result;
  EXPECT_EQ(text_of(registration_tags, "1009"), address) << first.result;
  EXPECT_EQ(text_of(registration_tags, "1187"), place) << first.result;

  // The same texts through the exported readers of the registration's tags.
  struct reader_row {
    int data_type;
    int tag;
    const std::string& text;
  };
  const reader_row readers[] = {
      {LIBKVIT_FNDT_TAG_VALUE, 1048, organization},
      {LIBKVIT_FNDT_TAG_VALUE, 1009, address},
      {LIBKVIT_FNDT_REGISTRATION_TLV, 1187, place},
      {LIBKVIT_FNDT_REGISTRATION_TLV, 1048, organization},
  };
  for (const reader_row& r : readers) {
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, r.data_type);
    set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, 1);
    set_int(LIBKVIT_PARAM_TAG_NUMBER, r.tag);
    ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
    EXPECT_EQ(get_str(LIBKVIT_PARAM_TAG_VALUE), r.text) << r.tag;
  }
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
  ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
  EXPECT_EQ(get_str(1048), organization);
  EXPECT_EQ(get_str(1009), address);
}

// Positions of fractional quantities, sold through the exported calls, read back through
// getFnDocument as the FN keeps them: the numerator and the denominator of each are whole
// numbers, while the sums beside them are kopecks.
TEST_F(json_tasks, a_fractional_quantity_reads_back_in_whole_parts) {
  start_register();
  register_and_open_shift();
  const struct {
    const char* name;
    const char* fraction;
    std::uint64_t numerator;
    std::uint64_t denominator;
    double price;
  } rows[] = {{"Сыр", "1/4", 1, 4, 12.34}, {"Торт", "3/7", 3, 7, 56.78}};
  set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  ASSERT_EQ(code(libkvit_open_receipt(handle_)), 0) << why();
  for (const auto& r : rows) {
    set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
    set_str(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, r.fraction);
    ASSERT_EQ(register_position(r.name, r.price, 1), 0) << r.fraction << ": " << why();
  }
  set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  set_double(LIBKVIT_PARAM_PAYMENT_SUM, 100);
  ASSERT_EQ(code(libkvit_payment(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const ts::kkt_emulator::device_state state = device();
  const std::uint32_t receipt = state.fn.last_number();
  const ts::kkt_emulator::fn_document* document = state.fn.find(receipt);
  ASSERT_NE(document, nullptr);

  const answer read =
      run(libkvit_process_json, R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(receipt) + "}");
  ASSERT_EQ(read.error, 0) << read.description;
  const QJsonArray positions = document_tags(read.result).value("1059").toArray();
  ASSERT_EQ(positions.size(), static_cast<int>(std::size(rows))) << read.result;
  // The register's FN holds the parts as the driver sent them.
  const std::vector<std::vector<std::string>> kept = ts::test::position_requisites(*document);
  ASSERT_EQ(kept.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.fraction);
    const std::string fraction = std::string("1291{1292=") + r.fraction + ",1293=" + std::to_string(r.numerator) +
                                 ",1294=" + std::to_string(r.denominator) + "}";
    EXPECT_NE(std::find(kept[i].begin(), kept[i].end(), fraction), kept[i].end()) << ::testing::PrintToString(kept[i]);

    const QJsonObject position = positions[static_cast<int>(i)].toObject();
    const QJsonObject read_fraction = position.value("1291").toObject();
    EXPECT_EQ(text_of(read_fraction, "1292"), r.fraction) << read.result;
    EXPECT_EQ(read_fraction.value("1293").toDouble(), static_cast<double>(r.numerator)) << read.result;
    EXPECT_EQ(read_fraction.value("1294").toDouble(), static_cast<double>(r.denominator)) << read.result;
    EXPECT_EQ(position.value("1079").toDouble(), r.price) << read.result;
  }
}

// Every name a position's payment method (1214) and payment object (1212) takes, each in a
// position of its own named after it, as the FN keeps the position: a name bound to another
// name's value shows at its own position.
TEST_F(json_tasks, every_payment_method_and_object_name_reaches_the_fn) {
  start_register();
  register_and_open_shift();
  struct name_value {
    const char* name;
    std::uint64_t value;
  };
  const std::vector<name_value> methods = {{"fullPrepayment", 1}, {"prepayment", 2},     {"advance", 3},
                                           {"fullPayment", 4},    {"partialPayment", 5}, {"credit", 6},
                                           {"creditPayment", 7}};
  const std::vector<name_value> objects = {{"commodity", 1},
                                           {"excise", 2},
                                           {"job", 3},
                                           {"service", 4},
                                           {"gamblingBet", 5},
                                           {"gamblingPrize", 6},
                                           {"lottery", 7},
                                           {"lotteryPrize", 8},
                                           {"intellectualActivity", 9},
                                           {"payment", 10},
                                           {"agentCommission", 11},
                                           {"composite", 12},
                                           {"pay", 12},
                                           {"another", 13},
                                           {"proprietaryLaw", 14},
                                           {"nonOperatingIncome", 15},
                                           {"insuranceContributions", 16},
                                           {"otherContributions", 16},
                                           {"merchantTax", 17},
                                           {"resortFee", 18},
                                           {"deposit", 19},
                                           {"consumption", 20},
                                           {"soleProprietorCPIContributions", 21},
                                           {"cpiContributions", 22},
                                           {"soleProprietorCMIContributions", 23},
                                           {"cmiContributions", 24},
                                           {"csiContributions", 25},
                                           {"casinoPayment", 26},
                                           {"fundsIssuance", 27},
                                           {"exciseWithoutMarking", 30},
                                           {"exciseWithMarking", 31},
                                           {"commodityWithoutMarking", 32},
                                           {"commodityWithMarking", 33}};
  const struct {
    const char* key;
    std::uint16_t tag;
    const std::vector<name_value>& names;
  } lists[] = {{"paymentMethod", 1214, methods}, {"paymentObject", 1212, objects}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.key);
    std::string items;
    for (const name_value& n : list.names)
      items += std::string(items.empty() ? "" : ",") + R"({"type":"position","name":")" + n.name +
               R"(","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"},")" + list.key + R"(":")" + n.name + "\"}";
    const answer sold =
        run(libkvit_process_json, R"({"type":"sell","items":[)" + items + R"(],"payments":[{"type":"cash","sum":)" +
                                      std::to_string(list.names.size()) + "}]}");
    ASSERT_EQ(sold.error, 0) << sold.description;
    const ts::kkt_emulator::device_state d = device();
    ASSERT_NE(d.fn.last(), nullptr);
    std::vector<std::string> wanted, kept;
    for (const name_value& n : list.names) wanted.push_back(std::string(n.name) + "=" + std::to_string(n.value));
    for (const ts::kkt_emulator::tlv& t : d.fn.last()->tags) {
      if (t.tag != 1059) continue;
      const ts::kkt_emulator::tlv* name = t.child(1030);
      const ts::kkt_emulator::tlv* value = t.child(list.tag);
      kept.push_back((name != nullptr ? name->text() : "?") + "=" +
                     (value != nullptr ? std::to_string(value->number()) : "?"));
    }
    EXPECT_EQ(kept, wanted);
  }
}

// Registrations in each format the register takes, on fresh registers: under FFD 1.05 a
// correction is of the old format, which takes payments and no items, and the buyer goes in
// tags of its own; under 1.1 a return correction is taken. An offline registration names the
// OFD by a VATIN of zeros, whatever the task says; a replaced FN and a changed registration
// give their reasons (1205) with and without the replacement's bit.
TEST_F(json_tasks, each_format_registers_and_keeps_its_own_tags) {
  const auto fresh = [this] {
    close_handle();
    if (register_) register_->stop();
    start_register();
  };
  const auto with = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string registration = std::string(R"({"type":"registration",)") + org + dev + "}";
  const auto registered_ffd = [this] {
    const ts::kkt_emulator::device_state d = device();
    const auto* r = d.registrations.current();
    return r != nullptr && r->tag(1209) != nullptr ? static_cast<int>(r->tag(1209)->number()) : -1;
  };
  // A fresh register registered under the version (its tag 1209 code), its shift open.
  const auto registered_under = [&](const char* version, int code) {
    fresh();
    const answer done = run(libkvit_process_json, with(registration, R"("ffdVersion":"1.2")",
                                                       std::string(R"("ffdVersion":")") + version + "\""));
    ASSERT_EQ(done.error, 0) << done.description;
    EXPECT_EQ(registered_ffd(), code);
    ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
  };

  // A correction without its type, which the FN would not close, is refused in the old format
  // as in the new with only the FFD read: nothing is opened.
  const auto untyped_correction_refused = [this](const std::string& task) {
    const std::uint32_t documents = device().fn.last_number();
    register_->clear_frames();
    const answer a = run(libkvit_process_json, task);
    EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(a.description, R"(Поле "correctionType" отсутствует)");
    EXPECT_EQ(register_commands(), (std::vector<ts::kkt_emulator::bytes>{{0x91, 0x36, 0x00, 0x00}, {0x9D}}));
    EXPECT_FALSE(device().receipt.open);
    EXPECT_EQ(device().fn.last_number(), documents);
  };

  registered_under("1.05", 2);
  // The old format has no items: a correction that gives some is refused before anything is
  // sent; its place, sender's e-mail and agents reach the FN with its opening.
  const std::string old_correction = R"({"type":"sellCorrection","payments":[{"type":"cash","sum":100}]})";
  untyped_correction_refused(old_correction);
  // A receipt whose closing the register refused stays open.
  refuse({0x4A, 0x00}, 0x7E);
  ASSERT_EQ(run(libkvit_process_json, sale("sell")).error, LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);
  const std::uint32_t before_items = device().fn.last_number();
  const answer with_items = run(libkvit_process_json, correction("sellCorrection"));
  EXPECT_EQ(with_items.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
  EXPECT_EQ(with_items.description, R"(Некорректное значение поля "items" (реквизита нет в ФФД 1.05))");
  EXPECT_TRUE(device().receipt.open) << "refused before the cancel: the receipt left open stays";
  EXPECT_EQ(device().fn.last_number(), before_items);
  const answer corrected =
      run(libkvit_process_json, R"({"type":"sellCorrection","correctionType":"self","correctionBaseDate":"2026-03-01",)"
                                R"("correctionBaseNumber":"7","paymentsAddress":"ул. Мира, 5","paymentsPlace":"Зал 3",)"
                                R"("companyInfo":{"email":"shop@example.org"},"agentInfo":{"agents":["attorney"]},)"
                                R"("payments":[{"type":"cash","sum":100}]})");
  ASSERT_EQ(corrected.error, 0) << corrected.description;
  const ts::kkt_emulator::fn_document correction_document = last_document();
  EXPECT_EQ(correction_document.type, ts::kkt_emulator::fn_document_type::correction_receipt);
  EXPECT_EQ(correction_document.tag(1059), nullptr) << "the old format has no items";
  ASSERT_NE(correction_document.tag(1031), nullptr);
  EXPECT_EQ(correction_document.tag(1031)->number(), 10000u);
  EXPECT_EQ(ts::test::tag_text(correction_document, 1009), "ул. Мира, 5");
  EXPECT_EQ(ts::test::tag_text(correction_document, 1187), "Зал 3");
  EXPECT_EQ(ts::test::tag_text(correction_document, 1117), "shop@example.org");
  EXPECT_EQ(tag_number(&correction_document, 1057), std::to_string(LIBKVIT_AT_ATTORNEY));
  const answer sold = run(libkvit_process_json, sale("sell", R"(,"clientInfo":{"name":"Петров","vatin":"7700000002"},)"
                                                             R"("payments":[{"type":"cash","sum":100}])"));
  ASSERT_EQ(sold.error, 0) << sold.description;
  const ts::kkt_emulator::fn_document receipt = last_document();
  ASSERT_NE(receipt.tag(1227), nullptr);
  EXPECT_EQ(receipt.tag(1227)->text(), "Петров");
  ASSERT_NE(receipt.tag(1228), nullptr);
  EXPECT_EQ(receipt.tag(1228)->text(), "7700000002");
  EXPECT_EQ(receipt.tag(1256), nullptr) << "the buyer's block is of FFD 1.2";

  // Under FFD 1.05 a change of the registration gives its reason as the code 1101.
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"closeShift"})").error, 0);
  const answer changed_1_05 =
      run(libkvit_process_json, std::string(R"({"type":"changeRegistrationParameters",)") + org +
                                    with(dev, R"("ffdVersion":"1.2")", R"("ffdVersion":"1.05")") +
                                    R"(,"reason":"ofdChange"})");
  ASSERT_EQ(changed_1_05.error, 0) << changed_1_05.description;
  const ts::kkt_emulator::fn_registration changed_registration = current_registration();
  EXPECT_EQ(tag_number(&changed_registration, 1101), "2");
  EXPECT_EQ(changed_registration.tag(1205), nullptr);

  registered_under("1.1", 3);
  untyped_correction_refused(sale("sellCorrection", R"(,"payments":[{"type":"cash","sum":100}])"));
  const answer returned = run(libkvit_process_json, correction("buyReturnCorrection"));
  ASSERT_EQ(returned.error, 0) << returned.description;
  EXPECT_NE(last_document().tag(1059), nullptr) << "a correction of the new format has its items";
  EXPECT_EQ(tag_number(device().fn.last(), 1054), "4");

  // The OFD's address (setting 273) cannot be written: online that fails the registration,
  // offline the OFD is never reached and the registration goes on.
  const auto address_unwritable = [this] {
    ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
      m.settings.failing_write = ts::kkt_emulator::cell_address{19, 1, 1};
      m.settings.failing_write_error = 0x46;
    }));
  };
  fresh();
  address_unwritable();
  const answer online = run(libkvit_process_json, registration);
  EXPECT_EQ(online.error, LIBKVIT_ERROR_INCORRECT_DATA);
  EXPECT_EQ(online.description, "Некорректные данные от устройства");
  EXPECT_TRUE(device().registrations.list.empty());
  fresh();
  address_unwritable();
  const answer offline =
      run(libkvit_process_json, with(registration, R"("offlineMode":false)", R"("offlineMode":true)"));
  ASSERT_EQ(offline.error, 0) << offline.description;
  const ts::kkt_emulator::fn_registration first = current_registration();
  ASSERT_NE(first.tag(1017), nullptr);
  EXPECT_EQ(first.tag(1017)->text(), "000000000000");
  EXPECT_EQ(tag_number(&first, 1002), "1");
  // A change that gives no offlineMode (and no OFD VATIN) keeps the FN's own: offline, the OFD
  // named by zeros.
  const answer kept =
      run(libkvit_process_json, std::string(R"({"type":"changeRegistrationParameters",)") + org +
                                    with(with(dev, R"("offlineMode":false,)", ""), R"("vatin":"7704211201",)", "") +
                                    R"(,"changeInfoReasons":[2,5]})");
  ASSERT_EQ(kept.error, 0) << kept.description;
  const ts::kkt_emulator::fn_registration still_offline = current_registration();
  EXPECT_NE(still_offline.document, first.document) << "a registration of its own";
  EXPECT_EQ(tag_number(&still_offline, 1002), "1");
  ASSERT_NE(still_offline.tag(1017), nullptr);
  EXPECT_EQ(still_offline.tag(1017)->text(), "000000000000");
  // The FN is replaced by a new one once its archive is closed.
  ASSERT_EQ(run(libkvit_process_json, R"({"type":"closeArchive"})").error, 0);
  ASSERT_TRUE(register_->change_device(
      "1", [](ts::kkt_emulator::register_model& m) { ts::kkt_emulator::put_in_new_fn(m, "9999078900054321"); }));
  const std::string reasons = R"(,"changeInfoReasons":[2,5]})";
  for (const auto& [type, expected] : {std::pair<const char*, std::uint64_t>{"fnChange", 37},
                                       std::pair<const char*, std::uint64_t>{"changeRegistrationParameters", 36}}) {
    SCOPED_TRACE(type);
    const answer changed =
        run(libkvit_process_json, std::string(R"({"type":")") + type + R"(",)" + org + dev + reasons);
    ASSERT_EQ(changed.error, 0) << changed.description;
    std::uint64_t bits = 0;
    for (const ts::kkt_emulator::tlv& t : current_registration().tags)
      if (t.tag == 1205) bits |= t.number();
    EXPECT_EQ(bits, expected);
  }
}

// What the model's capabilities choose, as the driver reports them for this register (reports
// that need not be printed; the ten payment types show in the totals of the working day): a
// shift report sent electronically prints neither itself nor its items, a paper one prints both.
TEST_F(json_tasks, the_models_capabilities_choose_what_prints) {
  start_register();
  ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
  (void)state_of();
  struct case_row {
    std::string task;
    const char* state;
  };
  const case_row rows[] = {
      {R"({"type":"openShift","electronically":true,"preItems":[{"type":"text","text":"ДОБРОЕ УТРО"}]})",
       "shift 1 open; fn 2 type 2; cash 0; clock 0; tape"},
      {R"({"type":"closeShift","preItems":[{"type":"text","text":"ДО ЗАВТРА"}]})",
       "shift 1 closed; fn 3 type 5; cash 0; clock 0; tape ДО ЗАВТРА | ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ | ООО \"ТЕССЕЛ-ТЕСТ\" | "
       "ИНН 7700000009 | АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1 | МЕСТО РАСЧЕТОВ Магазин | "
       "РН ККТ 0000000001010372 | СМЕНА 1 | ЧЕКОВ ЗА СМЕНУ 0 | ПРИХОД 0.00 | ВОЗВРАТ ПРИХОДА 0.00 | РАСХОД 0.00 | "
       "ВОЗВРАТ РАСХОДА 0.00 | ВНЕСЕНИЙ 0.00 | ВЫПЛАТ 0.00 | НАЛИЧНЫХ В КАССЕ 0.00 | ФД ЗА СМЕНУ 2 | "
       "НЕПЕРЕДАННЫХ ФД 2 | ПЕРВЫЙ НЕПЕРЕДАННЫЙ 02.03.26 10:00 | 02.03.26 10:00 | ФН 9999078900012345 | "
       "ФД 3 ФП 1409190142"},
  };
  for (const case_row& c : rows) {
    const answer a = run(libkvit_process_json, c.task);
    EXPECT_EQ(a.error, 0) << c.task << " " << a.description;
    EXPECT_EQ(state_of(), c.state) << c.task;
  }
}

// What the tasks' page says of an order of commands and of when a warning comes, each statement
// run as the page states it.
TEST_F(json_tasks, the_pages_statements_of_order_and_warnings_hold) {
  // The first index of a register command that begins with `prefix` in `sent`, or its size.
  const auto first = [](const std::vector<ts::kkt_emulator::bytes>& sent, const ts::kkt_emulator::bytes& prefix) {
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (sent[i].size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), sent[i].begin())) return i;
    return sent.size();
  };
  const ts::kkt_emulator::bytes receipt_open = {0x92}, code_check = {0x55, 0x40};
  const std::string marked_items =
      R"("items":[)" + marked("Молоко", MARK) + R"(],"payments":[{"type":"cash","sum":50}])";
  struct statement {
    const char* line;
    std::function<void()> holds;
  };
  const statement statements[] = {
      {"cashIn: a move that opened the shift and succeeded answers the counters alone",
       [&] {
         ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
         const answer a = run(libkvit_process_json, R"({"type":"cashIn","cashSum":100})");
         ASSERT_EQ(a.error, 0) << a.description;
         EXPECT_EQ(a.result, R"({"counters":{"cashSum":100}})");
         EXPECT_TRUE(device().shift.open) << "the move opened the shift";
       }},
      {"validateMarkingCodes: a receipt checks its codes once it is open",
       [&] {
         if (!device().shift.open) {
           ASSERT_EQ(run(libkvit_process_json, R"({"type":"openShift"})").error, 0);
         }
         register_->clear_frames();
         const answer a =
             run(libkvit_process_json, R"({"type":"sell","validateMarkingCodes":true,)" + marked_items + "}");
         ASSERT_EQ(a.error, 0) << a.description;
         const auto sent = register_commands();
         ASSERT_LT(first(sent, code_check), sent.size());
         EXPECT_LT(first(sent, receipt_open), first(sent, code_check));
       }},
      {"validateMarkingCodes: a correction checks its codes before it opens",
       [&] {
         register_->clear_frames();
         const answer a = run(
             libkvit_process_json,
             R"({"type":"sellCorrection","correctionType":"self","validateMarkingCodes":true,)" + marked_items + "}");
         ASSERT_EQ(a.error, 0) << a.description;
         const auto sent = register_commands();
         ASSERT_LT(first(sent, receipt_open), sent.size());
         EXPECT_LT(first(sent, code_check), first(sent, receipt_open));
       }},
  };
  start_register();
  for (const statement& s : statements) {
    SCOPED_TRACE(s.line);
    s.holds();
    // A marking code's check goes on after its task: the next statement finds it ended.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (device().marking.at == ts::kkt_emulator::marking_check::phase::in_progress &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
  }
}

// A change of the registration and the OFD exchange report whose answers are lost while the
// register stays out of reach answer "may have been fiscalised"; the till's repeat of the same
// task answers the report the FN holds: one change counted against the FN's registrations, one
// exchange report.
TEST_F(json_tasks, a_registration_change_and_an_exchange_report_with_lost_answers_are_made_once) {
  start_register();
  ASSERT_EQ(run(libkvit_process_json, std::string(R"({"type":"registration",)") + org + dev + "}").error, 0);
  struct lost_case {
    const char* name;
    std::string task;
    ts::kkt_emulator::bytes command;
    std::uint8_t document;
  };
  const lost_case cases[] = {
      {"changeRegistrationParameters",
       std::string(R"({"type":"changeRegistrationParameters",)") + org + dev + R"(,"changeInfoReasons":[2,5]})",
       {0xA6},
       11},
      {"reportOfdExchangeStatus", R"({"type":"reportOfdExchangeStatus"})", {0x67, 0x09}, 21},
  };
  for (const lost_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto of_type = [this](std::uint8_t type) { return device().fn.of_type(type).size(); };
    const std::size_t before = of_type(c.document);
    const std::size_t registrations = device().registrations.list.size();
    ts::kkt_emulator::fault_rule dropped;
    dropped.kind = ts::kkt_emulator::fault::command_drop_after;
    dropped.command = c.command;
    register_->faults().add(dropped);
    ts::kkt_emulator::fault_rule unreachable;
    unreachable.kind = ts::kkt_emulator::fault::drop_connection;
    unreachable.service_kind = "occupy";
    unreachable.count = -1;
    register_->faults().add(unreachable);
    const answer first = run(libkvit_process_json, c.task);
    EXPECT_EQ(first.error, LIBKVIT_ERROR_CONNECTION_LOST) << first.description;
    EXPECT_NE(first.description.find("документ мог быть фискализирован"), std::string::npos) << first.description;
    EXPECT_EQ(of_type(c.document), before + 1);

    register_->faults().clear();
    libkvit_close(handle_);
    ASSERT_EQ(libkvit_open(handle_), 0) << why();
    const answer repeat = run(libkvit_process_json, c.task);
    ASSERT_EQ(repeat.error, 0) << repeat.description;
    EXPECT_EQ(of_type(c.document), before + 1) << "made once";
    EXPECT_EQ(device().registrations.list.size(), registrations + (c.document == 11 ? 1 : 0));
    EXPECT_NE(repeat.result.find(R"("recovered":true)"), std::string::npos) << repeat.result;
    EXPECT_NE(repeat.result.find(R"("fiscalDocumentNumber":)" + std::to_string(device().fn.last_number())),
              std::string::npos)
        << repeat.result;
  }
}

}  // namespace
