// The FN's notices on the sale of marked goods: their counters (A4 D3 01), the first or next
// notice's length and number (A4 D4 00 / 01; none left: "no more data"), a piece of it
// (A4 D5 offset length) and its confirmation (A4 D6 00, then A4 D6 01 number CRC-16). A
// confirmation with a wrong check value is refused; a confirmed notice is dropped.
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

bytes counters(register_model& m, const bytes& request) {
  if (request.size() != 3 || request[2] != 0x01) return error_answer(err::invalid_data);
  const sales_notices& n = m.notices;
  bytes data;
  append_le(data, n.waiting.size(), 2);
  append_le(data, n.waiting.empty() ? 0 : n.waiting.front().number, 4);
  append_le(data, n.confirmed.size(), 2);
  append_le(data, n.last_number, 4);
  return success_answer(data);
}

bytes next_notice(register_model& m, const bytes& request) {
  if (request.size() != 3 || request[2] > 0x01) return error_answer(err::invalid_data);
  sales_notices& n = m.notices;
  if (request[2] == 0x00) {
    n.handed_out = 0;
    n.handing_out = true;
  } else if (n.handing_out) {
    ++n.handed_out;
  }
  if (!n.handing_out || n.handed_out >= n.waiting.size()) {
    n.handing_out = false;
    return no_more_data;
  }
  const sales_notice& notice = n.waiting[n.handed_out];
  bytes data;
  append_le(data, notice.body.size(), 2);
  append_le(data, notice.number, 4);
  return success_answer(data);
}

bytes notice_piece(register_model& m, const bytes& request) {
  if (request.size() != 6) return error_answer(err::invalid_length);
  const sales_notices& n = m.notices;
  if (!n.handing_out || n.handed_out >= n.waiting.size()) return error_answer(err::invalid_mode);
  const bytes& body = n.waiting[n.handed_out].body;
  const std::size_t offset = read_le(request, 2, 2);
  const std::size_t length = read_le(request, 4, 2);
  if (offset + length > body.size()) return error_answer(err::invalid_data);
  return success_answer(bytes(body.begin() + static_cast<std::ptrdiff_t>(offset),
                              body.begin() + static_cast<std::ptrdiff_t>(offset + length)));
}

bytes confirm_notice(register_model& m, const bytes& request) {
  if (request.size() == 3 && request[2] == 0x00) return success_answer();
  if (request.size() != 9 || request[2] != 0x01) return error_answer(err::invalid_length);
  sales_notices& n = m.notices;
  const std::uint32_t number = read_le(request, 3, 4);
  const auto crc = static_cast<std::uint16_t>(read_le(request, 7, 2));
  for (auto it = n.waiting.begin(); it != n.waiting.end(); ++it) {
    if (it->number != number) continue;
    if (sales_notice_crc(it->body) != crc) return error_answer(err::invalid_data);
    n.waiting.erase(it);
    n.confirmed.push_back(number);
    n.handing_out = false;
    return success_answer();
  }
  return no_more_data;
}

}  // namespace

void add_sales_notice_commands(command_table& table) {
  table.add({0xA4, 0xD3}, counters);
  table.add({0xA4, 0xD4}, next_notice);
  table.add({0xA4, 0xD5}, notice_piece);
  table.add({0xA4, 0xD6}, confirm_notice);
}

}  // namespace ts::kkt_emulator
