/*
 * Holds command_type_name against a table read from a data file, in both directions: each listed
 * value must give its name, and the numbers in between and beyond must give UNKNOWN. A second test
 * pins single spellings and numbers in the code itself.
 */
#include "common/command_type_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/command_type.h"
#include "support/test_data.h"

namespace {

using ts::driver::command_type;
using ts::driver::command_type_name;

// The name table, typed independently of the code under test.
std::map<std::uint32_t, std::string> load_names() {
  std::map<std::uint32_t, std::string> names;
  std::ifstream file(ts::test::data_path("command_type_names.tsv"));
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::uint32_t value = 0;
    std::string name;
    fields >> value >> name;
    // A value listed twice would overwrite its first name and make the map smaller, which the
    // count in the test below catches, as it does a file that could not be opened.
    names[value] = name;
  }
  return names;
}

TEST(command_type_name_test, names_every_value_of_the_table_and_no_other) {
  const auto names = load_names();
  ASSERT_EQ(names.size(), 104u);  // 0 to 106 without 72, 75 and 90
  // Going on to 200 covers the three gaps and the numbers after 106, where UNKNOWN is expected.
  for (std::uint32_t v = 0; v <= 200; ++v) {
    const auto found = names.find(v);
    const std::string expected = found == names.end() ? "UNKNOWN" : found->second;
    EXPECT_EQ(command_type_name(static_cast<command_type>(v)).toStdString(), expected) << v;
  }
  EXPECT_EQ(command_type_name(static_cast<command_type>(UINT32_MAX)), "UNKNOWN");
}

TEST(command_type_name_test, keeps_the_established_spellings) {
  EXPECT_EQ(command_type_name(command_type::UTIL_FORM_NOMECLATURE), "UTIL_FORM_NOMECLATURE");
  EXPECT_EQ(static_cast<std::uint32_t>(command_type::UTIL_FORM_NOMECLATURE), 66u);
  EXPECT_EQ(command_type_name(command_type::DOWNLOAD_FILE), "UNKNOWN");
  EXPECT_EQ(static_cast<std::uint32_t>(command_type::DOWNLOAD_FILE), 75u);
  EXPECT_EQ(command_type_name(command_type::QUERY_DATA).toLower(), "query_data");
  static_assert(sizeof(command_type) == 4, "the command type travels as 32 bits");
}

}  // namespace
