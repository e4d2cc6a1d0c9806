#pragma once

// Where the add-in writes its log: a base folder of the user's, with Lirak/logs/kvitDOX.log
// below it.

#include <optional>
#include <string>

// The log file's path below the base folder.
inline const wchar_t* const log_file_tail_text = L"/Lirak/logs/kvitDOX.log";

struct log_location {
  std::string folder;  // reported as LogPath, UTF-8
  std::wstring file;   // the log file
};

// The folder and file below `base`, with `separator` between the folder's parts; nothing for
// an empty base, so that no log ever lands under the filesystem root.
std::optional<log_location> log_location_below(const std::wstring& base, wchar_t separator);

// The base folder from the two variables of the Linux build: XDG_CONFIG_HOME when absolute, else HOME
// when absolute; an empty variable counts as unset. Empty when neither gives one.
std::wstring log_base_from(const char* xdg_config_home, const char* home);

// True for a Windows folder of a drive ("C:\\...") or a share ("\\\\server\\..."), either separator.
bool is_absolute_windows_folder(const std::wstring& folder);

// This platform's base folder and its separator: the variables above on Linux, the user's
// application-data folder on Windows. Nothing when there is none.
std::optional<log_location> current_log_location();
