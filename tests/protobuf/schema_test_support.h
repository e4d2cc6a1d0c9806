#pragma once

// Helpers shared by the schema tests: hexadecimal byte texts and a capture of the
// protocol-buffer runtime's log.

#include <google/protobuf/stubs/logging.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/hex.h"

namespace ts::test {

// "0A 01 31" -> the three bytes; a token "FFx9" stands for nine bytes FF.
inline std::string hex_bytes(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    const std::string token = text.substr(i, end - i);
    i = end;
    std::size_t count = 1;
    std::string digits = token;
    if (const auto x = token.find('x'); x != std::string::npos) {
      digits = token.substr(0, x);
      count = std::stoul(token.substr(x + 1));
    }
    if (digits.size() != 2) {
      throw std::invalid_argument("bad hex token: " + token);
    }
    out.append(count, static_cast<char>(std::stoi(digits, nullptr, 16)));
  }
  return out;
}

// Collects every record the runtime logs while it is alive; restores the previous handler.
class protobuf_log_capture {
 public:
  protobuf_log_capture() {
    previous_ = google::protobuf::SetLogHandler(&handle);
    records().clear();
  }
  ~protobuf_log_capture() { google::protobuf::SetLogHandler(previous_); }
  protobuf_log_capture(const protobuf_log_capture&) = delete;
  protobuf_log_capture& operator=(const protobuf_log_capture&) = delete;

  const std::vector<std::string>& lines() const { return records(); }
  void clear() { records().clear(); }
  std::string joined() const {
    std::string all;
    for (const auto& r : records()) {
      all += r;
      all += '\n';
    }
    return all;
  }

 private:
  static std::vector<std::string>& records() {
    static std::vector<std::string> r;
    return r;
  }
  static void handle(google::protobuf::LogLevel, const char*, int, const std::string& message) {
    records().push_back(message);
  }
  google::protobuf::LogHandler* previous_ = nullptr;
};

}  // namespace ts::test
