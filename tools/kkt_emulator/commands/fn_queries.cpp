// The FN's answers about itself and its archive: its status (A4 30), version (A4 33), features
// (A4 3F), key server (A4 D7 01), error detail (A4 35 00), free memory (A4 3D), totals by
// settlement (A4 38), the OFD's and the marking server's exchange (A4 20, A4 BA), the marking
// mode (A4 B0), the check times (55 47), a document by number (A4 40) and its ticket (A4 41).
#include <algorithm>
#include <array>

#include "command/families/activity_flags.h"
#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;
namespace doc = fn_document_type;

// Text of a fixed width: cut, or filled with spaces.
void append_text(bytes& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x20);
}
void append_text(bytes& out, const tlv* value, std::size_t width) {
  append_text(out, value != nullptr ? std::string(value->value.begin(), value->value.end()) : std::string(), width);
}

bool has_ticket(const register_model& m, std::uint32_t number) { return m.exchange.tickets.count(number) != 0; }

bytes fn_status_block(const register_model& m) {
  bytes data{m.fn_state.state, 0x00, 0x00, 0x00, fn_warnings(m)};
  data.resize(26, 0x00);
  append_le(data, m.fn.last_number(), 4);
  return success_answer(data);
}

// The documents the OFD has not taken yet.
bytes ofd_exchange_status(const register_model& m) {
  const unsent_documents unsent = unsent_of(m);
  bytes data{static_cast<std::uint8_t>(m.exchange.current ? 0x01 : 0x00), 0x00};
  append_le(data, unsent.count, 2);
  append_le(data, unsent.first != nullptr ? unsent.first->number : 0, 4);
  append_date_time_plain(data, unsent.first != nullptr ? unsent.first->time : 0);
  return success_answer(data);
}

bytes totals(const register_model& m, const bytes& request) {
  if (request.size() != 4) return error_answer(err::invalid_length);
  const bool this_shift = request[2] == 0;
  const std::uint8_t sign = request[3];
  static constexpr std::uint16_t sums[] = {1020, 1031, 1081, 1215, 1217, 1216, 1102, 1103, 1104, 1105, 1106, 1107};
  std::uint32_t count = 0;
  std::uint64_t values[std::size(sums)] = {};
  std::uint32_t corrections = 0;
  std::uint64_t corrections_sum = 0;
  for (const fn_document& d : m.fn.documents()) {
    const tlv* s = d.tag(1054);
    if (s == nullptr || s->number() != sign || (this_shift && d.shift != m.shift.number)) continue;
    const tlv* total = d.tag(1020);
    if (d.type == doc::correction_receipt) {
      ++corrections;
      corrections_sum += total != nullptr ? total->number() : 0;
      continue;
    }
    if (d.type != doc::receipt) continue;
    ++count;
    for (std::size_t i = 0; i < std::size(sums); ++i)
      if (const tlv* t = d.tag(sums[i])) values[i] += t->number();
  }
  bytes data;
  append_le(data, count, 4);
  for (const std::uint64_t v : values) append_le(data, v, 6);
  append_le(data, corrections, 4);
  append_le(data, corrections_sum, 6);
  return success_answer(data);
}

// The flags of a registration that the FN's summary of its report keeps in two bytes. Three are
// tags of their own in every FFD; the activity flags are tags of their own under FFD 1.1 and
// bits of tag 1290 under FFD 1.2, placed by the table of the register's activity flags.
std::array<std::uint8_t, 2> flag_bytes(const fn_document& d) {
  constexpr std::pair<std::uint16_t, std::uint8_t> own_flags[] = {{1056, 0}, {1002, 1}, {1001, 2}};
  constexpr int last_tag = 0xFFFF;  // past it the table names a flag no tag of its own gives
  const auto tag_set = [&d](int tag) {
    const tlv* t = tag <= last_tag ? d.tag(static_cast<std::uint16_t>(tag)) : nullptr;
    return t != nullptr && t->number() != 0;
  };
  const tlv* activities = d.tag(1290);
  const std::uint64_t bits = activities != nullptr ? activities->number() : 0;
  std::array<std::uint8_t, 2> bytes{};
  for (const auto& [tag, bit] : own_flags)
    if (tag_set(tag)) bytes[0] = static_cast<std::uint8_t>(bytes[0] | 1u << bit);
  for (const driver::activity_flag& f : driver::activity_flags) {
    if (f.document_byte == driver::no_document_byte) continue;
    if (tag_set(f.source) || (bits & f.mask()) != 0) {
      std::uint8_t& byte = bytes[static_cast<std::size_t>(f.document_byte)];
      byte = static_cast<std::uint8_t>(byte | 1u << f.document_bit);
    }
  }
  return bytes;
}

