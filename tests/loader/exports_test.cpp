// The loader's dynamic symbol table holds exactly the names of the core driver's interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(loader_exports, are_exactly_the_interfaces_names) {
  std::set<std::string> expected;
  std::ifstream table(TS_EXPORTS_TABLE);
  // The name is the text before the first tab; a row without a tab gives npos, so substr keeps the
  // whole row.
  for (std::string line; std::getline(table, line);)
    if (!line.empty() && line[0] != '#') expected.insert(line.substr(0, line.find('\t')));
  ASSERT_FALSE(expected.empty());

  std::set<std::string> exported;
  FILE* nm = ::popen(TS_NM " -D --defined-only " TS_KVIT10, "r");
  ASSERT_NE(nm, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Symbol lines hold an address, a type and a name; a line with fewer fields adds nothing.
    if (fields >> address >> type >> name) exported.insert(name);
  }
  // A failed nm stops the test here, before its partial list is compared.
  ASSERT_EQ(::pclose(nm), 0);
  EXPECT_EQ(exported, expected);
}

}  // namespace
