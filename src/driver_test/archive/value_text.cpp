/*
 * Converts tag values between their stored bytes, the text shown in a view and the parameters they
 * are entered as. The dictionary's type of a tag picks the conversion in both directions; the
 * view, and for a few tags the tag itself, then changes the form. Towards text, value_text gives
 * an empty string for a compound value or a type it does not handle. Towards bytes,
 * value_from_param fetches from the source with the getter that suits the type, and an amount that
 * cannot be stored becomes an empty value.
 */
#include "archive/value_text.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

#include "codec/byte_cursor.h"
#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "dictionary/ffd_tags.h"
#include "helpers/page_helpers.h"

namespace ts::driver_test::archive {

namespace {

using namespace ts::driver;

// The unsigned little-endian (or big-endian) number of the first `count` bytes, as far as
// they go.
std::uint64_t unsigned_le(const bytes& value, std::size_t skip, std::size_t count) {
  // Bytes past the end of the value count as zeros, so 34 12 read with a count of 4 is still
  // 0x1234.
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < count && skip + i < value.size(); ++i)
    n |= static_cast<std::uint64_t>(value[skip + i]) << (8 * i);
  return n;
}
std::uint64_t unsigned_be(const bytes& value, std::size_t skip, std::size_t count) {
  // A short value is not shifted up to the full width: 12 34 read with a count of 4 is 0x1234.
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < count && skip + i < value.size(); ++i) n = (n << 8) | value[skip + i];
  return n;
}

// Every byte in lower-case hexadecimal without zero fill, each followed by one blank.
QString bare_hex(const bytes& value) {
  QString out;
  for (const std::uint8_t b : value) out += QString::number(b, 16) + QLatin1Char(' ');
  return out;
}

QString fiscal_sign_text(const bytes& value, bool big_endian) {
  // In a value longer than 4 bytes the number starts at the third byte. From 00 00 00 00 01 02 the
  // big-endian reading is 258 and the little-endian one 33619968.
  const std::size_t skip = value.size() > 4 ? 2 : 0;
  return QString::number(big_endian ? unsigned_be(value, skip, 4) : unsigned_le(value, skip, 4));
}

// VLN tags that count rather than weigh money, in every view: the numerator and the denominator
// of a fractional quantity. Every other VLN tag is an amount in kopecks.
bool counts(std::uint16_t tag) { return tag == 1293 || tag == 1294; }

QString money_text(const bytes& value) {
  ts::codec::byte_cursor in(value);
  return QString::number(ts::codec::read_money(in, value.size()), 'f', 2);
}

