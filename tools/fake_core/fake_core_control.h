#pragma once

// The fake core's control functions, reached in the module that a test (or the code under test)
// loaded from `path`: opening the same path again gives the same module.

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>
#include <vector>

#include "fake_core/fake_core.h"

namespace ts::fake_core {

class control {
 public:
#if defined(_WIN32)
  // A module of that name already in the process is the one reached (the path may name a copy
  // the code under test loaded); otherwise the path is loaded.
  explicit control(const std::string& path) : module_(open(path)) {}
#else
  explicit control(const std::string& path) : module_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
#endif
  // The module stays loaded: the code under test may still call into it.

  bool loaded() const { return module_ != nullptr; }
  void reset() const {
    if (loaded()) function<decltype(&fake_core_reset)>("fake_core_reset")();
  }
  bool script(const std::string& line) const {
    return loaded() && function<decltype(&fake_core_script)>("fake_core_script")(line.c_str()) == 0;
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    if (!loaded()) return lines;
    const auto call = function<decltype(&fake_core_call)>("fake_core_call");
    for (int i = 0; const char* line = call(i); ++i) lines.emplace_back(line);
    return lines;
  }
  // The calls of one function, in their order.
  std::vector<std::string> calls(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& line : calls())
      if (line.compare(0, name.size() + 1, name + "(") == 0) lines.push_back(line);
    return lines;
  }

 private:
#if defined(_WIN32)
  static void* open(const std::string& path) {
    if (HMODULE loaded = ::GetModuleHandleA(path.c_str())) return loaded;
    return ::LoadLibraryA(path.c_str());
  }
  template <typename Function>
  Function function(const char* name) const {
    return module_ != nullptr ? reinterpret_cast<Function>(
                                    reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_), name)))
                              : nullptr;
  }
#else
  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(module_ != nullptr ? ::dlsym(module_, name) : nullptr);
  }
#endif

  void* module_;
};

}  // namespace ts::fake_core
