// The emulator's FN commands on their own: a registration is carried out only with the tags
// its FFD needs, later ones only with a reason, and a closed archive takes none; a sales
// notice is dropped only by a confirmation with its CRC-16, and only once; a closed archive
// signs nothing more. The registration an emulated FN starts with is one the FN itself takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/fn_fixture.h"
#include "kkt_emulator/model/register_state.h"
#include "kkt_emulator/model/registration_checks.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::command_table;
using ts::kkt_emulator::register_model;
using ts::test::hex;

// A TLV with a one-byte value, and one with a text.
std::string byte_tlv(std::uint16_t tag, std::uint8_t value) {
  return ts::test::to_hex_text(
      bytes{static_cast<std::uint8_t>(tag & 0xFF), static_cast<std::uint8_t>(tag >> 8), 1, 0, value});
}

class emulator_fn_commands : public ::testing::Test {
 protected:
  bytes ask(const std::string& request) { return table.answer(model, hex(request)); }
  // Writes the registration's tags: FFD 1.2, all that it needs but those in `skip`; the user's
  // INN, the OFD's and the registration number for the register's serial number are sound, the
  // other texts and flags one byte 0 or 1.
  void write_registration(std::vector<std::uint16_t> extra = {}, std::uint16_t skip = 0, const std::string& more = "") {
    std::vector<std::uint16_t> tags = {1009, 1048, 1062, 1187, 1001, 1002, 1056, 1060, 1117, 1046};
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::string block = byte_tlv(1209, 4);
    for (const std::uint16_t t : tags)
      if (t != skip) block += " " + byte_tlv(t, t == 1062 ? 1 : 0);
    for (const auto& [tag, value] :
         {std::pair<std::uint16_t, std::string>{1018, "7701234560"}, {1037, "0000000001057510"}, {1017, "7704211201"}})
      if (tag != skip)
        block += " " + ts::test::to_hex_text(ts::kkt_emulator::tlv_bytes(ts::kkt_emulator::text_tlv(tag, value)));
    if (skip != 1290) block += " " + byte_tlv(1290, 0x22);
    ASSERT_EQ(ask("E8 01 01 00 " + block + more), hex("00 00"));
  }

  command_table table;
  register_model model;
};

TEST_F(emulator_fn_commands, registrations_need_their_tags_and_later_ones_a_reason) {
  const bytes refused = hex("55 46");
  struct attempt {
    const char* name;
    std::vector<std::uint16_t> extra;
    std::uint16_t skip;
    bool carried_out;
  };
  const attempt attempts[] = {
      {"without the activity flags", {}, 1290, false}, {"with an ffd 1.1 flag beside them", {1108}, 0, false},
      {"without the ofd's inn", {}, 1017, false},      {"a first registration giving a reason", {1205}, 0, false},
      {"a sound first registration", {}, 0, true},     {"a change without a reason", {}, 0, false},
      {"a change with its reason", {1205}, 0, true},
  };
  for (const attempt& a : attempts) {
    SCOPED_TRACE(a.name);
    const std::size_t before = model.registrations.list.size();
    write_registration(a.extra, a.skip);
    const bytes answer = ask("A6");
    if (a.carried_out) {
      EXPECT_EQ(answer.at(1), 0x00);
      EXPECT_EQ(model.registrations.list.size(), before + 1);
    } else {
      EXPECT_EQ(answer, refused);
      EXPECT_EQ(model.registrations.list.size(), before);
    }
  }
  EXPECT_EQ(model.registrations.list.back().document, model.fn.last_number());

  ASSERT_EQ(ask("A7").at(1), 0x00);
  write_registration({1205});
  EXPECT_EQ(ask("A6"), hex("55 66")) << "a closed archive takes no registration";
  EXPECT_EQ(ask("A7"), hex("55 66"));
}

