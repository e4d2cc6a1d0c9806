// Marking codes: the check of a code by the FN's marking module and the marking server (start,
// progress, cancel, accept or decline, clearing the result), the module's key update, and the
// marking server's ping and status.
#include <QStringList>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// Item statuses of goods sold or returned by weight or measure: they carry a quantity.
constexpr std::uint64_t dry_for_sale = LIBKVIT_MES_DRY_FOR_SALE;
constexpr std::uint64_t dry_return = LIBKVIT_MES_DRY_RETURN;
// The check-request flag of a code whose type the FN finds out itself.
constexpr std::uint8_t auto_type_flag = 0x04;
// The online check's answer "the server did not answer in time".
constexpr std::uint8_t server_timeout = 99;

// Logs the reason, ends the command with the code and always returns false, so a bool helper can
// write "return refuse_marking(...)" in one statement. The reason reaches the log only. It is read
// as Latin-1, so it has to stay plain ASCII.
bool refuse_marking(command_engine& e, const char* what, error::value code) {
  e.log(QStringLiteral("error %1").arg(QLatin1String(what)));
  e.finish_with_error(code);
  return false;
}

// The value given as absent stands in only for a parameter the caller did not set; a zero the
// caller did set comes back as zero. This lets a flag default to 1 and still be switched off.
std::uint64_t input_int(const command_engine& e, int id, std::uint64_t absent) {
  const params::param* p = e.params().input(id);
  return p != nullptr ? p->to_int() : absent;
}

// Keeps only the low byte of the value: 258 would be written as 2.
void append_byte_tlv(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint64_t value) {
  (void)append_tlv(out, tag, {static_cast<std::uint8_t>(value & 0xFF)});
}

// TLV 1291 of a fractional quantity "n/d" of a piece item, in hundredths as the check wants it.
bool append_fraction(command_engine& e, double quantity, std::vector<std::uint8_t>& out) {
  // A fraction given with any unit but the piece is ignored, not refused, and adds nothing to the
  // request. The default 0 for the unit does not come into play here, as append_measure has
  // already refused a missing unit.
  const params::param* fraction = e.params().input(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY);
  if (fraction == nullptr || input_int(e, LIBKVIT_PARAM_MEASUREMENT_UNIT, 0) != LIBKVIT_IU_PIECE) return true;
  std::uint64_t n = 0;
  std::uint64_t d = 0;
  // The quantity compared is the caller's own double, not the thousandths written to tag 1023, so
  // 1.0001 is refused here. parse_fraction fills n and d, which the TLVs below are built from.
  if (quantity != 1.0 || !parse_fraction(fraction->to_string(), n, d))
    return refuse_marking(e, "the fractional quantity must be n/d, 0 < n < d, of the quantity 1",
                          error::invalid_quantity);
  // The three inner TLVs are gathered in a block of their own first, because 1291 wraps them and
  // needs their total length.
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> value;
  codec::write_text(fraction->to_string(), value);
  (void)append_tlv(block, 1292, value);
  // The codec writers append to the vector, so it is emptied before each use; otherwise 1293 would
  // begin with the text of 1292.
  value.clear();
  // For "1/2", tag 1292 holds the text "1/2", 1293 holds 100 and 1294 holds 200.
  codec::write_vln(n * 100, value);
  (void)append_tlv(block, 1293, value);
  value.clear();
  codec::write_vln(d * 100, value);
  (void)append_tlv(block, 1294, value);
  (void)append_tlv(out, 1291, block);
  return true;
}

