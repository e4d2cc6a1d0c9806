// Every register and FN data type through libkvit_query_data and libkvit_fn_query_data on the
// emulated register after a shift with a sale and a cash income: each type's outputs, the
// types no register has, missing inputs and an FN without a key server.
#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kkt_emulator/model/fn_fixture.h"
#include "register_session.h"
#include "support/hex.h"

namespace {

// 2026-12-15 10:30:45 UTC.
constexpr std::int64_t session_start = 1797330645;

// One expected value after a query: the parameter to read from the handle, how to compare it, and
// the expectation as text. Keeping each expectation as text lets integers, sums, flags and dates
// sit in one table; expect() converts it back according to kind.
struct output {
  int id;
  // i int, ~ int within a few minutes, d double, b bool, s text, t date-time within a few minutes
  char kind;
  // The text must suit the kind: 'i' compares it character by character with std::to_string, so
  // "01" would not match 1; '~' and 't' need a whole number for std::stoll; 'd' needs a number for
  // std::stod; and 'b' takes "1" as true and any other text as false.
  std::string value;
};

// One query with what goes in and what must come out. The tables fill it by position, so the order
// of the fields matters. Cases that are expected to fail leave outputs empty, because there the
// returned code is what gets checked.
struct query_case {
  const char* name;
  // Chooses both the parameter that carries the type and the function called: true for the FN
  // query, false for the register's own.
  bool fn;
  int type;
  // Pairs of parameter id and integer value. A date does not fit here, so a query that needs one
  // has it set on the handle before the call, as the validity days test does.
  std::vector<std::pair<int, int>> inputs;
  std::vector<output> outputs;
};

// Gives each test the same session: a shift opened at session_start, one cash sale of 91 and a
// cash income of 50. The expected figures in cases() follow from these steps, so a change to SetUp
// has to be carried through to that table. Tests call query() first and then expect(), which reads
// the results from the same handle.
class register_data_queries : public ts::test::register_session {
 protected:
  // The device is adjusted before the shift is opened, since the times expected later count from
  // session_start. The ASSERT macros here are fatal: when a step of the session fails, GoogleTest
  // does not run the test body, so no query is judged against a half-built shift.
  void SetUp() override {
    register_session::SetUp();
    start();
    register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
      m.clock.set(session_start);
      // An hour before the session, which is where the 3600 seconds of the uptime case come from.
      m.hardware.switched_on = session_start - 3600;
      // The model holds the sum in hundredths: 150 under receipt type 1 is the 1.5 that the
      // discounts case expects.
      m.hardware.discount_sums[1] = 150;
      // Read back as the connection time in the personal account exchange case.
      m.hardware.lk.connected_at = session_start;
      m.hardware.lk.finished_at = session_start + 60;
      // Two cases depend on this address: the key server query returns it as text, and the FN
      // information reports that a server is set. The last test on this fixture clears it again.
      m.fn_state.key_server = "127.0.0.1:7790";
    });
    // The MAC cell, the FFD versions and the registration tags stand in as fixed answers.
    auto& commands = register_->commands();
    // The cases for the MAC, the FFD versions and the two tag queries expect what the library
    // makes of these three answers, so the bytes and those cases have to change together.
    commands.set_canned({0x46, 0x02, 0x00, 0x01, 0x57}, {0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    commands.set_canned({0x91, 0x36}, {0x00, 0x00, 0x04, 0x04, 0x04, 0x00, 0x00, 0x00, 0x04, 0x04, 0x02});
    commands.set_canned({0xA4, 0x44, 0x00}, {0x00, 0x00, 0x00, 0xFA, 0x03, 0x02, 0x00, 0x37, 0x37});

    // Opening the shift adds document 2 to the FN, after the registration, which is document 1.
    // The sale below becomes document 3, the last one the FN cases expect.
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    ASSERT_EQ(open_receipt(), 0) << why();
    // Two at 45.50 make 91, the figure behind the sales, revenue and totals cases. The shift VAT
    // case takes the 20 percent contained in it: 91 * 20 / 120 = 15.1666, rounded to 15.17.
    ASSERT_EQ(register_position("Хлеб", 45.50, 2), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, 100), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    // The drawer then holds 91 + 50 = 141, which the cash case expects. The income is no sale, so
    // revenue stays at 91, and it adds no FN document: the last number stays 3.
    set_double(LIBKVIT_PARAM_SUM, 50);
    ASSERT_EQ(code(libkvit_cash_income(handle_)), 0) << why();
  }

  // Sets the type and the integer inputs on the handle, makes the call and returns its code,
  // leaving the verdict to the caller, because some tests want a refusal. It clears nothing
  // beforehand, so a parameter set just before it, such as a document number, still takes part in
  // the query.
  int query(const query_case& c) {
    set_int(c.fn ? LIBKVIT_PARAM_FN_DATA_TYPE : LIBKVIT_PARAM_DATA_TYPE, c.type);
    for (const auto& [id, value] : c.inputs) set_int(id, value);
    return code(c.fn ? libkvit_fn_query_data(handle_) : libkvit_query_data(handle_));
  }

  // Reads a date-time parameter as its six components and turns them into seconds since the epoch.
  // They are taken as UTC, like session_start, so the time zone of the machine running the test
  // does not shift the result.
  std::int64_t date_time(int id) const {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    libkvit_get_param_datetime(handle_, id, &y, &mo, &d, &h, &mi, &s);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
  }

  // Checks one output with the comparison its kind asks for. It uses EXPECT, so one wrong output
  // does not hide the others of the same query. The values come from the handle, so it has to run
  // before another query is made there.
  void expect(const output& o) {
    SCOPED_TRACE(o.id);
    switch (o.kind) {
      case 'i':
        EXPECT_EQ(std::to_string(libkvit_get_param_int(handle_, o.id)), o.value);
        break;
      case '~':
        // The 300 seconds leave room for the time that passes between SetUp and the reading: an
        // uptime expected at 3600 passes from 3300 to 3900.
        EXPECT_LE(std::llabs(libkvit_get_param_int(handle_, o.id) - std::stoll(o.value)), 300);
        break;
      case 'd':
        // Compares within a few units in the last place, so 15.17 or 7.4 need not match to the
        // last bit.
        EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, o.id), std::stod(o.value));
        break;
      case 'b':
        EXPECT_EQ(libkvit_get_param_bool(handle_, o.id) != 0, o.value == "1");
        break;
      case 's':
        EXPECT_EQ(get_str(o.id), o.value);
        break;
      case 't':
        // The same 300 seconds of room either way. Where a moment must match exactly, the table
        // uses 'i' on the date parameter instead, as for the last document sent to the OFD.
        EXPECT_LE(std::llabs(date_time(o.id) - std::stoll(o.value)), 300);
        break;
      default:
        // A mistyped kind fails the test instead of passing with nothing compared.
        ADD_FAILURE() << "kind " << o.kind;
    }
  }
};

