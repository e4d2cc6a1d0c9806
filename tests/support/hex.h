/*
 * Converts test bytes to and from hexadecimal text; hex drops the blanks that to_hex_text puts
 * between bytes, so its output reads back as the same bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ts::test {

// "12 0A ff" -> {0x12, 0x0A, 0xFF}; blanks between bytes are optional.
inline std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (const char c : text)
    if (c != ' ') digits.push_back(c);
  // Digits pair up after the blanks are gone, so "1 20A" also gives {0x12, 0x0A}; a last digit
  // without a partner is dropped.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// {0x0A, 0xFF} -> "0A FF": upper-case digits, one blank between bytes.
template <typename Bytes>
std::string to_hex_text(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const auto c : bytes) {
    // Where char is signed, 0xFF arrives as -1 and would index before the table; unsigned, it
    // gives 15 and 15, "FF".
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}
// Takes string literals ahead of the template, which would also print their closing zero: "A"
// gives "41", not "41 00".
inline std::string to_hex_text(const char* text) { return to_hex_text(std::string(text)); }
inline std::string to_hex(const std::vector<std::uint8_t>& bytes) { return to_hex_text(bytes); }

inline std::vector<std::uint8_t> ascii(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace ts::test
