// The lookup of the core driver that the loader runs for its settings, and the Windows add-in
// for its empty path.
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "binder/ini_file.h"
#include "binder/kvit_lib.h"
#include "text/conversions.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef TS_DRIVER_DOWNLOAD_URL
#define TS_DRIVER_DOWNLOAD_URL ""
#endif

namespace Protocol::Kvit {

namespace {

#if defined(_WIN32)
constexpr wchar_t separator = L'\\';
#else
constexpr wchar_t separator = L'/';
#endif

std::wstring joined(std::wstring folder, const std::string& name) {
  if (!folder.empty() && folder.back() != separator) folder += separator;
  return folder + wstr(name);
}

#if defined(_WIN32)

bool ends_with(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only a full path is loaded, and what it needs is found in its own folder and the system's,
// never the current folder or PATH (where anyone who can write there could plant a DLL).
bool open_library(const std::wstring& path) {
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) !=
         nullptr;
}

// The Qt libraries that ship beside the Windows core driver, in the order they load.
const char* const qt_libraries[] = {"Qt5Core.dll", "Qt5Network.dll", "Qt5Gui.dll", "Qt5Widgets.dll"};

#else

// A library found stays loaded, as every module the binder opens does.
bool open_library(const std::wstring& path) { return ::dlopen(str(path).c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr; }

#endif

}  // namespace

const char* KvitLib::coreLibraryName() {
#if defined(_WIN32)
  return "tessel_driver.dll";
#else
  return "libtessel_driver.so";
#endif
}

std::string KvitLib::missingLibraryMessage(const char* name) {
  return std::string("Не найдена библиотека ") + name +
         ". Проверьте наличие основной поставки драйвера оборудования Лирак-03Ф на Вашем компьютере. Скачать драйвер "
         "можно по ссылке: " TS_DRIVER_DOWNLOAD_URL;
}

std::wstring KvitLib::loadLibraryFrom(const std::wstring& path) {
#if defined(_WIN32)
  const std::wstring core = wstr(coreLibraryName());
  if (ends_with(path, core)) {
    const std::wstring folder = path.substr(0, path.size() - core.size());
    for (const char* qt : qt_libraries) open_library(folder + wstr(qt));
  }
  if (!path.empty() && open_library(path)) return path;
  for (const char* qt : qt_libraries)
    if (!open_library(joined(path, qt))) throw std::runtime_error(missingLibraryMessage(qt));
#else
  // The empty name would open the program itself: it only ever stands for the bare file name.
  if (!path.empty() && open_library(path)) return path;
#endif
  const std::wstring core_path = joined(path, coreLibraryName());
  if (!open_library(core_path)) throw std::runtime_error(missingLibraryMessage(coreLibraryName()));
  return core_path;
}

std::wstring KvitLib::lookupEmptyPath() {
  const std::wstring host = currentExecutablePath();
  std::wstring from_host;
  if (!host.empty()) {
    try {
      from_host = loadLibraryFrom(host + separator);
    } catch (const std::runtime_error&) {
      // The install folder decides.
    }
  }
  std::wstring install = installFolder();
#if defined(_WIN32)
  // With no install folder, the core driver of the host's folder, by its full path; the bare name
  // would be searched for in the current folder and PATH too.
  if (install.empty()) {
    if (!from_host.empty()) return from_host;
    throw std::runtime_error(missingLibraryMessage(coreLibraryName()));
  }
#else
  // With no install folder the bare name is looked up (the system's folders, never the current
  // one), which finds a core driver that the host folder gave under that name first.
#endif
  if (!install.empty() && install.back() != separator) install += separator;
  return loadLibraryFrom(install);
}

#if defined(_WIN32)

std::wstring KvitLib::installFolder() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tessel\\Drivers\\1.0\\KKT", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::cout << "installFolder - no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessel\\Drivers\\1.0\\KKT" << std::endl;
    return {};
  }
  // 2048 bytes for the value, and one unit more that stays zero: a value that fills the buffer
  // without its terminator still ends there. A longer value (ERROR_MORE_DATA) is no folder.
  wchar_t buffer[1024 + 1] = {};
  DWORD size = 2048;
  DWORD type = REG_NONE;
  const LSTATUS read = ::RegQueryValueExW(key, L"INSTALL_DIR", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    std::cout
        << "installFolder - the key SOFTWARE\\Tessel\\Drivers\\1.0\\KKT holds no text value INSTALL_DIR of at most "
           "1024 characters"
        << std::endl;
    return {};
  }
  if (type == REG_SZ) return buffer;
  // An expandable value names its folder through variables (%ProgramFiles%): they are expanded,
  // as the system does for its own such values.
  const DWORD needed = ::ExpandEnvironmentStringsW(buffer, nullptr, 0);
  std::wstring expanded(needed, L'\0');
  if (needed == 0 || ::ExpandEnvironmentStringsW(buffer, expanded.data(), needed) != needed) {
    std::cout << "installFolder - the value INSTALL_DIR (REG_EXPAND_SZ) cannot be expanded" << std::endl;
    return {};
  }
  expanded.resize(needed - 1);
  return expanded;
}

#else

std::wstring KvitLib::installFolder() {
  const char* listed = std::getenv("XDG_CONFIG_DIRS");
  const std::string dirs = listed != nullptr && *listed != 0 ? listed : "/etc/xdg";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;  // only absolute folders count
    const std::string file = dir + "/Tessel/Drivers/1.0/KKT.ini";
    const IniValue install = readIniValue(file, "", "INSTALL_DIR");
    if (!install.fileRead) continue;
    // The value stands before any section; one written under a section, as in kvit10.ini, is
    // not taken, and the trace says so, since nothing else would tell why the folder is missed.
    if (install.value.empty()) {
      const bool under_general = !readIniValue(file, "General", "INSTALL_DIR").value.empty();
      std::cout << "installFolder - " << file << " holds no INSTALL_DIR before its first section"
                << (under_general ? " (it stands under [General], where it is not read)" : "") << std::endl;
    }
    // A relative folder is the file's neighbour, as a relative kvit10_path is the loader's: taken
    // as it stands, it would follow whatever folder the till was started in.
    if (!install.value.empty() && install.value[0] != '/') return wstr(dir + "/Tessel/Drivers/1.0/" + install.value);
    return wstr(install.value);
  }
  std::cout << "installFolder - no Tessel/Drivers/1.0/KKT.ini in the folders of XDG_CONFIG_DIRS (" << dirs << ")"
            << std::endl;
  return {};
}

#endif

}  // namespace Protocol::Kvit
