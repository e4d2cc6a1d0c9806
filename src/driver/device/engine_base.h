#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/script_result.h"

namespace ts::logger {
class logger_base;
}

namespace ts::driver {

class device_base;

// The script engine of one device: carries out JSON tasks and driver scripts on the driver
// thread. Scripts call the owning device's operations directly, nested in the call that
// started them. Nothing an engine does throws; every failure is a script_result.
class engine_base {
 public:
  virtual ~engine_base() = default;

  // Runs the JSON task (UTF-8) with the task scripts of the folder (user files first).
  virtual script_result process_json(const std::string& task, const std::string& scripts_path) = 0;
  // Runs only the task's validation; error 0 when the task is valid.
  virtual script_result validate_json(const std::string& task, const std::string& scripts_path) = 0;
  // Runs driver-script code with its parameter text (a script expression, or empty).
  virtual script_result exec_driver_script(const std::string& code, const std::string& params) = 0;
};

// Builds the engine of a device; called once, from the device's constructor.
using engine_factory = std::function<std::unique_ptr<engine_base>(device_base& owner, logger::logger_base& logger)>;

// The engine the driver gives every device.
std::unique_ptr<engine_base> make_engine(device_base& owner, logger::logger_base& logger);

}  // namespace ts::driver
