// The marking-code check: 55 40 starts it (flags, an optional code type, the code's length and
// the code, then TLVs 2003 and 2102, and for goods by weight 1023, 2108 and 1291); 55 41 tells
// its progress and, once ready, its result with TLVs; A4 B2 01 / 00 accepts or declines the
// code (the FN keeps an accepted one with its result for a receipt position), A4 B3 clears the
// result, 55 44 cancels a check that runs (in progress, or ready and
// neither accepted nor declined yet). Online, the FN sends the code to the marking server over
// exchange channel 5 and the check is in progress until the exchange of its own request ends, or
// until its wait is over; the server's verdict is the check-result TLV 2106 of its answer, and an
// answer without one confirms the code. A check that ends without the server's answer keeps the
// FN's own result (03) with the error 99. A request whose check was cancelled, decided, cleared
// or replaced by the next check is not sent.
// 55 45 pings the marking server, 55 46 tells what the register knows of the ping.
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;
using phase = marking_check::phase;

constexpr std::uint8_t not_to_server_flag = 0x02;
constexpr std::uint8_t server_timeout = 99;
// The FN found the code sound (bit 0) and checked its crypto tail (bit 1).
constexpr std::uint8_t offline_result = 0x03;
// The server confirmed the code (bits 0 and 1) and the item's status (bits 2 and 3).
constexpr std::uint8_t confirmed_result = 0x0F;
constexpr std::uint8_t dry_for_sale = 2;
constexpr std::uint8_t dry_return = 4;
// The driver's error 402, no connection with the marking server, as the server status tells it.
constexpr std::uint16_t server_not_reached_error = 402;

// The code, its TLVs and whether they make a sound request, read from `from` (the length byte).
bool parse_request(const bytes& request, std::size_t from, marking_check& check) {
  if (request.size() <= from) return false;
  const std::size_t length = request[from];
  if (length == 0 || request.size() < from + 1 + length) return false;
  const auto tlvs = parse_tlvs(request, from + 1 + length);
  if (!tlvs) return false;
  const tlv* status = find_tlv(*tlvs, 2003);
  const tlv* mode = find_tlv(*tlvs, 2102);
  if (status == nullptr || mode == nullptr || status->value.size() != 1 || mode->value.size() != 1) return false;
  check.code.assign(request.begin() + static_cast<std::ptrdiff_t>(from + 1),
                    request.begin() + static_cast<std::ptrdiff_t>(from + 1 + length));
  check.status = status->value[0];
  check.mode = mode->value[0];
  const tlv* quantity = find_tlv(*tlvs, 1023);
  const tlv* unit = find_tlv(*tlvs, 2108);
  const bool by_measure = check.status == dry_for_sale || check.status == dry_return;
  if (by_measure != (quantity != nullptr) || by_measure != (unit != nullptr)) return false;
  check.quantity = quantity != nullptr ? quantity->value : bytes{};
  const tlv* fraction = find_tlv(*tlvs, 1291);
  check.fraction = fraction != nullptr ? fraction->value : bytes{};
  if (fraction != nullptr && !parse_tlvs(fraction->value)) return false;
  return true;
}

bytes begin_check(register_model& m, const bytes& request) {
  if (request.size() < 3) return error_answer(err::invalid_length);
  // FFD 1.05 and 1.1 have no marking check.
  if (m.registrations.ffd_in_use() != ffd_1_2) return error_answer(err::extended, err::extended_code::ffd_version);
  marking_check check;
  check.accepted = m.marking.accepted;
  check.checks = m.marking.checks + 1;
  check.never_ready = m.marking.never_ready;
  check.held = m.marking.never_ready || m.marking.hold_next;
  // The type byte is optional: the request reads soundly with it or without it.
  if (!parse_request(request, 3, check) && !parse_request(request, 4, check)) return error_answer(err::invalid_data);
  const std::uint8_t flags = request[2];
  const bool to_server = (flags & not_to_server_flag) == 0 && m.exchange.enabled &&
                         m.exchange.servers.count(exchange_channel::check_mark) != 0;
  // The earlier check's request, if it still waits, is not sent any more.
  withdraw_requests(m.exchange, exchange_channel::check_mark);
  check.began = std::chrono::steady_clock::now();
  if (to_server) {
    fault_plan none;
    check.online = true;
    const bytes body(check.code.begin(), check.code.end());
    check.request = queue_container(m.exchange, exchange_channel::check_mark, body);
    begin_exchange(m.exchange, none);
    check.at = phase::in_progress;
  } else {
    check.at = check.held ? phase::in_progress : phase::ready;
  }
  m.marking = std::move(check);
  return success_answer({offline_result, 0x00});
}

// The verdict bits of the marking server's answer: its TLV 2106 when it has one, else every
// check passed.
std::uint8_t server_verdict(const bytes& answer) {
  const auto tlvs = parse_tlvs(answer);
  const tlv* verdict = tlvs ? find_tlv(*tlvs, 2106) : nullptr;
  return verdict != nullptr && verdict->value.size() == 1 ? verdict->value[0] : confirmed_result;
}

// The TLVs 2005 (the results of the request's processing) and 2105 (its processing code) of the
// server's answer; without them, 2005 from the verdict (bit 1 the code, bit 3 the item's status
// confirmed) and 2105 = 0, processed.
bytes server_tags(const bytes& answer, std::uint8_t verdict);

