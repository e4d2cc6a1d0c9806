#pragma once

// One value of an INI file, read the way the loader reads its settings: UTF-8 or UTF-16 (either
// byte order, with or without a byte-order mark), a byte-order mark skipped, section and key
// names matched without regard to case.

#include <string>

namespace Protocol::Kvit {

struct IniValue {
  bool fileRead = false;  // false: the file is missing or cannot be read
  std::string value;      // the value's bytes as the file holds them; empty when the key is absent
};

// `path` is UTF-8; `section` "" is the part of the file before its first section.
IniValue readIniValue(const std::string& path, const char* section, const char* key);

}  // namespace Protocol::Kvit
