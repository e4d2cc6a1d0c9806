// Every built-in JSON task through libkvit_process_json on the emulated register, as a
// point-of-sale program runs them in a working day: the register's and the FN's state read,
// settings and clock set, a shift opened, receipts and corrections of each kind, cash, reports
// and prints, the FN's documents and totals, marking codes checked with the fake marking
// server, the shift closed; then the registration tasks on fresh registers, closing the FN's
// archive last. The register's clock stands still, so each answer is exact JSON; what the
// register did shows in its state after each task.
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "register_session.h"

namespace {

using namespace std::chrono_literals;
using ts::fake_servers::fake_server;
using ts::fake_servers::server_mode;
using ts::fake_servers::server_options;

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

// The types without validateTask: libkvit_validate_json cannot check them.
const std::set<std::string> unvalidated = {"getDeviceInfo",
                                           "getDeviceStatus",
                                           "getCashDrawerStatus",
                                           "getShiftStatus",
                                           "getFnStatus",
                                           "getFnInfo",
                                           "ofdExchangeStatus",
                                           "getRegistrationInfo",
                                           "getShiftTotals",
                                           "getOverallTotals",
                                           "reportDepartments",
                                           "printLastReceiptCopy",
                                           "openCashDrawer",
                                           "continuePrint",
                                           "checkImcWorkState",
                                           "checkImcTime",
                                           "ismExchangeStatus",
                                           "getMarkingCodeValidationStatus",
                                           "checkMarkingCodeValidationsReady",
                                           "acceptMarkingCode",
                                           "declineMarkingCode",
                                           "cancelMarkingCodeValidation",
                                           "clearMarkingCodeValidationResult"};

class json_tasks : public ts::test::register_session {
 protected:
  // The register, its clock standing, relays its FN's exchange through the driver (setting
  // 276 = 5) to the fake marking server, which accepts every code.
  void start_register() {
    register_ = std::make_unique<ts::kkt_emulator::emulator>();
    ts::kkt_emulator::register_identity identity;
    identity.ofd_channel = 5;
    ts::kkt_emulator::add_open_commands(register_->commands(), identity);
    ASSERT_TRUE(register_->change_device(
        "1", [&](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = standing_time; }));
    std::string why_not;
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
    server_options o;
    o.mode = server_mode::oism;
    o.body = {0x01, 0x00, 0x02};
    server_ = std::make_unique<fake_server>(o);
    ASSERT_TRUE(server_->start());
    ASSERT_TRUE(register_->with_exchange("1", [&](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan&) {
      ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 5, "127.0.0.1", server_->port()));
    }));
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string settings = R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                                 std::to_string(register_->port()) + R"(, "OfdChannel": 2})";
    ASSERT_EQ(libkvit_set_settings(handle_, ts::test::wide(settings).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << why();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!device().exchange.enabled && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(device().exchange.enabled);
  }
  void TearDown() override {
    register_session::TearDown();
    if (server_) server_->stop();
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
      // The validation call answers as the task would before it sends anything, or 503 for a
      // type that has no validation.
      const int validation = unvalidated.count(type) != 0                   ? LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR
                             : c.error == LIBKVIT_ERROR_RECEIPT_PARSE_ERROR ? c.error
                                                                            : 0;
      EXPECT_EQ(run(libkvit_validate_json, task).error, validation) << task;
      const answer a = run(libkvit_process_json, task);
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

  std::unique_ptr<fake_server> server_;
  std::size_t printed_ = 0;
};

const char* const position = R"({"type":"position","name":"Хлеб","price":100,"quantity":1,"amount":100,)"
                             R"("tax":{"type":"vat20"}})";

const char* const org =
    R"("organization":{"name":"ООО \"ТЕССЕЛ-ТЕСТ\"","vatin":"7700000000","email":"shop@example.com",)"
    R"("address":"г. Москва, ул. Тестовая, 1","taxationTypes":["osn","usnIncome"]},)";
const char* const dev =
    R"("device":{"registrationNumber":"0000000001012345","fnsUrl":"www.nalog.gov.ru",)"
    R"("paymentsAddress":"Магазин","internet":false,"marking":true,"ffdVersion":"1.2",)"
    R"("defaultTaxationType":"osn"},"ofd":{"name":"ОФД","vatin":"7700000001","host":"127.0.0.1","port":7777})";

std::string sale(const char* type, const std::string& rest = R"(,"payments":[{"type":"cash","sum":100}])") {
  return std::string(R"({"type":")") + type + R"(","items":[)" + position + "]" + rest + "}";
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
  const std::vector<row> day = {
      {R"({"type":"getDeviceInfo"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getDeviceStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getCashDrawerStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getShiftStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getFnStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getFnInfo"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getMcu"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getRegistrationInfo"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"ofdExchangeStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"ismExchangeStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getDeviceParameters","keys":[1,2]})", 0, "Ошибок нет", "", ""},
      {R"({"type":"setDeviceParameters","deviceParameters":[{"key":2,"value":1}]})", 0, "Ошибок нет", "", ""},
      {R"({"type":"setDateTime","dateTime":"2026-03-02 12:30:00"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"openShift","operator":{"name":"Иванова"}})", 0, "Ошибок нет", "", ""},
      {R"({"type":"cashIn","cashSum":500})", 0, "Ошибок нет", "", ""},
      {sale("sell"), 0, "Ошибок нет", "", ""},
      {sale("sellReturn"), 0, "Ошибок нет", "", ""},
      {sale("buy"), 0, "Ошибок нет", "", ""},
      {sale("buyReturn"), 0, "Ошибок нет", "", ""},
      {correction("sellCorrection"), 0, "Ошибок нет", "", ""},
      {correction("sellReturnCorrection"), 0, "Ошибок нет", "", ""},
      {correction("buyCorrection"), 0, "Ошибок нет", "", ""},
      {correction("buyReturnCorrection"), 0, "Ошибок нет", "", ""},
      {R"({"type":"cashOut","cashSum":50})", 0, "Ошибок нет", "", ""},
      {R"({"type":"nonFiscal","items":[{"type":"text","text":"Спасибо"}]})", 0, "Ошибок нет", "", ""},
      {R"({"type":"reportX"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"reportDepartments"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"reportOfdExchangeStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"printLastReceiptCopy"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"printFnDocument","fiscalDocumentNumber":2})", 0, "Ошибок нет", "", ""},
      {R"({"type":"printDocumentsFromJournal","filter":"fiscalDocumentNumber","from":2,"to":3})", 0, "Ошибок нет", "",
       ""},
      {R"({"type":"openCashDrawer"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"continuePrint"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":3})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":3,"withRawData":true})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getShiftTotals"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"getOverallTotals"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"checkImcWorkState"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"checkImcTime"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"pingIsm","timeout":1000})", 0, "Ошибок нет", "", ""},
      {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет", "", ""},
      {R"({"type":"getMarkingCodeValidationStatus"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"checkMarkingCodeValidationsReady"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"acceptMarkingCode"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"clearMarkingCodeValidationResult"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет", "", ""},
      {R"({"type":"declineMarkingCode"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"beginMarkingCodeValidation","params":{)" + code + "}}", 0, "Ошибок нет", "", ""},
      {R"({"type":"cancelMarkingCodeValidation"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"addMarksToBuffer","params":[{)" + code + "}]}", 0, "Ошибок нет", "", ""},
      {R"({"type":"clearMarkingCodeValidationResult"})", 0, "Ошибок нет", "", ""},
      {R"({"type":"validateMarks","timeout":5000,"params":[{)" + code + "}]}", 0, "Ошибок нет", "", ""},
      {R"({"type":"closeShift","operator":{"name":"Иванова"}})", 0, "Ошибок нет", "", ""},
  };
  std::set<std::string> types;
  run_rows(day, &types);

  // The registration family, on a register of its own: registered, its parameters changed,
  // its FN replaced, and the FN's archive closed last.
  close_handle();
  start_register();
  printed_ = 0;
  (void)state_of();
  const std::vector<row> registrations = {
      {std::string(R"({"type":"registration",)") + org + dev + "}", 0, "Ошибок нет", "", ""},
      {std::string(R"({"type":"changeRegistrationParameters",)") + org + dev + R"(,"changeInfoReasons":[2,5]})", 0,
       "Ошибок нет", "", ""},
      {std::string(R"({"type":"fnChange",)") + org + dev + "}", 0, "Ошибок нет", "", ""},
      {R"({"type":"closeArchive","operator":{"name":"Иванова"}})", 0, "Ошибок нет", "", ""},
  };
  run_rows(registrations, &types);

  std::set<std::string> all;
  for (const char* const t : {"acceptMarkingCode",
                              "addMarksToBuffer",
                              "beginMarkingCodeValidation",
                              "buy",
                              "buyCorrection",
                              "buyReturn",
                              "buyReturnCorrection",
                              "cancelMarkingCodeValidation",
                              "cashIn",
                              "cashOut",
                              "changeRegistrationParameters",
                              "checkImcTime",
                              "checkImcWorkState",
                              "checkMarkingCodeValidationsReady",
                              "clearMarkingCodeValidationResult",
                              "closeArchive",
                              "closeShift",
                              "continuePrint",
                              "declineMarkingCode",
                              "fnChange",
                              "getCashDrawerStatus",
                              "getDeviceInfo",
                              "getDeviceParameters",
                              "getDeviceStatus",
                              "getFnDocument",
                              "getFnInfo",
                              "getFnStatus",
                              "getMarkingCodeValidationStatus",
                              "getMcu",
                              "getOverallTotals",
                              "getRegistrationInfo",
                              "getShiftStatus",
                              "getShiftTotals",
                              "ismExchangeStatus",
                              "nonFiscal",
                              "ofdExchangeStatus",
                              "openCashDrawer",
                              "openShift",
                              "pingIsm",
                              "printDocumentsFromJournal",
                              "printFnDocument",
                              "printLastReceiptCopy",
                              "registration",
                              "reportDepartments",
                              "reportOfdExchangeStatus",
                              "reportX",
                              "sell",
                              "sellCorrection",
                              "sellReturn",
                              "sellReturnCorrection",
                              "setDateTime",
                              "setDeviceParameters",
                              "validateMarks"})
    all.insert(t);
  EXPECT_EQ(all.size(), 53u);
  EXPECT_EQ(types, all);
}

}  // namespace