const std::string start_text = std::to_string(session_start);
// The FN's registration, document 1, taken by the OFD before the session.
const std::string registration_text = std::to_string(ts::kkt_emulator::standing_registration_time);
// The expected end of the shift, not its opening: 1797330645 + 86400 = 1797417045, which is
// 2026-12-16 10:30:45 UTC.
const std::string shift_end_text = std::to_string(session_start + 24 * 60 * 60);  // a day after it opened
// One year after the session's date, at 59 seconds past midnight. The 't' comparison allows 300
// seconds around it.
const std::string validity_end = "1828828859";                                    // 2027-12-15 00:00:59

// Builds the table of queries that must succeed, the register's own first and the FN's after them.
// The expected values belong to the state SetUp leaves. In the OFD exchange case, for example,
// document 1 is already confirmed, so two documents wait, numbers 2 and 3, and the first of them
// is 2. A case with no outputs, like the error detail, checks just that the call returns 0.
std::vector<query_case> cases() {
  return {
      {"status",
       false,
       LIBKVIT_DT_STATUS,
       {},
       {{LIBKVIT_PARAM_OPERATOR_ID, 'i', "1"},
        {LIBKVIT_PARAM_LOGICAL_NUMBER, 'i', "1"},
        {LIBKVIT_PARAM_DATE_TIME, 't', start_text},
        {LIBKVIT_PARAM_FN_FISCAL, 'b', "1"},
        {LIBKVIT_PARAM_CASHDRAWER_OPENED, 'b', "0"},
        {LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT, 'b', "1"},
        {LIBKVIT_PARAM_FN_PRESENT, 'b', "1"},
        {LIBKVIT_PARAM_FISCAL, 'b', "1"},
        {LIBKVIT_PARAM_MODEL, 'i', "69"},
        {LIBKVIT_PARAM_MODE, 'i', "2"},
        {LIBKVIT_PARAM_SHIFT_NUMBER, 'i', "1"},
        {LIBKVIT_PARAM_RECEIPT_TYPE, 'i', "0"},
        {LIBKVIT_PARAM_UNIT_VERSION, 's', "1.2.40"},
        {LIBKVIT_PARAM_MODEL_NAME, 's', "LIRAK-03-F"},
        {LIBKVIT_PARAM_SHIFT_STATE, 'i', "1"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "3"},
        {LIBKVIT_PARAM_SERIAL_NUMBER, 's', "00106700123456"}}},
      {"short status",
       false,
       LIBKVIT_DT_SHORT_STATUS,
       {},
       {{LIBKVIT_PARAM_CASHDRAWER_OPENED, 'b', "0"}, {LIBKVIT_PARAM_COVER_OPENED, 'b', "0"}}},
      {"cash", false, LIBKVIT_DT_CASH_SUM, {}, {{LIBKVIT_PARAM_SUM, 'd', "141"}}},
      {"firmware",
       false,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_FIRMWARE}},
       {{LIBKVIT_PARAM_UNIT_VERSION, 's', "1"}}},
      {"configuration",
       false,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_CONFIGURATION}},
       {{LIBKVIT_PARAM_UNIT_VERSION, 's', "12"}}},
      {"templates",
       false,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_TEMPLATES}},
       {{LIBKVIT_PARAM_UNIT_RELEASE_VERSION, 's', "7"}}},
      {"control unit",
       false,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_CONTROL_UNIT}},
       {{LIBKVIT_PARAM_UNIT_VERSION, 's', "5"}}},
      {"boot",
       false,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_BOOT}},
       {{LIBKVIT_PARAM_UNIT_VERSION, 's', "2"}}},
      {"pictures", false, LIBKVIT_DT_PICTURES_ARRAY_INFO, {}, {{LIBKVIT_PARAM_COUNT, 'i', "0"}}},
      {"sales",
       false,
       LIBKVIT_DT_REGISTRATIONS_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"sales count",
       false,
       LIBKVIT_DT_REGISTRATIONS_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_COUNT, 'i', "1"}}},
      // Paid 100 in cash with 9 back: the register counts the 91 it kept.
      {"cash payments",
       false,
       LIBKVIT_DT_PAYMENT_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH}},
       {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"cash in", false, LIBKVIT_DT_CASHIN_SUM, {}, {{LIBKVIT_PARAM_SUM, 'd', "50"}}},
      {"cash in count", false, LIBKVIT_DT_CASHIN_COUNT, {}, {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "1"}}},
      {"cash out", false, LIBKVIT_DT_CASHOUT_SUM, {}, {{LIBKVIT_PARAM_SUM, 'd', "0"}}},
      {"cash out count", false, LIBKVIT_DT_CASHOUT_COUNT, {}, {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "0"}}},
      {"revenue", false, LIBKVIT_DT_REVENUE, {}, {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"clock", false, LIBKVIT_DT_DATE_TIME, {}, {{LIBKVIT_PARAM_DATE_TIME, 't', start_text}}},
      {"shift",
       false,
       LIBKVIT_DT_SHIFT_STATE,
       {},
       {{LIBKVIT_PARAM_SHIFT_STATE, 'i', "1"},
        {LIBKVIT_PARAM_SHIFT_NUMBER, 'i', "1"},
        {LIBKVIT_PARAM_DATE_TIME, 't', shift_end_text}}},
      {"receipt",
       false,
       LIBKVIT_DT_RECEIPT_STATE,
       {},
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 'i', "0"},
        {LIBKVIT_PARAM_RECEIPT_NUMBER, 'i', "2"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "3"},
        {LIBKVIT_PARAM_RECEIPT_SUM, 'd', "0"}}},
      {"serial number", false, LIBKVIT_DT_SERIAL_NUMBER, {}, {{LIBKVIT_PARAM_SERIAL_NUMBER, 's', "00106700123456"}}},
      {"model",
       false,
       LIBKVIT_DT_MODEL_INFO,
       {},
       {{LIBKVIT_PARAM_MODEL, 'i', "69"},
        {LIBKVIT_PARAM_UNIT_VERSION, 's', "1.2.40"},
        {LIBKVIT_PARAM_MODEL_NAME, 's', "LIRAK-03-F"}}},
      {"line", false, LIBKVIT_DT_RECEIPT_LINE_LENGTH, {}, {{LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, 'i', "48"}}},
      {"cutter",
       false,
       LIBKVIT_DT_CUTTER_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 1}},
       {{LIBKVIT_PARAM_COUNT, 'i', "15"}}},
      {"paper steps",
       false,
       LIBKVIT_DT_STEP_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 0}, {LIBKVIT_PARAM_STEP_COUNTER_TYPE, 0}},
       {{LIBKVIT_PARAM_COUNT, 'i', "980000"}}},
      {"thermal head",
       false,
       LIBKVIT_DT_TERMAL_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 0}},
       {{LIBKVIT_PARAM_COUNT, 'i', "4500000"}}},
      {"shift VAT",
       false,
       LIBKVIT_DT_SHIFT_TAX_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20}},
       {{LIBKVIT_PARAM_SUM, 'd', "15.17"}}},
      {"receipt VAT",
       false,
       LIBKVIT_DT_RECEIPT_TAX_SUM,
       {{LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20}},
       {{LIBKVIT_PARAM_SUM, 'd', "0"}}},
      {"non-nullable sales",
       false,
       LIBKVIT_DT_NON_NULLABLE_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"non-nullable cash sales",
       false,
       LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH}},
       {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"receipts",
       false,
       LIBKVIT_DT_RECEIPT_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "1"}}},
      {"cancelled",
       false,
       LIBKVIT_DT_CANCELLATION_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "0"}}},
      {"cancelled of all types",
       false,
       LIBKVIT_DT_CANCELLATION_COUNT_ALL,
       {},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "0"}}},
      {"cancelled sum",
       false,
       LIBKVIT_DT_CANCELLATION_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_SUM, 'd', "0"}}},
      {"cancelled sum of all types", false, LIBKVIT_DT_CANCELLATION_SUM_ALL, {}, {{LIBKVIT_PARAM_SUM, 'd', "0"}}},
      {"battery",
       false,
       LIBKVIT_DT_POWER_SOURCE_STATE,
       {{LIBKVIT_PARAM_POWER_SOURCE_TYPE, LIBKVIT_PST_BATTERY}},
       {{LIBKVIT_PARAM_USE_BATTERY, 'b', "0"},
        {LIBKVIT_PARAM_BATTERY_CHARGING, 'b', "1"},
        {LIBKVIT_PARAM_CAN_PRINT_WHILE_ON_BATTERY, 'b', "1"},
        {LIBKVIT_PARAM_VOLTAGE, 'd', "7.4"},
        {LIBKVIT_PARAM_BATTERY_CHARGE, 'i', "64"}}},
      {"temperature", false, LIBKVIT_DT_PRINTER_TEMPERATURE, {}, {{LIBKVIT_PARAM_PRINTER_TEMPERATURE, 'i', "38"}}},
      {"MAC", false, LIBKVIT_DT_MAC_ADDRESS, {}, {{LIBKVIT_PARAM_MAC_ADDRESS, 's', "0A:1B:2C:3D:4E:5F"}}},
      {"uptime", false, LIBKVIT_DT_DEVICE_UPTIME, {}, {{LIBKVIT_PARAM_DEVICE_UPTIME, '~', "3600"}}},
      {"discounts",
       false,
       LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_DISCOUNT_SUM, 'd', "1.5"}, {LIBKVIT_PARAM_SURCHARGE_SUM, 'd', "0"}}},
      {"personal account code", false, LIBKVIT_DT_LK_USER_CODE, {}, {{LIBKVIT_PARAM_LK_USER_CODE, 's', "00"}}},
      {"last sent to the OFD",
       false,
       LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME,
       {},
       {{LIBKVIT_PARAM_DATE_TIME, 'i', registration_text}}},
      {"last notice", false, LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME, {}, {{LIBKVIT_PARAM_DATE_TIME, 'i', "0"}}},
      {"ethernet",
       false,
       LIBKVIT_DT_ETHERNET_INFO,
       {},
       {{LIBKVIT_PARAM_ETHERNET_IP, 's', "127.0.0.1"},
        {LIBKVIT_PARAM_ETHERNET_MASK, 's', "255.0.0.0"},
        {LIBKVIT_PARAM_ETHERNET_PORT, 'i', "5555"},
        {LIBKVIT_PARAM_ETHERNET_DHCP, 'b', "0"}}},
      {"shift totals",
       false,
       LIBKVIT_DT_SHIFT_TOTALS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{LIBKVIT_PARAM_SUM, 'd', "91"}}},
      {"personal account exchange",
       false,
       LIBKVIT_DT_LK_EXCHANGE_STATUS,
       {},
       {{LIBKVIT_PARAM_IS_REQUEST_SENT, 'b', "1"},
        {LIBKVIT_PARAM_NETWORK_ERROR, 'i', "0"},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, 's', "Ошибок нет"},
        {LIBKVIT_PARAM_CONNECT_DATE_TIME, 't', start_text}}},
      {"software checksum", false, LIBKVIT_DT_SOFTWARE_CRC, {}, {{LIBKVIT_PARAM_VERSION, 's', "5a3c127e"}}},
      {"font",
       false,
       LIBKVIT_DT_FONT_INFO,
       {{LIBKVIT_PARAM_FONT, 2}},
       {{LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, 'i', "48"}, {LIBKVIT_PARAM_FONT_WIDTH, 'i', "12"}}},

      {"tag value",
       true,
       LIBKVIT_FNDT_TAG_VALUE,
       {{LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       {{LIBKVIT_PARAM_TAG_VALUE, 's', "77"}}},
      {"registration tag",
       true,
       LIBKVIT_FNDT_REGISTRATION_TLV,
       {{LIBKVIT_PARAM_REGISTRATION_NUMBER, 1}, {LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       {{LIBKVIT_PARAM_TAG_VALUE, 's', "77"}, {LIBKVIT_PARAM_TAG_IS_COMPLEX, 'b', "0"}}},
      {"OFD exchange",
       true,
       LIBKVIT_FNDT_OFD_EXCHANGE_STATUS,
       {},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "2"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "2"},
        {LIBKVIT_PARAM_DATE_TIME, 't', start_text}}},
      {"FN",
       true,
       LIBKVIT_FNDT_FN_INFO,
       {},
       {{LIBKVIT_PARAM_SERIAL_NUMBER, 's', "9999078900012345"},
        {LIBKVIT_PARAM_FN_VERSION, 's', "fn-lirak-1.2    "},
        {LIBKVIT_PARAM_FN_TYPE, 'i', "1"},
        {LIBKVIT_PARAM_FN_STATE, 'i', "3"},
        {LIBKVIT_PARAM_FN_NEED_REPLACEMENT, 'b', "0"},
        {LIBKVIT_PARAM_FN_EXECUTION, 's', "FN-1.2 MGM" + std::string(38, ' ')},
        {LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, 'b', "1"}}},
      {"last registration",
       true,
       LIBKVIT_FNDT_LAST_REGISTRATION,
       {},
       {{LIBKVIT_PARAM_REGISTRATIONS_COUNT, 'i', "1"}, {LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "1"}}},
      {"last receipt",
       true,
       LIBKVIT_FNDT_LAST_RECEIPT,
       {},
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "3"},
        {LIBKVIT_PARAM_RECEIPT_TYPE, 'i', "1"},
        {LIBKVIT_PARAM_RECEIPT_SUM, 'd', "91"},
        {LIBKVIT_PARAM_DATE_TIME, 't', start_text}}},
      {"last document",
       true,
       LIBKVIT_FNDT_LAST_DOCUMENT,
       {},
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "3"}, {LIBKVIT_PARAM_DATE_TIME, 't', start_text}}},
      {"FN shift",
       true,
       LIBKVIT_FNDT_SHIFT,
       {},
       {{LIBKVIT_PARAM_RECEIPT_NUMBER, 'i', "1"}, {LIBKVIT_PARAM_SHIFT_NUMBER, 'i', "1"}}},
      {"documents in the shift",
       true,
       LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT,
       {},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "2"}}},
      {"FFD versions",
       true,
       LIBKVIT_FNDT_FFD_VERSIONS,
       {},
       {{LIBKVIT_PARAM_DEVICE_FFD_VERSION, 'i', "120"},
        {LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION, 'i', "105"},
        {LIBKVIT_PARAM_VERSION, 'i', "40"}}},
      {"validity",
       true,
       LIBKVIT_FNDT_VALIDITY,
       {},
       {{LIBKVIT_PARAM_REGISTRATIONS_REMAIN, 'i', "29"}, {LIBKVIT_PARAM_DATE_TIME, 't', validity_end}}},
      {"exchange errors",
       true,
       LIBKVIT_FNDT_ERRORS,
       {},
       {{LIBKVIT_PARAM_NETWORK_ERROR, 'i', "0"},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, 's', "Ошибок нет"},
        {LIBKVIT_PARAM_OFD_ERROR_TEXT, 's', "Ошибок нет"}}},
      {"marking exchange errors",
       true,
       LIBKVIT_FNDT_ISM_ERRORS,
       {},
       {{LIBKVIT_PARAM_ISM_ERROR, 'i', "0"}, {LIBKVIT_PARAM_ISM_ERROR_TEXT, 's', "Ошибок нет"}}},
      {"document",
       true,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 3}},
       {{LIBKVIT_PARAM_FN_DOCUMENT_TYPE, 'i', "3"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, 'i', "3"},
        {1054, 'i', "1"},
        {1020, 'd', "91"},
        {LIBKVIT_PARAM_HAS_OFD_TICKET, 'b', "0"}}},
      {"shift opening",
       true,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 2}},
       {{LIBKVIT_PARAM_FN_DOCUMENT_TYPE, 'i', "2"}, {LIBKVIT_PARAM_SHIFT_NUMBER, 'i', "1"}}},
      {"error detail", true, LIBKVIT_FNDT_ERROR_DETAIL, {}, {}},
      {"free memory",
       true,
       LIBKVIT_FNDT_FREE_MEMORY,
       {},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "245000"}, {LIBKVIT_PARAM_FREE_MEMORY, 'i', "16384"}}},
      {"totals",
       true,
       LIBKVIT_FNDT_TOTALS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_FN_COUNTERS_TYPE, 0}},
       {{LIBKVIT_PARAM_RECEIPTS_COUNT, 'i', "1"},
        {LIBKVIT_PARAM_RECEIPTS_SUM, 'd', "91"},
        {LIBKVIT_PARAM_PAYMENTS_SUM_CASH, 'd', "91"}}},
      {"marking exchange", true, LIBKVIT_FNDT_ISM_EXCHANGE_STATUS, {}, {{LIBKVIT_PARAM_DOCUMENTS_COUNT, 'i', "0"}}},
      {"marking mode",
       true,
       LIBKVIT_FNDT_MARKING_MODE_STATUS,
       {},
       {{LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS, 'i', "1"},
        {LIBKVIT_PARAM_NOTICE_FREE_MEMORY, 'b', "1"},
        {LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH, 'i', "1"}}},
      {"key server", true, LIBKVIT_FNDT_OKP_ADDRESS, {}, {{LIBKVIT_PARAM_OKP_ADDRESS, 's', "127.0.0.1:7790"}}},
      {"check times",
       true,
       LIBKVIT_FNDT_CHECK_MARK_TIME,
       {},
       {{LIBKVIT_PARAM_FN_CHECK_MARK_TIME, 'i', "120"}, {LIBKVIT_PARAM_FULL_SENDING_MARK_TIME, 'i', "450"}}},
  };
}

