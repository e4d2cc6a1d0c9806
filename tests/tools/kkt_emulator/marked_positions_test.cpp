// The emulated FN's marked positions, command by command without a link: under FFD 1.2 a
// position sells only a code the FN checked and that was accepted, once for each acceptance,
// in both position layouts; a code declined, cancelled or never checked is refused with F6 0C
// and the receipt takes the next position; the FN keeps the code alone (2000) beside its type
// (2100), processing mode (2102), the check's result it kept (2106) and the status (2110).
#include <gtest/gtest.h>

#include <string>

#include "emulator_client.h"
#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/marking.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::command_table;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::tlv;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;

// A position of 10.00 × 1 named "A", VAT 20, its sum not checked by the register.
const char* const position_block =
    "02 00 00 00 00 00 10 00 00 00 00 10 00 00 00 00 00 00 10 00 01 00 00 00 00 00 00 00 00 00 00 01 "
    "00 00 00 00 00 00 00 00 00 41";

// A code as text in hex, after a blank.
std::string hex_of(const std::string& code) { return " " + ts::test::to_hex_text(code); }

// The marking block of a two-character code: the register reads the type, processing mode 0,
// status 1 (a piece sold), online result 0F as the caller claims it.
std::string marking_block(const std::string& code) { return "01 00 00 01 0F 02 00" + hex_of(code); }

class marked_positions : public ::testing::Test {
 protected:
  std::string ask(const std::string& request) { return to_hex(table.answer(m, hex_bytes(request))); }
  static std::string is(const std::string& answer) { return to_hex(hex_bytes(answer)); }

