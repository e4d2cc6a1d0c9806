/*
 * Converts fiscal tag values both ways between the parameter store and the register's TLV bytes,
 * with the tag's dictionary type choosing the form. Outgoing values pass through append_tag_tlv,
 * which encodes text and money itself, leaves other types to tag_value_bytes and wraps each result
 * with append_tlv. Incoming ones pass through store_tag_value, which cuts out one value and files
 * it under an output id. Values that do not fit are reported by the result and never shortened.
 * The remaining functions choose a product-code tag and translate tax and FFD version codes.
 */
#include "fiscal/fiscal_tag_values.h"

#include <QByteArray>
#include <cmath>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "dictionary/ffd_tags.h"
#include "fiscal/marking_code.h"
#include "params/param_datetime.h"
#include "params/param_double.h"
#include "params/param_string.h"

namespace ts::driver {

// The length is checked before the first write, so a refusal leaves `out` as it was. Tag 1008 with
// a two-byte value starts F0 03 02 00.
bool append_tlv(std::vector<std::uint8_t>& out, std::uint16_t tag, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() > 0xFFFF) return false;
  codec::write_uint16_le(tag, out);
  codec::write_uint16_le(static_cast<std::uint16_t>(bytes.size()), out);
  codec::write_bytes(bytes, out);
  return true;
}

namespace {

// The largest value of a tag of whole numbers of the type; 0 for a type of another kind.
std::uint64_t whole_number_limit(int type) {
  // Zero can mean "not a whole-number type" because every whole-number type has a limit above it.
  switch (type) {
    case tag_type_bool:
      return 1;
    case tag_type_byte:
      return 0xFF;
    case tag_type_uint_16:
      return 0xFFFF;
    case tag_type_uint_32:
    case tag_type_unix_time:
    case tag_type_bits:
      return 0xFFFFFFFF;
    default:
      return 0;
  }
}

}  // namespace

// The class of the value decides first and the tag's type second: doubles are checked for range,
// date-times for a time tag are cut to four bytes, and anything else gives its own bytes
// unchecked.
bool tag_value_bytes(const params::param& value, int type, std::vector<std::uint8_t>& bytes) {
  if (const auto* number = dynamic_cast<const params::param_double*>(&value)) {
    const double v = number->to_double();
    if (!std::isfinite(v) || v < 0.0) return false;
    if (const std::uint64_t limit = whole_number_limit(type); limit != 0) {
      // The range must be tested before the cast below, since converting a double that does not
      // fit the integer type is undefined. For a byte tag 255.0 passes, while 256.0 and 2.5 are
      // refused.
      if (v != std::floor(v) || v > static_cast<double>(limit)) return false;
      bytes.clear();
      codec::write_vln(static_cast<std::uint64_t>(v), bytes);
      return true;
    }
    // A double without an FVLN form (more than 255 decimal places, a mantissa past 64 bits)
    // has no bytes: sent as an empty value, the tag would reach the FN without its number.
    bytes = value.to_bytearray();
    return !bytes.empty();
  }
  if (type == tag_type_unix_time && dynamic_cast<const params::param_datetime*>(&value) != nullptr) {
    // The FN's date is four bytes of seconds from 1970: a date before it or from 2106-02-07 on
    // has no such form, and longer bytes would be refused by the register as its own fault.
    const std::int64_t seconds = value.to_int64();
    if (seconds < 0 || seconds > 0xFFFFFFFFll) return false;
    bytes.clear();
    codec::write_uint32_le(static_cast<std::uint32_t>(seconds), bytes);
    return true;
  }
  bytes = value.to_bytearray();
  return true;
}

tag_tlv_result append_tag_tlv(const parameter_store& store, int tag, std::vector<std::uint8_t>& out) {
  const auto it = store.input_tag_params.find(tag);
  if (it == store.input_tag_params.end()) return tag_tlv_result::absent;
  const int type = ffd_tag_info(static_cast<std::uint16_t>(tag)).type;
  // TLVs gather in a buffer of their own and reach `out` only after the last value has passed, so
  // a bad third value does not leave the first two behind.
  std::vector<std::uint8_t> tlvs;
  for (const auto& value : it->second) {
    std::vector<std::uint8_t> bytes;
    if (type == tag_type_string) {
      bytes = codec::encode_text(value->to_string());
    } else if (type == tag_type_vln) {
      std::uint64_t kopecks = 0;
      // Roubles become whole kopecks: 0.125 scales to 12.5 and is stored as 13. An amount that
      // cannot be scaled refuses the whole tag.
      if (!codec::scale_and_round(value->to_double(), 100, kopecks)) return tag_tlv_result::invalid;
      codec::write_vln(kopecks, bytes);
    } else if (!tag_value_bytes(*value, type, bytes)) {
      return tag_tlv_result::invalid;
    }
    if (!append_tlv(tlvs, static_cast<std::uint16_t>(tag), bytes)) return tag_tlv_result::invalid;
  }
  codec::write_bytes(tlvs, out);
  return tag_tlv_result::written;
}

// Blanks and zero characters are removed from the end only, in any mix; a field of nothing but
// padding becomes empty.
QString fn_field_text(std::uint16_t tag, const QString& text) {
  if (tag != 1017 && tag != 1018 && tag != 1037) return text;
  int end = text.size();
  while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QChar(0))) --end;
  return text.left(end);
}

