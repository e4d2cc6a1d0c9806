/*
 * Keeps a text as it was given and reads it as the other kinds on demand; a text that does not
 * parse as a number reads as 0 or false.
 */
#include "params/param_string.h"

#include <cmath>

namespace ts::driver::params {

param_string::param_string(const QString& value) : value_(value) {}

std::uint64_t param_string::to_int() const {
  bool ok = false;
  const qulonglong value = value_.toULongLong(&ok, 10);
  return ok ? value : 0;
}

// Only a non-zero number is true: "1" and "-1" read true, "0" and "true" read false.
bool param_string::to_bool() const {
  bool ok = false;
  const int value = value_.toInt(&ok, 10);
  return ok && value != 0;
}

double param_string::to_double() const {
  // A decimal number only: Qt would also read "nan" and "inf".
  bool ok = false;
  const double value = value_.toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

QString param_string::to_string() const { return value_; }

std::int64_t param_string::to_int64() const { return static_cast<std::int64_t>(to_int()); }

std::vector<std::uint8_t> param_string::to_bytearray() const { return {}; }

}  // namespace ts::driver::params
