// The register's own data and service: its data queries (counters, states, sums,
// identification), its model flags, the beeper, raw commands, date and time, the settings'
// initialisation and reset, the register's initialisation, the reboot, the copy of the
// driver's log file, and the waits for its mode and its exchange with the personal account.
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/data_layouts.h"
#include "command/families/families.h"
#include "common/link_text.h"
#include "common/owned_file.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The beeper's clock: the tone's divisor is this divided by the frequency, sent as its two's
// complement in 16 bits; a frequency below 15 Hz has no divisor that fits, one above this
// clock none at all. The duration goes in tens of milliseconds, one byte.
constexpr std::uint64_t beeper_clock_hz = 921600;
// Where the limit comes from: 921600 / 15 is 61440 and fits in 16 bits, while 921600 / 14 is 65828
// and does not.
constexpr std::uint64_t lowest_frequency_hz = 15;
// The byte counts tens of milliseconds, and the division drops the remainder: 2559 ms gives 255,
// the largest byte; 2560 would give 256 and be cut to 0.
constexpr std::uint64_t longest_beep_ms = 2559;

// The tone is sounded only when both inputs are given. With either one missing the plain beep is
// queued instead, and the input that was given is ignored without an error.
void queue_beep(command_engine& e, const std::string&) {
  const params::param* frequency = e.params().input(LIBKVIT_PARAM_FREQUENCY);
  const params::param* duration = e.params().input(LIBKVIT_PARAM_DURATION);
  if (frequency == nullptr || duration == nullptr) {
    e.queue(step::beep);
    return;
  }
  const std::uint64_t hz = frequency->to_int();
  const std::uint64_t ms = duration->to_int();
  // Has to stand before the divisor is worked out: it keeps a frequency of zero out of the
  // division and keeps both results within their fields, so the narrowing casts below lose
  // nothing.
  if (hz < lowest_frequency_hz || hz > beeper_clock_hz || ms > longest_beep_ms) {
    e.log(QStringLiteral("error beep of %1 Hz for %2 ms cannot be sounded").arg(hz).arg(ms));
    e.finish_with_error(error::invalid_param);
    return;
  }
  // The quotient is a whole number, its fraction dropped. For 2000 Hz it is 460, and 65536 - 460 =
  // 65076 goes out as FE 34, high byte first. The limits give 4096 at 15 Hz and 65535 at the
  // clock's own frequency, so the result is never 65536.
  const auto divisor = static_cast<std::uint16_t>(65536 - beeper_clock_hz / hz);
  std::vector<std::uint8_t> data;
  codec::write_uint16_be(divisor, data);
  // A duration below 10 ms is accepted and goes out as zero.
  codec::write_uint8(static_cast<std::uint8_t>(ms / 10), data);
  e.queue(step::beep_tone, std::move(data));
}

// Sends the caller's bytes as they stand, with no look at their contents. They go under
// step::raw_command, the step by which run_command_result finds the answer again.
void queue_run_command(command_engine& e, const std::string&) {
  const params::param* buffer = e.params().input(LIBKVIT_PARAM_COMMAND_BUFFER);
  if (buffer == nullptr) {
    refuse_missing(e, LIBKVIT_PARAM_COMMAND_BUFFER);
    return;
  }
  e.queue(step::raw_command, buffer->to_bytearray());
}

// The date-time payload of LIBKVIT_PARAM_DATE_TIME; false (and the command ended) when it is
// missing or outside the years the register keeps.
bool date_time_payload(command_engine& e, std::vector<std::uint8_t>& data) {
  const params::param* moment = e.params().input(LIBKVIT_PARAM_DATE_TIME);
  if (moment == nullptr) return refuse_missing(e, LIBKVIT_PARAM_DATE_TIME);
  // The payload is built before a step is queued, so a date the writer refuses ends the command
  // with nothing sent on its account.
  if (!codec::write_date_time_bcd(moment->to_int64(), data)) {
    e.log(QStringLiteral("error the date is outside the years 2000 to 2099"));
    e.finish_with_error(error::invalid_param);
    return false;
  }
  return true;
}

// When the payload is refused there is nothing left to do here: date_time_payload has already
// logged the reason and ended the command.
void queue_write_date_time(command_engine& e, const std::string&) {
  std::vector<std::uint8_t> data;
  if (date_time_payload(e, data)) e.queue(step::date_time_write, std::move(data));
}

// Both inputs are checked before the first step is queued, so a missing serial number or a bad
// date cannot leave a register with its clock set and the rest undone. The steps then go in order:
// date and time, serial number and, if asked for, the settings.
void queue_init_device(command_engine& e, const std::string&) {
  const params::param* serial = e.params().input(LIBKVIT_PARAM_SERIAL_NUMBER);
  if (serial == nullptr) {
    refuse_missing(e, LIBKVIT_PARAM_SERIAL_NUMBER);
    return;
  }
  std::vector<std::uint8_t> moment;
  if (!date_time_payload(e, moment)) return;
  const QByteArray utf8 = serial->to_string().toUtf8();
  // A step that cannot be queued stops the chain: neither the serial number nor the settings'
  // initialisation is queued after a failure before it.
  if (!e.queue(step::date_time_write, std::move(moment)) ||
      !e.queue(step::serial_number_write, std::vector<std::uint8_t>(utf8.begin(), utf8.end())))
    return;
  // The settings are initialised only when the caller sets this input to true; left out, it leaves
  // them as they are.
  if (e.params().input_true(LIBKVIT_PARAM_FULL_RESET)) e.queue(step::settings_init);
}

// This step and the two below carry no data and take no input. Their commands are registered
// without a result function, as nothing is read from their answers.
void queue_settings_init(command_engine& e, const std::string&) { e.queue(step::settings_init); }
void queue_settings_reset(command_engine& e, const std::string&) { e.queue(step::settings_reset); }
void queue_reboot(command_engine& e, const std::string&) { e.queue(step::reboot); }

