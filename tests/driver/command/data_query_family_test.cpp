// The register and FN data queries as register bytes and outputs: each data type's requests
// and the outputs of golden answers, every layout's short answer (15), unknown types (11) and
// missing inputs (8).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dictionary/ffd_tags.h"
#include "engine_fixture.h"
#include "libkvit.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;

// An answer the OFD actor gives in place of the register.
constexpr const char* ofd = "ofd";
// Marks an answer that is not to be shortened. The short-answer test skips it, and it must not
// reach play() as a cut, where -1 would be converted to a huge length.
constexpr int not_read = -1;

// One step of a query: what the engine has to ask and what it is then given. The steps of a case
// are played in order, and each request is checked before its answer goes in, so a changed order
// of requests fails.
struct exchange {
  std::string request;  // the register bytes sent, or `ofd`
  std::string answer;
  // Counts from the first byte of the answer, with the two leading 00 bytes included: "00 00 01"
  // with 2 here is cut down to "00 00". For an answer of fixed length it is one byte less than the
  // layout needs; where a text of free length closes the answer, it may cut away more than one
  // byte.
  int short_length;  // an answer of this many bytes is too short for the layout; not_read: unread
};

struct expected_output {
  int id;
  // Numbers, dates, flags and byte arrays are compared through the same conversion to text, so a
  // sum of 20.00 is written "20", a set flag "1" and a byte array as lower-case pairs with a space
  // after each.
  std::string text;  // the output's text form
};

// One query from its inputs to its outputs. Only the listed outputs are compared, so a case may
// leave out values that another case covers, as the registration change document does with the
// fields it shares with the plain registration document.
struct query_case {
  const char* name;
  command_type command;
  // Holds a data type of the register or of the FN, depending on the command; start() puts it
  // under the matching parameter id.
  int type;
  std::vector<std::pair<int, std::uint32_t>> inputs;
  std::vector<exchange> exchanges;
  std::vector<expected_output> outputs;
};

// Each copy is followed by a space, the last one too, so one byte takes exactly three characters
// and the pieces can be joined without a separator. The same form serves as the expected text of
// byte array outputs, which also end with a space.
std::string repeat(const std::string& hex_byte, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += hex_byte + " ";
  return out;
}

// Year, month, day, hour and minute, one binary byte each: 1A is 26, 0C is 12, 0F is 15, 0A is 10
// and 1E is 30.
const std::string dt5 = "1A 0C 0F 0A 1E";  // 2026-12-15 10:30 as plain bytes
// Five bytes carry no seconds, and the output is expected with 59 in their place. Dates without a
// time of day end in 00:00:59 for the same reason.
const std::string dt5_text = "2026.12.15 10:30:59";
// Numbers are written here as decimal digits, two per byte: 26 12 15 10 30 45 is the date and
// time, 00 07 the receipt number, 00 12 the shift number and 00 00 01 23 45 the sum 123.45. The
// byte 23 holds two values, mode 3 in its low half and submode 2 in its high half.
const std::string status_block = "00 05 01 26 12 15 10 30 45 5D 45 00 00 23 00 07 00 12 01 00 00 01 23 45 1A";
// The byte 45 is binary here and gives model 69. The version 3.1.40 is read from 03 01 00 00 40,
// where 40 is taken as decimal digits, and the closing 4C 49 is the name "LI" in ASCII.
const std::string model_block = "00 00 00 45 00 00 03 01 00 00 40 4C 49";

