// The settings family as register bytes: a setting written by its number in every storage
// class and format (values that do not fit refused before anything is sent), read back and
// decoded, a cell read and written by its address and field type, and no secret in the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"
#include "tessel.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::ofd_type;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;

// Fixture for the settings tests: a case sets its inputs, runs a command, plays the register's
// answers, then checks the result, the output parameters or the log. A run uses up its inputs, so
// loops set them again for each row, while the outbox keeps its events until a row clears them.
class setting_family : public ts::test::engine_fixture {
 public:
  // The tables of cases below set inputs through a reference to the fixture.
  using engine_fixture::set_bytes;
  using engine_fixture::set_int;
  using engine_fixture::set_string;

  // Gives the four inputs that address a cell and type its value. Nothing is range-checked here,
  // so a table of 256 or a row of 65536 gets through to the command, which has to refuse it.
  void cell(int table, int row, int field, int type) {
    set_int(LIBKVIT_PARAM_TABLE, static_cast<std::uint32_t>(table));
    set_int(LIBKVIT_PARAM_ROW, static_cast<std::uint32_t>(row));
    set_int(LIBKVIT_PARAM_FIELD, static_cast<std::uint32_t>(field));
    set_int(LIBKVIT_PARAM_FIELD_TYPE, static_cast<std::uint32_t>(type));
  }
};

struct write_case {
  const char* name;
  int setting;
  bool text;  // the value as a string parameter, else as an integer
  // Kept as text in both forms; the test turns it into a number when `text` is false.
  const char* value;
  err::value expected;
  // nullptr in the rows that must be refused.
  const char* request;  // the write when accepted
};

// A cashier's name fills 48 bytes at most.
const std::string name_of_48(48, 'A');
const std::string name_of_49(49, 'A');
// The expected write: command 50, table 3, row 1 in two bytes, field 2, then 48 times the byte 41
// for 'A'.
const std::string name_of_48_written = [] {
  std::string request = "50 03 00 01 02";
  for (int i = 0; i < 48; ++i) request += " 41";
  return request;
}();
const std::string name_of_49_written = name_of_48_written + " 41";

