// The FN operation family as register bytes: the registration's tag writes under both FFDs
// with the activity flags, the FN replacement's reasons, the archive closing, the sales-notice
// tags and the fiscal attributes written on their own; and what ends those commands before
// anything is sent.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "command/deferred_print.h"
#include "engine_fixture.h"
#include "libkvit.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
namespace err = ts::driver::error;

class fn_operation_families : public ts::test::engine_fixture {
 public:
  // These three are public because answer_tag_queries is a free function and cannot reach the
  // fixture's protected engine and outbox.
  bool awaiting() const { return outbox.awaiting() && engine.running(); }
  // Needs at least one request in the list, since back() of an empty vector is undefined; callers
  // check awaiting() first.
  std::vector<std::uint8_t> last_sent() const { return outbox.of(ts::test::outbox_event::device_bytes).back().bytes; }
  void reply(const std::vector<std::uint8_t>& bytes, err::value code) { engine.on_device_reply(code, bytes); }

 protected:
  // Gives the same bare success to whatever is awaited, and stops once the engine no longer waits.
  // A command that polls until it sees some other answer would keep this loop going.
  void answer_all() {
    while (outbox.awaiting() && engine.running()) answer("00 00");
  }
  // The register requests sent, as text, answering each with success.
  std::vector<std::string> run_and_answer(command_type command) {
    run(command);
    answer_all();
    // Covers all requests since the events were last cleared, not just those of this command.
    std::vector<std::string> sent;
    for (const auto& bytes : outbox.sent()) sent.push_back(ts::test::to_hex_text(bytes));
    return sent;
  }
  // Every tag a registration of the FFD needs; `skip` is left out. Of the activity flags those
  // in `on` are true, every other one false.
  void registration_tags(int ffd, int skip = 0, const std::set<int>& on = {1108, 1221}) {
    // The three helpers drop the tag equal to `skip`, which is how a test takes one required input
    // away. The default 0 matches no tag.
    const auto text = [&](int tag) {
      if (tag != skip) set_string(tag, "A");
    };
    const auto flag = [&](int id, bool value) {
      if (id != skip) set_bool(id, value);
    };
    const auto number = [&](int tag, std::uint32_t value) {
      if (tag != skip) set_int(tag, value);
    };
    // The version is given as 110 or 120 here, while the register receives it as 3 or 4 in tag
    // 1209.
    set_int(1209, static_cast<std::uint32_t>(ffd));
    for (const int tag : {1009, 1018, 1048, 1187, 1037, 1017, 1060, 1117, 1046}) text(tag);
    number(1062, 1);  // the taxation systems and the agents are bit sets
    // The agent tag belongs to FFD 1.1 only in this set; the 1.2 test expects no write of 1057.
    if (ffd == 110) number(1057, 4);
    // Tag 1036 is never set by this helper. Skipping it turns on 1001 instead, the flag that makes
    // 1036 required, so the refusal for the missing number can be provoked.
    flag(1001, skip == 1036);
    flag(1002, false);
    flag(1056, false);
    // Flags that are off are still given, as false: leaving one out is an error of its own, as the
    // refusal cases show.
    for (const int id : {1108, 1109, 1110, 1126, 1193, 1207, 1221, LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS,
                         LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, LIBKVIT_PARAM_INSURANCE_ACTIVITY})
      flag(id, on.count(id) != 0);
    // Not required: given only when on.
    for (const int id :
         {LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY, LIBKVIT_PARAM_CATERING_ACTIVITY, LIBKVIT_PARAM_WHOLESALE_ACTIVITY})
      if (on.count(id) != 0) flag(id, true);
  }
  // The TLVs of the tag in the tag writes sent.
  std::vector<std::string> writes_of(int tag) const {
    std::vector<std::string> found;
    // A tag write is E8 01 01 00 followed by the TLV, whose tag is little-endian at bytes 4 and 5.
    // For E8 01 01 00 B9 04 01 00 04 that is 0xB9 | 0x04 << 8 = 1209, and the text returned is B9
    // 04 01 00 04. A write with several TLVs is matched by its first tag.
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
  // ASSERT rather than EXPECT, because front() and back() below need a list that is not empty, and
  // two entries make them different requests.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), "E8 01 01 00 B9 04 01 00 04");
  EXPECT_EQ(sent.back(), "A6");
  // 0x050A is 1290. Bit 0x20 comes from 1108 and bit 0x02 from 1221, the helper's two default
  // flags, so the one value byte is 0x22.
  EXPECT_EQ(writes_of(1290), std::vector<std::string>{"0A 05 01 00 22"}) << "1221 and 1108";
  // Under FFD 1.2 the flags travel inside 1290, so a separate write of one of them would state it
  // twice.
  for (const int tag : {1108, 1109, 1110, 1126, 1193, 1207, 1221, 1057}) EXPECT_TRUE(writes_of(tag).empty()) << tag;
}

TEST_F(fn_operation_families, a_registration_under_ffd_1_1_writes_the_agent_and_each_flag) {
  registration_tags(110);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_REGISTRATION);
  const auto sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(sent.front(), "E8 01 01 00 B9 04 01 00 03");
  EXPECT_EQ(writes_of(1057).size(), 1u);
  // 0x0454 is 1108: under FFD 1.1 a flag is its own one-byte TLV with the value 1, and there is no
  // 1290.
  EXPECT_EQ(writes_of(1108), std::vector<std::string>{"54 04 01 00 01"});
  EXPECT_TRUE(writes_of(1290).empty());
}

