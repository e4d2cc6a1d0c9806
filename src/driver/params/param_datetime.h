#pragma once

#include "params/param.h"

namespace ts::driver::params {

// Seconds since 1970-01-01 00:00:00 UTC. Converts like param_int but for its
// text, which is the UTC date-time "yyyy.MM.dd hh:mm:ss".
class param_datetime final : public param {
 public:
  explicit param_datetime(std::int64_t value);

  std::uint64_t to_int() const override;
  bool to_bool() const override;
  double to_double() const override;
  QString to_string() const override;
  std::int64_t to_int64() const override;
  std::vector<std::uint8_t> to_bytearray() const override;

 private:
  std::int64_t value_;
};

}  // namespace ts::driver::params
