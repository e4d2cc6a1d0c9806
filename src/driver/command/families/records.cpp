// Reading records one call at a time: BEGIN_READ_RECORDS queues the reads of a record type and
// gathers the records, READ_NEXT_RECORD hands one out, END_READ_RECORDS drops the reading. The
// readings themselves are the command engine's records reader; the register is asked only by
// BEGIN_READ_RECORDS.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "dictionary/device_setting_info.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

void end_unless_ok(command_engine& e, error::value code) {
  if (code != error::ok) e.finish_with_error(code);
}

void queue_begin(command_engine& e, const std::string&) { end_unless_ok(e, e.records().begin()); }

bool collect(command_engine& e) {
  const error::value code = e.records().collect();
  if (code == error::ok) return true;
  e.log(QStringLiteral("error the records' answer does not fit its layout"));
  e.stop_with(code);
  return false;
}

void queue_next(command_engine& e, const std::string&) {
  const error::value code = e.records().next();
  // A password setting read back as a record keeps its value out of the log.
  const params::param* setting = e.params().output(LIBKVIT_PARAM_SETTING_ID);
  e.set_setting_value_secret(setting != nullptr && setting->to_int() <= 0xFFFF &&
                             find_device_setting_info(static_cast<std::uint16_t>(setting->to_int())).secret);
  end_unless_ok(e, code);
}

void queue_end(command_engine& e, const std::string&) { end_unless_ok(e, e.records().end()); }

// The pseudo-steps of the FN archive reads: a code they give ends the command, the records
// gathered so far staying.
std::optional<reply_source> archive_step(command_engine& e, error::value code) {
  if (code != error::ok) {
    e.log(QStringLiteral("error reading the FN archive: %1").arg(static_cast<int>(code)));
    e.stop_with(code);
  }
  return std::nullopt;
}

std::optional<reply_source> document_header(command_engine& e, const device_request& r) {
  return archive_step(e, e.records().on_document_header(r));
}
std::optional<reply_source> document_tlv(command_engine& e, const device_request& r) {
  return archive_step(e, e.records().on_document_tlv(r));
}
std::optional<reply_source> registration_header(command_engine& e, const device_request& r) {
  return archive_step(e, e.records().on_registration_header(r));
}
std::optional<reply_source> registration_tlv(command_engine& e, const device_request& r) {
  return archive_step(e, e.records().on_registration_tlv(r));
}

}  // namespace

void add_record_commands(command_registry& registry) {
  registry.add(making_no_document(command_row{
      command_type::BEGIN_READ_RECORDS, wait_class::begin_read_records, queue_begin, collect, {}, nullptr}));
  registry.add(making_no_document(plain_command(command_type::READ_NEXT_RECORD, queue_next)));
  registry.add(making_no_document(plain_command(command_type::END_READ_RECORDS, queue_end)));
  registry.add(pseudo_step_row{step::fn_archive_check, document_header});
  registry.add(pseudo_step_row{step::fn_archive_repeat, document_tlv});
  registry.add(pseudo_step_row{step::fn_registration_check, registration_header});
  registry.add(pseudo_step_row{step::fn_registration_repeat, registration_tlv});
}

}  // namespace ts::driver
