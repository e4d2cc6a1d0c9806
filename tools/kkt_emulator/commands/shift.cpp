// Shifts and cash: the key check of the marking module before a shift opens, opening and
// closing the shift (each a fiscal document), cash income and outcome.
#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/shift_totals.h"

namespace ts::kkt_emulator {

namespace {

// 0 on paper, 1 in electronic form only.
bool electronic_flag(const bytes& request, std::size_t at, std::uint8_t& error) {
  if (request.size() <= at || request[at] > 1) {
    error = register_error::invalid_data;
    return false;
  }
  return request[at] == 1;
}

bytes open_shift(register_model& m, const bytes& request) {
  if (request.size() != 2) return error_answer(register_error::invalid_length);
  std::uint8_t error = 0;
  const bool electronic = electronic_flag(request, 1, error);
  if (error != 0) return error_answer(error);
  if (m.receipt.open) return error_answer(register_error::receipt_open);
  if (m.shift.open) return error_answer(register_error::shift_open);
  // An FN whose archive is closed signs nothing more: with no shift, no receipt or cash either.
  if (m.registrations.archive_closed) return error_answer(register_error::invalid_mode);
  if (const std::uint8_t refusal = fn_refusal(m); refusal != register_error::none && m.fn_state.state == fiscal_mode)
    return error_answer(refusal);
  m.shift.number += 1;
  m.shift.open = true;
  m.shift.opened_at = m.clock.now();
  m.shift.receipts = 0;
  m.counters.new_shift();
  std::vector<tlv> tags = report_requisites(m);
  tags.push_back(number_tlv(1038, m.shift.number));
  std::vector<std::string> lines = {"ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"};
  append_lines(lines, requisite_lines(written_with(m, tags)));
  lines.push_back("СМЕНА " + std::to_string(m.shift.number));
  const fn_document& d = sign_document(m, fn_document_type::shift_open, std::move(tags), std::move(lines));
  return document_answer(m, d.text, !electronic);
}

// The documents of the shift the FN signed so far, the shift's opening report among them.
std::uint32_t shift_documents(const register_model& m) {
  std::uint32_t count = 0;
  for (const fn_document& d : m.fn.documents())
    if (d.shift == m.shift.number) ++count;
  return count;
}

bytes close_shift(register_model& m, const bytes& request) {
  if (request.size() != 2) return error_answer(register_error::invalid_length);
  std::uint8_t error = 0;
  const bool electronic = electronic_flag(request, 1, error);
  if (error != 0) return error_answer(error);
  if (m.receipt.open) return error_answer(register_error::receipt_open);
  if (!m.shift.open) return error_answer(register_error::invalid_mode);
  // The report counts itself among the shift's documents, not among those waiting for the OFD.
  const unsent_documents unsent = unsent_of(m);
  const std::uint32_t documents = shift_documents(m) + 1;
  std::vector<tlv> tags = report_requisites(m);
  for (tlv& t : std::vector<tlv>{number_tlv(1038, m.shift.number), number_tlv(1118, m.shift.receipts),
                                 number_tlv(1111, documents), number_tlv(1097, unsent.count)})
    tags.push_back(std::move(t));
  if (unsent.first != nullptr) tags.push_back(number_tlv(1098, static_cast<std::uint64_t>(unsent.first->time)));
  const std::optional<std::uint8_t> ffd = m.registrations.ffd();
  if (ffd && *ffd >= ffd_1_1) tags.push_back(totals_counters(1194, m.counters));
  std::vector<std::string> lines = {"ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"};
  append_lines(lines, requisite_lines(written_with(m, tags)));
  lines.push_back("СМЕНА " + std::to_string(m.shift.number));
  append_lines(lines, shift_totals_lines(m));
  lines.push_back("ФД ЗА СМЕНУ " + std::to_string(documents));
  append_lines(lines, unsent_lines(unsent));
  m.shift.open = false;
  const fn_document& d = sign_document(m, fn_document_type::shift_close, std::move(tags), std::move(lines));
  return document_answer(m, d.text, !electronic);
}

// 49/4F e BCD5: the sum of kopecks put in or taken out.
bytes move_cash(register_model& m, const bytes& request, bool income) {
  if (request.size() != 7) return error_answer(register_error::invalid_length);
  std::uint8_t error = 0;
  const bool electronic = electronic_flag(request, 1, error);
  if (error != 0) return error_answer(error);
  std::uint64_t sum = 0;
  if (!bcd_to_number64(request, 2, 5, sum)) return error_answer(register_error::invalid_data);
  if (m.receipt.open) return error_answer(register_error::receipt_open);
  if (m.shift.phase(m.clock.now()) != shift_phase::open) return error_answer(register_error::shift_expired);
  if (sum == 0) return error_answer(register_error::invalid_sum);
  register_counters& c = m.counters;
  if (income) {
    if (sum > shift_sum_field - c.cash_in_sum) return error_answer(register_error::fn_total_overflow);
    c.cash += sum;
    c.cash_in_sum += sum;
    c.cash_in_count += 1;
  } else {
    if (sum > c.cash) return error_answer(register_error::no_cash);
    if (sum > shift_sum_field - c.cash_out_sum) return error_answer(register_error::fn_total_overflow);
    c.cash -= sum;
    c.cash_out_sum += sum;
    c.cash_out_count += 1;
  }
  return document_answer(m,
                         {income ? "ВНЕСЕНИЕ" : "ВЫПЛАТА", "СУММА =" + money_text(sum),
                          "НАЛИЧНЫХ В КАССЕ =" + money_text(c.cash), date_time_text(m.clock.now())},
                         !electronic);
}

}  // namespace

void add_shift_and_cash_commands(command_table& table) {
  // Key check of the marking module: 00 asks, and the keys are always fine here; 01, 02 and
  // 03 x y report how the check ended.
  table.add({0x55, 0xD7}, [](register_model&, const bytes& request) {
    if (request.size() < 3) return error_answer(register_error::invalid_length);
    return request[2] == 0x00 ? success_answer({0x00}) : success_answer();
  });
  table.add({0x55, 0xD0}, [](register_model&, const bytes&) { return success_answer(); });
  table.add({0x55, 0xD1}, [](register_model&, const bytes&) { return success_answer({0x00}); });
  table.add({0x9A}, open_shift);
  table.add({0x5A}, close_shift);
  table.add({0x49}, [](register_model& m, const bytes& request) { return move_cash(m, request, true); });
  table.add({0x4F}, [](register_model& m, const bytes& request) { return move_cash(m, request, false); });
}

}  // namespace ts::kkt_emulator
