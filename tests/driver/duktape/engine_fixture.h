#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "duktape/engine.h"
#include "recording/recording_api.h"
#include "recording/recording_device.h"
#include "support/recording_logger.h"
#include "support/temp_dir.h"

namespace ts::test {

// One engine over a recording device, with a scripts folder of its own.
class engine_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<driver::engine>(device_, log_);
    recording_reset();  // what building the heap asked is not the test's business
  }

  driver::engine& engine() { return *engine_; }

  // A driver script; the traces on standard output are dropped.
  driver::script_result run(const std::string& code, const std::string& params = "") {
    ::testing::internal::CaptureStdout();
    driver::script_result r = engine().exec_driver_script(code, params);
    out_ = ::testing::internal::GetCapturedStdout();
    return r;
  }
  driver::script_result task(const std::string& text, const std::string& path = "") {
    ::testing::internal::CaptureStdout();
    driver::script_result r = engine().process_json(text, path);
    out_ = ::testing::internal::GetCapturedStdout();
    return r;
  }
  driver::script_result validate(const std::string& text, const std::string& path = "") {
    ::testing::internal::CaptureStdout();
    driver::script_result r = engine().validate_json(text, path);
    out_ = ::testing::internal::GetCapturedStdout();
    return r;
  }
  // The value of a driver-script expression as JSON text.
  std::string json_of(const std::string& expression) { return run("return Kvit.ok(" + expression + ");").result; }

  // A driver script on the heap of another device.
  static driver::script_result run_elsewhere(const std::string& code) {
    recording_device other_device("2");
    recording_logger other_log;
    driver::engine other(other_device, other_log);
    ::testing::internal::CaptureStdout();
    driver::script_result r = other.exec_driver_script(code, "");
    ::testing::internal::GetCapturedStdout();
    return r;
  }

  // The operations the device saw since the last reset, one line each ("beep()").
  static std::vector<std::string> calls() {
    std::vector<std::string> lines;
    for (int i = 0; i < recording_call_count(); ++i) lines.push_back(recording_call(i));
    return lines;
  }

  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = scripts_.path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string folder() const { return scripts_.str(); }
  // Standard output of the last run.
  const std::string& out() const { return out_; }

  recording_device device_{"1"};
  recording_logger log_;
  temp_dir scripts_;
  std::unique_ptr<driver::engine> engine_;
  std::string out_;
};

}  // namespace ts::test
