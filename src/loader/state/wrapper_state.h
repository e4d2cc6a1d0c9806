#pragma once

// The loader's one state: where it lives, which core driver its settings name, and the binder
// of that core driver once it is loaded.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binder/kvit_lib.h"

namespace kvit10 {

class wrapper_state {
 public:
  // The text libkvit_get_version_string answers while no core driver is loaded.
  static constexpr const char* version_fallback = "0.0.0.1";

  // The binder to call through, after the lazy load when one is due; null while no core
  // driver is loaded. The binder stays valid for a call in flight even after a forgetting.
  const Protocol::Kvit::KvitLib* get_lib();
  bool is_loaded() { return get_lib() != nullptr; }
  // The next call loads again, reading the settings anew. The binder dropped is not released.
  void forget_library();

  // Hooks each forwarded call passes its name and handle to; they keep nothing.
  static void trace(const char*) {}
  static void trace_handle(const void*) {}

 private:
  // The three load steps, under mutex_.
  void load();
  std::string find_wrapper_path() const;
  bool read_settings_file();
  // The file the settings' path stands for: relative to the loader's folder, or the lookup of
  // the core driver for an empty path.
  std::wstring core_path() const;

  // Whether a library just bound leads back to this loader or to a loader that bound nothing.
  bool leads_to_no_core(const Protocol::Kvit::KvitLib& lib);

  std::mutex mutex_;
  // The thread running the load, while it asks the library it bound for its version: a call
  // that reaches this loader on that thread came round a chain of loaders.
  std::atomic<std::thread::id> loading_thread_{};
  bool load_due_ = true;
  std::string wrapper_path_;   // the loader's folder, UTF-8
  std::wstring library_path_;  // as the settings give it; "<no-lib>" without settings
  const Protocol::Kvit::KvitLib* lib_ = nullptr;
  // Every binder made: forgotten ones are kept, so no call in flight loses its table.
  std::vector<std::unique_ptr<Protocol::Kvit::KvitLib>> binders_;
};

// The process's one state, created on first use and never destroyed: a call may still come in
// while the process ends.
wrapper_state& get_wrapper_state();

}  // namespace kvit10