// The golden cases of QUERY_DATA. The answers mix two number forms, and a new case has to use the
// one its layout has. Sums and counters are decimal digits, so 12 34 56 is 1234.56, while a
// picture's 30 and 01 40 are binary, giving 48 and 320. The line length 48 05 76 is decimal again
// and gives 48 and 576. Where a sign byte leads the sum, as in the revenue, 01 makes it negative:
// -123.45.
std::vector<query_case> register_cases() {
  // Inputs do not go into a request unchanged in every query. Payment types and counter types are
  // sent as the number plus one, so counter type 1 becomes 02, while the step counter type 2 stays
  // 02. The shift totals translate the receipt type: 4 is sent as 01 and 8 as 07.
  const auto qd = command_type::QUERY_DATA;
  // Some queries are built from several answers. The cancelled count of all types asks for types
  // 01, 02, 04 and 05 and adds 1 + 2 + 3 + 4 = 10; the cancelled sum adds 1 + 2 + 0.5 + 0 = 3.5.
  // The receipt count and the cancelled count send the same request and read different parts of
  // one answer: 9 ends at the seventh byte and 2 at the twelfth, hence the short lengths 6 and 11.
  return {
      {"status",
       qd,
       LIBKVIT_DT_STATUS,
       {},
       {{"3F", status_block, 24},
        {"A5", model_block, 10},
        {"45", "00 00", not_read},
        {"91 18 00 00", "00 00 48 05 76", 4},
        {"91 13 00 00", "00 00", not_read},
        {"91 12 00 01", "00 00 01", 2},
        {"A4 30", repeat("00", 28) + "2A 00 00 00", 31},
        {"91 16 00 00", "00 00 31 32 33", 1}},
       {{LIBKVIT_PARAM_OPERATOR_ID, "5"},
        {LIBKVIT_PARAM_LOGICAL_NUMBER, "1"},
        {LIBKVIT_PARAM_DATE_TIME, "2026.12.15 10:30:45"},
        {LIBKVIT_PARAM_FN_FISCAL, "1"},
        {LIBKVIT_PARAM_INVALID_FN, "0"},
        {LIBKVIT_PARAM_CASHDRAWER_OPENED, "0"},
        {LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT, "1"},
        {LIBKVIT_PARAM_FN_PRESENT, "1"},
        {LIBKVIT_PARAM_COVER_OPENED, "0"},
        {LIBKVIT_PARAM_FISCAL, "1"},
        {LIBKVIT_PARAM_MODEL, "69"},
        {LIBKVIT_PARAM_MODE, "3"},
        {LIBKVIT_PARAM_SUBMODE, "2"},
        {LIBKVIT_PARAM_RECEIPT_NUMBER, "7"},
        {LIBKVIT_PARAM_SHIFT_NUMBER, "12"},
        {LIBKVIT_PARAM_RECEIPT_TYPE, "1"},
        {LIBKVIT_PARAM_RECEIPT_SUM, "123.45"},
        {LIBKVIT_PARAM_PRINTER_CONNECTION_LOST, "1"},
        {LIBKVIT_PARAM_PRINTER_ERROR, "1"},
        {LIBKVIT_PARAM_CUT_ERROR, "1"},
        {LIBKVIT_PARAM_UNIT_VERSION, "3.1.40"},
        {LIBKVIT_PARAM_MODEL_NAME, "LI"},
        {LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, "48"},
        {LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX, "576"},
        {LIBKVIT_PARAM_SHIFT_STATE, "1"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "42"},
        {LIBKVIT_PARAM_SERIAL_NUMBER, "123"},
        {LIBKVIT_PARAM_DOCUMENT_TYPE, "1"}}},
      {"short status",
       qd,
       LIBKVIT_DT_SHORT_STATUS,
       {},
       {{"3F", "00 00 00 00 00 00 00 00 00 20", 9}},
       {{LIBKVIT_PARAM_CASHDRAWER_OPENED, "1"},
        {LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT, "0"},
        {LIBKVIT_PARAM_COVER_OPENED, "1"}}},
      {"cash",
       qd,
       LIBKVIT_DT_CASH_SUM,
       {},
       {{"91 0A 00 00", "00 00 00 00 00 00 12 34 56", 8}},
       {{LIBKVIT_PARAM_SUM, "1234.56"}}},
      {"firmware version",
       qd,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_FIRMWARE}},
       {{"9D 01", "00 00 03", 2}},
       {{LIBKVIT_PARAM_UNIT_VERSION, "3"}, {LIBKVIT_PARAM_UNIT_RELEASE_VERSION, "3"}}},
      {"configuration version",
       qd,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_CONFIGURATION}},
       {{"9D 91", "00 00 12", 2}},
       {{LIBKVIT_PARAM_UNIT_VERSION, "12"}}},
      {"templates version",
       qd,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_TEMPLATES}},
       {{"9D A0", "00 00 07", 2}},
       {{LIBKVIT_PARAM_UNIT_VERSION, "7"}}},
      {"boot version",
       qd,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_BOOT}},
       {{"9D 03", "00 00 02", 2}},
       {{LIBKVIT_PARAM_UNIT_VERSION, "2"}}},
      {"control unit version",
       qd,
       LIBKVIT_DT_UNIT_VERSION,
       {{LIBKVIT_PARAM_UNIT_TYPE, LIBKVIT_UT_CONTROL_UNIT}},
       {{"91 24 00 00", "00 00 52", 2}},
       {{LIBKVIT_PARAM_UNIT_VERSION, "5"}, {LIBKVIT_PARAM_UNIT_RELEASE_VERSION, "5"}}},
      {"pictures",
       qd,
       LIBKVIT_DT_PICTURES_ARRAY_INFO,
       {},
       {{"7D 02", "00 00 00 00 10 00 05", 6}},
       {{LIBKVIT_PARAM_COUNT, "5"}}},
      {"picture",
       qd,
       LIBKVIT_DT_PICTURE_INFO,
       {{LIBKVIT_PARAM_PICTURE_NUMBER, 3}},
       {{"90 03", "00 00 30 01 40", 4}},
       {{LIBKVIT_PARAM_WIDTH, "48"}, {LIBKVIT_PARAM_HEIGHT, "320"}}},
      {"registrations sum",
       qd,
       LIBKVIT_DT_REGISTRATIONS_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{"91 01 01 00", "00 00 00 00 00 12 34 56", 7}},
       {{LIBKVIT_PARAM_SUM, "1234.56"}}},
      {"registrations count",
       qd,
       LIBKVIT_DT_REGISTRATIONS_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 2}},
       {{"91 06 02 00", "00 00 00 07", 3}},
       {{LIBKVIT_PARAM_COUNT, "7"}}},
      {"payment sum",
       qd,
       LIBKVIT_DT_PAYMENT_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH}},
       {{"91 03 01 01", "00 00 00 00 00 00 20 00", 7}},
       {{LIBKVIT_PARAM_SUM, "20"}}},
      {"cash in sum",
       qd,
       LIBKVIT_DT_CASHIN_SUM,
       {},
       {{"91 04 00 00", "00 00 00 00 00 00 01 00", 7}},
       {{LIBKVIT_PARAM_SUM, "1"}}},
      {"cash in count",
       qd,
       LIBKVIT_DT_CASHIN_COUNT,
       {},
       {{"91 08 00 00", "00 00 00 03", 3}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "3"}}},
      {"cash out sum",
       qd,
       LIBKVIT_DT_CASHOUT_SUM,
       {},
       {{"91 05 00 00", "00 00 00 00 00 00 00 50", 7}},
       {{LIBKVIT_PARAM_SUM, "0.5"}}},
      {"cash out count",
       qd,
       LIBKVIT_DT_CASHOUT_COUNT,
       {},
       {{"91 09 00 00", "00 00 00 11", 3}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "11"}}},
      {"revenue",
       qd,
       LIBKVIT_DT_REVENUE,
       {},
       {{"91 0B 00 00", "00 00 01 00 00 00 01 23 45", 8}},
       {{LIBKVIT_PARAM_SUM, "-123.45"}}},
      {"date and time",
       qd,
       LIBKVIT_DT_DATE_TIME,
       {},
       {{"91 11 00 00", "00 00 15 12 26 10 30 45", 7}},
       {{LIBKVIT_PARAM_DATE_TIME, "2026.12.15 10:30:45"}}},
      {"shift state",
       qd,
       LIBKVIT_DT_SHIFT_STATE,
       {},
       {{"91 12 00 01", "00 00 01 15 12 26 08 00 00", 8}, {"91 15 00 00", "00 00 00 12", 3}},
       {{LIBKVIT_PARAM_SHIFT_STATE, "1"},
        {LIBKVIT_PARAM_DATE_TIME, "2026.12.15 08:00:00"},
        {LIBKVIT_PARAM_SHIFT_NUMBER, "12"}}},
      {"receipt state",
       qd,
       LIBKVIT_DT_RECEIPT_STATE,
       {},
       {{"91 13 00 00", "00 00 00 01 00 07 00 00 00 42", 9},
        {"91 14 00 00", "00 00 00 00 01 00 00 00 00 00 50 00 00 00 00 00 50", 16}},
       {{LIBKVIT_PARAM_RECEIPT_TYPE, "1"},
        {LIBKVIT_PARAM_RECEIPT_NUMBER, "7"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "42"},
        {LIBKVIT_PARAM_RECEIPT_SUM, "100"},
        {LIBKVIT_PARAM_REMAINDER, "50"},
        {LIBKVIT_PARAM_CHANGE, "0.5"}}},
      {"serial number",
       qd,
       LIBKVIT_DT_SERIAL_NUMBER,
       {},
       {{"91 16 00 00", "00 00 30 30 31", 1}},
       {{LIBKVIT_PARAM_SERIAL_NUMBER, "001"}}},
      {"model",
       qd,
       LIBKVIT_DT_MODEL_INFO,
       {},
       {{"A5", model_block, 10}},
       {{LIBKVIT_PARAM_MODEL, "69"}, {LIBKVIT_PARAM_UNIT_VERSION, "3.1.40"}, {LIBKVIT_PARAM_MODEL_NAME, "LI"}}},
      {"line length",
       qd,
       LIBKVIT_DT_RECEIPT_LINE_LENGTH,
       {},
       {{"91 18 00 00", "00 00 48 05 76", 4}},
       {{LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, "48"}, {LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX, "576"}}},
      {"cutter resource",
       qd,
       LIBKVIT_DT_CUTTER_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 1}},
       {{"91 21 02 00", "00 00 00 01 23 45", 5}},
       {{LIBKVIT_PARAM_COUNT, "12345"}}},
      {"step resource",
       qd,
       LIBKVIT_DT_STEP_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 0}, {LIBKVIT_PARAM_STEP_COUNTER_TYPE, 2}},
       {{"91 22 01 02", "00 00 00 00 00 09", 5}},
       {{LIBKVIT_PARAM_COUNT, "9"}}},
      {"thermal resource",
       qd,
       LIBKVIT_DT_TERMAL_RESOURCE,
       {{LIBKVIT_PARAM_COUNTER_TYPE, 0}},
       {{"91 23 01 00", "00 00 00 00 01 00", 5}},
       {{LIBKVIT_PARAM_COUNT, "100"}}},
      {"shift tax sum",
       qd,
       LIBKVIT_DT_SHIFT_TAX_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20}},
       {{"91 3C 01 01", "00 00 00 00 00 00 03 33", 7}},
       {{LIBKVIT_PARAM_SUM, "3.33"}}},
      {"receipt tax sum",
       qd,
       LIBKVIT_DT_RECEIPT_TAX_SUM,
       {{LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10}},
       {{"91 3D 02 00", "00 00 00 00 00 01 50", 6}},
       {{LIBKVIT_PARAM_SUM, "1.5"}}},
      {"non-nullable sum",
       qd,
       LIBKVIT_DT_NON_NULLABLE_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 2}},
       {{"91 28 02 00", "00 00 00 00 00 00 00 99 99", 8}},
       {{LIBKVIT_PARAM_SUM, "99.99"}}},
      {"non-nullable sum by payment",
       qd,
       LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_ELECTRONICALLY}},
       {{"91 38 01 02", "00 00 00 00 00 00 00 10 00", 8}},
       {{LIBKVIT_PARAM_SUM, "10"}}},
      {"cancelled sum",
       qd,
       LIBKVIT_DT_CANCELLATION_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{"91 2E 01 00", "00 00 00 00 00 00 00 02 00", 8}},
       {{LIBKVIT_PARAM_SUM, "2"}}},
      {"shift totals of purchases",
       qd,
       LIBKVIT_DT_SHIFT_TOTALS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 4}},
       {{"91 0C 01 00", "00 00 00 00 00 00 04 00 00", 8}},
       {{LIBKVIT_PARAM_SUM, "400"}}},
      {"shift totals of sale return corrections",
       qd,
       LIBKVIT_DT_SHIFT_TOTALS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 8}},
       {{"91 0C 07 00", "00 00 00 00 00 00 00 00 01", 8}},
       {{LIBKVIT_PARAM_SUM, "0.01"}}},
      {"receipt count",
       qd,
       LIBKVIT_DT_RECEIPT_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{"91 41 01 00", "00 00 00 00 00 00 09 00 00 00 00 02", 6}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "9"}}},
      {"cancelled count",
       qd,
       LIBKVIT_DT_CANCELLATION_COUNT,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{"91 41 01 00", "00 00 00 00 00 00 09 00 00 00 00 02", 11}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "2"}}},
      {"cancelled count of all types",
       qd,
       LIBKVIT_DT_CANCELLATION_COUNT_ALL,
       {},
       {{"91 41 01 00", "00 00 00 00 00 00 00 00 00 00 00 01", 11},
        {"91 41 02 00", "00 00 00 00 00 00 00 00 00 00 00 02", 11},
        {"91 41 04 00", "00 00 00 00 00 00 00 00 00 00 00 03", 11},
        {"91 41 05 00", "00 00 00 00 00 00 00 00 00 00 00 04", 11}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "10"}}},
      {"cancelled sum of all types",
       qd,
       LIBKVIT_DT_CANCELLATION_SUM_ALL,
       {},
       {{"91 2E 01 00", "00 00 00 00 00 00 00 01 00", 8},
        {"91 2E 02 00", "00 00 00 00 00 00 00 02 00", 8},
        {"91 2E 04 00", "00 00 00 00 00 00 00 00 50", 8},
        {"91 2E 05 00", "00 00 00 00 00 00 00 00 00", 8}},
       {{LIBKVIT_PARAM_SUM, "3.5"}}},
      {"battery",
       qd,
       LIBKVIT_DT_POWER_SOURCE_STATE,
       {{LIBKVIT_PARAM_POWER_SOURCE_TYPE, LIBKVIT_PST_BATTERY}},
       {{"91 26 02 00", "00 00 03 12 34 00 87", 6}},
       {{LIBKVIT_PARAM_USE_BATTERY, "1"},
        {LIBKVIT_PARAM_BATTERY_CHARGING, "1"},
        {LIBKVIT_PARAM_CAN_PRINT_WHILE_ON_BATTERY, "1"},
        {LIBKVIT_PARAM_VOLTAGE, "12.34"},
        {LIBKVIT_PARAM_BATTERY_CHARGE, "87"}}},
      {"printer temperature",
       qd,
       LIBKVIT_DT_PRINTER_TEMPERATURE,
       {},
       {{"91 27 00 00", "00 00 2D", 2}},
       {{LIBKVIT_PARAM_PRINTER_TEMPERATURE, "45"}}},
      {"MAC address",
       qd,
       LIBKVIT_DT_MAC_ADDRESS,
       {},
       {{"46 02 00 01 57", "00 00 0A 1B 2C 3D 4E 5F", 7}},
       {{LIBKVIT_PARAM_MAC_ADDRESS, "0A:1B:2C:3D:4E:5F"}}},
      {"uptime",
       qd,
       LIBKVIT_DT_DEVICE_UPTIME,
       {},
       {{"91 43 00 00", "00 00 00 00 01 00 00", 6}},
       {{LIBKVIT_PARAM_DEVICE_UPTIME, "10000"}}},
      {"discounts and surcharges",
       qd,
       LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       {{"91 2A 01 00", "00 00 00 00 00 00 01 50 00 00 00 00 02 00", 13}},
       {{LIBKVIT_PARAM_DISCOUNT_SUM, "1.5"}, {LIBKVIT_PARAM_SURCHARGE_SUM, "2"}}},
      {"personal account code",
       qd,
       LIBKVIT_DT_LK_USER_CODE,
       {},
       {{"46 13 00 01 0E", "00 00 41 42 43", 1}},
       {{LIBKVIT_PARAM_LK_USER_CODE, "ABC"}}},
      {"last document sent to the OFD",
       qd,
       LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME,
       {},
       {{"91 39 00 00", "00 00 15 12 26 10 30 45", 7}},
       {{LIBKVIT_PARAM_DATE_TIME, "2026.12.15 10:30:45"}}},
      {"last notice sent to the marking server",
       qd,
       LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME,
       {},
       {{"91 48 00 00", "00 00 14 12 26 09 00 00", 7}},
       {{LIBKVIT_PARAM_DATE_TIME, "2026.12.14 09:00:00"}}},
      {"ethernet",
       qd,
       LIBKVIT_DT_ETHERNET_INFO,
       {},
       {{"91 99 00 00", "00 00 0A 00 00 05 FF FF FF 00 0A 00 00 01 D8 15 00 00 01", 18}},
       {{LIBKVIT_PARAM_ETHERNET_IP, "10.0.0.5"},
        {LIBKVIT_PARAM_ETHERNET_MASK, "255.255.255.0"},
        {LIBKVIT_PARAM_ETHERNET_GATEWAY, "10.0.0.1"},
        {LIBKVIT_PARAM_ETHERNET_PORT, "5592"},
        {LIBKVIT_PARAM_ETHERNET_DHCP, "1"}}},
      {"personal account exchange",
       qd,
       LIBKVIT_DT_LK_EXCHANGE_STATUS,
       {},
       {{"14 00", "00 00", not_read}, {"14 01", "00 00 01 01 00 03 " + dt5 + " 1A 0C 0F 0B 00", 15}},
       {{LIBKVIT_PARAM_IS_REQUEST_SENT, "1"},
        {LIBKVIT_PARAM_NETWORK_ERROR, "0"},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, "Ошибок нет"},
        {LIBKVIT_PARAM_SUBMODE, "3"},
        {LIBKVIT_PARAM_CONNECT_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_DATE_TIME, "2026.12.15 11:00:59"}}},
      {"software CRC", qd, LIBKVIT_DT_SOFTWARE_CRC, {}, {{"13", "00 00 AB CD", 1}}, {{LIBKVIT_PARAM_VERSION, "abcd"}}},
      {"font",
       qd,
       LIBKVIT_DT_FONT_INFO,
       {{LIBKVIT_PARAM_FONT, 2}},
       {{"15 02", "00 00 30 0C", 3}},
       {{LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, "48"}, {LIBKVIT_PARAM_FONT_WIDTH, "12"}}},
  };
}

