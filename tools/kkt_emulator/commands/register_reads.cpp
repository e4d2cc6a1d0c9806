// The register's data beyond its status: the register reads (91 R i j) of its sums, counts,
// resources, power, network and FN counters, the model block (A5), the versions of its units
// (9D u), the picture memory's size (7D 02), its software checksum (13), its fonts (15) and its
// exchange with the personal account (14 00, 14 01).
#include <ctime>

#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/vat.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;
namespace doc = fn_document_type;

bool is_receipt(const fn_document& d) { return d.type == doc::receipt || d.type == doc::correction_receipt; }

// The fiscal receipts of a receipt type in the FN, of the current shift only when asked.
std::vector<const fn_document*> receipts_of(const register_model& m, std::uint8_t receipt_type, bool this_shift) {
  std::vector<const fn_document*> found;
  const std::uint8_t wanted = correction_receipt(receipt_type) ? doc::correction_receipt : doc::receipt;
  for (const fn_document& d : m.fn.documents()) {
    const tlv* sign = d.tag(1054);
    if (d.type != wanted || sign == nullptr || sign->number() != settlement_sign(receipt_type)) continue;
    if (this_shift && d.shift != m.shift.number) continue;
    found.push_back(&d);
  }
  return found;
}

std::uint64_t sum_of(const std::vector<const fn_document*>& documents, std::uint16_t tag) {
  std::uint64_t sum = 0;
  for (const fn_document* d : documents)
    if (const tlv* t = d->tag(tag)) sum += t->number();
  return sum;
}

// The receipt type of the register's own receipt kinds, as the shift totals number them.
std::uint8_t receipt_type_of_kind(std::uint8_t kind) {
  static constexpr std::uint8_t types[] = {1, 4, 2, 5, 7, 9, 0, 8, 10};
  return kind < std::size(types) ? types[kind] : 0;
}

const fn_document* last_of(const register_model& m, bool (*fits)(const fn_document&)) {
  const auto& all = m.fn.documents();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (fits(*it)) return &*it;
  return nullptr;
}

bool is_registration(const fn_document& d) { return d.type == doc::registration || d.type == 11; }

// The receipt type a receipt's settlement sign stands for.
std::uint8_t receipt_type_of(const fn_document& d) {
  static constexpr std::uint8_t types[] = {0, 1, 2, 4, 5};
  const tlv* sign = d.tag(1054);
  const std::uint64_t s = sign != nullptr ? sign->number() : 0;
  const std::uint8_t type = s < std::size(types) ? types[s] : 0;
  return d.type == doc::correction_receipt && type != 0 ? static_cast<std::uint8_t>(type + 6 - (type > 2 ? 1 : 0))
                                                        : type;
}

template <typename List>
auto at(const List& list, std::size_t index) -> typename List::value_type {
  return index < list.size() ? list[index] : typename List::value_type{};
}

