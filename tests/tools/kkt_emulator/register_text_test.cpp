// The emulator reads and writes text in the register's own character set: code page 866 but for
// the bytes the register gives other characters, so that its tape shows what a register prints.
#include <gtest/gtest.h>

#include <string>

#include "kkt_emulator/model/tlv.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::register_text_to_utf8;
using ts::kkt_emulator::utf8_to_register_text;
using ts::test::hex;

TEST(register_text, the_registers_own_characters_both_ways) {
  struct row {
    const char* bytes;
    const char* text;
  };
  const row rows[] = {
      {"24", "№"},         {"FC", "$"}, {"F2", "€"}, {"FF", "■"}, {"F0 F1", "Ёё"}, {"80 9F A0 EF", "АЯая"},
      {"41 7A 30", "Az0"}, {"B0", "░"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(register_text_to_utf8(hex(r.bytes)), r.text);
    EXPECT_EQ(utf8_to_register_text(r.text), hex(r.bytes));
  }
  // Bytes the register shows as blanks, and characters it has no byte for.
  EXPECT_EQ(register_text_to_utf8(hex("7F F3 F9 FB FD FE")), "      ");
  EXPECT_EQ(utf8_to_register_text("Є日"), hex("20 20"));
}

}  // namespace
