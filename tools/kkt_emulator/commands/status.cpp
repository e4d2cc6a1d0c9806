// The register's state as it tells it: the status block (3F), the mode (45) and the register
// reads (91 R i j) of its counters, clock, shift and receipt.
#include <ctime>

#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

std::tm utc(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts;
}

bytes status_block(const register_model& m) {
  const std::tm t = utc(m.clock.now());
  bytes out{0x00, bcd_byte(1), 0x01};
  for (int v : {t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
    out.push_back(bcd_byte(static_cast<unsigned>(v)));
  // The FN present; the FN and the register fiscal while the FN is in fiscal mode; the drawer
  // bit set while it is closed.
  const register_hardware& h = m.hardware;
  const std::uint8_t fiscal = m.fn_state.state == fiscal_mode ? 0x01 | 0x40 : 0x00;
  out.push_back(static_cast<std::uint8_t>(fiscal | 0x10 | (h.drawer_opened ? 0x00 : 0x04) |
                                          (h.has_paper() ? 0x08 : 0x00) | (h.cover_is_open() ? 0x20 : 0x00)));
  out.push_back(0x45);  // model
  out.push_back(0x00);
  out.push_back(0x00);
  const std::uint8_t mode = m.receipt.open ? 0x01 : (m.shift.open ? 0x02 : 0x03);
  out.push_back(mode);
  append_bcd(out, m.shift.receipts + 1, 2);
  append_bcd(out, m.shift.number, 2);
  out.push_back(m.receipt.open ? m.receipt.type : std::uint8_t{0});
  append_bcd(out, m.receipt.open ? m.receipt.total() : 0, 5);
  out.push_back(h.printer_faults);
  return out;
}

template <typename List>
std::uint64_t at(const List& list, std::uint8_t index) {
  return index < list.size() ? list[index] : 0;
}

bytes register_read(register_model& m, const bytes& request) {
  if (request.size() != 4) return error_answer(register_error::invalid_length);
  const std::uint8_t number = request[1];
  const std::uint8_t i = request[2];
  const std::uint8_t j = request[3];
  const register_counters& c = m.counters;
  bytes data;
  switch (number) {
    case 0x01:
      append_bcd(data, at(c.receipt_sums, i), 6);
      break;
    case 0x03:
      // Of the receipt type, the payment type going as its number plus one.
      append_bcd(data,
                 j == 0 || i >= c.payment_sums.size() ? 0 : at(c.payment_sums[i], static_cast<std::uint8_t>(j - 1)), 6);
      break;
    case 0x04:
      append_bcd(data, c.cash_in_sum, 6);
      break;
    case 0x05:
      append_bcd(data, c.cash_out_sum, 6);
      break;
    case 0x06:
      append_bcd(data, at(c.receipt_counts, i), 2);
      break;
    case 0x08:
      append_bcd(data, c.cash_in_count, 2);
      break;
    case 0x09:
      append_bcd(data, c.cash_out_count, 2);
      break;
    case 0x0A:
      append_bcd(data, c.cash, 7);
      break;
    case 0x11:
      append_date_time_bcd(data, m.clock.now());
      break;
    case 0x12:
      // The state and the moment the shift ends: a day after it opened, also once that has
      // passed; with no shift open, the register's clock.
      data.push_back(static_cast<std::uint8_t>(m.shift.phase(m.clock.now())));
      append_date_time_bcd(data, m.shift.open ? m.shift.opened_at + shift_length_s : m.clock.now());
      break;
    case 0x13:
      data.push_back(0x00);
      data.push_back(m.receipt.open ? m.receipt.type : std::uint8_t{0});
      append_bcd(data, m.shift.receipts + 1, 2);
      append_bcd(data, m.fn.last_number(), 4);
      break;
    case 0x14:
      append_bcd(data, m.receipt.open ? m.receipt.total() : 0, 5);
      append_bcd(data, m.receipt.open ? m.receipt.remainder() : 0, 5);
      append_bcd(data, m.receipt.open ? m.receipt.change() : 0, 5);
      break;
    case 0x15:
      append_bcd(data, m.shift.number, 2);
      break;
    case 0x16:
      data.assign(m.serial_number.begin(), m.serial_number.end());
      break;
    case 0x18:
      data.push_back(m.line.characters_per_line);
      append_bcd(data, m.line.width_dots(), 2);
      break;
    case 0x3B:
      // The last document: its number and whether it was printed.
      append_bcd(data, m.fn.last_number(), 5);
      data.push_back(0x01);
      break;
    default:
      return not_supported_answer();
  }
  return success_answer(data);
}

}  // namespace

void add_status_commands(command_table& table) {
  table.add({0x3F}, [](register_model& m, const bytes& request) {
    return request.size() == 1 ? status_block(m) : error_answer(register_error::invalid_length);
  });
  // Mode: the register is idle, no report is running.
  table.add({0x45}, [](register_model&, const bytes&) { return success_answer({0x00}); });
  table.add({0x91}, register_read);
}

}  // namespace ts::kkt_emulator
