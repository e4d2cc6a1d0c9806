// Opening and closing a register: the buffered-task reset, the login, the reads that the OFD
// relay needs (channel setting, FN number, FFD versions) and the firmware version; on close,
// the end of the buffered tasks and of the relay.
#include <QByteArray>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "dictionary/device_setting_info.h"
#include "fiscal/register_password.h"
#include "fiscal/setting_address.h"
#include "tessel_driver.pb.h"

namespace ts::driver {

namespace {

// The OFD exchange channel setting, read when a register opens.
// The OfdChannel values the relay carries out: 0 on demand, 1 never, 2 from the opening on.
constexpr std::int32_t max_ofd_channel = 2;

void queue_open_device(command_engine& e, const std::string& message) {
  protobuf::driver::param_ofd_channel m;
  (void)m.ParseFromString(message);
  std::uint32_t password = 0;
  if (!register_password_of(m.password(), password)) {
    // The text itself is a password: it is not written.
    e.log(QStringLiteral("error the user password must be 1 to 8 decimal digits"));
    e.finish_with_error(error::invalid_settings,
                        QStringLiteral("%1: UserPassword должен быть от 1 до 8 десятичных цифр")
                            .arg(error::description(error::invalid_settings)));
    return;
  }
  // The settings take any number; the relay knows three. Another would open as one of them
  // without a word.
  if (m.channel() < 0 || m.channel() > max_ofd_channel) {
    e.log(QStringLiteral("error OfdChannel %1 is none of 0, 1 and 2").arg(m.channel()));
    e.finish_with_error(error::invalid_settings, QStringLiteral("%1: OfdChannel = %2, ожидается 0, 1 или 2")
                                                     .arg(error::description(error::invalid_settings))
                                                     .arg(m.channel()));
    return;
  }
  const std::uint8_t channel = static_cast<std::uint8_t>(m.channel() & 0xFF);
  std::vector<std::uint8_t> login;
  (void)codec::write_bcd(password, 4, login);  // eight digits always fit
  std::vector<std::uint8_t> channel_address;
  e.queue(step::start_work);
  e.queue(step::login, login);
  if (append_setting_address(ofd_channel_setting, channel_address)) e.queue(step::setting_read, channel_address);
  e.queue(step::fn_number_read);
  e.queue(step::fn_number_report, {}, no_reply);
  e.queue(step::ffd_versions_read);
  e.queue(step::ffd_version_report, {}, no_reply);
  e.queue(step::ofd_channel_report, {channel}, no_reply);
  e.queue(step::ofd_channel_report, {channel}, no_reply);
  e.queue(step::version_read);
}

void queue_close_device(command_engine& e, const std::string&) {
  e.queue(step::stop_work);
  e.queue(step::ofd_stop);
}

// The firmware version as major × 10000000 + minor × 100000 + build.
bool read_firmware_version(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::version_read), 2, available);
  if (!available) {
    e.log(QStringLiteral("kkt version not reported"));
    return true;
  }
  const std::uint64_t major = codec::read_bcd(in, 1);
  const std::uint64_t minor = codec::read_bcd(in, 1);
  const std::uint64_t build = codec::read_bcd(in, 2);
  if (in.failed()) {
    e.layout_failed(step::version_read);
    return false;
  }
  e.set_firmware_version(static_cast<std::int64_t>(major * 10000000 + minor * 100000 + build));
  e.log(QStringLiteral("Start work with kkt version: %1").arg(e.firmware_version()));
  return true;
}

std::optional<reply_source> start_work(command_engine& e, const device_request& request) {
  e.outbox().start_work(request.number);
  return reply_source::buffer_task;
}

std::optional<reply_source> stop_work(command_engine& e, const device_request& request) {
  e.outbox().stop_work(request.number);
  return reply_source::buffer_task;
}

std::optional<reply_source> ofd_stop(command_engine& e, const device_request&) {
  e.outbox().send_ofd_order(ofd_type::stop);
  return reply_source::ofd;
}

// The channel setting as the register holds it; 0 when the register could not tell.
std::optional<reply_source> report_ofd_channel(command_engine& e, const device_request& request) {
  if (request.data.empty()) {
    e.layout_failed(request.step);
    return std::nullopt;
  }
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::setting_read), 2, available);
  std::uint32_t value = 0;
  if (available) {
    value = codec::read_uint8(in);
    if (in.failed()) {
      e.layout_failed(step::setting_read);
      return std::nullopt;
    }
  }
  e.outbox().send_ofd_order(ofd_type::start, uint32_value_text(value), request.data[0]);
  return std::nullopt;
}

std::optional<reply_source> report_fn_number(command_engine& e, const device_request&) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::fn_number_read), 2, available);
  if (!available) return std::nullopt;  // the register has no FN number to tell
  const QString number = codec::read_text(in, 16);
  if (in.failed()) {
    e.layout_failed(step::fn_number_read);
    return std::nullopt;
  }
  const QByteArray utf8 = number.toUtf8();
  e.outbox().send_ofd_order(ofd_type::fn_number, std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  return std::nullopt;
}

std::optional<reply_source> report_ffd_version(command_engine& e, const device_request&) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::ffd_versions_read), 1, available);
  if (!available) return std::nullopt;
  const std::uint8_t newest = codec::read_uint8(in);
  const std::uint8_t code = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::ffd_versions_read);
    return std::nullopt;
  }
  e.outbox().send_ofd_order(ofd_type::ffd_version, uint32_value_text(newest != 0 ? 4u : code));
  return std::nullopt;
}

}  // namespace

void add_connection_commands(command_registry& registry) {
  // A register without one of the opening reads still connects.
  registry.add(making_no_document(command_row{command_type::OPEN_DEVICE,
                                              wait_class::device_command,
                                              queue_open_device,
                                              read_firmware_version,
                                              {error::not_supported},
                                              nullptr}));
  registry.add(making_no_document(
      command_row{command_type::CLOSE_DEVICE, wait_class::device_command, queue_close_device, nullptr, {}, nullptr}));
  registry.add(pseudo_step_row{step::start_work, start_work});
  registry.add(pseudo_step_row{step::stop_work, stop_work});
  registry.add(pseudo_step_row{step::ofd_stop, ofd_stop});
  registry.add(pseudo_step_row{step::ofd_channel_report, report_ofd_channel});
  registry.add(pseudo_step_row{step::fn_number_report, report_fn_number});
  registry.add(pseudo_step_row{step::ffd_version_report, report_ffd_version});
}

}  // namespace ts::driver
