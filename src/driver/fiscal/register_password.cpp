/*
 * Turns a password text into a number, writing the output on success alone; eight digits give at
 * most 99999999, which fits 32 bits.
 */
#include "fiscal/register_password.h"

namespace ts::driver {

bool register_password_of(const std::string& text, std::uint32_t& password) {
  if (text.empty()) {
    password = default_register_password;
    return true;
  }
  if (text.size() > 8) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  password = value;
  return true;
}

}  // namespace ts::driver
