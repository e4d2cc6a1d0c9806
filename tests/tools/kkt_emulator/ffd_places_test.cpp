// What the emulated FN of each FFD version takes, command by command without a link: under FFD
// 1.05 no return correction opens; below FFD 1.2 a tag of FFD 1.2, a marked position and a
// marking check are refused with F6 01, which FFD 1.2 takes; and a position sent without its
// payment method (1214) or subject (1212) is signed with the register's full payment and goods.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/register_state.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::command_table;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;

// A position of 10.00 × 1 named "A", VAT 20; its 1212 and 1214 bytes (BCD1) in the middle.
std::string block_of(const char* subject, const char* method) {
  return std::string("02 00 00 00 00 00 10 00 00 00 00 10 00 00 00 00 00 00 10 00 01 00 00 00 00 00 00 00 00 ") +
         subject + " " + method + " 01 00 00 00 00 00 00 00 00 00 41";
}

class ffd_places : public ::testing::Test {
 protected:
  void registered_for(std::uint8_t ffd) {
    const auto number = static_cast<std::uint8_t>(m->registrations.list.size() + 1);
    m->registrations.list.push_back({number, number, 1, {ts::kkt_emulator::number_tlv(1209, ffd)}});
  }
  std::string ask(const std::string& request) { return to_hex(table.answer(*m, hex_bytes(request))); }
  static std::string is(const std::string& answer) { return to_hex(hex_bytes(answer)); }

  command_table table;
  std::unique_ptr<register_model> m = std::make_unique<register_model>();
};

TEST_F(ffd_places, under_1_05_a_correction_settles_an_income_or_an_expense_only) {
  registered_for(ts::kkt_emulator::ffd_1_05);
  ASSERT_EQ(ask("9A 00").substr(0, 5), is("00 00"));
  for (const char* type : {"08", "0A"}) {
    EXPECT_EQ(ask(std::string("92 00 ") + type), is("55 6A")) << type;
    EXPECT_FALSE(m->receipt.open);
  }
  for (const char* type : {"07", "09"}) {
    EXPECT_EQ(ask(std::string("92 00 ") + type), is("00 00")) << type;
    ASSERT_EQ(ask("59"), is("00 00"));
  }
  registered_for(ts::kkt_emulator::ffd_1_1);
  EXPECT_EQ(ask("92 00 0A"), is("00 00"));
}

TEST_F(ffd_places, below_1_2_what_only_1_2_has_is_refused_and_1_2_takes_it) {
  // A TLV of each tag of FFD 1.2 (a compound one holds one member of one byte).
  struct row {
    const char* name;
    const char* tlv;
  };
  const row rows[] = {
      {"1256 buyer", "E8 04 05 00 CB 04 01 00 41"},
      {"1270 operation", "F6 04 05 00 F7 04 01 00 01"},
      {"1261 industry", "ED 04 05 00 EE 04 01 00 31"},
      {"2108 unit", "3C 08 01 00 00"},
      {"1163 product code", "8B 04 00 00"},
      {"1291 fraction", "0B 05 05 00 0C 05 01 00 31"},
  };
  for (const std::uint8_t ffd : {ts::kkt_emulator::ffd_1_05, ts::kkt_emulator::ffd_1_1, ts::kkt_emulator::ffd_1_2}) {
    SCOPED_TRACE(int(ffd));
    m = std::make_unique<register_model>();
    registered_for(ffd);
    const bool takes = ffd == ts::kkt_emulator::ffd_1_2;
    ASSERT_EQ(ask("9A 00").substr(0, 5), is("00 00"));
    for (const row& r : rows) {
      SCOPED_TRACE(r.name);
      const std::string tlv = r.tlv;
      const std::size_t length = hex_bytes(tlv).size();
      std::string tags_length = to_hex(ts::kkt_emulator::bytes{static_cast<std::uint8_t>(length), 0x00});
      EXPECT_EQ(ask("E8 01 01 00 " + tlv), takes ? is("00 00") : is("55 F6 01")) << "before the receipt";
      EXPECT_TRUE(takes || m->pending_tags.empty());
      ASSERT_EQ(ask("92 00 01"), is("00 00"));
      EXPECT_EQ(ask("E7 " + tags_length + " 00 00 " + tlv + " " + block_of("00", "00")),
                takes ? is("00 00") : is("55 F6 01"))
          << "with a position";
      EXPECT_EQ(m->receipt.positions.size(), takes ? 1u : 0u);
      ASSERT_EQ(ask("59"), is("00 00"));
    }
    // A marked position and a marking check.
    ASSERT_EQ(ask("92 00 01"), is("00 00"));
    EXPECT_EQ(ask("E7 00 00 09 00 00 04 01 03 0B 02 00 58 59 " + block_of("00", "00")),
              takes ? is("55 F6 0C") : is("55 F6 01"));
    ASSERT_EQ(ask("59"), is("00 00"));
    EXPECT_EQ(ask("55 40 01 02 58 59 D3 07 01 00 01 36 08 01 00 00"), takes ? is("00 00 03 00") : is("55 F6 01"));
  }
}

TEST_F(ffd_places, a_position_without_its_method_or_subject_is_given_full_payment_and_goods) {
  registered_for(ts::kkt_emulator::ffd_1_1);
  ASSERT_EQ(ask("9A 00").substr(0, 5), is("00 00"));
  ASSERT_EQ(ask("92 00 01"), is("00 00"));
  struct row {
    const char* subject;
    const char* method;
    std::uint64_t signed_subject;
    std::uint64_t signed_method;
  };
  const row rows[] = {{"00", "00", 1, 4}, {"04", "00", 4, 4}, {"00", "03", 1, 3}, {"10", "07", 10, 7}};
  for (const row& r : rows) ASSERT_EQ(ask("E7 00 00 00 00 " + block_of(r.subject, r.method)), is("00 00"));
  ASSERT_EQ(ask("99 00 01 00 00 00 40 00"), is("00 00 00 00 00 00 00 00 00 00 00 00"));
  ASSERT_EQ(ask("4A 00 01 00 00 00 00 00").substr(0, 5), is("00 00"));
  std::size_t i = 0;
  for (const auto& t : m->fn.last()->tags) {
    if (t.tag != 1059) continue;
    ASSERT_LT(i, std::size(rows));
    SCOPED_TRACE(i);
    ASSERT_NE(t.child(1212), nullptr);
    ASSERT_NE(t.child(1214), nullptr);
    EXPECT_EQ(t.child(1212)->number(), rows[i].signed_subject);
    EXPECT_EQ(t.child(1214)->number(), rows[i].signed_method);
    ++i;
  }
  EXPECT_EQ(i, std::size(rows));
}

}  // namespace
