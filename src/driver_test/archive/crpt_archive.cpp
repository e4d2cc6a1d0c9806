/*
 * Turns fiscal documents into binary blocks and readable text, and joins either form into the
 * bytes of a whole file. On the binary side crpt_file takes finished blocks and works out the
 * offset table from their sizes. On the text side crpt_text_head starts a document, crpt_doc_line
 * appends to the same string tag by tag, and crpt_text_file joins the results. Both walks over
 * compound values recurse through tlv_walker and stop at max_tlv_depth, which bounds the recursion
 * for any input.
 */
#include "archive/crpt_archive.h"

#include "archive/value_text.h"
#include "dictionary/ffd_tags.h"

namespace ts::driver_test::archive {

namespace {

void append_u16(bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void append_u32(QByteArray& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool compound(std::uint16_t tag) { return ts::driver::ffd_tag_info(tag).type == ts::driver::tag_type_stlv; }

// Stops at the first hit. A malformed level is searched as far as its TLVs can be read, then the
// search goes on in the level above. A compound value at the depth limit is not entered, but its
// own tag has been compared by then.
bool marks_goods_at(const std::uint8_t* data, std::size_t size, int depth) {
  tlv_walker walker(data, size);
  while (const std::optional<tlv_walker::item> item = walker.next()) {
    if (item->tag == 1162) return true;
    if (compound(item->tag) && depth + 1 < max_tlv_depth && marks_goods_at(item->value, item->length, depth + 1))
      return true;
  }
  return false;
}

// The level sets both the indent and the nesting limit: level 0 gives 1 blank, level 1 gives 4,
// level 2 gives 7.
void doc_line(std::uint16_t tag, const std::uint8_t* value, std::size_t size, QString& text, int level) {
  const ts::driver::ffd_tag_descriptor info = ts::driver::ffd_tag_info(tag);
  const QString indent(3 * level + 1, QLatin1Char(' '));
  text += indent + QString::fromStdString(info.name) + QStringLiteral(": ");
  if (info.type != ts::driver::tag_type_stlv) {
    text += value_text(tag, info.type, bytes(value, value + size), value_view::crpt_text) + QLatin1Char('\n');
    return;
  }
  text += QLatin1Char('\n');
  // Indented as a child line, since the error stands among the children: 4 blanks under a tag of
  // level 0.
  const QString inner_error =
      QString(3 * (level + 1) + 1, QLatin1Char(' ')) + tlv_format_error_text() + QLatin1Char('\n');
  if (level + 1 >= max_tlv_depth) {
    text += inner_error;
    return;
  }
  tlv_walker walker(value, size);
  while (const std::optional<tlv_walker::item> item = walker.next())
    doc_line(item->tag, item->value, item->length, text, level + 1);
  // The failure is known only after the loop, so the lines of the TLVs before the bad bytes stay
  // in the text.
  if (walker.failed()) text += inner_error;
}

}  // namespace

bytes crpt_block_head(std::uint16_t type, std::uint16_t length_word) {
  bytes out;
  append_u16(out, type);
  append_u16(out, length_word);
  return out;
}

bytes crpt_registration_block(int registrations, const bytes& tlvs) {
  bytes out = crpt_block_head(registrations > 1 ? 11 : 1, static_cast<std::uint16_t>(tlvs.size() & 0xFFFF));
  out.insert(out.end(), tlvs.begin(), tlvs.end());
  return out;
}

bool marks_goods(std::uint16_t tag, const bytes& value) {
  if (tag == 1162) return true;
  // The record itself is level 0, so its value is searched from depth 1.
  return compound(tag) && marks_goods_at(value.data(), value.size(), 1);
}

QString crpt_document_name(int type) {
  switch (type) {
    case 1:
      return QStringLiteral("Отчет о регистрации");
    case 2:
      return QStringLiteral("Отчет об открытии смены");
    case 3:
      return QStringLiteral("Кассовый чек");
    case 4:
      return QStringLiteral("Бланк строгой отчетности");
    case 5:
      return QStringLiteral("Отчет о закрытии смены");
    case 6:
      return QStringLiteral("Отчет о закрытии фискального накопителя");
    case 7:
      return QStringLiteral("Подтверждение оператора");
    case 11:
      return QStringLiteral("Отчет об изменении параметров регистрации");
    case 21:
      return QStringLiteral("Отчет о текущем состоянии расчетов");
    case 31:
      return QStringLiteral("Кассовый чек коррекции");
    case 41:
      return QStringLiteral("Бланк строгой отчетности коррекции");
    default:
      return QString();
  }
}

// For a type without a name the head starts with the blank before the parenthesis.
QString crpt_text_head(int type, int number) {
  return crpt_document_name(type) + QStringLiteral(" (№%1):\n").arg(number);
}

void crpt_doc_line(std::uint16_t tag, const bytes& value, QString& text, int level) {
  doc_line(tag, value.data(), value.size(), text, level);
}

// With a registration block of 30 bytes and documents of 20 and 12, the count is 3 and the offsets
// are 0, 30 and 50. They count from the end of the table, here byte 20, so the last block starts
// at byte 70 of the file.
QByteArray crpt_file(const bytes& registration_block, const std::vector<bytes>& document_blocks) {
  QByteArray out("CRPT");
  append_u32(out, static_cast<std::uint32_t>(document_blocks.size() + 1));
  std::uint32_t offset = 0;
  append_u32(out, offset);
  offset += static_cast<std::uint32_t>(registration_block.size());
  for (const bytes& block : document_blocks) {
    append_u32(out, offset);
    offset += static_cast<std::uint32_t>(block.size());
  }
  out.append(reinterpret_cast<const char*>(registration_block.data()), static_cast<int>(registration_block.size()));
  // The order must match the loop that wrote the offsets.
  for (const bytes& block : document_blocks)
    out.append(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()));
  return out;
}

QByteArray crpt_text_file(const std::vector<QString>& texts) {
  QByteArray out;
  for (const QString& text : texts) {
    out += text.toUtf8();
    out += '\n';
  }
  return out;
}

QString crpt_file_name(const QString& serial, int first, int last, const QString& suffix) {
  QString kept;
  // Besides characters that file names cannot hold, this drops '%', which the later arg calls
  // could take for a place marker. " 00-12/3 " becomes "00-123".
  for (const QChar c : serial.trimmed()) {
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '-') kept += c;
  }
  return QStringLiteral("Arc_%1_%2_%3.%4").arg(kept).arg(first).arg(last).arg(suffix);
}

}  // namespace ts::driver_test::archive
