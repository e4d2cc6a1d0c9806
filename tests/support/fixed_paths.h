#pragma once

#include <string>

#include "common/standard_path.h"

namespace ts::test {

// Settings and logs folders chosen by a test.
class fixed_paths final : public ts::standard_path_base {
 public:
  explicit fixed_paths(std::string settings_dir) : settings_(std::move(settings_dir)), logs_(settings_ + "/logs") {}
  std::string settings_dir() const override { return settings_; }
  std::string logs_dir() const override { return logs_; }

 private:
  std::string settings_;
  std::string logs_;
};

}  // namespace ts::test
