// The FN's data: its state, counters, documents by number, tickets, totals, marking-mode data
// and the key server's address, and the exchange errors, which the OFD relay tells while it
// carries the exchange and the register otherwise.
#include <QByteArray>
#include <array>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/activity_flags.h"
#include "command/families/data_layouts.h"
#include "command/families/families.h"
#include "fiscal/exchange_texts.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The registration data end with "no more data" on every request.
bool fn_query_accepts(const command_engine& e, const device_request&, error::value code) {
  // Registration info is the one data type for which this code ends the reading normally; for the
  // others it stays an error.
  const params::param* data_type = e.params().input(LIBKVIT_PARAM_FN_DATA_TYPE);
  return code == error::fn_no_more_data && data_type != nullptr && data_type->to_int() == LIBKVIT_FNDT_REG_INFO;
}

std::optional<reply_source> ofd_relay_mode(command_engine& e, const device_request&) {
  // The reply comes from the OFD actor and stays with this request, where exchange_branch and
  // exchange_errors_result look it up again.
  e.outbox().send_ofd_order(ofd_type::relay_mode);
  return reply_source::ofd;
}

std::optional<reply_source> ofd_status(command_engine& e, const device_request&) {
  // Queued by exchange_branch when the OFD actor relays; exchange_errors_result takes the network
  // error from the first byte of the reply.
  e.outbox().send_ofd_order(ofd_type::status);
  return reply_source::ofd;
}

// The OFD actor relays: it tells the exchange state; else the register does.
void exchange_branch(command_engine& e, std::uint8_t register_counter) {
  bool available = false;
  // The relay mode must have been answered before a branch step runs, because its first byte
  // decides which read is queued next.
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::ofd_relay_mode), 0, available);
  const std::uint8_t relay = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::ofd_relay_mode);
    return;
  }
  // exchange_errors_result makes the same test on the same byte to know which answer to look for,
  // so the two must change together.
  if (relay != 0) {
    e.queue(step::ofd_status);
  } else {
    // register_answer finds this request by its exact three bytes, so the two zeros are part of
    // the key.
    e.queue(step::register_read, {register_counter, 0x00, 0x00});
  }
}

std::optional<reply_source> ofd_exchange_branch(command_engine& e, const device_request&) {
  // The branch step sends nothing itself: it queues the real read and returns no reply source.
  // 0x2B is the register that exchange_errors_result reads back for the OFD.
  exchange_branch(e, 0x2B);
  return std::nullopt;
}

std::optional<reply_source> ism_exchange_branch(command_engine& e, const device_request&) {
  // Same branch for the marking server, whose errors are in register 0x49.
  exchange_branch(e, 0x49);
  return std::nullopt;
}

// An FN document number goes as four bytes; false (the command ended) when it is missing or
// wider.
bool document_number_data(command_engine& e, std::vector<std::uint8_t>& data) {
  std::uint64_t number = 0;
  if (!required_input(e, LIBKVIT_PARAM_DOCUMENT_NUMBER, 0xFFFFFFFFull, number)) return false;
  // The limit given to required_input makes this cast lossless; a wider number has already ended
  // the command.
  codec::write_uint32_le(static_cast<std::uint32_t>(number), data);
  return true;
}

bool tag_number_data(command_engine& e, std::vector<std::uint8_t>& data) {
  std::uint64_t tag = 0;
  if (!required_input(e, LIBKVIT_PARAM_TAG_NUMBER, 0xFFFF, tag)) return false;
  // The low byte goes first: tag 1290 is 0x050A and is sent as 0A 05.
  codec::write_uint16_le(static_cast<std::uint16_t>(tag), data);
  return true;
}

