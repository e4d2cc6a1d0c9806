/*
 * Checks the driver's error dictionary against two transcribed text lists and a set of literal
 * tables. The readers turn each list into ordered maps, and the tests then sweep whole number
 * ranges, computing the expected answer from those maps and comparing it with the library's. The
 * literal tables do not go through the readers, so a parsing mistake cannot hide a wrong answer
 * there. Size checks come before the sweeps because a list that was read short would change what
 * the sweeps expect.
 */
#include "dictionary/error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "transcription.h"

namespace {

namespace err = ts::driver::error;

// One expected row. The name is the full public constant, prefix included, while the enumerators
// used in the tests drop that prefix.
struct listed_code {
  std::string constant_name;
  std::string description;  // UTF-8
};

// data/error_codes.txt: one line per code, "- 11 `LIBKVIT_ERROR_NOT_SUPPORTED` "...".
std::map<int, listed_code> transcribed_codes() {
  // Assigning by number means a repeated number overwrites the earlier row, so a duplicate shows
  // up as a size below the expected 293.
  std::map<int, listed_code> codes;
  for (const auto& text : ts::test::read_data_lines("error_codes.txt")) {
    // The number is read only from the text before the first backtick, so digits inside the
    // constant name or the description are not mistaken for the code.
    const auto names = ts::test::enclosed(text, '`');
    const auto number = ts::test::numbers_in(text.substr(0, text.find('`')));
    const auto open = text.find('"');
    if (!ts::test::starts_with(text, "- ") || names.size() != 1 || number.size() != 1 || open == std::string::npos ||
        !ts::test::ends_with(text, "\"")) {
      // ADD_FAILURE is used because a fatal ASSERT cannot appear in a function that returns a
      // value. The loop goes on, so one run reports every unreadable line.
      ADD_FAILURE() << "unreadable line: " << text;
      continue;
    }
    // Only the first quote and the closing one are dropped, so quotes inside a description
    // survive. With the opening quote at 10 and a length of 14, the text is the 14 - 10 - 2 = 2
    // characters from position 11.
    codes[static_cast<int>(number.front())] = {names.front(), text.substr(open + 1, text.size() - open - 2)};
  }
  return codes;
}

// Comparing UTF-8 bytes puts the Qt texts in the same form as the data file.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Walks the list in both directions: first from each transcribed row to the lookup functions, then
// from each exported entry back to its row.
TEST(error_codes, every_listed_code_has_its_name_description_and_validates_to_itself) {
  const auto codes = transcribed_codes();
  ASSERT_EQ(codes.size(), 293u);
  ASSERT_EQ(err::code_entries().size(), codes.size());

  for (const auto& [number, row] : codes) {
    SCOPED_TRACE(number);
    const auto code = static_cast<err::value>(number);
    EXPECT_TRUE(err::is_code(number));
    EXPECT_EQ(std::string(err::constant_name(code)), row.constant_name);
    EXPECT_EQ(utf8(err::description(code)), row.description);
    // The description has a second overload taking a 64-bit number, which must agree with the enum
    // one for each listed code.
    EXPECT_EQ(utf8(err::description(std::int64_t{number})), row.description);
    EXPECT_EQ(err::to_int(code), number);
    EXPECT_EQ(err::from_int(number), code);
  }
  // The exported list holds the same codes, names and texts, in ascending order.
  int previous = -1;
  for (const auto& entry : err::code_entries()) {
    SCOPED_TRACE(static_cast<int>(entry.code));
    // Starting from -1 lets code 0 pass. Strict growth also rules out duplicates, so together with
    // the equal sizes and the lookup below it proves that both lists hold the same set.
    EXPECT_GT(static_cast<int>(entry.code), previous);
    previous = entry.code;
    const auto it = codes.find(entry.code);
    // This must be fatal, because the following checks dereference the iterator.
    ASSERT_NE(it, codes.end());
    EXPECT_EQ(std::string(entry.constant_name), it->second.constant_name);
    EXPECT_EQ(std::string(entry.description_utf8), it->second.description);
  }
}

// Ties enumerators to fixed numbers and public names. The part dropped is LIBKVIT_ERROR_, or just
// LIBKVIT_ for ok.
TEST(error_codes, enumerator_names_drop_the_public_prefix) {
  struct row {
    err::value code;
    int number;
    const char* constant_name;
  };
  const std::vector<row> rows = {
      {err::ok, 0, "LIBKVIT_OK"},
      {err::connection_disabled, 1, "LIBKVIT_ERROR_CONNECTION_DISABLED"},
      {err::not_supported, 11, "LIBKVIT_ERROR_NOT_SUPPORTED"},
      {err::unknown, 15, "LIBKVIT_ERROR_UNKNOWN"},
      {err::invalid_fiscal_property_value_1212_1030, 215, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212_1030"},
      {err::vat18_vat20_in_receipt, 219, "LIBKVIT_ERROR_VAT18_VAT20_IN_RECEIPT"},
      {err::base_marking, 400, "LIBKVIT_ERROR_BASE_MARKING"},
      {err::rcp_server_busy, 601, "LIBKVIT_ERROR_RCP_SERVER_BUSY"},
      {err::users_scripts_end, 1999, "LIBKVIT_ERROR_USERS_SCRIPTS_END"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(static_cast<int>(r.code), r.number);
    EXPECT_EQ(err::constant_name(r.code), r.constant_name);
  }
}

TEST(error_codes, numbers_outside_the_list_are_not_codes) {
  const auto codes = transcribed_codes();
  ASSERT_FALSE(codes.empty());
  // The range covers a few negatives, all 16-bit numbers and some beyond them, so gaps between
  // codes are tested as well as both ends.
  for (int n = -5; n <= 70000; ++n) {
    if (codes.count(n) != 0) {
      continue;
    }
    SCOPED_TRACE(n);
    // Fatal checks stop at the first wrong number; otherwise one mistake could print tens of
    // thousands of failures.
    ASSERT_FALSE(err::is_code(n));
    ASSERT_EQ(err::from_int(n), err::not_supported);
    // Only 16-bit numbers are cast to the enum; the others go just to the functions that take a
    // wider integer.
    if (n >= 0 && n <= 0xFFFF) {
      const auto value = static_cast<err::value>(n);
      ASSERT_EQ(err::to_int(value), 11);
      // An unlisted number reduces to code 11 but does not borrow its text: it reads
      // NOT_SUPPORTED, whereas the real code 11 has a Russian description. Its constant name is
      // empty.
      ASSERT_EQ(utf8(err::description(value)), "NOT_SUPPORTED");
      ASSERT_TRUE(err::constant_name(value).empty());
    }
    ASSERT_EQ(utf8(err::description(std::int64_t{n})), "NOT_SUPPORTED");
  }
}

TEST(error_codes, from_int_validates_the_whole_int) {
  // An int whose low 16 bits happen to be a code is still not one: 65536 must not read as ok.
  const std::vector<std::pair<int, int>> rows = {
      {0, 0},    {16, 16},     {1000, 1000},  {1999, 1999},  {1500, 11},
      {265, 11}, {421, 11},    {12000, 11},   {65536, 11},   {65552, 11},
      {-1, 11},  {-65536, 11}, {INT_MAX, 11}, {INT_MIN, 11}, {0x10000 + 1999, 11},
  };
  // 65552 is 65536 + 16 and -65536 has all low 16 bits clear, so truncating before validation
  // would turn them into 16 and 0. 1500, 265 and 421 are gaps within the range of the list.
  for (const auto& [number, expected] : rows) {
    EXPECT_EQ(static_cast<int>(err::from_int(number)), expected) << number;
  }
}

TEST(error_codes, descriptions_are_returned_character_for_character) {
  // 13 has a Latin small e as its second letter; the en dashes, hyphens and the shared texts
  // are easy to lose in a transcription, so they are checked by code point here.
  EXPECT_EQ(err::description(err::invalid_param).at(0), QChar(0x041D));
  EXPECT_EQ(err::description(err::invalid_param).at(1), QChar(0x0065));
  // The Cyrillic capital takes two bytes, D0 9D, and the Latin e one byte, 65. A Cyrillic letter
  // that looks the same would take two bytes and fail here.
  EXPECT_EQ(err::description(err::invalid_param).toUtf8().left(3), QByteArray("\xD0\x9D\x65"));
  // These five texts use an en dash with a space on each side, unlike the hyphens checked just
  // below.
  for (const auto code : {err::denied_in_annulation_receipt, err::denied_in_return_receipt, err::denied_in_sell_receipt,
                          err::denied_in_closed_receipt, err::denied_in_opened_receipt}) {
    EXPECT_TRUE(err::description(code).contains(QString::fromUtf8(" \u2013 "))) << static_cast<int>(code);
  }
  EXPECT_EQ(utf8(err::description(err::denied_in_closed_shift)), "Смена закрыта - операция невозможна");
  EXPECT_EQ(utf8(err::description(err::denied_in_opened_doc)), "Документ открыт-операция невозможна");
  EXPECT_EQ(utf8(err::description(err::denied_in_closed_doc)), "Документ закрыт-операция невозможна");
  // Different codes may share one text, so a description cannot be mapped back to a single code.
  EXPECT_EQ(err::description(err::commodity_not_found), err::description(err::blocked_commodity_not_found));
  EXPECT_EQ(err::description(err::tax_sum_too_much), err::description(err::invalid_tax_sum));
  EXPECT_EQ(utf8(err::description(err::not_supported)), "Не поддерживается в данной версии(драйвера или ККТ)");
  EXPECT_EQ(utf8(err::description(static_cast<err::value>(12000))), "NOT_SUPPORTED");
  EXPECT_EQ(utf8(err::description(err::web_fail)), "WEB_FAIL");
  // 65547 has 11 in its low 16 bits, so the 64-bit overload must give the fallback and not the
  // text of code 11.
  EXPECT_EQ(utf8(err::description(std::int64_t{65536} + 11)), "NOT_SUPPORTED");
}

// data/register_error_bytes.txt: "0x08 → 16, ..." lines, then the 0xF6 sub-codes "0 → 110, ...".
struct register_table {
  // Keyed by the error byte; the value is the driver code.
  std::map<int, int> by_byte;
  // Consulted only when the error byte is 0xF6, whose meaning depends on the sub-code.
  std::map<int, int> by_f6_sub_code;
};

// One "0x08 → 16" or "0 → 110" pair.
std::pair<int, int> arrow_pair(const std::string& text, int base) {
  const auto sides = ts::test::split(ts::test::strip(text, "- "), " → ");
  if (sides.size() != 2) {
    ADD_FAILURE() << "unreadable pair: " << text;
    // Key -1 lies outside the 0 to 255 that the full sweep looks up, so an unreadable pair never
    // answers for a real byte.
    return {-1, -1};
  }
  // Only the left side follows the given base, and base 16 accepts the 0x prefix: "0x08 → 16"
  // gives {8, 16}. The right side is decimal in both sections.
  return {std::stoi(sides[0], nullptr, base), std::stoi(sides[1])};
}

register_table transcribed_register_errors() {
  register_table t;
  // Set at the heading line and never cleared, so the sub-code section has to come last in the
  // data.
  bool sub_codes = false;
  for (const auto& line : ts::test::read_data_lines("register_error_bytes.txt")) {
    if (ts::test::starts_with(line, "0xF6 sub-codes")) {
      sub_codes = true;
      continue;
    }
    for (const auto& item : ts::test::split(ts::test::strip(line, "- "), ", ")) {
      if (sub_codes) {
        // insert keeps the first of two equal keys, so a repeated entry appears as a count below
        // the one asserted in the sweep test.
        t.by_f6_sub_code.insert(arrow_pair(item, 10));
      } else {
        t.by_byte.insert(arrow_pair(item, 16));
      }
    }
  }
  return t;
}

TEST(register_errors, every_byte_and_sub_code_maps_to_its_code_and_unlisted_failures_to_unknown) {
  const auto t = transcribed_register_errors();
  ASSERT_EQ(t.by_byte.size(), 121u);
  ASSERT_EQ(t.by_f6_sub_code.size(), 16u);

  for (int byte = 0; byte <= 0xFF; ++byte) {
    for (int sub = 0; sub <= 0xFF; ++sub) {
      // Byte 0 is success whatever the sub-code, 0xF6 is looked up by sub-code, and other bytes
      // ignore the sub-code. Anything unlisted becomes 15, the number of unknown.
      int expected = 0;
      if (byte == 0xF6) {
        const auto it = t.by_f6_sub_code.find(sub);
        expected = it != t.by_f6_sub_code.end() ? it->second : 15;
      } else if (byte != 0) {
        const auto it = t.by_byte.find(byte);
        expected = it != t.by_byte.end() ? it->second : 15;
      }
      const auto b = static_cast<std::uint8_t>(byte);
      const auto s = static_cast<std::uint8_t>(sub);
      // The two-step route through the compact number and the direct call must agree for all 65536
      // pairs.
      const auto composed = err::to_int(err::from_device_error(err::device_error_from_byte(b, s)));
      ASSERT_EQ(composed, expected) << "byte " << byte << " sub-code " << sub;
      ASSERT_EQ(static_cast<int>(err::from_register_error(b, s)), expected) << "byte " << byte << " sub-code " << sub;
    }
  }
}

// The compact numbers depend on position, so adding a byte to the list shifts those after it.
TEST(register_errors, compact_numbers_ascend_by_byte_with_f6_sub_codes_last) {
  const auto t = transcribed_register_errors();
  ASSERT_FALSE(t.by_byte.empty());
  unsigned expected = 1;
  // The map iterates in ascending byte order: 121 bytes take 1 to 121, then the 16 sub-codes take
  // 122 to 137.
  for (const auto& [byte, code] : t.by_byte) {
    EXPECT_EQ(err::device_error_from_byte(static_cast<std::uint8_t>(byte), 0), expected) << byte;
    ++expected;
  }
  for (const auto& [sub, code] : t.by_f6_sub_code) {
    EXPECT_EQ(err::device_error_from_byte(0xF6, static_cast<std::uint8_t>(sub)), expected) << sub;
    ++expected;
  }
  // The marker for unlisted failures directly follows the last listed number: 1 + 121 + 16 = 138.
  EXPECT_EQ(expected, err::unknown_device_error);
  // The unlisted forms are flagged so that the caller can log the raw bytes.
  EXPECT_EQ(err::device_error_from_byte(0x00, 0x00), 0);
  EXPECT_EQ(err::device_error_from_byte(0x01, 0x00), err::unknown_device_error);
  EXPECT_EQ(err::device_error_from_byte(0xF6, 0x02), err::unknown_device_error);
  EXPECT_EQ(err::device_error_from_byte(0xFF, 0xFF), err::unknown_device_error);
}

// The marker itself reads as unknown, 15, but numbers above it are not compact numbers at all and
// read as not supported, 11.
TEST(register_errors, compact_number_edges) {
  const std::vector<std::pair<unsigned, int>> rows = {
      {0, 0},
      {1, 16},
      {err::unknown_device_error, 15},
      {err::unknown_device_error + 1u, 11},
      {141, 11},
      {142, 11},
      {255, 11},
      {UINT_MAX, 11},
  };
  for (const auto& [number, expected] : rows) {
    EXPECT_EQ(static_cast<int>(err::from_device_error(number)), expected) << number;
  }
}

TEST(register_errors, named_cases) {
  struct row {
    std::uint8_t byte;
    std::uint8_t sub_code;
    int expected;
  };
  // 0x42 and 0x43 share code 43, and 0x08 stays 16 even with sub-code 0xF6. The 11 for 0x6C is a
  // listed mapping, since unlisted bytes give 15.
  const std::vector<row> rows = {
      {0x00, 0x00, 0},  {0x00, 0x37, 0},  {0x42, 0x00, 43},  {0x43, 0x00, 43}, {0x08, 0x00, 16},
      {0x08, 0xF6, 16}, {0x08, 0xFF, 16}, {0xF6, 0x00, 110}, {0xF6, 0x10, 12}, {0xF6, 0x02, 15},
      {0xF6, 0x11, 15}, {0x01, 0x00, 15}, {0xFF, 0x00, 15},  {0x6C, 0x00, 11}, {0xF5, 0x00, 147},
  };
  for (const auto& r : rows) {
    // The casts to int in the message matter because a std::uint8_t streams as a character.
    EXPECT_EQ(static_cast<int>(err::from_register_error(r.byte, r.sub_code)), r.expected)
        << "byte " << int(r.byte) << " sub-code " << int(r.sub_code);
  }
}

// Statuses 0 and 1 both mean success. Neighbours of the mapped ranges, such as 600, 608 and 624,
// fall to 15, as do negative and extreme values.
TEST(service_errors, statuses_map_to_driver_codes_and_unknown_statuses_never_succeed) {
  const std::vector<std::pair<int, int>> rows = {
      {0, 0},   {1, 0},   {601, 107}, {602, 6}, {603, 6},  {621, 6},  {622, 6},  {623, 6}, {604, 4},      {605, 4},
      {606, 4}, {607, 4}, {620, 15},  {2, 15},  {600, 15}, {608, 15}, {624, 15}, {-1, 15}, {INT_MAX, 15}, {INT_MIN, 15},
  };
  for (const auto& [status, expected] : rows) {
    EXPECT_EQ(static_cast<int>(err::from_service_error(static_cast<ts::protobuf::error>(status))), expected) << status;
  }
}

}  // namespace