// Runs the whole table on one session and one handle, so every case relies on the earlier queries
// leaving the shift, the sums and the documents as they were.
TEST_F(register_data_queries, every_type_gives_the_registers_data) {
  for (const query_case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A failed call ends the test here, since its outputs would mean nothing; the cases after it
    // are then not run. The trace above names the case that failed.
    ASSERT_EQ(query(c), 0) << why();
    for (const output& o : c.outputs) expect(o);
  }
}

// Checks one good query with a date input, then two kinds of refusal: types that are not supported
// and queries lacking an input. Both kinds must be decided before anything is sent to the
// register.
TEST_F(register_data_queries, days_of_validity_and_refusals) {
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_VALIDITY_DAYS);
  // Exactly 30 days before the end of validity: from 2027-11-15 00:00:59 to 2027-12-15 00:00:59.
  libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2027, 11, 15, 0, 0, 59);
  ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_FN_DAYS_REMAIN), 30);

  // Counted after the successful query, so its own commands are not held against the refusals that
  // follow.
  const std::size_t sent = register_commands().size();
  // The list covers two types that are refused as a whole, a supported type with a unit the
  // register lacks, and a bare FN type number, so the check on types is tried for both query
  // functions.
  const query_case refused[] = {
      {"ENVD mode", false, LIBKVIT_DT_ENVD_MODE, {}, {}},
      {"Wi-Fi", false, LIBKVIT_DT_WIFI_INFO, {}, {}},
      {"a unit the register lacks", false, LIBKVIT_DT_UNIT_VERSION, {{LIBKVIT_PARAM_UNIT_TYPE, 9}}, {}},
      {"an FN type the FN lacks", true, 42, {}, {}},
  };
  for (const query_case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(query(c), LIBKVIT_ERROR_NOT_SUPPORTED);
  }
  // The last row asks for the validity days again without a date. The date given for the first
  // query of this test must not serve here, so the row also checks that an input does not carry
  // over to a later query.
  const query_case incomplete[] = {
      {"payment sum without its type", false, LIBKVIT_DT_PAYMENT_SUM, {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}}, {}},
      {"document without its number", true, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER, {}, {}},
      {"validity days without the date", true, LIBKVIT_FNDT_VALIDITY_DAYS, {}, {}},
  };
  for (const query_case& c : incomplete) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(query(c), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  }
  // One count covers all seven refused queries; had one of them sent a command, the total would
  // differ.
  EXPECT_EQ(register_commands().size(), sent) << "a refused query reached the register";
}

