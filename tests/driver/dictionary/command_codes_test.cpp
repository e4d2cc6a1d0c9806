/*
 * Holds the lookup from step codes to command bytes against a text transcription and against
 * literals typed in here. read_transcription parses the data file into a map of steps with bytes
 * and a set of steps declared to have none; the three tests that use it parse the file afresh, so
 * they share no state. One of them checks the transcription itself, the others compare it with the
 * driver's lookup and with its list of pseudo-steps.
 */
#include "dictionary/command_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "transcription.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using ts::driver::step_command_codes;

struct transcription {
  std::map<std::uint32_t, bytes> steps;
  std::set<std::uint32_t> without_entry;
};

// data/step_command_codes.txt: "- 0 → 47, 3 → 3F, ..., 18 → A4 44 00" lines, then the sentence
// that lists the step codes without an entry.
transcription read_transcription() {
  transcription t;
  const std::string gaps = "The step codes without an entry are ";
  for (const auto& line : ts::test::read_data_lines("step_command_codes.txt")) {
    if (ts::test::starts_with(line, gaps)) {
      // The numbers run from the end of the fixed phrase to the first semicolon. Without a
      // semicolon find gives npos, the count stays huge after the subtraction, and substr takes
      // the rest of the line.
      const std::string list = line.substr(gaps.size(), line.find(';') - gaps.size());
      for (const auto n : ts::test::number_list(list)) {
        t.without_entry.insert(static_cast<std::uint32_t>(n));
      }
      continue;
    }
    for (const auto& item : ts::test::split(ts::test::strip(line, "- "), ", ")) {
      const auto sides = ts::test::split(item, " → ");
      if (sides.size() != 2) {
        ADD_FAILURE() << "unreadable entry: " << item;
        continue;
      }
      bytes b;
      for (const auto& hex : ts::test::split(sides[1], " ")) {
        b.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
      }
      // A step listed twice keeps its last bytes, so a duplicate shows up only as a map smaller
      // than the 100 entries expected below. For "18 → A4 44 00" the key is 18 and the value holds
      // three bytes.
      t.steps[static_cast<std::uint32_t>(std::stoul(sides[0]))] = b;
    }
  }
  return t;
}

TEST(step_command_codes, transcription_is_consistent) {
  const auto t = read_transcription();
  EXPECT_EQ(t.steps.size(), 100u);
  EXPECT_EQ(t.without_entry.size(), 39u);
  std::map<std::size_t, int> by_length;
  for (const auto& [step, b] : t.steps) {
    ++by_length[b.size()];
    EXPECT_EQ(t.without_entry.count(step), 0u) << step;
  }
  EXPECT_EQ(by_length, (std::map<std::size_t, int>{{1, 49}, {2, 46}, {3, 3}, {4, 1}, {5, 1}}));
  // The range 0 to 138 has 139 codes, which the 100 entries and 39 gaps must cover exactly once: a
  // sum of 0 is a forgotten code, a sum of 2 a contradiction.
  for (std::uint32_t step = 0; step <= 138; ++step) {
    EXPECT_TRUE(t.steps.count(step) + t.without_entry.count(step) == 1) << step;
  }
}

TEST(step_command_codes, every_step_gives_its_bytes_or_none) {
  const auto t = read_transcription();
  ASSERT_FALSE(t.steps.empty());
  std::vector<std::uint32_t> steps;
  for (std::uint32_t s = 0; s <= 1000; ++s) {
    steps.push_back(s);
  }
  // These values catch a lookup that narrows its argument: cut to 16 bits, 65536 would become step
  // 0 and give 47. The largest one would turn into -1 as a signed number.
  steps.insert(steps.end(), {65536u, 0x7FFFFFFFu, 0xFFFFFFFFu});
  for (const auto step : steps) {
    const auto it = t.steps.find(step);
    const bytes expected = it != t.steps.end() ? it->second : bytes{};
    ASSERT_EQ(step_command_codes(step), expected) << step;
    ASSERT_EQ(ts::driver::has_step_command_codes(step), it != t.steps.end()) << step;
  }
}

TEST(step_command_codes, literal_cases) {
  const std::vector<std::pair<std::uint32_t, bytes>> rows = {
      {0, {0x47}},
      {14, {0xA4, 0x30}},
      {18, {0xA4, 0x44, 0x00}},
      {63, {0xEA, 0x00, 0x01, 0x00}},
      {69, {0x43, 0x00, 0x00, 0x01, 0x00}},
      {85, {0xA4, 0x60, 0x16}},
      {134, {0x14, 0x00}},
      {135, {0x14, 0x01}},
      {138, {0xE7}},
      {1, {}},
      {122, {}},
      {139, {}},
      {0xFFFFFFFFu, {}},
  };
  for (const auto& [step, expected] : rows) {
    EXPECT_EQ(step_command_codes(step), expected) << step;
  }
}

TEST(step_command_codes, the_raw_command_step_has_no_bytes_of_its_own) {
  EXPECT_EQ(ts::driver::step_code(ts::driver::step::raw_command), 44);
  EXPECT_FALSE(ts::driver::has_step_command_codes(ts::driver::step::raw_command));
  EXPECT_TRUE(step_command_codes(ts::driver::step::raw_command).empty());
}

// The named steps: the pseudo-steps are the step codes without an entry, less the raw command
// and 122; a name gives the bytes of its number.
TEST(step_command_codes, the_pseudo_steps_are_the_codes_without_bytes) {
  const auto t = read_transcription();
  std::set<std::uint32_t> pseudo;
  for (const auto s : ts::driver::pseudo_steps) {
    pseudo.insert(static_cast<std::uint32_t>(ts::driver::step_code(s)));
    EXPECT_TRUE(step_command_codes(s).empty()) << ts::driver::step_code(s);
  }
  std::set<std::uint32_t> expected = t.without_entry;
  // Both codes lack bytes but are not in pseudo_steps, so they must go before the sets can be
  // equal.
  expected.erase(44);
  expected.erase(122);
  EXPECT_EQ(pseudo, expected);
  EXPECT_EQ(step_command_codes(ts::driver::step::register_read), bytes{0x91});
  EXPECT_EQ(step_command_codes(ts::driver::step::receipt_total_round), (bytes{0x43, 0x00, 0x00, 0x01, 0x00}));
}

}  // namespace