void queue_fn_query(command_engine& e, const std::string&) {
  std::uint64_t type = 0;
  // The data type chosen here selects the reads, and fn_query_result later picks their answers up
  // by step or register number. A new type therefore needs a case in both switches. Where several
  // reads are chained, the first queue call that returns false stops the rest.
  if (!required_input(e, LIBKVIT_PARAM_FN_DATA_TYPE, type)) return;
  const auto read = [&e](std::uint8_t number) { e.queue(step::register_read, {number, 0x00, 0x00}); };
  std::vector<std::uint8_t> data;
  std::uint64_t value = 0;
  std::uint64_t rt = 0;
  switch (type) {
    case LIBKVIT_FNDT_REG_INFO:
      queue_registration_info(e);
      return;
    case LIBKVIT_FNDT_TAG_VALUE:
      // Two bytes, the tag alone, make this request; the registration TLV case uses the same step
      // with a registration number in front.
      if (tag_number_data(e, data)) e.queue(step::fn_registration_read, std::move(data));
      return;
    case LIBKVIT_FNDT_REGISTRATION_TLV:
      // The registration's number and the counters' type go in one byte each: cut to it, they
      // would name another registration or counters than the caller's.
      if (!required_input(e, LIBKVIT_PARAM_REGISTRATION_NUMBER, 0xFF, value)) return;
      // The registration number must be pushed before tag_number_data appends the tag:
      // registration 2 and tag 1290 give 02 0A 05.
      data.push_back(static_cast<std::uint8_t>(value));
      if (tag_number_data(e, data)) e.queue(step::fn_registration_read, std::move(data));
      return;
    case LIBKVIT_FNDT_OFD_EXCHANGE_STATUS:
      e.queue(step::ofd_exchange_status_read);
      return;
    case LIBKVIT_FNDT_FN_INFO:
      // fn_info_result needs the answers of all these reads except the features read, whose
      // failure it tolerates.
      if (e.queue(step::fn_status_read) && e.queue(step::fn_number_read) && e.queue(step::fn_info_read) &&
          e.queue(step::fn_features_read))
        e.queue(step::okp_address_read, {0x01});
      return;
    case LIBKVIT_FNDT_LAST_REGISTRATION:
      // Register 0x30 gives the document number and time of the last registration, and 0x1A the
      // count of registrations.
      if (e.queue(step::register_read, {0x30, 0x00, 0x00})) read(0x1A);
      return;
    case LIBKVIT_FNDT_LAST_RECEIPT:
      return read(0x33);
    case LIBKVIT_FNDT_LAST_DOCUMENT:
      return read(0x34);
    case LIBKVIT_FNDT_SHIFT:
      return read(0x35);
    case LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT:
      return read(0x3A);
    case LIBKVIT_FNDT_FFD_VERSIONS:
      // The register gives the format versions; the version read adds the build number, which is
      // reported with them.
      if (e.queue(step::register_read, {0x36, 0x00, 0x00})) e.queue(step::version_read);
      return;
    case LIBKVIT_FNDT_VALIDITY:
      return read(0x1A);
    case LIBKVIT_FNDT_VALIDITY_DAYS:
      // The date is the day the caller counts from, and fn_query_result subtracts it from the end
      // of validity. Checking it here ends the command before anything is sent to the register.
      if (!require(e, {LIBKVIT_PARAM_DATE_TIME})) return;
      return read(0x1A);
    case LIBKVIT_FNDT_ERRORS:
      // The relay mode goes first because the branch step reads its answer. Register 0x39 is read
      // whichever way the branch goes, but its time is used only when the OFD actor does not
      // relay.
      if (e.queue(step::ofd_relay_mode) && e.queue(step::ofd_exchange_branch, {}, no_reply)) read(0x39);
      return;
    case LIBKVIT_FNDT_ISM_ERRORS:
      // No second register is needed here: register 0x49 carries the time of the exchange along
      // with the errors.
      if (e.queue(step::ofd_relay_mode)) e.queue(step::ism_exchange_branch, {}, no_reply);
      return;
    case LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER:
      if (document_number_data(e, data) && e.queue(step::fn_ticket_read, std::move(data)) &&
          e.queue(step::register_read, {0x40, 0x00, 0x00}))
        read(0x32);
      return;
    case LIBKVIT_FNDT_DOCUMENT_BY_NUMBER:
      // The number is both checked and encoded before the read is queued, so a missing or too wide
      // one sends no request.
      if (document_number_data(e, data)) e.queue(step::fn_document_read, std::move(data));
      return;
    case LIBKVIT_FNDT_ERROR_DETAIL:
      e.queue(step::fn_error_detail_read, {0x00});
      return;
    case LIBKVIT_FNDT_FREE_MEMORY:
      e.queue(step::fn_free_memory_read);
      return;
    case LIBKVIT_FNDT_TOTALS:
      // Both inputs travel as single bytes, hence the 0xFF limits. The counters type goes first,
      // then the receipt type, where 4 is sent as 3, 5 as 4 and other values unchanged.
      if (!required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, 0xFF, rt) ||
          !required_input(e, LIBKVIT_PARAM_FN_COUNTERS_TYPE, 0xFF, value))
        return;
      // The FN counts purchases and their returns under its own numbers.
      e.queue(step::fn_totals_read, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(rt == 4   ? 3
                                                                                                 : rt == 5 ? 4
                                                                                                           : rt)});
      return;
    case LIBKVIT_FNDT_ISM_EXCHANGE_STATUS:
      e.queue(step::ism_exchange_status_read);
      return;
    case LIBKVIT_FNDT_MARKING_MODE_STATUS:
      // Both answers are needed: marking_mode_result takes the counters from the first and the
      // state of the current check from the second.
      if (e.queue(step::marking_mode_read)) e.queue(step::marking_status_read);
      return;
    case LIBKVIT_FNDT_OKP_ADDRESS:
      e.queue(step::okp_address_read, {0x01});
      return;
    case LIBKVIT_FNDT_CHECK_MARK_TIME:
      e.queue(step::check_mark_time);
      return;
    default:
      // Any other type has no read, and an answer of zeros would pass for data.
      refuse_unsupported(e, LIBKVIT_PARAM_FN_DATA_TYPE, type);
      return;
  }
}