// Copies the file at `source` to `target` whole, in place of a file already there; empty when
// done, else why not. The copy is written beside the target and takes its place only once
// whole, so a failed copy leaves the target as it was.
QString copy_whole_file(const QString& source, const QString& target) {
  if (target.isEmpty()) return QStringLiteral("имя файла копии пусто");
  QFile in(source);
  // The source is opened first, so a log that cannot be read is reported before anything is
  // written beside the target.
  if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("%1 не читается: %2").arg(source, in.errorString());
  // Replaced by its own copy, the log would go on being written to a file no longer there.
  const QFileInfo existing(target);
  // Canonical paths have links and relative parts resolved, so a link to the log, or another
  // spelling of its path, is recognised as the log too. The test for existence comes first because
  // a path to no file has an empty canonical form.
  if (existing.exists() && existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
    return QStringLiteral("%1 и есть файл логов драйвера").arg(target);
  if (existing.isDir()) return QStringLiteral("%1 - папка").arg(target);
  // The log holds the cashier's data: its copy is the user's alone.
  safe_file_writer out(target, true);
  if (!out.open()) return QStringLiteral("%1 не записывается: %2").arg(target, out.error_string());
  // The log is copied in pieces of 64 KiB, so the memory used does not grow with its size.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    // A negative count is a read error and zero is the end of the file; the two must stay apart,
    // or a log cut short by an error would be committed as a whole one. An empty log ends the loop
    // at once and gives an empty copy.
    const qint64 got = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (got < 0) return QStringLiteral("%1 не читается: %2").arg(source, in.errorString());
    if (got == 0) break;
    if (!out.write(buffer.data(), got)) return QStringLiteral("%1 не записывается: %2").arg(target, out.error_string());
  }
  // Up to here each return leaves the old target in place; the commit can fail too, and its
  // failure is reported like that of a write.
  if (!out.commit()) return QStringLiteral("%1 не записывается: %2").arg(target, out.error_string());
  return QString();
}

// Copies the driver's log to the caller's path, replacing a file there: the test program asks
// the user before it names one that exists.
void copy_log_file(command_engine& e, const std::string&) {
  // The whole command is done here, while its steps would be queued: it queues none, so the
  // register is sent nothing. It needs only the log's path from the engine and the target from the
  // caller.
  const params::param* target = e.params().input(LIBKVIT_PARAM_FILENAME);
  const QString source = e.log_file_path();
  // The first reason that holds is the one reported: no target named, then no log being written,
  // then whatever copy_whole_file returns. The order also keeps the null target from being read.
  const QString failure = target == nullptr ? QStringLiteral("не задано имя файла копии (LIBKVIT_PARAM_FILENAME)")
                          : source.isEmpty() ? QStringLiteral("драйвер не пишет файл логов")
                                             : copy_whole_file(source, target->to_string());
  if (failure.isEmpty()) return;
  e.log(QStringLiteral("error the log file is not copied: %1").arg(failure));
  // One error code serves each of these failures, a failed write included; it is the text that
  // tells them apart.
  e.finish_with_error(error::file_not_found, QStringLiteral("Файл логов не скопирован: %1").arg(failure));
}

// These values are fixed and do not come from the register: the command is registered with
// queue_nothing, so there is no answer to read and this cannot fail.
bool model_flags_result(command_engine& e) {
  parameter_store& p = e.params();
  p.set_output_bool(LIBKVIT_PARAM_CAP_54FZ, true);
  p.set_output_bool(LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL, true);
  p.set_output_bool(LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS, true);
  p.set_output_int(LIBKVIT_PARAM_CAP_PAYMENTS_COUNT, 10);
  p.set_output_bool(LIBKVIT_PARAM_NEW_PLATFORM, false);
  return true;
}

bool run_command_result(command_engine& e) {
  const device_request* request = e.requests().find_first_request(step::raw_command);
  if (request == nullptr) {
    e.layout_failed(step::raw_command);
    return false;
  }
  // The answer is handed over whole, with no leading bytes passed over, unlike the data queries
  // below, which begin at an offset. The caller has to take the reply apart.
  e.params().set_output_bytes(LIBKVIT_PARAM_ANSWER_BUFFER, request->answer);
  return true;
}

bool date_time_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  return true;
}

// Only the answers to the date and the serial number are looked at here; that of the optional
// settings' initialisation is not.
bool init_device_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  e.store_text(step::serial_number_write, 3);  // stored only when date_time_write gave no text
  return true;
}

// The mode the request's data[1] names.
std::optional<reply_source> mode_poll(command_engine& e, const device_request& request) {
  // The test has three outcomes: true when the byte read equals data[1], false when it differs,
  // and no value when the request carries fewer than two bytes and so names no mode to wait for.
  // The size is tested first to keep data[1] within bounds.
  poll_until_ready(e, request, step::mode_read, 1, [](std::uint8_t value, const device_request& r) {
    return r.data.size() < 2 ? std::nullopt : std::optional<bool>(value == r.data[1]);
  });
  return std::nullopt;
}

std::optional<reply_source> lk_exchange_poll(command_engine& e, const device_request& request) {
  // Here any value but zero ends the wait, so the request needs no data of its own.
  // queue_query_data puts this poll after a first status read, and lk_exchange_result reads what
  // the last status request brought.
  poll_until_ready(e, request, step::lk_exchange_status, 2,
                   [](std::uint8_t value, const device_request&) { return std::optional<bool>(value != 0); });
  return std::nullopt;
}

// --- Data queries ---

// A query's number goes to the register in one byte: one past it is refused (13) before
// anything is sent, since cut to its low byte it would ask for another picture, receipt type or
// counter than the caller's. A type sent as its number plus one takes one less.
constexpr std::uint64_t byte_field = 0xFF;
// The largest such number is 254, which goes as 255; 255 itself would become 256 and be cut to 0.
constexpr std::uint64_t byte_field_less_one = byte_field - 1;

