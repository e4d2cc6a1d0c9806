/*
 * Maps a configured port name to a device path by string work alone: "COM3" gives /dev/ttyS2.
 */
#include "link/serial_port_name.h"

namespace ts {

std::optional<std::string> serial_port_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::string digits = name;
  if (digits.size() > 3 && (digits.compare(0, 3, "COM") == 0 || digits.compare(0, 3, "com") == 0))
    digits = digits.substr(3);
  // Four digits at most keep number far from overflow; refusing a leading 0 keeps number - 1 from
  // going negative.
  if (digits.empty() || digits.size() > 4 || digits[0] == '0') return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace ts
