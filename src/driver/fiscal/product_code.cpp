/*
 * Builds the bytes of the product-code requisite by two routes. form_nomenclature_value joins a
 * kind, a GTIN and a serial from the store's inputs, while parse_marking_code_value passes a
 * scanned code through make_product_code. Both check their inputs first and store an output as the
 * last step, so a failed call stores no output.
 */
#include "fiscal/product_code.h"

#include "codec/codec_writers.h"
#include "fiscal/marking_code.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

constexpr std::uint16_t product_code_tag = 1162;
constexpr int product_serial_width = 13;
constexpr int max_gtin_digits = 14;

}  // namespace

error::value form_nomenclature_value(parameter_store& store) {
  const params::param* type = store.input(LIBKVIT_PARAM_NOMENCLATURE_TYPE);
  if (type == nullptr) return error::no_required_param;
  const std::uint64_t kind = type->to_int();
  if (kind > 3) return error::not_supported;
  const params::param* serial = store.input(LIBKVIT_PARAM_SERIAL_NUMBER);
  if (serial == nullptr) return error::no_required_param;
  const params::param* gtin = store.input(LIBKVIT_PARAM_GTIN);
  if (kind != 0 && gtin == nullptr) return error::no_required_param;

  std::vector<std::uint8_t> value =
      kind == 0 ? std::vector<std::uint8_t>{0x52, 0x46} : std::vector<std::uint8_t>{0x44, 0x4D};
  std::uint64_t number = 0;
  if (kind != 0) {
    // A GTIN is 1 to 14 decimal digits; anything else would be sent as a wrong number.
    const QString digits = gtin->to_string();
    if (digits.isEmpty() || digits.size() > max_gtin_digits) return error::invalid_param;
    for (const QChar c : digits) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return error::invalid_param;
      number = number * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
    }
  }
  if (!codec::write_uint48_be(number, value)) return error::invalid_param;  // 14 digits always fit
  // leftJustified pads but does not cut: a serial of up to 13 characters gives 2 + 6 + 13 = 21
  // bytes, and one of 15 gives 23.
  append_latin1(value, serial->to_string().leftJustified(product_serial_width, QLatin1Char(' ')));
  store.set_output_bytes(LIBKVIT_PARAM_TAG_VALUE, value);
  return error::ok;
}

std::optional<std::vector<std::uint8_t>> make_product_code(std::uint64_t type, const std::vector<std::uint8_t>& code) {
  switch (type) {
    case 1: {
      if (code.size() < 31) return std::nullopt;
      std::vector<std::uint8_t> value = {0xC5, 0x14};
      // Takes bytes 8 to 30, 23 of them, which is why a shorter code than 31 bytes is refused;
      // with the two kind bytes the value is 25 bytes long.
      value.insert(value.end(), code.begin() + 8, code.begin() + 31);
      return value;
    }
    case 2: {
      if (code.size() < 14) return std::nullopt;
      std::vector<std::uint8_t> value = {0xC5, 0x1E};
      // The first 14 bytes are enough here; the rest of a longer code is left out and the value is
      // 16 bytes.
      value.insert(value.end(), code.begin(), code.begin() + 14);
      return value;
    }
    default:
      return form_nomenclature_code(code);
  }
}

error::value parse_marking_code_value(parameter_store& store) {
  const params::param* type = store.input(LIBKVIT_PARAM_MARKING_CODE_TYPE);
  const params::param* code = store.input(LIBKVIT_PARAM_MARKING_CODE);
  if (type == nullptr || code == nullptr) return error::no_required_param;
  const std::uint64_t kind = type->to_int();
  // Must come before make_product_code, whose default branch would treat an unknown type as 0.
  if (kind > 2) return error::not_supported;
  const std::optional<std::vector<std::uint8_t>> value = make_product_code(kind, code->to_bytearray());
  if (!value) return error::marking_code_conflict;
  store.set_output_bytes(product_code_tag, *value);
  return error::ok;
}

}  // namespace ts::driver
