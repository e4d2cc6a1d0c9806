// The marking family as register bytes: the check request with its TLVs for piece and weighed
// goods and fractional quantities, the refusals before anything is sent, the check's status
// with its TLV walk, accept and decline, the key update, the marking server's status; and the
// utility commands answered from the driver's own tables.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
namespace err = ts::driver::error;

// The using declarations make the inherited protected setters public, because the lambdas in
// check_cases lie outside the class and call them through a reference.
class marking_family : public ts::test::engine_fixture {
 public:
  using engine_fixture::set_bool;
  using engine_fixture::set_double;
  using engine_fixture::set_int;
  using engine_fixture::set_string;

 protected:
  // Gives the three parameters a check cannot do without. A case may then set one of them again,
  // and for these the later value is the one sent.
  void check_of(const std::string& code, int status) {
    set_string(LIBKVIT_PARAM_MARKING_CODE, code);
    set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, static_cast<std::uint32_t>(status));
    set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
  }
  std::string text_of(int id) const {
    const auto* p = output(id);
    return p != nullptr ? p->to_string().toStdString() : std::string("<none>");
  }
};

// 2003 and 2102 as one-byte TLVs: the status 1 and the mode 0.
const std::string piece_tlvs = " D3 07 01 00 01 36 08 01 00 00";

struct check_case {
  const char* name;
  // A plain function pointer, which the lambdas convert to because they capture nothing.
  void (*prepare)(marking_family&);
  err::value expected;
  const char* request;  // when accepted
};

// A request is 55 40, a flags byte, a type byte if a type was given, the code's length, the code
// and then the TLVs. Giving a type turns the flags from 01 into 05 and inserts the type byte 00.
// Tag 2003 (0x07D3) holds the status and 2102 (0x0836) the processing mode.
const check_case check_cases[] = {
    {"auto_type_piece", [](marking_family& f) { f.set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO); },
     err::ok, "55 40 05 00 03 41 42 43 D3 07 01 00 01 36 08 01 00 00"},
    {"no_type_no_type_byte", [](marking_family&) {}, err::ok, "55 40 01 03 41 42 43 D3 07 01 00 01 36 08 01 00 00"},
    {"flags_of_wait_and_send",
     [](marking_family& f) {
       // With the wait off and sending off, the flags byte changes from the default 01 to 02.
       f.set_bool(LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, false);
       f.set_bool(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, true);
     },
     err::ok, "55 40 02 03 41 42 43 D3 07 01 00 01 36 08 01 00 00"},
    {"weighed_quantity_and_unit",
     [](marking_family& f) {
       // Replaces the status 1 set by check_of, so 2003 carries 2. This status brings in the
       // quantity and the unit, which the piece cases do not send.
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       // 0.75 goes out in tag 1023 (0x03FF) as 03 EE 02: three decimals, then 0x02EE = 750. The
       // unit follows in 2108 (0x083C).
       f.set_double(LIBKVIT_PARAM_QUANTITY, 0.75);
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
     },
     err::ok, "55 40 01 03 41 42 43 D3 07 01 00 02 36 08 01 00 00 FF 03 03 00 03 EE 02 3C 08 01 00 0B"},
    {"fractional_quantity_in_hundredths",
     [](marking_family& f) {
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_RETURN);
       f.set_double(LIBKVIT_PARAM_QUANTITY, 1);
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
       // The fraction becomes block 1291 (0x050B) with the text "1/3" in 1292 and both parts times
       // one hundred: 0x64 = 100 and 0x012C = 300. The inner TLVs take 7 + 5 + 6 bytes, hence the
       // length 0x12 = 18.
       f.set_string(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/3");
     },
     err::ok,
     "55 40 01 03 41 42 43 D3 07 01 00 04 36 08 01 00 00 FF 03 03 00 03 E8 03 3C 08 01 00 00 "
     "0B 05 12 00 0C 05 03 00 31 2F 33 0D 05 01 00 64 0E 05 02 00 2C 01"},
    {"fraction_of_another_unit_is_not_sent",
     [](marking_family& f) {
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       f.set_double(LIBKVIT_PARAM_QUANTITY, 2);
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
       // The unit is not the piece, so this text is neither sent nor checked; for pieces such a
       // fraction would be refused.
       f.set_string(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "bad");
     },
     err::ok, "55 40 01 03 41 42 43 D3 07 01 00 02 36 08 01 00 00 FF 03 03 00 03 D0 07 3C 08 01 00 0B"},
    {"weighed_without_quantity",
     [](marking_family& f) {
       // A missing quantity is reported as an invalid quantity, whereas a missing unit, in the
       // next case, is reported as a missing parameter.
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
     },
     err::invalid_quantity, nullptr},
    {"weighed_without_unit",
     [](marking_family& f) {
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       f.set_double(LIBKVIT_PARAM_QUANTITY, 1);
     },
     err::no_required_param, nullptr},
    {"negative_quantity",
     [](marking_family& f) {
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       f.set_double(LIBKVIT_PARAM_QUANTITY, -1);
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
     },
     err::invalid_quantity, nullptr},
    {"infinite_quantity",
     [](marking_family& f) {
       f.set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_DRY_FOR_SALE);
       // Infinity has no integer form, and converting it to one is undefined in C++, so it must be
       // refused before the quantity is scaled.
       f.set_double(LIBKVIT_PARAM_QUANTITY, std::numeric_limits<double>::infinity());
       f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
     },
     err::invalid_quantity, nullptr},
    {"empty_code", [](marking_family& f) { f.set_string(LIBKVIT_PARAM_MARKING_CODE, ""); }, err::ok,
     "55 40 01 00 D3 07 01 00 01 36 08 01 00 00"},
};

