/*
 * Builds, reads and searches the TLVs of fiscal data and converts their text between UTF-8 and the
 * register's character set. Numbers take their width from format_of, while text passes through one
 * shared code page table, built on first use and constant afterwards. parse_tlvs splits a single
 * level only: it leaves children empty, so a compound value has to be parsed again by whoever
 * needs its inside.
 */
#include "kkt_emulator/model/tlv.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "kkt_emulator/model/tag_formats.h"

namespace ts::kkt_emulator {

namespace {

// The register's character set: code page 866 but for the bytes the register gives other
// characters (the number sign where 866 has the dollar, the dollar and the euro near its end),
// and the bytes it shows as blanks.
struct register_code_page {
  std::array<QChar, 256> characters;
  std::map<QChar, std::uint8_t> bytes_of;  // the lowest byte that shows each character

  register_code_page() {
    QTextCodec* const ibm866 = QTextCodec::codecForName("IBM 866");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      // Without the codec each byte stands for the character of the same number, so ASCII still
      // reads correctly.
      characters[static_cast<std::size_t>(b)] =
          ibm866 != nullptr ? ibm866->toUnicode(&byte, 1).at(0) : QChar(static_cast<char16_t>(b));
    }
    const std::pair<std::uint8_t, char16_t> own[] = {
        {0x24, u'\u2116'}, {0x7F, u' '}, {0xF2, u'\u20AC'}, {0xF3, u' '},     {0xF4, u' '},      {0xF5, u' '},
        {0xF6, u' '},      {0xF7, u' '}, {0xF8, u' '},      {0xF9, u' '},     {0xFA, u'\u00AD'}, {0xFB, u' '},
        {0xFC, u'$'},      {0xFD, u' '}, {0xFE, u' '},      {0xFF, u'\u25A0'}};
    for (const auto& [byte, character] : own) characters[byte] = QChar(character);
    // This runs after the register's own characters are in place, and emplace keeps the first
    // entry: a blank is written as 0x20 although 0x7F and others show one too, and the dollar as
    // 0xFC because 0x24 now shows the number sign.
    for (int b = 0; b < 256; ++b)
      bytes_of.emplace(characters[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b));
  }
};

const register_code_page& code_page() {
  static const register_code_page table;
  return table;
}

}  // namespace

// Bytes past the eighth are ignored and an empty value reads as 0; 10 27 gives 0x2710, which is
// 10000.
std::uint64_t tlv::number() const {
  std::uint64_t result = 0;
  const std::size_t n = std::min<std::size_t>(value.size(), 8);
  for (std::size_t i = 0; i < n; ++i) result |= static_cast<std::uint64_t>(value[i]) << (8 * i);
  return result;
}

std::string tlv::text() const { return register_text_to_utf8(value); }

const tlv* tlv::child(std::uint16_t wanted) const { return find_tlv(children, wanted); }

namespace {

// The bytes a number takes in its tag's form; 0 for as few as the value needs.
std::size_t number_width(std::uint16_t tag) {
  const std::optional<tag_format> format = format_of(tag);
  if (!format) return 0;
  switch (format->form) {
    case tag_form::byte:
    case tag_form::flag:
    case tag_form::bits:
    case tag_form::uint16:
    case tag_form::uint32:
    case tag_form::unixtime:
      return format->max_length;
    default:
      return 0;
  }
}

// The loop body runs before the test so that zero still takes one byte; 300 becomes 2C 01.
void append_vln(bytes& out, std::uint64_t value) {
  do {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
}

}  // namespace

tlv number_tlv(std::uint16_t tag, std::uint64_t value) {
  tlv t;
  t.tag = tag;
  const std::size_t width = number_width(tag);
  if (width == 0) {
    append_vln(t.value, value);
    return t;
  }
  // Low byte first, padded with zeros to the width; bits above the width are dropped, so the
  // caller must pass a value that fits its tag.
  for (std::size_t i = 0; i < width; ++i) t.value.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return t;
}

// 1.5 is point 1 and digits 15, stored as 01 0F.
tlv fvln_tlv(std::uint16_t tag, std::uint8_t point, std::uint64_t digits) {
  tlv t;
  t.tag = tag;
  t.value.push_back(point);
  append_vln(t.value, digits);
  return t;
}

tlv text_tlv(std::uint16_t tag, const std::string& utf8) {
  tlv t;
  t.tag = tag;
  t.value = utf8_to_register_text(utf8);
  return t;
}

std::optional<std::vector<tlv>> parse_tlvs(const bytes& block, std::size_t from, std::size_t to) {
  to = std::min(to, block.size());
  std::vector<tlv> out;
  std::size_t at = from;
  while (at < to) {
    // The loop condition keeps at below to, so the subtraction cannot wrap; fewer than four bytes
    // cannot hold a tag and a length.
    if (to - at < 4) return std::nullopt;
    tlv t;
    t.tag = static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
    const std::size_t length = static_cast<std::size_t>(block[at + 2] | block[at + 3] << 8);
    at += 4;
    if (to - at < length) return std::nullopt;
    t.value.assign(block.begin() + static_cast<std::ptrdiff_t>(at),
                   block.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    out.push_back(std::move(t));
  }
  return out;
}

// The pointer leads into the list itself and holds only while the list lives and is not changed.
const tlv* find_tlv(const std::vector<tlv>& list, std::uint16_t tag) {
  for (const tlv& t : list)
    if (t.tag == tag) return &t;
  return nullptr;
}

std::string register_text_to_utf8(const bytes& text, std::size_t from, std::size_t to) {
  to = std::min(to, text.size());
  if (from >= to) return {};
  QString decoded;
  decoded.reserve(static_cast<int>(to - from));
  for (std::size_t i = from; i < to; ++i) decoded.append(code_page().characters[text[i]]);
  return decoded.toStdString();
}

bytes utf8_to_register_text(const std::string& utf8) {
  // The loop goes by UTF-16 units, so a character outside the basic plane, being two units,
  // becomes two blanks.
  bytes encoded;
  // A character the register has no byte for becomes a blank.
  for (const QChar c : QString::fromStdString(utf8)) {
    const auto it = code_page().bytes_of.find(c);
    encoded.push_back(it == code_page().bytes_of.end() ? std::uint8_t{0x20} : it->second);
  }
  return encoded;
}

}  // namespace ts::kkt_emulator