// Builds the 64-byte answer for a registration, with the document type and the two flag bytes left
// to the case. The bytes 78 56 34 12 are the fiscal sign with its low byte first, 0x12345678 or
// 305419896. The repeated bytes are ASCII digits: twelve 7s for tag 1018, nineteen 0s and a 1 for
// tag 1037, twelve 9s for tag 1017. The change document appends four bytes, 00 00 01 00, which
// read low byte first give 65536 for tag 1205.
std::string registration_document(const char* type, const char* flags_a, const char* flags_b) {
  // The flag bytes are not passed on as they stand but spread over several tags: the pair 08 10
  // gives tag 1109 as 1 and tag 1290 as 768, the pair 21 0F sets tags 1108, 1056 and 1221 and
  // gives 3170.
  return std::string("00 00 ") + type + " 01 " + dt5 + " 01 00 00 00 78 56 34 12 " + repeat("37", 12) +
         repeat("30", 19) + "31 01 " + flags_a + " " + flags_b + " " + repeat("39", 12);
}

// The golden cases of FN_QUERY_DATA. Two sources with different forms meet here. Requests starting
// with A4 are answered in binary with the low byte first, so 2A 00 00 00 is document 42 and 39 30
// 00 00 00 is the sum 123.45. Requests starting with 91 are mostly answered in decimal digits,
// with dates as day, month, year: 15 12 26 10 30 is 15 December 2026, 10:30.
std::vector<query_case> fn_cases() {
  const auto fq = command_type::FN_QUERY_DATA;
  // A tag record behind the leading bytes: FA 03 is tag 1018 with its low byte first, 0A 00 is the
  // length 10, and the ten ASCII digits after it are the value 7700000000. That makes 17 bytes, so
  // 16 is the longest answer that is too short. Two cases share it, because asking for a tag of a
  // given registration changes the request and the outputs but not the record.
  const std::string inn_tlv = "00 00 00 FA 03 0A 00 37 37 30 30 30 30 30 30 30 30";
  // Starts with the receipt count 3 in four bytes, low byte first. With twelve sums of six bytes,
  // the corrections count and the corrections sum the answer comes to 88 bytes.
  std::string totals = "00 00 03 00 00 00 ";
  // The sums run from 1 to 12 kopecks, one value per field, so an output read from a neighbouring
  // field shows at once: the receipt sum is 0.01, cash 0.02, credit 0.06, and the twelfth field is
  // 0.12.
  const char* const kopecks[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "0A", "0B", "0C"};
  for (const char* k : kopecks) totals += std::string(k) + " 00 00 00 00 00 ";
  // Two corrections, then 64 00 00 00 00 00, which is 100 kopecks or 1 rouble.
  totals += "02 00 00 00 64 00 00 00 00 00";
  // The document number 258 is used for the ticket because its bytes 02 01 00 00 differ, so a
  // wrong byte order shows in the request. For the errors the OFD actor is asked first: after its
  // answer 00 the register's own error record is read, after 01 the network error is taken from a
  // second question to that actor, and the outputs nobody supplies are 0. In the register's record
  // the document number 42 is in decimal digits, but the command code 12 is binary and gives 18.
  return {
      {"tag value",
       fq,
       LIBKVIT_FNDT_TAG_VALUE,
       {{LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       {{"A4 44 00 FA 03", inn_tlv, 16}},
       {{LIBKVIT_PARAM_TAG_VALUE, "7700000000"}}},
      {"registration tag",
       fq,
       LIBKVIT_FNDT_REGISTRATION_TLV,
       {{LIBKVIT_PARAM_REGISTRATION_NUMBER, 1}, {LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       {{"A4 44 00 01 FA 03", inn_tlv, 16}},
       {{LIBKVIT_PARAM_TAG_VALUE, "7700000000"},
        {LIBKVIT_PARAM_TAG_NAME, ts::driver::ffd_tag_info(1018).name},
        {LIBKVIT_PARAM_TAG_TYPE, std::to_string(ts::driver::ffd_tag_info(1018).type)},
        {LIBKVIT_PARAM_TAG_IS_COMPLEX, "0"},
        {LIBKVIT_PARAM_TAG_IS_REPEATABLE, "0"}}},
      {"OFD exchange",
       fq,
       LIBKVIT_FNDT_OFD_EXCHANGE_STATUS,
       {},
       {{"A4 20", "00 00 03 00 05 00 2A 00 00 00 " + dt5, 14}},
       {{LIBKVIT_PARAM_OFD_EXCHANGE_STATUS, "3"},
        {LIBKVIT_PARAM_OFD_MESSAGE_READ, "1"},
        {LIBKVIT_PARAM_DOCUMENTS_COUNT, "5"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "42"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text}}},
      {"marking server exchange",
       fq,
       LIBKVIT_FNDT_ISM_EXCHANGE_STATUS,
       {},
       {{"A4 BA", "00 00 00 02 00 07 00 00 00 " + dt5, 13}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "2"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "7"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text}}},
      {"FN information",
       fq,
       LIBKVIT_FNDT_FN_INFO,
       {},
       {{"A4 30", "00 00 03 00 00 00 81 " + repeat("00", 25), 6},
        {"A4 31", "00 00 " + repeat("39", 16), 17},
        {"A4 33", "00 00 " + repeat("41", 16) + "02", 18},
        {"A4 3F", "00 00 " + repeat("42", 48), 49},
        {"A4 D7 01", "00 00 01", 2}},
       {{LIBKVIT_PARAM_SERIAL_NUMBER, "9999999999999999"},
        {LIBKVIT_PARAM_FN_VERSION, "AAAAAAAAAAAAAAAA"},
        {LIBKVIT_PARAM_FN_TYPE, "2"},
        {LIBKVIT_PARAM_FN_STATE, "3"},
        {LIBKVIT_PARAM_FN_NEED_REPLACEMENT, "1"},
        {LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED, "0"},
        {LIBKVIT_PARAM_FN_CRITICAL_ERROR, "1"},
        {LIBKVIT_PARAM_FN_EXECUTION, std::string(48, 'B')},
        {LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, "1"}}},
      {"last registration",
       fq,
       LIBKVIT_FNDT_LAST_REGISTRATION,
       {},
       {{"91 30 00 00", "00 00 00 00 00 00 01 15 12 26 10 30", 11}, {"91 1A 00 00", "00 00 01", 2}},
       {{LIBKVIT_PARAM_REGISTRATIONS_COUNT, "1"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "1"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text}}},
      {"last receipt",
       fq,
       LIBKVIT_FNDT_LAST_RECEIPT,
       {},
       {{"91 33 00 00", "00 00 00 00 00 00 07 01 00 00 00 00 01 23 45 15 12 26 10 30 00 12 34 56 78", 24}},
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, "7"},
        {LIBKVIT_PARAM_RECEIPT_TYPE, "1"},
        {LIBKVIT_PARAM_RECEIPT_SUM, "123.45"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_FISCAL_SIGN, "12345678"}}},
      {"last document",
       fq,
       LIBKVIT_FNDT_LAST_DOCUMENT,
       {},
       {{"91 34 00 00", "00 00 00 00 00 00 08 15 12 26 10 30 00 87 65 43 21", 16}},
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, "8"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_FISCAL_SIGN, "87654321"}}},
      {"shift",
       fq,
       LIBKVIT_FNDT_SHIFT,
       {},
       {{"91 35 00 00", "00 00 00 00 07 00 00 12", 7}},
       {{LIBKVIT_PARAM_RECEIPT_NUMBER, "7"}, {LIBKVIT_PARAM_SHIFT_NUMBER, "12"}}},
      {"documents in the shift",
       fq,
       LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT,
       {},
       {{"91 3A 00 00", "00 00 00 00 00 00 00 00 00 00 00 09", 11}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "9"}}},
      {"FFD versions",
       fq,
       LIBKVIT_FNDT_FFD_VERSIONS,
       {},
       {{"91 36 00 00", "00 00 04 03 04 00 00 00 04 04 02", 10}, {"9D", "00 00 01 02 00 40", 5}},
       {{LIBKVIT_PARAM_DEVICE_FFD_VERSION, "120"},
        {LIBKVIT_PARAM_FN_FFD_VERSION, "110"},
        {LIBKVIT_PARAM_FFD_VERSION, "120"},
        {LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION, "120"},
        {LIBKVIT_PARAM_FN_MAX_FFD_VERSION, "120"},
        {LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION, "105"},
        {LIBKVIT_PARAM_VERSION, "40"}}},
      {"validity",
       fq,
       LIBKVIT_FNDT_VALIDITY,
       {},
       {{"91 1A 00 00", "00 00 01 29 15 12 27", 6}},
       {{LIBKVIT_PARAM_REGISTRATIONS_COUNT, "1"},
        {LIBKVIT_PARAM_REGISTRATIONS_REMAIN, "29"},
        {LIBKVIT_PARAM_DATE_TIME, "2027.12.15 00:00:59"}}},
      {"errors read by the register",
       fq,
       LIBKVIT_FNDT_ERRORS,
       {},
       {{ofd, "00", not_read},
        {"91 39 00 00", "00 00 15 12 26 10 30 45", 7},
        {"91 2B 00 00", "00 00 02 03 01 00 00 00 00 42 12", 10}},
       {{LIBKVIT_PARAM_NETWORK_ERROR, "2"},
        {LIBKVIT_PARAM_OFD_ERROR, "3"},
        {LIBKVIT_PARAM_FN_ERROR, "1"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "42"},
        {LIBKVIT_PARAM_COMMAND_CODE, "18"},
        {LIBKVIT_PARAM_DATE_TIME, "2026.12.15 10:30:45"},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, "Ошибка сетевых настроек/нет соединения с сервером ОФД"},
        {LIBKVIT_PARAM_OFD_ERROR_TEXT, "Неверный номер ФД"},
        {LIBKVIT_PARAM_FN_ERROR_TEXT, ts::driver::error::description(ts::driver::error::from_int(1)).toStdString()}}},
      {"errors told by the OFD relay",
       fq,
       LIBKVIT_FNDT_ERRORS,
       {},
       {{ofd, "01", not_read}, {"91 39 00 00", "00 00", not_read}, {ofd, "05", 0}},
       {{LIBKVIT_PARAM_NETWORK_ERROR, "5"},
        {LIBKVIT_PARAM_OFD_ERROR, "0"},
        {LIBKVIT_PARAM_FN_ERROR, "0"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "0"},
        {LIBKVIT_PARAM_COMMAND_CODE, "0"},
        {LIBKVIT_PARAM_DATE_TIME, "0"},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, "Превышен таймаут ожидания квитанции"},
        {LIBKVIT_PARAM_OFD_ERROR_TEXT, "Ошибок нет"}}},
      {"marking server errors",
       fq,
       LIBKVIT_FNDT_ISM_ERRORS,
       {},
       {{ofd, "00", not_read}, {"91 49 00 00", "00 00 01 02 03 00 00 00 00 07 05 " + dt5, 15}},
       {{LIBKVIT_PARAM_NETWORK_ERROR, "1"},
        {LIBKVIT_PARAM_ISM_ERROR, "2"},
        {LIBKVIT_PARAM_FN_ERROR, "3"},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "7"},
        {LIBKVIT_PARAM_COMMAND_CODE, "5"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_NETWORK_ERROR_TEXT, "Отсутствует физический канал связи"},
        {LIBKVIT_PARAM_ISM_ERROR_TEXT, "Неверный формат сообщения оператора"}}},
      {"ticket",
       fq,
       LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 258}},
       {{"A4 41 02 01 00 00", "00 00 " + dt5 + " " + repeat("AB", 18) + "02 01 00 00", 28},
        {"91 40 00 00", "00 00", not_read},
        {"91 32 00 00", "00 00", not_read}},
       {{LIBKVIT_PARAM_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_OFD_FISCAL_SIGN, repeat("ab", 18)},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "258"}}},
      {"registration document",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 1}},
       {{"A4 40 01 00 00 00", registration_document("01", "08", "10"), 63}},
       {{LIBKVIT_PARAM_FN_DOCUMENT_TYPE, "1"},
        {LIBKVIT_PARAM_HAS_OFD_TICKET, "1"},
        {LIBKVIT_PARAM_DATE_TIME, dt5_text},
        {LIBKVIT_PARAM_DOCUMENT_NUMBER, "1"},
        {LIBKVIT_PARAM_FISCAL_SIGN, "305419896"},
        {1018, "777777777777"},
        {1037, "00000000000000000001"},
        {1062, "1"},
        {1109, "1"},
        {1110, "0"},
        {1290, "768"},
        {1017, "999999999999"}}},
      {"registration change document",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 2}},
       {{"A4 40 02 00 00 00", registration_document("0B", "21", "0F") + " 00 00 01 00", 67}},
       {{1108, "1"}, {1056, "1"}, {1221, "1"}, {1290, "3170"}, {1205, "65536"}}},
      {"shift document",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 3}},
       {{"A4 40 03 00 00 00", "00 00 02 00 " + dt5 + " 03 00 00 00 01 00 00 00 0C 00", 18}},
       {{LIBKVIT_PARAM_HAS_OFD_TICKET, "0"}, {LIBKVIT_PARAM_SHIFT_NUMBER, "12"}, {1038, "12"}}},
      {"receipt document",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 4}},
       {{"A4 40 04 00 00 00", "00 00 03 01 " + dt5 + " 04 00 00 00 02 00 00 00 01 39 30 00 00 00", 22}},
       {{LIBKVIT_PARAM_HAS_ADDITIONAL_DATA, "0"}, {1054, "1"}, {1020, "123.45"}}},
      {"document of closing the archive",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 5}},
       {{"A4 40 05 00 00 00", "00 00 06 01 " + dt5 + " 05 00 00 00 02 00 00 00 " + repeat("37", 12) + repeat("31", 20),
         47}},
       {{1018, "777777777777"}, {1037, "11111111111111111111"}}},
      {"report of unsent documents",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 6}},
       {{"A4 40 06 00 00 00", "00 00 15 01 " + dt5 + " 06 00 00 00 02 00 00 00 03 00 00 00 1A 0C 0F", 22}},
       {{1097, "3"}, {1098, "2026.12.15 00:00:59"}}},
      {"operator's ticket document",
       fq,
       LIBKVIT_FNDT_DOCUMENT_BY_NUMBER,
       {{LIBKVIT_PARAM_DOCUMENT_NUMBER, 7}},
       {{"A4 40 07 00 00 00", "00 00 07 00 " + dt5 + " " + repeat("CD", 18) + "07 00 00 00", 30}},
       {{1078, repeat("cd", 18)}, {LIBKVIT_PARAM_DOCUMENT_NUMBER, "7"}}},
      {"error detail",
       fq,
       LIBKVIT_FNDT_ERROR_DETAIL,
       {},
       {{"A4 35 00", "00 00 00 " + repeat("5A", 256), 258}},
       {{LIBKVIT_PARAM_FN_ERROR_DATA, repeat("5a", 256)}}},
      {"free memory",
       fq,
       LIBKVIT_FNDT_FREE_MEMORY,
       {},
       {{"A4 3D", "00 00 05 00 00 00 00 10 00 00", 9}},
       {{LIBKVIT_PARAM_DOCUMENTS_COUNT, "5"}, {LIBKVIT_PARAM_FREE_MEMORY, "4096"}}},
      {"totals of purchase returns",
       fq,
       LIBKVIT_FNDT_TOTALS,
       {{LIBKVIT_PARAM_RECEIPT_TYPE, 5}, {LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1}},
       {{"A4 38 01 04", totals, 87}},
       {{LIBKVIT_PARAM_RECEIPTS_COUNT, "3"},
        {LIBKVIT_PARAM_RECEIPTS_SUM, "0.01"},
        {LIBKVIT_PARAM_PAYMENTS_SUM_CASH, "0.02"},
        {LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT, "0.06"},
        {LIBKVIT_PARAM_TAXES_SUM_VAT20, "0.07"},
        {LIBKVIT_PARAM_TAXES_SUM_VAT110, "0.12"},
        {LIBKVIT_PARAM_CORRECTIONS_COUNT, "2"},
        {LIBKVIT_PARAM_CORRECTIONS_SUM, "1"}}},
      {"marking mode",
       fq,
       LIBKVIT_FNDT_MARKING_MODE_STATUS,
       {},
       {{"A4 B0", "00 00 01 01 00 03 02 01 05 00", 9}, {"55 41", "00 00 00 02 00 03", 5}},
       {{LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS, "1"},
        {LIBKVIT_PARAM_NOTICE_IS_BEGIN, "1"},
        {LIBKVIT_PARAM_MARK_CHECKING_COUNT, "3"},
        {LIBKVIT_PARAM_MARK_SOLD_COUNT, "2"},
        {LIBKVIT_PARAM_NOTICE_FREE_MEMORY, "1"},
        {LIBKVIT_PARAM_NOTICE_COUNT, "5"},
        {LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH, "2"},
        {LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH, "1"},
        {LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH, "3"}}},
      {"key server address",
       fq,
       LIBKVIT_FNDT_OKP_ADDRESS,
       {},
       {{"A4 D7 01", "00 00 01 00 00 00 00 00 00 31 32 37 2E 30 2E 30 2E 31", 8}},
       {{LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, "1"}, {LIBKVIT_PARAM_OKP_ADDRESS, "127.0.0.1"}}},
      {"check times",
       fq,
       LIBKVIT_FNDT_CHECK_MARK_TIME,
       {},
       {{"55 47", "00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00", 17}},
       {{LIBKVIT_PARAM_FN_CHECK_MARK_TIME, "1"},
        {LIBKVIT_PARAM_SENDING_MARK_TIME, "2"},
        {LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME, "3"},
        {LIBKVIT_PARAM_FULL_SENDING_MARK_TIME, "4"}}},
  };
}