TEST_F(marking_family, the_check_request_carries_the_code_and_its_tlvs) {
  for (const check_case& c : check_cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    // Runs before prepare so that a case can override it, as the empty code does with "ABC".
    check_of("ABC", 1);
    c.prepare(*this);
    run(command_type::BEGIN_MARKING_CODE_VALIDATION);
    // A refused command awaits nothing, so the answer below would fail for it.
    if (!sent_only(c.request, c.expected)) continue;
    // After the two leading bytes come the check result 0F and the offline error 00, read back as
    // separate outputs.
    answer("00 00 0F 00");
    EXPECT_EQ(result(), err::ok);
    EXPECT_EQ(output(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT)->to_int(), 0x0Fu);
    EXPECT_EQ(output(LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR)->to_int(), 0u);
  }
}

TEST_F(marking_family, fractions_other_than_n_over_d_below_one_end_with_17) {
  // 10^17 in hundredths is 10^19, beyond a signed 64-bit number. "3/3" is exactly one and so not
  // below it. Spaces, signs and decimals are not skipped or rounded, and a fraction given as an
  // empty string is wrong, not absent.
  for (const char* fraction :
       {"1/100000000000000000", "3/3", "4/3", "0/3", "1/0", "1/", "/3", "1/3/4", "-1/3", "1.5/3", " 1/3", "1/3 ", ""}) {
    SCOPED_TRACE(fraction);
    outbox.events.clear();
    check_of("ABC", LIBKVIT_MES_DRY_FOR_SALE);
    set_double(LIBKVIT_PARAM_QUANTITY, 1);
    set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
    set_string(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, fraction);
    run(command_type::BEGIN_MARKING_CODE_VALIDATION);
    EXPECT_EQ(result(), err::invalid_quantity);
    EXPECT_TRUE(outbox.sent().empty());
  }
  check_of("ABC", LIBKVIT_MES_DRY_FOR_SALE);
  // The fraction 1/2 is valid by itself; here the quantity 0.5 causes the refusal.
  set_double(LIBKVIT_PARAM_QUANTITY, 0.5);
  set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
  set_string(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/2");
  run(command_type::BEGIN_MARKING_CODE_VALIDATION);
  EXPECT_EQ(result(), err::invalid_quantity) << "a fraction is of the quantity 1";
}

TEST_F(marking_family, the_code_length_fits_one_byte_and_every_parameter_is_required) {
  check_of(std::string(255, 'A'), 1);
  run(command_type::BEGIN_MARKING_CODE_VALIDATION);
  ASSERT_EQ(outbox.sent().size(), 1u);
  // Index 3 is the length byte because no type is given: 55, 40, flags, length.
  EXPECT_EQ(outbox.sent()[0][3], 0xFF);
  // Ends the accepted check, so the next command does not start while this one is still waiting.
  answer("00 00 00 00");

  outbox.events.clear();
  check_of(std::string(256, 'A'), 1);
  run(command_type::BEGIN_MARKING_CODE_VALIDATION);
  EXPECT_EQ(result(), err::invalid_param);
  std::string cyrillic;
  // Two UTF-8 bytes per character, so 128 characters reach 256 bytes. A limit that counted
  // characters would let this code through.
  for (int i = 0; i < 128; ++i) cyrillic += "\xD0\x96";  // 128 characters, 256 bytes
  check_of(cyrillic, 1);
  run(command_type::BEGIN_MARKING_CODE_VALIDATION);
  EXPECT_EQ(result(), err::invalid_param) << "the length counts bytes";

  // Each round gives two of the three parameters. Those of the round before must be gone by then,
  // or the missing one would be found.
  for (int missing :
       {LIBKVIT_PARAM_MARKING_CODE, LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_PARAM_MARKING_PROCESSING_MODE}) {
    for (int id :
         {LIBKVIT_PARAM_MARKING_CODE, LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_PARAM_MARKING_PROCESSING_MODE})
      if (id != missing) set_int(id, 1);
    run(command_type::BEGIN_MARKING_CODE_VALIDATION);
    EXPECT_EQ(result(), err::no_required_param) << missing;
  }
  // The events were cleared after the accepted code, so this covers all the refusals above, not
  // just the last.
  EXPECT_TRUE(outbox.sent().empty());
}

TEST_F(marking_family, the_status_reports_progress_and_walks_the_answers_tlvs) {
  struct row {
    const char* answer;
    err::value expected;
    // Checked even where the command fails: the error byte is an output before the state byte
    // decides the result, as in 05 with state 00, which gives 5 and invalid_state.
    std::int64_t online_error;
    const char* ready;  // "1", "0" or "<none>"
    const char* description;
    const char* tlv_list;
  };
  // After two leading bytes come the error and the state. State 02 reads as ready, 01 as not
  // ready, 03 gives no ready output, and 00 is an invalid state. TLVs start at the eighth byte: D4
  // 07 is 2004 and 35 08 is 2101. In the row where 2101 claims 5 bytes but one follows, the result
  // is unknown while 2004 stays listed. The last row ends before its fixed part does.
  const row rows[] = {
      {"00 00 63 02 05 00 01", err::ok, LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED, "1", "Истёк таймаут проверки КМ", ""},
      {"00 00 06 01 00 00 00", err::ok, 6, "0", "Неверное значение параметра", ""},
      {"00 00 00 02 0F 00 01 D4 07 01 00 0F 35 08 01 00 41", err::ok, 0, "1", "Ошибок нет", "2004;2101"},
      {"00 00 04 03 00 00 00", err::ok, 4, "<none>", "Неверный номер ФН", ""},
      {"00 00 00 00 00 00 00", err::invalid_state, 0, "<none>", "<none>", "<none>"},
      {"00 00 05 00", err::invalid_state, 5, "<none>", "<none>", "<none>"},
      {"00 00 00 02 0F 00 01 D4 07 01 00 0F 35 08 05 00 01", err::unknown, 0, "1", "Ошибок нет", "2004"},
      {"00 00 00 02 0F 00", err::unknown, 0, "<none>", "<none>", "<none>"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.answer);
    outbox.events.clear();
    run(command_type::GET_MARKING_CODE_VALIDATION_STATUS);
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex("55 41"));
    answer(c.answer);
    EXPECT_EQ(result(), c.expected);
    EXPECT_EQ(output(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR)->to_int64(), c.online_error);
    EXPECT_EQ(text_of(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY), c.ready);
    EXPECT_EQ(text_of(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION), c.description);
    EXPECT_EQ(text_of(LIBKVIT_PARAM_TLV_LIST), c.tlv_list);
  }
}

