#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace ts::codec {

// Text in the register's character set. Encoding maps each UTF-16 code unit
// through the main table's reverse map; a character the register cannot show
// (a surrogate half included) becomes a space, 0x20.
std::vector<std::uint8_t> encode_text(const QString& text);
// Every byte decodes to exactly one character.
QString decode_text(const std::vector<std::uint8_t>& bytes);
QString decode_text_alt(const std::vector<std::uint8_t>& bytes);

// The same over raw bytes, for the readers.
QString decode_text(const std::uint8_t* bytes, std::size_t count);
QString decode_text_alt(const std::uint8_t* bytes, std::size_t count);

}  // namespace ts::codec