// Plays the table cases on the engine: start() sets the inputs and runs the query, give() checks
// one request and answers it, and play() strings them together for a whole case.
class data_queries : public ts::test::engine_fixture {
 protected:
  // Dates have a set command of their own, so they cannot go in through set_int with the other
  // inputs. The value is in seconds since 1970.
  void set_date_time(int id, std::int64_t seconds) {
    ts::protobuf::driver::param_datetime_value m;
    m.set_id(id);
    m.set_value(seconds);
    run(command_type::SET_PARAM_DATETIME, m);
  }

  void start(const query_case& c) {
    // Forgets what earlier queries sent, so that the checks on the outbox see only this one.
    outbox.events.clear();
    // The two commands read their data type from different parameters; under the wrong id the
    // query would be refused for a missing type.
    set_int(c.command == command_type::QUERY_DATA ? LIBKVIT_PARAM_DATA_TYPE : LIBKVIT_PARAM_FN_DATA_TYPE,
            static_cast<std::uint32_t>(c.type));
    for (const auto& [id, value] : c.inputs) set_int(id, value);
    run(c.command);
  }

  // Answers the awaited request after checking what was sent for it.
  void give(const exchange& x, const std::string& answer_hex) {
    // A failed ASSERT leaves only this helper and not the test that called it, so the answer is
    // not given when nothing awaits it.
    ASSERT_TRUE(outbox.awaiting()) << "nothing awaited for " << x.request;
    // Compares the contents of the strings. An exchange marked this way has no register bytes to
    // compare, so only the source of the awaited reply is checked.
    if (x.request == ofd) {
      EXPECT_EQ(outbox.events.back().source, ts::driver::reply_source::ofd);
    } else {
      ASSERT_EQ(outbox.events.back().source, ts::driver::reply_source::buffer_task) << x.request;
      ASSERT_FALSE(outbox.sent().empty());
      // The last bytes sent are the ones being awaited; earlier requests of the same case are
      // still in the outbox in front of them.
      EXPECT_EQ(outbox.sent().back(), hex(x.request));
    }
    answer(answer_hex);
  }