TEST_F(marking_family, the_answer_commands_and_the_server_queries) {
  struct row {
    command_type command;
    const char* request;
    const char* answer;
    // One output per command is enough here; the other values of the server status are checked
    // after the loop.
    int output;  // 0: none
    const char* value;
  };
  const row rows[] = {
      {command_type::ACCEPT_MARKING_CODE, "A4 B2 01", "00 00 0F", LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT,
       "15"},
      {command_type::DECLINE_MARKING_CODE, "A4 B2 00", "00 00", 0, nullptr},
      {command_type::CANCEL_MARKING_CODE_VALIDATION, "55 44", "00 00", 0, nullptr},
      {command_type::CLEAR_MARKING_CODE_VALIDATION_RESULT, "A4 B3", "00 00", 0, nullptr},
      {command_type::PING_MARKING_SERVER, "55 45", "00 00", 0, nullptr},
      {command_type::GET_MARKING_SERVER_STATUS, "55 46", "00 00 01 0B 00 E8 03 00 00",
       LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION, "Не поддерживается в данной версии(драйвера или ККТ)"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.request);
    outbox.events.clear();
    run(c.command);
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex(c.request));
    answer(c.answer);
    EXPECT_EQ(result(), err::ok);
    if (c.output != 0) {
      EXPECT_EQ(text_of(c.output), c.value);
    }
  }
  // These read the outputs of the last row, so GET_MARKING_SERVER_STATUS has to stay at the end of
  // the table. Its answer is ready 01, error 0B 00 = 11 and time E8 03 00 00 = 1000.
  EXPECT_EQ(text_of(LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY), "1");
  EXPECT_EQ(output(LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE)->to_int(), 11u);
  EXPECT_EQ(output(LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME)->to_int(), 1000u);

  // No answer is given for this command, so its output has to come without a reply from the
  // register.
  run(command_type::CHECK_MARKING_CODE_VALIDATION_READY);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(text_of(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY), "1");

  outbox.events.clear();
  run(command_type::GET_MARKING_SERVER_STATUS);
  // Stops after one byte of the two-byte error number.
  answer("00 00 01 0B");
  EXPECT_EQ(result(), err::unknown) << "a status cut short";
}

