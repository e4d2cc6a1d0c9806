// The marking-code check: 55 40 starts it (flags, an optional code type, the code's length and
// the code, then TLVs 2003 and 2102, and for goods by weight 1023, 2108 and 1291); 55 41 tells
// its progress and, once ready, its result with TLVs; A4 B2 01 / 00 accepts or declines the
// code (the FN keeps an accepted one with its result for a receipt position), A4 B3 clears the
// result, 55 44 cancels a check that runs (in progress, or ready and
// neither accepted nor declined yet). Online, the FN sends the code to the marking server over
// exchange channel 5 and the check is in progress until that exchange ends; the server's
// verdict is the check-result TLV 2106 of its answer, and an answer without one confirms the
// code.
// 55 45 pings the marking server, 55 46 tells its status.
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
  // The type byte is optional: the request reads soundly with it or without it.
  if (!parse_request(request, 3, check) && !parse_request(request, 4, check)) return error_answer(err::invalid_data);
  const std::uint8_t flags = request[2];
  const bool to_server = (flags & not_to_server_flag) == 0 && m.exchange.enabled &&
                         m.exchange.servers.count(exchange_channel::check_mark) != 0;
  if (to_server) {
    fault_plan none;
    check.online = true;
    check.outcomes_before = m.exchange.outcomes.size();
    const bytes body(check.code.begin(), check.code.end());
    queue_container(m.exchange, exchange_channel::check_mark, body);
    begin_exchange(m.exchange, none);
    check.at = phase::in_progress;
  } else {
    check.at = check.never_ready ? phase::in_progress : phase::ready;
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

// An online check is ready once its exchange has an outcome.
void settle(register_model& m) {
  marking_check& check = m.marking;
  if (check.at != phase::in_progress || check.never_ready) return;
  for (std::size_t i = check.outcomes_before; i < m.exchange.outcomes.size(); ++i) {
    const exchange_outcome& outcome = m.exchange.outcomes[i];
    if (outcome.channel != exchange_channel::check_mark) continue;
    const bool delivered = outcome.result == "delivered";
    check.online_error = delivered ? 0 : server_timeout;
    check.online_result = delivered ? server_verdict(outcome.answer_body) : 0;
    check.at = phase::ready;
    return;
  }
}

void append_tlv(bytes& out, std::uint16_t tag, const bytes& value) {
  append_le(out, tag, 2);
  append_le(out, value.size(), 2);
  out.insert(out.end(), value.begin(), value.end());
}

bytes check_status(register_model& m, const bytes&) {
  settle(m);
  const marking_check& check = m.marking;
  bytes data{check.online_error, static_cast<std::uint8_t>(check.at), check.online_result, 0x00,
             static_cast<std::uint8_t>(check.online ? 1 : 0)};
  if (check.at == phase::ready) {
    append_tlv(data, 2004, {static_cast<std::uint8_t>(offline_result | check.online_result)});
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
  if (request[2] == 1) check.accepted.push_back({check.code, check.online_result});
  return success_answer({check.online_result});
}

}  // namespace

void add_marking_commands(command_table& table) {
  table.add({0x55, 0x40}, begin_check);
  table.add({0x55, 0x41}, check_status);
  table.add({0xA4, 0xB2}, answer_code);
  table.add({0xA4, 0xB3}, [](register_model& m, const bytes&) {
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
    m.marking.at = phase::none;
    return success_answer();
  });
  table.add({0x55, 0x45}, [](register_model&, const bytes&) { return success_answer(); });
  // Ready, no error, an answer within 250 ms.
  table.add({0x55, 0x46}, [](register_model&, const bytes&) {
    return success_answer({0x01, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00});
  });
}

}  // namespace ts::kkt_emulator
