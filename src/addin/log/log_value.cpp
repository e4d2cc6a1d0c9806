#include "log/log_value.h"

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
