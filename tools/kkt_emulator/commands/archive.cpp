// The FN's archive read back: a document's TLVs by its number (A4 45, then A4 46 one TLV at a
// time), a registration's (A4 44 00 number FF FF, then A4 47), single registration tags
// (A4 44 00 tag, A4 44 00 number tag, E9 tag 00), and the counters per receipt type (A4 36 sums,
// A4 37 quantities, each of the shift or of the FN's life; A4 39 the documents the OFD has not
// confirmed). A list ends with the FN's "no more data".
#include <array>

#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/shift_totals.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

// Status 00, a reserved byte, then the tag's TLV; no more data when there is none.
bytes tag_answer(const tlv* found) {
  if (found == nullptr) return no_more_data;
  bytes data = {0x00};
  const bytes t = tlv_bytes(*found);
  data.insert(data.end(), t.begin(), t.end());
  return success_answer(data);
}

bytes next_tlv(tlv_reading& reading) {
  const std::optional<bytes> next = reading.take();
  return next ? success_answer(*next) : no_more_data;
}

bytes begin_document(register_model& m, const bytes& request) {
  if (request.size() != 6) return error_answer(err::invalid_length);
  const fn_document* d = m.fn.find(read_le(request, 2, 4));
  if (d == nullptr || d->tlvs_gone) return no_more_data;
  tlv_reading& reading = m.registrations.document_reading;
  reading.start(d->tags);
  // The FN answers the document's length: the bytes of the TLVs that A4 46 then hands out.
  std::size_t length = 0;
  for (const bytes& t : reading.tlvs) length += t.size();
  bytes data;
  append_le(data, d->type, 2);
  append_le(data, length, 2);
  return success_answer(data);
}

// A4 44 00 tag: of the current registration; A4 44 00 number tag: of that registration;
// A4 44 00 number FF FF: that registration's TLVs follow through A4 47.
bytes registration_read(register_model& m, const bytes& request) {
  const fn_registrations& r = m.registrations;
  if (request.size() == 5) {
    const fn_registration* current = r.current();
    return tag_answer(current != nullptr ? current->tag(static_cast<std::uint16_t>(read_le(request, 3, 2))) : nullptr);
  }
  if (request.size() != 6) return error_answer(err::invalid_length);
  const fn_registration* found = r.find(request[3]);
  if (found == nullptr) return no_more_data;
  const auto tag = static_cast<std::uint16_t>(read_le(request, 4, 2));
  if (tag != 0xFFFF) return tag_answer(found->tag(tag));
  m.registrations.registration_reading.start(found->tags);
  return success_answer();
}

// The counters type of A4 36 and A4 37: 0 the shift's, 1 the FN's own over its life.
const register_counters* counters_of(const register_model& m, const bytes& request) {
  if (request.size() != 3 || request[2] > 1) return nullptr;
  return request[2] == 0 ? &m.counters : &m.fn_totals;
}

std::uint32_t corrections(const register_counters& c) {
  std::uint32_t n = 0;
  for (const std::uint8_t t : correction_types) n += c.receipt_counts[t];
  return n;
}

std::uint32_t receipts(const register_counters& c) {
  std::uint32_t n = 0;
  for (const std::uint8_t t : settlement_types) n += c.receipt_counts[t];
  return n;
}

// Both kinds of counters open with the shift and the count of receipts.
bytes counters_head(const register_model& m, const register_counters& c) {
  bytes data;
  append_le(data, m.shift.number, 2);
  append_le(data, receipts(c), 4);
  return data;
}

bytes sum_counters(register_model& m, const bytes& request) {
  const register_counters* counters = counters_of(m, request);
  if (counters == nullptr) return error_answer(err::invalid_data);
  const register_counters& c = *counters;
  bytes data = counters_head(m, c);
  for (const std::uint8_t t : settlement_types) {
    // The sums by the FN's forms of payment, then the sums of the VAT rates as the receipts'
    // tags 1102 to 1107 hold them.
    const settlement_totals totals = totals_of(c, t);
    append_le(data, totals.receipts, 4);
    append_le(data, totals.sum, 6);
    for (const std::uint64_t sum : totals.payments) append_le(data, sum, 6);
    for (const std::uint64_t sum : totals.vat) append_le(data, sum, 6);
  }
  append_le(data, corrections(c), 4);
  for (const std::uint8_t t : correction_types) {
    append_le(data, c.receipt_counts[t], 4);
    append_le(data, c.receipt_sums[t], 6);
  }
  return success_answer(data);
}

bytes quantity_counters(register_model& m, const bytes& request) {
  const register_counters* counters = counters_of(m, request);
  if (counters == nullptr) return error_answer(err::invalid_data);
  const register_counters& c = *counters;
  bytes data = counters_head(m, c);
  for (const std::uint8_t t : settlement_types) append_le(data, c.receipt_counts[t], 4);
  append_le(data, corrections(c), 4);
  for (const std::uint8_t t : correction_types) append_le(data, c.receipt_counts[t], 4);
  return success_answer(data);
}

// The documents the OFD has not confirmed, of every shift: how many (as the exchange status
// counts them), then the receipts among them by settlement, each with its sum.
bytes unsent_counters(register_model& m, const bytes& request) {
  if (request.size() != 2) return error_answer(err::invalid_length);
  const unsent_documents unsent = unsent_of(m);
  std::array<std::uint32_t, settlement_types.size()> counts{};
  std::array<std::uint64_t, settlement_types.size()> sums{};
  for (const fn_document& d : m.fn.documents()) {
    if (d.type != fn_document_type::receipt || m.exchange.tickets.count(d.number) != 0) continue;
    const tlv* sign = d.tag(1054);
    if (sign == nullptr || sign->number() < 1 || sign->number() > settlement_types.size()) continue;
    const tlv* total = d.tag(1020);
    counts[sign->number() - 1] += 1;
    sums[sign->number() - 1] += total != nullptr ? total->number() : 0;
  }
  bytes data;
  append_le(data, unsent.count, 4);
  for (std::size_t i = 0; i < settlement_types.size(); ++i) {
    append_le(data, counts[i], 4);
    append_le(data, sums[i], 6);
  }
  return success_answer(data);
}

}  // namespace

void add_archive_commands(command_table& table) {
  table.add({0xA4, 0x45}, begin_document);
  table.add({0xA4, 0x46}, [](register_model& m, const bytes&) { return next_tlv(m.registrations.document_reading); });
  table.add({0xA4, 0x44, 0x00}, registration_read);
  table.add({0xA4, 0x47},
            [](register_model& m, const bytes&) { return next_tlv(m.registrations.registration_reading); });
  table.add({0xE9}, [](register_model& m, const bytes& request) {
    if (request.size() != 4) return error_answer(err::invalid_length);
    const fn_registration* current = m.registrations.current();
    return tag_answer(current != nullptr ? current->tag(static_cast<std::uint16_t>(read_le(request, 1, 2))) : nullptr);
  });
  table.add({0xA4, 0x36}, sum_counters);
  table.add({0xA4, 0x37}, quantity_counters);
  table.add({0xA4, 0x39}, unsent_counters);
}

}  // namespace ts::kkt_emulator
