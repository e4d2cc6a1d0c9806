// Receipts: opening one, the fiscal tags written for it and its positions (E8), positions in
// both layouts (E7 in one request; EA, E8 tags, 62 51 marking and EB in pieces), receipt tax,
// payments, the total's rounding, closing (a fiscal document with the receipt's VAT by rate,
// model/vat.h) and cancelling. Each step is refused with the register's error byte when the
// receipt, the shift or the arithmetic do not allow it. A correction under FFD 1.05 takes no
// items: its payments make its total, and it settles an income or an expense only (no return);
// a correction of any FFD closes only with its type (1173). Under FFD 1.2 a marked position
// takes only a code the FN checked and kept as accepted, and a closed receipt uses its codes up;
// an FN of FFD 1.05 or 1.1 refuses the tags of FFD 1.2 and a checked code, which it has no place
// for. A position sent without its payment method (1214) or subject (1212) is given the
// register's defaults: the FN signs no position without them.
#include <algorithm>
#include <optional>

#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/marking.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/tag_formats.h"
#include "kkt_emulator/model/vat.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

// The marking block in [from, to): the type's source (01: the register reads it from the code,
// 00: the next byte), the code type, processing mode, status, online result, the code's length
// (u16 LE) and the code. The FN keeps the code alone, the rest in tags of their own.
std::optional<position_mark> read_marking_block(const bytes& request, std::size_t from, std::size_t to) {
  constexpr std::size_t head = 7;
  if (to < from + head || request[from] > 1) return std::nullopt;
  const std::size_t length = read_le(request, from + 5, 2);
  if (length == 0 || to - from != head + length) return std::nullopt;
  position_mark mark;
  mark.code.assign(request.begin() + static_cast<std::ptrdiff_t>(from + head),
                   request.begin() + static_cast<std::ptrdiff_t>(to));
  mark.type = request[from] == 1 ? marking_code_type(mark.code) : request[from + 1];
  mark.mode = request[from + 2];
  mark.status = request[from + 3];
  mark.check_result = request[from + 4];
  return mark;
}

bool registered_under_1_05(const register_model& m) { return m.registrations.ffd() == ffd_1_05; }

std::uint8_t fn_ffd(const register_model& m) { return m.registrations.ffd_in_use(); }

// Whether the FN's FFD has a place for each of the tags.
bool fit_ffd(const register_model& m, const std::vector<tlv>& tags) {
  return fn_ffd(m) == ffd_1_2 ||
         std::none_of(tags.begin(), tags.end(), [](const tlv& t) { return ffd_1_2_tag(t.tag); });
}

bytes ffd_refusal() { return error_answer(err::extended, err::extended_code::ffd_version); }

// Under FFD 1.2 the FN sells a marked item only by a code it checked and that was accepted,
// once for each acceptance, and writes the check's result it kept; false for a code declined,
// cancelled or never checked.
bool take_kept_result(const register_model& m, position_mark& mark) {
  if (fn_ffd(m) != ffd_1_2) return true;
  const auto& positions = m.receipt.positions;
  const auto earlier =
      static_cast<std::size_t>(std::count_if(positions.begin(), positions.end(), [&](const receipt_position& p) {
        return p.mark && p.mark->code == mark.code;
      }));
  const accepted_code* kept = m.marking.kept_result(mark.code, earlier);
  if (kept == nullptr) return false;
  mark.check_result = kept->result;
  return true;
}

// Prints lines of the open receipt, unless it goes out in electronic form only, and keeps them
// for the receipt's document.
void print_receipt_lines(register_model& m, const std::vector<std::string>& lines) {
  receipt_state& r = m.receipt;
  r.printed.insert(r.printed.end(), lines.begin(), lines.end());
  if (!r.electronic) m.tape.print(lines);
}

