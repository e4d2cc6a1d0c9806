// Command execution: the parameter commands, the local commands and the device commands that
// queue nothing, on a command engine whose outbox records what it would send.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "command/deferred_print.h"
#include "engine_fixture.h"
#include "libkvit.h"
#include "params/param_string.h"
#include "tessel.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::ofd_type;
using ts::driver::reply_source;
using ts::test::ascii;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;
namespace pb = ts::protobuf::driver;

using command_execution = ts::test::engine_fixture;

// --- parameters -------------------------------------------------------------------------------

TEST_F(command_execution, set_parameters_are_inputs_and_getters_read_outputs_only) {
  // A parameter id holds one value, so the second text replaces the first and the count stays 1.
  // Id 1222 is filed among the tags instead, where repeated values are kept in the order they were
  // set.
  set_string(LIBKVIT_PARAM_TEXT, "первый");
  set_string(LIBKVIT_PARAM_TEXT, "второй");
  set_string(1222, "a");
  set_string(1222, "b");
  ASSERT_EQ(engine.params().input_params.count(LIBKVIT_PARAM_TEXT), 1u);
  EXPECT_EQ(engine.params().input(LIBKVIT_PARAM_TEXT)->to_string(), QString::fromUtf8("второй"));
  ASSERT_EQ(engine.params().input_tag_params.at(1222).size(), 2u);
  EXPECT_EQ(engine.params().input_tag_params.at(1222)[0]->to_string(), "a");
  EXPECT_EQ(engine.params().input_tag_params.at(1222)[1]->to_string(), "b");

  // A getter never returns an input, and an id nothing produced gives the kind's zero.
  pb::param_string_value get;
  // The inputs still hold "второй" under this id, so the empty value expected below shows that the
  // getter looked at the outputs and not at what was just set.
  get.set_id(LIBKVIT_PARAM_TEXT);
  run(command_type::GET_PARAM_STRING, get);
  pb::param_string_value got;
  ASSERT_TRUE(got.ParseFromString(outbox.last_reply()->text));
  EXPECT_EQ(got.id(), LIBKVIT_PARAM_TEXT);
  EXPECT_EQ(got.value(), "");
  EXPECT_EQ(result(), err::ok);
  // A getter is answered from the stored outputs, so nothing goes to the register and the engine
  // is idle again as soon as the command returns.
  EXPECT_FALSE(engine.running());
  EXPECT_TRUE(outbox.of(outbox_event::device_bytes).empty());
}

// Every kind goes in as an output would come out: the value stored, converted by the getter of
// the same kind, and the log lines of both directions.
struct kind_case {
  // Becomes the last part of the generated test name, so it has to be unique among the cases and
  // made of letters, digits and underscores only.
  const char* name;
  command_type set;
  command_type get;
  std::string set_message;       // serialized set message for id 65536
  std::string expected_set_log;  // after the prefix
  std::string expected_get_log;
};

// Takes the common protobuf base class, so that one helper serves the six message types built
// below.
std::string serialized(const google::protobuf::MessageLite& m) { return m.SerializeAsString(); }

