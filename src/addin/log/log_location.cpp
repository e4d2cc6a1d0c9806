#include "log/log_location.h"

#include <cstdlib>

#include "text/conversions.h"

#if defined(_WIN32)
#include <shlobj.h>
#include <windows.h>
#endif

std::optional<log_location> log_location_below(const std::wstring& base, wchar_t separator) {
  if (base.empty()) return std::nullopt;
  const std::wstring folder = base + separator + L"Lirak" + separator + L"logs";
  return log_location{Protocol::Kvit::str(folder), base + log_file_tail_text};
}

bool is_absolute_windows_folder(const std::wstring& folder) {
  if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) return true;
  return folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/');
}

std::wstring log_base_from(const char* xdg_config_home, const char* home) {
  // A relative XDG_CONFIG_HOME would scatter the log over the folders the host starts in; the
  // XDG rules ignore one.
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') return Protocol::Kvit::wstr(xdg_config_home);
  // Nor does a relative or empty HOME name a folder of the user's.
  if (home != nullptr && home[0] == '/') return Protocol::Kvit::wstr(home);
  return {};
}

#if !defined(_WIN32)

std::optional<log_location> current_log_location() {
  return log_location_below(log_base_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), L'/');
}

#else

std::optional<log_location> current_log_location() {
  // The buffer starts cleared and is read only when the query succeeds; the variable is the
  // fallback of a profile that the shell cannot name.
  wchar_t folder[MAX_PATH + 1] = {};
  std::wstring base;
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) base = folder;
  if (base.empty()) {
    const wchar_t* appdata = ::_wgetenv(L"APPDATA");
    if (appdata != nullptr) base = appdata;
  }
  // A relative folder would put the log below the host's current folder, as a relative
  // XDG_CONFIG_HOME would on Linux: only a drive's (C:\...) or a share's (\\server\...) is taken.
  if (!is_absolute_windows_folder(base)) base.clear();
  return log_location_below(base, L'\\');
}

#endif
