// FN operations: registration, FN replacement, change of the registration parameters and the
// closing of the FN archive; the registration data read back with their activity flags; the
// fiscal attributes written on their own and the sales-notice tags; the initialisation of the
// marking module.
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/activity_flags.h"
#include "command/families/families.h"
#include "dictionary/ffd_tags.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"
#include "params/param_bytearray.h"
#include "params/param_int.h"

namespace ts::driver {

namespace {

// FFD codes of the register that change which tags a registration carries.
constexpr std::uint64_t ffd_1_1 = 3;
constexpr std::uint64_t ffd_1_2 = 4;

// The activity tags of FFD 1.1, written one by one; under FFD 1.2 they make up tag 1290.
constexpr std::array<int, 7> activity_tags = {1108, 1109, 1110, 1126, 1193, 1207, 1221};
// Sources that an FFD 1.2 registration must name besides the activity tags.
constexpr std::array<int, 3> required_activity_params = {
    LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, LIBKVIT_PARAM_INSURANCE_ACTIVITY, LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS};

const params::param* last_tag_value(const command_engine& e, int tag) {
  const auto it = e.params().input_tag_params.find(tag);
  return it == e.params().input_tag_params.end() || it->second.empty() ? nullptr : it->second.back().get();
}

bool flag_source_true(const command_engine& e, int source) {
  if (parameter_store::is_tag_id(source)) {
    const params::param* value = last_tag_value(e, source);
    return value != nullptr && value->to_bool();
  }
  return e.params().input_true(source);
}

// Writes every value of a tag the caller set; one the caller did not set ends the command with
// 8. False when the command cannot go on.
bool write_required(command_engine& e, int tag) {
  if (!e.params().has_tag(tag)) return refuse_missing(e, tag);
  return e.queue_tag_write(tag, document_tag_prefix);
}

bool write_required(command_engine& e, std::initializer_list<int> tags) {
  for (const int tag : tags)
    if (!write_required(e, tag)) return false;
  return true;
}

void append_int_tag(command_engine& e, int tag, std::uint64_t value) {
  e.params().append_tag(tag, std::make_shared<params::param_int>(value));
}

bool write_activity_flags(command_engine& e, std::uint64_t ffd) {
  if (ffd == ffd_1_1) {
    for (const int tag : activity_tags)
      if (!write_required(e, tag)) return false;
    return true;
  }
  if (ffd != ffd_1_2) return true;
  for (const int tag : activity_tags)
    if (!e.params().has_tag(tag)) return refuse_missing(e, tag);
  for (const int id : required_activity_params)
    if (!e.params().has_input(id)) return refuse_missing(e, id);
  // The FN keeps one 1290: the bits the caller gave in the tag itself join those of the flags.
  std::uint64_t flags = 0;
  const auto given = e.params().input_tag_params.find(1290);
  if (given != e.params().input_tag_params.end())
    for (const auto& value : given->second) flags |= value->to_int();
  for (const activity_flag& f : activity_flags)
    if (flag_source_true(e, f.source)) flags |= f.mask();
  e.params().input_tag_params.erase(1290);
  append_int_tag(e, 1290, flags);
  return e.queue_tag_write(1290, document_tag_prefix);
}

// The registration's own tags, in the order the FN takes them. The agent's sign (1057), the
// machine's number (1036) and the FNS site, sender's e-mail and OFD name (1060, 1117, 1046)
// are required only under FFD 1.1, for an automatic register and outside the offline mode,
// and written whenever given; so are the activity tags below FFD 1.1.
bool write_registration_tags(command_engine& e, std::uint64_t ffd) {
  if (!write_required(e, {1009, 1018, 1048, 1062})) return false;
  if (!(ffd == ffd_1_1 ? write_required(e, 1057) : write_given(e, 1057))) return false;
  if (!write_required(e, {1187, 1037, 1001})) return false;
  if (!(last_tag_value(e, 1001)->to_bool() ? write_required(e, 1036) : write_given(e, 1036))) return false;
  if (!write_required(e, {1002, 1017})) return false;
  if (!(last_tag_value(e, 1002)->to_bool() ? write_given(e, {1060, 1117, 1046})
                                           : write_required(e, {1060, 1117, 1046})))
    return false;
  if (!write_required(e, 1056)) return false;
  if (ffd < ffd_1_1)
    for (const int tag : activity_tags)
      if (!write_given(e, tag)) return false;
  return write_activity_flags(e, ffd);
}

// The FFD code of the registration's tag 1209; 0 without it.
std::uint64_t registration_ffd(const command_engine& e) {
  const params::param* version = last_tag_value(e, 1209);
  return version != nullptr ? ffd_version_from_param(version->to_int()) : 0;
}

// The tags a registration, an FN replacement or a change of parameters writes. The reasons
// of a change are 1205 from FFD 1.1 on, below it 1205 or 1101 (the reason's code of FFD
// 1.05); a first registration gives none. The conditions of use 1290 exist from FFD 1.2 on.
// The closing of the archive writes none.
bool fn_operation_tag(const command_engine& e, int tag) {
  static constexpr int registration_tags[] = {1209, 1009, 1018, 1048, 1062, 1057, 1187, 1037, 1001, 1036, 1002, 1017,
                                              1060, 1117, 1046, 1056, 1290, 1108, 1109, 1110, 1126, 1193, 1207, 1221};
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_OPERATION_TYPE);
  const std::uint64_t operation = type != nullptr ? type->to_int() : LIBKVIT_FNOP_REGISTRATION;
  if (operation == LIBKVIT_FNOP_CLOSE_ARCHIVE) return false;
  if (tag == 1205) return operation != LIBKVIT_FNOP_REGISTRATION;
  if (tag == 1101) return operation != LIBKVIT_FNOP_REGISTRATION && registration_ffd(e) < ffd_1_1;
  if (tag == 1290) return registration_ffd(e) == ffd_1_2;
  return std::find(std::begin(registration_tags), std::end(registration_tags), tag) != std::end(registration_tags);
}

void queue_fn_operation(command_engine& e, const std::string&) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_OPERATION_TYPE);
  if (type == nullptr) {
    refuse_missing(e, LIBKVIT_PARAM_FN_OPERATION_TYPE);
    return;
  }
  const std::uint64_t operation = type->to_int();
  if (operation == LIBKVIT_FNOP_CLOSE_ARCHIVE) {
    e.queue(step::fn_archive_close);
    return;
  }
  if (operation > LIBKVIT_FNOP_CHANGE_PARAMETERS) {
    // A mistyped operation must not look like one carried out.
    refuse_unsupported(e, LIBKVIT_PARAM_FN_OPERATION_TYPE, operation);
    return;
  }
  const std::uint64_t ffd = registration_ffd(e);
  if (e.params().has_tag(1209) && ffd == 0) {
    // The FN's own code (4 for FFD 1.2, as its registration report reads) would go as code 0 and
    // come back as the register's error, not the caller's.
    const params::param* version = last_tag_value(e, 1209);
    e.params().set_output_int(LIBKVIT_PARAM_ERROR_TAG_NUMBER, 1209);
    e.log(QStringLiteral("error tag 1209 is no FFD version: %1").arg(version->to_string()));
    e.finish_with_error(error::invalid_param, QStringLiteral("%1: тег 1209 = %2: версия ФФД 100, 105, 110 или 120")
                                                  .arg(error::description(error::invalid_param), version->to_string()));
    return;
  }
  if (e.params().has_tag(1209)) {
    std::vector<std::uint8_t> data = document_tag_prefix;
    (void)append_tlv(data, 1209, {static_cast<std::uint8_t>(ffd)});
    if (!e.queue(step::tag_write, std::move(data))) return;
  }
  if (!write_registration_tags(e, ffd)) return;
  if (operation == LIBKVIT_FNOP_CHANGE_FN) {
    // The FN replacement is always among the reasons.
    const params::param* reason = last_tag_value(e, 1205);
    append_int_tag(e, 1205, reason != nullptr ? (reason->to_int() | 1) : 1);
    if (!e.queue_tag_write(1205, document_tag_prefix) || !write_given(e, 1101)) return;
  } else if (operation == LIBKVIT_FNOP_CHANGE_PARAMETERS) {
    // Below FFD 1.1 the FN takes the reason's code 1101 in place of the reasons' bits.
    const bool code_only = ffd < ffd_1_1 && e.params().has_tag(1101) && !e.params().has_tag(1205);
    if (!(code_only ? write_given(e, 1101) : write_required(e, 1205) && write_given(e, 1101))) return;
  }
  e.queue(step::fn_operation);
}