  // Runs a case with its answers, the one at `cut` (when given) shortened.
  void play(const query_case& c, std::size_t cut = SIZE_MAX) {
    start(c);
    // A command may end before its exchanges are used up: a short answer stops it, and the
    // remaining answers then have nobody to take them.
    for (std::size_t i = 0; i < c.exchanges.size() && engine.running(); ++i) {
      const exchange& x = c.exchanges[i];
      std::string answer_hex = x.answer;
      // Three characters stand for one byte, two digits and a space, so a short length of 2 keeps
      // the six characters "00 00 ". A length of 0 gives an empty answer, as in the relay's second
      // reply about errors.
      if (i == cut) answer_hex = answer_hex.substr(0, static_cast<std::size_t>(x.short_length) * 3);
      give(x, answer_hex);
    }
  }
};

TEST_F(data_queries, each_type_sends_its_requests_and_reads_its_answers) {
  auto cases = register_cases();
  const auto fn = fn_cases();
  // Both tables run one after the other on the same engine, so a query that left the engine busy
  // would disturb the next case.
  cases.insert(cases.end(), fn.begin(), fn.end());
  for (const query_case& c : cases) {
    SCOPED_TRACE(c.name);
    play(c);
    // If the engine still waits after the last answer, it asked for something the case does not
    // list. The result check alone would not say so this clearly.
    EXPECT_FALSE(outbox.awaiting()) << "a request more than the case gives";
    // An ASSERT, because the outputs of a query that failed say nothing about how its answers are
    // read.
    ASSERT_EQ(result(), err::ok);
    for (const expected_output& o : c.outputs) {
      const ts::driver::params::param* value = engine.params().output(o.id);
      // An output that was not produced comes back as a null pointer, so this has to stop the test
      // before the value is read.
      ASSERT_NE(value, nullptr) << o.id;
      EXPECT_EQ(value->to_string().toStdString(), o.text) << o.id;
    }
  }
}

