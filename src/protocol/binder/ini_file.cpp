#include "binder/ini_file.h"

// The header-only form of SimpleIni, keeping the bytes as they are (no converter library).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Protocol::Kvit {

IniValue readIniValue(const std::string& path, const char* section, const char* key) {
  IniValue result;
  // The path is UTF-8 on every platform: on Windows a narrow name would be taken in the system's
  // code page, and a folder of other letters would never be found.
  const std::filesystem::path file = std::filesystem::u8path(path);
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return result;
  std::ifstream in(file, std::ios::binary);
  if (!in) return result;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return result;
  result.fileRead = true;
  CSimpleIniA ini;
  ini.SetUnicode(true);
  if (ini.LoadData(bytes.data(), bytes.size()) < 0) return result;
  result.value = ini.GetValue(section, key, "");
  return result;
}

}  // namespace Protocol::Kvit
