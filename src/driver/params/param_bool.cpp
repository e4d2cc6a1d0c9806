/*
 * Converts a flag to the other parameter kinds, as one or zero in each.
 */
#include "params/param_bool.h"

namespace ts::driver::params {

param_bool::param_bool(bool value) : value_(value) {}

std::uint64_t param_bool::to_int() const { return value_ ? 1 : 0; }

bool param_bool::to_bool() const { return value_; }

double param_bool::to_double() const { return value_ ? 1.0 : 0.0; }

QString param_bool::to_string() const { return value_ ? QStringLiteral("1") : QStringLiteral("0"); }

std::int64_t param_bool::to_int64() const { return value_ ? 1 : 0; }

// One byte in both cases, so false gives {0x00}, which param_bytearray::to_bool would read as
// true.
std::vector<std::uint8_t> param_bool::to_bytearray() const { return {static_cast<std::uint8_t>(value_ ? 1 : 0)}; }

}  // namespace ts::driver::params
