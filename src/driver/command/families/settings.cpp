// The register's settings: a setting read and written by its number, through the descriptor
// table's address and format; a cell read and written by the caller's address and field type;
// the write of one bit of a setting cell; and the new OFD channel when that setting is written.
// A number or an address the cell cannot hold ends the command before anything is written.
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "dictionary/device_setting_info.h"
#include "fiscal/setting_address.h"
#include "fiscal/setting_value.h"
#include "libkvit.h"
#include "params/param_string.h"

namespace ts::driver {

namespace {

using info = device_setting_info;

// The field types of a cell named by its address; the one left, LIBKVIT_FT_BYTE_ARRAY, is the
// bytes themselves.
constexpr std::uint64_t field_bin = LIBKVIT_FT_BIN;
constexpr std::uint64_t field_bcd = LIBKVIT_FT_BCD;
constexpr std::uint64_t field_string = LIBKVIT_FT_STRING;
constexpr std::uint64_t field_string_null_term = LIBKVIT_FT_STRING_NULL_TERM;

// Ends the command with the code, saying what was refused (never the value: it may be secret).
void refuse(command_engine& e, const QString& what, error::value code) {
  e.log(QStringLiteral("error %1").arg(what));
  e.finish_with_error(code);
}

// The descriptor of the command's setting number; an empty one for a number out of range.
device_setting_info named_setting(const command_engine& e) {
  const params::param* id = e.params().input(LIBKVIT_PARAM_SETTING_ID);
  return id != nullptr && id->to_int() <= 0xFFFF ? find_device_setting_info(static_cast<std::uint16_t>(id->to_int()))
                                                 : device_setting_info();
}

std::uint16_t setting_number(const command_engine& e) {
  return static_cast<std::uint16_t>(e.params().input(LIBKVIT_PARAM_SETTING_ID)->to_int());
}

void append_address(const device_setting_info& d, std::vector<std::uint8_t>& out) {
  codec::write_uint8(static_cast<std::uint8_t>(d.table), out);
  codec::write_uint16_be(static_cast<std::uint16_t>(d.row), out);
  codec::write_uint8(static_cast<std::uint8_t>(d.field), out);
}

// `value` big-endian in `size` bytes (1 to 8); false when it does not fit.
bool append_big_endian(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out) {
  if (size == 0 || size > 8 || (size < 8 && value >> (8 * size) != 0)) return false;
  for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
  return true;
}

// A decimal text of digits alone, as an unsigned number.
bool decimal_number(const QString& text, std::uint64_t& value) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
  bool ok = false;
  value = digits.match(text).hasMatch() ? text.toULongLong(&ok) : 0;
  return ok;
}

// An integer parameter, never negative nor fractional; a 0 must read as 0 (a text that is no
// number gives 0 too).
bool integer_value(const params::param& p, std::uint64_t& value) {
  const double number = p.to_double();
  if (p.to_int64() < 0 || (std::isfinite(number) && number != std::trunc(number))) return false;
  value = p.to_int();
  return value != 0 || decimal_number(p.to_string().trimmed(), value);
}

// The flag a one-bit setting's value names: a boolean or a number as it reads, a text only as
// "true" or "false" (in any letter case), "1" or "0"; none for any other text, which read as a
// number would write the flag off.
std::optional<bool> flag_value(const params::param& p) {
  if (dynamic_cast<const params::param_string*>(&p) == nullptr) return p.to_bool();
  const QString text = p.to_string().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  return std::nullopt;
}

// "a.b.c.d", each part 0 to 255.
bool append_dotted_address(const QString& text, std::vector<std::uint8_t>& out) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return false;
  std::vector<std::uint8_t> parts;
  for (int i = 1; i <= 4; ++i) {
    const unsigned part = m.captured(i).toUInt();
    if (part > 255) return false;
    parts.push_back(static_cast<std::uint8_t>(part));
  }
  codec::write_bytes(parts, out);
  return true;
}

