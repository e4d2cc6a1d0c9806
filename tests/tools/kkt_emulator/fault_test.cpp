// The fault switches as the command line writes them, and a switch that fires at a later match
// of its command or only after another command was carried out.
#include "kkt_emulator/fault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_plan;
using ts::kkt_emulator::fault_rule;
using bytes = std::vector<std::uint8_t>;

// The rows write a switch's parts in the order the parser wants: =PARAM, *COUNT, #NTH, then >AFTER
// and :HEX for a command, or @ with a service request kind. A part left out reads as PARAM 0,
// COUNT 1, NTH 1 and an empty service kind, AFTER or command.
struct written_switch {
  const char* text;
  fault kind;
  int param;
  int count;
  int nth;
  const char* service_kind;
  bytes after;
  bytes command;
};

// PARAM may be hexadecimal or negative, so =0x88 gives 136 and =-7 gives -7. COUNT is read as
// decimal, so *010 is ten and not octal eight. Hex digits are taken in either case: 4a00 and 4A00
// both give the bytes 4A 00.
TEST(fault_switch, reads_each_part_of_what_it_is_given) {
  const written_switch cases[] = {
      {"wrong_crc", fault::wrong_crc, 0, 1, 1, "", {}, {}},
      {"slow_answer=250*3@device_cmd", fault::slow_answer, 250, 3, 1, "device_cmd", {}, {}},
      {"result_code=-7*-1@occupy", fault::result_code, -7, -1, 1, "occupy", {}, {}},
      {"command_refuse=0x88:9200", fault::command_refuse, 0x88, 1, 1, "", {}, {0x92, 0x00}},
      {"command_drop_before*010:4a00", fault::command_drop_before, 0, 10, 1, "", {}, {0x4A, 0x00}},
      {"command_lost_after*2#3>4A00:9134", fault::command_lost_after, 0, 2, 3, "", {0x4A, 0x00}, {0x91, 0x34}},
      {"command_drop_before#2:A44003000000",
       fault::command_drop_before,
       0,
       1,
       2,
       "",
       {},
       {0xA4, 0x40, 0x03, 0x00, 0x00, 0x00}},
  };
  for (const written_switch& c : cases) {
    SCOPED_TRACE(c.text);
    fault_rule rule;
    std::string why;
    ASSERT_TRUE(ts::kkt_emulator::parse_fault(c.text, rule, why)) << why;
    EXPECT_EQ(rule.kind, c.kind);
    EXPECT_EQ(rule.param, c.param);
    EXPECT_EQ(rule.count, c.count);
    EXPECT_EQ(rule.nth, c.nth);
    EXPECT_EQ(rule.service_kind, c.service_kind);
    EXPECT_EQ(rule.after, c.after);
    EXPECT_EQ(rule.command, c.command);
  }
  fault_rule uid;
  std::string why;
  ASSERT_TRUE(ts::kkt_emulator::parse_fault("wrong_uid=7b", uid, why)) << why;
  EXPECT_EQ(uid.text, "7b") << "wrong_uid's PARAM is the uid it names";
}

// COUNT has to be a plain number from end to end: a space on either side, a 0x prefix or no digits
// at all is refused. So are 0 and -2, although -1 is read in the test above. Hex has to make whole
// bytes, so the three digits of 4A0 fail.
TEST(fault_switch, refuses_what_it_cannot_read_naming_the_part) {
  const std::pair<const char*, const char*> cases[] = {
      {"melt_down", "no switch named"},
      {"wrong_crc*0x10", "COUNT"},
      {"wrong_crc* 2", "COUNT"},
      {"wrong_crc*2 ", "COUNT"},
      {"wrong_crc*0", "COUNT"},
      {"wrong_crc*-2", "COUNT"},
      {"wrong_crc*", "COUNT"},
      {"wrong_crc@nowhere", "no service request kind"},
      {"slow_answer=fast", "PARAM"},
      {"slow_answer=1=2", "repeated"},
      {"slow_answer*2=1", "out of its place"},
      {"wrong_crc#0", "NTH"},
      {"command_drop_after#x:4A00", "NTH"},
      {"wrong_crc>4A00", "AFTER belongs"},
      {"command_drop_after>4A0:4A00", "AFTER"},
      {"command_drop_after:4A0", "HEX"},
      {"command_drop_after:4G00", "HEX"},
  };
  for (const auto& [text, named] : cases) {
    fault_rule rule;
    std::string why;
    EXPECT_FALSE(ts::kkt_emulator::parse_fault(text, rule, why)) << text;
    // The refusal alone is not enough: why has to contain the expected words, so a switch turned
    // down for some other reason fails here.
    EXPECT_NE(why.find(named), std::string::npos) << text << ": " << why;
  }
}

// A read sent before the closing and again after it is hit at its sending after the closing.
TEST(fault_switch, fires_at_the_nth_match_and_only_after_the_command_it_waits_for) {
  const bytes read = {0x91, 0x34, 0x01};
  const bytes closing = {0x4A, 0x00};
  fault_plan plan;
  fault_rule nth;
  nth.kind = fault::command_drop_before;
  // A rule's command is matched as a prefix: 91 34 hits the sending 91 34 01.
  nth.command = {0x91, 0x34};
  nth.nth = 3;
  plan.add(nth);
  EXPECT_FALSE(plan.take_command(fault::command_drop_before, read));
  EXPECT_FALSE(plan.take_command(fault::command_drop_before, closing)) << "another command is no match";
  // The closing in between left the count alone, so this is match 2 and the next read, match 3,
  // reaches NTH.
  EXPECT_FALSE(plan.take_command(fault::command_drop_before, read));
  EXPECT_TRUE(plan.take_command(fault::command_drop_before, read)) << "the third match";
  EXPECT_FALSE(plan.take_command(fault::command_drop_before, read)) << "fired its once";

  // The copy keeps the command 91 34. Its different kind keeps it apart from the first rule, as
  // take_command asks for one kind at a time.
  fault_rule after = nth;
  after.kind = fault::command_lost_after;
  after.nth = 2;
  after.count = 2;
  after.after = closing;
  plan.add(after);
  EXPECT_FALSE(plan.take_command(fault::command_lost_after, read)) << "asleep before the closing";
  // Reads seen while the rule sleeps must not count towards NTH. If they did, the first read after
  // the closing would already be the fourth match and would fire.
  EXPECT_FALSE(plan.take_command(fault::command_lost_after, read));
  plan.carried_out({0x91, 0x34});
  EXPECT_FALSE(plan.take_command(fault::command_lost_after, read)) << "still asleep";
  plan.carried_out(closing);
  // Counting starts with the closing: match 1 passes, matches 2 and 3 fire, and match 4 finds
  // COUNT 2 used up.
  EXPECT_FALSE(plan.take_command(fault::command_lost_after, read)) << "the first match after the closing passes";
  EXPECT_TRUE(plan.take_command(fault::command_lost_after, read));
  EXPECT_TRUE(plan.take_command(fault::command_lost_after, read)) << "COUNT 2 from the NTH on";
  EXPECT_FALSE(plan.take_command(fault::command_lost_after, read));
}

}  // namespace
