/*
 * Condenses the shift counters of one receipt type into settlement_totals, a pure read that leaves
 * the counters as they are; an unknown type gives all zeros.
 */
#include "kkt_emulator/model/shift_totals.h"

#include "kkt_emulator/model/vat.h"

namespace ts::kkt_emulator {

static_assert(vat_codes_by_tag.size() == std::tuple_size<decltype(settlement_totals::vat)>::value);

settlement_totals totals_of(const register_counters& counters, std::uint8_t receipt_type) {
  settlement_totals totals;
  if (receipt_type >= receipt_type_count) return totals;
  totals.receipts = counters.receipt_counts[receipt_type];
  totals.sum = counters.receipt_sums[receipt_type];
  // Payment types 4 to 9 all land in form 4, so the sums must be added, not assigned.
  for (std::uint8_t type = 0; type < payment_type_count; ++type)
    totals.payments[payment_form(type)] += counters.payment_sums[receipt_type][type];
  for (std::size_t i = 0; i < vat_codes_by_tag.size(); ++i) {
    const std::uint8_t code = vat_codes_by_tag[i];
    totals.vat[i] = tag_value(code, counters.vat[receipt_type][code]);
  }
  return totals;
}

}  // namespace ts::kkt_emulator
