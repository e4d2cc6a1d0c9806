/*
 * Builds the register's documents from tags and counters, has the FN store them or keeps them as
 * non-fiscal, and renders the text that goes to the tape and back in the answer. A report's tags
 * come from report_requisites and written_with, which read the pending tags; sign_document uses
 * those up, so it has to run after them. The documents without an OFD ticket, counted by
 * unsent_of, drive the FN's warnings and its refusal alike.
 */
#include "kkt_emulator/commands/documents.h"

#include <ctime>

#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/shift_totals.h"

namespace ts::kkt_emulator {

std::string date_time_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The seconds are broken down with no time zone applied, so the text is the same on every host.
  gmtime_r(&t, &parts);
  char text[32] = {};
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &parts);
  return text;
}

bytes document_answer(register_model& model, const std::vector<std::string>& lines, bool on_paper) {
  if (on_paper) model.tape.print(lines);
  bytes answer = success_answer({0x00});
  const bytes text = utf8_to_register_text(paper_tape::joined(lines));
  answer.insert(answer.end(), text.begin(), text.end());
  return answer;
}

unsent_documents unsent_of(const register_model& model) {
  unsent_documents unsent;
  for (const fn_document& d : model.fn.documents()) {
    // A ticket under the document's number is what marks it as taken. The first document without
    // one counts as the oldest, so oldest_wait relies on documents() running in the order of
    // signing.
    if (model.exchange.tickets.count(d.number) != 0) continue;
    ++unsent.count;
    if (unsent.first == nullptr) unsent.first = &d;
  }
  return unsent;
}

namespace {

constexpr std::int64_t day_s = 24 * 60 * 60;
// The archive's room, as the FN's free documents count it: 1 % of its 245,000 is nearly full.
constexpr std::uint32_t nearly_full_documents = 2450;

// How long the oldest document the OFD has not taken has waited; 0 when none waits.
std::int64_t oldest_wait(const register_model& model) {
  const unsent_documents unsent = unsent_of(model);
  // A clock set back to before that document's time gives a negative wait, which stays under every
  // limit below.
  return unsent.first != nullptr ? model.clock.now() - unsent.first->time : 0;
}

}  // namespace

std::uint8_t fn_warnings(const register_model& model) {
  const fn_status& s = model.fn_state;
  const std::int64_t now = model.clock.now();
  // The forced bits are the starting value and the checks only add to them, so a forced bit shows
  // whatever the register's real state is.
  std::uint8_t bits = s.warnings;
  // Exactly 30 days left sets nothing yet, one second less does. Once the validity has run out the
  // difference is zero or negative, so bits 0 and 1 stand together; likewise an archive without
  // room sets bits 1 and 2.
  if (s.valid_until - now < 30 * day_s) bits |= 0x01;
  if (now >= s.valid_until || s.free_documents == 0) bits |= 0x02;
  if (s.free_documents < nearly_full_documents) bits |= 0x04;
  if (oldest_wait(model) > 20 * day_s) bits |= 0x08;
  return bits;
}

// The first reason that holds is the one answered: validity, then room, then waiting documents.
// Forced warning bits play no part, and a document waiting 25 days raises a warning but refuses
// nothing.
std::uint8_t fn_refusal(const register_model& model) {
  if (model.clock.now() >= model.fn_state.valid_until) return register_error::fn_expired;
  if (model.fn_state.free_documents == 0) return register_error::fn_archive_full;
  if (oldest_wait(model) > 30 * day_s) return register_error::fn_storage_expired;
  return register_error::none;
}

// Only trailing blanks go; leading ones stay, and a text of blanks alone becomes empty.
std::string printed_text(const tlv& t) {
  std::string text = t.text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

struct requisite_line {
  std::uint16_t tag;
  const char* label;
};
// The order here is the order both of the tags gathered for a report and of its printed lines. An
// empty label prints the value bare.
constexpr requisite_line requisites[] = {
    {1048, ""}, {1018, "ИНН "}, {1009, "АДРЕС РАСЧЕТОВ "}, {1187, "МЕСТО РАСЧЕТОВ "}, {1037, "РН ККТ "}};

// By the sign of the settlement (1054), from 1.
struct settlement_titles {
  const char* settlement;
  const char* correction;
};
constexpr settlement_titles titles_by_sign[] = {{"ПРИХОД", "КОРРЕКЦИЯ ПРИХОДА"},
                                                {"ВОЗВРАТ ПРИХОДА", "КОРРЕКЦИЯ ВОЗВРАТА ПРИХОДА"},
                                                {"РАСХОД", "КОРРЕКЦИЯ РАСХОДА"},
                                                {"ВОЗВРАТ РАСХОДА", "КОРРЕКЦИЯ ВОЗВРАТА РАСХОДА"}};

// The sign counts from 1 and the table from 0, so the receipt type must have a sign of 1 to 4. A
// receipt and the correction of the same settlement share one entry.
const settlement_titles& titles_of(std::uint8_t receipt_type) {
  return titles_by_sign[settlement_sign(receipt_type) - 1];
}

}  // namespace

