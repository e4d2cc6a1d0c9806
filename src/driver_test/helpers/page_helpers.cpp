/*
 * Converts between what the window shows or takes as text and the values the driver works with:
 * combo items, hexadecimal bytes, marking codes, FFD versions, tag types and dates. The functions
 * keep no state between calls. Input that cannot be read gives 0 or an empty optional, and
 * decode_marking_code builds on parse_hex_bytes, turning its refused part into a message.
 */
#include "helpers/page_helpers.h"

#include <QByteArray>
#include <QStringList>

namespace ts::driver_test::ui {

int combo_item_code(const QString& item_text) {
  bool ok = false;
  // "7 - text" is cut to "7 " and trimmed to 7. A text starting with "-" has an empty first piece,
  // which fails to convert and gives 0.
  const int code = item_text.split(QLatin1Char('-')).first().trimmed().toInt(&ok, 10);
  return ok ? code : 0;
}

QString bad_byte_message(const QString& part) { return QStringLiteral("Некорректный байт «%1»").arg(part); }

namespace {

bool hex_digit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parse_hex_bytes(const QString& text, QString* bad_part) {
  std::vector<std::uint8_t> bytes;
  // Parts between single blanks; an empty part between two blanks is a zero byte, so a text of
  // one byte per part reads the same as it was written.
  for (const QString& part : text.split(QLatin1Char(' '))) {
    bool valid = part.size() <= 2;
    for (const QChar c : part) valid = valid && hex_digit(c);
    if (!valid) {
      if (bad_part != nullptr) *bad_part = part;
      return std::nullopt;
    }
    // "1D  03 " splits into "1D", "", "03" and "", giving 1D 00 03 00; the last zero comes from
    // the closing blank and is dropped after the loop, leaving 1D 00 03.
    bytes.push_back(part.isEmpty() ? 0 : static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
  }
  // The blank after the last part (bytes_to_hex writes one) and an empty text add no byte.
  if (text.isEmpty() || text.endsWith(QLatin1Char(' '))) bytes.pop_back();
  return bytes;
}

std::optional<std::wstring> decode_marking_code(const QString& text, int representation, QString* error) {
  switch (representation) {
    case 1: {
      // Without the abort option Qt skips invalid characters and decodes the rest, so a mistyped
      // code would pass as a different one.
      const auto decoded = QByteArray::fromBase64Encoding(text.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) {
        if (error != nullptr) *error = QStringLiteral("Некорректный Base64");
        return std::nullopt;
      }
      return QString::fromUtf8(*decoded).toStdWString();
    }
    case 2: {
      QString part;
      const auto bytes = parse_hex_bytes(text, &part);
      if (!bytes) {
        if (error != nullptr) *error = bad_byte_message(part);
        return std::nullopt;
      }
      // The explicit size keeps zero bytes inside the code; a bare pointer would end the text at
      // the first of them.
      return QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()), static_cast<int>(bytes->size()))
          .toStdWString();
    }
    case 3:
      // Matches the six typed characters, with a lower-case "d" only. This branch and the default
      // one cannot fail: a text without the marker passes unchanged.
      return QString(text).replace(QStringLiteral("\\u001d"), QString(QChar(0x1D))).toStdWString();
    default:
      return QString(text).replace(QStringLiteral("{FNC1}"), QString(QChar(0x1D))).toStdWString();
  }
}

FfdVersion FfdVersion::from_code(unsigned value) {
  // Only the low byte counts, so 0x104 is read as code 4; what then lies outside 1 to 4 becomes 0.
  const auto code = static_cast<std::uint8_t>(value & 0xFF);
  return FfdVersion(code >= 1 && code <= 4 ? code : 0);
}

FfdVersion FfdVersion::from_driver_version(int version) {
  switch (version) {
    case 100:
      return FfdVersion(1);
    case 105:
      return FfdVersion(2);
    case 110:
      return FfdVersion(3);
    case 120:
      return FfdVersion(4);
    default:
      return FfdVersion(0);
  }
}

QString FfdVersion::name() const {
  static const char* const names[] = {"-", "1.0", "1.05", "1.1", "1.2"};
  // Both factories limit the code to 0 to 4, which keeps this index inside the table. A new code
  // needs a new name here.
  return QString::fromLatin1(names[code_]);
}

std::string tlv_type_name(std::uint16_t type) {
  static const char* const names[] = {
      "STLV (составной реквизит)",
      "String (Строка)",
      "Byte[] (Массив байт)",
      "FVLN (число с точкой без знака)",
      "Bits (регистр флагов)",
      "Byte (целое число без знака, 1 байт)",
      "VLN (целое число без знака, переменная длина)",
      "Uint_16 (целое число без знака, 2 байта)",
      "Uint_32 (целое число без знака, 4 байта)",
      "UnixTime (время, выраженное в количестве секунд, отсчитанных от 1 января 1970 года)",
      "Bool (Целое число без знака, 1 байт)",
  };
  // Types 0 to 10 index the table; 11 and above give "Default".
  return type < std::size(names) ? names[type] : "Default";
}

QDateTime tm_to_datetime(tm value) {
  // `tm` counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. UTC keeps
  // the hour as given, whatever the local zone.
  return QDateTime(QDate(value.tm_year + 1900, value.tm_mon + 1, value.tm_mday), QTime(value.tm_hour, value.tm_min),
                   Qt::UTC);
}

tm datetime_to_tm(const QDateTime& value) {
  // Zeroed first, so the fields not set below, such as the weekday and the daylight-saving flag,
  // are 0 and not random.
  tm result{};
  result.tm_year = value.date().year() - 1900;
  result.tm_mon = value.date().month() - 1;
  result.tm_mday = value.date().day();
  result.tm_hour = value.time().hour();
  result.tm_min = value.time().minute();
  result.tm_sec = value.time().second();
  return result;
}

}  // namespace ts::driver_test::ui
