#pragma once

// The forms a secret could take in a log line: its text, its bytes in hex (either case, with and
// without blanks), in Base64, and a number's BCD bytes as the register's requests carry them;
// and the search for them.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::test {

inline std::string secret_hex(const std::string& bytes, const char* separator, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += separator;
    out += digits[c >> 4];
    out += digits[c & 0x0F];
  }
  return out;
}

inline std::string secret_base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

inline std::vector<std::string> secret_forms(const std::string& value) {
  std::vector<std::string> forms = {value, secret_base64(value)};
  for (const bool upper : {false, true})
    for (const char* separator : {" ", ""})
      if (const std::string hex = secret_hex(value, separator, upper);
          std::find(forms.begin(), forms.end(), hex) == forms.end())
        forms.push_back(hex);
  bool digits = true;
  for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    const std::string even = value.size() % 2 ? "0" + value : value;
    std::string bcd;
    for (std::size_t i = 0; i < even.size(); i += 2) bcd += (bcd.empty() ? "" : " ") + even.substr(i, 2);
    forms.push_back(bcd);
  }
  return forms;
}

// Whether the text holds the form of a secret. A match that runs on into further digits does not
// count: the log's own numbers (the address a handle was written to, a port) may hold a short
// secret's digits by chance, while a secret written out stands apart from the digits around it.
inline bool holds_secret_form(const std::string& text, const std::string& form) {
  if (form.empty()) return false;
  const auto digit = [&text](std::size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  };
  const bool digit_first = std::isdigit(static_cast<unsigned char>(form.front())) != 0;
  const bool digit_last = std::isdigit(static_cast<unsigned char>(form.back())) != 0;
  for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
    const bool runs_on = (digit_first && at > 0 && digit(at - 1)) || (digit_last && digit(at + form.size()));
    if (!runs_on) return true;
  }
  return false;
}

}  // namespace ts::test
