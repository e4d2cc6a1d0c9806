#include "log/log_value.h"

#include <algorithm>

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF8) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string shown_text(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = std::min(utf8_sequence_length(c), text.size() - at);
    // A C1 control is two bytes in UTF-8: C2 80 to C2 9F.
    const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(text[at + 1]) : c;
      if (code == '\n') {
        out += "\\n";
      } else if (code == '\r') {
        out += "\\r";
      } else if (code == '\t') {
        out += "\\t";
      } else {
        out += "\\x";
        out += digits[code >> 4];
        out += digits[code & 0x0F];
      }
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

std::string log_value(std::string_view text) {
  if (text.size() <= log_value_limit) return std::string(text);
  // A UTF-8 character is at most four bytes: at most three continuation bytes stand before the
  // first byte that is not shown.
  std::size_t shown = log_value_limit;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80; ++back) --shown;
  // Bytes that are no UTF-8 are cut at the limit.
  if ((static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) shown = log_value_limit;
  return std::string(text.substr(0, shown)) + "… (" + std::to_string(text.size()) + " bytes)";
}