// The answer of the register read with that number, from offset 2.
answer_layout register_answer(command_engine& e, std::uint8_t number, std::size_t offset = 2) {
  // One command can hold several register reads, so the step alone would not tell them apart; the
  // request is found by its data. The bytes must equal those queued, including the two zeros.
  return answer_layout(e, e.requests().find_request(step::register_read, {number, 0x00, 0x00}), step::register_read,
                       offset);
}

bool tag_value_result(command_engine& e, bool with_dictionary) {
  // The tag number is taken from the answer rather than from the caller's input, and the cursor
  // then stands at the value that store_tag_value decodes.
  answer_layout a(e, step::fn_registration_read, 3);
  const std::uint16_t tag = codec::read_uint16_le(a.in);
  if (!a.ok()) return false;
  // A value that cannot be stored as its tag requires is treated as a malformed answer and fails
  // the command.
  if (!store_tag_value(e.params(), tag, a.in, LIBKVIT_PARAM_TAG_VALUE)) {
    e.layout_failed(step::fn_registration_read);
    return false;
  }
  // A tag the dictionary lacks gives its fallback entry: its number as the name, bytes as the type.
  if (with_dictionary) store_tag_info(e.params(), tag);
  return true;
}

// Exchange status of the OFD (with its status byte first) or of the marking server.
bool exchange_status_result(command_engine& e, step code, bool with_status) {
  answer_layout a(e, code, 2);
  const std::uint8_t status = codec::read_uint8(a.in);
  // Both answers start with a byte that is read here, but only the OFD's has a second one to skip.
  // The unsent count therefore starts at offset 4 for the OFD and at offset 3 for the marking
  // server.
  if (with_status) a.in.skip(1);
  const std::uint16_t unsent = codec::read_uint16_le(a.in);
  const std::uint32_t first = codec::read_uint32_le(a.in);
  const std::int64_t moment = codec::read_date_time(a.in);
  if (!a.ok()) return false;
  parameter_store& p = e.params();
  if (with_status) {
    p.set_output_int(LIBKVIT_PARAM_OFD_EXCHANGE_STATUS, status);
    // Bit 1 tells that a message is being read: status 0x03 gives true, 0x01 gives false.
    p.set_output_bool(LIBKVIT_PARAM_OFD_MESSAGE_READ, (status & 0x02) != 0);
  }
  p.set_output_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, unsent);
  p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, first);
  p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
  return true;
}

bool fn_info_result(command_engine& e) {
  // The answers are all decoded before the first output is set, so a short one leaves no
  // half-filled result.
  answer_layout number(e, step::fn_number_read, 2);
  const QString serial = codec::read_text(number.in, 16);
  if (!number.ok()) return false;
  answer_layout info(e, step::fn_info_read, 2);
  const QString version = codec::read_text(info.in, 16);
  const std::uint8_t fn_type = codec::read_uint8(info.in);
  if (!info.ok()) return false;
  answer_layout status(e, step::fn_status_read, 2);
  const std::uint8_t state = codec::read_uint8(status.in);
  // The state is at offset 2 and the warning flags at offset 6; the three bytes between them are
  // not used.
  status.in.skip(3);
  const std::uint8_t flags = codec::read_uint8(status.in);
  if (!status.ok()) return false;
  // An FN without the features read answers it with 116: no text then.
  QString execution;
  const device_request* features = e.requests().find_first_request(step::fn_features_read);
  const bool has_features = features != nullptr && features->answer_code == error::ok;
  // The text is decoded only from a successful answer. Otherwise the output is not set at all, so
  // the caller gets no empty text in its place.
  if (has_features) {
    answer_layout a(e, features, step::fn_features_read, 2);
    execution = codec::read_text(a.in, 48);
    if (!a.ok()) return false;
  }
  answer_layout okp(e, step::okp_address_read, 2);
  const std::uint8_t has_okp = codec::read_uint8(okp.in);
  if (!okp.ok()) return false;

  parameter_store& p = e.params();
  p.set_output_string(LIBKVIT_PARAM_SERIAL_NUMBER, serial);
  p.set_output_string(LIBKVIT_PARAM_FN_VERSION, version);
  p.set_output_int(LIBKVIT_PARAM_FN_TYPE, fn_type);
  p.set_output_int(LIBKVIT_PARAM_FN_STATE, state);
  // The flags are independent bits: 0x85 reports need for replacement, memory overflow and
  // critical error together, and leaves the other two false.
  p.set_output_bool(LIBKVIT_PARAM_FN_NEED_REPLACEMENT, (flags & 0x01) != 0);
  p.set_output_bool(LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED, (flags & 0x02) != 0);
  p.set_output_bool(LIBKVIT_PARAM_FN_MEMORY_OVERFLOW, (flags & 0x04) != 0);
  p.set_output_bool(LIBKVIT_PARAM_FN_OFD_TIMEOUT, (flags & 0x08) != 0);
  p.set_output_bool(LIBKVIT_PARAM_FN_CRITICAL_ERROR, (flags & 0x80) != 0);
  if (has_features) p.set_output_string(LIBKVIT_PARAM_FN_EXECUTION, execution);
  // Only the presence byte matters here; the address that may follow it is read by the query for
  // the OKP address.
  p.set_output_bool(LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, has_okp != 0);
  return true;
}