// A document the FN does not hold is no data of the FN's, by its query as by its archive.
TEST_F(register_data_queries, a_document_past_the_last_is_no_data_of_the_fn) {
  // The session ends with document 3, so this asks for number 8, well past the end.
  const std::uint32_t past = device().fn.last_number() + 5;
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, past);
  EXPECT_EQ(query({"document past the last", true, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER, {}, {}}),
            LIBKVIT_ERROR_FN_NO_MORE_DATA);
  // Set again because the number given for the query above is not to be relied on after that call.
  // The same missing document is now asked for through the reading of records, which must fail
  // with the same code at its beginning.
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, past);
  set_int(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_FN_DOCUMENT_TLVS);
  EXPECT_EQ(code(libkvit_begin_read_records(handle_)), LIBKVIT_ERROR_FN_NO_MORE_DATA);
}

// The FN holds the OFD's ticket of a document the OFD confirmed; of one it has not confirmed
// yet, as every unsent document, it holds none and says so.
TEST_F(register_data_queries, the_fn_holds_the_ofds_ticket_of_a_confirmed_document_only) {
  // A copy of the device's state, used to confirm the starting point: a ticket for document 1 and
  // none for document 3. If either were otherwise, the queries below would prove nothing.
  const auto state = device();
  ASSERT_EQ(state.exchange.tickets.count(1), 1u) << "the registration was confirmed";
  ASSERT_EQ(state.exchange.tickets.count(3), 0u) << "the sale was not";
  // Has no inputs of its own, so the same case serves both documents; the number is set on the
  // handle before each call.
  const query_case ticket = {"ticket", true, LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER, {}, {}};
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1);
  ASSERT_EQ(query(ticket), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENT_NUMBER), 1);
  EXPECT_EQ(get_bytes(LIBKVIT_PARAM_OFD_FISCAL_SIGN).size(), 18u);
  // The ticket's date is compared with the registration time, not with the session's clock.
  expect({LIBKVIT_PARAM_DATE_TIME, 't', registration_text});

  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 3);
  EXPECT_EQ(query(ticket), LIBKVIT_ERROR_FN_NO_MORE_DATA);
  EXPECT_EQ(why(), "123 В ФН нет запрошенных данных");
  // The last command carries document number 3 in four bytes, low byte first. It shows that this
  // refusal is the FN's own answer, unlike the unsupported types, which are refused without a
  // command.
  EXPECT_EQ(register_commands().back(), ts::test::hex("A4 41 03 00 00 00")) << "the FN was asked";
}