TEST_F(data_queries, a_short_answer_of_any_layout_ends_with_15) {
  auto cases = register_cases();
  const auto fn = fn_cases();
  cases.insert(cases.end(), fn.begin(), fn.end());
  for (const query_case& c : cases) {
    // One answer is shortened per run and the ones before it are given whole, so the command
    // really gets as far as the answer under test. The status query, with eight exchanges of which
    // two are not read, is therefore run six times.
    for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
      if (c.exchanges[i].short_length == not_read) continue;
      SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(i));
      play(c, i);
      // A layout that does not fit must end the command with a code of its own instead of outputs
      // made from the bytes that are there.
      EXPECT_EQ(result(), err::unknown);
    }
  }
}

TEST_F(data_queries, the_FN_features_of_an_FN_without_them_are_left_out) {
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_FN_INFO);
  run(command_type::FN_QUERY_DATA);
  // The flag byte after 03 00 00 00 is 00 here, where the table case has 81. The other bytes of
  // the first three answers are the same as there.
  answer("00 00 03 00 00 00 00 " + repeat("00", 25));
  answer("00 00 " + repeat("39", 16));
  answer("00 00 " + repeat("41", 16) + "02");
  // The FN refuses this one request. The query goes on to the next one and still ends with 0, so
  // the refusal costs only the output it would have filled.
  answer("55 74", err::fn_invalid_format);
  answer("00 00 00");
  ASSERT_EQ(result(), err::ok);
  // A missing feature is told in two ways: the refused value has no output at all, while the flag
  // that was read as 00 is an output with the value 0.
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_FN_EXECUTION), nullptr);
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI)->to_string(), "0");
}

