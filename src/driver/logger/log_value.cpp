#include "logger/log_value.h"

namespace ts::logger {

namespace {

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

}  // namespace

QString log_value(const QString& text) {
  // Counted as the UTF-8 the log file holds; a surrogate pair is never split.
  int bytes = 0;
  int shown = 0;
  while (shown < text.size()) {
    const char16_t c = text.at(shown).unicode();
    const bool pair = QChar::isHighSurrogate(c) && shown + 1 < text.size();
    const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
    if (bytes + width > log_value_limit) break;
    bytes += width;
    shown += pair ? 2 : 1;
  }
  if (shown == text.size()) return text;
  return text.left(shown) + QStringLiteral("… (%1 characters)").arg(text.size());
}

QString log_hex(const std::vector<std::uint8_t>& bytes, const std::string& separator) {
  const std::size_t fit = static_cast<std::size_t>(log_value_limit) / (2 + separator.size());
  if (bytes.size() <= fit) return hex_of(bytes.data(), bytes.size(), separator);
  return hex_of(bytes.data(), fit, separator) + QStringLiteral("… (%1 bytes)").arg(bytes.size());
}

}  // namespace ts::logger
