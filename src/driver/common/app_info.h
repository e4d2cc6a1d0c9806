#pragma once

#include <memory>
#include <string>

namespace ts {

class app_info_base {
 public:
  virtual ~app_info_base() = default;
  virtual std::string organization_name() const = 0;  // UTF-8
  virtual std::string application_name() const = 0;   // UTF-8
};

}  // namespace ts

namespace ts::driver {

// The identity of the core driver: organisation "Lirak", application "tessel_driver".
// Constructing it also gives the process's Qt application these names.
class app_info final : public app_info_base {
 public:
  app_info();
  std::string organization_name() const override;
  std::string application_name() const override;

 private:
  std::string organization_;
  std::string application_;
};

std::unique_ptr<app_info_base> get_app_info_component();

}  // namespace ts::driver
