/*
 * Turns readable text into the byte vectors that tests send and compare.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ts::test {

// "12 0A ff" -> {0x12, 0x0A, 0xFF}; blanks between bytes are optional.
inline std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (const char c : text) {
    if (c != ' ') {
      digits.push_back(c);
    }
  }
  // A last digit without a partner is dropped, so \"12 0\" gives the single byte 12 hex; text such
  // as \"GG\" makes stoul throw.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::vector<std::uint8_t> ascii(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace ts::test
