/*
 * Shortens values for log lines and message boxes. Each function finds the cut on the input first,
 * then converts or copies just the part it keeps and appends the full length. The units differ:
 * shown_value counts UTF-16 units before escaping, log_value counts UTF-8 bytes and escapes
 * nothing, log_hex counts the hex digits and separators it will produce.
 */
#include "logger/log_value.h"

#include <algorithm>

namespace ts::logger {

namespace {

// The separator also follows the last byte: 0A FF with a space gives "0a ff ".
QString hex_of(const std::uint8_t* bytes, std::size_t count, const std::string& separator) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * (2 + separator.size()));
  for (std::size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
    out += separator;
  }
  return QString::fromStdString(out);
}

bool is_control(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

QString shown_text(const QString& text) {
  // Text without control characters is returned as it is, which shares the QString's data instead
  // of copying it.
  if (std::none_of(text.begin(), text.end(), [](QChar c) { return is_control(c.unicode()); })) return text;
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\n':
        out += QLatin1String("\\n");
        break;
      case u'\r':
        out += QLatin1String("\\r");
        break;
      case u'\t':
        out += QLatin1String("\\t");
        break;
      default:
        if (!is_control(c.unicode()))
          out += c;
        else if (c.unicode() <= 0xFF)
          out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper().replace(1, 1, u'x');
        else
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(1, 1, u'u');
    }
  }
  return out;
}

QString shown_value(const QString& text, int limit) {
  // Cut before it is written out: a 4 MB value is not copied whole first.
  const bool cut = text.size() > limit;
  int keep = cut ? limit : text.size();
  // A cut between the halves of a surrogate pair moves back by one: with limit 64 and a pair at
  // indexes 63 and 64, 63 units are kept.
  if (cut && keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  const QString shown = shown_text(text.left(keep));
  if (!cut) return shown;
  return shown + QStringLiteral("… (%1 characters)").arg(text.size());
}

QString log_value(const QString& text) {
  // Counted as the UTF-8 the log file holds; a surrogate pair is never split.
  int bytes = 0;
  int shown = 0;
  while (shown < text.size()) {
    const char16_t c = text.at(shown).unicode();
    const bool pair = QChar::isHighSurrogate(c) && shown + 1 < text.size();
    const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    // A character is taken whole or not at all: at 4094 bytes a 3-byte one would make 4097, so the
    // loop ends there.
    if (bytes + width > log_value_limit) break;
    bytes += width;
    shown += pair ? 2 : 1;
  }
  if (shown == text.size()) return text;
  return text.left(shown) + QStringLiteral("… (%1 characters)").arg(text.size());
}

QString log_hex(const std::vector<std::uint8_t>& bytes, const std::string& separator) {
  // With a one-character separator each byte takes 3 characters, so 4096 / 3 = 1365 bytes fit.
  const std::size_t fit = static_cast<std::size_t>(log_value_limit) / (2 + separator.size());
  if (bytes.size() <= fit) return hex_of(bytes.data(), bytes.size(), separator);
  return hex_of(bytes.data(), fit, separator) + QStringLiteral("… (%1 bytes)").arg(bytes.size());
}

}  // namespace ts::logger
