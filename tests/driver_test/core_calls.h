#pragma once

// A line of the fake core's call log as the driver-test tables write their expectations.

#include <string>

namespace ts::test {

// "libkvit_name(0x1001, rest)" becomes "name(rest)", and "libkvit_name(0x1001)" "name()".
inline std::string without_handle(const std::string& line) {
  const std::size_t open = line.find('(');
  std::size_t rest = line.find_first_of(",)", open);
  rest = line[rest] == ',' ? rest + 2 : rest;
  return line.substr(8, open + 1 - 8) + line.substr(rest);
}

}  // namespace ts::test