TEST_F(data_queries, a_registration_tag_the_dictionary_lacks_comes_with_its_fallback_entry) {
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REGISTRATION_TLV);
  set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, 2);
  // 65000 is 0xFDE8, sent with its low byte first as E8 FD.
  set_int(LIBKVIT_PARAM_TAG_NUMBER, 65000);
  run(command_type::FN_QUERY_DATA);
  EXPECT_EQ(outbox.sent().back(), hex("A4 44 00 02 E8 FD"));
  answer("00 00 00 E8 FD 02 00 31 32");
  ASSERT_EQ(result(), err::ok);
  // Without a known type the two value bytes 31 32 stay a byte array and print as "31 32 ", not as
  // the text "12". The tag's own number takes the place of its name.
  const std::vector<expected_output> expected = {{LIBKVIT_PARAM_TAG_VALUE, "31 32 "},
                                                 {LIBKVIT_PARAM_TAG_NAME, "65000"},
                                                 {LIBKVIT_PARAM_TAG_TYPE, "2"},
                                                 {LIBKVIT_PARAM_TAG_IS_COMPLEX, "0"},
                                                 {LIBKVIT_PARAM_TAG_IS_REPEATABLE, "0"}};
  for (const expected_output& o : expected) {
    const ts::driver::params::param* value = engine.params().output(o.id);
    ASSERT_NE(value, nullptr) << o.id;
    EXPECT_EQ(value->to_string().toStdString(), o.text) << o.id;
  }
}

TEST_F(data_queries, days_of_validity_count_from_the_callers_date) {
  // The caller's date in seconds since 1970, and the days expected to remain from it.
  struct row {
    std::int64_t caller;
    const char* days;
  };
  // The FN is valid until 2027-12-15 00:00:59.
  const std::int64_t until = 1828828859;
  // Days are counted whole and rounded down: 86401 seconds before the end is one day and a second,
  // which gives 1. At the end itself the count is 0, and a second later it stays 0 instead of
  // going negative.
  const row rows[] = {{until - 86401, "1"}, {until - 86400 * 30, "30"}, {until, "0"}, {until + 1, "0"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.caller);
    // The inputs are set again for each date, because the run before has used them up.
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_VALIDITY_DAYS);
    set_date_time(LIBKVIT_PARAM_DATE_TIME, r.caller);
    run(command_type::FN_QUERY_DATA);
    EXPECT_EQ(outbox.sent().back(), hex("91 1A 00 00"));
    answer("00 00 01 29 15 12 27");
    ASSERT_EQ(result(), err::ok);
    EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_FN_DAYS_REMAIN)->to_string().toStdString(), r.days);
  }
}

TEST_F(data_queries, a_key_server_address_the_FN_lacks_ends_with_116_and_no_output) {
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_OKP_ADDRESS);
  run(command_type::FN_QUERY_DATA);
  // The third byte is 00 where the table's answer with an address has 01. The answer is long
  // enough, so this is not the short-answer case with its code 15.
  answer("00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(result(), err::fn_invalid_format);
  // The flag was readable, yet it is not put out either: a query that fails here leaves no half of
  // its result. In the FN information query the same flag on its own is a valid output of 0.
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI), nullptr);
}

