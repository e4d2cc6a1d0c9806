/*
 * Converts between byte vectors and hexadecimal text, so that tests can write and compare bytes in
 * readable form.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ts::test {

// "FE 03 00" -> {0xFE, 0x03, 0x00}; blanks between bytes are optional.
inline std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  // Takes digits in pairs; an odd last one is dropped, so "FE 0" gives {0xFE}.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  std::ostringstream out;
  static const char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out << ' ';
    // High half first: 0xFE gives 15 and 14, hence "FE".
    out << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
  }
  return out.str();
}

}  // namespace ts::test