// Drops the higher bits without a word, 257 becoming 1, so a caller's number has to pass the
// byte_field check before it comes here.
std::uint8_t low_byte(std::uint64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The register's receipt kind of a receipt type, as its shift totals count them.
std::uint8_t shift_totals_kind(std::uint64_t receipt_type) {
  // The two numberings do not run in parallel: type 2 stays 2, but type 4 becomes 1 and type 9
  // becomes 5. A type outside the table goes on under its own number, which the caller has already
  // held to one byte.
  switch (receipt_type) {
    case 1:
      return 0;
    case 2:
      return 2;
    case 4:
      return 1;
    case 5:
      return 3;
    case 7:
      return 4;
    case 8:
      return 7;
    case 9:
      return 5;
    case 10:
      return 8;
    default:
      return low_byte(receipt_type);
  }
}

// The request of a firmware unit's version; false for a unit the register has none of.
bool queue_unit_version(command_engine& e, std::uint64_t unit) {
  switch (unit) {
    case LIBKVIT_UT_FIRMWARE:
      return e.queue(step::version_read, {0x01});
    case LIBKVIT_UT_CONFIGURATION:
      return e.queue(step::version_read, {0x91});
    case LIBKVIT_UT_TEMPLATES:
      return e.queue(step::version_read, {0xA0});
    case LIBKVIT_UT_CONTROL_UNIT:
      // The one unit whose version comes from a register read and not from version_read.
      // unit_version_result makes the same distinction when it picks the answer, so the two must
      // be changed together.
      return e.queue(step::register_read, {0x24, 0x00, 0x00});
    case LIBKVIT_UT_BOOT:
      return e.queue(step::version_read, {0x03});
    default:
      return false;
  }
}

// The first half of a query: it picks the reads for the data type, and query_data_result later
// takes their answers apart by the same type. A type added here needs its case there too, or the
// query succeeds with no outputs. Where a query has several reads, each is queued only if the one
// before it was.
void queue_query_data(command_engine& e, const std::string&) {
  std::uint64_t type = 0;
  if (!required_input(e, LIBKVIT_PARAM_DATA_TYPE, type)) return;
  // Two holders shared by the cases, filled only by required_input. Mostly rt is the receipt type
  // and other the second number, but the step counters use rt for something else.
  std::uint64_t rt = 0;
  std::uint64_t other = 0;
  // Builds the three bytes of a register read: the register's number and two indexes, zero when
  // not given. register_answer looks a read up by these same bytes, zeros included. The outcome of
  // queue is not passed on, so this serves only as the last read of a query.
  const auto read = [&e](std::uint8_t number, std::uint8_t i = 0, std::uint8_t j = 0) {
    e.queue(step::register_read, {number, i, j});
  };
  switch (type) {
    case LIBKVIT_DT_STATUS:
      // Several reads make up the full status, four of them register reads. status_result
      // therefore finds those it needs by their data, and a change to the bytes here must be made
      // there as well.
      if (e.queue(step::status_read) && e.queue(step::model_read) && e.queue(step::mode_read) &&
          e.queue(step::register_read, {0x18, 0x00, 0x00}) && e.queue(step::register_read, {0x13, 0x00, 0x00}) &&
          e.queue(step::register_read, {0x12, 0x00, 0x01}) && e.queue(step::fn_status_read))
        read(0x16);
      return;
    case LIBKVIT_DT_SHORT_STATUS:
      e.queue(step::status_read);
      return;
    case LIBKVIT_DT_CASH_SUM:
      return read(0x0A);
    case LIBKVIT_DT_UNIT_VERSION:
      // The unit type is taken without the one-byte limit, since it is never sent: it only chooses
      // among the fixed requests of queue_unit_version.
      if (!required_input(e, LIBKVIT_PARAM_UNIT_TYPE, other)) return;
      if (!queue_unit_version(e, other)) {
        e.log(QStringLiteral("error the register has no unit of type %1").arg(other));
        refuse_unsupported(e, LIBKVIT_PARAM_UNIT_TYPE, other);
      }
      return;
    case LIBKVIT_DT_PICTURES_ARRAY_INFO:
      e.queue(step::picture_array_read, {0x02});
      return;
    case LIBKVIT_DT_PICTURE_INFO:
      if (required_input(e, LIBKVIT_PARAM_PICTURE_NUMBER, byte_field, other))
        e.queue(step::picture_info_read, {low_byte(other)});
      return;
    case LIBKVIT_DT_REGISTRATIONS_SUM:
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x01, low_byte(rt));
      return;
    case LIBKVIT_DT_REGISTRATIONS_COUNT:
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x06, low_byte(rt));
      return;
    case LIBKVIT_DT_PAYMENT_SUM:
    case LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS:
      // The receipt type goes as it is and the payment type plus one: receipt type 1 with payment
      // type 0 asks for the register with indexes 1 and 1. Both kinds of sum are indexed alike and
      // differ only in the register's number.
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt) &&
          required_input(e, LIBKVIT_PARAM_PAYMENT_TYPE, byte_field_less_one, other))
        read(type == LIBKVIT_DT_PAYMENT_SUM ? 0x03 : 0x38, low_byte(rt), low_byte(other + 1));
      return;
    case LIBKVIT_DT_CASHIN_SUM:
      return read(0x04);
    case LIBKVIT_DT_CASHIN_COUNT:
      return read(0x08);
    case LIBKVIT_DT_CASHOUT_SUM:
      return read(0x05);
    case LIBKVIT_DT_CASHOUT_COUNT:
      return read(0x09);
    case LIBKVIT_DT_REVENUE:
      return read(0x0B);
    case LIBKVIT_DT_DATE_TIME:
      return read(0x11);
    case LIBKVIT_DT_SHIFT_STATE:
      // Two registers are needed, one for the state and its moment and one for the shift's number.
      // The last byte, 1, is part of what query_data_result searches for.
      if (e.queue(step::register_read, {0x12, 0x00, 0x01})) read(0x15);
      return;
    case LIBKVIT_DT_RECEIPT_STATE:
      if (e.queue(step::register_read, {0x13, 0x00, 0x00})) read(0x14);
      return;
    case LIBKVIT_DT_SERIAL_NUMBER:
      return read(0x16);
    case LIBKVIT_DT_MODEL_INFO:
      e.queue(step::model_read);
      return;
    case LIBKVIT_DT_RECEIPT_LINE_LENGTH:
      return read(0x18);
    case LIBKVIT_DT_CUTTER_RESOURCE:
    case LIBKVIT_DT_TERMAL_RESOURCE:
      // The counter type goes plus one, hence the lower limit: type 0 is asked for as index 1.
      if (required_input(e, LIBKVIT_PARAM_COUNTER_TYPE, byte_field_less_one, other))
        read(type == LIBKVIT_DT_CUTTER_RESOURCE ? 0x21 : 0x23, low_byte(other + 1));
      return;
    case LIBKVIT_DT_STEP_RESOURCE:
      // The two numbers are treated differently: the counter type goes plus one, the step counter
      // type as it is. Here rt holds the step counter type, not a receipt type.
      if (required_input(e, LIBKVIT_PARAM_COUNTER_TYPE, byte_field_less_one, other) &&
          required_input(e, LIBKVIT_PARAM_STEP_COUNTER_TYPE, byte_field, rt))
        read(0x22, low_byte(other + 1), low_byte(rt));
      return;
    case LIBKVIT_DT_SHIFT_TAX_SUM:
      // The tax type is first required to be there and then turned into the register's code; when
      // no code comes of it, nothing is queued. The code is the second index here, after the
      // receipt type.
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt) && require(e, {LIBKVIT_PARAM_TAX_TYPE}))
        if (const auto code = tax_code_input(e)) read(0x3C, low_byte(rt), *code);
      return;
    case LIBKVIT_DT_RECEIPT_TAX_SUM:
      if (require(e, {LIBKVIT_PARAM_TAX_TYPE}))
        if (const auto code = tax_code_input(e)) read(0x3D, *code);
      return;
    case LIBKVIT_DT_NON_NULLABLE_SUM:
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x28, low_byte(rt));
      return;
    case LIBKVIT_DT_RECEIPT_COUNT:
    case LIBKVIT_DT_CANCELLATION_COUNT:
      // One read serves both counts, since the answer holds them side by side, five bytes each.
      // query_data_result takes the first for the receipts and passes over it to reach the second
      // for the cancellations.
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x41, low_byte(rt));
      return;
    case LIBKVIT_DT_CANCELLATION_COUNT_ALL:
    case LIBKVIT_DT_CANCELLATION_SUM_ALL: {
      const std::uint8_t number = type == LIBKVIT_DT_CANCELLATION_COUNT_ALL ? 0x41 : 0x2E;
      // There is no single read for all receipt types: four are asked for one by one and
      // query_data_result adds them up. Its loop goes over the same four types, and both lists
      // must stay equal, as it fails on a type with no answer.
      for (const std::uint8_t receipt_type : {1, 2, 4, 5})
        if (!e.queue(step::register_read, {number, receipt_type, 0x00})) return;
      return;
    }
    case LIBKVIT_DT_CANCELLATION_SUM:
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x2E, low_byte(rt));
      return;
    case LIBKVIT_DT_POWER_SOURCE_STATE:
      if (required_input(e, LIBKVIT_PARAM_POWER_SOURCE_TYPE, byte_field, other)) read(0x26, low_byte(other));
      return;
    case LIBKVIT_DT_PRINTER_TEMPERATURE:
      return read(0x27);
    case LIBKVIT_DT_MAC_ADDRESS:
      e.queue(step::setting_read, {0x02, 0x00, 0x01, 0x57});
      return;
    case LIBKVIT_DT_DEVICE_UPTIME:
      return read(0x43);
    case LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM:
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x2A, low_byte(rt));
      return;
    case LIBKVIT_DT_LK_USER_CODE:
      e.queue(step::setting_read, {0x13, 0x00, 0x01, 0x0E});
      return;
    case LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME:
      return read(0x39);
    case LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME:
      return read(0x48);
    case LIBKVIT_DT_ETHERNET_INFO:
      return read(0x99);
    case LIBKVIT_DT_SHIFT_TOTALS:
      // The only query whose receipt type is translated; the others send the caller's number
      // itself.
      if (required_input(e, LIBKVIT_PARAM_RECEIPT_TYPE, byte_field, rt)) read(0x0C, shift_totals_kind(rt));
      return;
    case LIBKVIT_DT_LK_EXCHANGE_STATUS:
      // The order matters: the exchange is started, its status asked for once, and only then does
      // the poll wait for the status to turn from zero. The poll is a pseudo-step, run by
      // lk_exchange_poll and queued with no_reply.
      if (e.queue(step::lk_exchange_start) && e.queue(step::lk_exchange_status))
        e.queue(step::lk_exchange_poll, {}, no_reply);
      return;
    case LIBKVIT_DT_SOFTWARE_CRC:
      e.queue(step::software_crc_read);
      return;
    case LIBKVIT_DT_FONT_INFO:
      if (required_input(e, LIBKVIT_PARAM_FONT, byte_field, other)) e.queue(step::font_info_read, {low_byte(other)});
      return;
    default:
      // Fatal status, scripts, Wi-Fi and any type the register has no read for: an answer of
      // zeros would pass for data.
      refuse_unsupported(e, LIBKVIT_PARAM_DATA_TYPE, type);
      return;
  }
}