// Checked before the prints kept for it, the FN replacement sends nothing, and its reasons go
// out once when it runs: the reason its check adds is not added twice.
TEST_F(fn_operation_families, an_fn_replacement_checked_first_writes_its_reasons_once) {
  registration_tags(120);
  set_int(1205, 4);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_CHANGE_FN);
  // The check message makes the engine validate the inputs and stop there. They have to survive
  // it, since the real run below sets nothing again.
  engine.execute_command(command_type::FN_OPERATION, ts::driver::document_check_message());
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(outbox.sent().empty());
  const auto sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::ok);
  // 0x04B5 is 1205. The caller gave reason 4 and the command adds 5; both TLVs share one write. A
  // second 5 here would mean the check had left its addition among the inputs.
  EXPECT_EQ(writes_of(1205), std::vector<std::string>{"B5 04 01 00 04 B5 04 01 00 05"});
  EXPECT_EQ(sent.back(), "A6");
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

  // The archive's closing keeps no registration tag: given some, it is refused unsent.
  outbox.events.clear();
  registration_tags(120);
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_CLOSE_ARCHIVE);
  sent = run_and_answer(command_type::FN_OPERATION);
  EXPECT_EQ(result(), err::fiscal_property_write);
  EXPECT_TRUE(sent.empty());
  outbox.events.clear();
  // Only the operation type is set again. The refused command has dropped its registration tags;
  // had they stayed, this run would be refused as well.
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
  // Each row takes away or changes one input of an otherwise complete registration. In the 1036
  // row 1001 is on, and in the change row the tags are complete but 1205 is absent.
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
  // The rows share one engine, so this also relies on a refused command dropping its inputs. Tag
  // 1193, for instance, is given by the row before the one that omits it, and a leftover would
  // hide the refusal.
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    registration_tags(c.ffd, c.skip);
    // Type -1 means the parameter is not set at all, which is a different error from a number the
    // command does not know.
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
  // The text for 1256 is complete by now, yet it is not sent: all the inputs are checked before
  // the first write, so the register never gets half a notice.
  EXPECT_EQ(result(), err::no_required_param) << "1265 is missing";
  ASSERT_NE(output(LIBKVIT_PARAM_ERROR_TAG_NUMBER), nullptr);
  // The number of the missing tag is an output of its own, next to the reply text that contains
  // it.
  EXPECT_EQ(output(LIBKVIT_PARAM_ERROR_TAG_NUMBER)->to_int(), 1265u);
  EXPECT_EQ(outbox.last_reply()->text, "Не найден обязательный параметр: 1265");
  EXPECT_TRUE(outbox.sent().empty());

  outbox.events.clear();
  // All five tags are given again because the refused run has used up the first set.
  set_string(1228, "AB");
  for (const int tag : {1262, 1263, 1264, 1265}) set_string(tag, "C");
  run_and_answer(command_type::WRITE_SALES_NOTICE);
  EXPECT_EQ(result(), err::ok);
  // 0x04E8 is 1256, a block holding 1228 (0x04CC). Its length 6 counts the inner header too: 4
  // bytes of tag and length plus the 2 bytes of "AB".
  EXPECT_EQ(writes_of(1256), std::vector<std::string>{"E8 04 06 00 CC 04 02 00 41 42"});
  // 0x04ED is 1261. It holds 1262 to 1265, four TLVs of 5 bytes each, hence the length 0x14 = 20.
  EXPECT_EQ(writes_of(1261),
            std::vector<std::string>{"ED 04 14 00 EE 04 01 00 43 EF 04 01 00 43 F0 04 01 00 43 F1 04 01 00 43"});
}

