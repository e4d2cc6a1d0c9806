// The register's tax of a sum at each rate, in whole kopecks with halves away from zero, at the
// smallest sums and at the largest a position holds.
#include "kkt_emulator/model/vat.h"

#include <gtest/gtest.h>

namespace {

TEST(emulator_vat, the_tax_of_a_sum_is_s_r_over_100_plus_r_with_halves_away_from_zero) {
  const struct {
    std::uint8_t code;
    std::uint64_t sum;
    std::uint64_t tax;
  } cases[] = {
      {1, 2, 0},  // 0.33 of a kopeck
      {1, 3, 1},  // half a kopeck
      {3, 9, 2},  // 1.5
      {1, 12000, 2000},
      {2, 11000, 1000},
      {4, 16, 1},                                   // 1.45
      {2, 17, 2},                                   // 1.55
      {1, 99'999'999'999'999, 16'666'666'666'667},  // the largest sum, ...666.5
      {4, 99'999'999'999'999, 9'090'909'090'909},
      {5, 12345, 0},
      {6, 12345, 0},
      {0, 12345, 0},  // the department's rate: no table of rates here
      {7, 12345, 0},  // no such code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.sum));
    EXPECT_EQ(ts::kkt_emulator::tax_of(c.code, c.sum), c.tax);
  }
}

}  // namespace