std::vector<kind_case> kind_cases() {
  pb::param_int_value i;
  i.set_id(LIBKVIT_PARAM_TEXT);
  // Larger than 2147483647, the highest signed 32-bit number, so a detour through a signed int
  // would turn it negative in the log or in the reply.
  i.set_value(4000000000u);
  pb::param_double_value d;
  d.set_id(LIBKVIT_PARAM_TEXT);
  // Has more digits than the log shows: the log line is expected to round it to 123.457, while the
  // reply must still carry 123.456789 in full.
  d.set_value(123.456789);
  pb::param_bool_value b;
  b.set_id(LIBKVIT_PARAM_TEXT);
  b.set_value(true);
  pb::param_string_value s;
  s.set_id(LIBKVIT_PARAM_TEXT);
  s.set_value("Кассир");
  pb::param_bytearray_value y;
  y.set_id(LIBKVIT_PARAM_TEXT);
  // The byte FF cannot occur in UTF-8 text, so a byte array that passed through a text conversion
  // on its way would come back changed.
  y.set_value(std::string("\x0a\xff", 2));
  pb::param_datetime_value t;
  t.set_id(LIBKVIT_PARAM_TEXT);
  t.set_value(1700000000);  // 14.11.2023 22:13:20 UTC
  // The two log texts of a case differ only in the direction mark: ">" for the value going in and
  // "<" for the value read back.
  return {
      {"int", command_type::SET_PARAM_INT, command_type::GET_PARAM_INT, serialized(i),
       "> LIBKVIT_PARAM_TEXT (65536) = 4000000000", "< LIBKVIT_PARAM_TEXT (65536) = 4000000000"},
      {"double", command_type::SET_PARAM_DOUBLE, command_type::GET_PARAM_DOUBLE, serialized(d),
       "> LIBKVIT_PARAM_TEXT (65536) = 123.457", "< LIBKVIT_PARAM_TEXT (65536) = 123.457"},
      {"bool", command_type::SET_PARAM_BOOL, command_type::GET_PARAM_BOOL, serialized(b),
       "> LIBKVIT_PARAM_TEXT (65536) = true", "< LIBKVIT_PARAM_TEXT (65536) = true"},
      {"string", command_type::SET_PARAM_STRING, command_type::GET_PARAM_STRING, serialized(s),
       "> LIBKVIT_PARAM_TEXT (65536) = \"Кассир\"", "< LIBKVIT_PARAM_TEXT (65536) = \"Кассир\""},
      {"bytearray", command_type::SET_PARAM_BYTEARRAY, command_type::GET_PARAM_BYTEARRAY, serialized(y),
       "> LIBKVIT_PARAM_TEXT (65536) = [0a ff ]", "< LIBKVIT_PARAM_TEXT (65536) = [0a ff ]"},
      {"datetime", command_type::SET_PARAM_DATETIME, command_type::GET_PARAM_DATETIME, serialized(t),
       "> LIBKVIT_PARAM_TEXT (65536) = 14.11.2023 22:13", "< LIBKVIT_PARAM_TEXT (65536) = 14.11.2023 22:13"},
  };
}

class parameter_kinds : public ts::test::engine_fixture, public ::testing::WithParamInterface<kind_case> {};

TEST_P(parameter_kinds, set_logs_the_value_and_get_gives_the_output_back) {
  const kind_case& c = GetParam();
  // The case already holds serialized bytes, so they go straight to the engine and the same string
  // can serve as the expected reply at the end.
  engine.execute_command(c.set, c.set_message);
  EXPECT_EQ(logger.count("[command] " + c.expected_set_log), 1u) << logger.lines().back().text;

  // Make the value an output, as a device command would, and read it with the same kind.
  auto& in = engine.params().input_params;
  // Checked before the lookup below, because operator[] on a missing id would insert an empty
  // entry and hide that the set command stored nothing.
  ASSERT_EQ(in.count(LIBKVIT_PARAM_TEXT), 1u);
  engine.params().output_params[LIBKVIT_PARAM_TEXT] = std::move(in[LIBKVIT_PARAM_TEXT]);
  pb::param_int_value ask;  // every kind's message has the id as field 1
  ask.set_id(LIBKVIT_PARAM_TEXT);
  engine.execute_command(c.get, ask.SerializeAsString());
  EXPECT_EQ(logger.count("[command] " + c.expected_get_log), 1u) << logger.lines().back().text;
  // Comparing the serialized messages catches a loss that the log lines would hide, such as
  // 123.456789 coming back as 123.457.
  EXPECT_EQ(outbox.last_reply()->text, c.set_message);  // same id, same value
}