TEST_F(fn_operation_families, fiscal_attributes_go_in_tag_order_and_an_unknown_tag_sends_none) {
  // Given in falling order on purpose: the writes below come out as 1008 (0x03F0) and then 1021
  // (0x03FD).
  set_string(1021, "B");
  set_string(1008, "A");
  const auto sent = run_and_answer(command_type::FN_WRITE_ATTRIBUTES);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(sent, (std::vector<std::string>{"E8 01 01 00 F0 03 01 00 41", "E8 01 01 00 FD 03 01 00 42"}));

  outbox.events.clear();
  set_string(1008, "A");
  // 1008 is valid and sorts before 9999, so a command that checked tags one at a time while
  // sending would already have written it.
  set_string(9999, "X");
  run(command_type::FN_WRITE_ATTRIBUTES);
  EXPECT_EQ(result(), err::invalid_field_number);
  EXPECT_TRUE(outbox.sent().empty());
}

// Answers the registration tag queries: a tag in `held` with its one-byte value, tag 1290 (when
// held) with the TLV `flags`, any other with "no more data".
void answer_tag_queries(fn_operation_families& f, const std::map<int, std::uint8_t>& held,
                        const std::string& flags = "0A 05 03 00 00 00 01") {
  // Goes on until the engine stops waiting, so the number and order of queries are left to the
  // engine and checked by the test.
  while (f.awaiting()) {
    const std::vector<std::uint8_t> query = f.last_sent();
    // A query is E9 and then the tag, little-endian: E9 B9 04 00 asks for 0x04B9 = 1209.
    const int tag = query[1] | query[2] << 8;
    const auto it = held.find(tag);
    if (it == held.end()) {
      f.reply(hex("55 DA 00"), err::fn_no_more_data);
    } else if (tag == 1290) {
      // For 1290 the number in `held` is ignored; being in the map is enough, and the value comes
      // from `flags`.
      f.reply(hex("00 00 00 " + flags), err::ok);
    } else {
      // Three leading bytes, then the TLV: the tag is echoed from the query, the length is 1 and
      // the value is the mapped byte.
      f.reply({0x00, 0x00, 0x00, query[1], query[2], 0x01, 0x00, it->second}, err::ok);
    }
  }
}

TEST_F(fn_operation_families, the_registration_data_split_tag_1290_or_read_the_flags_one_by_one) {
  struct held_case {
    const char* name;
    std::map<int, std::uint8_t> held;
    // Not the full set of outputs, just those the case wants checked.
    std::map<int, bool> flags;  // outputs expected
  };
  // The first case uses the default 1290 TLV, whose three value bytes 00 00 01 read little-endian
  // as 0x10000. That is the wholesale bit alone, so the other flags listed must come out false.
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
    // Both cases send 24 queries although they hold different tags: a tag the FN lacks is still
    // asked for, and its "no more data" must not end the command.
    EXPECT_EQ(outbox.sent().size(), 24u);
    EXPECT_EQ(outbox.sent().front(), hex("E9 B9 04 00"));
    EXPECT_EQ(engine.params().output(1209)->to_int(), c.held.at(1209));
    for (const auto& [id, value] : c.flags) {
      const auto* out = engine.params().output(id);
      ASSERT_NE(out, nullptr) << id;
      EXPECT_EQ(out->to_bool(), value) << id;
    }
    EXPECT_EQ(engine.params().output(1037), nullptr) << "a tag the FN does not hold gives no output";
    // With 1290 held, a clear bit still gives an output of false. Without it nothing tells about
    // this flag, so there must be no output.
    EXPECT_EQ(engine.params().has_output(LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY), c.held.count(1290) == 1);
  }
}