// The answer of the register read with that data, from offset 2.
answer_layout register_answer(command_engine& e, std::vector<std::uint8_t> data) {
  // The search is by the exact bytes queued, so a query with several register reads gets the right
  // answer whatever their order.
  return answer_layout(e, e.requests().find_request(step::register_read, data), step::register_read, 2);
}
// Fit only for queries that queue a single register read; with more than one, which answer it
// gives would hang on the order of queueing.
answer_layout first_register_answer(command_engine& e) { return answer_layout(e, step::register_read, 2); }

// Reads a sum of `size` bytes, two decimal digits to a byte, so 6 bytes hold up to 12 digits. As
// in the readers below, ok() is asked after the last read, so one test covers them all, and no
// output is set from an answer that does not fit.
bool money_result(command_engine& e, std::size_t size, int id = LIBKVIT_PARAM_SUM) {
  answer_layout a = first_register_answer(e);
  const std::uint64_t sum = codec::read_bcd(a.in, size);
  if (!a.ok()) return false;
  e.params().set_output_double(id, money(sum));
  return true;
}

bool count_result(command_engine& e, std::size_t size, int id, std::size_t skipped = 0) {
  answer_layout a = first_register_answer(e);
  // Passes over the fields that stand before the wanted count, for answers that hold more than
  // one.
  a.in.skip(skipped);
  const std::uint64_t count = codec::read_bcd(a.in, size);
  if (!a.ok()) return false;
  e.params().set_output_int(id, static_cast<std::int64_t>(count));
  return true;
}

// The reader is a parameter because the register's answers write moments in more than one form:
// the status block, for one, has its own and is read apart from this.
bool moment_result(command_engine& e, std::int64_t (*reader)(codec::byte_cursor&)) {
  answer_layout a = first_register_answer(e);
  const std::int64_t moment = reader(a.in);
  if (!a.ok()) return false;
  e.params().set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
  return true;
}