TEST_F(marking_family, the_key_update_polls_until_done_and_reports_a_failure) {
  run(command_type::UPDATE_FNM_KEYS);
  answer("00 00");
  // 0x30 means the update is still going on, so the engine polls again: one 55 D0 and two 55 D1
  // make the three requests. 00 ends it with success, and 07 in the second run ends it with an
  // error.
  answer("00 00 30");
  ASSERT_EQ(outbox.sent().size(), 3u);
  EXPECT_EQ(outbox.sent()[0], hex("55 D0"));
  EXPECT_EQ(outbox.sent()[2], hex("55 D1"));
  answer("00 00 00");
  EXPECT_EQ(result(), err::ok);

  run(command_type::UPDATE_FNM_KEYS);
  answer("00 00");
  answer("00 00 07");
  EXPECT_EQ(result(), err::update_keys_service);
}

TEST_F(marking_family, form_tlv_joins_the_callers_tags_in_tag_order) {
  set_string(1008, "a@b");
  set_double(1023, 1.5);
  // A repeated tag is kept, not replaced. Both values of 1008 come first in the order they were
  // given, although 1023 was set between them.
  set_string(1008, "c");
  set_int(1212, 1);
  run(command_type::UTIL_FORM_TLV);
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(outbox.sent().empty());
  // 1.5 is written as 01 0F, one decimal and 15, with no more decimals than it needs; the marking
  // check sends its quantities with three.
  EXPECT_EQ(output(LIBKVIT_PARAM_TAG_VALUE)->to_bytearray(),
            hex("F0 03 03 00 61 40 62 F0 03 01 00 63 FF 03 02 00 01 0F BC 04 01 00 01"));

  // The tags of the first run are used up. No tags at all is a success with an empty value, and
  // the output still exists.
  run(command_type::UTIL_FORM_TLV);
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(output(LIBKVIT_PARAM_TAG_VALUE)->to_bytearray().empty());

  // A value whose length does not fit the TLV's two bytes is refused, not cut.
  set_bytes(1162, std::vector<std::uint8_t>(65535, 0x31));
  run(command_type::UTIL_FORM_TLV);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(output(LIBKVIT_PARAM_TAG_VALUE)->to_bytearray().size(), 4u + 65535u);
  set_bytes(1162, std::vector<std::uint8_t>(65536, 0x31));
  run(command_type::UTIL_FORM_TLV);
  EXPECT_EQ(result(), err::invalid_param);
}