// An accepted write is 50, the table, the row in two bytes, the field and the value. Setting 23
// with 36 gives 50 02 00 01 37 36: table 2, row 1, field 55, one BCD byte. Binary values go high
// byte first, so 7777 is 1E 61. A picture reference becomes 0A, the picture in one byte and the
// line in two: 1,200 gives 0A 01 00 C8. The name rows keep c_str() pointers, so the strings above
// must be defined before this table and never change.
const write_case write_cases[] = {
    {"bcd_integer", 23, false, "36", err::ok, "50 02 00 01 37 36"},
    {"bcd_integer_of_two_bytes", 74, false, "5005", err::ok, "50 02 00 01 5B 50 05"},
    {"binary_byte", 0, false, "5", err::ok, "50 02 00 01 01 05"},
    {"binary_big_endian", 274, false, "7777", err::ok, "50 13 00 01 02 1E 61"},
    {"binary_of_four_bytes", 309, false, "65538", err::ok, "50 02 00 01 80 00 01 00 02"},
    {"integer_as_decimal_text", 274, true, "7777", err::ok, "50 13 00 01 02 1E 61"},
    {"dotted_address", 71, true, "192.168.0.10", err::ok, "50 02 00 01 58 C0 A8 00 0A"},
    {"bcd_text", 11, true, "1234", err::ok, "50 02 00 01 17 12 34"},
    {"plain_text", 273, true, "127.0.0.1", err::ok, "50 13 00 01 01 31 32 37 2E 30 2E 30 2E 31"},
    {"cliche_picture_reference", 184, true,
     "\xC2\xB6"
     "1,200\xC2\xB6",
     err::ok, "50 06 00 01 01 0A 01 00 C8"},
    {"cliche_picture_reference_with_blanks", 185, true,
     " \xC2\xB6"
     "255,9999\xC2\xB6  ",
     err::ok, "50 06 00 02 01 0A FF 27 0F"},
    {"cliche_guillemet_as_tab", 184, true,
     "A\xC2\xBB"
     "B",
     err::ok, "50 06 00 01 01 41 09 42"},
    {"cliche_reference_inside_text_is_text", 184, true,
     "x\xC2\xB6"
     "1,200\xC2\xB6",
     err::ok, "50 06 00 01 01 78 20 31 2C 32 30 30 20"},
    {"text_of_its_width", 122, true, name_of_48.c_str(), err::ok, name_of_48_written.c_str()},
    // The register, not the driver, refuses a text longer than its field.
    {"text_wider_than_its_field", 122, true, name_of_49.c_str(), err::ok, name_of_49_written.c_str()},
    // No picture has such a number: the line is text, the pilcrows spaces.
    {"cliche_picture_above_255_is_text", 184, true,
     "\xC2\xB6"
     "256,1\xC2\xB6",
     err::ok, "50 06 00 01 01 20 32 35 36 2C 31 20"},
    {"cliche_picture_zero_is_text", 184, true,
     "\xC2\xB6"
     "0,1\xC2\xB6",
     err::ok, "50 06 00 01 01 20 30 2C 31 20"},
    {"cliche_picture_with_a_leading_zero_is_text", 184, true,
     "\xC2\xB6"
     "07,1\xC2\xB6",
     err::ok, "50 06 00 01 01 20 30 37 2C 31 20"},
    {"cliche_picture_106", 184, true,
     "\xC2\xB6"
     "106,0\xC2\xB6",
     err::ok, "50 06 00 01 01 0A 6A 00 00"},
    {"bcd_integer_too_wide", 23, false, "100", err::invalid_param, nullptr},
    {"binary_byte_too_wide", 0, false, "256", err::invalid_param, nullptr},
    {"binary_word_too_wide", 274, false, "65536", err::invalid_param, nullptr},
    {"negative_integer", 274, true, "-1", err::invalid_param, nullptr},
    {"fractional_integer", 274, true, "2.5", err::invalid_param, nullptr},
    {"integer_text_no_number", 274, true, "12a", err::invalid_param, nullptr},
    {"bcd_text_no_number", 11, true, "12a", err::invalid_param, nullptr},
    {"bcd_text_too_wide", 11, true, "12345", err::invalid_param, nullptr},
    {"address_of_three_parts", 71, true, "192.168.0", err::invalid_param, nullptr},
    {"address_part_above_255", 71, true, "999.1.1.1", err::invalid_param, nullptr},
    {"address_inside_text", 71, true, "x1.2.3.4.5", err::invalid_param, nullptr},
    {"unknown_setting", 1, false, "1", err::not_supported, nullptr},
    {"setting_number_above_16_bits", 65536 + 23, false, "1", err::not_supported, nullptr},
};

// All rows run on one fixture. Without the clear, a request from an earlier row would be taken for
// one of this row.
TEST_F(setting_family, a_setting_is_written_in_its_cells_format_or_refused_before_anything_is_sent) {
  for (const write_case& c : write_cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_SETTING_ID, static_cast<std::uint32_t>(c.setting));
    // Negative, fractional and malformed values are in the table as text, since the unsigned
    // integer input could not carry them.
    if (c.text)
      set_string(LIBKVIT_PARAM_SETTING_VALUE, c.value);
    else
      set_int(LIBKVIT_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(std::stoul(c.value)));
    run(command_type::WRITE_DEVICE_SETTING);
    // A refused row has no request waiting for an answer, so the loop goes on to the next one.
    if (!sent_only(c.request, c.expected)) continue;
    answer("00 00");
    EXPECT_EQ(result(), err::ok);
  }
}

// The first run lacks the value. The second has the value but no longer the number, because the
// failed run has used it up, so both end with the same error and nothing is sent.
TEST_F(setting_family, missing_parameters_end_the_write_with_8) {
  set_int(LIBKVIT_PARAM_SETTING_ID, 23);
  run(command_type::WRITE_DEVICE_SETTING);
  EXPECT_EQ(result(), err::no_required_param);
  set_int(LIBKVIT_PARAM_SETTING_VALUE, 36);
  run(command_type::WRITE_DEVICE_SETTING);
  EXPECT_EQ(result(), err::no_required_param);
  EXPECT_TRUE(outbox.sent().empty());
}

