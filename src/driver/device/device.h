#pragma once

#include <string>

#include <QString>
#include <caf/actor.hpp>

#include "device/device_base.h"
#include "dictionary/error.h"

namespace ts {
class caf_system_base;
class timeouts_base;
class standard_path_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// One register. Operations that reach the register answer "not supported" until the command
// path to the register's actors exists.
class device final : public device_base {
 public:
  device(std::string uid, caf::actor manager, caf_system_base& system, logger::logger_base& logger,
         timeouts_base& timeouts, standard_path_base& paths);

  std::string uid() const override { return uid_; }
  bool is_opened() override;
  bool is_occupied() const override { return occupied_; }
  bool service_mode() const override { return service_mode_; }

  int open() override;
  int close() override;

  int error_code() const override;
  QString error_description() const override;
  void reset_error() override;

  // Clears the error state, stores error 11 and answers -1.
  int not_supported();

 private:
  void set_error(error::value code, const QString& description = QString());

  const std::string uid_;
  const QString log_prefix_;
  caf::actor manager_;
  caf_system_base& system_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  standard_path_base& paths_;
  bool opened_ = false;
  bool occupied_ = false;
  bool service_mode_ = false;
  error::value error_ = error::ok;
  int error_code_ = 0;
  QString error_description_;
};

}  // namespace ts::driver
