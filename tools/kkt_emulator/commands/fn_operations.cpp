// The FN's own operations: registration, re-registration and FN replacement (A6, after the E8
// writes of the registration's tags), the closing of the FN archive (A7) and the putting in of a
// new FN (FA, the emulator's own service command). A6 checks the tags its FFD demands, the
// registration number, the INNs and the tags that exclude each other (model/registration_checks.h),
// and refuses a registration that fails one with the register's error byte; it counts the FN's
// registrations and refuses one past their limit. Under FFD 1.05 a later registration may give its
// reason as the code 1101 in place of the bits of 1205. An FN in fiscal mode holds its
// registration from the start (register_standing_fn). The FN's replacement is the first document
// of a new FN, put in after the old one's archive was closed.
#include <array>
#include <optional>
#include <string>

#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/fn_fixture.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/model/registration_checks.h"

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

// The reasons of a registration (1205) in one TLV, with the bits of every 1205 given: the driver
// adds the replacement's bit as a further value of the tag, and a report holds one 1205.
std::vector<tlv> with_one_reason(std::vector<tlv> tags) {
  std::uint64_t reasons = 0;
  std::size_t first = tags.size();
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (tags[i].tag == 1205) {
      reasons |= tags[i].number();
      if (first == tags.size()) first = i;
    }
  if (first == tags.size()) return tags;
  std::vector<tlv> merged;
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (i == first)
      merged.push_back(number_tlv(1205, reasons));
    else if (tags[i].tag != 1205)
      merged.push_back(std::move(tags[i]));
  return merged;
}

// Whether the registration says the FN was replaced: bit 0 of 1205, or the reason's code 1 of
// FFD 1.05.
bool replaces_fn(const std::vector<tlv>& tags) {
  const tlv* reasons = find_tlv(tags, 1205);
  const tlv* code = reason_code(tags);
  return (reasons != nullptr && (reasons->number() & fn_replaced) != 0) || (code != nullptr && code->number() == 1);
}

// The user's and the register's requisites a registration report holds, which the report on the
// closing of the archive repeats.
constexpr std::array<std::uint16_t, 5> owner_tags = {1048, 1018, 1009, 1187, 1037};

// The printed lines that name the register and its user.
std::vector<std::string> owner_lines(std::string title, const std::vector<tlv>& tags) {
  const tlv* number = find_tlv(tags, 1037);
  const tlv* inn = find_tlv(tags, 1018);
  return {std::move(title), "РН ККТ " + (number != nullptr ? number->text() : std::string()),
          "ИНН " + (inn != nullptr ? inn->text() : std::string())};
}

// Signs the registration report of the tags and keeps it as the FN's newest registration, with
// the tags the document holds (the cashier's among them). The report of an FN's replacement is
// a change of the registration, the new FN's first document.
const fn_document& carry_out_registration(register_model& m, std::vector<tlv> tags) {
  fn_registrations& r = m.registrations;
  const bool replacement = replaces_fn(tags);
  const bool first = r.current() == nullptr && !replacement;
  const std::uint8_t type = first ? fn_document_type::registration : fn_document_type::re_registration;
  const std::string title = first ? "ОТЧЕТ О РЕГИСТРАЦИИ"
                            : replacement ? "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ (ЗАМЕНА ФН)"
                                          : "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ";
  std::vector<std::string> lines = owner_lines(title, tags);
  // A change of the registration carries the FN's totals counters so far (a new FN's, on its
  // replacement, all 0).
  if (!first) tags.push_back(totals_counters(1157, m.fn_totals));
  const fn_document& d = sign_document(m, type, std::move(tags), std::move(lines));
  fn_registration stored;
  stored.number = static_cast<std::uint8_t>(r.list.size() + 1);
  stored.document = d.number;
  stored.document_type = type;
  stored.tags = d.tags;
  r.list.push_back(std::move(stored));
  // The first registration takes the FN from its readiness into fiscal mode.
  m.fn_state.state = fiscal_mode;
  m.ever_registered = true;
  return d;
}

