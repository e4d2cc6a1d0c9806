/*
 * Checks the log texts for driver parameter names and values against a transcribed list. The
 * reader builds maps of names, value tables and flag bits; expected_name and expected_value then
 * restate the formatting rules on top of them, and the sweeps compare the results with the library
 * for wide ranges of ids and values. Literal rows pin the exact spacing and the edge cases. One
 * parameter, the user password, is masked before any table is consulted, and its tests cover that
 * separately.
 */
#include "dictionary/param_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "transcription.h"

namespace {

using ts::driver::param_name_text;
using ts::driver::param_value_text;

// Id of the one parameter whose value is replaced by a mask; its name is still printed.
constexpr std::int64_t user_password = 65573;

// data/param_names.txt: the line of parameter names ("65536 TEXT, 65537 TEXT_WRAP, ..."), then
// one line per value table ("- `LIBKVIT_PARAM_TEXT_WRAP` (65537): `LIBKVIT_TW_` followed by 0
// NONE, 1 WORDS, 2 CHARS.") and the flag set ("... followed by bit 0 OSN, bit 1 ...").
struct param_transcription {
  std::map<std::uint64_t, std::string> names;                            // id -> full name
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> values;  // id -> value -> name
  std::map<std::uint64_t, std::map<unsigned, std::string>> flags;        // id -> bit -> name
  // Counts entries as written in the data, once each, even when a line applies its table to
  // several ids.
  std::size_t value_name_count = 0;
};

param_transcription read_param_transcription() {
  param_transcription t;
  const auto lines = ts::test::read_data_lines("param_names.txt");
  if (lines.empty()) {
    ADD_FAILURE() << "no data";
    return t;
  }
  // The first line holds all parameter names and ends in a full stop, which must go or it would
  // stick to the last name. "65536 TEXT" becomes id 65536 with the name LIBKVIT_PARAM_TEXT.
  for (const auto& item : ts::test::split(ts::test::strip(lines.front(), "", "."), ", ")) {
    const auto parts = ts::test::split(item, " ");
    EXPECT_EQ(parts.size(), 2u) << item;
    t.names[std::stoull(parts.at(0))] = "LIBKVIT_PARAM_" + parts.at(1);
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const auto at = line.find(" followed by ");
    EXPECT_NE(at, std::string::npos) << line;
    if (at == std::string::npos) {
      continue;
    }
    const std::string head = line.substr(0, at);
    // 13 is the length of " followed by " with both of its spaces.
    const std::string body = ts::test::strip(line.substr(at + 13), "", ".");
    const auto quoted = ts::test::enclosed(head, '`');
    // The last quoted name before "followed by" is the prefix for the value names; those before it
    // are parameter names.
    const std::string prefix = quoted.back();
    // The ids: fiscal tag numbers and the numbers in parentheses after each parameter name;
    // drop the quoted names (and the value-name prefix) first.
    std::string ids_text;
    bool inside = false;
    // The head ends with the prefix's closing backtick, so searching back from size - 2 finds its
    // opening one and the cut removes the whole prefix. The toggle then skips the other quoted
    // names, whose digits could pass for ids. The TEXT_WRAP line leaves only 65537.
    for (const char c : head.substr(0, head.rfind('`', head.size() - 2))) {
      if (c == '`') {
        inside = !inside;
      } else if (!inside) {
        ids_text += c;
      }
    }
    const auto ids = ts::test::numbers_in(ids_text);
    // With no ids the entries below would be counted but stored nowhere.
    EXPECT_FALSE(ids.empty()) << line;
    for (const auto& entry : ts::test::split(body, ", ")) {
      if (ts::test::starts_with(entry, "bit ")) {
        const auto parts = ts::test::split(entry, " ");
        for (const auto id : ids) {
          // Flags are keyed by bit number, not by mask, so "bit 2" is stored under 2 and matches a
          // value containing 4.
          t.flags[id][std::stoul(parts.at(1))] = prefix + parts.at(2);
        }
      } else {
        const auto parts = ts::test::split(entry, " ");
        EXPECT_EQ(parts.size(), 2u) << entry;
        for (const auto id : ids) {
          t.values[id][std::stoull(parts.at(0))] = prefix + parts.at(1);
        }
      }
      ++t.value_name_count;
    }
  }
  return t;
}

std::string text(const QString& s) { return s.toStdString(); }

// The log texts the param_transcription implies, written out from the rules for naming.
std::string expected_name(const param_transcription& t, std::int64_t id) {
  // The id is printed as unsigned, so -1 appears as 18446744073709551615.
  const auto number = static_cast<std::uint64_t>(id);
  const auto it = t.names.find(number);
  // A known id reads "NAME (id)"; an unknown one is the bare number without parentheses.
  return it != t.names.end() ? it->second + " (" + std::to_string(number) + ")" : std::to_string(number);
}

std::string expected_value(const param_transcription& t, std::int64_t id, std::uint64_t value) {
  const auto number = static_cast<std::uint64_t>(id);
  // Must stay the first check, so that the password's value is never turned into text.
  if (number == user_password) {
    return ts::driver::secret_value_mask;
  }
  const std::string decimal = std::to_string(value);
  if (const auto f = t.flags.find(number); f != t.flags.end()) {
    std::string names;
    // Names come out in ascending bit order, each followed by a space, and the parenthesis adds
    // another. Value 5 has bits 0 and 2, giving two names and then two spaces before "(5)".
    for (const auto& [bit, name] : f->second) {
      // Bits without a name are skipped but still show in the decimal: 64 for tag 1055 gives "
      // (64)".
      if ((value >> bit) & 1u) {
        names += name + " ";
      }
    }
    return names + " (" + decimal + ")";
  }
  if (const auto v = t.values.find(number); v != t.values.end()) {
    const auto n = v->second.find(value);
    // An id with a table but no name for this value keeps the space and parentheses, as in "
    // (60)". An id with no table gets the plain decimal below.
    return (n != v->second.end() ? n->second : std::string()) + " (" + decimal + ")";
  }
  return decimal;
}

// Fixed totals catch entries lost in reading, which the sweeps would otherwise report as many
// separate mismatches.
TEST(param_names, transcription_counts) {
  const auto t = read_param_transcription();
  EXPECT_EQ(t.names.size(), 354u);
  EXPECT_EQ(t.value_name_count, 344u);
  EXPECT_EQ(t.flags.size(), 3u);
}

TEST(param_names, every_id_is_named_as_transcribed) {
  const auto t = read_param_transcription();
  ASSERT_FALSE(t.names.empty());
  std::vector<std::int64_t> ids;
  // Covers small tag numbers, the block of parameter ids starting at 65536 and the separate ones
  // near 70000. The next loop surrounds the lone id 999999.
  for (std::int64_t id = 0; id <= 70100; ++id) {
    ids.push_back(id);
  }
  for (std::int64_t id = 999990; id <= 1000010; ++id) {
    ids.push_back(id);
  }
  // The last id is 65545 plus 2^32. It must stay unnamed, though cutting it to 32 bits would give
  // the receipt type.
  for (const std::int64_t id :
       {std::int64_t{-1}, std::int64_t{-65536}, INT64_MIN, INT64_MAX, std::int64_t{65545} + (std::int64_t{1} << 32)}) {
    ids.push_back(id);
  }
  for (const auto id : ids) {
    ASSERT_EQ(text(param_name_text(id)), expected_name(t, id)) << id;
  }
}

TEST(param_names, every_value_of_every_parameter_is_named_as_transcribed) {
  const auto t = read_param_transcription();
  ASSERT_FALSE(t.values.empty());
  std::vector<std::uint64_t> values;
  // 300 goes past the largest small value that the literal rows name, 256.
  for (std::uint64_t v = 0; v <= 300; ++v) {
    values.push_back(v);
  }
  // 2^32 + 1 and 2^32 + 256 would look like 1 and 256 if the value were cut to 32 bits. UINT64_MAX
  // sets every bit, so all named flags must appear.
  for (const std::uint64_t v : {std::uint64_t{4294967295u}, std::uint64_t{4294967296u}, std::uint64_t{4294967297u},
                                std::uint64_t{4294967296u} + 256, UINT64_MAX}) {
    values.push_back(v);
  }
  // The last two ids equal 65545 and 1055 in their low 32 bits, and neither may pick up a table.
  std::vector<std::int64_t> ids = {0,
                                   1,
                                   2,
                                   3,
                                   1008,
                                   1054,
                                   1055,
                                   1056,
                                   1057,
                                   1062,
                                   1209,
                                   65535,
                                   70000,
                                   999999,
                                   -1,
                                   std::int64_t{65545} + (std::int64_t{1} << 32),
                                   std::int64_t{1055} - (std::int64_t{1} << 32)};
  // Ends one past 65903, the id named LIBKVIT_PARAM_LAST.
  for (std::int64_t id = 65536; id <= 65904; ++id) {
    ids.push_back(id);
  }
  for (const auto id : ids) {
    for (const auto v : values) {
      ASSERT_EQ(text(param_value_text(id, v)), expected_value(t, id, v)) << id << " = " << v;
    }
  }
}

TEST(param_names, literal_cases) {
  struct row {
    std::int64_t id;
    std::uint64_t value;
    const char* expected;
  };
  // The digit in a name need not be the value: 5 for 65564 is named LIBKVIT_PT_6. 63 sets bits 0
  // to 5 and lists all six names, and 4294967297 matches only bit 0 but prints in full.
  const std::vector<row> rows = {
      {65587, 0, "LIBKVIT_DT_STATUS (0)"},
      {65587, 60, " (60)"},
      {65546, 22, "LIBKVIT_RT_JOURNAL_DOCUMENT_BY_SHIFTS (22)"},
      {65587, 33, "LIBKVIT_DT_PRINTER_TEMPERATURE_STATUS (33)"},
      {65545, 1, "LIBKVIT_RT_SELL (1)"},
      {1055, 5, "LIBKVIT_TT_OSN LIBKVIT_TT_USN_INCOME_OUTCOME  (5)"},
      {1055, 0, " (0)"},
      {1055, 64, " (64)"},
      {1055, 4294967297u, "LIBKVIT_TT_OSN  (4294967297)"},
      {2, 63,
       "LIBKVIT_TT_OSN LIBKVIT_TT_USN_INCOME LIBKVIT_TT_USN_INCOME_OUTCOME LIBKVIT_TT_ENVD LIBKVIT_TT_ESN "
       "LIBKVIT_TT_PATENT  (63)"},
      {1209, 105, "LIBKVIT_FFD_1_0_5 (105)"},
      {65627, 105, "LIBKVIT_FFD_1_0_5 (105)"},
      {65819, 101, " (101)"},
      {65826, 256, "LIBKVIT_MCT12_AUTO (256)"},
      {65564, 5, "LIBKVIT_PT_6 (5)"},
      {65580, 1, "LIBKVIT_BC_0 (1)"},
      {65539, 7, "7"},
      {65545, 4294967295u, " (4294967295)"},
      {std::int64_t{65545} + (std::int64_t{1} << 32), 1, "1"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(text(param_value_text(r.id, r.value)), r.expected) << r.id << " = " << r.value;
  }
  // 1055 has value names but no parameter name, so it prints as a bare number. 65610 is a gap
  // between named ids.
  const std::vector<std::pair<std::int64_t, const char*>> names = {
      {65545, "LIBKVIT_PARAM_RECEIPT_TYPE (65545)"},
      {65903, "LIBKVIT_PARAM_LAST (65903)"},
      {999999, "LIBKVIT_PARAM_OKP_ADDRESS (999999)"},
      {70002, "LIBKVIT_PARAM_WHOLESALE_ACTIVITY (70002)"},
      {1055, "1055"},
      {65610, "65610"},
      {65904, "65904"},
      {1000000, "1000000"},
      {-1, "18446744073709551615"},
  };
  for (const auto& [id, expected] : names) {
    EXPECT_EQ(text(param_name_text(id)), expected) << id;
  }
}

TEST(param_names, the_user_password_is_never_written) {
  EXPECT_TRUE(ts::driver::is_secret_param(user_password));
  // The neighbouring ids and the same low 32 bits with a higher part must not count as secret, or
  // ordinary values would be masked in the log.
  for (const std::int64_t id : {std::int64_t{65572}, std::int64_t{65574}, std::int64_t{1055}, std::int64_t{0},
                                user_password + (std::int64_t{1} << 32)}) {
    EXPECT_FALSE(ts::driver::is_secret_param(id)) << id;
  }
  // The mask is the same for zero, a short number and the maximum, so the text reveals nothing
  // about the value.
  for (const std::uint64_t secret : {std::uint64_t{0}, std::uint64_t{1234}, UINT64_MAX}) {
    EXPECT_EQ(text(param_value_text(user_password, secret)), ts::driver::secret_value_mask) << secret;
  }
  EXPECT_EQ(text(param_name_text(user_password)), "LIBKVIT_PARAM_USER_PASSWORD (65573)");
}

}  // namespace
