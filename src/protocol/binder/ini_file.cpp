#include "binder/ini_file.h"

// The header-only form of SimpleIni, keeping the bytes as they are (no converter library).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "text/conversions.h"

namespace Protocol::Kvit {

namespace {

// A file saved in UTF-16 (as Notepad's "Unicode" does), little- or big-endian, with or without a
// byte-order mark, in UTF-8: its bytes as the parser takes them. Other bytes stay as they are.
// Without a mark, a file whose first unit holds one zero byte is taken for UTF-16 (an INI file's
// first character is never NUL in UTF-8).
std::string utf8_of_ini(const std::string& bytes) {
  if (bytes.size() < 2) return bytes;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  bool little = false;
  std::size_t start = 0;
  if (b0 == 0xFF && b1 == 0xFE) {
    little = true;
    start = 2;
  } else if (b0 == 0xFE && b1 == 0xFF) {
    start = 2;
  } else if (b0 != 0 && b1 == 0) {
    little = true;
  } else if (!(b0 == 0 && b1 != 0)) {
    return bytes;
  }
  std::u16string units;
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  return detail::utf16_to_utf8(units);
}

}  // namespace

IniValue readIniValue(const std::string& path, const char* section, const char* key) {
  IniValue result;
  // The path is UTF-8 on every platform: on Windows a narrow name would be taken in the system's
  // code page, and a folder of other letters would never be found.
  const std::filesystem::path file = std::filesystem::u8path(path);
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return result;
  std::ifstream in(file, std::ios::binary);
  if (!in) return result;
  const std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return result;
  const std::string bytes = utf8_of_ini(read);
  result.fileRead = true;
  CSimpleIniA ini;
  ini.SetUnicode(true);
  if (ini.LoadData(bytes.data(), bytes.size()) < 0) return result;
  result.value = ini.GetValue(section, key, "");
  return result;
}

}  // namespace Protocol::Kvit
