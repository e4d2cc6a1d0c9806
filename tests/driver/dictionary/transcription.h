#pragma once

// Reading the hand-kept transcriptions in data/: the tables as written down independently of
// the driver sources, parsed here so that a test compares the driver against them.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_data.h"

namespace ts::test {

// The non-empty lines of a data file; an unreadable file gives no lines (the tests check counts).
inline std::vector<std::string> read_data_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(data_path(file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

inline bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline std::string strip(std::string text, const std::string& prefix, const std::string& suffix = {}) {
  if (starts_with(text, prefix)) {
    text.erase(0, prefix.size());
  }
  if (!suffix.empty() && ends_with(text, suffix)) {
    text.erase(text.size() - suffix.size());
  }
  return text;
}

inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) {
      return parts;
    }
    from = at + separator.size();
  }
}

// The texts between successive pairs of a delimiter: every `name` or every "text" of a line.
inline std::vector<std::string> enclosed(const std::string& text, char delimiter) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(delimiter, from);
    if (open == std::string::npos) {
      return out;
    }
    const std::size_t close = text.find(delimiter, open + 1);
    if (close == std::string::npos) {
      return out;
    }
    out.push_back(text.substr(open + 1, close - open - 1));
    from = close + 1;
  }
}

// The unsigned decimal numbers of a text, in order ("1, 2 and 136" gives 1, 2, 136).
inline std::vector<unsigned long> numbers_in(const std::string& text) {
  std::vector<unsigned long> out;
  std::string digits;
  for (const char c : text + ' ') {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      out.push_back(std::stoul(digits));
      digits.clear();
    }
  }
  return out;
}

// The numbers of a list such as "1, 2, 56 to 60, 87 to 89 and 136".
inline std::vector<unsigned long> number_list(const std::string& text) {
  std::vector<unsigned long> out;
  for (const std::string& item : split(text, ", ")) {
    for (const std::string& part : split(item, " and ")) {
      const auto range = split(part, " to ");
      const auto first = numbers_in(range.front());
      const auto last = numbers_in(range.back());
      if (first.empty() || last.empty()) {
        continue;
      }
      for (unsigned long n = first.front(); n <= last.front(); ++n) {
        out.push_back(n);
      }
    }
  }
  return out;
}

}  // namespace ts::test