bool exchange_errors_result(command_engine& e, bool ofd) {
  bool available = false;
  // Repeats the test of exchange_branch on the same first request, so that the answer looked up
  // below is one that was really asked for.
  codec::byte_cursor relay_in = e.answer_from(e.requests().find_first_request(step::ofd_relay_mode), 0, available);
  const std::uint8_t relay = codec::read_uint8(relay_in);
  if (relay_in.failed()) {
    e.layout_failed(step::ofd_relay_mode);
    return false;
  }
  parameter_store& p = e.params();
  std::uint64_t network = 0;
  std::uint64_t server = 0;
  std::uint64_t fn = 0;
  if (relay != 0) {
    // The OFD actor's status is read from offset 0, while register answers start at offset 2. It
    // gives the network error alone, so the server and FN errors stay 0.
    answer_layout status(e, step::ofd_status, 0);
    network = codec::read_uint8(status.in);
    if (!status.ok()) return false;
    p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 0);
    p.set_output_int(LIBKVIT_PARAM_COMMAND_CODE, 0);
    if (ofd) p.set_output_int(LIBKVIT_PARAM_DATE_TIME, 0);
  } else {
    answer_layout a = register_answer(e, ofd ? 0x2B : 0x49);
    // The errors are one BCD byte apiece, so a byte 0x12 means error 12. The document number
    // follows in five BCD bytes, then the command code as a plain byte.
    network = codec::read_bcd(a.in, 1);
    server = codec::read_bcd(a.in, 1);
    fn = codec::read_bcd(a.in, 1);
    const std::uint64_t document = codec::read_bcd(a.in, 5);
    const std::uint8_t command = codec::read_uint8(a.in);
    std::int64_t moment = 0;
    if (ofd) {
      if (!a.ok()) return false;
      // Register 0x2B is not read for a time, so the OFD's moment comes from register 0x39, which
      // queue_fn_query asked for separately. It has a BCD form, unlike the marking server's time
      // below.
      answer_layout sent = register_answer(e, 0x39);
      moment = codec::read_date_time_bcd(sent.in);
      if (!sent.ok()) return false;
    } else {
      // The marking server's time follows the command code in the same answer, so the check has to
      // wait until it is read.
      moment = codec::read_date_time(a.in);
      if (!a.ok()) return false;
    }
    p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::int64_t>(document));
    p.set_output_int(LIBKVIT_PARAM_COMMAND_CODE, command);
    p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
  }
  p.set_output_int(LIBKVIT_PARAM_NETWORK_ERROR, static_cast<std::int64_t>(network));
  // The server's error goes to a different parameter for the OFD and for the marking server, while
  // the network and FN errors share theirs.
  p.set_output_int(ofd ? LIBKVIT_PARAM_OFD_ERROR : LIBKVIT_PARAM_ISM_ERROR, static_cast<std::int64_t>(server));
  p.set_output_int(LIBKVIT_PARAM_FN_ERROR, static_cast<std::int64_t>(fn));
  // The texts are derived from the numbers just set, so with the OFD relay the server and FN texts
  // are those of code 0.
  p.set_output_string(LIBKVIT_PARAM_NETWORK_ERROR_TEXT, ofd_exchange_status_text(static_cast<std::uint32_t>(network)));
  p.set_output_string(ofd ? LIBKVIT_PARAM_OFD_ERROR_TEXT : LIBKVIT_PARAM_ISM_ERROR_TEXT,
                      ofd_ticket_error_text(static_cast<std::uint32_t>(server)));
  p.set_output_string(LIBKVIT_PARAM_FN_ERROR_TEXT, error::description(error::from_int(static_cast<int>(fn))));
  return true;
}