const char* settlement_title(std::uint8_t receipt_type) { return titles_of(receipt_type).settlement; }

std::string payment_name(const register_model& model, std::uint8_t payment_type) {
  // The names of the register's payment types 2 to 10, the driver's 1 to 9.
  constexpr std::uint16_t first_name_setting = 240;
  if (payment_type == 0) return "НАЛИЧНЫМИ";
  // A type beyond the named ones prints its number in the register's counting, one above the
  // driver's.
  if (payment_type >= payment_type_count) return "ТИП " + std::to_string(payment_type + 1);
  // Type 1 reads setting 240 and type 4 reads setting 243.
  return setting_text(model.settings, static_cast<std::uint16_t>(first_name_setting + payment_type - 1));
}

std::vector<std::string> shift_totals_lines(const register_model& model) {
  const register_counters& c = model.counters;
  std::vector<std::string> lines = {"ЧЕКОВ ЗА СМЕНУ " + std::to_string(model.shift.receipts)};
  const auto settlement = [&](std::uint8_t type, const char* title) {
    const settlement_totals totals = totals_of(c, type);
    lines.push_back(std::string(title) + " " + money_text(totals.sum));
    // Each form of payment under the name of the register's first payment type of that form.
    for (std::uint8_t form = 0; form < payment_form_count; ++form)
      if (totals.payments[form] != 0)
        lines.push_back("  " + payment_name(model, form) + " " + money_text(totals.payments[form]));
  };
  for (const std::uint8_t type : settlement_types) settlement(type, titles_of(type).settlement);
  // A settlement without receipts still prints its sum, while a correction appears only when the
  // shift counted one, even if its sum is zero.
  for (const std::uint8_t type : correction_types)
    if (c.receipt_counts[type] != 0) settlement(type, titles_of(type).correction);
  lines.push_back("ВНЕСЕНИЙ " + money_text(c.cash_in_sum));
  lines.push_back("ВЫПЛАТ " + money_text(c.cash_out_sum));
  lines.push_back("НАЛИЧНЫХ В КАССЕ " + money_text(c.cash));
  return lines;
}

// The total comes first, then a block for each settlement, then one block of corrections with the
// same structure inside.
tlv totals_counters(std::uint16_t tag, const register_counters& c) {
  // The FN's counters of VAT by the rates in the order of the receipts' tags 1102 to 1107.
  constexpr std::uint16_t vat_counters[] = {1139, 1140, 1143, 1183, 1141, 1142};
  // Each position pairs with the same position in the totals' payments, as the VAT tags above pair
  // with the totals' VAT sums, so reordering either list would file amounts under wrong tags.
  constexpr std::uint16_t payment_counters[payment_form_count] = {1136, 1138, 1218, 1219, 1220};
  // Used twice: the same tags name the settlements at the top level and inside 1133, and only the
  // parent tells receipts from corrections.
  constexpr std::uint16_t settlement_counters[] = {1129, 1130, 1131, 1132};
  const auto settlement = [&](std::uint16_t tag, std::uint8_t receipt_type) {
    const settlement_totals totals = totals_of(c, receipt_type);
    tlv block;
    block.tag = tag;
    // Zero amounts are written too, unlike on paper, so every block has the same children in the
    // same order.
    block.children = {number_tlv(1135, totals.receipts), number_tlv(1201, totals.sum)};
    for (std::size_t form = 0; form < payment_form_count; ++form)
      block.children.push_back(number_tlv(payment_counters[form], totals.payments[form]));
    for (std::size_t i = 0; i < std::size(vat_counters); ++i)
      block.children.push_back(number_tlv(vat_counters[i], totals.vat[i]));
    return block;
  };
  std::uint32_t receipts = 0;
  std::uint32_t corrections = 0;
  for (const std::uint8_t t : settlement_types) receipts += c.receipt_counts[t];
  for (const std::uint8_t t : correction_types) corrections += c.receipt_counts[t];
  tlv counters;
  counters.tag = tag;
  // With 3 receipts and 1 correction this holds 4, while 1144 below holds 1.
  counters.children.push_back(number_tlv(1134, receipts + corrections));
  for (std::size_t i = 0; i < std::size(settlement_types); ++i)
    counters.children.push_back(settlement(settlement_counters[i], settlement_types[i]));
  tlv of_corrections;
  of_corrections.tag = 1133;
  of_corrections.children.push_back(number_tlv(1144, corrections));
  for (std::size_t i = 0; i < std::size(correction_types); ++i)
    of_corrections.children.push_back(settlement(settlement_counters[i], correction_types[i]));
  counters.children.push_back(std::move(of_corrections));
  return counters;
}