// The data of register R with indices i and j; nullopt when the register has no such read.
std::optional<bytes> register_data(register_model& m, std::uint8_t number, std::uint8_t i, std::uint8_t j) {
  const register_hardware& h = m.hardware;
  const register_counters& c = m.counters;
  bytes data;
  switch (number) {
    case 0x0B: {
      // The shift's revenue: sales less their returns, with its sign.
      const std::uint64_t in = at(c.receipt_sums, 1);
      const std::uint64_t out = at(c.receipt_sums, 2);
      data.push_back(out > in ? 0x01 : 0x00);
      append_bcd(data, out > in ? out - in : in - out, 6);
      break;
    }
    case 0x0C:
      append_bcd(data, sum_of(receipts_of(m, receipt_type_of_kind(i), true), 1020), 7);
      break;
    case 0x21:
    case 0x22:
    case 0x23: {
      if (i < 1 || i > 2) return std::nullopt;
      const auto& counter = number == 0x21 ? h.cutter : number == 0x22 ? h.paper_steps : h.thermal_head;
      append_bcd(data, counter[i - 1], 4);
      break;
    }
    case 0x24:
      data.push_back(static_cast<std::uint8_t>(h.control_unit_version << 4));
      break;
    case 0x26: {
      if (i >= h.power.size()) return std::nullopt;
      const power_source_state& p = h.power[i];
      data.push_back(p.flags);
      append_bcd(data, p.centivolts, 2);
      append_bcd(data, p.charge, 2);
      break;
    }
    case 0x27:
      data.push_back(h.printer_temperature);
      break;
    case 0x28:
      append_bcd(data, sum_of(receipts_of(m, i, false), 1020), 7);
      break;
    case 0x38:
      // The FN's own sum of the receipt type by the register's payment type j - 1: one sum for
      // each type, where the FN's documents hold all the types past credit in one 1217.
      if (j < 1 || j > payment_type_count) return std::nullopt;
      append_bcd(data, i < receipt_type_count ? m.fn_totals.payment_sums[i][j - 1] : 0, 7);
      break;
    case 0x2A:
      append_bcd(data, at(h.discount_sums, i), 6);
      append_bcd(data, at(h.surcharge_sums, i), 6);
      break;
    case 0x2E:
      append_bcd(data, at(c.cancelled_sums, i), 7);
      break;
    case 0x3C:
      // The shift's tax of a receipt type at a tax code.
      if (i >= receipt_type_count || j >= tax_code_count) return std::nullopt;
      append_bcd(data, c.vat[i][j].tax, 6);
      break;
    case 0x3D:
      // The open receipt's tax at that code, as it would close now.
      append_bcd(data, m.receipt.open && i < tax_code_count ? vat_of(m.receipt).totals[i].tax : 0, 5);
      break;
    case 0x41:
      append_bcd(data, at(c.receipt_counts, i), 5);
      append_bcd(data, at(c.cancelled_counts, i), 5);
      break;
    case 0x43:
      append_bcd(data, static_cast<std::uint64_t>(std::max<std::int64_t>(0, m.clock.now() - h.switched_on)), 5);
      break;
    case 0x48:
      append_date_time_bcd(data, h.last_notice_sent_at);
      break;
    case 0x99:
      data.insert(data.end(), h.ethernet.ip.begin(), h.ethernet.ip.end());
      data.insert(data.end(), h.ethernet.mask.begin(), h.ethernet.mask.end());
      data.insert(data.end(), h.ethernet.gateway.begin(), h.ethernet.gateway.end());
      append_le(data, h.ethernet.port, 4);
      data.push_back(h.ethernet.dhcp ? 1 : 0);
      break;
    // The FN's counters.
    case 0x1A: {
      append_bcd(data, m.registrations.list.size(), 1);
      append_bcd(data, m.registrations.left(), 1);
      append_date_bcd(data, m.fn_state.valid_until);
      break;
    }
    case 0x30: {
      const fn_document* last = last_of(m, is_registration);
      append_bcd(data, last != nullptr ? last->number : 0, 5);
      append_date_time_bcd5(data, last != nullptr ? last->time : 0);
      break;
    }
    case 0x33: {
      const fn_document* last = last_of(m, is_receipt);
      const tlv* total = last != nullptr ? last->tag(1020) : nullptr;
      append_bcd(data, last != nullptr ? last->number : 0, 5);
      append_bcd(data, last != nullptr ? receipt_type_of(*last) : 0, 1);
      append_bcd(data, total != nullptr ? total->number() : 0, 7);
      append_date_time_bcd5(data, last != nullptr ? last->time : 0);
      append_bcd(data, last != nullptr ? last->fiscal_sign : 0, 5);
      break;
    }
    case 0x34: {
      const fn_document* last = m.fn.last();
      append_bcd(data, last != nullptr ? last->number : 0, 5);
      append_date_time_bcd5(data, last != nullptr ? last->time : 0);
      append_bcd(data, last != nullptr ? last->fiscal_sign : 0, 5);
      break;
    }
    case 0x35:
      append_bcd(data, m.shift.receipts, 3);
      append_bcd(data, m.shift.number, 3);
      break;
    case 0x3A: {
      std::uint32_t in_shift = 0;
      for (const fn_document& d : m.fn.documents()) in_shift += d.shift == m.shift.number && m.shift.number != 0;
      append_bcd(data, m.fn.last_number(), 5);
      append_bcd(data, in_shift, 5);
      break;
    }
    case 0x39: {
      // The last document the OFD took.
      std::int64_t sent = 0;
      if (!m.exchange.tickets.empty())
        if (const fn_document* d = m.fn.find(m.exchange.tickets.rbegin()->first)) sent = d->time;
      append_date_time_bcd(data, sent);
      break;
    }
    case 0x2B:
      // No exchange error: network, server and FN errors, the document and the command.
      append_bcd(data, 0, 3);
      append_bcd(data, 0, 5);
      data.push_back(0x00);
      break;
    case 0x49: {
      // The marking system's last exchange: its network and server errors (the FN's none), its
      // document, no command, and when an exchange last went through, by the register's clock.
      const marking_exchange_errors& e = m.exchange.marking_errors;
      append_bcd(data, e.network, 1);
      append_bcd(data, e.server, 1);
      append_bcd(data, 0, 1);
      append_bcd(data, e.document, 5);
      data.push_back(0x00);
      const std::int64_t ago = static_cast<std::int64_t>(std::time(nullptr)) - e.last_success;
      append_date_time_plain(data, e.last_success != 0 ? m.clock.now() - ago : 0);
      break;
    }
    case 0x32:
    case 0x40:
      data.push_back(0x00);
      break;
    default:
      return std::nullopt;
  }
  return data;
}