bool fn_operation_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_OPERATION_TYPE);
  const std::uint64_t t = type != nullptr ? type->to_int() : ~0ull;
  if (t <= 2) e.store_text(step::fn_operation, 3);
  if (t == 3) e.store_text(step::fn_archive_close, 3);
  return true;
}

// --- Sales notices and fiscal attributes ---

// A block of TLVs, each the tag's last value as register text; false when a tag is not set.
bool text_block(command_engine& e, std::initializer_list<int> tags, std::vector<std::uint8_t>& block) {
  for (const int tag : tags) {
    const params::param* value = last_tag_value(e, tag);
    if (value == nullptr) return refuse_missing(e, tag);
    std::vector<std::uint8_t> text;
    codec::write_text(value->to_string(), text);
    if (!append_tlv(block, static_cast<std::uint16_t>(tag), text)) {
      e.log(QStringLiteral("error tag %1 is too long").arg(tag));
      e.finish_with_error(error::invalid_param);
      return false;
    }
  }
  return true;
}

bool write_block_tag(command_engine& e, int tag, std::vector<std::uint8_t> block) {
  e.params().append_tag(tag, std::make_shared<params::param_bytearray>(std::move(block)));
  return e.queue_tag_write(tag, document_tag_prefix);
}

bool sales_notice_tag(const command_engine&, int tag) {
  return tag == 1228 || tag == 1256 || tag == 1261 || (tag >= 1262 && tag <= 1265);
}

