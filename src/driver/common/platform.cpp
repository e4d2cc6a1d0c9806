/*
 * Finds the file of a loaded module through the dynamic linker, converts wide text to UTF-8 and
 * takes the MD5 digest of a file. The module lookup falls back to the running program's path from
 * /proc/self/exe.
 */
#include "common/platform.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>

namespace ts {

namespace {

std::string host_program_path() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace

std::string module_file_path(const std::string& module_name) {
  if (!module_name.empty()) {
    // RTLD_NOLOAD finds an object that is already mapped under that name and never maps one.
    if (void* handle = ::dlopen(module_name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      std::string path;
      link_map* map = nullptr;
      // The main program's link map usually has an empty l_name, so it too ends at the fallback.
      // The name is copied before dlclose() because its memory belongs to the linker.
      if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        path = map->l_name;
      }
      ::dlclose(handle);
      if (!path.empty()) return path;
    }
  }
  return host_program_path();
}

std::string utf8_from_wide(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<int>(text.size())).toStdString();
}

QByteArray file_md5_hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  char buffer[65536];
  // Reads in pieces of 64 KiB, so the memory used does not grow with the file.
  for (;;) {
    const qint64 n = file.read(buffer, sizeof buffer);
    if (n < 0) return {};
    if (n == 0) break;
    hash.addData(buffer, static_cast<int>(n));
  }
  if (!file.atEnd()) return {};
  return hash.result().toHex();
}

}  // namespace ts