// Each activity flag alone: its source, tag 1290 as the register takes it (tag, length, value)
// and the two flag bytes of a registration document holding only it (none: a document has no
// place for it). Written by hand, so a bit given to the wrong flag shows on either side.
struct activity_case {
  int source;
  // The value takes as few bytes as its highest bit needs, low byte first: 0x20 is one byte, 0x100
  // is 00 01, and 0x10000 is 00 00 01.
  const char* flags_tlv;
  // The same value as a number, compared with the output of 1290 on both reading paths.
  std::int64_t flags;
  const char* document_flags;
};
const activity_case activity_cases[] = {
    {1221, "0A 05 01 00 02", 0x2, "00 08"},
    {1110, "0A 05 01 00 04", 0x4, "10 00"},
    {1108, "0A 05 01 00 20", 0x20, "20 00"},
    {1207, "0A 05 01 00 40", 0x40, "00 01"},
    {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, "0A 05 02 00 00 01", 0x100, "00 10"},
    {1109, "0A 05 02 00 00 02", 0x200, "08 00"},
    {1193, "0A 05 02 00 00 04", 0x400, "00 02"},
    {1126, "0A 05 02 00 00 08", 0x800, "00 04"},
    {LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, "0A 05 02 00 00 10", 0x1000, "00 20"},
    {LIBKVIT_PARAM_INSURANCE_ACTIVITY, "0A 05 02 00 00 20", 0x2000, "00 40"},
    {LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY, "0A 05 02 00 00 40", 0x4000, nullptr},
    {LIBKVIT_PARAM_CATERING_ACTIVITY, "0A 05 02 00 00 80", 0x8000, nullptr},
    {LIBKVIT_PARAM_WHOLESALE_ACTIVITY, "0A 05 03 00 00 00 01", 0x10000, nullptr},
};

TEST_F(fn_operation_families, each_activity_flag_is_its_own_bit_of_tag_1290_written) {
  for (const activity_case& c : activity_cases) {
    SCOPED_TRACE(c.source);
    outbox.events.clear();
    // The set passed here replaces the default 1108 and 1221, so just one bit may appear in 1290.
    registration_tags(120, 0, {c.source});
    set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_REGISTRATION);
    run_and_answer(command_type::FN_OPERATION);
    EXPECT_EQ(result(), err::ok);
    EXPECT_EQ(writes_of(1290), std::vector<std::string>{c.flags_tlv});
  }
}

TEST_F(fn_operation_families, each_bit_of_tag_1290_read_back_sets_its_own_flag) {
  for (const activity_case& c : activity_cases) {
    SCOPED_TRACE(c.source);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
    run(command_type::FN_QUERY_DATA);
    // The FFD is 4 here, as in the combined case above, and 1290 is the only source of flags held.
    answer_tag_queries(*this, {{1209, 4}, {1290, 0}}, c.flags_tlv);
    ASSERT_EQ(result(), err::ok);
    ASSERT_NE(output(1290), nullptr);
    EXPECT_EQ(output(1290)->to_int(), static_cast<std::uint64_t>(c.flags));
    // Checks the whole table against each case, so a bit that sets a second flag as well is
    // caught, not just one that misses its own.
    for (const activity_case& other : activity_cases) {
      ASSERT_NE(output(other.source), nullptr) << other.source;
      EXPECT_EQ(output(other.source)->to_bool(), other.source == c.source) << other.source;
    }
  }
}

TEST_F(fn_operation_families, each_flag_of_a_registration_document_is_its_own_bit_of_tag_1290) {
  const std::string digits12 = "37 37 37 37 37 37 37 37 37 37 37 37";
  for (const activity_case& c : activity_cases) {
    // Flags without a place in the document cannot be expressed by its two bytes, so those cases
    // are left out.
    if (c.document_flags == nullptr) continue;
    SCOPED_TRACE(c.source);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
    set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1);
    run(command_type::FN_QUERY_DATA);
    // The document number 1 follows A4 40 as four bytes, low byte first.
    ASSERT_EQ(outbox.sent().back(), hex("A4 40 01 00 00 00"));
    // Type 1, with a ticket, its time, number 1, fiscal sign, 1018, 1037, 1062, the two flag
    // bytes, 1017.
    answer("00 00 01 01 1A 0C 0F 0A 1E 01 00 00 00 78 56 34 12 " + digits12 +
           " 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 31 01 " + c.document_flags + " " + digits12);
    ASSERT_EQ(result(), err::ok);
    ASSERT_NE(output(1290), nullptr);
    // The document carries its flags in another bit order, so 1290 has to be put together from
    // them: 00 08 must give 0x2 for 1221, and 20 00 must give 0x20 for 1108.
    EXPECT_EQ(output(1290)->to_int(), static_cast<std::uint64_t>(c.flags));
    for (const activity_case& other : activity_cases) {
      // A source above 0xFFFF cannot be a two-byte tag and is not looked up as an output here. Its
      // bit is still covered by the value of 1290 above.
      if (other.source > 0xFFFF || other.document_flags == nullptr) continue;
      ASSERT_NE(output(other.source), nullptr) << other.source;
      EXPECT_EQ(output(other.source)->to_bool(), other.source == c.source) << other.source;
    }
    // These three are not activity flags and must stay false whichever activity bit is set.
    for (const int id : {1001, 1002, 1056}) EXPECT_FALSE(output(id)->to_bool()) << id;
  }
}

}  // namespace
