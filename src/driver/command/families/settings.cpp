// The register's settings: the settings that the driver keeps (they send nothing yet), the
// write of one bit of a setting cell, and the new OFD channel when that setting is written.
#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "dictionary/device_setting_info.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

std::optional<reply_source> setting_bit_write(command_engine& e, const device_request& request) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::setting_read), 2, available);
  const std::uint8_t current = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::setting_read);
    return std::nullopt;
  }
  const params::param* id = e.params().input(LIBKVIT_PARAM_SETTING_ID);
  const device_setting_info info = id != nullptr && id->to_int() <= 0xFFFF
                                       ? find_device_setting_info(static_cast<std::uint16_t>(id->to_int()))
                                       : device_setting_info();
  if (info.name.isEmpty()) {
    e.log(QStringLiteral("error step %1 without a known setting").arg(step_code(request.step)));
    e.stop_with(error::not_supported);
    return std::nullopt;
  }
  std::uint32_t value = current;
  const std::uint32_t mask = 1u << (static_cast<unsigned>(info.bit) % 32u);
  value = e.params().input_true(LIBKVIT_PARAM_SETTING_VALUE) ? (value | mask) : (value & ~mask);
  auto byte = static_cast<std::uint8_t>(value & 0xFF);
  // Setting 56 is kept inverted by the register.
  if (id->to_int() == 56) byte = byte == 0 ? 1 : 0;
  std::vector<std::uint8_t> data;
  codec::write_uint8(static_cast<std::uint8_t>(info.table), data);
  codec::write_uint16_be(static_cast<std::uint16_t>(info.row), data);
  codec::write_uint8(static_cast<std::uint8_t>(info.field), data);
  codec::write_uint8(byte, data);
  e.queue(step::setting_write, std::move(data));
  return std::nullopt;
}

// The new OFD channel (data[0]) goes to the OFD actor.
std::optional<reply_source> ofd_start(command_engine& e, const device_request& request) {
  if (request.data.empty()) {
    e.layout_failed(request.step);
    return std::nullopt;
  }
  e.outbox().send_ofd_order(ofd_type::start, uint32_value_text(request.data[0]));
  return std::nullopt;
}

}  // namespace

void add_setting_commands(command_registry& registry) {
  for (const command_type kept : {command_type::COMMIT_SETTING, command_type::SET_SETTINGS, command_type::GET_SETTINGS})
    registry.add(command_row{kept, wait_class::device_command, queue_nothing, nullptr, {}, nullptr});
  registry.add(pseudo_step_row{step::setting_bit_write, setting_bit_write});
  registry.add(pseudo_step_row{step::ofd_start, ofd_start});
}

}  // namespace ts::driver
