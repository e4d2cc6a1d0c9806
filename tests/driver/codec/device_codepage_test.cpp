/*
 * The device code page is checked in both directions: bytes to characters through a main and an
 * alternative table, and characters back to bytes through a reverse map. The expected tables come
 * from a data file, and the box-drawing range is also compared with Qt's own codec. The round-trip
 * test then ties decoding to encoding, and small literal tables cover characters with no byte of
 * their own.
 */
#include "codec/device_codepage.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/codec_text.h"
#include "support/test_data.h"

namespace {

using namespace ts::codec;
using bytes = std::vector<std::uint8_t>;

// The two tables, typed independently of the code under test: byte, main, alternative.
struct expected_tables {
  // Indexed by byte value, so the position of an entry is the byte it belongs to. Both vectors
  // grow together, one entry per data row.
  std::vector<char16_t> main;
  std::vector<char16_t> alt;
};

// If the file cannot be opened the loop never runs and both vectors stay empty; the caller's size
// check turns that into a failure.
expected_tables load_expected() {
  expected_tables t;
  std::ifstream file(ts::test::data_path("device_codepage.tsv"));
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    unsigned byte = 0, main = 0, alt = 0;
    // std::hex stays in force for the whole stream, so all three columns are read as hexadecimal.
    fields >> std::hex >> byte >> main >> alt;
    // The number of rows stored so far is the byte the next row must name. ADD_FAILURE is used
    // because the ASSERT macros need a function returning void.
    if (byte != t.main.size()) {
      ADD_FAILURE() << "row out of order: " << line;
    }
    t.main.push_back(static_cast<char16_t>(main));
    t.alt.push_back(static_cast<char16_t>(alt));
  }
  return t;
}

bytes every_byte() {
  bytes all;
  // The counter is an int because an 8-bit one would wrap to 0 after 255 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<std::uint8_t>(b));
  }
  return all;
}

TEST(device_codepage_test, both_tables_hold_the_expected_character_for_every_byte) {
  const expected_tables expected = load_expected();
  // This must stop the test, since the loops below index up to 255. Checking one vector is enough
  // because both get an entry for each row.
  ASSERT_EQ(expected.main.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(device_codepage[b], expected.main[b]) << "main byte " << b;
    EXPECT_EQ(device_codepage_alt[b], expected.alt[b]) << "alternative byte " << b;
  }
  // Decoding goes byte by byte through the same tables.
  const QString main = decode_text(every_byte());
  const QString alt = decode_text_alt(every_byte());
  ASSERT_EQ(main.size(), 256);
  ASSERT_EQ(alt.size(), 256);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(main[b].unicode(), expected.main[b]) << b;
    EXPECT_EQ(alt[b].unicode(), expected.alt[b]) << b;
  }
}

TEST(device_codepage_test, box_drawing_bytes_are_those_of_code_page_866) {
  // Qt owns the codec, so it is not deleted here. The lookup returns null for a name Qt does not
  // know, hence the check before use.
  QTextCodec* cp866 = QTextCodec::codecForName("IBM 866");
  ASSERT_NE(cp866, nullptr);
  for (int b = 0xB0; b <= 0xDF; ++b) {
    const char byte = static_cast<char>(b);
    EXPECT_EQ(QChar(device_codepage[b]), cp866->toUnicode(&byte, 1).at(0)) << b;
  }
}

TEST(device_codepage_test, every_byte_maps_back_except_the_extra_spaces) {
  // Space stands at several bytes and encodes as the lowest; every other
  // character stands at exactly one byte.
  const bytes spaces = {0x20, 0x7F, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFB, 0xFD, 0xFE};
  const bytes encoded = encode_text(decode_text(every_byte()));
  ASSERT_EQ(encoded.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    // 0x20 is in the list too, but as the lowest of the spaces it maps back to itself and is not
    // an extra one.
    const bool extra_space = b != 0x20 && std::find(spaces.begin(), spaces.end(), b) != spaces.end();
    EXPECT_EQ(encoded[b], extra_space ? 0x20 : b) << b;
  }
  // Twelve bytes decode to a space and share one key, so eleven bytes have no entry of their own:
  // 256 - 11 = 245.
  EXPECT_EQ(device_codepage_reverse.size(), 256u - (spaces.size() - 1));
  EXPECT_EQ(device_codepage_reverse.at(u' '), 0x20);
}

struct text_case {
  const char* utf8;
  bytes encoded;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << c.utf8; }

class encoding : public ::testing::TestWithParam<text_case> {};

TEST_P(encoding, maps_each_code_unit_and_spaces_the_unknown) {
  EXPECT_EQ(encode_text(QString::fromUtf8(GetParam().utf8)), GetParam().encoded);
}

// Encoding works on UTF-16 code units, not on whole characters, so the emoji, a surrogate pair,
// yields two spaces. The result therefore has as many bytes as the QString has units.
INSTANTIATE_TEST_SUITE_P(table, encoding,
                         ::testing::ValuesIn(std::vector<text_case>{
                             {"$", {0xFC}},
                             {"№", {0x24}},
                             {" ", {0x20}},
                             {"\t", {0x09}},
                             {"é", {0x20}},        // Latin-1 accented letter
                             {"中", {0x20}},       // another script
                             {"😀", {0x20, 0x20}},  // outside the basic plane: two code units
                             {"ЁёАЯая€\u00AD■", {0xF0, 0xF1, 0x80, 0x9F, 0xA0, 0xEF, 0xF2, 0xFA, 0xFF}},
                             {"░▀", {0xB0, 0xDF}},
                             {"'", {0x27}},
                             {"", {}},
                         }));

TEST(decoding, alternative_table_differs_where_the_register_stores_other_texts) {
  EXPECT_EQ(decode_text(bytes{0x24, 0xFC}), QString::fromUtf8("№$"));
  EXPECT_EQ(decode_text(bytes{0x27}), QString::fromUtf8("'"));
  EXPECT_EQ(decode_text_alt(bytes{0x27}), QString(QChar(0x1B)));
  // The length 2 is needed because the first unit is zero, which would otherwise end the string at
  // once.
  EXPECT_EQ(decode_text(bytes{0x00, 0x1F}), QString::fromUtf16(u"\u0000\u001F", 2));
  EXPECT_EQ(decode_text_alt(bytes{0x00, 0x1F}), QString::fromUtf8("АЯ"));
  // Qt treats a null and an empty QString as equal, so this checks only that no characters come
  // out.
  EXPECT_EQ(decode_text(bytes{}), QString());
}

}  // namespace