// Takes away the address SetUp gave and leaves the rest of the session alone. The query must then
// return the FN's error code and not succeed with an empty address.
TEST_F(register_data_queries, an_FN_without_a_key_server_answers_116) {
  register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.fn_state.key_server.clear(); });
  EXPECT_EQ(query({"key server", true, LIBKVIT_FNDT_OKP_ADDRESS, {}, {}}), LIBKVIT_ERROR_FN_INVALID_FORMAT);
}

// A number the register takes in one byte reaches it whole up to 255 (254 for a type sent as
// its number plus one); one past it answers 13 and nothing reaches the register.
using byte_fields = ts::test::register_session;

// Each row is tried twice: at its limit, where the bytes sent are compared, and past it, where the
// call must fail and send nothing. No shift or sale is needed, because the answers to the first
// try are not looked at.
TEST_F(byte_fields, a_number_reaches_the_register_whole_or_is_refused) {
  start();
  // A scoped enum, so call::records does not clash with the constant records defined below.
  enum class call { query, fn_query, records };
  struct row {
    const char* name;
    call made;
    std::vector<std::pair<int, int>> inputs;  // the query's own, beside the number tried
    // The id of the parameter under test; at_limit and past are the two values tried in it.
    int number;
    int at_limit;
    int past;
    const char* sent;  // what the register is asked at the limit
  };
  const int dt = LIBKVIT_PARAM_DATA_TYPE;
  const int fdt = LIBKVIT_PARAM_FN_DATA_TYPE;
  const int rt = LIBKVIT_PARAM_RECEIPT_TYPE;
  const int records = LIBKVIT_PARAM_RECORDS_TYPE;
  // A number cut to its low byte would turn 257 into 1 and 256 into 0, and the register would
  // answer about something else. For types sent plus one, 254 goes out as FF, while 255 would
  // become 256 and be cut to 0, hence their lower limit. In the registration number row, tag 1037
  // is 0x040D and goes out low byte first, as 0D 04.
  const row rows[] = {
      {"picture", call::query, {{dt, LIBKVIT_DT_PICTURE_INFO}}, LIBKVIT_PARAM_PICTURE_NUMBER, 255, 257, "90 FF"},
      {"receipt type", call::query, {{dt, LIBKVIT_DT_REGISTRATIONS_SUM}}, rt, 255, 257, "91 01 FF 00"},
      {"payment type",
       call::query,
       {{dt, LIBKVIT_DT_PAYMENT_SUM}, {rt, 1}},
       LIBKVIT_PARAM_PAYMENT_TYPE,
       254,
       255,
       "91 03 01 FF"},
      {"counter type",
       call::query,
       {{dt, LIBKVIT_DT_TERMAL_RESOURCE}},
       LIBKVIT_PARAM_COUNTER_TYPE,
       254,
       255,
       "91 23 FF 00"},
      {"registration number",
       call::fn_query,
       {{fdt, LIBKVIT_FNDT_REGISTRATION_TLV}, {LIBKVIT_PARAM_TAG_NUMBER, 1037}},
       LIBKVIT_PARAM_REGISTRATION_NUMBER,
       255,
       256,
       "A4 44 00 FF 0D 04"},
      {"FN counters type",
       call::fn_query,
       {{fdt, LIBKVIT_FNDT_TOTALS}, {rt, 1}},
       LIBKVIT_PARAM_FN_COUNTERS_TYPE,
       255,
       256,
       "A4 38 FF 01"},
      {"a registration's records",
       call::records,
       {{records, LIBKVIT_RT_FN_REGISTRATION_TLVS}},
       LIBKVIT_PARAM_REGISTRATION_NUMBER,
       255,
       257,
       "A4 44 00 FF FF FF"},
      {"counter records",
       call::records,
       {{records, LIBKVIT_RT_FN_SUM_COUNTERS}},
       LIBKVIT_PARAM_FN_COUNTERS_TYPE,
       255,
       256,
       "A4 36 FF"},
  };
  // Sets the row's inputs afresh for each attempt, then the number under test, and makes the row's
  // call. Repeating the inputs matters: were one missing at the second attempt, the call could
  // fail for that reason and not for the number.
  const auto make = [this](const row& r, int number) {
    for (const auto& [id, value] : r.inputs) set_int(id, value);
    set_int(r.number, number);
    switch (r.made) {
      case call::query:
        return code(libkvit_query_data(handle_));
      case call::fn_query:
        return code(libkvit_fn_query_data(handle_));
      case call::records:
        return code(libkvit_begin_read_records(handle_));
    }
    // The switch returns for all three calls; this gives the lambda a result on every path.
    return -1;
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::size_t before = register_commands().size();
    // The register may well have no such picture, counter or registration: only what it was asked counts.
    (void)make(r, r.at_limit);
    const auto asked = register_commands();
    // Fatal, because the next line reads the first command sent since the count, which exists only
    // if something was sent.
    ASSERT_GT(asked.size(), before);
    // Both sides pass through to_hex, so the spacing in the table's text does not affect the
    // comparison.
    EXPECT_EQ(ts::test::to_hex(asked[before]), ts::test::to_hex(ts::test::hex(r.sent)));

    // Traffic left over from the first attempt has to end before the new count is taken; a late
    // command would otherwise look like the refused query reaching the register.
    wait_until_quiet();
    before = register_commands().size();
    EXPECT_EQ(make(r, r.past), LIBKVIT_ERROR_INVALID_PARAM) << why();
    EXPECT_EQ(register_commands().size(), before) << "a refused query reached the register";
  }
}

