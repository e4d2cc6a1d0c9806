#include "kkt_emulator/model/tlv.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>

namespace ts::kkt_emulator {

namespace {

QTextCodec* ibm866() {
  static QTextCodec* const codec = QTextCodec::codecForName("IBM 866");
  return codec;
}

}  // namespace

std::uint64_t tlv::number() const {
  std::uint64_t result = 0;
  const std::size_t n = std::min<std::size_t>(value.size(), 8);
  for (std::size_t i = 0; i < n; ++i) result |= static_cast<std::uint64_t>(value[i]) << (8 * i);
  return result;
}

std::string tlv::text() const { return register_text_to_utf8(value); }

const tlv* tlv::child(std::uint16_t wanted) const { return find_tlv(children, wanted); }

tlv number_tlv(std::uint16_t tag, std::uint64_t value) {
  tlv t;
  t.tag = tag;
  do {
    t.value.push_back(static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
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

const tlv* find_tlv(const std::vector<tlv>& list, std::uint16_t tag) {
  for (const tlv& t : list)
    if (t.tag == tag) return &t;
  return nullptr;
}

std::string register_text_to_utf8(const bytes& text, std::size_t from, std::size_t to) {
  to = std::min(to, text.size());
  if (from >= to) return {};
  const auto* begin = reinterpret_cast<const char*>(text.data()) + from;
  const int size = static_cast<int>(to - from);
  const QString decoded = ibm866() != nullptr ? ibm866()->toUnicode(begin, size) : QString::fromLatin1(begin, size);
  return decoded.toStdString();
}

bytes utf8_to_register_text(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  const QByteArray encoded = ibm866() != nullptr ? ibm866()->fromUnicode(text) : text.toLatin1();
  return bytes(encoded.begin(), encoded.end());
}

}  // namespace ts::kkt_emulator
