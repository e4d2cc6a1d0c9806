#pragma once

// The run-time binder: binds a library that exports the libkvit_ interface, or the functions
// already in the process, into one table of function pointers.

#include <string>

#include "libkvit_functions.h"

namespace Protocol::Kvit {

// One slot per function of the interface but the platform-context initializer: the address of
// the bound module's function of that name, or null where the module lacks it.
struct KvitFunctions {
#define KVIT_SLOT(result, name, parameters, arguments) decltype(&::name) name = nullptr;
  LIBKVIT_FOR_EACH_BOUND_FUNCTION(KVIT_SLOT)
#undef KVIT_SLOT
};

class KvitLib {
 public:
  // Loads `path` (an empty path: the process's global symbol scope on Linux, the lookup of the
  // core driver on Windows) and fills the table. std::runtime_error when the library does not
  // load or lacks a function that every core driver has; the module stays loaded either way.
  explicit KvitLib(const std::wstring& path);
  KvitLib(const KvitLib&) = delete;
  KvitLib& operator=(const KvitLib&) = delete;

  const KvitFunctions& functions() const { return functions_; }
  // What the platform's loader returned; nothing ever unloads it.
  void* module() const { return module_; }

  // The lookup of the core driver ----------------------------------------------------------

  // The core driver's file name on this platform.
  static const char* coreLibraryName();
  // Loads `path` as a library or, when that fails, the core driver inside it as a folder (an
  // empty path: the core driver's bare name, resolved by the platform's search, never from the
  // current folder). Gives the path that loaded; std::runtime_error with missingLibraryMessage
  // when neither does.
  static std::wstring loadLibraryFrom(const std::wstring& path);
  // The empty path: the host program's folder, then always the install folder, whose result
  // wins (its failure fails the lookup even when the host folder held a core driver).
  static std::wstring lookupEmptyPath();
  // The core driver's install folder, or an empty text when none is recorded. Linux: the value
  // INSTALL_DIR of Tessel/Drivers/1.0/KKT.ini in the first folder of XDG_CONFIG_DIRS that holds
  // that file; Windows: the registry value of the same name.
  static std::wstring installFolder();
  static std::string missingLibraryMessage(const char* name);

 private:
  void doLoadLibrary(const std::wstring& path);
  void loadMethods();
  void* symbol(const char* name) const;

  KvitFunctions functions_;
  void* module_ = nullptr;
};

// The folder of the running program's executable, without a trailing separator.
std::wstring currentExecutablePath();

#if defined(_WIN32)
// The whole file name of a loaded module (null: the program), however long its path: the
// system cuts a name to the buffer it is given, so it is asked again with a larger one. Empty
// when the system gives none.
std::wstring moduleFileName(void* module);
#endif

namespace detail {
// `path` cut before its last `separator`; all of it when it has none.
std::wstring folder_of(const std::wstring& path, wchar_t separator);
}  // namespace detail

}  // namespace Protocol::Kvit
