/*
 * Turns the raw bytes of one setting into a typed output parameter. decode_setting_value looks up
 * the descriptor, cuts the value out of the input cursor and branches on the value type; texts and
 * integers go to helpers that branch again on format and size. Each reading tests the cursor for
 * failure before it stores, so a short value leaves the output untouched.
 */
#include "fiscal/setting_value.h"

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "dictionary/device_setting_info.h"
#include "libkvit.h"
#include "params/parameter_store.h"

namespace ts::driver {

namespace {

using info = device_setting_info;

constexpr char16_t pilcrow = u'\u00B6';
constexpr char16_t guillemet = u'\u00BB';

// A text cell: a picture reference FD n o(BE16) reads "¶n,o¶"; in any other text a tab stands
// for the » that the register cannot print.
bool decode_text_cell(codec::byte_cursor& value, parameter_store& store) {
  const std::size_t count = value.remaining();
  const std::uint8_t* bytes = value.consume(count);
  // The count is tested first because an empty cell has no first byte to look at.
  if (count > 0 && bytes[0] == 0xFD) {
    if (count < 4) return false;
    // The offset has its high byte first: FD 05 01 2C gives 1 * 256 + 44 = 300 and reads
    // "¶5,300¶".
    const unsigned offset = (static_cast<unsigned>(bytes[2]) << 8) | bytes[3];
    store.set_output_string(
        LIBKVIT_PARAM_SETTING_VALUE,
        QString(pilcrow) + QString::number(bytes[1]) + QLatin1Char(',') + QString::number(offset) + QString(pilcrow));
    return true;
  }
  QString text = codec::decode_text_alt(bytes, count);
  text.replace(QChar(u'\t'), QChar(guillemet));
  store.set_output_string(LIBKVIT_PARAM_SETTING_VALUE, text);
  return true;
}

bool decode_text(const device_setting_info& d, codec::byte_cursor& value, parameter_store& store) {
  switch (d.format) {
    case info::bcd_format: {
      const std::uint64_t number = codec::read_bcd(value, static_cast<std::size_t>(d.size));
      if (value.failed()) return false;
      store.set_output_string(LIBKVIT_PARAM_SETTING_VALUE, QString::number(number));
      return true;
    }
    case info::raw_format: {
      // Four raw bytes become decimal numbers joined by dots; at another size the bytes left in
      // the value are read as text.
      if (d.size == 4) {
        const std::vector<std::uint8_t> parts = codec::read_bytes(value, 4);
        if (value.failed()) return false;
        store.set_output_string(LIBKVIT_PARAM_SETTING_VALUE,
                                QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]));
        return true;
      }
      const std::size_t count = value.remaining();
      store.set_output_string(LIBKVIT_PARAM_SETTING_VALUE, codec::decode_text_alt(value.consume(count), count));
      return true;
    }
    case info::text_format:
    case info::inn_text_format:
      return decode_text_cell(value, store);
    default:
      return true;
  }
}

bool decode_integer(const device_setting_info& d, codec::byte_cursor& value, parameter_store& store) {
  std::uint64_t number = 0;
  if (d.format == info::bcd_format) {
    number = codec::read_bcd(value, static_cast<std::size_t>(d.size));
  } else if (d.format == info::raw_format && d.size == 1) {
    number = codec::read_uint8(value);
  } else if (d.format == info::raw_format && d.size == 2) {
    number = codec::read_uint16_be(value);
  } else if (d.format == info::raw_format && d.size == 4) {
    number = codec::read_uint32_be(value);
  } else {
    // An integer needs a known width, so a raw value of 3 bytes, for example, is refused here,
    // whereas decode_text lets an unlisted format pass with nothing stored.
    return false;
  }
  if (value.failed()) return false;
  store.set_output_int(LIBKVIT_PARAM_SETTING_VALUE, static_cast<std::int64_t>(number));
  return true;
}

}  // namespace

bool decode_setting_value(std::uint16_t setting, codec::byte_cursor& in, std::size_t length, parameter_store& store) {
  const device_setting_info d = find_device_setting_info(setting);
  // Taken before the descriptor is checked, so that the caller's cursor moves past the value even
  // when the setting is unknown.
  codec::byte_cursor value = in.take(length);
  if (d.name.isEmpty() || value.failed()) return false;
  switch (d.value_type) {
    case info::boolean_value: {
      if (setting == cash_accounting_setting) value.skip(1);  // the flag sits behind a leading byte
      const std::uint8_t byte = codec::read_uint8(value);
      if (value.failed()) return false;
      // The bit number is reduced to its place within the one byte read: bit 10 tests bit 2, so a
      // byte of 0x04 gives true.
      store.set_output_bool(LIBKVIT_PARAM_SETTING_VALUE, ((byte >> (static_cast<unsigned>(d.bit) % 8u)) & 1u) != 0);
      return true;
    }
    case info::string_value:
      return decode_text(d, value, store);
    case info::integer_value:
      return decode_integer(d, value, store);
    default:
      return true;
  }
}

}  // namespace ts::driver