// The model block (A5): the model byte (data type 17 only), the version and the name.
bool model_block(command_engine& e, bool with_model) {
  answer_layout a(e, step::model_read, 3);
  // The fields are read strictly in the block's order, and those of no use are read too, their
  // values dropped, since each read moves the cursor to the next field.
  const std::uint8_t model = codec::read_uint8(a.in);
  (void)codec::read_uint16_le(a.in);
  const std::uint64_t major = codec::read_bcd(a.in, 1);
  const std::uint64_t minor = codec::read_bcd(a.in, 1);
  (void)codec::read_bcd(a.in, 1);
  const std::uint64_t build = codec::read_bcd(a.in, 2);
  // The name has no length of its own: it is whatever is left, so it must be taken after all the
  // other fields.
  codec::byte_cursor name = a.in.take_rest();
  if (!a.ok()) return false;
  parameter_store& p = e.params();
  if (with_model) p.set_output_int(LIBKVIT_PARAM_MODEL, model);
  // The parts are numbers, so their leading zeros are lost: bytes 05, 08 and 01 23 for the three
  // parts give "5.8.123".
  p.set_output_string(LIBKVIT_PARAM_UNIT_VERSION, QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build));
  p.set_output_string(LIBKVIT_PARAM_MODEL_NAME, codec::decode_text(name.position(), name.remaining()));
  return true;
}

// The flags of the status block that the short status gives too.
void status_flags(parameter_store& p, std::uint8_t flags) {
  // The drawer's bit works the other way round: it is clear when the drawer is open. With flags of
  // 0x08 the drawer is open, paper is present and the cover is closed.
  p.set_output_bool(LIBKVIT_PARAM_CASHDRAWER_OPENED, (flags & 0x04) == 0);
  p.set_output_bool(LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT, (flags & 0x08) != 0);
  p.set_output_bool(LIBKVIT_PARAM_COVER_OPENED, (flags & 0x20) != 0);
}

// Gathers the full status from the answers of several steps. All are read and checked before the
// block of outputs is filled, so a bad answer among them does not leave that block half set. The
// version and the model's name are stored earlier, by model_block.
bool status_result(command_engine& e) {
  parameter_store& p = e.params();
  // One byte after another, this is the layout of the status block. The short status starts at the
  // flags by a fixed offset, so a field added or resized before them must be reckoned with there
  // too.
  answer_layout s(e, step::status_read, 1);
  const std::uint64_t operator_id = codec::read_bcd(s.in, 1);
  const std::uint8_t logical_number = codec::read_uint8(s.in);
  const std::int64_t moment = codec::read_date_time_bcd_ymd(s.in);
  const std::uint8_t flags = codec::read_uint8(s.in);
  const std::uint8_t model = codec::read_uint8(s.in);
  (void)codec::read_uint16_be(s.in);
  const std::uint8_t mode = codec::read_uint8(s.in);
  const std::uint64_t receipt_number = codec::read_bcd(s.in, 2);
  const std::uint64_t shift_number = codec::read_bcd(s.in, 2);
  const std::uint8_t receipt_type = codec::read_uint8(s.in);
  const std::uint64_t receipt_sum = codec::read_bcd(s.in, 5);
  const std::uint8_t printer = codec::read_uint8(s.in);
  // The model is left out of model_block here because the status block carries its own model byte,
  // stored below.
  if (!s.ok() || !model_block(e, false)) return false;
  // Found by its data, as are the two other register answers below: the query has more register
  // reads than one, and the first would be the right one only here.
  answer_layout line = register_answer(e, {0x18, 0x00, 0x00});
  const std::uint64_t characters = codec::read_bcd(line.in, 1);
  const std::uint64_t dots = codec::read_bcd(line.in, 2);
  if (!line.ok()) return false;
  answer_layout shift = register_answer(e, {0x12, 0x00, 0x01});
  const std::uint8_t shift_state = codec::read_uint8(shift.in);
  if (!shift.ok()) return false;
  answer_layout fn(e, step::fn_status_read, 28);
  // A binary number of four bytes, low byte first, unlike the decimal digits of the receipt and
  // shift numbers.
  const std::uint32_t document = codec::read_uint32_le(fn.in);
  if (!fn.ok()) return false;
  answer_layout serial = register_answer(e, {0x16, 0x00, 0x00});
  const QString serial_number = utf8_rest(serial.in);
  if (!serial.ok()) return false;

  p.set_output_int(LIBKVIT_PARAM_OPERATOR_ID, static_cast<std::int64_t>(operator_id));
  p.set_output_int(LIBKVIT_PARAM_LOGICAL_NUMBER, logical_number);
  p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
  p.set_output_bool(LIBKVIT_PARAM_FN_FISCAL, (flags & 0x01) != 0);
  // Set to false whatever the answers say.
  p.set_output_bool(LIBKVIT_PARAM_INVALID_FN, false);
  status_flags(p, flags);
  p.set_output_bool(LIBKVIT_PARAM_FN_PRESENT, (flags & 0x10) != 0);
  p.set_output_bool(LIBKVIT_PARAM_FISCAL, (flags & 0x40) != 0);
  p.set_output_int(LIBKVIT_PARAM_MODEL, model);
  // One byte holds both: the low four bits are the mode, the high four the submode. 0x21 gives
  // mode 1 and submode 2.
  p.set_output_int(LIBKVIT_PARAM_MODE, mode & 0x0F);
  p.set_output_int(LIBKVIT_PARAM_SUBMODE, mode >> 4);
  p.set_output_int(LIBKVIT_PARAM_RECEIPT_NUMBER, static_cast<std::int64_t>(receipt_number));
  p.set_output_int(LIBKVIT_PARAM_SHIFT_NUMBER, static_cast<std::int64_t>(shift_number));
  p.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, receipt_type);
  p.set_output_double(LIBKVIT_PARAM_RECEIPT_SUM, money(receipt_sum));
  // The three faults are separate bits and can be set together: 0x12 means a lost connection and a
  // cutter error, but no printer error.
  p.set_output_bool(LIBKVIT_PARAM_PRINTER_CONNECTION_LOST, (printer & 0x02) != 0);
  p.set_output_bool(LIBKVIT_PARAM_PRINTER_ERROR, (printer & 0x08) != 0);
  p.set_output_bool(LIBKVIT_PARAM_CUT_ERROR, (printer & 0x10) != 0);
  p.set_output_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, static_cast<std::int64_t>(characters));
  p.set_output_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX, static_cast<std::int64_t>(dots));
  p.set_output_int(LIBKVIT_PARAM_SHIFT_STATE, shift_state);
  p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, document);
  p.set_output_string(LIBKVIT_PARAM_SERIAL_NUMBER, serial_number);
  // The same byte of the status block that gives the receipt type is given as the document type.
  p.set_output_int(LIBKVIT_PARAM_DOCUMENT_TYPE, receipt_type);
  return true;
}