// A cliché line that is a picture reference "¶n,o¶" (blanks around it allowed), n a picture
// number 1 to 255, becomes 0A n o (BE16); any other line is text, with » sent as the tab the
// register prints it for.
void append_cliche_line(const QString& text, std::vector<std::uint8_t>& out) {
  static const QRegularExpression reference(QStringLiteral("^\\s*\u00B6([1-9][0-9]{0,2}),([0-9]{1,4})\u00B6\\s*$"));
  const QRegularExpressionMatch m = reference.match(text);
  const unsigned picture = m.hasMatch() ? m.captured(1).toUInt() : 0;
  if (picture >= 1 && picture <= 255) {
    codec::write_uint8(0x0A, out);
    codec::write_uint8(static_cast<std::uint8_t>(picture), out);
    codec::write_uint16_be(static_cast<std::uint16_t>(m.captured(2).toUInt()), out);
    return;
  }
  QString line = text;
  line.replace(QChar(u'\u00BB'), QChar(u'\t'));
  codec::write_text(line, out);
}

// Appends the text value of a text setting; false when the command ended.
bool append_text_setting(command_engine& e, const device_setting_info& d, std::vector<std::uint8_t>& out) {
  const QString text = e.params().input(LIBKVIT_PARAM_SETTING_VALUE)->to_string();
  switch (d.format) {
    case info::bcd_format: {
      std::uint64_t number = 0;
      if (!decimal_number(text, number) || !codec::write_bcd(number, static_cast<std::size_t>(d.size), out)) {
        refuse(e, QStringLiteral("the setting's value is no number of %1 digits").arg(2 * d.size),
               error::invalid_param);
        return false;
      }
      return true;
    }
    case info::raw_format:
      if (d.size == 4) {
        if (append_dotted_address(text, out)) return true;
        refuse(e, QStringLiteral("the setting's value is no address a.b.c.d"), error::invalid_param);
        return false;
      }
      codec::write_text(text, out);
      return true;
    case info::text_format:
    case info::inn_text_format:
      // The register itself refuses a text longer than its field.
      if (d.editor == info::raw_text_line_editor)
        append_cliche_line(text, out);
      else
        codec::write_text(text, out);
      return true;
    default:
      refuse(e, QStringLiteral("setting format %1 cannot be written").arg(d.format), error::not_supported);
      return false;
  }
}

// Appends the value of an integer setting; false when the command ended.
bool append_integer_setting(command_engine& e, const device_setting_info& d, std::vector<std::uint8_t>& out) {
  std::uint64_t value = 0;
  const bool number = integer_value(*e.params().input(LIBKVIT_PARAM_SETTING_VALUE), value);
  const auto size = static_cast<std::size_t>(d.size);
  if (d.format == info::bcd_format) {
    if (number && codec::write_bcd(value, size, out)) return true;
  } else if (d.format == info::raw_format && (size == 1 || size == 2 || size == 4)) {
    if (number && append_big_endian(value, size, out)) return true;
  } else {
    refuse(e, QStringLiteral("setting format %1 of width %2 cannot be written").arg(d.format).arg(d.size),
           error::not_supported);
    return false;
  }
  refuse(e, QStringLiteral("the setting's value does not fit its %1 bytes").arg(d.size), error::invalid_param);
  return false;
}

void queue_read_setting(command_engine& e, const std::string&) {
  const device_setting_info d = named_setting(e);
  // A setting the register does not let be read has no address for a read.
  std::vector<std::uint8_t> address;
  if (d.name.isEmpty() || !d.readable || !append_setting_address(setting_number(e), address)) {
    refuse(e, QStringLiteral("the setting cannot be read"), error::not_supported);
    return;
  }
  e.queue(step::setting_read, std::move(address));
}

bool read_setting_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::setting_read), 2, available);
  if (!available) {
    e.layout_failed(step::setting_read);
    return false;
  }
  if (!decode_setting_value(setting_number(e), in, in.remaining(), e.params())) {
    e.log(QStringLiteral("error the register's setting value cannot be decoded"));
    e.stop_with(error::not_supported);
    return false;
  }
  return true;
}

