#pragma once

// A driver library loaded the way a host loads it: dlopen, then each function by its name.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "libkvit.h"
#include "recording/recording_api.h"
#include "support/temp_dir.h"

namespace ts::test {

class loaded_driver {
 public:
  explicit loaded_driver(const char* path) : library_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (library_ == nullptr) ADD_FAILURE() << "cannot load " << path << ": " << ::dlerror();
  }
  // The driver is never unloaded (its own data outlives any host's dlclose).

  bool loaded() const { return library_ != nullptr; }
  void* address(const char* name) const { return library_ ? ::dlsym(library_, name) : nullptr; }

  template <typename Function>
  Function function(const char* name) const {
    void* symbol = address(name);
    if (symbol == nullptr) ADD_FAILURE() << name << " is not exported";
    return reinterpret_cast<Function>(symbol);
  }

 private:
  void* library_;
};

// The function of that name, typed by the public header's declaration.
#define KVIT(driver, name) (driver).function<decltype(&::name)>(#name)

// The settings and the log of the driver live in a configuration folder of their own; the
// driver reads the folder's place once per process, before the first handle.
class driver_folder {
 public:
  driver_folder() { ::setenv("XDG_CONFIG_HOME", config_.str().c_str(), 1); }
  std::filesystem::path settings_dir() const { return config_.path() / "Lirak"; }
  std::string log() const { return read_file(settings_dir() / "logs" / "tessel_driver.log"); }
  // The log is written by a thread of its own: a record shows a moment after its call returned.
  bool log_has(const std::string& text) const {
    for (int i = 0; i < 300; ++i) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  temp_dir config_;
};

// The test driver with its recording devices, and the recording's own functions.
class recording_driver : public loaded_driver {
 public:
  recording_driver() : loaded_driver(TS_RECORDING_DRIVER) {}

  void reset() { function<decltype(&recording_reset)>("recording_reset")(); }
  void script_int(int value) { function<decltype(&recording_script_int)>("recording_script_int")(value); }
  void script_double(double value) { function<decltype(&recording_script_double)>("recording_script_double")(value); }
  void script_bool(bool value) { function<decltype(&recording_script_bool)>("recording_script_bool")(value); }
  void script_text(const std::string& utf8) {
    function<decltype(&recording_script_text)>("recording_script_text")(utf8.c_str());
  }
  void script_bytes(const std::string& bytes) {
    function<decltype(&recording_script_bytes)>("recording_script_bytes")(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  void script_seconds(long long seconds) {
    function<decltype(&recording_script_seconds)>("recording_script_seconds")(seconds);
  }
  // The calls recorded since the last reset, one line each.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    const int n = function<decltype(&recording_call_count)>("recording_call_count")();
    for (int i = 0; i < n; ++i) out.emplace_back(function<decltype(&recording_call)>("recording_call")(i));
    return out;
  }
};

// A test with one device of the test driver, its recording cleared.
class with_recording_device : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.loaded());
    ASSERT_EQ(KVIT(driver, libkvit_create)(&handle), 0);
    ASSERT_NE(handle, nullptr);
    driver.reset();
  }
  void TearDown() override {
    if (handle != nullptr) KVIT(driver, libkvit_destroy)(&handle);
  }

  driver_folder folder;
  recording_driver driver;
  libkvit_handle handle = nullptr;
};

}  // namespace ts::test
