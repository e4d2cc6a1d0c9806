/*
 * Checks the fiscal tag dictionary by parsing its transcribed list into a map and asking the
 * library about each 16-bit number. The reader handles two line shapes: grouped lines, where
 * several numbers share a quoted name and the type is fixed by the line, and single-tag lines with
 * their own type, flags and key. Numbers found in the map must return the same entry; the rest
 * must return a fallback built from the number itself. Literal rows repeat notable cases without
 * relying on the parser.
 */
#include "dictionary/ffd_tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "transcription.h"

namespace {

using ts::driver::ffd_tag_descriptor;
using ts::driver::ffd_tag_info;

// One expected entry. Type 0 marks a container, and an empty key means that the line gave none.
struct tag {
  std::string name;
  int type = -1;
  bool is_complex = false;
  bool is_repeatable = false;
  std::string json_key;
};

// Lines of numbers and quoted names: "- 1 and 101 "...", 2 and 102 "..."" or "300 and 304 "ФПА",
// 301 "ФПС"": the numbers before each quoted name carry it.
void read_named_groups(const std::string& text, int type, std::map<unsigned, tag>& out) {
  // Each pass reads the numbers between the previous closing quote and the next opening one. In
  // the example, the first window yields 300 and 304, both named ФПА, and the next yields only
  // 301.
  std::size_t from = 0;
  for (;;) {
    const auto open = text.find('"', from);
    if (open == std::string::npos) {
      return;
    }
    const auto close = text.find('"', open + 1);
    // Without this fatal check an unclosed quote would leave close at npos, close + 1 would wrap
    // to 0 and the loop would start over forever. ASSERT is allowed here because the function
    // returns void.
    ASSERT_NE(close, std::string::npos) << text;
    const std::string name = text.substr(open + 1, close - open - 1);
    const auto numbers = ts::test::numbers_in(text.substr(from, open - from));
    EXPECT_FALSE(numbers.empty()) << text;
    for (const auto n : numbers) {
      EXPECT_EQ(out.count(n), 0u) << n;
      // In a grouped line complexity follows from the type, so type 0 entries are complex and the
      // type 2 fiscal signs are not. None of them is repeatable or has a key.
      out[n] = {name, type, type == 0, false, ""};
    }
    from = close + 1;
  }
}

// data/ffd_tags.txt: the document types, the containers, the fiscal signs, then one line per tag,
// "- 1059 "Предмет расчета": 0, complex, repeatable" or "- 1012 "Дата, время": 9, `fiscalDocumentDateTime`".
std::map<unsigned, tag> transcribed_tags() {
  std::map<unsigned, tag> tags;
  for (const auto& line : ts::test::read_data_lines("ffd_tags.txt")) {
    // These two lines carry no type of their own, so they are recognised by how they begin and
    // read as type 0.
    if (ts::test::starts_with(line, "- 1 and 101") || ts::test::starts_with(line, "- 65001")) {
      read_named_groups(line, 0, tags);
      continue;
    }
    if (ts::test::starts_with(line, "Fiscal signs, all of type 2: ")) {
      // The heading must be removed first, because the 2 in it would otherwise be read as a tag
      // number.
      read_named_groups(ts::test::strip(line, "Fiscal signs, all of type 2: "), 2, tags);
      continue;
    }
    const auto open = line.find('"');
    // The name ends at the last quote followed by a colon and a space, so it may contain quotes or
    // commas, as in "Дата, время". Only the text after it is split at commas.
    const auto close = line.rfind("\": ");
    if (open == std::string::npos || close == std::string::npos || close <= open) {
      ADD_FAILURE() << "unreadable line: " << line;
      continue;
    }
    const auto number = ts::test::numbers_in(line.substr(0, open));
    EXPECT_EQ(number.size(), 1u) << line;
    tag t;
    t.name = line.substr(open + 1, close - open - 1);
    const auto marks = ts::test::split(line.substr(close + 3), ", ");
    // The type comes first; the marks after it may appear in any order. For 1012 the split gives
    // "9" and the quoted key.
    t.type = std::stoi(marks.front());
    for (std::size_t i = 1; i < marks.size(); ++i) {
      if (marks[i] == "complex") {
        t.is_complex = true;
      } else if (marks[i] == "repeatable") {
        t.is_repeatable = true;
      } else {
        const auto key = ts::test::enclosed(marks[i], '`');
        EXPECT_EQ(key.size(), 1u) << line;
        // A mark without backticks is already reported, and keeping its raw text makes the later
        // key mismatch readable.
        t.json_key = key.empty() ? marks[i] : key.front();
      }
    }
    EXPECT_EQ(tags.count(number.front()), 0u) << line;
    tags[number.front()] = t;
  }
  return tags;
}

// The equality works both ways: each type 0 entry is marked complex, and no entry of another type
// is.
TEST(ffd_tags, transcription_holds_248_entries_and_complex_means_stlv) {
  const auto tags = transcribed_tags();
  EXPECT_EQ(tags.size(), 248u);
  for (const auto& [number, t] : tags) {
    EXPECT_EQ(t.is_complex, t.type == 0) << number;
  }
}

TEST(ffd_tags, every_number_gives_its_entry_or_the_decimal_fallback) {
  const auto tags = transcribed_tags();
  ASSERT_FALSE(tags.empty());
  // The counter is wider than 16 bits on purpose: a std::uint16_t would wrap from 65535 to 0 and
  // the loop would never end.
  for (unsigned n = 0; n <= 0xFFFF; ++n) {
    const auto number = static_cast<std::uint16_t>(n);
    const ffd_tag_descriptor d = ffd_tag_info(number);
    const auto it = tags.find(n);
    if (it == tags.end()) {
      // The fallback uses the decimal number as its name, so 9999 is named "9999", with type 2, no
      // flags and no key.
      ASSERT_EQ(d.name, std::to_string(n));
      ASSERT_EQ(d.type, 2) << n;
      ASSERT_FALSE(d.is_complex) << n;
      ASSERT_FALSE(d.is_repeatable) << n;
      ASSERT_TRUE(d.json_key.empty()) << n;
      // Some listed tags, such as 1162, also have type 2 with no flags or key, so a caller should
      // use this function to tell a listed tag from a fallback.
      ASSERT_FALSE(ts::driver::has_ffd_tag_info(number)) << n;
    } else {
      ASSERT_EQ(d.name, it->second.name) << n;
      ASSERT_EQ(d.type, it->second.type) << n;
      ASSERT_EQ(d.is_complex, it->second.is_complex) << n;
      ASSERT_EQ(d.is_repeatable, it->second.is_repeatable) << n;
      ASSERT_EQ(d.json_key, it->second.json_key) << n;
      ASSERT_TRUE(ts::driver::has_ffd_tag_info(number)) << n;
    }
  }
}

TEST(ffd_tags, literal_cases) {
  struct row {
    std::uint16_t number;
    const char* name;
    int type;
    bool is_complex;
    bool is_repeatable;
    const char* json_key;
  };
  // 1162 and 1163 share a name but differ in type, and 1129 and 1145 share the key "buy", so
  // neither a name nor a key identifies a tag. 1073 is repeatable without being complex.
  const std::vector<row> rows = {
      {1059, "Предмет расчета", 0, true, true, ""},
      {1162, "Код товара", 2, false, false, ""},
      {1163, "Код товара", 0, true, false, ""},
      {3, "Кассовый чек", 0, true, false, ""},
      {103, "Кассовый чек", 0, true, false, ""},
      {2, "Отчет об открытии смены", 0, true, false, ""},
      {102, "Отчет об открытии смены", 0, true, false, ""},
      {65022, "ФДн и подтверждение для ФФД", 0, true, false, ""},
      {305, "Фискальный признак окончания архива", 2, false, false, ""},
      {1012, "Дата, время", 9, false, false, "fiscalDocumentDateTime"},
      {1129, "Счетчики операций «приход»", 0, true, false, "buy"},
      {1145, "Счетчики по признаку «приход»", 0, true, false, "buy"},
      {1134, "Количество чеков (БСО) со всеми признаками расчетов", 8, false, false, "countAll"},
      {1144,
       "Количество чеков коррекции (БСО коррекции) или непереданных чеков (БСО) и чеков коррекции (БСО коррекции)", 8,
       false, false, "countAll"},
      {1305, "КТ GS1.М", 1, false, false, ""},
      {1073, "Телефон платежного агента", 1, false, true, ""},
      {2116, "Вид операции", 4, false, false, ""},
      {9999, "9999", 2, false, false, ""},
      {0, "0", 2, false, false, ""},
      {65535, "65535", 2, false, false, ""},
  };
  for (const auto& r : rows) {
    const auto d = ffd_tag_info(r.number);
    EXPECT_EQ(d.name, r.name) << r.number;
    EXPECT_EQ(d.type, r.type) << r.number;
    EXPECT_EQ(d.is_complex, r.is_complex) << r.number;
    EXPECT_EQ(d.is_repeatable, r.is_repeatable) << r.number;
    EXPECT_EQ(d.json_key, r.json_key) << r.number;
  }
  // "КТ GS1.М" ends in a Cyrillic capital em (U+041C), not a Latin M.
  EXPECT_EQ(ffd_tag_info(1305).name.substr(ffd_tag_info(1305).name.size() - 2), "\xD0\x9C");
}

// The two constructors differ in the flags: the short one leaves both false even when a key is
// given, while the long one takes them as arguments.
TEST(ffd_tags, the_short_constructor_sets_no_flags) {
  const ffd_tag_descriptor plain("Имя", ts::driver::tag_type_vln, "key");
  EXPECT_EQ(plain.name, "Имя");
  EXPECT_EQ(plain.type, 6);
  EXPECT_FALSE(plain.is_complex);
  EXPECT_FALSE(plain.is_repeatable);
  EXPECT_EQ(plain.json_key, "key");
  const ffd_tag_descriptor full("", ts::driver::tag_type_stlv, true, true, "");
  EXPECT_TRUE(full.is_complex);
  EXPECT_TRUE(full.is_repeatable);
}

}  // namespace