bool unit_version_result(command_engine& e) {
  const params::param* unit = e.params().input(LIBKVIT_PARAM_UNIT_TYPE);
  std::uint64_t version = 0;
  // The input is read again to learn which kind of request was queued; the answers differ in step
  // and in form.
  if (unit != nullptr && unit->to_int() == LIBKVIT_UT_CONTROL_UNIT) {
    answer_layout a = first_register_answer(e);
    // Only the high four bits are the version: 0x35 gives 3.
    version = codec::read_uint8(a.in) >> 4;
    if (!a.ok()) return false;
  } else {
    answer_layout a(e, step::version_read, 2);
    // Here the whole byte counts, as two decimal digits: 0x12 gives 12.
    version = codec::read_bcd(a.in, 1);
    if (!a.ok()) return false;
  }
  const QString text = QString::number(version);
  e.params().set_output_string(LIBKVIT_PARAM_UNIT_VERSION, text);
  e.params().set_output_string(LIBKVIT_PARAM_UNIT_RELEASE_VERSION, text);
  return true;
}

QString dotted_address(codec::byte_cursor& in) {
  const std::vector<std::uint8_t> b = codec::read_bytes(in, 4);
  // Too few bytes give an empty string, not an address of fewer parts. The caller still has to ask
  // ok() of its layout, as it does after its last read.
  if (b.size() != 4) return QString();
  return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

bool ethernet_result(command_engine& e) {
  answer_layout a = first_register_answer(e);
  // Three addresses of four bytes, a port of four and a flag of one, 17 bytes in this order. The
  // reads must stay separate statements in that order, as each starts where the last one stopped.
  const QString ip = dotted_address(a.in);
  const QString mask = dotted_address(a.in);
  const QString gateway = dotted_address(a.in);
  const std::uint32_t port = codec::read_uint32_le(a.in);
  const std::uint8_t dhcp = codec::read_uint8(a.in);
  if (!a.ok()) return false;
  parameter_store& p = e.params();
  p.set_output_string(LIBKVIT_PARAM_ETHERNET_IP, ip);
  p.set_output_string(LIBKVIT_PARAM_ETHERNET_MASK, mask);
  p.set_output_string(LIBKVIT_PARAM_ETHERNET_GATEWAY, gateway);
  p.set_output_int(LIBKVIT_PARAM_ETHERNET_PORT, port);
  p.set_output_bool(LIBKVIT_PARAM_ETHERNET_DHCP, dhcp != 0);
  return true;
}

bool lk_exchange_result(command_engine& e) {
  // The last status request is taken, not the first: the first was made right after the start,
  // when the exchange could still be under way, and its answer may be out of date once the wait
  // has ended.
  answer_layout a(e, e.requests().find_last_request(step::lk_exchange_status), step::lk_exchange_status, 3);
  const std::uint8_t sent = codec::read_uint8(a.in);
  const std::uint8_t network_error = codec::read_uint8(a.in);
  const std::uint8_t submode = codec::read_uint8(a.in);
  const std::int64_t connected = codec::read_date_time(a.in);
  const std::int64_t moment = codec::read_date_time(a.in);
  if (!a.ok()) return false;
  parameter_store& p = e.params();
  p.set_output_bool(LIBKVIT_PARAM_IS_REQUEST_SENT, sent != 0);
  p.set_output_int(LIBKVIT_PARAM_NETWORK_ERROR, network_error);
  // Texts are given for codes 0 to 2. For any other code only the number is stored, and no text is
  // set.
  if (network_error == 0) p.set_output_string(LIBKVIT_PARAM_NETWORK_ERROR_TEXT, QStringLiteral("Ошибок нет"));
  if (network_error == 1) p.set_output_string(LIBKVIT_PARAM_NETWORK_ERROR_TEXT, QStringLiteral("Нет связи"));
  if (network_error == 2)
    p.set_output_string(LIBKVIT_PARAM_NETWORK_ERROR_TEXT, QStringLiteral("Превышен таймаут ожидания"));
  p.set_output_int(LIBKVIT_PARAM_SUBMODE, submode);
  p.set_output_datetime(LIBKVIT_PARAM_CONNECT_DATE_TIME, connected);
  p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
  return true;
}

// The second half of a query: the case here must match the steps and data that queue_query_data
// chose for the same type. Cases sharing a layout are grouped by the width of their number, so
// moving a type to another group changes how many bytes are read.
bool query_data_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_DATA_TYPE);
  if (type == nullptr) return true;
  parameter_store& p = e.params();
  switch (type->to_int()) {
    case LIBKVIT_DT_STATUS:
      return status_result(e);
    case LIBKVIT_DT_SHORT_STATUS: {
      // The flags stand at 9: the block's fields start at 1, followed by one byte for the
      // operator, one for the logical number and six for the date and time. It is the same byte
      // status_result reaches by reading in turn.
      answer_layout a(e, step::status_read, 9);
      const std::uint8_t flags = codec::read_uint8(a.in);
      if (!a.ok()) return false;
      status_flags(p, flags);
      return true;
    }
    case LIBKVIT_DT_CASH_SUM:
    case LIBKVIT_DT_NON_NULLABLE_SUM:
    case LIBKVIT_DT_CANCELLATION_SUM:
    case LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS:
    case LIBKVIT_DT_SHIFT_TOTALS:
      // Seven bytes, 14 digits, for this group; the sums of the next group have six and the
      // receipt's tax sum five. A wrong width would take in part of another field or lose the
      // lowest digits.
      return money_result(e, 7);
    case LIBKVIT_DT_UNIT_VERSION:
      return unit_version_result(e);
    case LIBKVIT_DT_PICTURE_INFO: {
      answer_layout a(e, step::picture_info_read, 2);
      const std::uint8_t width = codec::read_uint8(a.in);
      const std::uint16_t height = codec::read_uint16_be(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_WIDTH, width);
      p.set_output_int(LIBKVIT_PARAM_HEIGHT, height);
      return true;
    }
    case LIBKVIT_DT_REGISTRATIONS_SUM:
    case LIBKVIT_DT_PAYMENT_SUM:
    case LIBKVIT_DT_CASHIN_SUM:
    case LIBKVIT_DT_CASHOUT_SUM:
    case LIBKVIT_DT_SHIFT_TAX_SUM:
      return money_result(e, 6);
    case LIBKVIT_DT_REGISTRATIONS_COUNT:
      return count_result(e, 2, LIBKVIT_PARAM_COUNT);
    case LIBKVIT_DT_CASHIN_COUNT:
    case LIBKVIT_DT_CASHOUT_COUNT:
      // Read like the count of registrations, but given out under another parameter.
      return count_result(e, 2, LIBKVIT_PARAM_DOCUMENTS_COUNT);
    case LIBKVIT_DT_REVENUE: {
      answer_layout a = first_register_answer(e);
      const std::uint8_t sign = codec::read_uint8(a.in);
      const std::uint64_t sum = codec::read_bcd(a.in, 6);
      if (!a.ok()) return false;
      // The digits carry no sign; a separate byte before them does, and any value but zero makes
      // the revenue negative. A first byte of 01 before the digits 000000012345 gives minus
      // money(12345).
      p.set_output_double(LIBKVIT_PARAM_SUM, sign != 0 ? -money(sum) : money(sum));
      return true;
    }
    case LIBKVIT_DT_DATE_TIME:
    case LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME:
    case LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME:
      return moment_result(e, codec::read_date_time_bcd);
    case LIBKVIT_DT_SHIFT_STATE: {
      // State and moment come from one answer and the shift's number from another. Both are
      // checked before the first output is set, so the caller never gets the state without its
      // number.
      answer_layout state = register_answer(e, {0x12, 0x00, 0x01});
      const std::uint8_t shift_state = codec::read_uint8(state.in);
      const std::int64_t moment = codec::read_date_time_bcd(state.in);
      if (!state.ok()) return false;
      answer_layout number = register_answer(e, {0x15, 0x00, 0x00});
      const std::uint64_t shift = codec::read_bcd(number.in, 2);
      if (!number.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_SHIFT_STATE, shift_state);
      p.set_output_datetime(LIBKVIT_PARAM_DATE_TIME, moment);
      p.set_output_int(LIBKVIT_PARAM_SHIFT_NUMBER, static_cast<std::int64_t>(shift));
      return true;
    }
    case LIBKVIT_DT_RECEIPT_STATE: {
      answer_layout state = register_answer(e, {0x13, 0x00, 0x00});
      // The first byte of the answer is not given out, but it has to be passed over for the
      // receipt type to be read from its place.
      state.in.skip(1);
      const std::uint8_t receipt_type = codec::read_uint8(state.in);
      const std::uint64_t receipt_number = codec::read_bcd(state.in, 2);
      const std::uint64_t document = codec::read_bcd(state.in, 4);
      if (!state.ok()) return false;
      answer_layout sums = register_answer(e, {0x14, 0x00, 0x00});
      // The receipt's total, the remainder and the change follow each other in one answer, five
      // bytes each, so their order here decides which is which.
      const std::uint64_t total = codec::read_bcd(sums.in, 5);
      const std::uint64_t remainder = codec::read_bcd(sums.in, 5);
      const std::uint64_t change = codec::read_bcd(sums.in, 5);
      if (!sums.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, receipt_type);
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_NUMBER, static_cast<std::int64_t>(receipt_number));
      p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::int64_t>(document));
      p.set_output_double(LIBKVIT_PARAM_RECEIPT_SUM, money(total));
      p.set_output_double(LIBKVIT_PARAM_REMAINDER, money(remainder));
      p.set_output_double(LIBKVIT_PARAM_CHANGE, money(change));
      return true;
    }
    case LIBKVIT_DT_SERIAL_NUMBER: {
      answer_layout a = first_register_answer(e);
      const QString serial = utf8_rest(a.in);
      if (!a.ok()) return false;
      p.set_output_string(LIBKVIT_PARAM_SERIAL_NUMBER, serial);
      return true;
    }
    case LIBKVIT_DT_MODEL_INFO:
      return model_block(e, true);
    case LIBKVIT_DT_RECEIPT_LINE_LENGTH: {
      answer_layout a = first_register_answer(e);
      const std::uint64_t characters = codec::read_bcd(a.in, 1);
      const std::uint64_t dots = codec::read_bcd(a.in, 2);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, static_cast<std::int64_t>(characters));
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX, static_cast<std::int64_t>(dots));
      return true;
    }
    case LIBKVIT_DT_CUTTER_RESOURCE:
    case LIBKVIT_DT_STEP_RESOURCE:
    case LIBKVIT_DT_TERMAL_RESOURCE:
      // Four bytes, so these counters reach 99999999.
      return count_result(e, 4, LIBKVIT_PARAM_COUNT);
    case LIBKVIT_DT_RECEIPT_TAX_SUM:
      return money_result(e, 5);
    case LIBKVIT_DT_RECEIPT_COUNT:
      return count_result(e, 5, LIBKVIT_PARAM_DOCUMENTS_COUNT);
    case LIBKVIT_DT_CANCELLATION_COUNT:
      // The last 5 passes over the receipts' count, which comes first in the same answer.
      return count_result(e, 5, LIBKVIT_PARAM_DOCUMENTS_COUNT, 5);
    case LIBKVIT_DT_CANCELLATION_COUNT_ALL:
    case LIBKVIT_DT_CANCELLATION_SUM_ALL: {
      const bool counts = type->to_int() == LIBKVIT_DT_CANCELLATION_COUNT_ALL;
      std::uint64_t total = 0;
      // The same four types that were queued. One missing answer fails the whole query, since a
      // total without it would look like a true, smaller one.
      for (const std::uint8_t receipt_type : {1, 2, 4, 5}) {
        const std::optional<std::uint64_t> one =
            counts ? e.cancellation_count_answer(receipt_type) : e.cancellation_sum_answer(receipt_type);
        if (!one) {
          e.layout_failed(step::register_read);
          return false;
        }
        // Added up as whole numbers and turned into money once, after the loop, so no rounding
        // builds up between the parts.
        total += *one;
      }
      if (counts)
        p.set_output_int(LIBKVIT_PARAM_DOCUMENTS_COUNT, static_cast<std::int64_t>(total));
      else
        p.set_output_double(LIBKVIT_PARAM_SUM, money(total));
      return true;
    }
    case LIBKVIT_DT_POWER_SOURCE_STATE: {
      answer_layout a = first_register_answer(e);
      const std::uint8_t flags = codec::read_uint8(a.in);
      const std::uint64_t voltage = codec::read_bcd(a.in, 2);
      const std::uint64_t charge = codec::read_bcd(a.in, 2);
      if (!a.ok()) return false;
      // The bit for printing works the other way round from the first two: clear means printing is
      // possible. Flags of 0x03 mean running on the battery, charging it, and able to print.
      p.set_output_bool(LIBKVIT_PARAM_USE_BATTERY, (flags & 0x01) != 0);
      p.set_output_bool(LIBKVIT_PARAM_BATTERY_CHARGING, (flags & 0x02) != 0);
      p.set_output_bool(LIBKVIT_PARAM_CAN_PRINT_WHILE_ON_BATTERY, (flags & 0x04) == 0);
      // The voltage is scaled as a sum of money is, while the charge is given as the number read.
      p.set_output_double(LIBKVIT_PARAM_VOLTAGE, money(voltage));
      p.set_output_int(LIBKVIT_PARAM_BATTERY_CHARGE, static_cast<std::int64_t>(charge));
      return true;
    }
    case LIBKVIT_DT_PRINTER_TEMPERATURE: {
      answer_layout a = first_register_answer(e);
      // The byte is unsigned, so the temperature given is from 0 to 255 and cannot be negative.
      const std::uint8_t temperature = codec::read_uint8(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_PRINTER_TEMPERATURE, temperature);
      return true;
    }
    case LIBKVIT_DT_MAC_ADDRESS: {
      answer_layout a(e, step::setting_read, 2);
      const std::vector<std::uint8_t> mac = codec::read_bytes(a.in, 6);
      if (!a.ok()) return false;
      QStringList parts;
      // Two hexadecimal digits for each byte, padded with a zero and in capitals: 0x0A becomes 0A.
      // Without the padding, bytes below 0x10 would shorten the address.
      for (const std::uint8_t b : mac) parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
      p.set_output_string(LIBKVIT_PARAM_MAC_ADDRESS, parts.join(QLatin1Char(':')));
      return true;
    }
    case LIBKVIT_DT_DEVICE_UPTIME:
      return count_result(e, 5, LIBKVIT_PARAM_DEVICE_UPTIME);
    case LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM: {
      answer_layout a = first_register_answer(e);
      const std::uint64_t discount = codec::read_bcd(a.in, 6);
      const std::uint64_t surcharge = codec::read_bcd(a.in, 6);
      if (!a.ok()) return false;
      p.set_output_double(LIBKVIT_PARAM_DISCOUNT_SUM, money(discount));
      p.set_output_double(LIBKVIT_PARAM_SURCHARGE_SUM, money(surcharge));
      return true;
    }
    case LIBKVIT_DT_LK_USER_CODE: {
      answer_layout a(e, step::setting_read, 2);
      // The code has no length field: all that is left after the offset belongs to it. It is
      // decoded by decode_text_alt, not by the decode_text used for the model's name.
      codec::byte_cursor code = a.in.take_rest();
      if (!a.ok()) return false;
      p.set_output_string(LIBKVIT_PARAM_LK_USER_CODE, codec::decode_text_alt(code.position(), code.remaining()));
      return true;
    }
    case LIBKVIT_DT_PICTURES_ARRAY_INFO: {
      answer_layout a(e, step::picture_array_read, 2);
      (void)codec::read_uint32_be(a.in);
      const std::uint8_t count = codec::read_uint8(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_COUNT, count);
      return true;
    }
    case LIBKVIT_DT_ETHERNET_INFO:
      return ethernet_result(e);
    case LIBKVIT_DT_FONT_INFO: {
      answer_layout a(e, step::font_info_read, 2);
      const std::uint8_t characters = codec::read_uint8(a.in);
      const std::uint8_t width = codec::read_uint8(a.in);
      if (!a.ok()) return false;
      p.set_output_int(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH, characters);
      p.set_output_int(LIBKVIT_PARAM_FONT_WIDTH, width);
      return true;
    }
    case LIBKVIT_DT_LK_EXCHANGE_STATUS:
      return lk_exchange_result(e);
    case LIBKVIT_DT_SOFTWARE_CRC: {
      answer_layout a(e, step::software_crc_read, 2);
      // No fixed length is expected: whatever follows the first two bytes is taken and given as
      // hexadecimal text.
      const std::vector<std::uint8_t> crc = codec::read_bytes(a.in, a.in.remaining());
      if (!a.ok()) return false;
      p.set_output_string(LIBKVIT_PARAM_VERSION, bytes_to_hex(crc, std::string()));
      return true;
    }
    default:
      // Not a failure here: a type without a case sets no outputs, and queue_query_data has
      // refused it before anything was sent.
      return true;
  }
}

}  // namespace