// The registration number's check part is the CRC of the ordinal number, the INN and the serial
// number, each filled up with zeros, as six digits; the register refuses a registration whose
// number or INNs fail, or whose tags exclude each other, with its own error bytes.
TEST_F(emulator_fn_commands, a_registration_is_refused_with_the_registers_own_error_bytes) {
  using ts::kkt_emulator::registration_check_part;
  EXPECT_EQ(registration_check_part("1", "1234567894", "123456789"), "032166");
  EXPECT_EQ(registration_check_part("12", "123456789047", "AB12345"), "045138");
  EXPECT_EQ(registration_check_part("0000000001", "7701234560", "00106700123456"), "057510");
  EXPECT_TRUE(ts::kkt_emulator::inn_is_valid("7701234560  "));
  EXPECT_TRUE(ts::kkt_emulator::inn_is_valid("770000000082"));
  EXPECT_FALSE(ts::kkt_emulator::inn_is_valid("770000000081"));
  // The eleventh digit wrong, the twelfth right for the eleven before it: both digits are checked.
  EXPECT_FALSE(ts::kkt_emulator::inn_is_valid("770000000090"));
  EXPECT_FALSE(ts::kkt_emulator::inn_is_valid(""));

  const auto text = [](std::uint16_t tag, const std::string& value) {
    return " " + ts::test::to_hex_text(ts::kkt_emulator::tlv_bytes(ts::kkt_emulator::text_tlv(tag, value)));
  };
  struct refusal {
    const char* what;
    std::uint16_t skip;
    std::string given;
    const char* answer;
  };
  const refusal refusals[] = {
      {"a wrong check part", 1037, text(1037, "0000000001057511"), "55 A6"},
      {"a number of the ordinal alone", 1037, text(1037, "0000000001"), "55 A6"},
      {"a user's INN with a wrong check digit", 1018, text(1018, "7701234561"), "55 A7"},
      {"an OFD INN with a wrong check digit", 1017, text(1017, "7704211200"), "55 A7"},
      {"no taxation system", 1062, " " + byte_tlv(1062, 0), "55 F6 0F"},
      {"offline naming an OFD", 1002, " " + byte_tlv(1002, 1), "55 F6 0F"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    write_registration({}, r.skip, r.given);
    EXPECT_EQ(ask("A6"), hex(r.answer));
    EXPECT_TRUE(model.registrations.list.empty());
    EXPECT_EQ(model.fn.last_number(), 0u);
  }
}

TEST_F(emulator_fn_commands, a_closed_archive_signs_no_shift_and_leaves_the_fn_out_of_fiscal_mode) {
  write_registration();
  ASSERT_EQ(ask("A6").at(1), 0x00);
  ASSERT_EQ(ask("A7").at(1), 0x00);
  const std::uint32_t documents = model.fn.last_number();
  EXPECT_EQ(ask("9A 00"), hex("55 66")) << "no shift opens";
  EXPECT_FALSE(model.shift.open);
  EXPECT_EQ(ask("92 00 01"), hex("55 88")) << "so no receipt opens either";
  EXPECT_EQ(model.fn.last_number(), documents) << "nothing was signed";
  EXPECT_EQ(model.fn_state.state, ts::kkt_emulator::post_fiscal_mode);
  const bytes status = ask("3F");
  ASSERT_GT(status.size(), 9u);
  EXPECT_EQ(status.at(9) & 0x41, 0x00) << "neither the FN nor the register reads as fiscal";
}

// The FN of a started emulator holds its registration report as its first document, taken by
// the OFD, with the tags the FN takes through its own registration; one started unregistered
// holds none and is ready for its first.
TEST_F(emulator_fn_commands, the_standing_registration_is_one_the_fn_itself_takes) {
  std::string block;
  for (const ts::kkt_emulator::tlv& t : ts::kkt_emulator::standing_registration_tags())
    block += " " + ts::test::to_hex_text(ts::kkt_emulator::tlv_bytes(t));
  ASSERT_EQ(ask("E8 01 01 00" + block), hex("00 00"));
  ASSERT_EQ(ask("A6").at(1), 0x00) << "a sound registration";

  const ts::kkt_emulator::device_state registered = ts::kkt_emulator::emulator().device("1");
  ASSERT_EQ(registered.fn.documents().size(), 1u);
  const ts::kkt_emulator::fn_document& report = registered.fn.documents().front();
  EXPECT_EQ(report.type, ts::kkt_emulator::fn_document_type::registration);
  EXPECT_EQ(registered.exchange.tickets.count(report.number), 1u) << "the OFD took it";
  ASSERT_EQ(registered.registrations.list.size(), 1u);
  EXPECT_EQ(registered.registrations.list.front().document, report.number);
  const auto& held = registered.registrations.list.front().tags;
  const auto& taken = model.registrations.list.front().tags;
  ASSERT_EQ(held.size(), taken.size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(held[i].tag, taken[i].tag);
    EXPECT_EQ(held[i].value, taken[i].value) << held[i].tag;
  }
  EXPECT_EQ(registered.fn_state.state, ts::kkt_emulator::fiscal_mode);

  ts::kkt_emulator::options unregistered;
  unregistered.fn_registered = false;
  const ts::kkt_emulator::device_state fresh = ts::kkt_emulator::emulator(unregistered).device("1");
  EXPECT_TRUE(fresh.fn.documents().empty());
  EXPECT_TRUE(fresh.registrations.list.empty());
  EXPECT_EQ(fresh.fn_state.state, ts::kkt_emulator::fiscalisation_ready);
}

TEST_F(emulator_fn_commands, a_notice_is_confirmed_once_and_only_with_its_check_value) {
  // CRC-16 with polynomial 0x1021 from 0xFFFF over "123456789": 29 B1; bytes 2 and 3 are left out.
  const std::string text = "12xx3456789";
  model.notices.add(bytes(text.begin(), text.end()));
  EXPECT_EQ(ts::kkt_emulator::sales_notice_crc(model.notices.waiting.front().body), 0x29B1);

  EXPECT_EQ(ask("A4 D6 00"), hex("00 00"));
  EXPECT_EQ(ask("A4 D6 01 01 00 00 00 B2 29"), hex("55 46")) << "a wrong check value";
  EXPECT_EQ(model.notices.waiting.size(), 1u);
  EXPECT_EQ(ask("A4 D6 01 01 00 00 00 B1 29"), hex("00 00"));
  EXPECT_TRUE(model.notices.waiting.empty());
  EXPECT_EQ(ask("A4 D6 01 01 00 00 00 B1 29"), hex("55 DA 00")) << "confirmed already";
  EXPECT_EQ(model.notices.confirmed, std::vector<std::uint32_t>{1});
}

}  // namespace