INSTANTIATE_TEST_SUITE_P(kinds, parameter_kinds, ::testing::ValuesIn(kind_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(command_execution, password_values_never_reach_the_log) {
  set_string(LIBKVIT_PARAM_USER_PASSWORD, "12345678");
  // The setting id decides whether the value set after it is a secret, so the id has to come
  // first. Changing the id to 1 later must not uncover the value that was set under 11.
  set_int(LIBKVIT_PARAM_SETTING_ID, 11);  // the access password setting
  set_string(LIBKVIT_PARAM_SETTING_VALUE, "87654321");
  set_int(LIBKVIT_PARAM_SETTING_ID, 1);  // not a secret
  set_int(LIBKVIT_PARAM_SETTING_VALUE, 5);
  run(command_type::WRITE_DEVICE_SETTING);  // the value's line waits for the command that takes it
  // The raw digits are searched for in the whole log, so a leak through some other line fails too.
  // The counts after the loop show that the masked lines were written and not merely left out.
  for (const auto& line : logger.lines()) {
    EXPECT_EQ(line.text.find("12345678"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("87654321"), std::string::npos) << line.text;
  }
  EXPECT_EQ(logger.count("LIBKVIT_PARAM_USER_PASSWORD (65573) = \"******\""), 1u);
  EXPECT_EQ(logger.count("LIBKVIT_PARAM_SETTING_VALUE (65651) = \"******\""), 1u);
  EXPECT_EQ(logger.count("LIBKVIT_PARAM_SETTING_VALUE (65651) = 5"), 1u);
}

TEST_F(command_execution, product_code_is_filed_under_its_tag_not_as_a_parameter) {
  // The value is expected to be stored as the same 13 digits it was given, under tag 1302.
  set_string(LIBKVIT_PARAM_PRODUCT_CODE, "4600000000008");  // EAN-13
  EXPECT_FALSE(engine.params().has_input(LIBKVIT_PARAM_PRODUCT_CODE));
  ASSERT_TRUE(engine.params().has_tag(1302));
  EXPECT_EQ(engine.params().input_tag_params.at(1302)[0]->to_string(), "4600000000008");
}

TEST_F(command_execution, json_and_script_data) {
  set_string(LIBKVIT_PARAM_JSON_DATA, "{\"type\":\"x\"}");
  // This input has nothing to do with the JSON command; it is here to show that taking the JSON
  // data clears the other inputs as well.
  set_string(LIBKVIT_PARAM_TEXT, "kept until now");
  run(command_type::GET_JSON_DATA);
  EXPECT_EQ(outbox.last_reply()->text, "{\"type\":\"x\"}");
  EXPECT_TRUE(engine.params().input_params.empty());
  // The first call used the input up, so a second one without a new value answers with an empty
  // text.
  run(command_type::GET_JSON_DATA);
  EXPECT_EQ(outbox.last_reply()->text, "");

  // This local hides the fixture's result() for the rest of the test, so the result code of a run
  // cannot be asked for below this line.
  pb::param_string_value result;
  result.set_value("first");
  run(command_type::SET_SCRIPT_DATA, result);
  result.set_value("second");
  run(command_type::SET_SCRIPT_DATA, result);
  // The script result goes straight to the outputs, although the message names no id, and a later
  // result replaces the earlier one.
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_SCRIPT_RESULT)->to_string(), "second");

  set_string(LIBKVIT_PARAM_SCRIPT_CODE, "return 1;");
  run(command_type::GET_SCRIPT_DATA);
  pb::param_exec_driver_script script;
  ASSERT_TRUE(script.ParseFromString(outbox.last_reply()->text));
  EXPECT_EQ(script.code(), "return 1;");
  EXPECT_EQ(script.params(), "");
  EXPECT_TRUE(engine.params().input_params.empty());
}

TEST_F(command_execution, ofd_channel_commands_answer_before_the_order) {
  run(command_type::ENABLE_OFD_CHANNEL);
  run(command_type::DISABLE_OFD_CHANNEL);
  // Two events per command: indexes 0 and 1 belong to enabling the channel, 2 and 3 to disabling
  // it. The caller has its reply before the OFD actor gets the order.
  ASSERT_EQ(outbox.events.size(), 4u);
  EXPECT_EQ(outbox.events[0].what, outbox_event::reply);
  EXPECT_EQ(outbox.events[1].what, outbox_event::ofd_order);
  EXPECT_EQ(outbox.events[1].ofd, ofd_type::enable_channel);
  EXPECT_EQ(outbox.events[3].ofd, ofd_type::disable_channel);
  EXPECT_FALSE(engine.running());
}

// --- device commands --------------------------------------------------------------------------

TEST_F(command_execution, commands_without_requests_end_at_once_and_clear_the_inputs) {
  // An input this command has no use for: it must be gone afterwards, so that it cannot slip into
  // the next command.
  set_string(LIBKVIT_PARAM_TEXT, "x");
  run(command_type::READ_MODEL_FLAGS);
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(outbox.sent().empty());
  EXPECT_TRUE(engine.params().input_params.empty());
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_CAP_PAYMENTS_COUNT)->to_int(), 10u);
  EXPECT_TRUE(engine.params().output(LIBKVIT_PARAM_CAP_54FZ)->to_bool());
  EXPECT_FALSE(engine.params().output(LIBKVIT_PARAM_NEW_PLATFORM)->to_bool());
}

