/*
 * Translates register text to and from QString through fixed tables. Decoding indexes a table of
 * 256 entries with the byte, so no byte value falls outside it; encoding looks up each UTF-16 unit
 * in the reverse map. One byte stands for one unit both ways, so lengths match.
 */
#include "codec/codec_text.h"

#include "codec/device_codepage.h"

namespace ts::codec {
namespace {

QString decode_with(const std::array<char16_t, 256>& table, const std::uint8_t* bytes, std::size_t count) {
  QString text;
  text.reserve(static_cast<int>(count));
  for (std::size_t i = 0; i < count; ++i) {
    text.append(QChar(table[bytes[i]]));
  }
  return text;
}

}  // namespace

std::vector<std::uint8_t> encode_text(const QString& text) {
  const auto& reverse = device_codepage_reverse;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const auto found = reverse.find(static_cast<char16_t>(c.unicode()));
    // A round trip may change bytes, as several decode to a space: 0x7F comes back as 0x20.
    bytes.push_back(found == reverse.end() ? std::uint8_t{0x20} : found->second);
  }
  return bytes;
}

QString decode_text(const std::vector<std::uint8_t>& bytes) {
  return decode_with(device_codepage, bytes.data(), bytes.size());
}

QString decode_text_alt(const std::vector<std::uint8_t>& bytes) {
  return decode_with(device_codepage_alt, bytes.data(), bytes.size());
}

QString decode_text(const std::uint8_t* bytes, std::size_t count) { return decode_with(device_codepage, bytes, count); }

QString decode_text_alt(const std::uint8_t* bytes, std::size_t count) {
  return decode_with(device_codepage_alt, bytes, count);
}

}  // namespace ts::codec
