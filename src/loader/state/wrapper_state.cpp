#include "state/wrapper_state.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "binder/ini_file.h"
#include "state/core_loaded.h"
#include "text/conversions.h"

namespace kvit10 {

using Protocol::Kvit::KvitLib;

namespace {

#if defined(_WIN32)
constexpr char folder_separator = '\\';
#else
constexpr char folder_separator = '/';
#endif

#if defined(_WIN32)

// The module that holds `address`, or null.
HMODULE module_of(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

// A module whose functions are the loader's own would forward every call to itself.
bool binds_the_loader(const KvitLib& lib) {
  const HMODULE core = module_of(reinterpret_cast<const void*>(lib.functions().libkvit_create));
  return core != nullptr && core == module_of(reinterpret_cast<const void*>(&get_wrapper_state));
}

// The folder part of a path the system gave, as UTF-8.
std::string parent_folder(const wchar_t* path) {
  const std::string file = Protocol::Kvit::str(path);
  const std::size_t cut = file.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

#else

// The module that holds this code: the loader, under whatever file name it was loaded.
const void* own_module_base() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&get_wrapper_state), &info) == 0) return nullptr;
  return info.dli_fbase;
}

// A module whose functions are the loader's own would forward every call to itself.
bool binds_the_loader(const KvitLib& lib) {
  Dl_info info{};
  const auto create = reinterpret_cast<const void*>(lib.functions().libkvit_create);
  return ::dladdr(create, &info) != 0 && info.dli_fbase == own_module_base();
}

#endif

}  // namespace

wrapper_state& get_wrapper_state() {
  static wrapper_state* state = new wrapper_state;
  return *state;
}

bool core_loaded() { return get_wrapper_state().is_loaded(); }

const KvitLib* wrapper_state::get_lib() {
  // Back on the loading thread through the library being bound: answer as not loaded, before
  // the lock this thread already holds.
  if (loading_thread_.load() == std::this_thread::get_id()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (load_due_) load();
  return lib_;
}

void wrapper_state::forget_library() {
  std::lock_guard<std::mutex> lock(mutex_);
  library_path_.clear();
  lib_ = nullptr;
  load_due_ = true;
}

void wrapper_state::load() {
  load_due_ = false;
  wrapper_path_ = find_wrapper_path();
  if (!read_settings_file()) {
    library_path_ = L"<no-lib>";
    return;
  }
  try {
    auto lib = std::make_unique<KvitLib>(core_path());
    if (binds_the_loader(*lib) || leads_to_no_core(*lib)) return;
    lib_ = lib.get();
    binders_.push_back(std::move(lib));
  } catch (const std::exception&) {
    // Not loaded: every function answers its value for that, this call's included.
  }
}

bool wrapper_state::leads_to_no_core(const KvitLib& lib) {
  // A core driver answers its version at once, without a task; a loader answers it by binding
  // what its own settings name first. Two loaders naming each other would otherwise forward
  // every call round the pair for ever; a loader that bound nothing answers the fallback text.
  loading_thread_.store(std::this_thread::get_id());
  const char* version = lib.functions().libkvit_get_version_string();
  loading_thread_.store(std::thread::id{});
  if (version != nullptr && std::strcmp(version, version_fallback) != 0) return false;
  std::cout << "doLoadLibrary - not bound: a loader that binds no core driver, or whose settings lead back here"
            << std::endl;
  return true;
}

#if defined(_WIN32)

std::string wrapper_state::find_wrapper_path() const {
  // The loader by its own name; under another name the executable's folder holds the settings.
  // The file name is asked for in UTF-16: in the system's code page a folder named in letters
  // outside it comes back as question marks, and one inside it (Cyrillic on a Russian system)
  // would still be no UTF-8, so the settings beside the loader would never be found.
  // The whole name, however long the folder's path: a name cut short would name an ancestor
  // folder, whose kvit10.ini is not this loader's.
  const std::wstring file = Protocol::Kvit::moduleFileName(::GetModuleHandleA("kvit10.dll"));
  return parent_folder(file.c_str());
}

std::wstring wrapper_state::core_path() const {
  if (library_path_.empty()) return KvitLib::lookupEmptyPath();
  // A relative path is the loader's folder's, never the current folder's or the system's search.
  std::wstring path = library_path_;
  const bool absolute = path[0] == L'\\' || path[0] == L'/' || (path.size() > 1 && path[1] == L':');
  if (!absolute) path = Protocol::Kvit::wstr(wrapper_path_) + L'\\' + path;
  return KvitLib::loadLibraryFrom(path);
}

#else

std::string wrapper_state::find_wrapper_path() const {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&get_wrapper_state), &info) != 0 && info.dli_fname != nullptr &&
      *info.dli_fname != 0) {
    std::error_code ignored;
    const auto file = std::filesystem::absolute(info.dli_fname, ignored);
    if (!ignored) return file.parent_path().string();
  }
  return Protocol::Kvit::str(Protocol::Kvit::currentExecutablePath());
}

std::wstring wrapper_state::core_path() const {
  if (library_path_.empty()) return KvitLib::lookupEmptyPath();
  std::wstring path = library_path_;
  if (path.front() != L'/') path = Protocol::Kvit::wstr(wrapper_path_) + L'/' + path;
  return KvitLib::loadLibraryFrom(path);
}

#endif

bool wrapper_state::read_settings_file() {
  // No folder of its own: no settings, rather than a kvit10.ini at the root of the current drive.
  if (wrapper_path_.empty()) return false;
  const Protocol::Kvit::IniValue path =
      Protocol::Kvit::readIniValue(wrapper_path_ + folder_separator + "kvit10.ini", "General", "kvit10_path");
  if (!path.fileRead) return false;
  // A missing key is the empty path: the lookup of the core driver.
  library_path_ = Protocol::Kvit::wstr(path.value);
  return true;
}

}  // namespace kvit10