// The quantity, unit and fraction of goods by weight or measure; false when the command ended.
bool append_measure(command_engine& e, std::vector<std::uint8_t>& out) {
  // Appends 1023, 2108 and, for a fraction of a piece, 1291, in that order. A refusal may come
  // after some of them are already in the buffer; that does no harm, since the caller then drops
  // the buffer without queueing it.
  const params::param* quantity = e.params().input(LIBKVIT_PARAM_QUANTITY);
  std::uint64_t thousandths = 0;
  if (quantity == nullptr || !codec::scale_and_round(quantity->to_double(), 1000, thousandths))
    return refuse_marking(e, "the quantity is missing, negative or no number", error::invalid_quantity);
  std::vector<std::uint8_t> value;
  // The number goes as an integer with its count of decimal places: 1.5 becomes 1500 with 3
  // places.
  codec::write_fvln(thousandths, 3, value);
  (void)append_tlv(out, 1023, value);
  const params::param* unit = e.params().input(LIBKVIT_PARAM_MEASUREMENT_UNIT);
  if (unit == nullptr) return refuse_missing(e, LIBKVIT_PARAM_MEASUREMENT_UNIT);
  (void)append_tlv(out, 2108, unit->to_bytearray());
  return append_fraction(e, quantity->to_double(), out);
}

// Builds a single request: the flags byte, the type byte if a type was given, the code's length,
// the code itself, then TLVs 2003 and 2102 and, for the two dry statuses, the measure. Nothing is
// queued until every part has been accepted.
void queue_begin_validation(command_engine& e, const std::string&) {
  if (!require(e,
               {LIBKVIT_PARAM_MARKING_CODE, LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_PARAM_MARKING_PROCESSING_MODE}))
    return;
  const parameter_store& p = e.params();
  // Converted before the length check because the limit counts UTF-8 bytes, not characters: a
  // Cyrillic letter takes two.
  const QByteArray code = p.input(LIBKVIT_PARAM_MARKING_CODE)->to_string().toUtf8();
  // The request gives the code's length in one byte.
  if (code.size() > 0xFF) {
    refuse_marking(e, "the marking code is longer than 255 bytes", error::invalid_param);
    return;
  }
  const params::param* type = p.input(LIBKVIT_PARAM_MARKING_CODE_TYPE);
  // Bit 0 asks to wait for the result and is set unless the caller turns it off; bit 1 keeps the
  // code from the server and is clear by default. Both inputs are expected to be 0 or 1, as they
  // are combined unmasked. With the default wait, no sending and the automatic type the flags are
  // 1 | 2 | 4 = 7.
  std::uint64_t flags = input_int(e, LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, 1);
  flags |= input_int(e, LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, 0) << 1;
  if (type != nullptr && type->to_int() == LIBKVIT_MCT12_AUTO) flags |= auto_type_flag;
  std::vector<std::uint8_t> data;
  codec::write_uint8(static_cast<std::uint8_t>(flags & 0xFF), data);
  if (type != nullptr) codec::write_uint8(static_cast<std::uint8_t>(type->to_int() & 0xFF), data);
  codec::write_uint8(static_cast<std::uint8_t>(code.size()), data);
  codec::write_string(std::string(code.constData(), static_cast<std::size_t>(code.size())), data);
  const std::uint64_t status = p.input(LIBKVIT_PARAM_MARKING_CODE_STATUS)->to_int();
  append_byte_tlv(data, 2003, status);
  append_byte_tlv(data, 2102, p.input(LIBKVIT_PARAM_MARKING_PROCESSING_MODE)->to_int());
  // On false append_measure has already ended the command with its own error, so no second one is
  // raised here.
  if ((status == dry_for_sale || status == dry_return) && !append_measure(e, data)) return;
  e.queue(step::marking_code_begin, std::move(data));
}

void queue_cancel_validation(command_engine& e, const std::string&) { e.queue(step::marking_code_cancel); }
void queue_validation_status(command_engine& e, const std::string&) { e.queue(step::marking_status_read); }
// Accepting and declining are the same step with a different byte. Only accepting has a result
// function, which reads the online result from the answer.
void queue_accept(command_engine& e, const std::string&) { e.queue(step::marking_code_answer, {0x01}); }
void queue_decline(command_engine& e, const std::string&) { e.queue(step::marking_code_answer, {0x00}); }
void queue_clear_result(command_engine& e, const std::string&) { e.queue(step::marking_result_clear); }
void queue_server_ping(command_engine& e, const std::string&) { e.queue(step::marking_server_ping); }
void queue_server_status(command_engine& e, const std::string&) { e.queue(step::marking_server_status); }

