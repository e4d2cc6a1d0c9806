#pragma once

// An add-in object of this process over the fake core, for the tests that call its handlers
// directly.

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addin_fixture.h"
#include "codec/base64.h"
#include "object/lirak_tessel_dox.h"

namespace ts::test {

// An add-in object of this process with the fake core in the global scope.
class addin_object_over_fake_core : public ::testing::Test {
 protected:
  void SetUp() override {
    point_home_at_process_folder();
    log_start = log_size();
    ASSERT_NE(::dlopen(TS_FAKE_CORE, RTLD_NOW | RTLD_GLOBAL), nullptr) << ::dlerror();
    fake.reset();
  }
  std::vector<std::string> log() const { return log_lines_from(log_start); }
  // The fake core's record of the parameters set, after the handle's creation.
  std::vector<std::string> parameters_set() const {
    std::vector<std::string> lines;
    for (const std::string& line : fake.calls())
      if (line.rfind("libkvit_set_param", 0) == 0 || line.rfind("libkvit_operator_login", 0) == 0)
        lines.push_back(line);
    return lines;
  }

  ts::fake_core::control fake{TS_FAKE_CORE};
  std::uintmax_t log_start = 0;
  LirakTesselDOX object;
};

// The values the calls set for one parameter or tag, in their order, as the fake core shows
// them; the core writes its record in the process's locale, so a decimal comma reads as a point.
inline std::vector<std::string> values_set(const std::vector<std::string>& calls, int parameter) {
  std::vector<std::string> values;
  const std::string key = "(0x1001, " + std::to_string(parameter) + ", ";
  for (const std::string& line : calls) {
    const std::size_t at = line.find(key);
    if (line.rfind("libkvit_set_param", 0) != 0 || at == std::string::npos) continue;
    std::string value = line.substr(at + key.size(), line.size() - at - key.size() - 1);
    if (value.find('"') == std::string::npos) std::replace(value.begin(), value.end(), ',', '.');
    values.push_back(value);
  }
  return values;
}

// A parameter number as the fake core's record writes it.
inline std::string id(int parameter) { return std::to_string(parameter); }
// A text as the base64 the add-in's documents carry.
inline std::string b64(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace ts::test
