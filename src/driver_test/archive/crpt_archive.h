#pragma once

// The FN archive for the marking operator: each document as a TLV block (type, length word,
// TLVs) and as readable text, the ".crpt" file of the blocks behind an offset table, and the
// text file.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "archive/tlv_tree.h"

namespace ts::driver_test::archive {

// The block's head: document type and length word, 16 bits little-endian each.
bytes crpt_block_head(std::uint16_t type, std::uint16_t length_word);
// The registration block: type 11 when the FN holds more than one registration, else 1; the
// length word the byte count of the TLVs.
bytes crpt_registration_block(int registrations, const bytes& tlvs);

// True when tag 1162 (the product code) is the record's tag or sits at any depth in its value.
bool marks_goods(std::uint16_t tag, const bytes& value);

// The name of a document type in the text header; empty for a type without one.
QString crpt_document_name(int type);
// "<name> (№<n>):\n", the head of a document's text.
QString crpt_text_head(int type, int number);
// Appends the lines of one tag: 3 × level + 1 blanks, the name, ": " and the value text; a
// compound value's TLVs follow one level deeper, and bytes that are no TLVs end their level with
// a line of the format error.
void crpt_doc_line(std::uint16_t tag, const bytes& value, QString& text, int level);

// "CRPT", the count of blocks, their offsets after the table, then the blocks; the first block
// is the registration block.
QByteArray crpt_file(const bytes& registration_block, const std::vector<bytes>& document_blocks);
// Every text as UTF-8 followed by one line feed.
QByteArray crpt_text_file(const std::vector<QString>& texts);

// "Arc_<serial>_<first>_<last>.<suffix>" with only [0-9A-Za-z_-] kept of the trimmed serial.
QString crpt_file_name(const QString& serial, int first, int last, const QString& suffix);

}  // namespace ts::driver_test::archive
