#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace ts::driver::params {

// A parameter value of one of six kinds. Any value converts to any kind and
// no conversion fails: where a kind has no natural reading the conversion
// gives a fixed fallback (a text that is no number reads as 0, for example).
// The values never change after construction.
class param {
 public:
  virtual ~param() = default;

  // The conversions, in this order.
  virtual std::uint64_t to_int() const = 0;
  virtual bool to_bool() const = 0;
  virtual double to_double() const = 0;
  virtual QString to_string() const = 0;
  virtual std::int64_t to_int64() const = 0;
  virtual std::vector<std::uint8_t> to_bytearray() const = 0;

 protected:
  param() = default;
  param(const param&) = default;
  param& operator=(const param&) = default;
};

}  // namespace ts::driver::params