bool store_tag_value(parameter_store& store, std::uint16_t tag, codec::byte_cursor& in, int id) {
  const std::uint16_t length = codec::read_uint16_le(in);
  // The value gets a cursor of its own, bounded by the stated length, so that a decoder cannot run
  // on into the next tag.
  codec::byte_cursor value = in.take(length);
  if (value.failed()) return false;
  switch (ffd_tag_info(tag).type) {
    case tag_type_stlv:
    // Containers are stored as raw bytes; their inner tags are not decoded here.
    case tag_type_array:
      store.set_output_bytes(id, codec::read_bytes(value, length));
      return true;
    case tag_type_string:
      // Under the tag's own number without the FN's padding; as LIBKVIT_PARAM_TAG_VALUE the FN's
      // value as it is (the tax-service archive is written from it).
      store.set_output_string(
          id, id == tag ? fn_field_text(tag, codec::read_text(value, length)) : codec::read_text(value, length));
      return true;
    case tag_type_fvln:
      store.set_output_double(id, codec::read_fvln(value, length));
      return true;
    case tag_type_bits: {
      // 1 to 4 bytes little-endian; any other length reads as 0.
      std::uint32_t number = 0;
      if (length >= 1 && length <= 4) {
        // Each byte moves up by eight bits more than the one before: 01 02 03 gives 0x030201, or
        // 197121.
        for (std::uint16_t k = 0; k < length; ++k)
          number |= static_cast<std::uint32_t>(codec::read_uint8(value)) << (8 * k);
      }
      store.set_output_int(id, number);
      return true;
    }
    case tag_type_byte: {
      const std::uint8_t b = codec::read_uint8(value);
      if (value.failed()) return false;
      store.set_output_int(id, b);
      return true;
    }
    case tag_type_vln: {
      // A 64-bit amount has at most eight bytes. An empty one is a valid zero and does not go to
      // the reader.
      if (length > 8) return false;
      store.set_output_double(id, length == 0 ? 0.0 : codec::read_money(value, length));
      return true;
    }
    // A value shorter than the type's width fails its cursor, and the check before the setter
    // keeps a partial number out of the store. The cases below follow the same order.
    case tag_type_uint_16: {
      const std::uint16_t v = codec::read_uint16_le(value);
      if (value.failed()) return false;
      store.set_output_int(id, v);
      return true;
    }
    case tag_type_uint_32: {
      const std::uint32_t v = codec::read_uint32_le(value);
      if (value.failed()) return false;
      store.set_output_int(id, v);
      return true;
    }
    case tag_type_unix_time: {
      const std::uint32_t v = codec::read_uint32_le(value);
      if (value.failed()) return false;
      store.set_output_datetime(id, v);
      return true;
    }
    case tag_type_bool: {
      const std::uint8_t b = codec::read_uint8(value);
      if (value.failed()) return false;
      store.set_output_bool(id, b != 0);
      return true;
    }
    default:
      return true;  // a type without a decoding stores nothing
  }
}

// The first form that matches wins, so the order matters: the exact barcode lengths come first,
// then GS1, then the forms known mainly by length. The whole code is stored except for 1308 and
// 1309, where only the extracted identifier is. A code of no known form goes under 1300.
void set_product_code(parameter_store& store, const QString& code) {
  const QByteArray utf8 = code.toUtf8();
  const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
  int tag = 1300;
  QString value = code;
  QString id;
  if (is_ean8(bytes)) {
    tag = 1301;
  } else if (is_ean13(bytes)) {
    tag = 1302;
  } else if (is_itf14(bytes)) {
    tag = 1303;
  } else if (parse_gs1(bytes).is_valid()) {
    tag = 1304;
  } else if (is_fur_code(bytes)) {
    tag = 1307;
  } else if (parse_egais2(bytes, id)) {
    tag = 1308;
    value = id;
  } else if (parse_egais3(bytes, id)) {
    tag = 1309;
    value = id;
  }
  store.append_tag(tag, std::make_shared<params::param_string>(value));
}

// Old and new VAT rates share a device code: 1 and 7 give 1, 3 and 8 give 3. Zero is itself a
// valid code, so a refusal needs the empty optional.
std::optional<std::uint8_t> tax_type_to_device(std::uint64_t tax_type) {
  switch (tax_type) {
    case 0:  // the department's rate
      return 0;
    case 1:  // VAT 18
    case 7:  // VAT 20
      return 1;
    case 2:
      return 2;
    case 3:  // VAT 18/118
    case 8:  // VAT 20/120
      return 3;
    case 4:
    case 5:
    case 6:
      return static_cast<std::uint8_t>(tax_type);
    default:
      return std::nullopt;
  }
}

std::uint64_t ffd_version_to_param(std::uint64_t code) {
  switch (code) {
    case 1:
      return 100;
    case 2:
      return 105;
    case 3:
      return 110;
    case 4:
      return 120;
    default:
      return 0;
  }
}

// Inverse of ffd_version_to_param: 105 gives 2 and 2 gives 105. A version added to one switch must
// be added to the other, or it turns into 0 on the way back.
std::uint64_t ffd_version_from_param(std::uint64_t value) {
  switch (value) {
    case 100:
      return 1;
    case 105:
      return 2;
    case 110:
      return 3;
    case 120:
      return 4;
    default:
      return 0;
  }
}

}  // namespace ts::driver