void queue_write_sales_notice(command_engine& e, const std::string&) {
  std::vector<std::uint8_t> industry;
  if (!text_block(e, {1228}, industry) || !write_block_tag(e, 1256, std::move(industry))) return;
  std::vector<std::uint8_t> operation;
  if (!text_block(e, {1262, 1263, 1264, 1265}, operation)) return;
  write_block_tag(e, 1261, std::move(operation));
}

void queue_fn_write_attributes(command_engine& e, const std::string&) {
  // The map is ordered by tag number; a tag the dictionary does not know ends the command
  // before anything is sent.
  for (const auto& tag : e.params().input_tag_params) {
    if (!has_ffd_tag_info(static_cast<std::uint16_t>(tag.first))) {
      e.log(QStringLiteral("error tag %1 is not a fiscal tag").arg(tag.first));
      e.finish_with_error(error::invalid_field_number);
      return;
    }
  }
  for (const auto& tag : e.params().input_tag_params)
    if (!e.queue_tag_write(tag.first, document_tag_prefix)) return;
}

// The marking module starts its initialisation, then is polled until it is no longer busy.
void queue_init_mgm(command_engine& e, const std::string&) {
  if (e.queue(step::mgm_init) && e.queue(step::mgm_status, {}, true, poll_delay_ms)) e.queue(step::mgm_poll, {}, false);
}

std::optional<reply_source> mgm_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::mgm_status, 2,
                   [](std::uint8_t value, const device_request&) { return std::optional<bool>(value != 1); });
  return std::nullopt;
}

// The registration tags the FN is asked for, in asking order.
constexpr std::array<std::uint16_t, 24> registration_info_tags = {1209, 1060, 1009, 1018, 1048, 1062, 1117, 1187,
                                                                  1037, 1001, 1036, 1002, 1056, 1017, 1046, 1057,
                                                                  1108, 1109, 1110, 1126, 1221, 1207, 1193, 1290};
// Of those, the ones read into outputs before the activity flags.
constexpr std::array<std::uint16_t, 17> registration_info_outputs = {
    1209, 1060, 1009, 1018, 1048, 1062, 1117, 1187, 1037, 1001, 1036, 1002, 1056, 1017, 1046, 1057, 1290};
// The tags an FN without tag 1290 holds the activity flags in.
constexpr std::array<std::uint16_t, 7> registration_info_activity_tags = {1108, 1109, 1110, 1126, 1221, 1207, 1193};

// The answer of a registration tag's query as the output of the tag's number; a tag the FN
// does not hold (answered "no more data") or was not asked for gives none. False when the
// answer does not fit.
bool store_registration_tag(command_engine& e, std::uint16_t tag) {
  std::vector<std::uint8_t> key;
  codec::write_uint16_le(tag, key);
  codec::write_uint8(0x00, key);
  const device_request* query = e.requests().find_request(step::tag_query, key);
  if (query == nullptr || (query->answered && query->answer_code == error::fn_no_more_data)) return true;
  if (e.store_tag_answer(tag)) return true;
  e.layout_failed(step::tag_query);
  return false;
}

}  // namespace

void queue_registration_info(command_engine& e) {
  for (const std::uint16_t tag : registration_info_tags)
    if (!e.queue_tag_query(tag)) return;
}

bool registration_info_result(command_engine& e) {
  for (const std::uint16_t tag : registration_info_outputs)
    if (!store_registration_tag(e, tag)) return false;
  parameter_store& p = e.params();
  if (const params::param* combined = p.output(1290)) {
    const std::uint64_t flags = combined->to_int();
    for (const activity_flag& f : activity_flags) p.set_output_bool(f.source, (flags & f.mask()) != 0);
    return true;
  }
  for (const std::uint16_t tag : registration_info_activity_tags)
    if (!store_registration_tag(e, tag)) return false;
  return true;
}

void add_fn_operation_commands(command_registry& registry) {
  registry.add(command_row{command_type::FN_OPERATION,
                           wait_class::device_command,
                           queue_fn_operation,
                           fn_operation_result,
                           {},
                           nullptr,
                           fn_operation_tag});
  command_row notice = plain_command(command_type::WRITE_SALES_NOTICE, queue_write_sales_notice);
  notice.takes_tag = sales_notice_tag;
  registry.add(notice);
  command_row attributes = plain_command(command_type::FN_WRITE_ATTRIBUTES, queue_fn_write_attributes);
  attributes.takes_tag = checks_its_own_tags;
  registry.add(attributes);
  registry.add(command_row{command_type::INIT_MGM, wait_class::init_mgm, queue_init_mgm, nullptr, {}, nullptr});
  registry.add(pseudo_step_row{step::mgm_poll, mgm_poll});
}

}  // namespace ts::driver