// The registration block of an FN document: what it registered, with the activity flags that
// tag 1290 carries gathered from the two flag bytes.
void registration_block(parameter_store& p, codec::byte_cursor& in, std::uint8_t type) {
  // The fields have fixed widths and no markers, so the order of the reads is the layout. They
  // take 47 bytes in all, 12 + 20 + 1 + 2 + 12, and 51 for type 11.
  p.set_output_string(1018, fn_field_text(1018, codec::read_text(in, 12)));
  p.set_output_string(1037, fn_field_text(1037, codec::read_text(in, 20)));
  p.set_output_int(1062, codec::read_uint8(in));
  // Braces evaluate their elements from left to right, so flags[0] is surely the first byte;
  // function arguments would not promise that order.
  const std::array<std::uint8_t, 2> flags = {codec::read_uint8(in), codec::read_uint8(in)};
  // The shift binds tighter than the mask, so this tests bit n: 0x06 gives true for n = 1 and
  // false for n = 0.
  const auto bit = [](std::uint8_t byte, int n) { return (byte >> n & 1) != 0; };
  p.set_output_bool(1056, bit(flags[0], 0));
  p.set_output_bool(1002, bit(flags[0], 1));
  p.set_output_bool(1001, bit(flags[0], 2));
  // The activity flags the document keeps: the tags one by one, and all of them as tag 1290.
  std::int64_t activities = 0;
  for (const activity_flag& f : activity_flags) {
    // Some activity flags have no place in the document; they are left out of the outputs and of
    // the sum for tag 1290.
    if (f.document_byte == no_document_byte) continue;
    const bool set = bit(flags[static_cast<std::size_t>(f.document_byte)], f.document_bit);
    // A flag whose source is not a tag gets no output of its own, but it still counts in the mask
    // below.
    if (parameter_store::is_tag_id(f.source)) p.set_output_bool(f.source, set);
    if (set) activities |= f.mask();
  }
  p.set_output_int(1290, activities);
  p.set_output_string(1017, fn_field_text(1017, codec::read_text(in, 12)));
  // Type 11 has four more bytes after the text of tag 1017; type 1 ends there, and reading on
  // would fail the whole answer.
  if (type == 11) p.set_output_int(1205, codec::read_uint32_le(in));
}

bool document_result(command_engine& e) {
  answer_layout a(e, step::fn_document_read, 2);
  // Everything is read into a scratch store first: a short answer leaves no outputs.
  parameter_store read;
  const std::uint8_t type = codec::read_uint8(a.in);
  read.set_output_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, type);
  read.set_output_bool(LIBKVIT_PARAM_HAS_OFD_TICKET, codec::read_uint8(a.in) != 0);
  read.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, codec::read_date_time(a.in));
  // A type 7 document has a different layout after its time: an 18-byte sign comes before the
  // document number, and no fiscal sign follows.
  if (type == 7) {
    read.set_output_bytes(1078, codec::read_bytes(a.in, 18));
    read.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, codec::read_uint32_le(a.in));
  } else {
    read.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, codec::read_uint32_le(a.in));
    read.set_output_int(LIBKVIT_PARAM_FISCAL_SIGN, codec::read_uint32_le(a.in));
    switch (type) {
      case 1:
      case 11:
        registration_block(read, a.in, type);
        break;
      case 2:
      case 5: {
        // The shift number is read once and reported twice, under the driver's parameter and under
        // tag 1038.
        const std::uint16_t shift = codec::read_uint16_le(a.in);
        read.set_output_int(LIBKVIT_PARAM_SHIFT_NUMBER, shift);
        read.set_output_int(1038, shift);
        break;
      }
      case 3:
      case 4:
      case 31:
      case 41:
        read.set_output_bool(LIBKVIT_PARAM_HAS_ADDITIONAL_DATA, false);
        // One byte for tag 1054 and a five-byte sum follow the common fields, in this order for
        // all four types.
        read.set_output_int(1054, codec::read_uint8(a.in));
        read.set_output_double(1020, money(codec::read_uint40_le(a.in)));
        break;
      case 6:
        read.set_output_string(1018, fn_field_text(1018, codec::read_text(a.in, 12)));
        read.set_output_string(1037, fn_field_text(1037, codec::read_text(a.in, 20)));
        break;
      case 21:
        read.set_output_int(1097, codec::read_uint32_le(a.in));
        read.set_output_datetime(1098, codec::read_date(a.in));
        break;
      // A type without a block of its own is not an error: the caller still gets the type, ticket
      // flag, time, document number and fiscal sign.
      default:
        break;
    }
  }
  if (!a.ok()) return false;
  // Reached only after the whole answer was read, so the outputs appear together. The values are
  // moved out of the scratch store, which is not used again.
  for (auto& [id, value] : read.output_params) e.params().replace_output(id, std::move(value));
  return true;
}

