#include "binder/kvit_lib.h"

#include <iostream>
#include <stdexcept>

#include "text/conversions.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace Protocol::Kvit {

// The functions every core driver has, in slot order: the wrapper calls them unchecked.
// clang-format off
#define KVIT_GUARANTEED(X) \
  X(libkvit_get_version_string) \
  X(libkvit_create) \
  X(libkvit_destroy) \
  X(libkvit_set_settings) \
  X(libkvit_get_settings) \
  X(libkvit_set_single_setting) \
  X(libkvit_get_single_setting) \
  X(libkvit_is_opened) \
  X(libkvit_error_code) \
  X(libkvit_error_description) \
  X(libkvit_reset_error) \
  X(libkvit_set_param_bool) \
  X(libkvit_set_param_int) \
  X(libkvit_set_param_double) \
  X(libkvit_set_param_str) \
  X(libkvit_set_param_bytearray) \
  X(libkvit_set_param_datetime) \
  X(libkvit_get_param_bool) \
  X(libkvit_get_param_int) \
  X(libkvit_get_param_double) \
  X(libkvit_get_param_str) \
  X(libkvit_get_param_bytearray) \
  X(libkvit_get_param_datetime) \
  X(libkvit_log_write_ex) \
  X(libkvit_log_write) \
  X(libkvit_show_properties)
// clang-format on

KvitLib::KvitLib(const std::wstring& path) {
  std::cout << "doLoadLibrary - " << str(path) << std::endl;
  doLoadLibrary(path);
  std::cout << "loadMethods" << std::endl;
  loadMethods();
}

void KvitLib::loadMethods() {
  // The first missing guaranteed function is the one reported; the table then stays empty.
#define KVIT_REQUIRE(name)                                                        \
  static_assert(sizeof(functions_.name) != 0, "a guaranteed function is a slot"); \
  if (symbol(#name) == nullptr) throw std::runtime_error("method " #name "() not found");
  KVIT_GUARANTEED(KVIT_REQUIRE)
#undef KVIT_REQUIRE

#define KVIT_RESOLVE(result, name, parameters, arguments) \
  functions_.name = reinterpret_cast<decltype(functions_.name)>(symbol(#name));
  LIBKVIT_FOR_EACH_BOUND_FUNCTION(KVIT_RESOLVE)
#undef KVIT_RESOLVE
}

std::wstring detail::folder_of(const std::wstring& path, wchar_t separator) {
  return path.substr(0, path.rfind(separator));
}

#if !defined(_WIN32)

void KvitLib::doLoadLibrary(const std::wstring& path) {
  // Every symbol is resolved now: a library with an unresolved one fails here with the loader's
  // text instead of ending the host at its first call. The empty path is the global scope.
  const std::string name = str(path);
  module_ = ::dlopen(path.empty() ? nullptr : name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error(why != nullptr ? why : "cannot load " + name);
  }
}

void* KvitLib::symbol(const char* name) const { return ::dlsym(module_, name); }

std::wstring currentExecutablePath() {
  char buffer[4096] = {};
  if (::readlink("/proc/self/exe", buffer, sizeof buffer - 1) < 0) buffer[0] = 0;
  return detail::folder_of(wstr(buffer), L'/');
}

#else

void KvitLib::doLoadLibrary(const std::wstring& path) {
  const std::wstring found = path.empty() ? lookupEmptyPath() : loadLibraryFrom(path);
  module_ = ::LoadLibraryW(found.c_str());
  if (module_ == nullptr) throw std::runtime_error(missingLibraryMessage(coreLibraryName()));
}

void* KvitLib::symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_), name));
}

std::wstring moduleFileName(void* module) {
  // A long path (\\?\ form, up to 32767 units) fits in the last size tried.
  for (DWORD size = 260; size <= 65536; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD got = ::GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), size);
    if (got == 0) return {};
    if (got < size) {
      buffer.resize(got);
      return buffer;
    }
  }
  return {};
}

std::wstring currentExecutablePath() { return detail::folder_of(moduleFileName(nullptr), L'\\'); }

#endif

}  // namespace Protocol::Kvit