void queue_update_keys(command_engine& e, const std::string&) {
  // The order matters: the start, the first status request, then the poll, which is queued with
  // no_reply. The chain stops at the first step that cannot be queued.
  if (e.queue(step::key_update_start) && e.queue(step::key_update_status)) e.queue(step::key_update_poll, {}, no_reply);
}

// --- results ---

// A cursor over the first answer of the step from offset 2; false (15 stored) when missing.
bool answer_of(command_engine& e, step code, codec::byte_cursor& in) {
  bool available = false;
  in = e.answer_from(e.requests().find_first_request(code), 2, available);
  if (available) return true;
  e.layout_failed(code);
  return false;
}

bool begin_validation_result(command_engine& e) {
  codec::byte_cursor in;
  if (!answer_of(e, step::marking_code_begin, in)) return false;
  const std::uint8_t result = codec::read_uint8(in);
  const std::uint8_t offline_error = codec::read_uint8(in);
  // One check covers both reads. The outputs are set only after it, so a short answer leaves
  // neither of them half reported.
  if (in.failed()) {
    e.layout_failed(step::marking_code_begin);
    return false;
  }
  e.params().set_output_int(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT, result);
  e.params().set_output_int(LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR, offline_error);
  return true;
}

// Code 6 has no text of its own and falls, like every other unlisted code, to the default text
// about a wrong parameter value.
QString online_error_text(std::uint8_t r) {
  switch (r) {
    case 0:
      return QStringLiteral("Ошибок нет");
    case 1:
      return QStringLiteral("Неверный фискальный признак ответа");
    case 2:
      return QStringLiteral("Неверный формат реквизиов ответа");
    case 3:
      return QStringLiteral("Неверный номер запроса в ответе");
    case 4:
      return QStringLiteral("Неверный номер ФН");
    case 5:
      return QStringLiteral("Неверный CRC блока данных");
    case 7:
      return QStringLiteral("Неверная длина ответа");
    case server_timeout:
      return QStringLiteral("Истёк таймаут проверки КМ");
    default:
      return QStringLiteral("Неверное значение параметра");
  }
}

// Reads the answer in two stages: the error and state bytes first, then, only if a check is
// running, the online result, the sent flag and a run of TLVs up to the end of the answer.
bool validation_status_result(command_engine& e) {
  codec::byte_cursor in;
  if (!answer_of(e, step::marking_status_read, in)) return false;
  parameter_store& p = e.params();
  const std::uint8_t r = codec::read_uint8(in);
  const std::uint8_t state = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::marking_status_read);
    return false;
  }
  // Set before the state is looked at, so the caller gets the error code even when the command
  // stops below. Only the timeout, 99, is replaced by the library's own error; the other codes
  // pass through unchanged.
  p.set_output_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR,
                   r == server_timeout ? LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED : r);
  // Has to come before the further reads: with no check running the command ends as an invalid
  // state, whatever follows in the answer, and not as a layout error.
  if (state == 0) {
    e.log(QStringLiteral("error no marking code check is running"));
    e.stop_with(error::invalid_state);
    return false;
  }
  const std::uint8_t online = codec::read_uint8(in);
  in.skip(1);
  const std::uint8_t sent = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::marking_status_read);
    return false;
  }
  // State 1 gives false and 2 gives true; with any other state the output is not set at all.
  if (state == 1 || state == 2) p.set_output_bool(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY, state == 2);
  p.set_output_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, online);
  p.set_output_bool(LIBKVIT_PARAM_IS_REQUEST_SENT, sent != 0);
  // Takes the raw code, not the replaced one stored above, so that 99 still finds its timeout
  // text.
  p.set_output_string(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION, online_error_text(r));
  QStringList tags;
  // An answer without TLVs skips the loop and gives an empty list. A single byte left over makes
  // the tag read fail and ends in the layout error.
  while (!in.at_end()) {
    const std::uint16_t tag = codec::read_uint16_le(in);
    // The failure test comes first, so a tag number read only in part is never passed on to be
    // stored.
    if (in.failed() || !store_tag_value(p, tag, in, tag)) {
      // What was read before stays; the list names only the tags stored.
      p.set_output_string(LIBKVIT_PARAM_TLV_LIST, tags.join(QLatin1Char(';')));
      e.layout_failed(step::marking_status_read);
      return false;
    }
    // Added only once the value is stored, in the order of the answer; a tag that comes twice is
    // listed twice.
    tags.append(QString::number(tag));
  }
  p.set_output_string(LIBKVIT_PARAM_TLV_LIST, tags.join(QLatin1Char(';')));
  return true;
}