bool totals_result(command_engine& e) {
  // The order of this table is the order of the sums in the answer. A row moved or inserted in the
  // wrong place would report every shifted sum under another parameter.
  static constexpr int sums[] = {
      LIBKVIT_PARAM_RECEIPTS_SUM,         LIBKVIT_PARAM_PAYMENTS_SUM_CASH,  LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY,
      LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID, LIBKVIT_PARAM_PAYMENTS_SUM_OTHER, LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT,
      LIBKVIT_PARAM_TAXES_SUM_VAT20,      LIBKVIT_PARAM_TAXES_SUM_VAT10,    LIBKVIT_PARAM_TAXES_SUM_VAT0,
      LIBKVIT_PARAM_TAXES_SUM_NO,         LIBKVIT_PARAM_TAXES_SUM_VAT120,   LIBKVIT_PARAM_TAXES_SUM_VAT110,
  };
  answer_layout a(e, step::fn_totals_read, 2);
  const std::uint32_t receipts = codec::read_uint32_le(a.in);
  std::uint64_t values[std::size(sums)] = {};
  // The sums take six bytes each after the four-byte count, so number i starts at offset 6 + 6 *
  // i: the VAT 20 sum, number 6, is at offset 42.
  for (std::uint64_t& v : values) v = codec::read_uint48_le(a.in);
  const std::uint32_t corrections = codec::read_uint32_le(a.in);
  const std::uint64_t corrections_sum = codec::read_uint48_le(a.in);
  if (!a.ok()) return false;
  parameter_store& p = e.params();
  p.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, receipts);
  // The same index joins a sum to its parameter, as both arrays have the length of the table.
  for (std::size_t i = 0; i < std::size(sums); ++i) p.set_output_double(sums[i], money(values[i]));
  p.set_output_int(LIBKVIT_PARAM_CORRECTIONS_COUNT, corrections);
  p.set_output_double(LIBKVIT_PARAM_CORRECTIONS_SUM, money(corrections_sum));
  return true;
}

bool marking_mode_result(command_engine& e) {
  answer_layout mode(e, step::marking_mode_read, 2);
  const std::uint8_t checking = codec::read_uint8(mode.in);
  const std::uint8_t notice_begun = codec::read_uint8(mode.in);
  // One byte between the notice state and the count of checked marks is not reported, but it must
  // be skipped or the counters after it would shift.
  mode.in.skip(1);
  const std::uint8_t checked = codec::read_uint8(mode.in);
  const std::uint8_t sold = codec::read_uint8(mode.in);
  const std::uint8_t notice_memory = codec::read_uint8(mode.in);
  const std::uint16_t notices = codec::read_uint16_le(mode.in);
  if (!mode.ok()) return false;
  // This answer is read from offset 3, one byte further than the marking mode answer above.
  answer_layout check(e, step::marking_status_read, 3);
  const std::uint8_t in_cash = codec::read_uint8(check.in);
  check.in.skip(1);
  const std::uint8_t stage = codec::read_uint8(check.in);
  if (!check.ok()) return false;
  parameter_store& p = e.params();
  p.set_output_int(LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS, checking);
  p.set_output_int(LIBKVIT_PARAM_NOTICE_IS_BEGIN, notice_begun);
  p.set_output_int(LIBKVIT_PARAM_MARK_CHECKING_COUNT, checked);
  p.set_output_int(LIBKVIT_PARAM_MARK_SOLD_COUNT, sold);
  p.set_output_bool(LIBKVIT_PARAM_NOTICE_FREE_MEMORY, notice_memory != 0);
  p.set_output_int(LIBKVIT_PARAM_NOTICE_COUNT, notices);
  p.set_output_int(LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH, in_cash);
  // Neither answer gives the type of the check, so it is a constant here.
  p.set_output_int(LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH, 1);
  p.set_output_int(LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH, stage);
  return true;
}

