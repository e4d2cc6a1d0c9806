#pragma once

#include <cstdint>

namespace ts::codec {

// A register amount or quantity as a whole number of its units: value x factor
// (100 for kopecks, 1000 for thousandths; a power of ten), rounded to the
// nearest integer with halves away from zero. The value is taken as its
// decimal text reads (the shortest digits that give the double back), so 1.15
// is 115 kopecks and 1.005 is 101, never the 100.499... that the product of
// two doubles gives. False for NaN, infinities, negative values, a factor
// that is no power of ten and results beyond 64 bits: such a number must be
// refused, not sent cut.
[[nodiscard]] bool scale_and_round(double value, std::uint32_t factor, std::uint64_t& result);

// The sum of a position, in kopecks, from its price in kopecks and its
// quantity in thousandths as the register gets them: price x quantity / 1000
// in integers, halves away from zero, as the register computes it. False when
// the sum is beyond 64 bits.
[[nodiscard]] bool price_times_quantity(std::uint64_t price, std::uint64_t quantity, std::uint64_t& sum);

}  // namespace ts::codec
