#include "codec/json_keys.h"

#include <set>
#include <vector>

namespace ts::codec {

namespace {

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `at`, or -1.
long hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = hex_digit(s[at + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The string starting at the quote at `at`, its escapes read into the heap's form; `at` moves past its closing quote.
std::string read_string(std::string_view s, std::size_t& at) {
  std::string out;
  ++at;
  while (at < s.size() && s[at] != '"') {
    if (s[at] != '\\') {
      out += s[at++];
      continue;
    }
    if (at + 1 >= s.size()) break;
    const char e = s[at + 1];
    at += 2;
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        const long c = hex4(s, at);
        if (c < 0) break;
        at += 4;
        // Each half of a pair as the heap keeps it (three bytes), as a key written unescaped is.
        append_utf8(out, static_cast<std::uint32_t>(c));
        break;
      }
      default:
        out += e;
        break;
    }
  }
  ++at;
  return out;
}

}  // namespace

std::optional<std::string> repeated_key(std::string_view json) {
  // For each open object or array: the keys seen (arrays keep none) and whether the next string
  // is a key.
  struct level {
    bool object;
    bool expect_key;
    std::set<std::string> keys;
  };
  std::vector<level> open;
  std::size_t at = 0;
  while (at < json.size()) {
    const char c = json[at];
    switch (c) {
      case '{':
        open.push_back({true, true, {}});
        ++at;
        break;
      case '[':
        open.push_back({false, false, {}});
        ++at;
        break;
      case '}':
      case ']':
        if (!open.empty()) open.pop_back();
        ++at;
        break;
      case ',':
        if (!open.empty() && open.back().object) open.back().expect_key = true;
        ++at;
        break;
      case '"': {
        const bool key = !open.empty() && open.back().object && open.back().expect_key;
        std::string text = read_string(json, at);
        if (key) {
          open.back().expect_key = false;
          if (!open.back().keys.insert(text).second) return text;
        }
        break;
      }
      default:
        ++at;
        break;
    }
  }
  return std::nullopt;
}

}  // namespace ts::codec