bool fn_query_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_DATA_TYPE);
  // queue_fn_query does not get past a missing data type, so there is nothing to decode without
  // one.
  if (type == nullptr) return true;
  parameter_store& p = e.params();
  switch (type->to_int()) {
    case LIBKVIT_FNDT_REG_INFO:
      return registration_info_result(e);
    case LIBKVIT_FNDT_TAG_VALUE:
      return tag_value_result(e, false);
    case LIBKVIT_FNDT_REGISTRATION_TLV:
      return tag_value_result(e, true);
    case LIBKVIT_FNDT_OFD_EXCHANGE_STATUS:
      return exchange_status_result(e, step::ofd_exchange_status_read, true);
    case LIBKVIT_FNDT_ISM_EXCHANGE_STATUS:
      return exchange_status_result(e, step::ism_exchange_status_read, false);
    case LIBKVIT_FNDT_FN_INFO:
      return fn_info_result(e);
    case LIBKVIT_FNDT_LAST_REGISTRATION: {
      // The count and the document come from two registers, and both are decoded before the first
      // output is set.
      answer_layout count = register_answer(e, 0x1A);
      const std::uint64_t registrations = codec::read_bcd(count.in, 1);
      if (!count.ok()) return false;
      answer_layout last = register_answer(e, 0x30);
      const std::uint64_t document = codec::read_bcd(last.in, 5);
      const std::int64_t moment = codec::read_date_time_bcd5(last.in);
      if (!last.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT, static_cast<std::int64_t>(registrations));
      p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::int64_t>(document));
      p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
      return true;
    }
    case LIBKVIT_FNDT_LAST_RECEIPT:
    case LIBKVIT_FNDT_LAST_DOCUMENT: {
      const bool receipt = type->to_int() == LIBKVIT_FNDT_LAST_RECEIPT;
      // The two registers share a layout except that a receipt has its type and sum after the
      // document number. Those reads are skipped for a document, so the time starts at offset 15
      // for a receipt and at offset 7 for a document.
      answer_layout a = register_answer(e, receipt ? 0x33 : 0x34);
      const std::uint64_t document = codec::read_bcd(a.in, 5);
      const std::uint64_t receipt_type = receipt ? codec::read_bcd(a.in, 1) : 0;
      const std::uint64_t sum = receipt ? codec::read_bcd(a.in, 7) : 0;
      const std::int64_t moment = codec::read_date_time_bcd5(a.in);
      const std::uint64_t sign = codec::read_bcd(a.in, 5);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::int64_t>(document));
      if (receipt) {
        p.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, static_cast<std::int64_t>(receipt_type));
        p.set_output_double(LIBKVIT_PARAM_RECEIPT_SUM, money(sum));
      }
      p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
      // The sign is given as decimal text without leading zeros: ten BCD digits 0012345678 become
      // "12345678".
      p.set_output_string(LIBKVIT_PARAM_FISCAL_SIGN, QString::number(sign));
      return true;
    }
    case LIBKVIT_FNDT_SHIFT: {
      answer_layout a = register_answer(e, 0x35);
      // Both numbers are three BCD bytes, six digits, with the receipt before the shift.
      const std::uint64_t receipt = codec::read_bcd(a.in, 3);
      const std::uint64_t shift = codec::read_bcd(a.in, 3);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_NUMBER, static_cast<std::int64_t>(receipt));
      p.set_output_int(LIBKVIT_PARAM_SHIFT_NUMBER, static_cast<std::int64_t>(shift));
      return true;
    }
    case LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT: {
      // The count starts five bytes past the usual offset 2; the bytes before it are not read.
      answer_layout a = register_answer(e, 0x3A, 7);
      const std::uint64_t count = codec::read_bcd(a.in, 5);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, static_cast<std::int64_t>(count));
      return true;
    }
    case LIBKVIT_FNDT_FFD_VERSIONS: {
      answer_layout a = register_answer(e, 0x36);
      const std::uint8_t device = codec::read_uint8(a.in);
      const std::uint8_t fn = codec::read_uint8(a.in);
      const std::uint8_t in_use = codec::read_uint8(a.in);
      // The three skipped bytes separate the versions in use from the limits. The limits are BCD,
      // so a byte 0x12 reads as 12, while the plain reads above would give 18.
      a.in.skip(3);
      const std::uint64_t device_max = codec::read_bcd(a.in, 1);
      const std::uint64_t fn_max = codec::read_bcd(a.in, 1);
      const std::uint64_t device_min = codec::read_bcd(a.in, 1);
      if (!a.ok()) return false;
      // The build number follows the major and minor version bytes.
      answer_layout version(e, step::version_read, 4);
      // Two BCD bytes hold the build as four digits, so 0x12 0x34 is reported as 1234.
      const std::uint64_t build = codec::read_bcd(version.in, 2);
      if (!version.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_DEVICE_FFD_VERSION, static_cast<std::int64_t>(ffd_version_to_param(device)));
      p.set_output_int(LIBKVIT_PARAM_FN_FFD_VERSION, static_cast<std::int64_t>(ffd_version_to_param(fn)));
      p.set_output_int(LIBKVIT_PARAM_FFD_VERSION, static_cast<std::int64_t>(ffd_version_to_param(in_use)));
      p.set_output_int(LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION,
                       static_cast<std::int64_t>(ffd_version_to_param(device_max)));
      p.set_output_int(LIBKVIT_PARAM_FN_MAX_FFD_VERSION, static_cast<std::int64_t>(ffd_version_to_param(fn_max)));
      p.set_output_int(LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION,
                       static_cast<std::int64_t>(ffd_version_to_param(device_min)));
      p.set_output_int(LIBKVIT_PARAM_VERSION, static_cast<std::int64_t>(build));
      return true;
    }
    case LIBKVIT_FNDT_VALIDITY: {
      answer_layout a = register_answer(e, 0x1A);
      // One byte of registrations made, one of registrations left, then the date: that puts the
      // date at offset 4.
      const std::uint64_t registrations = codec::read_bcd(a.in, 1);
      const std::uint64_t remain = codec::read_bcd(a.in, 1);
      const std::int64_t until = codec::read_date_bcd(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT, static_cast<std::int64_t>(registrations));
      p.set_output_int(LIBKVIT_PARAM_REGISTRATIONS_REMAIN, static_cast<std::int64_t>(remain));
      p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, until);
      return true;
    }
    case LIBKVIT_FNDT_VALIDITY_DAYS: {
      // Same register as for the validity, entered at offset 4 to pass over its two counters.
      answer_layout a = register_answer(e, 0x1A, 4);
      const std::int64_t until = codec::read_date_bcd(a.in);
      if (!a.ok()) return false;
      const params::param* today = p.input(LIBKVIT_PARAM_DATE_TIME);
      const std::int64_t from = today != nullptr ? today->to_int64() : 0;
      // Whole days only, the rest is dropped: 200000 seconds give 2. A date past the end gives 0
      // instead of a negative number.
      p.set_output_int(LIBKVIT_PARAM_FN_DAYS_REMAIN, from > until ? 0 : (until - from) / 86400);
      return true;
    }
    case LIBKVIT_FNDT_ERRORS:
      return exchange_errors_result(e, true);
    case LIBKVIT_FNDT_ISM_ERRORS:
      return exchange_errors_result(e, false);
    case LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER: {
      answer_layout a(e, step::fn_ticket_read, 2);
      const std::int64_t moment = codec::read_date_time(a.in);
      // The time, the 18-byte sign and the document number follow each other without gaps, so the
      // sign's length also fixes where the number is read.
      const std::vector<std::uint8_t> sign = codec::read_bytes(a.in, 18);
      const std::uint32_t document = codec::read_uint32_le(a.in);
      if (!a.ok()) return false;
      p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
      p.set_output_bytes(LIBKVIT_PARAM_OFD_FISCAL_SIGN, sign);
      p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, document);
      return true;
    }
    case LIBKVIT_FNDT_DOCUMENT_BY_NUMBER:
      return document_result(e);
    case LIBKVIT_FNDT_ERROR_DETAIL: {
      answer_layout a(e, step::fn_error_detail_read, 3);
      const std::vector<std::uint8_t> detail = codec::read_bytes(a.in, 256);
      if (!a.ok()) return false;
      p.set_output_bytes(LIBKVIT_PARAM_FN_ERROR_DATA, detail);
      return true;
    }
    case LIBKVIT_FNDT_FREE_MEMORY: {
      answer_layout a(e, step::fn_free_memory_read, 2);
      const std::uint32_t documents = codec::read_uint32_le(a.in);
      // The document count and the free memory are both four bytes, so nothing but their order
      // tells them apart.
      const std::uint32_t memory = codec::read_uint32_le(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, documents);
      p.set_output_int(LIBKVIT_PARAM_FREE_MEMORY, memory);
      return true;
    }
    case LIBKVIT_FNDT_TOTALS:
      return totals_result(e);
    case LIBKVIT_FNDT_MARKING_MODE_STATUS:
      return marking_mode_result(e);
    case LIBKVIT_FNDT_CHECK_MARK_TIME: {
      // The order of the ids is the order of the four-byte times in the answer, and the loop below
      // pairs them by index.
      static constexpr int ids[] = {LIBKVIT_PARAM_FN_CHECK_MARK_TIME, LIBKVIT_PARAM_SENDING_MARK_TIME,
                                    LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME, LIBKVIT_PARAM_FULL_SENDING_MARK_TIME};
      answer_layout a(e, step::check_mark_time, 2);
      std::uint32_t times[std::size(ids)] = {};
      for (std::uint32_t& t : times) t = codec::read_uint32_le(a.in);
      if (!a.ok()) return false;
      for (std::size_t i = 0; i < std::size(ids); ++i) p.set_output_int(ids[i], times[i]);
      return true;
    }
    case LIBKVIT_FNDT_OKP_ADDRESS: {
      answer_layout a(e, step::okp_address_read, 2);
      const std::uint8_t present = codec::read_uint8(a.in);
      if (!a.ok()) return false;
      // With no address there is nothing to return, so the query fails. The general FN info query
      // reports the same state as a false flag instead.
      if (present == 0) {
        e.log(QStringLiteral("error the FN holds no key server address"));
        e.stop_with(error::fn_invalid_format);
        return false;
      }
      // Six bytes stand between the presence byte and the address, which runs from offset 9 to the
      // end of the answer. The cursor is checked again because these reads come after the first
      // check.
      a.in.skip(6);
      const QString address = utf8_rest(a.in);
      if (!a.ok()) return false;
      p.set_output_bool(LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, true);
      p.set_output_string(LIBKVIT_PARAM_OKP_ADDRESS, address);
      return true;
    }
    default:
      // queue_fn_query refuses the types that have no case here, so none of their answers gets
      // this far.
      return true;
  }
}

}  // namespace

void add_fn_data_commands(command_registry& registry) {
  // The accept function is what lets the registration read end on "no more data" without failing
  // the command.
  registry.add(making_no_document(command_row{
      command_type::FN_QUERY_DATA, wait_class::device_command, queue_fn_query, fn_query_result, {}, fn_query_accepts}));
  // The pseudo steps must be registered as well, because queue_fn_query and exchange_branch queue
  // them by name like device requests.
  registry.add(pseudo_step_row{step::ofd_relay_mode, ofd_relay_mode});
  registry.add(pseudo_step_row{step::ofd_status, ofd_status});
  registry.add(pseudo_step_row{step::ofd_exchange_branch, ofd_exchange_branch});
  registry.add(pseudo_step_row{step::ism_exchange_branch, ism_exchange_branch});
}

}  // namespace ts::driver