void queue_write_setting(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_SETTING_ID, LIBKVIT_PARAM_SETTING_VALUE})) return;
  const device_setting_info d = named_setting(e);
  if (d.name.isEmpty()) {
    refuse(e, QStringLiteral("the setting is unknown"), error::not_supported);
    return;
  }
  std::vector<std::uint8_t> data;
  append_address(d, data);
  switch (d.value_type) {
    case info::boolean_value:
      if (!flag_value(*e.params().input(LIBKVIT_PARAM_SETTING_VALUE))) {
        refuse(e, QStringLiteral("the setting's value is no flag: true or false"), error::invalid_param);
        return;
      }
      // The cell's other bits stay: read it, then set or clear the one bit.
      if (e.queue(step::setting_read, std::move(data))) e.queue(step::setting_bit_write, {}, no_reply);
      return;
    case info::string_value:
      if (!append_text_setting(e, d, data)) return;
      break;
    case info::integer_value:
      if (!append_integer_setting(e, d, data)) return;
      break;
    default:
      refuse(e, QStringLiteral("setting kind %1 cannot be written").arg(d.value_type), error::not_supported);
      return;
  }
  if (setting_number(e) == ofd_channel_setting) {  // its new value goes to the OFD actor as well
    const auto channel = static_cast<std::uint8_t>(e.params().input(LIBKVIT_PARAM_SETTING_VALUE)->to_int() & 0xFF);
    if (!e.queue(step::ofd_start, {channel}, no_reply)) return;
  }
  e.queue(step::setting_write, std::move(data));
}

// --- cells by address ---

// The caller's address, or false when the command ended.
bool cell_address(command_engine& e, std::vector<std::uint8_t>& out) {
  const parameter_store& p = e.params();
  const std::uint64_t table = p.input(LIBKVIT_PARAM_TABLE)->to_int();
  const std::uint64_t row = p.input(LIBKVIT_PARAM_ROW)->to_int();
  const std::uint64_t field = p.input(LIBKVIT_PARAM_FIELD)->to_int();
  if (table > 0xFF || row > 0xFFFF || field > 0xFF) {
    refuse(e, QStringLiteral("the cell address is out of range"), error::invalid_param);
    return false;
  }
  if (p.input(LIBKVIT_PARAM_FIELD_TYPE)->to_int() > field_string_null_term) {
    refuse(e, QStringLiteral("the field type is unknown"), error::not_supported);
    return false;
  }
  codec::write_uint8(static_cast<std::uint8_t>(table), out);
  codec::write_uint16_be(static_cast<std::uint16_t>(row), out);
  codec::write_uint8(static_cast<std::uint8_t>(field), out);
  return true;
}

std::uint64_t field_type(const command_engine& e) { return e.params().input(LIBKVIT_PARAM_FIELD_TYPE)->to_int(); }

void queue_read_cell(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_TABLE, LIBKVIT_PARAM_ROW, LIBKVIT_PARAM_FIELD, LIBKVIT_PARAM_FIELD_TYPE})) return;
  std::vector<std::uint8_t> address;
  if (cell_address(e, address)) e.queue(step::setting_read, std::move(address));
}

// FIELD_VALUE from the cell's bytes by the field type.
bool read_cell_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::setting_read), 2, available);
  const std::size_t count = in.remaining();
  const std::uint8_t* bytes = in.consume(count);
  if (!available) {
    e.layout_failed(step::setting_read);
    return false;
  }
  const std::vector<std::uint8_t> cell(bytes, bytes + count);
  parameter_store& p = e.params();
  switch (field_type(e)) {
    case field_bin: {
      if (count == 0 || count > 8) break;
      std::uint64_t value = 0;
      for (const std::uint8_t b : cell) value = (value << 8) | b;
      p.set_output_int(LIBKVIT_PARAM_FIELD_VALUE, static_cast<std::int64_t>(value));
      return true;
    }
    case field_bcd: {
      codec::byte_cursor digits(cell);
      const std::uint64_t value = codec::read_bcd(digits, count);
      if (count == 0 || digits.failed() || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        break;
      p.set_output_int(LIBKVIT_PARAM_FIELD_VALUE, static_cast<std::int64_t>(value));
      return true;
    }
    case field_string:
      p.set_output_string(LIBKVIT_PARAM_FIELD_VALUE, codec::decode_text_alt(cell));
      return true;
    case field_string_null_term: {
      std::size_t end = 0;
      while (end < count && cell[end] != 0) ++end;
      p.set_output_string(LIBKVIT_PARAM_FIELD_VALUE, codec::decode_text_alt(cell.data(), end));
      return true;
    }
    default:
      p.set_output_bytes(LIBKVIT_PARAM_FIELD_VALUE, cell);
      return true;
  }
  e.layout_failed(step::setting_read);
  return false;
}