// An online check is ready once the exchange of its own request has an outcome, or, with none,
// once its wait is over: its request then is not sent any more.
void settle(register_model& m) {
  marking_check& check = m.marking;
  if (check.at != phase::in_progress || check.held) return;
  for (const exchange_outcome& outcome : m.exchange.outcomes) {
    if (outcome.channel != exchange_channel::check_mark || outcome.request != check.request) continue;
    // Given up with the link or the driver's reset, the request goes again and its next outcome
    // tells.
    if (outcome.result.rfind("abandoned", 0) == 0) continue;
    const bool delivered = outcome.result == "delivered";
    check.online_error = delivered ? 0 : server_timeout;
    check.online_result = delivered ? server_verdict(outcome.answer_body) : offline_result;
    if (delivered) check.server_tags = server_tags(outcome.answer_body, check.online_result);
    check.at = phase::ready;
    return;
  }
  if (std::chrono::steady_clock::now() - check.began < m.exchange.check_wait) return;
  withdraw_requests(m.exchange, exchange_channel::check_mark);
  check.online_error = server_timeout;
  check.online_result = offline_result;
  check.at = phase::ready;
}

void append_tlv(bytes& out, std::uint16_t tag, const bytes& value) {
  append_le(out, tag, 2);
  append_le(out, value.size(), 2);
  out.insert(out.end(), value.begin(), value.end());
}

bytes server_tags(const bytes& answer, std::uint8_t verdict) {
  const auto tlvs = parse_tlvs(answer);
  const tlv* results = tlvs ? find_tlv(*tlvs, 2005) : nullptr;
  const tlv* code = tlvs ? find_tlv(*tlvs, 2105) : nullptr;
  bytes out;
  append_tlv(out, 2005, results != nullptr ? results->value : bytes{static_cast<std::uint8_t>(verdict & 0x0A)});
  append_tlv(out, 2105, code != nullptr ? code->value : bytes{0x00});
  return out;
}

bytes check_status(register_model& m, const bytes&) {
  settle(m);
  const marking_check& check = m.marking;
  bytes data{check.online_error, static_cast<std::uint8_t>(check.at), check.online_result, 0x00,
             static_cast<std::uint8_t>(check.online ? 1 : 0)};
  if (check.at == phase::ready) {
    append_tlv(data, 2004, {static_cast<std::uint8_t>(offline_result | check.online_result)});
    data.insert(data.end(), check.server_tags.begin(), check.server_tags.end());
    if (check.online) {
      append_tlv(data, 2106, {check.online_result});
      // The item's status: not as planned when the server's verdict denies it (bit 3 clear);
      // with no answer from the server it stays as planned.
      const bool denied = check.online_error == 0 && (check.online_result & 0x08) == 0;
      append_tlv(data, 2109, {static_cast<std::uint8_t>(denied ? 2 : 1)});
    }
  }
  return success_answer(data);
}

bytes answer_code(register_model& m, const bytes& request) {
  if (request.size() != 3 || request[2] > 1) return error_answer(err::invalid_command_format);
  settle(m);
  marking_check& check = m.marking;
  if (check.at != phase::ready || check.decided) return error_answer(err::invalid_mode);
  check.decided = true;
  withdraw_requests(m.exchange, exchange_channel::check_mark);
  if (request[2] == 1) check.accepted.push_back({check.code, check.online_result});
  return success_answer({check.online_result});
}

}  // namespace

void add_marking_commands(command_table& table) {
  table.add({0x55, 0x40}, begin_check);
  table.add({0x55, 0x41}, check_status);
  table.add({0xA4, 0xB2}, answer_code);
  table.add({0xA4, 0xB3}, [](register_model& m, const bytes&) {
    withdraw_requests(m.exchange, exchange_channel::check_mark);
    std::vector<accepted_code> accepted = std::move(m.marking.accepted);
    const int checks = m.marking.checks;
    const bool never_ready = m.marking.never_ready;
    m.marking = marking_check{};
    m.marking.accepted = std::move(accepted);
    m.marking.checks = checks;
    m.marking.never_ready = never_ready;
    return success_answer();
  });
  // A ready check runs until its code is accepted or declined: cancelling it is how a cashier
  // turns down a checked code without a decision, and it leaves no check behind.
  table.add({0x55, 0x44}, [](register_model& m, const bytes&) {
    const marking_check& check = m.marking;
    const bool runs = check.at == phase::in_progress || (check.at == phase::ready && !check.decided);
    if (!runs) return error_answer(err::invalid_mode);
    withdraw_requests(m.exchange, exchange_channel::check_mark);
    m.marking.at = phase::none;
    return success_answer();
  });
  table.add({0x55, 0x45}, [](register_model& m, const bytes&) {
    ping_marking_server(m.exchange);
    return success_answer();
  });
  // Ready with the time the server took to be reached; not ready while the ping waits (no error)
  // or when the server was not reached or no server is named (402, no connection with it).
  table.add({0x55, 0x46}, [](register_model& m, const bytes&) {
    const marking_ping& ping = marking_ping_status(m.exchange);
    const bool reached = ping.at == marking_ping::state::reached;
    const bool failed = ping.at == marking_ping::state::unnamed || ping.at == marking_ping::state::not_reached ||
                        ping.at == marking_ping::state::none;
    bytes data{static_cast<std::uint8_t>(reached ? 1 : 0)};
    append_le(data, failed ? server_not_reached_error : 0, 2);
    append_le(data, reached ? ping.answer_ms : 0, 4);
    return success_answer(data);
  });
}

}  // namespace ts::kkt_emulator