// Setting 276 has a second effect besides its cell: the channel number also goes to the OFD actor.
// Both the order and the write are checked while the register has not answered yet, so neither may
// wait for the reply.
TEST_F(setting_family, the_ofd_channel_reaches_the_ofd_actor_before_the_register_is_written) {
  set_int(LIBKVIT_PARAM_SETTING_ID, 276);
  set_int(LIBKVIT_PARAM_SETTING_VALUE, 2);
  run(command_type::WRITE_DEVICE_SETTING);
  const auto orders = outbox.of(outbox_event::ofd_order);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].ofd, ofd_type::start);
  // The order carries the channel as a serialized protobuf message, so it is parsed rather than
  // compared as text.
  ts::protobuf::uint32_value channel;
  ASSERT_TRUE(channel.ParseFromString(orders[0].text));
  EXPECT_EQ(channel.value(), 2u);
  ASSERT_EQ(outbox.sent().size(), 1u);
  EXPECT_EQ(outbox.sent()[0], hex("50 13 00 01 04 02"));
  answer("00 00");
  EXPECT_EQ(result(), err::ok);
}

// A flag is one bit of a byte, so the driver reads the cell first and writes the whole byte back
// with that bit changed. Each run therefore needs two answers: the present byte, then the reply to
// the write.
TEST_F(setting_family, a_flag_is_set_in_its_cells_present_byte) {
  struct row {
    int setting;
    bool value;
    const char* present;
    const char* write;
  };
  // Settings 5 and 3 are bits of the same field, 0x12. Setting 5 is bit 3: switched on over 01 it
  // gives 09, which keeps the bit of setting 3, and switched off over FF it gives F7. Setting 56
  // turns its bit round, so true writes 00 and false writes 01.
  const row rows[] = {
      {5, true, "00 00 01", "50 02 00 01 12 09"},   {5, false, "00 00 FF", "50 02 00 01 12 F7"},
      {3, true, "00 00 00", "50 02 00 01 12 01"},   {56, true, "00 00 00", "50 02 00 01 73 00"},  // kept inverted
      {56, false, "00 00 00", "50 02 00 01 73 01"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.setting);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_SETTING_ID, static_cast<std::uint32_t>(c.setting));
    set_bool(LIBKVIT_PARAM_SETTING_VALUE, c.value);
    run(command_type::WRITE_DEVICE_SETTING);
    answer(c.present);
    answer("00 00");
    EXPECT_EQ(result(), err::ok);
    const auto sent = outbox.sent();
    ASSERT_EQ(sent.size(), 2u);
    // The read goes to the address of the write. The first 14 characters are its five leading
    // bytes, "50 02 00 01 12", and 46 in place of 50 makes them a read request.
    EXPECT_EQ(sent[0], hex(std::string(c.write).substr(0, 14).replace(0, 2, "46")));
    EXPECT_EQ(sent[1], hex(c.write));
  }
}

struct read_case {
  const char* name;
  int setting;
  const char* answer;  // nullptr: nothing is sent
  err::value expected;
  // nullptr when the command must leave no value at all.
  const char* value;  // the value read back as text
};

const read_case read_cases[] = {
    {"bcd_integer", 23, "00 00 36", err::ok, "36"},
    {"ofd_channel", 276, "00 00 02", err::ok, "2"},
    {"cliche_picture", 184, "00 00 FD 01 00 C8", err::ok,
     "\xC2\xB6"
     "1,200\xC2\xB6"},
    {"address", 71, "00 00 7F 00 00 01", err::ok, "127.0.0.1"},
    {"value_too_short", 274, "00 00 1E", err::not_supported, nullptr},
    {"not_readable", 2, nullptr, err::not_supported, nullptr},
    {"unknown", 1, nullptr, err::not_supported, nullptr},
};

TEST_F(setting_family, a_setting_is_read_from_its_address_and_decoded) {
  for (const read_case& c : read_cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_SETTING_ID, static_cast<std::uint32_t>(c.setting));
    run(command_type::READ_DEVICE_SETTING);
    if (c.answer == nullptr) {
      EXPECT_TRUE(outbox.sent().empty());
    } else {
      ASSERT_EQ(outbox.sent().size(), 1u);
      // Only the command byte is compared here; the flag and cell tests compare whole read
      // requests.
      EXPECT_EQ(outbox.sent()[0][0], 0x46);
      answer(c.answer);
    }
    EXPECT_EQ(result(), c.expected);
    const auto* value = output(LIBKVIT_PARAM_SETTING_VALUE);
    // The row before a failing one may have produced a value, so this also shows that an old
    // output does not survive into the next command.
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->to_string(), QString::fromUtf8(c.value));
    }
  }
  // The last row's number is used up. A read without a number gives not_supported, whereas a write
  // without one gives no_required_param.
  run(command_type::READ_DEVICE_SETTING);
  EXPECT_EQ(result(), err::not_supported) << "without a setting number";
}