QString unix_time_text(const bytes& value) {
  if (value.size() < 4) return QString();
  // The four bytes are taken as unsigned, so times from 2038 on do not turn negative.
  const auto seconds = static_cast<qint64>(unsigned_le(value, 0, 4));
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bytes le_bytes(std::uint64_t value, std::size_t count) {
  bytes out;
  // Higher bytes are dropped: 0x1234 with a count of 1 gives 34.
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

// An amount scaled to an integer, when it is one that 64 bits hold.
std::optional<std::uint64_t> scaled(double value, double scale) {
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  // Rounding is needed because decimal fractions are inexact in a double: 0.29 * 100 comes out
  // just below 29 and a bare cast would give 28.
  const double n = std::round(value * scale);
  // The limit is 2^64, and converting a double at or above it would be undefined. An infinite
  // product is refused here too.
  if (!(n < 18446744073709551616.0)) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

}  // namespace

QString hex_pairs(const bytes& value) {
  static const char digits[] = "0123456789abcdef";
  QString out;
  // Three characters per byte, the blank after the last one included: 0A FF becomes "0a ff ".
  out.reserve(static_cast<int>(value.size() * 3));
  for (const std::uint8_t b : value) {
    out += QLatin1Char(digits[b >> 4]);
    out += QLatin1Char(digits[b & 0x0F]);
    out += QLatin1Char(' ');
  }
  return out;
}

QString value_text(std::uint16_t tag, const bytes& value, value_view view) {
  return value_text(tag, ffd_tag_info(tag).type, value, view);
}

// `type` is passed in so that a caller that has looked the tag up need not do it again. `table`
// covers the marking operator's text as well, so a case where the two differ has to test crpt_text
// first.
QString value_text(std::uint16_t tag, int type, const bytes& value, value_view view) {
  const bool tree = view == value_view::document_tree;
  const bool table = view == value_view::registration_table || view == value_view::crpt_text;
  switch (type) {
    case tag_type_stlv:
      return QString();
    case tag_type_string:
      return ts::codec::decode_text(value).trimmed();
    case tag_type_array:
      // Comes before the test for 1077, so the table views show the fiscal sign as bytes, not as a
      // number.
      if (table) return bare_hex(value);
      if (tag == 1077) return fiscal_sign_text(value, tree);
      return hex_pairs(value);
    case tag_type_fvln: {
      ts::codec::byte_cursor in(value);
      return QString::number(ts::codec::read_fvln(in, value.size()), 'f', 3);
    }
    case tag_type_bits:
      // Bits that are missing or wider than 4 bytes read as "0", where the other number types give
      // an empty text for a value too short.
      return QString::number(value.empty() || value.size() > 4 ? 0 : unsigned_le(value, 0, 4));
    case tag_type_byte:
      if (value.empty()) return QString();
      // The marking operator's text writes a Byte value as it writes a byte array.
      if (view == value_view::crpt_text) return bare_hex(value);
      if (table) return bare_hex({value[0]});
      if (view == value_view::archive && tag == 1209)
        return QStringLiteral("ФФД %1").arg(ts::driver_test::ui::FfdVersion::from_code(value[0]).name());
      return QString::number(value[0]);
    case tag_type_vln:
      if (counts(tag)) {
        const std::uint64_t n = value.size() > 8 ? 0 : unsigned_le(value, 0, 8);
        // The tree view prints at most six significant digits: 1234567 becomes "1.23457e+06" there
        // and stays "1234567" in the other views.
        return tree ? QString::number(static_cast<double>(n), 'g', 6) : QString::number(n);
      }
      return money_text(value);
    case tag_type_uint_16:
      return value.size() < 2 ? QString() : QString::number(unsigned_le(value, 0, 2));
    case tag_type_uint_32:
      return value.size() < 4 ? QString() : QString::number(unsigned_le(value, 0, 4));
    case tag_type_unix_time:
      return unix_time_text(value);
    case tag_type_bool:
      if (value.empty()) return QString();
      if (table) return value[0] != 0 ? QStringLiteral("Да") : QStringLiteral("Нет");
      return QString::number(value[0]);
    default:
      return QString();
  }
}

// The leading 3 is the number of decimal places and belongs to the scale of 1000; change them
// together. 1.5 is stored as 3 followed by the VLN of 1500. A negative, non-finite or too large
// value gives no bytes at all.
bytes fvln_of(double value) {
  const std::optional<std::uint64_t> n = scaled(value, 1000);
  if (!n) return {};
  bytes out = {3};
  ts::codec::write_vln(*n, out);
  return out;
}

// 12.34 is stored as the VLN of 1234. Unlike fvln_of, a value that does not fit gives nullopt,
// which tells it from stored bytes.
std::optional<bytes> vln_of_money(double value) {
  const std::optional<std::uint64_t> n = scaled(value, 100);
  if (!n) return std::nullopt;
  bytes out;
  ts::codec::write_vln(*n, out);
  return out;
}

bytes value_from_param(std::uint16_t tag, std::uint64_t param, param_source& source, bool compound_as_bytes) {
  switch (ffd_tag_info(tag).type) {
    case tag_type_stlv:
      return compound_as_bytes ? source.get_bytes(param) : bytes{};
    case tag_type_string: {
      bytes out;
      ts::codec::write_text(source.get_string(param), out);
      return out;
    }
    case tag_type_array:
      return source.get_bytes(param);
    case tag_type_fvln:
      return fvln_of(source.get_double(param));
    case tag_type_bits:
      // The width depends on the tag: 1205 and 1290 take 4 bytes, other bit fields 1.
      return le_bytes(static_cast<std::uint32_t>(source.get_int(param)), tag == 1205 || tag == 1290 ? 4 : 1);
    case tag_type_byte:
      return le_bytes(static_cast<std::uint32_t>(source.get_int(param)), 1);
    case tag_type_vln:
      return vln_of_money(source.get_double(param)).value_or(bytes{});
    case tag_type_uint_16:
      // Only the low 16 bits are kept: 70000 is stored as 4464.
      return le_bytes(static_cast<std::uint32_t>(source.get_int(param)), 2);
    case tag_type_uint_32:
      return le_bytes(static_cast<std::uint32_t>(source.get_int(param)), 4);
    case tag_type_unix_time:
      return le_bytes(static_cast<std::uint32_t>(source.get_time(param)), 4);
    case tag_type_bool:
      return {static_cast<std::uint8_t>(source.get_bool(param) ? 1 : 0)};
    default:
      return {};
  }
}

std::optional<std::uint64_t> ofd_inn(const bytes& ofd_fiscal_sign) {
  if (ofd_fiscal_sign.size() < 13) return std::nullopt;
  ts::codec::byte_cursor in(ofd_fiscal_sign);
  // The number lies in bytes 8 to 12 as packed decimal, at most ten digits; the size check above
  // guarantees these bytes and later ones are ignored.
  in.skip(8);
  const std::uint64_t n = ts::codec::read_bcd(in, 5);
  if (in.failed()) return std::nullopt;
  return n;
}

}  // namespace ts::driver_test::archive
