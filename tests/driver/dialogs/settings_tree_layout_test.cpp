/*
 * Pins down the fixed layout of the settings tree: which groups it has, which settings each one
 * shows, and what the lists offer. The layout and the descriptor table are separate sources, so
 * the tests walk the groups and look up each setting's descriptor to see that both agree. No
 * application, window or register is needed, as all of it is static data. Adding or moving a
 * setting means updating the counts here as well.
 */
#include "dialogs/settings_tree_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dictionary/device_setting_info.h"

namespace {

using ts::driver::device_setting_info;
using ts::driver::find_device_setting_info;
using ts::driver::dialogs::list_choices;
using ts::driver::dialogs::settings_groups;

// The lookup takes a 16-bit number, so a larger one would wrap around; the numbers used here are
// far below that limit.
device_setting_info info(int n) { return find_device_setting_info(static_cast<std::uint16_t>(n)); }

TEST(SettingsTreeLayout, GroupsInOrderWithTheirCounts) {
  // Pairs of group number and setting count, in display order. The numbers have gaps, so a group's
  // position is not its number. The counts add up to the 222 checked at the end.
  const std::vector<std::pair<int, std::size_t>> expected = {{1, 11},  {2, 4},  {3, 18}, {5, 8},  {6, 12},
                                                             {7, 5},   {8, 90}, {9, 26}, {10, 4}, {15, 4},
                                                             {18, 32}, {19, 4}, {26, 4}};
  const auto& groups = settings_groups();
  // Stops the test on a mismatch, since the loop below indexes `expected` by the position in
  // `groups`.
  ASSERT_EQ(groups.size(), expected.size());
  std::set<int> seen;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].number, expected[i].first);
    EXPECT_EQ(groups[i].settings.size(), expected[i].second) << "group " << groups[i].number;
    for (int s : groups[i].settings) EXPECT_TRUE(seen.insert(s).second) << "setting " << s << " shown twice";
  }
  EXPECT_EQ(seen.size(), 222u);
}

// Every shown setting exists in the descriptor table, is listed by the register, and its editor
// decides its list and how its value is written.
TEST(SettingsTreeLayout, EditorsAndKindsFollowTheDescriptorTable) {
  std::map<int, int> per_editor;
  for (const auto& group : settings_groups()) {
    for (int s : group.settings) {
      const device_setting_info d = info(s);
      ASSERT_FALSE(d.name.isEmpty()) << s;
      EXPECT_TRUE(d.readable) << s;
      ++per_editor[d.editor];
      EXPECT_EQ(!list_choices(s).empty(), d.editor == device_setting_info::list_editor) << s;
      // Starts from integer and is overridden by editor: both text editors mean string, a check
      // box means boolean. Setting 66 is the exception, a list of two choices whose value is
      // written as a boolean.
      int kind = device_setting_info::integer_value;
      if (d.editor == device_setting_info::text_line_editor || d.editor == device_setting_info::raw_text_line_editor)
        kind = device_setting_info::string_value;
      if (d.editor == device_setting_info::check_box_editor || s == 66) kind = device_setting_info::boolean_value;
      EXPECT_EQ(d.value_type, kind) << s;
    }
  }
  // The five counts add up to 222, so no shown setting has any other editor.
  EXPECT_EQ(per_editor[device_setting_info::text_line_editor], 124);
  EXPECT_EQ(per_editor[device_setting_info::check_box_editor], 27);
  EXPECT_EQ(per_editor[device_setting_info::number_editor], 27);
  EXPECT_EQ(per_editor[device_setting_info::list_editor], 24);
  EXPECT_EQ(per_editor[device_setting_info::raw_text_line_editor], 20);
}

// The values each list offers, and the texts at its ends.
TEST(SettingsTreeLayout, ListChoices) {
  std::vector<int> zero_to_twenty;
  for (int v = 0; v <= 20; ++v) zero_to_twenty.push_back(v);
  std::vector<int> subjects;
  for (int v = 1; v <= 27; ++v) subjects.push_back(v);
  // The values 28 and 29 are not offered, so the list has 31 entries and an entry's position stops
  // matching its value there.
  for (int v : {30, 31, 32, 33}) subjects.push_back(v);
  struct row {
    int setting;
    std::vector<int> values;
    const char* first;
    const char* last;
  };
  // The values are what gets written and need not match positions: in 50 the fourth choice is 4
  // and the fifth 16. An order change inside a list is caught by its values, while the texts are
  // compared at both ends.
  const row rows[] = {
      {13, {1, 2, 7}, "1", "7"},
      {14, zero_to_twenty, "0", "20"},
      {35, zero_to_twenty, "0", "20"},
      {19, {0, 1}, "Не печатать", "Печатать"},
      {27, {0, 1}, "Не печатать", "Печатать"},
      {57, {0, 1}, "Не печатать", "Печатать"},
      {32, {2}, "ЛИРАК 1.0", "ЛИРАК 1.0"},
      {34, {1, 2, 3, 4}, "1", "4"},
      {50, {0, 1, 2, 4, 16, 32}, "Не выбрана", "Патентная система налогообложения"},
      {51, {1, 2, 3, 4, 5, 6, 7, 8}, "Универсальный(-/-)", "Стандартный 57мм(32 симв./шр.2)"},
      {52, {1, 2, 3, 4, 5, 6, 7}, "Предоплата 100%", "Оплата кредита"},
      {58, {0, 1, 3}, "Не печатать", "Печатать краткое наименование"},
      {63, subjects, "Товар", "ТМ"},
      {66, {0, 1}, "Не отрезать", "Полностью"},
      {249, {2, 3, 4, 5}, "Безналичными", "Иная форма оплаты (встречное предоставление)"},
      {257, {2, 3, 4, 5}, "Безналичными", "Иная форма оплаты (встречное предоставление)"},
      {276, {2, 5}, "Ethernet", "EthernetOverTransport"},
  };
  for (const row& r : rows) {
    const auto& choices = list_choices(r.setting);
    std::vector<int> values;
    for (const auto& c : choices) values.push_back(c.value);
    EXPECT_EQ(values, r.values) << r.setting;
    // Must stop the test here, because front() and back() on an empty list are undefined.
    ASSERT_FALSE(choices.empty()) << r.setting;
    EXPECT_EQ(choices.front().text, QString::fromUtf8(r.first)) << r.setting;
    EXPECT_EQ(choices.back().text, QString::fromUtf8(r.last)) << r.setting;
  }
}

// Cashiers come name, password, INN; the administrators close the group the same way.
TEST(SettingsTreeLayout, UsersGroupOrder) {
  // Index 6 is the seventh group, which has the number 8 and 90 settings. That fits 28 cashiers
  // with three settings each, 84, plus the six that close the group.
  const auto& users = settings_groups()[6].settings;
  ASSERT_EQ(users.size(), 90u);
  EXPECT_EQ(std::vector<int>(users.begin(), users.begin() + 6), (std::vector<int>{122, 94, 150, 123, 95, 151}));
  // The closing triples are not in ascending order: 179 comes before 178 and 182 before 181, so
  // sorting the group by number would break it.
  EXPECT_EQ(std::vector<int>(users.end() - 6, users.end()), (std::vector<int>{179, 178, 180, 182, 181, 183}));
  EXPECT_EQ(info(122).name, QStringLiteral("Имя кассира 1"));
  // Passwords run from 94 for cashier 1, so cashier 28 has 94 + 27 = 121, right before the first
  // name at 122.
  EXPECT_EQ(info(121).name, QStringLiteral("Пароль кассира 28"));
}

}  // namespace
