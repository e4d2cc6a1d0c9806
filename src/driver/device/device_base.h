#pragma once

#include <string>

#include <QString>

namespace ts::driver {

// One register as the exported interface sees it. A handle is the address of an object of
// this type; every exported operation calls one of these operations, on the driver thread.
class device_base {
 public:
  virtual ~device_base() = default;

  virtual std::string uid() const = 0;
  virtual bool is_opened() = 0;
  virtual bool is_occupied() const = 0;
  virtual bool service_mode() const = 0;

  virtual int open() = 0;
  virtual int close() = 0;

  virtual int error_code() const = 0;
  virtual QString error_description() const = 0;
  virtual void reset_error() = 0;
};

}  // namespace ts::driver