// Ties each command to the function that queues its steps and, where its answers are read, to the
// one that sets the outputs. A command without the second has no outputs taken from its answers.
// The two last rows tie pseudo-steps to their polls.
void add_register_data_commands(command_registry& registry) {
  registry.add(making_no_document(plain_command(command_type::QUERY_DATA, queue_query_data, query_data_result)));
  registry.add(making_no_document(plain_command(command_type::READ_MODEL_FLAGS, queue_nothing, model_flags_result)));
  registry.add(plain_command(command_type::BEEP, queue_beep));
  registry.add(plain_command(command_type::RUN_COMMAND, queue_run_command, run_command_result));
  registry.add(plain_command(command_type::WRITE_DATE_TIME, queue_write_date_time, date_time_result));
  registry.add(plain_command(command_type::INIT_DEVICE, queue_init_device, init_device_result));
  registry.add(plain_command(command_type::INIT_SETTINGS, queue_settings_init));
  registry.add(plain_command(command_type::RESET_SETTINGS, queue_settings_reset));
  registry.add(plain_command(command_type::DEVICE_REBOOT, queue_reboot));
  registry.add(plain_command(command_type::COPY_LOG_FILE, copy_log_file));
  registry.add(pseudo_step_row{step::mode_poll, mode_poll});
  // Needed by the query of the exchange status, which queues this pseudo-step; the row is what
  // leads from the step to the function that waits.
  registry.add(pseudo_step_row{step::lk_exchange_poll, lk_exchange_poll});
}

}  // namespace ts::driver
