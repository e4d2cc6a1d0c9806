/*
 * Copies the text byte by byte and swaps the five XML markup characters for entities; other bytes,
 * those of UTF-8 sequences included, pass through unchanged.
 */
#include "xml/escape.h"

namespace xml {

std::string escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace xml