void queue_write_cell(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_TABLE, LIBKVIT_PARAM_ROW, LIBKVIT_PARAM_FIELD, LIBKVIT_PARAM_FIELD_TYPE,
                   LIBKVIT_PARAM_FIELD_VALUE}))
    return;
  std::vector<std::uint8_t> data;
  if (!cell_address(e, data)) return;
  const params::param& value = *e.params().input(LIBKVIT_PARAM_FIELD_VALUE);
  switch (field_type(e)) {
    case field_bin:
    case field_bcd:
      // A number takes the width of the cell it goes into: read the cell first.
      if (e.queue(step::setting_read, std::move(data))) e.queue(step::setting_bit_write, {}, no_reply);
      return;
    case field_string:
      codec::write_text(value.to_string(), data);
      break;
    case field_string_null_term:
      codec::write_text(value.to_string(), data);
      codec::write_uint8(0x00, data);
      break;
    default:
      codec::write_bytes(value.to_bytearray(), data);
      break;
  }
  e.queue(step::setting_write, std::move(data));
}

// The number of a raw write in the width of the cell as the register gave it.
void write_cell_number(command_engine& e, std::size_t width) {
  std::vector<std::uint8_t> data;
  if (!cell_address(e, data)) return;
  std::uint64_t value = 0;
  const bool number = integer_value(*e.params().input(LIBKVIT_PARAM_FIELD_VALUE), value);
  const bool fits = number && (field_type(e) == field_bin ? append_big_endian(value, width, data)
                                                          : codec::write_bcd(value, width, data));
  if (!fits || width == 0) {
    e.log(QStringLiteral("error the field value does not fit the cell's %1 bytes").arg(width));
    e.stop_with(error::invalid_param);
    return;
  }
  e.queue(step::setting_write, std::move(data));
}

// Completes a write that needs the cell's present content: one bit of a setting's cell, or a
// number of a raw write in the cell's width.
std::optional<reply_source> setting_bit_write(command_engine& e, const device_request& request) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::setting_read), 2, available);
  if (e.command() == command_type::WRITE_DEVICE_SETTING_RAW) {
    if (!available) {
      e.layout_failed(step::setting_read);
      return std::nullopt;
    }
    write_cell_number(e, in.remaining());
    return std::nullopt;
  }
  const std::uint8_t current = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::setting_read);
    return std::nullopt;
  }
  const device_setting_info d = named_setting(e);
  if (d.name.isEmpty()) {
    e.log(QStringLiteral("error step %1 without a known setting").arg(step_code(request.step)));
    e.stop_with(error::not_supported);
    return std::nullopt;
  }
  std::uint32_t value = current;
  const std::uint32_t mask = 1u << (static_cast<unsigned>(d.bit) % 32u);
  const params::param* flag = e.params().input(LIBKVIT_PARAM_SETTING_VALUE);
  value = flag != nullptr && flag_value(*flag).value_or(false) ? (value | mask) : (value & ~mask);
  auto byte = static_cast<std::uint8_t>(value & 0xFF);
  if (setting_number(e) == cash_accounting_setting) byte = byte == 0 ? 1 : 0;
  std::vector<std::uint8_t> data;
  append_address(d, data);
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
  registry.add(
      making_no_document(plain_command(command_type::READ_DEVICE_SETTING, queue_read_setting, read_setting_result)));
  registry.add(plain_command(command_type::WRITE_DEVICE_SETTING, queue_write_setting));
  registry.add(
      making_no_document(plain_command(command_type::READ_DEVICE_SETTING_RAW, queue_read_cell, read_cell_result)));
  registry.add(plain_command(command_type::WRITE_DEVICE_SETTING_RAW, queue_write_cell));
  registry.add(pseudo_step_row{step::setting_bit_write, setting_bit_write});
  registry.add(pseudo_step_row{step::ofd_start, ofd_start});
}

}  // namespace ts::driver
