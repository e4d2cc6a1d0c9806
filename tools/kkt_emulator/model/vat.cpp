#include "kkt_emulator/model/vat.h"

#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

// By tax code.
const std::array<vat_rate, tax_code_count> rates_by_code = {{
    {0, true, 0, "НАЛОГ ОТДЕЛА"},
    {20, true, 1102, "НДС 20%"},
    {10, true, 1103, "НДС 10%"},
    {20, true, 1106, "НДС 20/120"},
    {10, true, 1107, "НДС 10/110"},
    {0, false, 1104, "СУММА С НДС 0%"},
    {0, false, 1105, "СУММА БЕЗ НДС"},
}};

// The block's flag by which the caller leaves the position's tax to the register.
constexpr std::uint8_t own_tax_flag = 0x08;

}  // namespace

const vat_rate& rate_of(std::uint8_t code) {
  // A code past the table has no rate: no tax, no tag.
  static const vat_rate none{0, false, 0, ""};
  return code < rates_by_code.size() ? rates_by_code[code] : none;
}

std::uint64_t tax_of(std::uint8_t code, std::uint64_t sum) {
  const unsigned r = rate_of(code).percent;
  if (r == 0) return 0;
  // A sum holds at most fourteen digits: 2 × S × R stays far inside 64 bits.
  const std::uint64_t d = 100 + r;
  return (2 * sum * r + d) / (2 * d);
}

std::uint64_t tag_value(std::uint8_t code, const vat_total& total) {
  return rate_of(code).taxed ? total.tax : total.sum;
}

std::uint8_t settle_position_tax(receipt_position& position) {
  if ((position.flags & own_tax_flag) != 0 || position.tax_sum == 0) {
    position.tax_sum = tax_of(position.tax_code, position.sum);
    return register_error::none;
  }
  return rate_of(position.tax_code).taxed ? register_error::none : register_error::tax_sum_too_much;
}

std::uint8_t receipt_tax_error(const receipt_state& receipt, std::uint8_t code, std::uint64_t sum) {
  if (sum != 0 && !rate_of(code).taxed) return register_error::tax_sum_too_much;
  if (receipt.without_items) return register_error::none;
  std::uint64_t taxes = sum;
  for (const auto& [given_code, given] : receipt.taxes)
    if (given_code == code) taxes += given;
  std::uint64_t positions = 0;
  for (const receipt_position& p : receipt.positions)
    if (p.tax_code == code) positions += p.sum;
  return taxes > positions ? register_error::tax_sum_too_much : register_error::none;
}

std::vector<tlv> receipt_vat::tags() const {
  std::vector<tlv> out;
  for (const std::uint8_t code : vat_codes_by_tag)
    if (present[code]) out.push_back(number_tlv(rate_of(code).tag, tag_value(code, totals[code])));
  return out;
}

receipt_vat vat_of(const receipt_state& receipt) {
  receipt_vat vat;
  for (const receipt_position& p : receipt.positions) {
    if (p.tax_code >= tax_code_count) continue;
    vat.present[p.tax_code] = true;
    vat.totals[p.tax_code].sum += p.sum;
    vat.totals[p.tax_code].tax += p.tax_sum;
  }
  // A receipt tax stands for the tax of its rate, whatever the positions' taxes came to.
  std::array<bool, tax_code_count> given{};
  for (const auto& [code, sum] : receipt.taxes) {
    if (code >= tax_code_count) continue;
    if (!given[code]) vat.totals[code].tax = 0;
    given[code] = true;
    vat.present[code] = true;
    vat.totals[code].tax += sum;
  }
  return vat;
}

void count_vat(register_counters& counters, std::uint8_t receipt_type, const receipt_vat& vat) {
  if (receipt_type >= receipt_type_count) return;
  for (std::size_t code = 0; code < tax_code_count; ++code) {
    counters.vat[receipt_type][code].sum += vat.totals[code].sum;
    counters.vat[receipt_type][code].tax += vat.totals[code].tax;
  }
}

}  // namespace ts::kkt_emulator