TEST_F(marking_family, tag_info_and_mapping_answer_from_the_tables) {
  set_int(LIBKVIT_PARAM_TAG_NUMBER, 1008);
  run(command_type::UTIL_TAG_INFO);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(text_of(LIBKVIT_PARAM_TAG_NAME), "Телефон или электронный адрес покупателя");
  EXPECT_EQ(output(LIBKVIT_PARAM_TAG_TYPE)->to_int(), 1u);
  EXPECT_EQ(text_of(LIBKVIT_PARAM_TAG_IS_COMPLEX), "0");

  // A number the table does not know is no error: the number itself serves as the name.
  set_int(LIBKVIT_PARAM_TAG_NUMBER, 65000);
  run(command_type::UTIL_TAG_INFO);
  EXPECT_EQ(text_of(LIBKVIT_PARAM_TAG_NAME), "65000");

  struct row {
    const char* key;  // nullptr: not set
    err::value expected;
    const char* value;
  };
  // The j delimiter is needed where a text contains a closing parenthesis followed by a quote,
  // which would end a plain raw string. "port" shows that keys are case-sensitive and that an
  // unknown key succeeds with an empty list.
  const row rows[] = {
      {"StopBits", err::ok, R"([{"description":"1 бит","key":"0"},{"description":"2 бита","key":"2"}])"},
      {"Model", err::ok,
       R"j([{"description":"Автоматически (ЛИРАК)","key":"500"},{"description":"ЛИРАК-03-Ф","key":"93"}])j"},
      {"OfdChannel", err::ok, R"([{"description":"Нет","key":"0"},{"description":"Автоматически","key":"2"}])"},
      {"1COnlyModels", err::ok,
       R"j([{"description":"Автоматически (ЛИРАК)","key":"500"},{"description":"ЛИРАК-03-Ф","key":"93"}])j"},
      {"Port", err::ok, R"j([{"description":"COM / VCOM","key":"0"},{"description":"TCP/IP","key":"2"}])j"},
      {"BaudRate", err::ok,
       R"j([{"description":"1200 бод","key":"1200"},{"description":"2400 бод","key":"2400"},)j"
       R"j({"description":"4800 бод","key":"4800"},{"description":"9600 бод","key":"9600"},)j"
       R"j({"description":"19200 бод","key":"19200"},{"description":"38400 бод","key":"38400"},)j"
       R"j({"description":"57600 бод","key":"57600"},{"description":"115200 бод","key":"115200"},)j"
       R"j({"description":"230400 бод","key":"230400"},{"description":"460800 бод","key":"460800"},)j"
       R"j({"description":"921600 бод","key":"921600"}])j"},
      {"UsbDevicePath", err::ok, R"j([{"description":"Автоматически","key":"auto"}])j"},
      {"port", err::ok, "[]"},
      {nullptr, err::no_required_param, "<none>"},
  };
  for (const row& c : rows) {
    if (c.key != nullptr) set_string(LIBKVIT_PARAM_MAPPING_KEY, c.key);
    run(command_type::UTIL_MAPPING);
    EXPECT_EQ(result(), c.expected);
    EXPECT_EQ(text_of(LIBKVIT_PARAM_MAPPING_VALUE), c.value);
  }
  set_string(LIBKVIT_PARAM_MAPPING_KEY, "ComFile");
  run(command_type::UTIL_MAPPING);
  const std::string com = text_of(LIBKVIT_PARAM_MAPPING_VALUE);
  // rfind with position 0 can match at the start only, so this is a prefix test. Together with the
  // closing bracket after COM256 it checks both ends of the list without spelling it all out.
  EXPECT_EQ(com.rfind(R"j([{"description":"COM1","key":"1"},{"description":"COM2","key":"2"},)j", 0), 0u);
  EXPECT_NE(com.find(R"j({"description":"COM256","key":"256"}])j"), std::string::npos);

  // The unset case comes first and shows that 65000 from above is not remembered. 70000 is refused
  // because it does not fit the two bytes of a tag, unlike 65000, which is merely unknown.
  for (bool set : {false, true}) {
    if (set) set_int(LIBKVIT_PARAM_TAG_NUMBER, 70000);
    run(command_type::UTIL_TAG_INFO);
    EXPECT_EQ(result(), set ? err::invalid_param : err::no_required_param);
  }
  // The events are never cleared in this test, so this holds for all its commands: they are
  // answered without the register.
  EXPECT_TRUE(outbox.sent().empty());
}

}  // namespace
