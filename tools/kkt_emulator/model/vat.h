#pragma once

// VAT as the register keeps it: the rate of each of its tax codes, the tax of a sum at a rate
// in whole kopecks, a position's tax, and a receipt's sums by rate, which its FN keeps as the
// receipt's tags 1102 to 1107 and the shift's counters add up.

#include <array>
#include <cstdint>
#include <vector>

#include "kkt_emulator/model/receipt.h"
#include "kkt_emulator/model/shift.h"
#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

// A tax code of the register: 0 the department's rate, 1 VAT 20 %, 2 VAT 10 %, 3 VAT 20/120,
// 4 VAT 10/110, 5 VAT 0 %, 6 without VAT.
struct vat_rate {
  unsigned percent = 0;    // R of the tax S × R / (100 + R)
  bool taxed = false;      // a tax other than 0 can stand at it, which its tag then holds
  std::uint16_t tag = 0;   // the receipt's sum of the rate in the FN; 0: none
  const char* title = "";  // the rate's line on the tape
};
// The rate of a tax code below tax_code_count.
const vat_rate& rate_of(std::uint8_t code);

// The VAT rates in the order of their tags, 1102 to 1107.
inline constexpr std::array<std::uint8_t, 6> vat_codes_by_tag = {1, 2, 5, 6, 3, 4};

// The tax of a sum at the code's rate: S × R / (100 + R) kopecks, halves away from zero. 0 at a
// rate without VAT and at the department's, whose rate this register keeps no table of.
std::uint64_t tax_of(std::uint8_t code, std::uint64_t sum);

// What the code's FN tag holds of a rate's total: its tax, or its sum at 0 % and without VAT.
std::uint64_t tag_value(std::uint8_t code, const vat_total& total);

// Settles a position's tax (1200): the register's own, from its rate and its sum, when the
// caller gives none (flag 0x08, or a tax of 0, which is what the driver sends without one), else
// the caller's. Gives the register's error byte: a tax other than 0 at a rate without VAT is
// refused.
std::uint8_t settle_position_tax(receipt_position& position);

// Gives the register's error byte for a receipt tax (B8) it refuses, 0 when it takes it: a tax
// other than 0 at a rate without VAT, or taxes at one rate beyond the sum of the receipt's
// positions at it (a correction without items has no positions to hold them to).
std::uint8_t receipt_tax_error(const receipt_state& receipt, std::uint8_t code, std::uint64_t sum);

// A receipt's VAT by tax code: the rates it has (a position or a receipt tax at them), what
// their positions came to, and the tax, which a receipt tax of the rate stands for.
struct receipt_vat {
  std::array<bool, tax_code_count> present{};
  std::array<vat_total, tax_code_count> totals{};

  // The FN's tags of the receipt's sums by rate, one for each VAT rate the receipt has.
  std::vector<tlv> tags() const;
};
receipt_vat vat_of(const receipt_state& receipt);

// Adds a closed receipt's VAT to the shift's counters of its receipt type.
void count_vat(register_counters& counters, std::uint8_t receipt_type, const receipt_vat& vat);

}  // namespace ts::kkt_emulator
