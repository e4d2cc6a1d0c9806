#pragma once

// What every test through the exports needs: the driver's wide texts, its error description,
// and the settings folder it reads once per process.
#include <QString>
#include <cstdlib>
#include <string>

#include "libkvit.h"
#include "support/temp_dir.h"

namespace ts::test {

inline std::wstring wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }
inline std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

// The description of the handle's last error.
inline std::string error_description(libkvit_handle handle) {
  wchar_t text[256] = {};
  libkvit_error_description(handle, text, 256);
  return narrow(text);
}

// The driver reads its settings folder once per process: one folder for every case of a test
// program, named before its first handle.
inline const temp_dir& settings_folder() {
  static const temp_dir folder;
  static const bool named = ::setenv("XDG_CONFIG_HOME", folder.str().c_str(), 1) == 0;
  (void)named;
  return folder;
}

}  // namespace ts::test