TEST_F(setting_family, a_cell_is_read_by_its_field_type) {
  struct row {
    int type;
    const char* answer;
    const char* value;  // as text; bytes as hex
  };
  // The type alone decides how the bytes are decoded: 12 34 as BCD is "1234", 1E 61 as binary is
  // 7777, high byte first. The null-terminated string stops at its 00, so the 42 behind it is
  // dropped.
  const row rows[] = {
      {LIBKVIT_FT_BCD, "00 00 12 34", "1234"},         {LIBKVIT_FT_BIN, "00 00 1E 61", "7777"},
      {LIBKVIT_FT_STRING, "00 00 41 42", "AB"},        {LIBKVIT_FT_STRING_NULL_TERM, "00 00 41 00 42", "A"},
      {LIBKVIT_FT_BYTE_ARRAY, "00 00 01 FF", "01 FF"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.type);
    outbox.events.clear();
    cell(2, 1, 55, c.type);
    run(command_type::READ_DEVICE_SETTING_RAW);
    ASSERT_EQ(outbox.sent().size(), 1u);
    // The same request in all rows, table 2, row 1, field 55 (0x37): the field type is not sent to
    // the register.
    EXPECT_EQ(outbox.sent()[0], hex("46 02 00 01 37"));
    answer(c.answer);
    EXPECT_EQ(result(), err::ok);
    const auto* value = output(LIBKVIT_PARAM_FIELD_VALUE);
    ASSERT_NE(value, nullptr);
    if (c.type == LIBKVIT_FT_BYTE_ARRAY)
      EXPECT_EQ(value->to_bytearray(), hex(c.value));
    else
      EXPECT_EQ(value->to_string(), QString::fromUtf8(c.value));
  }
}

// A field type says nothing about the cell's width. For numbers the driver reads the cell first
// and takes the width from the length of the answer; strings and byte arrays are written at once,
// as long as they are.
TEST_F(setting_family, a_cell_is_written_by_its_field_type_numbers_in_the_cells_width) {
  struct row {
    int type;
    bool text;
    const char* value;
    const char* present;  // the cell read first, for numbers
    err::value expected;
    const char* write;
  };
  // An answer of 00 00 00 00 is two leading bytes and a two-byte cell, so 7777 becomes 1E 61 and
  // 70000 does not fit. With one byte of BCD, 36 fits and 100 does not. The null-terminated string
  // gets a 00 at its end.
  const row rows[] = {
      {LIBKVIT_FT_STRING, true, "AB", nullptr, err::ok, "50 02 00 01 37 41 42"},
      {LIBKVIT_FT_STRING_NULL_TERM, true, "AB", nullptr, err::ok, "50 02 00 01 37 41 42 00"},
      {LIBKVIT_FT_BYTE_ARRAY, false, "01 FF", nullptr, err::ok, "50 02 00 01 37 01 FF"},
      {LIBKVIT_FT_BIN, true, "7777", "00 00 00 00", err::ok, "50 02 00 01 37 1E 61"},
      {LIBKVIT_FT_BCD, true, "36", "00 00 00", err::ok, "50 02 00 01 37 36"},
      {LIBKVIT_FT_BIN, true, "70000", "00 00 00 00", err::invalid_param, nullptr},
      {LIBKVIT_FT_BCD, true, "100", "00 00 00", err::invalid_param, nullptr},
      {LIBKVIT_FT_BIN, true, "x", "00 00 00 00", err::invalid_param, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.value);
    outbox.events.clear();
    cell(2, 1, 55, c.type);
    if (c.text)
      set_string(LIBKVIT_PARAM_FIELD_VALUE, c.value);
    else
      set_bytes(LIBKVIT_PARAM_FIELD_VALUE, hex(c.value));
    run(command_type::WRITE_DEVICE_SETTING_RAW);
    if (c.present != nullptr) {
      ASSERT_FALSE(outbox.sent().empty());
      EXPECT_EQ(outbox.sent()[0], hex("46 02 00 01 37"));
      answer(c.present);
    }
    if (c.write != nullptr) {
      EXPECT_EQ(outbox.sent().back(), hex(c.write));
      answer("00 00");
    } else {
      // The one request is the read for the width; the refusal comes after it.
      EXPECT_EQ(outbox.sent().size(), 1u) << "nothing written";
    }
    EXPECT_EQ(result(), c.expected);
  }
}

