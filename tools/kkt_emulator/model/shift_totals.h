#pragma once

// What the receipts of one receipt type came to in the shift, in the forms the FN counts them:
// how many, their sum, the sums by form of payment and by VAT rate. The FN's counters per
// receipt type, the shift's totals counters of its closing report (1194) and the printed X and
// Z reports are all read from here.

#include <array>
#include <cstdint>

#include "kkt_emulator/model/shift.h"

namespace ts::kkt_emulator {

// The FN's forms of payment: cash (1031), electronic (1081), prepayment (1215), credit (1216)
// and other (1217), which takes every further payment type of the register.
inline constexpr std::size_t payment_form_count = 5;
constexpr std::uint8_t payment_form(std::uint8_t payment_type) {
  return payment_type < payment_form_count - 1 ? payment_type : payment_form_count - 1;
}

// The receipt types of the four settlements (a sale, its return, a purchase, its return) in the
// FN's order of its counters, and those of their corrections.
inline constexpr std::array<std::uint8_t, 4> settlement_types = {1, 2, 4, 5};
inline constexpr std::array<std::uint8_t, 4> correction_types = {7, 8, 9, 10};

struct settlement_totals {
  std::uint32_t receipts = 0;
  std::uint64_t sum = 0;
  std::array<std::uint64_t, payment_form_count> payments{};
  // By the VAT rates in the order of their receipt tags (vat_codes_by_tag): the tax at a taxed
  // rate, the sum at 0 % and without VAT.
  std::array<std::uint64_t, 6> vat{};
};

settlement_totals totals_of(const register_counters& counters, std::uint8_t receipt_type);

}  // namespace ts::kkt_emulator