TEST_F(data_queries, refusals_send_nothing) {
  // One refused query, with the code it ends with and, where it matters, the exact text that names
  // the cause.
  struct row {
    const char* name;
    command_type command;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    err::value code;
    const char* named;  // what the description names after the code's text, when it names one
  };
  const auto qd = command_type::QUERY_DATA;
  const auto fq = command_type::FN_QUERY_DATA;
  const int dt = LIBKVIT_PARAM_DATA_TYPE;
  const int fdt = LIBKVIT_PARAM_FN_DATA_TYPE;
  // A missing input is named by its id alone, an unknown number by id and value, as in
  // "LIBKVIT_PARAM_DATA_TYPE = 77". The two payment sum rows leave out one input each, which shows
  // that both are required. Tag 65536 is the first number that does not fit 16 bits; cut to them
  // it would become tag 0.
  const row rows[] = {
      {"no data type", qd, {}, err::no_required_param, "LIBKVIT_PARAM_DATA_TYPE"},
      {"ENVD mode", qd, {{dt, LIBKVIT_DT_ENVD_MODE}}, err::not_supported, nullptr},
      {"receipt byte count", qd, {{dt, LIBKVIT_DT_RECEIPT_BYTE_COUNT}}, err::not_supported, nullptr},
      {"MCU", qd, {{dt, LIBKVIT_DT_MCU_INFO}}, err::not_supported, nullptr},
      {"fatal status", qd, {{dt, LIBKVIT_DT_FATAL_STATUS}}, err::not_supported, nullptr},
      {"scripts", qd, {{dt, LIBKVIT_DT_SCRIPTS_INFO}}, err::not_supported, nullptr},
      {"Wi-Fi", qd, {{dt, LIBKVIT_DT_WIFI_INFO}}, err::not_supported, nullptr},
      {"a type no register has", qd, {{dt, 77}}, err::not_supported, "LIBKVIT_PARAM_DATA_TYPE = 77"},
      {"a unit no register has",
       qd,
       {{dt, LIBKVIT_DT_UNIT_VERSION}, {LIBKVIT_PARAM_UNIT_TYPE, 7}},
       err::not_supported,
       "LIBKVIT_PARAM_UNIT_TYPE = 7"},
      {"no unit", qd, {{dt, LIBKVIT_DT_UNIT_VERSION}}, err::no_required_param, "LIBKVIT_PARAM_UNIT_TYPE"},
      {"no picture", qd, {{dt, LIBKVIT_DT_PICTURE_INFO}}, err::no_required_param, "LIBKVIT_PARAM_PICTURE_NUMBER"},
      {"payment sum without the payment type",
       qd,
       {{dt, LIBKVIT_DT_PAYMENT_SUM}, {LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       err::no_required_param,
       "LIBKVIT_PARAM_PAYMENT_TYPE"},
      {"payment sum without the receipt type",
       qd,
       {{dt, LIBKVIT_DT_PAYMENT_SUM}, {LIBKVIT_PARAM_PAYMENT_TYPE, 0}},
       err::no_required_param,
       "LIBKVIT_PARAM_RECEIPT_TYPE"},
      {"step resource without its type",
       qd,
       {{dt, LIBKVIT_DT_STEP_RESOURCE}, {LIBKVIT_PARAM_COUNTER_TYPE, 0}},
       err::no_required_param,
       "LIBKVIT_PARAM_STEP_COUNTER_TYPE"},
      {"shift tax sum without the tax",
       qd,
       {{dt, LIBKVIT_DT_SHIFT_TAX_SUM}, {LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       err::no_required_param,
       "LIBKVIT_PARAM_TAX_TYPE"},
      {"shift tax sum of a tax type the driver does not know",
       qd,
       {{dt, LIBKVIT_DT_SHIFT_TAX_SUM}, {LIBKVIT_PARAM_RECEIPT_TYPE, 1}, {LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_INVALID}},
       err::invalid_tax_type,
       nullptr},
      {"receipt tax sum of tax type 99",
       qd,
       {{dt, LIBKVIT_DT_RECEIPT_TAX_SUM}, {LIBKVIT_PARAM_TAX_TYPE, 99}},
       err::invalid_tax_type,
       nullptr},
      {"power source without its type",
       qd,
       {{dt, LIBKVIT_DT_POWER_SOURCE_STATE}},
       err::no_required_param,
       "LIBKVIT_PARAM_POWER_SOURCE_TYPE"},
      {"font without the font", qd, {{dt, LIBKVIT_DT_FONT_INFO}}, err::no_required_param, "LIBKVIT_PARAM_FONT"},
      {"shift totals without the receipt type",
       qd,
       {{dt, LIBKVIT_DT_SHIFT_TOTALS}},
       err::no_required_param,
       "LIBKVIT_PARAM_RECEIPT_TYPE"},
      {"no FN data type", fq, {}, err::no_required_param, "LIBKVIT_PARAM_FN_DATA_TYPE"},
      {"an FN type no FN has", fq, {{fdt, 23}}, err::not_supported, "LIBKVIT_PARAM_FN_DATA_TYPE = 23"},
      {"another FN type no FN has", fq, {{fdt, 98}}, err::not_supported, "LIBKVIT_PARAM_FN_DATA_TYPE = 98"},
      {"tag value without the tag",
       fq,
       {{fdt, LIBKVIT_FNDT_TAG_VALUE}},
       err::no_required_param,
       "LIBKVIT_PARAM_TAG_NUMBER"},
      {"a tag number beyond 16 bits",
       fq,
       {{fdt, LIBKVIT_FNDT_TAG_VALUE}, {LIBKVIT_PARAM_TAG_NUMBER, 65536}},
       err::invalid_param,
       nullptr},
      {"registration tag without the registration",
       fq,
       {{fdt, LIBKVIT_FNDT_REGISTRATION_TLV}, {LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       err::no_required_param,
       "LIBKVIT_PARAM_REGISTRATION_NUMBER"},
      {"validity days without the date",
       fq,
       {{fdt, LIBKVIT_FNDT_VALIDITY_DAYS}},
       err::no_required_param,
       "LIBKVIT_PARAM_DATE_TIME"},
      {"ticket without the document",
       fq,
       {{fdt, LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER}},
       err::no_required_param,
       "LIBKVIT_PARAM_DOCUMENT_NUMBER"},
      {"document without its number",
       fq,
       {{fdt, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER}},
       err::no_required_param,
       "LIBKVIT_PARAM_DOCUMENT_NUMBER"},
      {"totals without the counters type",
       fq,
       {{fdt, LIBKVIT_FNDT_TOTALS}, {LIBKVIT_PARAM_RECEIPT_TYPE, 1}},
       err::no_required_param,
       "LIBKVIT_PARAM_FN_COUNTERS_TYPE"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    outbox.events.clear();
    // The inputs are not cleared between rows, so the table also relies on a refused query
    // dropping its own. Were the receipt type 1 of one payment sum row still there, the next row
    // would not find it missing.
    for (const auto& [id, value] : r.inputs) set_int(id, value);
    run(r.command);
    EXPECT_EQ(result(), r.code);
    // Rows without a name leave the text of the reply unchecked and compare only the code.
    if (r.named != nullptr) {
      EXPECT_EQ(outbox.last_reply()->text, err::description(r.code).toStdString() + ": " + r.named);
    }
    // The refusal has to come before the first request, so the register does not notice the query
    // at all.
    EXPECT_TRUE(outbox.sent().empty());
  }
}

// A number that goes to the register in one byte is sent as it is up to 255 (254 for a type
// sent as its number plus one), and refused with 13 one past it: cut to its low byte, 257 would
// ask for number 1.
TEST_F(data_queries, a_number_is_sent_whole_up_to_its_byte_and_refused_past_it) {
  struct row {
    const char* name;
    command_type command;
    // Holds the data type and whatever else the query requires, so that the number under test is
    // the only possible cause of a refusal.
    std::vector<std::pair<int, std::uint32_t>> inputs;  // the query's own, beside the number tried
    int number;
    // The highest value that still fits the request byte, after the plus one where the query adds
    // it.
    std::uint32_t at_limit;
    // A value that no longer fits, either the next one or 257, whose low byte 1 would pass for a
    // valid number.
    std::uint32_t past;
    const char* sent;  // the request at the limit
  };
  const auto qd = command_type::QUERY_DATA;
  const auto fq = command_type::FN_QUERY_DATA;
  const int dt = LIBKVIT_PARAM_DATA_TYPE;
  const int fdt = LIBKVIT_PARAM_FN_DATA_TYPE;
  const int rt = LIBKVIT_PARAM_RECEIPT_TYPE;
  // The limit is 255 where the number is sent as it is. Payment types and counter types are sent
  // plus one, so there 254 already gives FF and 255 would need the value 256. The fixed inputs
  // follow the same rule: payment type 3 appears as 04 and counter type 1 as 02, while the step
  // counter type 255 stays FF. The expected requests show in which position the tried number
  // lands.
  const row rows[] = {
      {"picture", qd, {{dt, LIBKVIT_DT_PICTURE_INFO}}, LIBKVIT_PARAM_PICTURE_NUMBER, 255, 256, "90 FF"},
      {"receipt type of a count", qd, {{dt, LIBKVIT_DT_REGISTRATIONS_COUNT}}, rt, 255, 257, "91 06 FF 00"},
      {"receipt type of a payment sum",
       qd,
       {{dt, LIBKVIT_DT_PAYMENT_SUM}, {LIBKVIT_PARAM_PAYMENT_TYPE, 3}},
       rt,
       255,
       256,
       "91 03 FF 04"},
      {"payment type",
       qd,
       {{dt, LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS}, {rt, 2}},
       LIBKVIT_PARAM_PAYMENT_TYPE,
       254,
       255,
       "91 38 02 FF"},
      {"counter type", qd, {{dt, LIBKVIT_DT_CUTTER_RESOURCE}}, LIBKVIT_PARAM_COUNTER_TYPE, 254, 255, "91 21 FF 00"},
      {"step counter type",
       qd,
       {{dt, LIBKVIT_DT_STEP_RESOURCE}, {LIBKVIT_PARAM_COUNTER_TYPE, 1}},
       LIBKVIT_PARAM_STEP_COUNTER_TYPE,
       255,
       256,
       "91 22 02 FF"},
      {"receipt type of a shift's tax sum",
       qd,
       {{dt, LIBKVIT_DT_SHIFT_TAX_SUM}, {LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10}},
       rt,
       255,
       256,
       "91 3C FF 02"},
      {"power source",
       qd,
       {{dt, LIBKVIT_DT_POWER_SOURCE_STATE}},
       LIBKVIT_PARAM_POWER_SOURCE_TYPE,
       255,
       256,
       "91 26 FF 00"},
      {"receipt type of the shift totals", qd, {{dt, LIBKVIT_DT_SHIFT_TOTALS}}, rt, 255, 256, "91 0C FF 00"},
      {"font", qd, {{dt, LIBKVIT_DT_FONT_INFO}}, LIBKVIT_PARAM_FONT, 255, 256, "15 FF"},
      {"registration number",
       fq,
       {{fdt, LIBKVIT_FNDT_REGISTRATION_TLV}, {LIBKVIT_PARAM_TAG_NUMBER, 1018}},
       LIBKVIT_PARAM_REGISTRATION_NUMBER,
       255,
       257,
       "A4 44 00 FF FA 03"},
      {"FN counters type",
       fq,
       {{fdt, LIBKVIT_FNDT_TOTALS}, {rt, 1}},
       LIBKVIT_PARAM_FN_COUNTERS_TYPE,
       255,
       256,
       "A4 38 FF 01"},
      {"receipt type of the FN totals",
       fq,
       {{fdt, LIBKVIT_FNDT_TOTALS}, {LIBKVIT_PARAM_FN_COUNTERS_TYPE, 2}},
       rt,
       255,
       256,
       "A4 38 02 FF"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    outbox.events.clear();
    for (const auto& [id, value] : r.inputs) set_int(id, value);
    set_int(r.number, r.at_limit);
    run(r.command);
    ASSERT_FALSE(outbox.sent().empty());
    // The first request is the one that carries the number, and it must hold the full value FF.
    EXPECT_EQ(outbox.sent().front(), hex(r.sent));
    // The query waits for an answer that this test does not give. The timeout ends it, so that the
    // second half of the row can run on the same engine.
    engine.on_receive_timeout();

    outbox.events.clear();
    // The first run took the inputs with it, so they are set again; otherwise the second run would
    // be refused for a missing parameter and not for the number.
    for (const auto& [id, value] : r.inputs) set_int(id, value);
    set_int(r.number, r.past);
    run(r.command);
    // The code differs from the one for a missing input and the one for an unknown type, so the
    // caller can tell that the number itself was out of range.
    EXPECT_EQ(result(), err::invalid_param);
    EXPECT_TRUE(outbox.sent().empty());
  }
}

}  // namespace