  // Checked offline and accepted (A4 B2 01), declined (00) or cancelled while ready (55 44).
  void check(const std::string& code, const char* decision) {
    ASSERT_EQ(ask("55 40 01 02" + hex_of(code) + " D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
    ASSERT_EQ(ask(decision), std::string(decision) == "55 44" ? is("00 00") : is("00 00 00"));
  }
  // E7 with no tags, the marking block and the position.
  std::string sell(const std::string& code) {
    return ask("E7 00 00 09 00 " + marking_block(code) + " " + position_block);
  }
  // EA, the marking block (62 51), then the position (EB).
  std::string sell_in_pieces(const std::string& code) {
    if (ask("EA 00 01 00") != is("00 00")) return "not begun";
    if (ask("62 51 " + marking_block(code)) != is("00 00")) return "marking not taken";
    return ask(std::string("EB ") + position_block);
  }
  // Pays the receipt in cash (BCD5 kopecks) and closes it; the close's status bytes.
  std::string pay_and_close(const std::string& kopecks) {
    if (ask("99 00 01 " + kopecks) != is("00 00 00 00 00 00 00 00 00 00 00 00")) return "not paid";
    return ask("4A 00 01 00 00 00 00 00").substr(0, 5);
  }

  command_table table;
  register_model m;
};

TEST_F(marked_positions, a_position_sells_only_a_code_the_fn_accepted_once_for_each_acceptance) {
  ASSERT_EQ(ask("9A 00").substr(0, 5), is("00 00"));
  check("AB", "A4 B2 01");
  check("CD", "A4 B2 00");
  check("EF", "55 44");
  check("GH", "A4 B2 01");
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  const std::string refused = is("55 F6 0C");
  struct row {
    const char* name;
    std::string code;
    bool in_pieces;
    std::string answer;
  };
  const row rows[] = {
      {"never checked", "IJ", false, refused},
      {"declined", "CD", false, refused},
      {"cancelled", "EF", true, refused},
      {"accepted", "AB", false, is("00 00")},
      {"accepted once, sold twice", "AB", false, refused},
      {"accepted, in pieces", "GH", true, is("00 00")},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.in_pieces ? sell_in_pieces(c.code) : sell(c.code), c.answer);
  }
  ASSERT_TRUE(m.receipt.open) << "a refused position leaves the receipt open for the next one";
  EXPECT_EQ(m.receipt.positions.size(), 2u);
  ASSERT_EQ(pay_and_close("00 00 00 20 00"), is("00 00"));

  const auto* receipt = m.fn.last();
  ASSERT_NE(receipt, nullptr);
  std::vector<const tlv*> sold;
  for (const tlv& t : receipt->tags)
    if (t.tag == 1059) sold.push_back(&t);
  ASSERT_EQ(sold.size(), 2u);
  const char* const codes[] = {"AB", "GH"};
  for (std::size_t i = 0; i < sold.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    ASSERT_NE(sold[i]->child(2000), nullptr);
    EXPECT_EQ(sold[i]->child(2000)->value, bytes(codes[i], codes[i] + 2)) << "the code alone";
    const std::pair<std::uint16_t, std::uint8_t> kept[] = {
        {2100, 0},     // a code of two characters reads as no known type
        {2102, 0},     // the processing mode
        {2106, 0x00},  // the offline check's result the FN kept, not the 0F the block claimed
        {2110, 1},     // a piece sold
    };
    for (const auto& [tag, value] : kept) {
      SCOPED_TRACE(tag);
      ASSERT_NE(sold[i]->child(tag), nullptr);
      EXPECT_EQ(sold[i]->child(tag)->value, bytes{value}) << "one byte";
    }
  }

  // The codes sold are used up; a cancelled receipt uses none.
  EXPECT_TRUE(m.marking.accepted.empty());
  check("KL", "A4 B2 01");
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  EXPECT_EQ(sell("AB"), refused) << "sold in the last receipt";
  ASSERT_EQ(sell("KL"), is("00 00"));
  ASSERT_EQ(ask("59"), is("00 00"));
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  EXPECT_EQ(sell("KL"), is("00 00")) << "the cancelled receipt left its code accepted";
}

// The FN takes the type the block gives, or reads it from the code when the block says so; an
// FN registered under an older FFD has no place for a marked position's code and refuses it.
TEST_F(marked_positions, the_type_is_the_blocks_or_read_from_the_code_and_an_older_ffd_refuses_a_code) {
  m.registrations.list.push_back({1, 1, 1, {ts::kkt_emulator::number_tlv(1209, ts::kkt_emulator::ffd_1_1)}});
  ASSERT_EQ(ask("9A 00").substr(0, 5), is("00 00"));
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  // Type 04 given, mode 01, status 03, the result 0B given.
  const std::string typed = "E7 00 00 09 00 00 04 01 03 0B 02 00 58 59 " + std::string(position_block);
  EXPECT_EQ(ask(typed), is("55 F6 01"));
  EXPECT_TRUE(m.receipt.positions.empty());
  ASSERT_EQ(ask("59"), is("00 00"));

  m.registrations.list.push_back({2, 2, 11, {ts::kkt_emulator::number_tlv(1209, ts::kkt_emulator::ffd_1_2)}});
  check("XY", "A4 B2 01");
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  ASSERT_EQ(ask(typed), is("00 00"));
  ASSERT_EQ(pay_and_close("00 00 00 10 00"), is("00 00"));
  const tlv* position = m.fn.last()->tag(1059);
  ASSERT_NE(position, nullptr);
  const std::pair<std::uint16_t, bytes> kept[] = {
      {2000, {'X', 'Y'}}, {2100, {0x04}}, {2102, {0x01}}, {2106, {0x00}}, {2110, {0x03}},
  };
  for (const auto& [tag, value] : kept) {
    SCOPED_TRACE(tag);
    ASSERT_NE(position->child(tag), nullptr);
    EXPECT_EQ(position->child(tag)->value, value);
  }

  const std::string gs1 = "0104606203098187215ABCDEFGHIJKL";
  const std::string gs = "\x1d";
  struct row {
    const char* name;
    std::string code;
    std::uint8_t type;
  };
  const row rows[] = {
      {"short", gs1, 1},
      {"short, other groups after it", gs1 + gs + "2403004002910161218", 1},
      {"88-character check", gs1 + gs + "91EE10" + gs + "92" + std::string(88, 'c'), 2},
      {"44-character check", gs1 + gs + "91EE10" + gs + "92" + std::string(44, 'c'), 4},
      {"43 characters are no check", gs1 + gs + "91EE10" + gs + "92" + std::string(43, 'c'), 1},
      {"4-character check", gs1 + gs + "93AbCd", 5},
      {"tobacco of 29 characters", "04606203098187hi6.3+hAAAAbcde", 5},
      {"short of 29 characters", "0104606203098187215ABCDEFGHIJ", 1},
      {"no serial",
       "0104606203098187"
       "21" +
           gs + "93AbCd",
       0},
      // The longest serial, alone and followed by a check, and one character past it.
      {"a serial of 20 characters",
       "0104606203098187"
       "21" +
           std::string(20, 's'),
       1},
      {"a serial of 20 characters and a 4-character check",
       "0104606203098187"
       "21" +
           std::string(20, 's') + gs + "93AbCd",
       5},
      {"a serial of 21 characters",
       "0104606203098187"
       "21" +
           std::string(21, 's'),
       0},
      {"a serial of 21 characters and a 4-character check",
       "0104606203098187"
       "21" +
           std::string(21, 's') + gs + "93AbCd",
       0},
      {"a GTIN with a letter", "010460620309818A215ABCDEFGHIJKL", 0},
      {"EAN-13", "4606203098187", 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ts::kkt_emulator::marking_code_type(c.code), c.type);
  }
}

}  // namespace
