#pragma once

// An add-in object of this process over the fake core, for the tests that call its handlers
// directly.

#include <dlfcn.h>

#include "addin_fixture.h"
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

}  // namespace ts::test
