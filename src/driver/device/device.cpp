#include "device/device.h"

#include "device/device_factory.h"
#include "logger/logger_base.h"

namespace ts::driver {

device::device(std::string uid, caf::actor manager, caf_system_base& system, logger::logger_base& logger,
               timeouts_base& timeouts, standard_path_base& paths)
    : uid_(std::move(uid)),
      log_prefix_(QStringLiteral("[%1][device]").arg(QString::fromStdString(uid_))),
      manager_(std::move(manager)),
      system_(system),
      logger_(logger),
      timeouts_(timeouts),
      paths_(paths) {}

bool device::is_opened() {
  reset_error();
  logger_.write(QStringLiteral("%1 is_opened(): %2").arg(log_prefix_, opened_ ? "true" : "false"), 0);
  return opened_;
}

int device::open() {
  logger_.write(QStringLiteral("%1 open()").arg(log_prefix_), 0);
  return not_supported();
}

int device::close() {
  logger_.write(QStringLiteral("%1 close()").arg(log_prefix_), 0);
  return not_supported();
}

int device::error_code() const { return error_code_ != 0 ? error_code_ : error::to_int(error_); }

QString device::error_description() const {
  return error_description_.isEmpty() ? error::description(error_) : error_description_;
}

void device::reset_error() {
  error_ = error::ok;
  error_code_ = 0;
  error_description_.clear();
}

void device::set_error(error::value code, const QString& description) {
  error_ = code;
  error_code_ = 0;
  error_description_ = description;
}

int device::not_supported() {
  reset_error();
  set_error(error::not_supported);
  logger_.write(QStringLiteral("%1 result: -1").arg(log_prefix_), 0);
  return -1;
}

device_factory get_device_factory_component(caf_system_base& system, logger::logger_base& logger,
                                            timeouts_base& timeouts, standard_path_base& paths) {
  return [&system, &logger, &timeouts, &paths](const std::string& uid,
                                               const caf::actor& manager) -> std::unique_ptr<device_base> {
    return std::make_unique<device>(uid, manager, system, logger, timeouts, paths);
  };
}

}  // namespace ts::driver
