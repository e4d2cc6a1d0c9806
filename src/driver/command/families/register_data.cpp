// The register's own data and service: its model flags, the beeper, raw commands, date and
// time, the settings' initialisation and reset, the register's initialisation, the reboot, the
// copy of the driver's log file, and the waits for its mode and its exchange with the personal
// account.
#include <QFile>

#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The beeper's clock: the tone's divisor is this divided by the frequency, sent as its two's
// complement in 16 bits; a frequency below 15 Hz has no divisor that fits, one above this
// clock none at all. The duration goes in tens of milliseconds, one byte.
constexpr std::uint64_t beeper_clock_hz = 921600;
constexpr std::uint64_t lowest_frequency_hz = 15;
constexpr std::uint64_t longest_beep_ms = 2559;

void queue_beep(command_engine& e, const std::string&) {
  const params::param* frequency = e.params().input(LIBKVIT_PARAM_FREQUENCY);
  const params::param* duration = e.params().input(LIBKVIT_PARAM_DURATION);
  if (frequency == nullptr || duration == nullptr) {
    e.queue(step::beep);
    return;
  }
  const std::uint64_t hz = frequency->to_int();
  const std::uint64_t ms = duration->to_int();
  if (hz < lowest_frequency_hz || hz > beeper_clock_hz || ms > longest_beep_ms) {
    e.log(QStringLiteral("error beep of %1 Hz for %2 ms cannot be sounded").arg(hz).arg(ms));
    e.finish_with_error(error::invalid_param);
    return;
  }
  const auto divisor = static_cast<std::uint16_t>(65536 - beeper_clock_hz / hz);
  std::vector<std::uint8_t> data;
  codec::write_uint16_be(divisor, data);
  codec::write_uint8(static_cast<std::uint8_t>(ms / 10), data);
  e.queue(step::beep_tone, std::move(data));
}

void queue_run_command(command_engine& e, const std::string&) {
  const params::param* buffer = e.params().input(LIBKVIT_PARAM_COMMAND_BUFFER);
  if (buffer == nullptr) {
    e.finish_with_error(error::no_required_param);
    return;
  }
  e.queue(step::raw_command, buffer->to_bytearray());
}

// The date-time payload of LIBKVIT_PARAM_DATE_TIME; false (and the command ended) when it is
// missing or outside the years the register keeps.
bool date_time_payload(command_engine& e, std::vector<std::uint8_t>& data) {
  const params::param* moment = e.params().input(LIBKVIT_PARAM_DATE_TIME);
  if (moment == nullptr) {
    e.finish_with_error(error::no_required_param);
    return false;
  }
  if (!codec::write_date_time_bcd(moment->to_int64(), data)) {
    e.log(QStringLiteral("error the date is outside the years 2000 to 2099"));
    e.finish_with_error(error::invalid_param);
    return false;
  }
  return true;
}

void queue_write_date_time(command_engine& e, const std::string&) {
  std::vector<std::uint8_t> data;
  if (date_time_payload(e, data)) e.queue(step::date_time_write, std::move(data));
}

void queue_init_device(command_engine& e, const std::string&) {
  const params::param* serial = e.params().input(LIBKVIT_PARAM_SERIAL_NUMBER);
  if (serial == nullptr) {
    e.finish_with_error(error::no_required_param);
    return;
  }
  std::vector<std::uint8_t> moment;
  if (!date_time_payload(e, moment)) return;
  const QByteArray utf8 = serial->to_string().toUtf8();
  if (!e.queue(step::date_time_write, std::move(moment)) ||
      !e.queue(step::serial_number_write, std::vector<std::uint8_t>(utf8.begin(), utf8.end())))
    return;
  if (e.params().input_true(LIBKVIT_PARAM_FULL_RESET)) e.queue(step::settings_init);
}

void queue_settings_init(command_engine& e, const std::string&) { e.queue(step::settings_init); }
void queue_settings_reset(command_engine& e, const std::string&) { e.queue(step::settings_reset); }
void queue_reboot(command_engine& e, const std::string&) { e.queue(step::reboot); }

// Copies the driver's log to the caller's path; an existing file is not overwritten.
void copy_log_file(command_engine& e, const std::string&) {
  const params::param* target = e.params().input(LIBKVIT_PARAM_FILENAME);
  const QString source = e.log_file_path();
  if (target == nullptr || source.isEmpty() || !QFile::copy(source, target->to_string())) {
    e.log(QStringLiteral("error the log file cannot be copied"));
    e.finish_with_error(error::file_not_found);
  }
}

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
  e.params().set_output_bytes(LIBKVIT_PARAM_ANSWER_BUFFER, request->answer);
  return true;
}

bool date_time_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  return true;
}

bool init_device_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  e.store_text(step::serial_number_write, 3);  // stored only when date_time_write gave no text
  return true;
}

// The mode the request's data[1] names.
std::optional<reply_source> mode_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::mode_read, 1, [](std::uint8_t value, const device_request& r) {
    return r.data.size() < 2 ? std::nullopt : std::optional<bool>(value == r.data[1]);
  });
  return std::nullopt;
}

std::optional<reply_source> lk_exchange_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::lk_exchange_status, 2,
                   [](std::uint8_t value, const device_request&) { return std::optional<bool>(value != 0); });
  return std::nullopt;
}

}  // namespace

void add_register_data_commands(command_registry& registry) {
  registry.add(plain_command(command_type::READ_MODEL_FLAGS, queue_nothing, model_flags_result));
  registry.add(plain_command(command_type::BEEP, queue_beep));
  registry.add(plain_command(command_type::RUN_COMMAND, queue_run_command, run_command_result));
  registry.add(plain_command(command_type::WRITE_DATE_TIME, queue_write_date_time, date_time_result));
  registry.add(plain_command(command_type::INIT_DEVICE, queue_init_device, init_device_result));
  registry.add(plain_command(command_type::INIT_SETTINGS, queue_settings_init));
  registry.add(plain_command(command_type::RESET_SETTINGS, queue_settings_reset));
  registry.add(plain_command(command_type::DEVICE_REBOOT, queue_reboot));
  registry.add(plain_command(command_type::COPY_LOG_FILE, copy_log_file));
  registry.add(pseudo_step_row{step::mode_poll, mode_poll});
  registry.add(pseudo_step_row{step::lk_exchange_poll, lk_exchange_poll});
}

}  // namespace ts::driver