// The shift's state tells when the shift ends: a day after it opened, while it is open and
// once that day has passed; a closed shift tells the register's clock. The JSON task gives the
// same moment as its expiredTime.
using shift_end = ts::test::register_session;

// Follows one shift through three readings, six hours after opening, past its end and after
// closing, and asks for the state each time through the data query and through the JSON task.
TEST_F(shift_end, the_shift_state_answers_a_day_after_the_shift_opened) {
  constexpr std::int64_t opened = 1772445600;  // 2026-03-02 10:00:00 UTC
  start();
  // The clock is stopped, so time moves just when the test advances it, and the moments below can
  // be compared exactly, without the few minutes of tolerance used on the other fixture.
  ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = opened; }));
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.clock.advance(6 * 60 * 60); }));

  struct phase_row {
    const char* name;
    // Added to the clock's present value, so the rows build on each other and must stay in this
    // order.
    std::int64_t advance_s;  // the clock moved on before the reading
    bool close_first;
    int state;
    // Expected date-time of the reading. For the closed shift this is the register's clock, not an
    // end of shift.
    std::int64_t ends_at;
    const char* json;
  };
  // Hours since opening: 6 + 0 = 6, still within the day; 6 + 19 = 25, an hour past the end, with
  // the end itself unchanged; then 25 and a half, when the shift is closed and the answer is the
  // clock, 11:30 on 3 March. The states are 1 for open, 2 for expired and 0 for closed.
  const phase_row rows[] = {
      {"open, six hours on", 0, false, 1, opened + 24 * 60 * 60,
       R"({"shiftStatus":{"number":1,"expiredTime":"2026-03-03T10:00:00+00:00","state":"opened"}})"},
      {"expired, a day and an hour on", 19 * 60 * 60, false, 2, opened + 24 * 60 * 60,
       R"({"shiftStatus":{"number":1,"expiredTime":"2026-03-03T10:00:00+00:00","state":"expired"}})"},
      {"closed", 30 * 60, true, 0, opened + 25 * 60 * 60 + 30 * 60,
       R"({"shiftStatus":{"number":1,"expiredTime":"2026-03-03T11:30:00+00:00","state":"closed","documentsCount":0}})"},
  };
  for (const phase_row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(
        register_->change_device("1", [&r](ts::kkt_emulator::register_model& m) { m.clock.advance(r.advance_s); }));
    // Closing comes after the clock has moved, so the shift is closed at the very moment the
    // reading is expected to give.
    if (r.close_first) {
      set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
      ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
    }
    set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_SHIFT_STATE);
    ASSERT_EQ(code(libkvit_query_data(handle_)), 0) << why();
    EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_SHIFT_STATE), r.state);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    libkvit_get_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, &y, &mo, &d, &h, &mi, &sec);
    // Compared to the second, which the stopped clock makes possible.
    EXPECT_EQ(QDateTime(QDate(y, mo, d), QTime(h, mi, sec), Qt::UTC).toSecsSinceEpoch(), r.ends_at);

    set_str(LIBKVIT_PARAM_JSON_DATA, R"({"type":"getShiftStatus"})");
    ASSERT_EQ(code(libkvit_process_json(handle_)), 0) << why();
    // The whole text is compared, so the order of the keys and the +00:00 offset count too, as
    // does documentsCount, which is expected for the closed shift alone.
    EXPECT_EQ(get_str(LIBKVIT_PARAM_JSON_DATA), r.json);
  }
}

}  // namespace
