#pragma once

// The fake core's control functions, reached in the module that a test (or the code under test)
// loaded from `path`: opening the same path again gives the same module.

#include <dlfcn.h>

#include <string>
#include <vector>

#include "fake_core/fake_core.h"

namespace ts::fake_core {

class control {
 public:
  explicit control(const std::string& path) : module_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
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
  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(module_ != nullptr ? ::dlsym(module_, name) : nullptr);
  }

  void* module_;
};

}  // namespace ts::fake_core
