#pragma once

#include <cstdint>

namespace ts::codec {

// A register amount or quantity as a whole number of its units: value x factor
// (100 for kopecks, 1000 for thousandths), rounded to the nearest integer with
// halves away from zero. False for NaN, infinities, negative values and
// results beyond 64 bits: such a number must be refused, not sent cut.
[[nodiscard]] bool scale_and_round(double value, std::uint32_t factor, std::uint64_t& result);

}  // namespace ts::codec
