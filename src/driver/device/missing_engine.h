#pragma once

#include "device/engine_base.h"

namespace ts::driver {

// The engine of a driver built without task scripts: it tells a text that is no JSON from a
// task it cannot carry out, and carries out none. A task that is not JSON answers 501 with the
// parser's message; every other task and every driver script answers 11.
class missing_engine final : public engine_base {
 public:
  script_result process_json(const std::string& task, const std::string& scripts_path) override;
  script_result validate_json(const std::string& task, const std::string& scripts_path) override;
  script_result exec_driver_script(const std::string& code, const std::string& params,
                                   const std::string& unused) override;
};

}  // namespace ts::driver