TEST_F(command_execution, a_command_without_a_branch_is_refused_with_11) {
  // The registry has no row for this command, which makes it a fit example of one the engine
  // cannot run.
  run(command_type::GET_ALL_DEVICE);
  EXPECT_EQ(result(), err::not_supported);
  EXPECT_TRUE(outbox.sent().empty());
  EXPECT_FALSE(engine.running());
}

// A document command given the check message, as the device sends it before the prints kept
// for the document: only the command's own checks run and nothing is sent. Passed, it answers
// 0 and its parameters stay for the command itself, which then runs on them; refused, it
// answers as the command would, and its parameters are gone.
TEST_F(command_execution, a_document_only_checked_sends_nothing_and_keeps_its_parameters_when_it_passes) {
  struct row {
    const char* name;
    command_type command;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    err::value code;
    int tag = 1008;  // a tag the command is given; 0: none
  };
  // Both numbers past the known types exceed one byte: 999 is 0x3E7 and 257 is 0x101. Cut to the
  // low byte, 257 would turn into type 1, so the check has to look at the whole number.
  const row rows[] = {
      {"sale return", command_type::OPEN_RECEIPT, {{LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL_RETURN}}, err::ok},
      {"type 999", command_type::OPEN_RECEIPT, {{LIBKVIT_PARAM_RECEIPT_TYPE, 999}}, err::invalid_receipt_type},
      {"type 257", command_type::OPEN_RECEIPT, {{LIBKVIT_PARAM_RECEIPT_TYPE, 257}}, err::invalid_receipt_type},
      {"no type", command_type::OPEN_RECEIPT, {}, err::no_required_param},
      {"Z report", command_type::REPORT, {{LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT}}, err::ok, 1021},
      {"X report, which keeps no tag",
       command_type::REPORT,
       {{LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X}},
       err::fiscal_property_write},
      {"copy without its number",
       command_type::REPORT,
       {{LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_FN_DOC_BY_NUMBER}},
       err::no_required_param,
       0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    outbox.events.clear();
    // A row must not see what an earlier one left behind, so its parameters start from an empty
    // set.
    engine.params().clear_inputs();
    for (const auto& [id, value] : r.inputs) set_int(id, value);
    if (r.tag != 0) set_string(r.tag, "buyer@example.com");
    engine.execute_command(r.command, ts::driver::document_check_message());
    EXPECT_EQ(result(), r.code);
    EXPECT_TRUE(outbox.sent().empty());
    EXPECT_FALSE(engine.running());
    if (r.code != err::ok) {
      EXPECT_TRUE(engine.params().input_params.empty());
      EXPECT_TRUE(engine.params().input_tag_params.empty());
      continue;
    }
    // A row expected to pass has to give at least one input and a tag, because the first input and
    // the tag's list are read here without asking whether they exist.
    ASSERT_EQ(engine.params().input_params.size(), r.inputs.size());
    EXPECT_EQ(engine.params().input(r.inputs[0].first)->to_int(), r.inputs[0].second);
    ASSERT_EQ(engine.params().input_tag_params.at(r.tag).size(), 1u);
    // Nothing is set again before this run: the command works on the parameters that the check
    // left in place.
    run(r.command);
    EXPECT_EQ(outbox.sent().size(), 1u) << "the command itself runs";
    // The command is now waiting for the register. The timeout ends it, so that the next row meets
    // an idle engine.
    engine.on_receive_timeout();
  }
}

}  // namespace