bytes model_block(const register_model& m) {
  const register_hardware& h = m.hardware;
  bytes out{0x00, 0x00, 0x00, h.model, 0x00, 0x00};
  // The firmware version: major, minor, a reserved byte, the build.
  out.push_back(bcd_byte(1));
  out.push_back(bcd_byte(2));
  out.push_back(0x00);
  append_bcd(out, 40, 2);
  out.insert(out.end(), h.model_name.begin(), h.model_name.end());
  return out;
}

bytes lk_exchange_status(register_model& m) {
  lk_exchange_state& lk = m.hardware.lk;
  const bool ready = lk.polls++ >= lk.polls_before_ready;
  bytes data{static_cast<std::uint8_t>(ready ? 1 : 0), static_cast<std::uint8_t>(lk.request_sent ? 1 : 0),
             lk.network_error, lk.submode};
  append_date_time_plain(data, lk.connected_at);
  append_date_time_plain(data, lk.finished_at);
  return success_answer(data);
}

}  // namespace

void add_register_read_commands(command_table& table) {
  for (const std::uint8_t number :
       {0x0B, 0x0C, 0x1A, 0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0x28, 0x2A, 0x2B, 0x2E, 0x30, 0x32,
        0x33, 0x34, 0x35, 0x38, 0x39, 0x3A, 0x3C, 0x3D, 0x40, 0x41, 0x43, 0x48, 0x49, 0x99}) {
    table.add({0x91, number}, [](register_model& m, const bytes& request) {
      if (request.size() != 4) return error_answer(err::invalid_length);
      const std::optional<bytes> data = register_data(m, request[1], request[2], request[3]);
      return data ? success_answer(*data) : not_supported_answer();
    });
  }
  table.add({0xA5}, [](register_model& m, const bytes& request) {
    return request.size() == 1 ? model_block(m) : error_answer(err::invalid_length);
  });
  // Unit versions: 01 the firmware, 91 the configuration, A0 the templates, 03 the boot loader.
  for (const std::uint8_t unit : {0x01, 0x91, 0xA0, 0x03}) {
    table.add({0x9D, unit}, [](register_model& m, const bytes& request) {
      const register_hardware& h = m.hardware;
      const std::uint8_t version = request[1] == 0x01   ? 1
                                   : request[1] == 0x91 ? h.configuration_version
                                   : request[1] == 0xA0 ? h.templates_version
                                                        : h.boot_version;
      return success_answer({bcd_byte(version)});
    });
  }
  table.add({0x7D, 0x02}, [](register_model& m, const bytes&) {
    bytes data;
    append_le(data, 0, 4);
    data.push_back(static_cast<std::uint8_t>(m.pictures.pictures.size()));
    return success_answer(data);
  });
  table.add({0x13}, [](register_model& m, const bytes&) { return success_answer(m.hardware.software_crc); });
  table.add({0x15}, [](register_model& m, const bytes& request) {
    if (request.size() != 2) return error_answer(err::invalid_length);
    const auto font = m.hardware.fonts.find(request[1]);
    if (font == m.hardware.fonts.end()) return error_answer(err::invalid_command_format);
    return success_answer({font->second.characters, font->second.glyph_width});
  });
  table.add({0x14, 0x00}, [](register_model& m, const bytes&) {
    m.hardware.lk.polls = 0;
    return success_answer();
  });
  table.add({0x14, 0x01}, [](register_model& m, const bytes&) { return lk_exchange_status(m); });
}

}  // namespace ts::kkt_emulator
