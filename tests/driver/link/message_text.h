#pragma once

#include <caf/all.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "support/hex.h"

namespace ts::test {

// A link-level message as a line of text: the atom's text, then each element, byte vectors and
// byte strings in hexadecimal, "|" between elements. Types the link messages do not use are
// written by the actor library.
inline std::string message_text(const caf::message& m) {
  std::string out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) out += "|";
    if (m.match_element<caf::atom_value>(i))
      out += caf::to_string(m.get_as<caf::atom_value>(i));
    else if (m.match_element<std::string>(i))
      out += m.get_as<std::string>(i);
    else if (m.match_element<std::uint8_t>(i))
      out += to_hex({m.get_as<std::uint8_t>(i)});
    else if (m.match_element<std::vector<std::uint8_t>>(i))
      out += to_hex(m.get_as<std::vector<std::uint8_t>>(i));
    else
      out += "?";
  }
  return out;
}

inline std::string bytes_text(const std::string& raw) {
  return to_hex(std::vector<std::uint8_t>(raw.begin(), raw.end()));
}

inline std::string atom_text(caf::atom_value a) { return caf::to_string(a); }

}  // namespace ts::test
