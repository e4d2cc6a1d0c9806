/*
 * Gives the command families their shared helpers: checks of the caller's input, writers for the
 * tags the caller gave, small encoders and a loop that polls the device. A check that fails logs
 * the reason, ends the command with an error and returns false or an empty value, so its caller
 * has nothing left to do but return. The tag writers stop at the first write that returns false.
 * Input, outputs and the request queue belong to the engine passed in.
 */
#include <QRegularExpression>
#include <algorithm>
#include <iterator>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/families/families.h"
#include "dictionary/param_names.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"
#include "tessel.pb.h"

namespace ts::driver {

bool checks_its_own_tags(const command_engine&, int) { return true; }

bool shift_report_tag(int tag) {
  return std::find(std::begin(shift_report_tags), std::end(shift_report_tags), tag) != std::end(shift_report_tags);
}

bool write_given(command_engine& e, int tag) {
  // A tag the caller did not give counts as success, so false means that a given tag could not be
  // queued.
  return !e.params().has_tag(tag) || e.queue_tag_write(tag, document_tag_prefix);
}

bool write_given(command_engine& e, std::initializer_list<int> tags) {
  for (const int tag : tags)
    if (!write_given(e, tag)) return false;
  return true;
}

bool write_shift_report_tags(command_engine& e) {
  for (const int tag : shift_report_tags)
    if (!write_given(e, tag)) return false;
  return true;
}

bool require(command_engine& e, std::initializer_list<int> ids) {
  for (const int id : ids)
    if (!e.params().has_input(id)) return refuse_missing(e, id);
  return true;
}

bool refuse_missing(command_engine& e, int id) {
  const bool tag = parameter_store::is_tag_id(id);
  e.log(
      QStringLiteral("error %1 %2 is required").arg(tag ? QStringLiteral("tag") : QStringLiteral("parameter")).arg(id));
  // The caller learns which one it must set, not only that one is missing.
  if (tag) e.params().set_output_int(LIBKVIT_PARAM_ERROR_TAG_NUMBER, id);
  e.finish_with_error(error::no_required_param,
                      QStringLiteral("%1: %2").arg(error::description(error::no_required_param), param_name(id)));
  return false;
}

bool refuse_unsupported(command_engine& e, int id, std::uint64_t value) {
  e.log(QStringLiteral("error %1 = %2 is not supported").arg(param_name_text(id)).arg(value));
  e.finish_with_error(
      error::not_supported,
      QStringLiteral("%1: %2 = %3").arg(error::description(error::not_supported), param_name(id)).arg(value));
  return false;
}

bool append_scaled_bcd(double value, std::uint32_t factor, std::size_t size, std::vector<std::uint8_t>& out) {
  std::uint64_t units = 0;
  // A value that cannot be scaled appends nothing, because write_bcd is not reached then.
  return codec::scale_and_round(value, factor, units) && codec::write_bcd(units, size, out);
}

std::optional<std::uint8_t> tax_code_input(command_engine& e) {
  // The input is dereferenced at once, so the tax type must be known to be given before this is
  // called.
  const std::uint64_t type = e.params().input(LIBKVIT_PARAM_TAX_TYPE)->to_int();
  const std::optional<std::uint8_t> code = tax_type_to_device(type);
  if (!code) {
    e.log(QStringLiteral("error tax type %1 is none the driver knows").arg(type));
    e.finish_with_error(error::invalid_tax_type);
  }
  return code;
}

bool append_number_bcd(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
  return codec::write_bcd(value, size, out);
}

command_row plain_command(command_type type, void (*queue)(command_engine&, const std::string&),
                          bool (*result)(command_engine&)) {
  return command_row{type, wait_class::device_command, queue, result, {}, nullptr};
}

command_row making_no_document(command_row row) {
  row.keeps_caller_tags = true;
  return row;
}

bool parse_fraction(const QString& text, std::uint64_t& n, std::uint64_t& d) {
  // Seventeen digits at most keep both numbers below 10^17, so the conversion to 64 bits cannot
  // overflow.
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,17})/([0-9]{1,17})$"));
  const QRegularExpressionMatch match = form.match(text);
  n = match.hasMatch() ? match.captured(1).toULongLong() : 0;
  d = match.hasMatch() ? match.captured(2).toULongLong() : 0;
  // 20/120 passes; 0/5, 5/5 and 7/5 do not, nor does text that failed to match, which left both
  // numbers at 0.
  return n != 0 && d != 0 && n < d;
}

std::string uint32_value_text(std::uint32_t value) {
  protobuf::uint32_value m;
  m.set_value(value);
  return m.SerializeAsString();
}

void poll_until_ready(command_engine& e, const device_request& request, step polled, std::size_t offset,
                      std::optional<bool> (*ready)(std::uint8_t value, const device_request& request)) {
  bool available = false;
  // The polled step is queued again on each round, so the last request holds the current answer.
  codec::byte_cursor in = e.answer_from(e.requests().find_last_request(polled), offset, available);
  const std::uint8_t value = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(polled);
    return;
  }
  const std::optional<bool> done = ready(value, request);
  if (!done) {
    e.layout_failed(request.step);
    return;
  }
  if (*done) return;
  // The poll must come before this step's own repeat, which reads the answer the poll brings.
  if (e.queue(polled, {}, true, poll_delay_ms)) e.queue(request.step, request.data, false);
}

}  // namespace ts::driver