std::vector<std::string> unsent_lines(const unsent_documents& unsent) {
  std::vector<std::string> lines = {"НЕПЕРЕДАННЫХ ФД " + std::to_string(unsent.count)};
  if (unsent.first != nullptr) lines.push_back("ПЕРВЫЙ НЕПЕРЕДАННЫЙ " + date_time_text(unsent.first->time));
  return lines;
}

std::vector<tlv> report_requisites(const register_model& model) {
  std::vector<tlv> found;
  const fn_registration* registration = model.registrations.current();
  if (registration == nullptr) return found;
  for (const requisite_line& r : requisites) {
    const tlv* t = registration->tag(r.tag);
    // A requisite that is already pending is left out, since sign_document adds the pending tags
    // itself and the document would otherwise hold the tag twice.
    if (t != nullptr && find_tlv(model.pending_tags, r.tag) == nullptr) found.push_back(*t);
  }
  return found;
}

// Given the result of written_with, this prints requisites written by hand as well as those from
// the registration. A missing one leaves no line.
std::vector<std::string> requisite_lines(const std::vector<tlv>& tags) {
  std::vector<std::string> lines;
  for (const requisite_line& r : requisites)
    if (const tlv* t = find_tlv(tags, r.tag)) lines.push_back(r.label + printed_text(*t));
  return lines;
}

std::vector<tlv> written_with(const register_model& model, const std::vector<tlv>& own) {
  // A copy, so the pending tags are still there for sign_document to move into the document.
  std::vector<tlv> tags = model.pending_tags;
  tags.insert(tags.end(), own.begin(), own.end());
  return tags;
}

// Does not consult fn_refusal, so a caller that honours a refusal has to ask before signing.
const fn_document& sign_document(register_model& model, std::uint8_t type, std::vector<tlv> tags,
                                 std::vector<std::string> lines) {
  fn_document document;
  document.type = type;
  document.time = model.clock.now();
  document.shift = model.shift.number;
  // The cashier first, then the tags written for the document in the order written, then the
  // document's own; a cashier written inside an open receipt stands instead of the login's.
  for (const tlv& t : model.cashier)
    if (find_tlv(tags, t.tag) == nullptr) document.tags.push_back(t);
  for (tlv& pending : model.pending_tags) document.tags.push_back(std::move(pending));
  // The loop above left moved-from tags behind; without this they would go into the next document.
  model.pending_tags.clear();
  for (tlv& own : tags) document.tags.push_back(std::move(own));
  // An FN signs nothing before its registration but the registration itself: the register's
  // document is then non-fiscal, printed and kept by the register alone.
  const bool signed_by_fn = model.fn_state.state == fiscal_mode || type == fn_document_type::registration ||
                            type == fn_document_type::re_registration;
  // The reference is to the kept document itself, so the text set at the end lands in it. A
  // non-fiscal document replaces the one kept before.
  fn_document& stored = signed_by_fn ? model.fn.add(std::move(document)) : (model.non_fiscal = std::move(document));
  // Read from the stored document and not from the login, so the paper names the cashier the tags
  // hold.
  if (const tlv* cashier = stored.tag(1021)) lines.push_back("КАССИР " + printed_text(*cashier));
  if (const tlv* inn = stored.tag(1203)) lines.push_back("ИНН КАССИРА " + printed_text(*inn));
  lines.push_back(date_time_text(stored.time));
  if (signed_by_fn) {
    lines.push_back("ФН " + model.fn.serial);
    // Number and fiscal sign are read from the stored document, which is why the text can be
    // finished only after the FN has added it.
    lines.push_back("ФД " + std::to_string(stored.number) + " ФП " + std::to_string(stored.fiscal_sign));
  } else {
    lines.push_back("НЕФИСКАЛЬНЫЙ ДОКУМЕНТ");
  }
  stored.text = std::move(lines);
  return stored;
}

}  // namespace ts::kkt_emulator
