// The FN operation family as register bytes: the registration's tag writes under both FFDs
// with the activity flags, the FN replacement's reasons, the archive closing, the sales-notice
// tags and the fiscal attributes written on their own; and what ends those commands before
// anything is sent.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
namespace err = ts::driver::error;

class fn_operation_families : public ts::test::engine_fixture {
 public:
  bool awaiting() const { return outbox.awaiting() && engine.running(); }
  std::vector<std::uint8_t> last_sent() const { return outbox.of(ts::test::outbox_event::device_bytes).back().bytes; }
  void reply(const std::vector<std::uint8_t>& bytes, err::value code) { engine.on_device_reply(code, bytes); }

 protected:
  void answer_all() {
    while (outbox.awaiting() && engine.running()) answer("00 00");
  }
  // The register requests sent, as text, answering each with success.
  std::vector<std::string> run_and_answer(command_type command) {
    run(command);
    answer_all();
    std::vector<std::string> sent;
    for (const auto& bytes : outbox.sent()) sent.push_back(ts::test::to_hex_text(bytes));
    return sent;
  }
  // Every tag a registration of the FFD needs; `skip` is left out.
  void registration_tags(int ffd, int skip = 0) {
    const auto text = [&](int tag) {
      if (tag != skip) set_string(tag, "A");
    };
    const auto flag = [&](int id, bool value) {
      if (id != skip) set_bool(id, value);
    };
    set_int(1209, static_cast<std::uint32_t>(ffd));
    for (const int tag : {1009, 1018, 1048, 1062, 1187, 1037, 1017, 1060, 1117, 1046}) text(tag);
    if (ffd == 110) text(1057);
    flag(1001, skip == 1036);
    flag(1002, false);
    flag(1056, false);
    for (const int tag : {1108, 1221}) flag(tag, true);
    for (const int tag : {1109, 1110, 1126, 1193, 1207}) flag(tag, false);
    for (const int id :
         {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, LIBKVIT_PARAM_INSURANCE_ACTIVITY})
      flag(id, false);
  }
  // The TLVs of the tag in the tag writes sent.
  std::vector<std::string> writes_of(int tag) const {
    std::vector<std::string> found;
    for (const auto& bytes : outbox.sent())
      if (bytes.size() >= 6 && bytes[0] == 0xE8 && (bytes[4] | bytes[5] << 8) == tag)
        found.push_back(ts::test::to_hex_text(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end())));
    return found;
  }
};

TEST_F(fn_operation_families, a_registration_under_ffd_1_2_writes_its_version_first_and_the_flags_as_tag_1290) {
  registration_tags(120);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_REGISTRATION);
  const auto sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), "E8 01 01 00 B9 04 01 00 04");
  EXPECT_EQ(sent.back(), "A6");
  EXPECT_EQ(writes_of(1290), std::vector<std::string>{"0A 05 01 00 22"}) << "1221 and 1108";
  for (const int tag : {1108, 1109, 1110, 1126, 1193, 1207, 1221, 1057}) EXPECT_TRUE(writes_of(tag).empty()) << tag;
}

TEST_F(fn_operation_families, a_registration_under_ffd_1_1_writes_the_agent_and_each_flag) {
  registration_tags(110);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_REGISTRATION);
  const auto sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(sent.front(), "E8 01 01 00 B9 04 01 00 03");
  EXPECT_EQ(writes_of(1057).size(), 1u);
  EXPECT_EQ(writes_of(1108), std::vector<std::string>{"54 04 01 00 01"});
  EXPECT_TRUE(writes_of(1290).empty());
}

TEST_F(fn_operation_families, the_fn_replacement_adds_its_reason_and_the_archive_closing_sends_a7_alone) {
  registration_tags(120);
  set_int(1205, 4);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_CHANGE_FN);
  auto sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  const std::vector<std::string> reasons = {"B5 04 01 00 04 B5 04 01 00 05"};
  EXPECT_EQ(writes_of(1205), reasons);
  EXPECT_EQ(sent.back(), "A6");

  outbox.events.clear();
  registration_tags(120);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_CLOSE_ARCHIVE);
  sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(sent, std::vector<std::string>{"A7"});
}

