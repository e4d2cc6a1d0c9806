#pragma once

#include <string>

namespace ts::codec {

// The shortest significant decimal digits that read back (round to nearest)
// as the same double, found with the Steele and White stopping rule: the
// rounding interval's ends never count as inside it, so 1e23 gives sixteen 9s
// where the shortest-round-trip formatting of std::to_chars gives "1". This is
// mode 1 of David Gay's dtoa.
//
// The value is 0.d1d2...dn x 10^decimal_point; the digits carry no sign and no
// trailing zeros. Zero gives "0" with point 1; infinities give "Infinity" and
// NaN "NaN", both with point 9999. `sign` is 1 when the sign bit is set
// (negative zero included), else 0.
std::string double_to_digits(double value, int& decimal_point, int& sign);

}  // namespace ts::codec
