/*
 * Declares the parameter kind that holds a double.
 */
#pragma once

#include "params/param.h"

namespace ts::driver::params {

// An IEEE 754 double.
class param_double final : public param {
 public:
  explicit param_double(double value);

  std::uint64_t to_int() const override;
  bool to_bool() const override;
  double to_double() const override;
  // Keeps six significant digits, so 1234567.0 becomes "1.23457e+06" and the text may not restore
  // the value.
  QString to_string() const override;
  std::int64_t to_int64() const override;
  std::vector<std::uint8_t> to_bytearray() const override;

 private:
  double value_;
};

}  // namespace ts::driver::params