TEST_F(fn_operation_families, a_missing_input_or_an_unknown_operation_ends_the_command_before_anything_is_sent) {
  struct refusal {
    const char* name;
    int ffd;
    int skip;
    int type;  // -1: none given
    err::value code;
  };
  const refusal cases[] = {
      {"no operation type", 120, 0, -1, err::no_required_param},
      {"an unknown operation", 120, 0, 4, err::not_supported},
      {"ffd 1.1 without the agent", 110, 1057, LIBKVIT_FNOP_REGISTRATION, err::no_required_param},
      {"an automatic register without its number", 120, 1036, LIBKVIT_FNOP_REGISTRATION, err::no_required_param},
      {"ffd 1.2 without the pawn-shop flag", 120, LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, LIBKVIT_FNOP_REGISTRATION,
       err::no_required_param},
      {"ffd 1.2 without an activity tag", 120, 1193, LIBKVIT_FNOP_REGISTRATION, err::no_required_param},
      {"a change without its reason", 120, 0, LIBKVIT_FNOP_CHANGE_PARAMETERS, err::no_required_param},
      {"no fiscal address", 120, 1009, LIBKVIT_FNOP_REGISTRATION, err::no_required_param},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    registration_tags(c.ffd, c.skip);
    if (c.type >= 0) set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, static_cast<std::uint32_t>(c.type));
    run(command_type::FN_OPERATION);
    EXPECT_EQ(result(), c.code);
    EXPECT_TRUE(outbox.sent().empty());
  }
}

TEST_F(fn_operation_families, the_sales_notice_tags_are_blocks_of_text_tlvs) {
  set_string(1228, "AB");
  for (const int tag : {1262, 1263, 1264}) set_string(tag, "C");
  run(command_type::WRITE_SALES_NOTICE);
  EXPECT_EQ(result(), err::no_required_param) << "1265 is missing";
  EXPECT_TRUE(outbox.sent().empty());

  outbox.events.clear();
  set_string(1228, "AB");
  for (const int tag : {1262, 1263, 1264, 1265}) set_string(tag, "C");
  run_and_answer(command_type::WRITE_SALES_NOTICE);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(writes_of(1256), std::vector<std::string>{"E8 04 06 00 CC 04 02 00 41 42"});
  EXPECT_EQ(writes_of(1261),
            std::vector<std::string>{"ED 04 14 00 EE 04 01 00 43 EF 04 01 00 43 F0 04 01 00 43 F1 04 01 00 43"});
}

TEST_F(fn_operation_families, fiscal_attributes_go_in_tag_order_and_an_unknown_tag_sends_none) {
  set_string(1021, "B");
  set_string(1008, "A");
  const auto sent = run_and_answer(command_type::FN_WRITE_ATTRIBUTES);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(sent, (std::vector<std::string>{"E8 01 01 00 F0 03 01 00 41", "E8 01 01 00 FD 03 01 00 42"}));

  outbox.events.clear();
  set_string(1008, "A");
  set_string(9999, "X");
  run(command_type::FN_WRITE_ATTRIBUTES);
  EXPECT_EQ(result(), err::invalid_field_number);
  EXPECT_TRUE(outbox.sent().empty());
}

// Answers the registration tag queries: a tag in `held` with its one-byte value, any other with
// "no more data".
void answer_tag_queries(fn_operation_families& f, const std::map<int, std::uint8_t>& held) {
  while (f.awaiting()) {
    const std::vector<std::uint8_t> query = f.last_sent();
    const int tag = query[1] | query[2] << 8;
    const auto it = held.find(tag);
    if (it == held.end()) {
      f.reply(hex("55 DA 00"), err::fn_no_more_data);
    } else {
      std::vector<std::uint8_t> a = {0x00, 0x00, 0x00, query[1], query[2], 0x01, 0x00, it->second};
      if (tag == 1290) a = {0x00, 0x00, 0x00, query[1], query[2], 0x03, 0x00, 0x00, 0x00, 0x01};  // 0x10000
      f.reply(a, err::ok);
    }
  }
}

TEST_F(fn_operation_families, the_registration_data_split_tag_1290_or_read_the_flags_one_by_one) {
  struct held_case {
    const char* name;
    std::map<int, std::uint8_t> held;
    std::map<int, bool> flags;  // outputs expected
  };
  const held_case cases[] = {
      {"flags combined",
       {{1209, 4}, {1290, 0}},
       {{LIBKVIT_PARAM_WHOLESALE_ACTIVITY, true},
        {LIBKVIT_PARAM_CATERING_ACTIVITY, false},
        {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, false},
        {1221, false},
        {1108, false}}},
      {"flags one by one", {{1209, 3}, {1108, 1}, {1221, 0}}, {{1108, true}, {1221, false}}},
  };
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
    run(command_type::FN_QUERY_DATA);
    answer_tag_queries(*this, c.held);
    ASSERT_EQ(result(), err::ok);
    EXPECT_EQ(outbox.sent().size(), 24u);
    EXPECT_EQ(outbox.sent().front(), hex("E9 B9 04 00"));
    EXPECT_EQ(engine.params().output(1209)->to_int(), c.held.at(1209));
    for (const auto& [id, value] : c.flags) {
      const auto* out = engine.params().output(id);
      ASSERT_NE(out, nullptr) << id;
      EXPECT_EQ(out->to_bool(), value) << id;
    }
    EXPECT_EQ(engine.params().output(1037), nullptr) << "a tag the FN does not hold gives no output";
    EXPECT_EQ(engine.params().has_output(LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY), c.held.count(1290) == 1);
  }
}

}  // namespace