TEST_F(setting_family, cell_commands_refuse_missing_and_unknown_parameters) {
  struct row {
    // A plain function pointer, so the lambdas below cannot capture anything and get the fixture
    // as an argument.
    void (*prepare)(setting_family&);
    command_type command;
    err::value expected;
  };
  // The first row lacks the rest of the address, the second the value. Type 5 is unknown. A
  // request has one byte for the table and two for the row, so 256 and 65536 cannot be sent.
  const row rows[] = {
      {[](setting_family& f) { f.set_int(LIBKVIT_PARAM_TABLE, 2); }, command_type::READ_DEVICE_SETTING_RAW,
       err::no_required_param},
      {[](setting_family& f) { f.cell(2, 1, 55, LIBKVIT_FT_STRING); }, command_type::WRITE_DEVICE_SETTING_RAW,
       err::no_required_param},
      {[](setting_family& f) { f.cell(2, 1, 55, 5); }, command_type::READ_DEVICE_SETTING_RAW, err::not_supported},
      {[](setting_family& f) { f.cell(256, 1, 55, LIBKVIT_FT_BIN); }, command_type::READ_DEVICE_SETTING_RAW,
       err::invalid_param},
      {[](setting_family& f) { f.cell(2, 65536, 55, LIBKVIT_FT_BIN); }, command_type::READ_DEVICE_SETTING_RAW,
       err::invalid_param},
  };
  for (const row& c : rows) {
    outbox.events.clear();
    c.prepare(*this);
    run(c.command);
    EXPECT_EQ(result(), c.expected);
    EXPECT_TRUE(outbox.sent().empty());
  }
}

