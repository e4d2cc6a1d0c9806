// The FN's own operations: registration, re-registration and FN replacement (A6, after the E8
// writes of the registration's tags), the closing of the FN archive (A7) and the FFD versions
// (91 36). A6 checks the tags its FFD demands
// and refuses a registration that lacks one with the register's error byte. Under FFD 1.05 a
// later registration may give its reason as the code 1101 in place of the bits of 1205. An FN in
// fiscal mode holds its registration from the start (register_standing_fn).
#include <array>

#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/fn_fixture.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

// Tags every registration carries, and those of FFD 1.1 alone.
constexpr std::array<std::uint16_t, 10> common_tags = {1009, 1018, 1048, 1062, 1187, 1037, 1001, 1002, 1017, 1056};
constexpr std::array<std::uint16_t, 8> ffd_1_1_tags = {1057, 1108, 1109, 1110, 1126, 1193, 1207, 1221};
// Bit 0 of the reasons (tag 1205): the FN was replaced.
constexpr std::uint64_t fn_replaced = 0x1;

bool has(const std::vector<tlv>& tags, std::uint16_t tag) { return find_tlv(tags, tag) != nullptr; }

// Whether the tags make a registration of their FFD.
bool sound_registration(const std::vector<tlv>& tags) {
  const tlv* ffd = find_tlv(tags, 1209);
  if (ffd == nullptr || ffd->value.size() != 1) return false;
  for (const std::uint16_t tag : common_tags)
    if (!has(tags, tag)) return false;
  if (find_tlv(tags, 1001)->number() != 0 && !has(tags, 1036)) return false;
  if (find_tlv(tags, 1002)->number() == 0)
    for (const std::uint16_t tag : {1060, 1117, 1046})
      if (!has(tags, tag)) return false;
  switch (ffd->value[0]) {
    case ffd_1_05:
      return !has(tags, 1290);
    case ffd_1_1:
      for (const std::uint16_t tag : ffd_1_1_tags)
        if (!has(tags, tag)) return false;
      return !has(tags, 1290);
    case ffd_1_2:
      // The activity flags travel in tag 1290 alone.
      for (const std::uint16_t tag : ffd_1_1_tags)
        if (tag != 1057 && has(tags, tag)) return false;
      return has(tags, 1290);
    default:
      return false;
  }
}

// The reason's code (1101, where 1 is the FN's replacement) of a registration under FFD 1.05,
// which gives it in place of the bits of 1205; none under a later FFD.
const tlv* reason_code(const std::vector<tlv>& tags) {
  const bool under_1_05 = sound_registration(tags) && find_tlv(tags, 1209)->value[0] == ffd_1_05;
  return under_1_05 ? find_tlv(tags, 1101) : nullptr;
}

// Signs the registration report of the tags and keeps it as the FN's newest registration, with
// the tags the document holds (the cashier's among them).
const fn_document& carry_out_registration(register_model& m, std::vector<tlv> tags) {
  fn_registrations& r = m.registrations;
  const tlv* code = reason_code(tags);
  std::uint64_t reasons = code != nullptr && code->number() == 1 ? fn_replaced : 0;
  for (const tlv& t : tags)
    if (t.tag == 1205) reasons |= t.number();
  const bool first = r.current() == nullptr;
  const std::uint8_t type = first ? fn_document_type::registration : fn_document_type::re_registration;
  const std::string title = first ? "ОТЧЕТ О РЕГИСТРАЦИИ"
                            : (reasons & fn_replaced) != 0 ? "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ (ЗАМЕНА ФН)"
                                                           : "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ";
  std::vector<std::string> lines = {title, "РН ККТ " + find_tlv(tags, 1037)->text(),
                                    "ИНН " + find_tlv(tags, 1018)->text()};
  const fn_document& d = sign_document(m, type, std::move(tags), std::move(lines));
  fn_registration stored;
  stored.number = static_cast<std::uint8_t>(r.list.size() + 1);
  stored.document = d.number;
  stored.document_type = type;
  stored.tags = d.tags;
  r.list.push_back(std::move(stored));
  // The first registration takes the FN from its readiness into fiscal mode.
  m.fn_state.state = fiscal_mode;
  return d;
}

bytes fn_operation(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  fn_registrations& r = m.registrations;
  if (r.archive_closed || m.receipt.open || m.shift.open) return error_answer(err::invalid_mode);
  std::vector<tlv> tags = std::move(m.pending_tags);
  m.pending_tags.clear();
  // A first registration gives no reason; every later one does: its bits (1205), or under FFD
  // 1.05 the reason's code (1101).
  const bool reason = find_tlv(tags, 1205) != nullptr || reason_code(tags) != nullptr;
  if (!sound_registration(tags) || (r.current() == nullptr) == reason) return error_answer(err::invalid_data);
  return document_answer(m, carry_out_registration(m, std::move(tags)).text);
}

bytes close_archive(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  fn_registrations& r = m.registrations;
  if (r.current() == nullptr || r.archive_closed || m.shift.open) return error_answer(err::invalid_mode);
  const fn_document& d = sign_document(m, fn_document_type::archive_close, {}, {"ОТЧЕТ О ЗАКРЫТИИ ФН"});
  r.archive_closed = true;
  m.fn_state.state = post_fiscal_mode;
  return document_answer(m, d.text);
}

}  // namespace

void register_standing_fn(register_model& m) {
  if (m.registrations.current() != nullptr) return;
  const register_clock running = m.clock;
  m.clock.stopped_at = standing_registration_time;
  const fn_document& d = carry_out_registration(m, standing_registration_tags());
  m.clock = running;
  // Registered before the emulator started: the OFD took the report long ago.
  m.exchange.tickets[d.number] = 1;
}

void add_fn_operation_commands(command_table& table) {
  table.add({0xA6}, fn_operation);
  table.add({0xA7}, close_archive);
}

}  // namespace ts::kkt_emulator
