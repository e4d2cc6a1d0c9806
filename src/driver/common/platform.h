#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace ts {

// Full path of the loaded module whose file name (or shared-object name) is `module_name`;
// the path of the host program when no loaded module carries that name.
std::string module_file_path(const std::string& module_name);

std::string utf8_from_wide(const std::wstring& text);

// MD5 digest of the whole file as 32 lower-case hexadecimal characters;
// empty when the file cannot be opened or read to the end.
QByteArray file_md5_hex(const QString& path);

}  // namespace ts