TEST_F(setting_family, a_secret_cells_value_stays_out_of_the_log) {
  // A setting's value set before its number may be a password.
  set_string(LIBKVIT_PARAM_SETTING_VALUE, "24680");
  // Setting 94 is the cell at table 3, row 1, field 1, the same one that is addressed directly
  // below. Its value is four bytes of BCD, so 24680 is filled up with zeros to 00 02 46 80.
  set_int(LIBKVIT_PARAM_SETTING_ID, 94);
  run(command_type::WRITE_DEVICE_SETTING);
  answer("00 00");
  EXPECT_EQ(outbox.sent().back(), hex("50 03 00 01 01 00 02 46 80"));

  // Table 3, row 1, field 1 holds the first cashier's password.
  set_string(LIBKVIT_PARAM_FIELD_VALUE, "98765");  // before the address: nothing known yet
  cell(3, 1, 1, LIBKVIT_FT_BCD);
  // Replaces 98765, which is never written but must stay out of the log all the same.
  set_string(LIBKVIT_PARAM_FIELD_VALUE, "4321");
  run(command_type::WRITE_DEVICE_SETTING_RAW);
  answer("00 00 00 00 00 00");
  answer("00 00");
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(outbox.sent().back(), hex("50 03 00 01 01 00 00 43 21"));

  cell(3, 1, 1, LIBKVIT_FT_BCD);
  run(command_type::READ_DEVICE_SETTING_RAW);
  // The read brings a password back as well: 5678, as an output instead of an input.
  answer("00 00 00 00 56 78");
  EXPECT_EQ(result(), err::ok);
  // Fetching the output is one more way for the value to reach the log.
  ts::protobuf::driver::param_int_value get;
  get.set_id(LIBKVIT_PARAM_FIELD_VALUE);
  run(command_type::GET_PARAM_INT, get);

  // A cell that holds no secret is logged as it is, once the command takes it.
  cell(2, 1, 55, LIBKVIT_FT_STRING);
  set_string(LIBKVIT_PARAM_FIELD_VALUE, "plainvalue");
  run(command_type::WRITE_DEVICE_SETTING_RAW);
  // Looks through the lines of the whole test, so it covers the setting, the raw write, the raw
  // read and the fetch together.
  for (const auto& line : logger.lines()) {
    EXPECT_EQ(line.text.find("4321"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("98765"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("5678"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("24680"), std::string::npos) << line.text;
  }
  // Exactly one line: the value must not be logged when it is set as well as when the command
  // takes it.
  EXPECT_EQ(logger.count("plainvalue"), 1u);
}

}  // namespace

namespace {

// One order of calls that names a setting or a cell and gives it a value: every call the engine
// takes before the write runs.
struct order_case {
  const char* name;
  void (*calls)(setting_family&);
  command_type command;
  bool secret;  // the write goes to a password
};

// 24680 as the value's text, as a byte array of that text, or as the BCD the register takes.
constexpr const char* value_text = "24680";
const std::vector<std::uint8_t> value_bytes = {0x32, 0x34, 0x36, 0x38, 0x30};

// Whether a value is secret depends on the number or address in force when the command runs, not
// on what was known when the value was set. The rows put the value before, after and between the
// calls that name its target.
const order_case order_cases[] = {
    {"value_then_secret_setting",
     [](setting_family& f) {
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 94);
     },
     command_type::WRITE_DEVICE_SETTING, true},
    {"secret_setting_then_value",
     [](setting_family& f) {
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 94);
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
     },
     command_type::WRITE_DEVICE_SETTING, true},
    {"plain_setting_value_then_secret_setting",
     [](setting_family& f) {
       // When the value arrives the target is still plain setting 23; only the next call makes it
       // a password.
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 23);
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 94);
     },
     command_type::WRITE_DEVICE_SETTING, true},
    {"bytes_for_a_plain_setting_then_secret_setting",
     [](setting_family& f) {
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 23);
       // These bytes are replaced by the string below and never written, yet they spell the same
       // password and must not show either.
       f.set_bytes(LIBKVIT_PARAM_SETTING_VALUE, value_bytes);
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 94);
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
     },
     command_type::WRITE_DEVICE_SETTING, true},
    {"plain_cell_value_then_secret_cell",
     [](setting_family& f) {
       // The same change of target for a cell: a plain text cell takes the value, then the address
       // moves to the password.
       f.cell(2, 1, 55, LIBKVIT_FT_STRING);
       f.set_string(LIBKVIT_PARAM_FIELD_VALUE, value_text);
       f.cell(3, 1, 1, LIBKVIT_FT_BCD);
     },
     command_type::WRITE_DEVICE_SETTING_RAW, true},
    {"plain_setting_then_value",
     [](setting_family& f) {
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 273);
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
     },
     command_type::WRITE_DEVICE_SETTING, false},
    {"value_then_plain_setting",
     [](setting_family& f) {
       f.set_string(LIBKVIT_PARAM_SETTING_VALUE, value_text);
       f.set_int(LIBKVIT_PARAM_SETTING_ID, 273);
     },
     command_type::WRITE_DEVICE_SETTING, false},
};

// Adds the order of calls as a parameter, so each row runs as its own test on a fresh fixture.
class setting_value_order : public setting_family, public ::testing::WithParamInterface<order_case> {};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(orders, setting_value_order, ::testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(setting_value_order, a_password_stays_out_of_the_log_whatever_the_order_of_calls) {
  const order_case& c = GetParam();
  c.calls(*this);
  run(c.command);
  // Without a request the command was not accepted, and a log without the password would prove
  // nothing. No answer is played, so for the secret cell the request seen here is the read for its
  // width.
  ASSERT_FALSE(outbox.sent().empty()) << logger.all();
  // The value as text, its characters as hex with and without blanks, and the BCD bytes that a
  // write to setting 94 contains.
  const std::vector<std::string> forms = {value_text, "32 34 36 38 30", "3234363830", "02 46 80"};
  std::size_t shown = 0;
  for (const auto& line : logger.lines()) {
    for (const std::string& form : forms) {
      if (line.text.find(form) == std::string::npos) continue;
      EXPECT_FALSE(c.secret) << line.text;
      // Counts each form found in each line, so one line that shows the value in two forms counts
      // twice.
      ++shown;
    }
  }
  // A value that is no password is still shown, once, with the command that took it.
  if (!c.secret) {
    EXPECT_EQ(shown, 1u) << logger.all();
  }
}

}  // namespace
