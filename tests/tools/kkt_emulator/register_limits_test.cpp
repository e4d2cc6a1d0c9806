// The emulated register's limits on their own, where the driver never reaches them: a tag
// written for a document is refused when its value is longer than its format (a text past its
// length, a number past its width, a structure whose members do not fit or break their own
// format), and the document's tags written before it are given up; a formatted text line is
// refused with a size byte the register has not, and prints its attributes otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator_client.h"
#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/register_state.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::command_table;
using ts::kkt_emulator::register_model;
using ts::test::hex;
using ts::test::joined;
using ts::test::tlv_bytes;

class register_limits : public ::testing::Test {
 protected:
  bytes ask(const bytes& request) { return table.answer(model, request); }
  bytes write_tags(const bytes& tlvs) { return ask(joined({hex("E8 01 01 00"), tlvs})); }

  command_table table;
  register_model model;
};

TEST_F(register_limits, a_tag_past_its_format_is_refused_and_its_document_written_anew) {
  const bytes taken = hex("00 00");
  const bytes refused = hex("55 46");
  struct write_case {
    const char* name;
    bytes tlvs;
    bool taken;
  };
  const write_case cases[] = {
      {"a cashier of 64 characters", tlv_bytes(1021, bytes(64, 0x8A)), true},
      {"a cashier of 65 characters", tlv_bytes(1021, bytes(65, 0x8A)), false},
      {"a shift number in its four bytes", tlv_bytes(1038, hex("07 00 00 00")), true},
      {"a shift number in five", tlv_bytes(1038, hex("07 00 00 00 00")), false},
      {"a subject of two bytes", tlv_bytes(1212, hex("01 00")), false},
      {"a supplier whose name is past its format", tlv_bytes(1224, tlv_bytes(1225, bytes(257, 0x41))), false},
      {"a supplier whose member runs past it", tlv_bytes(1224, hex("D9 04 0C 00 37 37")), false},
      {"a supplier within its formats",
       tlv_bytes(1224, joined({tlv_bytes(1225, bytes(256, 0x41)), tlv_bytes(1226, bytes(12, 0x37))})), true},
      {"a tag the fn has no format for", tlv_bytes(9999, bytes(1000, 0x01)), true},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    model.pending_tags.clear();
    model.cashier.clear();
    ASSERT_EQ(write_tags(tlv_bytes(1008, bytes(10, 0x40))), taken);
    EXPECT_EQ(write_tags(c.tlvs), c.taken ? taken : refused);
    EXPECT_EQ(model.pending_tags.size() + model.cashier.size(), c.taken ? 2u : 0u)
        << "a refused write gives up the document's tags";
  }
}

TEST_F(register_limits, a_formatted_line_prints_its_attributes_and_needs_a_size_the_register_has) {
  // 87, the header 00 01 line size 00 00 01 01 00 00 00, the alignment, "AB".
  const auto line = [this](std::uint8_t font, std::uint8_t size, std::uint8_t alignment) {
    return ask(joined({hex("87 00 01"), {font, size}, hex("00 00 01 01 00 00 00"), {alignment}, hex("41 42")}));
  };
  EXPECT_EQ(line(1, 5, 2), hex("00 00 00"));
  EXPECT_EQ(model.tape.lines().back(), "[LINE 1, DOUBLE WIDTH AND HEIGHT, RIGHT] AB");
  const std::size_t printed = model.tape.lines().size();
  EXPECT_EQ(line(1, 2, 0), hex("55 46")) << "no size 2";
  EXPECT_EQ(line(1, 6, 0), hex("55 46")) << "no size 6";
  EXPECT_EQ(line(1, 4, 3), hex("55 46")) << "no alignment 3";
  EXPECT_EQ(model.tape.lines().size(), printed);
}

}  // namespace
