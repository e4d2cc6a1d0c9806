/*
 * Checks how a scanned product code is recognised and packed into the bytes of a nomenclature
 * value. The lower tests take the recognisers one at a time: check digits, the fur pattern, GS1
 * fields, tobacco and the two EGAIS layouts. The table for form_nomenclature_code then runs whole
 * codes through the choice between them, down to the fallback for a code that fits none. Parsers
 * report a mismatch on standard output as well as in their result, so many tests capture that
 * output and compare it too.
 */
#include "fiscal/marking_code.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "support/hex.h"

namespace {

using namespace ts::driver;
using bytes = std::vector<std::uint8_t>;
using ts::test::ascii;
using ts::test::hex;

// Joined with + and not written inside longer literals, because a hex escape takes every hex digit
// after it: "\x1d93" would be one oversized character, not the separator followed by 93.
const std::string gs = "\x1d";
const std::string gtin = "04607012345678";
const std::string gtin_bytes = "04 30 A7 55 97 4E";  // the GTIN as 6 bytes big-endian

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Runs `f`, returning what it wrote to standard output.
template <typename F>
std::string stdout_of(F f) {
  ::testing::internal::CaptureStdout();
  // Only one capture can be active at a time in gtest, so f must not call stdout_of itself.
  f();
  return ::testing::internal::GetCapturedStdout();
}

struct check_case {
  std::string code;
  bool ean8, ean13, itf14;
};

// gtest finds this overload by the argument's type and uses it to show the parameter; without it
// the report would hold a dump of the struct's bytes.
void PrintTo(const check_case& c, std::ostream* os) { *os << c.code; }

class check_digits : public ::testing::TestWithParam<check_case> {};

TEST_P(check_digits, need_the_right_length_plain_digits_and_the_right_last_digit) {
  const check_case& c = GetParam();
  EXPECT_EQ(is_ean8(ascii(c.code)), c.ean8);
  EXPECT_EQ(is_ean13(ascii(c.code)), c.ean13);
  EXPECT_EQ(is_itf14(ascii(c.code)), c.itf14);
}

INSTANTIATE_TEST_SUITE_P(table, check_digits,
                         ::testing::ValuesIn(std::vector<check_case>{
                             {"96385074", true, false, false},
                             {"96385075", false, false, false},
                             {"4006381333931", false, true, false},
                             {"4006381333932", false, false, false},
                             {"00012345600012", false, false, true},
                             {"00012345600013", false, false, false},
                             {"+6385074", false, false, false},  // a number, but not plain digits
                             {" 6385074", false, false, false},
                             {"400638133393A", false, false, false},
                             {"", false, false, false},
                         }));

TEST(check_digit_matches_test, weighs_by_the_rule_and_needs_a_64_bit_number) {
  EXPECT_TRUE(check_digit_matches(ascii("4006381333931"), check_digit_rule::ean13));
  // The EAN-13 weights run 1, 3, 1, 3 from the left and sum to 89 here, which calls for the last
  // digit 1. The EAN-8 weights start with 3 instead, giving 83 and the digit 7, so the same code
  // fails.
  EXPECT_FALSE(check_digit_matches(ascii("4006381333931"), check_digit_rule::ean8));
  EXPECT_TRUE(check_digit_matches(ascii("96385074"), check_digit_rule::ean8));
  EXPECT_TRUE(check_digit_matches(ascii("00012345600012"), check_digit_rule::itf14));
  EXPECT_TRUE(check_digit_matches(ascii("0"), check_digit_rule::ean13));  // nothing to weigh: check digit 0
  // Twenty digits are not too many in themselves: it is the value that has to fit in 64 bits, and
  // this one is 0.
  EXPECT_TRUE(check_digit_matches(ascii("00000000000000000000"), check_digit_rule::ean13));
  // 20 nines exceed 64 bits, whatever the check digit.
  EXPECT_FALSE(check_digit_matches(ascii("99999999999999999990"), check_digit_rule::ean13));
  EXPECT_FALSE(check_digit_matches(ascii("99999999999999999999"), check_digit_rule::ean13));
}

// The accepted shape is two letters, a hyphen, six digits, a hyphen and ten more characters, 20 in
// all. The refused codes are one byte short, have a letter among the digits, have an underscore
// for the first hyphen, and are one byte too long.
TEST(is_fur_code_test, needs_20_bytes_of_the_fur_pattern) {
  EXPECT_TRUE(is_fur_code(ascii("RU-430302-ABC1234567")));
  EXPECT_FALSE(is_fur_code(ascii("RU-430302-ABC123456")));
  EXPECT_FALSE(is_fur_code(ascii("RU-4303X2-ABC1234567")));
  EXPECT_FALSE(is_fur_code(ascii("RU_430302-ABC1234567")));
  EXPECT_FALSE(is_fur_code(ascii("RU-430302-ABC12345678")));
}

TEST(parse_gs1_test, finds_the_identifiers_in_any_order) {
  const std::string code = "01" + gtin + "21" + "ABC123" + gs + "93" + "dGVz" + gs + "8005" + "123456" + gs + "91" +
                           "EE06" + gs + "92" + "YWJj";
  gs1_code parsed;
  EXPECT_EQ(stdout_of([&] { parsed = parse_gs1(ascii(code)); }), "");
  EXPECT_TRUE(parsed.is_valid());
  EXPECT_EQ(parsed.gtin, QString::fromStdString(gtin));
  EXPECT_EQ(parsed.serial, "ABC123");
  EXPECT_EQ(parsed.ai8005, "123456");
  EXPECT_EQ(parsed.ai93, "dGVz");
  // A position is the zero-based index of the identifier's own first digit, not of its data or of
  // the separator: 2 + 14 + 2 + 6 characters put the separator at 24 and "93" at 25.
  EXPECT_EQ(parsed.ai93_pos, 25);
  EXPECT_EQ(parsed.ai91, "EE06");
  EXPECT_EQ(parsed.ai91_pos, static_cast<int>(code.find(gs + "91")) + 1);
  EXPECT_EQ(parsed.ai92, "YWJj");
  EXPECT_EQ(parsed.ai92_pos, static_cast<int>(code.find(gs + "92")) + 1);
}

TEST(parse_gs1_test, reports_each_missing_identifier) {
  const std::string code = "01" + gtin + "21" + "ABC123" + gs + "93" + "dGVz";
  gs1_code parsed;
  // The optional identifiers are missed in a fixed order, one trace line each, and the code stays
  // valid. A missing identifier leaves its position at 0 and its text empty.
  EXPECT_EQ(stdout_of([&] { parsed = parse_gs1(ascii(code)); }),
            "doesnt match ai8005\ndoesnt match ai91\ndoesnt match ai92\n");
  EXPECT_TRUE(parsed.is_valid());
  EXPECT_EQ(parsed.ai93, "dGVz");
  EXPECT_EQ(parsed.ai93_pos, 25);
  EXPECT_EQ(parsed.ai91_pos, 0);
  EXPECT_TRUE(parsed.ai8005.isEmpty());
}

TEST(parse_gs1_test, cuts_the_serial_at_20_characters_or_the_separator) {
  // No separator follows the 25 characters, so the length limit alone ends the serial.
  const gs1_code parsed = parse_gs1(ascii("01" + gtin + "21" + repeat('s', 25)));
  EXPECT_EQ(parsed.serial, QString::fromStdString(repeat('s', 20)));
}

struct invalid_gs1 {
  std::string name;
  std::string code;
  std::string trace;
};

void PrintTo(const invalid_gs1& c, std::ostream* os) { *os << c.name; }

class gs1_rejects : public ::testing::TestWithParam<invalid_gs1> {};

TEST_P(gs1_rejects, with_an_empty_record) {
  gs1_code parsed;
  const std::string out = stdout_of([&] { parsed = parse_gs1(ascii(GetParam().code)); });
  // Only the start of the trace is compared, since a parser may go on to report further misses
  // after the first one.
  EXPECT_EQ(out.substr(0, GetParam().trace.size()), GetParam().trace);
  EXPECT_FALSE(parsed.is_valid());
}

// In short_gtin the 13 digits borrow the 2 of "21" to make up 14, and what follows is then "1A"
// where "21" has to stand. An empty serial gets past the format check, while an empty code does
// not. The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(table, gs1_rejects,
                         ::testing::ValuesIn(std::vector<invalid_gs1>{
                             {"empty_serial", "01" + gtin + "21" + gs + "93" + "dGVz", "doesnt match ai8005\n"},
                             {"character_outside_gs1_set", "01" + gtin + "21" + "AB C", "doesnt match format\n"},
                             {"cyrillic", "01" + gtin + "21" + "\xD0\xAF", "doesnt match format\n"},
                             {"short_gtin", "01" + gtin.substr(1) + "21" + "ABC", "doesnt match ai01_21\n"},
                             {"not_at_the_start", "x01" + gtin + "21" + "ABC", "doesnt match ai01_21\n"},
                             {"empty", "", "doesnt match format\n"},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(parse_gs_tobacco_test, splits_29_bytes_without_separators) {
  // The layout goes by position alone: 14 bytes of GTIN, 11 of serial and 4 more that are not
  // returned.
  const std::string code = "04606203098187" + std::string("Ab-3'kLAAAA") + "mDF2";
  ASSERT_EQ(code.size(), 29u);
  const auto parsed = parse_gs_tobacco(ascii(code));
  EXPECT_EQ(parsed.first, "04606203098187");
  EXPECT_EQ(parsed.second, "Ab-3'kLAAAA");

  EXPECT_EQ(parse_gs_tobacco(ascii(code + "x")), (std::pair<QString, QString>{}));
  std::pair<QString, QString> none;
  // Still 29 bytes, but the last one is a separator, which this layout does not allow.
  EXPECT_EQ(stdout_of([&] { none = parse_gs_tobacco(ascii(code.substr(0, 28) + gs)); }), "doesnt match format\n");
  EXPECT_TRUE(none.first.isEmpty());

  // 2 + 14 + 2 + 11 bytes also make 29, so length cannot tell this GS1 code from a tobacco one.
  // The GS1 reading wins and the pair comes back empty.
  const std::string gs1 = "01" + gtin + "21" + repeat('S', 11);
  ASSERT_EQ(gs1.size(), 29u);
  const std::string out = stdout_of([&] { none = parse_gs_tobacco(ascii(gs1)); });
  EXPECT_NE(out.find("parse_gs_tobacco match gs1 format\n"), std::string::npos);
  EXPECT_TRUE(none.first.isEmpty() && none.second.isEmpty());
}

TEST(parse_egais_test, extract_the_identifier_unless_the_code_is_gs1) {
  // The identifier is the 23 characters after the first 8, and the remaining 37 bring the code to
  // the required 68. One character more is refused.
  const std::string egais2 = "22N00001" + std::string("0123456789ABCDEFGHIJKLM") + repeat('z', 37);
  ASSERT_EQ(egais2.size(), 68u);
  QString id;
  EXPECT_TRUE(parse_egais2(ascii(egais2), id));
  EXPECT_EQ(id, "0123456789ABCDEFGHIJKLM");
  EXPECT_FALSE(parse_egais2(ascii(egais2 + "z"), id));

  // A GS1 code padded to exactly 68 bytes. It must be refused in spite of its length, and the
  // caller's string must keep its old content.
  const std::string gs1_68 = "01" + gtin + "21" + "ABC" + gs + "93" + repeat('q', 44);
  ASSERT_EQ(gs1_68.size(), 68u);
  QString untouched = "before";
  const std::string out = stdout_of([&] { EXPECT_FALSE(parse_egais2(ascii(gs1_68), untouched)); });
  EXPECT_NE(out.find("parse_egais2 match gs1 format\n"), std::string::npos);
  EXPECT_EQ(untouched, "before");

  // Here the identifier is the first 14 characters, and the code has to be 150 bytes long;
  // dropping one byte is enough for a refusal.
  const std::string egais3 = "ABCDEFGHIJKLMN" + repeat('7', 136);
  ASSERT_EQ(egais3.size(), 150u);
  EXPECT_TRUE(parse_egais3(ascii(egais3), id));
  EXPECT_EQ(id, "ABCDEFGHIJKLMN");
  EXPECT_FALSE(parse_egais3(ascii(egais3.substr(1)), id));

  const std::string gs1_150 = "01" + gtin + "21" + "ABC" + gs + "93" + repeat('q', 126);
  ASSERT_EQ(gs1_150.size(), 150u);
  const std::string out3 = stdout_of([&] { EXPECT_FALSE(parse_egais3(ascii(gs1_150), id)); });
  EXPECT_NE(out3.find("parse_egais3 match gs1 format\n"), std::string::npos);
}

struct nomenclature_case {
  std::string name;
  bytes code;
  bytes expected;
};

void PrintTo(const nomenclature_case& c, std::ostream* os) { *os << c.name; }

class nomenclature : public ::testing::TestWithParam<nomenclature_case> {};

TEST_P(nomenclature, takes_the_first_form_that_fits) {
  const nomenclature_case& c = GetParam();
  bytes value;
  // The captured trace is thrown away: a code may fail several forms before one fits, and those
  // misses would only clutter the test log.
  stdout_of([&] { value = form_nomenclature_code(c.code); });
  EXPECT_EQ(value, c.expected);
}

bytes join(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

const std::string egais2_code = "22N00001" + std::string("0123456789ABCDEFGHIJKLM") + repeat('z', 37);
const std::string egais3_code = "ABCDEFGHIJKLMN" + repeat('7', 136);
const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";

// Each result is a two-byte prefix and a body. EAN and ITF numbers become six bytes big-endian, so
// 96385074 is 00 00 05 BE B8 32. GS1 adds the serial and then the 8005 data with nothing between
// them, while the 11-character tobacco serial is padded with spaces to 13. A wrong check digit
// drops a code to the fallback, which is 00 00 and at most 30 bytes of the input copied unchanged,
// even if they are not valid UTF-8 or include a zero.
INSTANTIATE_TEST_SUITE_P(
    table, nomenclature,
    ::testing::ValuesIn(std::vector<nomenclature_case>{
        {"ean8", ascii("96385074"), hex("45 08 00 00 05 BE B8 32")},
        {"ean13", ascii("4006381333931"), hex("45 0D 03 A4 CE EF AD AB")},
        {"ean13_wrong_check_digit", ascii("4006381333932"), join({hex("00 00"), ascii("4006381333932")})},
        {"itf14", ascii("00012345600012"), hex("49 0E 00 02 DF DA E8 0C")},
        {"gs1", ascii("01" + gtin + "21" + "ABC123" + gs + "93" + "dGVz"),
         join({hex("44 4D " + gtin_bytes), ascii("ABC123")})},
        {"gs1_with_ai8005", ascii("01" + gtin + "21" + "ABC123" + gs + "8005" + "123456" + gs + "93" + "dGVz"),
         join({hex("44 4D " + gtin_bytes), ascii("ABC123123456")})},
        {"tobacco", ascii("04606203098187" + std::string("Ab-3'kLAAAA") + "mDF2"),
         join({hex("44 4D 04 30 77 19 74 4B"), ascii("Ab-3'kLAAAA  ")})},
        {"fur", ascii("RU-430302-ABC1234567"), join({hex("52 46"), ascii("RU-430302-ABC1234567")})},
        {"egais2", ascii(egais2_code), join({hex("C5 14"), ascii("0123456789ABCDEFGHIJKLM")})},
        {"egais3", ascii(egais3_code), join({hex("C5 1E"), ascii("ABCDEFGHIJKLMN")})},
        {"nothing_fits_first_30_bytes", ascii(forty), join({hex("00 00"), ascii(forty.substr(0, 30))})},
        {"nothing_fits_short", ascii("123"), hex("00 00 31 32 33")},
        {"empty", bytes{}, hex("00 00")},
        {"not_utf8", hex("FF FE 00 1D"), hex("00 00 FF FE 00 1D")},
    }),
    [](const auto& info) { return info.param.name; });

TEST(append_latin1_test, replaces_what_latin1_lacks_with_a_question_mark) {
  bytes out{0x01};
  // The emoji lies outside the 16-bit range, so QString holds it as two units and each becomes its
  // own question mark: one 3F for the Cyrillic letter and two for the emoji. The byte already in
  // the vector stays in front.
  append_latin1(out, QString::fromUtf8("aé Я😀"));
  EXPECT_EQ(out, hex("01 61 E9 20 3F 3F 3F"));
}

}  // namespace