// Whether the FN, in its phase of life, takes a registration of the tags: a first one, without a
// reason, and an FN's replacement on an FN not yet registered (the replacement only in a register
// registered before); a change of the registration, with its reason, on a registered one.
std::optional<bytes> refused_for_phase(const register_model& m, const std::vector<tlv>& tags) {
  const bool registered = m.registrations.current() != nullptr;
  if (replaces_fn(tags))
    return registered || !m.ever_registered ? std::optional<bytes>(error_answer(err::fn_invalid_state)) : std::nullopt;
  // A first registration gives no reason; every later one does: its bits (1205), or under FFD
  // 1.05 the reason's code (1101).
  const bool reason = find_tlv(tags, 1205) != nullptr || reason_code(tags) != nullptr;
  if (registered != reason) return error_answer(err::invalid_data);
  return std::nullopt;
}

bytes fn_operation(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  fn_registrations& r = m.registrations;
  if (r.archive_closed || m.receipt.open || m.shift.open) return error_answer(err::invalid_mode);
  std::vector<tlv> tags = with_one_reason(std::move(m.pending_tags));
  m.pending_tags.clear();
  if (!sound_registration(tags)) return error_answer(err::invalid_data);
  if (const std::optional<bytes> refusal = refused_for_phase(m, tags)) return *refusal;
  if (const registration_refusal refusal = check_registration(tags, m.serial_number); refusal.error != 0)
    return refusal.error == err::extended ? error_answer(refusal.error, refusal.sub_code) : error_answer(refusal.error);
  if (r.left() == 0) return error_answer(err::no_registrations_left);
  return document_answer(m, carry_out_registration(m, std::move(tags)).text);
}

bytes close_archive(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  fn_registrations& r = m.registrations;
  if (r.current() == nullptr || r.archive_closed || m.shift.open) return error_answer(err::invalid_mode);
  std::vector<tlv> owner;
  for (const std::uint16_t tag : owner_tags)
    if (const tlv* t = r.current()->tag(tag)) owner.push_back(*t);
  std::vector<std::string> lines = owner_lines("ОТЧЕТ О ЗАКРЫТИИ ФН", owner);
  // The closing report carries the FN's totals counters of its whole life.
  owner.push_back(totals_counters(1157, m.fn_totals));
  const fn_document& d = sign_document(m, fn_document_type::archive_close, std::move(owner), std::move(lines));
  r.archive_closed = true;
  m.fn_state.state = post_fiscal_mode;
  return document_answer(m, d.text);
}

// FA and the new FN's serial number, sixteen characters: the old FN taken out, once its archive
// is closed (or while it holds no registration), and a new one put in.
bytes new_fn(register_model& m, const bytes& request) {
  if (request.size() != 17) return error_answer(err::invalid_length);
  const std::string serial(request.begin() + 1, request.end());
  if (serial.find_first_not_of("0123456789") != std::string::npos || serial == m.fn.serial)
    return error_answer(err::invalid_data);
  if (m.fn_state.state == fiscal_mode) return error_answer(err::fn_invalid_state);
  if (m.receipt.open || m.shift.open) return error_answer(err::invalid_mode);
  put_in_new_fn(m, serial);
  return success_answer();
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

void put_in_new_fn(register_model& m, const std::string& serial) {
  const std::uint8_t fn_max_ffd = m.registrations.fn_max_ffd;
  m.fn = fn_archive{};
  m.fn.serial = serial;
  m.registrations = fn_registrations{};
  m.registrations.fn_max_ffd = fn_max_ffd;
  m.fn_state = fn_status{};
  m.fn_state.state = fiscalisation_ready;
  m.fn_totals = register_counters{};
  m.notices = sales_notices{};
  // The new FN counts its own shifts, and has sent nothing and waits to send nothing.
  m.shift.number = 0;
  m.exchange.fn_number = serial;
  m.exchange.tickets.clear();
  m.exchange.outbox.clear();
  m.exchange.current.reset();
}

void add_fn_operation_commands(command_table& table) {
  table.add({0xA6}, fn_operation);
  table.add({0xA7}, close_archive);
  table.add({0xFA}, new_fn);
}

}  // namespace ts::kkt_emulator
