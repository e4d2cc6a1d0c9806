#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "duktape/engine.h"
#include "libkvit.h"
#include "support/recording_logger.h"
#include "task_device.h"

namespace ts::test {

// The built-in task scripts on an engine over a scripted register that answers FFD 1.2 and
// otherwise succeeds with empty outputs.
class task_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Date-times are written with the host's offset: UTC here, so that answers are exact.
    setenv("TZ", "UTC", 1);
    tzset();
    engine_ = std::make_unique<driver::engine>(device_, log_);
    ffd(LIBKVIT_FFD_1_2);
  }

  driver::script_result task(const std::string& json) {
    device_.take_calls();
    ::testing::internal::CaptureStdout();
    driver::script_result r = engine_->process_json(json, "");
    ::testing::internal::GetCapturedStdout();
    return r;
  }
  driver::script_result validate(const std::string& json) {
    device_.take_calls();
    ::testing::internal::CaptureStdout();
    driver::script_result r = engine_->validate_json(json, "");
    ::testing::internal::GetCapturedStdout();
    return r;
  }

  // The FFD version of the register and its FN.
  void ffd(int version) {
    device_answer a;
    a.outputs[LIBKVIT_PARAM_FFD_VERSION] = param_value::of(std::int64_t{version});
    a.outputs[LIBKVIT_PARAM_DEVICE_FFD_VERSION] = param_value::of(std::int64_t{version});
    a.outputs[LIBKVIT_PARAM_FN_FFD_VERSION] = param_value::of(std::int64_t{version});
    device_.answer("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, a);
  }

  // The recorded calls of one operation, in order.
  std::vector<std::string> calls_of(const std::string& operation) const {
    std::vector<std::string> out;
    for (const std::string& line : device_.calls())
      if (line.rfind(operation + "(", 0) == 0) out.push_back(line);
    return out;
  }
  // The recorded operation names, in order.
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const std::string& line : device_.calls()) out.push_back(line.substr(0, line.find('(')));
    return out;
  }
  bool called(const std::string& operation) const { return !calls_of(operation).empty(); }

  task_device device_;
  recording_logger log_;
  std::unique_ptr<driver::engine> engine_;
};

}  // namespace ts::test