bytes document_by_number(const register_model& m, const bytes& request) {
  if (request.size() != 6) return error_answer(err::invalid_length);
  const fn_document* d = m.fn.find(read_le(request, 2, 4));
  // The FN has no document of that number: it says it holds no such data, as its archive does.
  if (d == nullptr) return no_more_data;
  bytes data{d->type, static_cast<std::uint8_t>(has_ticket(m, d->number) ? 1 : 0)};
  append_date_time_plain(data, d->time);
  append_le(data, d->number, 4);
  append_le(data, d->fiscal_sign, 4);
  switch (d->type) {
    case doc::registration:
    case 11: {
      append_text(data, d->tag(1018), 12);
      append_text(data, d->tag(1037), 20);
      const tlv* tax_systems = d->tag(1062);
      data.push_back(static_cast<std::uint8_t>(tax_systems != nullptr ? tax_systems->number() : 0));
      const std::array<std::uint8_t, 2> flags = flag_bytes(*d);
      data.insert(data.end(), flags.begin(), flags.end());
      append_text(data, d->tag(1017), 12);
      if (d->type == 11) {
        const tlv* reason = d->tag(1205);
        append_le(data, reason != nullptr ? reason->number() : 0, 4);
      }
      break;
    }
    case doc::shift_open:
    case doc::shift_close:
      append_le(data, d->shift, 2);
      break;
    case doc::receipt:
    case doc::correction_receipt: {
      const tlv* sign = d->tag(1054);
      const tlv* total = d->tag(1020);
      data.push_back(static_cast<std::uint8_t>(sign != nullptr ? sign->number() : 0));
      append_le(data, total != nullptr ? total->number() : 0, 5);
      break;
    }
    case 6:
      append_text(data, d->tag(1018), 12);
      append_text(data, d->tag(1037), 20);
      break;
    case doc::exchange_status: {
      // The documents waiting, and the day of the first (year, month, day).
      const tlv* waiting = d->tag(1097);
      const tlv* first = d->tag(1098);
      append_le(data, waiting != nullptr ? waiting->number() : 0, 4);
      bytes when;
      append_date_time_plain(when, first != nullptr ? static_cast<std::int64_t>(first->number()) : 0);
      data.insert(data.end(), when.begin(), when.begin() + 3);
      break;
    }
    default:
      break;
  }
  return success_answer(data);
}

// The OFD's ticket of a document it took: when, its fiscal sign, the document. The FN holds no
// ticket of a document the OFD has not confirmed yet, nor of one it does not hold: no such data.
bytes ticket(const register_model& m, const bytes& request) {
  if (request.size() != 6) return error_answer(err::invalid_length);
  const std::uint32_t number = read_le(request, 2, 4);
  const fn_document* d = m.fn.find(number);
  if (d == nullptr || !has_ticket(m, number)) return no_more_data;
  bytes data;
  append_date_time_plain(data, d->time);
  for (std::size_t i = 0; i < 18; ++i) data.push_back(static_cast<std::uint8_t>((d->fiscal_sign >> (i % 4 * 8)) + i));
  append_le(data, number, 4);
  return success_answer(data);
}

}  // namespace

void add_fn_query_commands(command_table& table) {
  table.add({0xA4, 0x30}, [](register_model& m, const bytes&) { return fn_status_block(m); });
  table.add({0xA4, 0x33}, [](register_model& m, const bytes&) {
    bytes data;
    append_text(data, m.fn_state.version, 16);
    data.push_back(m.fn_state.type);
    return success_answer(data);
  });
  table.add({0xA4, 0x3F}, [](register_model& m, const bytes&) {
    bytes data;
    append_text(data, m.fn_state.execution, 48);
    return success_answer(data);
  });
  table.add({0xA4, 0xD7, 0x01}, [](register_model& m, const bytes&) {
    const std::string& uri = m.fn_state.key_server;
    // Sized first, as in success_answer.
    bytes data(7 + uri.size(), 0);
    data[0] = static_cast<std::uint8_t>(uri.empty() ? 0 : 1);
    std::copy(uri.begin(), uri.end(), data.begin() + 7);
    return success_answer(data);
  });
  table.add({0xA4, 0x35, 0x00}, [](register_model&, const bytes&) { return success_answer(bytes(257, 0x00)); });
  table.add({0xA4, 0x3D}, [](register_model& m, const bytes&) {
    bytes data;
    append_le(data, m.fn_state.free_documents, 4);
    append_le(data, m.fn_state.free_memory_kib, 4);
    return success_answer(data);
  });
  table.add({0xA4, 0x38}, [](register_model& m, const bytes& request) { return totals(m, request); });
  table.add({0xA4, 0x20}, [](register_model& m, const bytes&) { return ofd_exchange_status(m); });
  table.add({0xA4, 0xBA}, [](register_model&, const bytes&) {
    // No notice waits for the marking server.
    bytes data{0x00};
    append_le(data, 0, 2);
    append_le(data, 0, 4);
    append_date_time_plain(data, 0);
    return success_answer(data);
  });
  table.add({0xA4, 0xB0}, [](register_model& m, const bytes&) {
    const fn_status& s = m.fn_state;
    bytes data{s.marking_mode, static_cast<std::uint8_t>(s.notice_forming ? 1 : 0), 0x00, s.checked_codes, s.sold_codes,
               s.notice_area};
    append_le(data, s.unsent_notices, 2);
    return success_answer(data);
  });
  table.add({0x55, 0x47}, [](register_model& m, const bytes&) {
    bytes data;
    for (const std::uint32_t t : m.fn_state.check_times) append_le(data, t, 4);
    return success_answer(data);
  });
  table.add({0xA4, 0x40}, [](register_model& m, const bytes& request) { return document_by_number(m, request); });
  table.add({0xA4, 0x41}, [](register_model& m, const bytes& request) { return ticket(m, request); });
}

}  // namespace ts::kkt_emulator