std::string quantity_text(std::uint64_t thousandths) {
  std::string text = std::to_string(thousandths / 1000);
  if (thousandths % 1000 != 0) {
    std::string fraction = std::to_string(1000 + thousandths % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

bytes open_receipt(register_model& m, const bytes& request) {
  if (request.size() != 3) return error_answer(err::invalid_length);
  if (m.receipt.open) return error_answer(err::receipt_open);
  if (m.shift.phase(m.clock.now()) != shift_phase::open) return error_answer(err::shift_expired);
  const std::uint8_t type = request[2];
  if (!known_receipt_type(type)) return error_answer(err::invalid_receipt_type);
  // FFD 1.05 corrects an income (7) or an expense (9) only.
  if ((type == 8 || type == 10) && registered_under_1_05(m)) return error_answer(err::invalid_receipt_type);
  m.receipt = receipt_state{};
  m.receipt.open = true;
  m.receipt.type = type;
  m.receipt.electronic = (request[1] & 0x04) != 0;
  m.receipt.without_items = correction_receipt(type) && registered_under_1_05(m);
  m.receipt.tags = std::move(m.pending_tags);
  m.pending_tags.clear();
  // The register prints as it goes: the header now, each position as it is taken.
  print_receipt_lines(m,
                      {correction_receipt(type) ? "КАССОВЫЙ ЧЕК КОРРЕКЦИИ" : "КАССОВЫЙ ЧЕК", settlement_title(type)});
  return success_answer();
}

// Outside a document the cashier's tags are the login: 1021 names a new cashier, 1203 gives the
// INN of the cashier named. False for any other tag, which the next document takes.
bool log_in_cashier(std::vector<tlv>& cashier, tlv t) {
  if (t.tag == 1021) {
    cashier = {std::move(t)};
    return true;
  }
  if (t.tag != 1203) return false;
  cashier.erase(std::remove_if(cashier.begin(), cashier.end(), [](const tlv& c) { return c.tag == 1203; }),
                cashier.end());
  cashier.push_back(std::move(t));
  return true;
}

// E8 kind 01 00 TLVs: kind 01 for the document (or the position begun in pieces), 03 for the
// requisites of the closing receipt.
bytes write_tags(register_model& m, const bytes& request) {
  if (request.size() < 4 || (request[1] != 0x01 && request[1] != 0x03)) return error_answer(err::invalid_length);
  auto tags = parse_tlvs(request, 4);
  if (!tags || tags->empty()) return error_answer(err::invalid_data);
  receipt_state& r = m.receipt;
  std::vector<tlv>* into = &m.pending_tags;
  if (r.position_begun) {
    into = &r.pending_position_tags;
  } else if (r.open) {
    into = &r.tags;
  } else if (request[1] == 0x03) {
    return error_answer(err::receipt_closed);
  }
  // A tag longer than its format is refused, and the document or position it was written for
  // is given up with the tags written for it so far, as a refused registration drops its tags:
  // they are written anew. An open receipt keeps its own. A refused cashier is no login: no
  // document names the cashier before, so none names a wrong one.
  // A tag the FN's FFD has no place for is refused the same way.
  const bool fits = fit_ffd(m, *tags);
  if (!fits || !std::all_of(tags->begin(), tags->end(), [](const tlv& t) { return within_format(t); })) {
    if (into != &r.tags) into->clear();
    if (into == &m.pending_tags) m.cashier.clear();
    r.position_begun = false;
    return fits ? error_answer(err::invalid_data) : ffd_refusal();
  }
  for (tlv& t : *tags) {
    if (into == &m.pending_tags && log_in_cashier(m.cashier, t)) continue;
    into->push_back(std::move(t));
  }
  return success_answer();
}

// The register keeps a receipt's total in five BCD bytes (kopecks), the shift's sums of a
// receipt type in shift_sum_field: a position that would take either past them is refused.
constexpr std::uint64_t receipt_total_field = 9'999'999'999;

bool past_total_fields(const register_model& m, std::uint64_t sum) {
  std::uint64_t receipt = sum;
  for (const receipt_position& p : m.receipt.positions) receipt += p.sum;
  const std::uint64_t shift = m.receipt.type < receipt_type_count ? m.counters.receipt_sums[m.receipt.type] : 0;
  return receipt > receipt_total_field || shift > shift_sum_field || receipt > shift_sum_field - shift;
}

bytes take_position(register_model& m, receipt_position position) {
  if (m.receipt.without_items) return error_answer(err::invalid_mode);
  if (!fit_ffd(m, position.tags) || (position.mark && fn_ffd(m) != ffd_1_2)) return ffd_refusal();
  if (position.payment_method == 0) position.payment_method = default_payment_method;
  if (position.subject == 0) position.subject = default_subject;
  // Its name (1030) and its tags as the FN keeps them, each within its format.
  if (!within_format(position.to_tlv())) return error_answer(err::invalid_data);
  if (past_total_fields(m, position.sum)) return error_answer(err::fn_total_overflow);
  if (const std::uint8_t e = settle_position_tax(position)) return error_answer(e);
  if (position.mark && !take_kept_result(m, *position.mark)) {
    return error_answer(err::extended, err::extended_code::mark_not_checked);
  }
  std::vector<std::string> lines = {position.name, "  " + quantity_text(position.quantity) + " x " +
                                                       money_text(position.price) + " =" + money_text(position.sum)};
  // The position's discount or surcharge, as the till gave it for the receipt to show.
  if (position.discount_sum != 0)
    lines.push_back(std::string(position.discount ? "  СКИДКА =" : "  НАДБАВКА =") + money_text(position.discount_sum));
  if (position.mark) lines.push_back("  [М]");
  m.receipt.positions.push_back(std::move(position));
  print_receipt_lines(m, lines);
  return success_answer();
}

// E7 tags-length (u16 LE) marking-length (u16 LE) tags marking position.
bytes register_position(register_model& m, const bytes& request) {
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  if (request.size() < 5) return error_answer(err::invalid_length);
  const std::size_t tags_length = read_le(request, 1, 2);
  const std::size_t mark_length = read_le(request, 3, 2);
  const std::size_t tags_from = 5;
  const std::size_t mark_from = tags_from + tags_length;
  const std::size_t block_from = mark_from + mark_length;
  if (block_from > request.size()) return error_answer(err::invalid_length);
  auto tags = parse_tlvs(request, tags_from, mark_from);
  if (!tags) return error_answer(err::invalid_data);
  receipt_position position;
  if (mark_length != 0) {
    position.mark = read_marking_block(request, mark_from, block_from);
    if (!position.mark) return error_answer(err::invalid_data);
  }
  if (const std::uint8_t e = parse_position_block(request, block_from, position)) return error_answer(e);
  position.tags = std::move(*tags);
  return take_position(m, std::move(position));
}

// EA 00 01 00: a position begins; its tags and marking follow, then EB and the block.
bytes begin_position(register_model& m, const bytes& request) {
  if (request.size() != 4) return error_answer(err::invalid_length);
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  m.receipt.position_begun = true;
  m.receipt.pending_position_tags.clear();
  m.receipt.pending_mark.reset();
  return success_answer();
}

bytes position_marking(register_model& m, const bytes& request) {
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  if (!m.receipt.position_begun) return error_answer(err::invalid_mode);
  std::optional<position_mark> mark = read_marking_block(request, 2, request.size());
  if (!mark) return error_answer(err::invalid_data);
  m.receipt.pending_mark = std::move(mark);
  return success_answer();
}

bytes end_position(register_model& m, const bytes& request) {
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  receipt_position position;
  if (const std::uint8_t e = parse_position_block(request, 1, position)) {
    m.receipt.position_begun = false;
    return error_answer(e);
  }
  position.tags = std::move(m.receipt.pending_position_tags);
  position.mark = std::move(m.receipt.pending_mark);
  m.receipt.pending_position_tags.clear();
  m.receipt.pending_mark.reset();
  m.receipt.position_begun = false;
  return take_position(m, std::move(position));
}

// B8 00 00 tax-code BCD5.
bytes receipt_tax(register_model& m, const bytes& request) {
  if (request.size() != 9) return error_answer(err::invalid_length);
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  std::uint64_t sum = 0;
  if (request[3] > 6 || !bcd_to_number64(request, 4, 5, sum)) return error_answer(err::invalid_data);
  if (const std::uint8_t e = receipt_tax_error(m.receipt, request[3], sum)) return error_answer(e);
  m.receipt.taxes.emplace_back(request[3], sum);
  return success_answer();
}

// 99 00 BCD1(type + 1) BCD5 -> remainder BCD5, change BCD5.
bytes payment(register_model& m, const bytes& request) {
  if (request.size() != 8) return error_answer(err::invalid_length);
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  std::uint64_t type = 0;
  std::uint64_t sum = 0;
  if (!bcd_to_number64(request, 2, 1, type) || !bcd_to_number64(request, 3, 5, sum)) {
    return error_answer(err::invalid_data);
  }
  if (type < 1 || type > payment_type_count) return error_answer(err::invalid_payment_type);
  if (m.receipt.positions.empty() && !m.receipt.without_items) return error_answer(err::invalid_mode);
  // Only cash can give change.
  if (!m.receipt.without_items && type != 1 && sum > m.receipt.remainder()) return error_answer(err::noncash_too_much);
  m.receipt.payments.push_back({static_cast<std::uint8_t>(type - 1), sum});
  bytes data;
  append_bcd(data, m.receipt.remainder(), 5);
  append_bcd(data, m.receipt.change(), 5);
  return success_answer(data);
}

// 43 00 00 01 00 BCD5: a discount on the receipt that rounds its total.
bytes round_total(register_model& m, const bytes& request) {
  if (request.size() != 10) return error_answer(err::invalid_length);
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  std::uint64_t sum = 0;
  if (!bcd_to_number64(request, 5, 5, sum)) return error_answer(err::invalid_data);
  if (sum >= 100 || sum > m.receipt.total() || !m.receipt.payments.empty()) return error_answer(err::invalid_discount);
  m.receipt.rounding += sum;
  return success_answer();
}

// The receipt's VAT lines: the tax of each rate it has, its sums at 0 % and without VAT.
void append_vat_lines(std::vector<std::string>& lines, const receipt_vat& vat) {
  for (const std::uint8_t code : vat_codes_by_tag)
    if (vat.present[code])
      lines.push_back(std::string(rate_of(code).title) + " =" + money_text(tag_value(code, vat.totals[code])));
  if (vat.present[0]) lines.push_back(std::string(rate_of(0).title) + " =" + money_text(vat.totals[0].tax));
}

// The buyer a receipt names (1227, 1228, given alone or in 1256) and the buyer's telephone or
// e-mail address (1008), as the receipt prints them.
void append_buyer_lines(std::vector<std::string>& lines, const std::vector<tlv>& tags) {
  std::vector<tlv> buyer = tags;
  if (const tlv* block = find_tlv(tags, 1256)) {
    std::vector<tlv> members = block->children;
    if (members.empty())
      if (auto parsed = parse_tlvs(block->value)) members = std::move(*parsed);
    buyer.insert(buyer.end(), members.begin(), members.end());
  }
  if (const tlv* name = find_tlv(buyer, 1227)) lines.push_back("ПОКУПАТЕЛЬ " + printed_text(*name));
  if (const tlv* inn = find_tlv(buyer, 1228)) lines.push_back("ИНН ПОКУПАТЕЛЯ " + printed_text(*inn));
  if (const tlv* contact = find_tlv(tags, 1008)) {
    const std::string value = printed_text(*contact);
    lines.push_back((value.find('@') != std::string::npos ? "ЭЛ. АДРЕС ПОКУПАТЕЛЯ " : "ТЕЛЕФОН ПОКУПАТЕЛЯ ") + value);
  }
}

// 4A 00 BCD1(type + 1) 00 00 00 00 00: the receipt becomes a fiscal document.
bytes close_receipt(register_model& m, const bytes& request) {
  if (request.size() != 8) return error_answer(err::invalid_length);
  receipt_state& r = m.receipt;
  if (!r.open) return error_answer(err::receipt_closed);
  std::uint64_t type = 0;
  if (!bcd_to_number64(request, 2, 1, type) || type < 1 || type > payment_type_count) {
    return error_answer(err::invalid_payment_type);
  }
  if (r.positions.empty() && !r.without_items) return error_answer(err::invalid_mode);
  // The FN signs no correction without its type (tag 1173), in any FFD; the receipt stays open.
  if (correction_receipt(r.type) && find_tlv(r.tags, 1173) == nullptr) return error_answer(err::invalid_data);
  if (r.remainder() > 0) return error_answer(err::not_fully_paid);
  // Past the shift's 24 hours the FN signs no receipt, one opened before them included; the
  // receipt stays open for the till to cancel.
  if (m.shift.phase(m.clock.now()) == shift_phase::expired) return error_answer(err::shift_expired);
  // Past its validity, with its archive full or a document waiting for the OFD past 30 days the
  // FN signs nothing.
  if (const std::uint8_t refusal = fn_refusal(m); refusal != err::none && m.fn_state.state == fiscal_mode)
    return error_answer(refusal);
  const std::uint64_t cash_net = r.cash_paid() - std::min(r.cash_paid(), r.change());
  if (r.pays_out() && cash_net > m.counters.cash) return error_answer(err::no_cash);

  // The header and the positions are on the paper already; the rest prints now.
  std::vector<std::string> lines = r.printed;
  const std::size_t printed = lines.size();
  std::vector<tlv> tags = r.tags;
  tags.push_back(number_tlv(1054, settlement_sign(r.type)));
  for (const receipt_position& p : r.positions) tags.push_back(p.to_tlv());
  lines.push_back("ИТОГ =" + money_text(r.total()));
  tags.push_back(number_tlv(1020, r.total()));
  // The FN keeps one sum per kind of payment, and the cash after the change is given back: the
  // payment tags add up to the total. The tape shows each payment as it was made.
  std::vector<receipt_payment> kept;
  for (const receipt_payment& p : r.payments) {
    lines.push_back(payment_name(m, p.type) + " =" + money_text(p.sum));
    const auto same =
        std::find_if(kept.begin(), kept.end(), [&](const receipt_payment& k) { return k.type == p.type; });
    if (same == kept.end())
      kept.push_back(p);
    else
      same->sum += p.sum;
  }
  for (receipt_payment& k : kept) {
    if (k.type == 0) k.sum = cash_net;
    tags.push_back(number_tlv(payment_tag(k.type), k.sum));
  }
  const receipt_vat vat = vat_of(r);
  const std::vector<tlv> vat_tags = vat.tags();
  tags.insert(tags.end(), vat_tags.begin(), vat_tags.end());
  append_vat_lines(lines, vat);
  if (r.change() > 0) lines.push_back("СДАЧА =" + money_text(r.change()));
  append_buyer_lines(lines, r.tags);
  m.shift.receipts += 1;
  lines.push_back("СМЕНА " + std::to_string(m.shift.number) + " ЧЕК " + std::to_string(m.shift.receipts));
  tags.push_back(number_tlv(1038, m.shift.number));
  tags.push_back(number_tlv(1042, m.shift.receipts));

  // The shift's counters and the FN's own (of a receipt it signs), each by register payment type.
  for (register_counters* counters : {&m.counters, &m.fn_totals}) {
    if (counters == &m.fn_totals && m.fn_state.state != fiscal_mode) continue;
    register_counters& c = *counters;
    if (r.type < receipt_type_count) {
      c.receipt_sums[r.type] += r.total();
      c.receipt_counts[r.type] += 1;
      for (const receipt_payment& k : kept)
        if (k.type < payment_type_count) c.payment_sums[r.type][k.type] += k.sum;
    }
    count_vat(c, r.type, vat);
  }
  if (r.pays_out()) {
    m.counters.cash -= cash_net;
  } else {
    m.counters.cash += cash_net;
  }
  const bool on_paper = !r.electronic;
  const std::uint8_t kind =
      correction_receipt(r.type) ? fn_document_type::correction_receipt : fn_document_type::receipt;
  // The codes sold leave the FN's table of accepted ones.
  for (const receipt_position& p : r.positions)
    if (p.mark) m.marking.sold(p.mark->code);
  m.receipt = receipt_state{};
  const fn_document& d = sign_document(m, kind, std::move(tags), std::move(lines));
  if (on_paper)
    m.tape.print(std::vector<std::string>(d.text.begin() + static_cast<std::ptrdiff_t>(printed), d.text.end()));
  return document_answer(m, d.text, false);
}

bytes cancel_receipt(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  if (!m.receipt.open) return error_answer(err::receipt_closed);
  m.counters.cancelled_count += 1;
  m.counters.cancelled_sum += m.receipt.total();
  if (m.receipt.type < receipt_type_count) {
    m.counters.cancelled_counts[m.receipt.type] += 1;
    m.counters.cancelled_sums[m.receipt.type] += m.receipt.total();
  }
  const bool on_paper = !m.receipt.electronic;
  m.receipt = receipt_state{};
  if (on_paper) m.tape.print("ЧЕК АННУЛИРОВАН");
  return success_answer();
}

}  // namespace

void add_receipt_commands(command_table& table) {
  table.add({0x92}, open_receipt);
  table.add({0xE8}, write_tags);
  table.add({0xE7}, register_position);
  table.add({0xEA}, begin_position);
  table.add({0x62, 0x51}, position_marking);
  table.add({0xEB}, end_position);
  table.add({0xB8, 0x00, 0x00}, receipt_tax);
  table.add({0x99, 0x00}, payment);
  table.add({0x43, 0x00, 0x00, 0x01, 0x00}, round_total);
  table.add({0x4A, 0x00}, close_receipt);
  table.add({0x59}, cancel_receipt);
}

}  // namespace ts::kkt_emulator
