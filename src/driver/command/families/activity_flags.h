#pragma once
// The register's activity flags, one row each: the tag or driver parameter that sets it, its
// bit in tag 1290 (the FFD 1.2 conditions of use), and where an FN registration document keeps
// it among its two flag bytes. A registration writes tag 1290 from this table, and the
// registration data and documents read back are split and gathered by it.
#include <array>
#include <cstdint>

#include "libkvit.h"

namespace ts::driver {

struct activity_flag {
  int source;         // a tag number, or a driver parameter id
  std::uint8_t bit;   // the bit's number in tag 1290
  int document_byte;  // the registration document's flag byte holding it: 0 or 1; -1 none
  std::uint8_t document_bit;

  constexpr std::uint32_t mask() const { return std::uint32_t{1} << bit; }
};

constexpr int no_document_byte = -1;

inline constexpr std::array<activity_flag, 13> activity_flags = {{
    {1221, 1, 1, 3},
    {1110, 2, 0, 4},
    {1108, 5, 0, 5},
    {1207, 6, 1, 0},
    {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, 8, 1, 4},
    {1109, 9, 0, 3},
    {1193, 10, 1, 1},
    {1126, 11, 1, 2},
    {LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, 12, 1, 5},
    {LIBKVIT_PARAM_INSURANCE_ACTIVITY, 13, 1, 6},
    {LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY, 14, no_document_byte, 0},
    {LIBKVIT_PARAM_CATERING_ACTIVITY, 15, no_document_byte, 0},
    {LIBKVIT_PARAM_WHOLESALE_ACTIVITY, 16, no_document_byte, 0},
}};

}  // namespace ts::driver