// Writes the same output as the status command does, so the online result is found in one place
// after either.
bool accept_result(command_engine& e) {
  codec::byte_cursor in;
  if (!answer_of(e, step::marking_code_answer, in)) return false;
  const std::uint8_t online = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::marking_code_answer);
    return false;
  }
  e.params().set_output_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, online);
  return true;
}

bool validation_ready_result(command_engine& e) {
  e.params().set_output_bool(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY, true);
  return true;
}

// Needs seven bytes after the offset: one for readiness, two for the error code and four for the
// response time, the numbers little-endian. A shorter answer sets no outputs.
bool server_status_result(command_engine& e) {
  codec::byte_cursor in;
  if (!answer_of(e, step::marking_server_status, in)) return false;
  const std::uint8_t ready = codec::read_uint8(in);
  const std::uint16_t code = codec::read_uint16_le(in);
  const std::uint32_t time = codec::read_uint32_le(in);
  if (in.failed()) {
    e.layout_failed(step::marking_server_status);
    return false;
  }
  parameter_store& p = e.params();
  p.set_output_bool(LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY, ready != 0);
  p.set_output_int(LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE, code);
  // The server's code is looked up among the library's own errors for its text, while the number
  // is given out as it came.
  p.set_output_string(LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION, error::description(error::from_int(code)));
  p.set_output_int(LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME, time);
  return true;
}

}  // namespace

void add_marking_commands(command_registry& registry) {
  registry.add(
      plain_command(command_type::BEGIN_MARKING_CODE_VALIDATION, queue_begin_validation, begin_validation_result));
  registry.add(plain_command(command_type::CANCEL_MARKING_CODE_VALIDATION, queue_cancel_validation));
  registry.add(making_no_document(plain_command(command_type::GET_MARKING_CODE_VALIDATION_STATUS,
                                                queue_validation_status, validation_status_result)));
  registry.add(plain_command(command_type::ACCEPT_MARKING_CODE, queue_accept, accept_result));
  registry.add(plain_command(command_type::DECLINE_MARKING_CODE, queue_decline));
  registry.add(plain_command(command_type::CLEAR_MARKING_CODE_VALIDATION_RESULT, queue_clear_result));
  registry.add(making_no_document(
      plain_command(command_type::CHECK_MARKING_CODE_VALIDATION_READY, queue_nothing, validation_ready_result)));
  // Written out as a full row because the key update has a wait class of its own choosing,
  // fiscal_operation; it has no result function and so sets no outputs here.
  registry.add(command_row{
      command_type::UPDATE_FNM_KEYS, wait_class::fiscal_operation, queue_update_keys, nullptr, {}, nullptr});
  registry.add(plain_command(command_type::PING_MARKING_SERVER, queue_server_ping));
  registry.add(making_no_document(
      plain_command(command_type::GET_MARKING_SERVER_STATUS, queue_server_status, server_status_result)));
}

}  // namespace ts::driver
