/*
 * Builds and reads records of fiscal documents and the file that holds them. For writing,
 * container_tag and document_code choose the tags, archive_record nests the document and
 * confirmation TLVs in a container, and write_fnc puts the records behind a header of fixed size
 * and adds the checksum. read_fnc goes the other way: it steps from record to record by their
 * lengths and takes each document's number and date with search_archive_tag. Both directions share
 * the offsets below, which must stay in step with fnc_header_size.
 */
#include "archive/fns_archive.h"

#include <algorithm>
#include <boost/crc.hpp>

#include "archive/value_text.h"
#include "codec/codec_text.h"
#include "dictionary/ffd_tags.h"

namespace ts::driver_test::archive {

namespace {

// The header's text fields: offset, size and the name a refusal gives.
struct text_field {
  std::size_t offset;
  std::size_t size;
  const char* name;
};
// The fields adjoin without gaps: 53 + 256 = 309, + 20 = 329, + 16 = 345. One byte of FFD code,
// two 4-byte counts and the 4-byte sum follow, which ends the header at 358.
constexpr text_field title_field{0, 53, "Заголовок"};
constexpr text_field program_field{53, 256, "ПО"};
constexpr text_field registration_field{309, 20, "РН ККТ"};
constexpr text_field fn_field{329, 16, "Номер ФН"};
constexpr std::size_t ffd_offset = 345;
constexpr std::size_t shifts_offset = 346;
constexpr std::size_t documents_offset = 350;
constexpr std::size_t crc_offset = 354;

// The limit is in encoded bytes, so the text is encoded before it is measured. A shorter text
// leaves the rest of the field as the caller filled it; a refused one leaves the header untouched.
bool put_text(bytes& header, const text_field& field, const QString& text, QString* error) {
  const std::vector<std::uint8_t> encoded = ts::codec::encode_text(text);
  if (encoded.size() > field.size) {
    if (error != nullptr)
      *error = QStringLiteral("Текст поля «%1» длиннее %2 байт").arg(QString::fromUtf8(field.name)).arg(field.size);
    return false;
  }
  std::copy(encoded.begin(), encoded.end(), header.begin() + static_cast<std::ptrdiff_t>(field.offset));
  return true;
}

// Decodes the whole field, padding included. The file must hold at least fnc_header_size bytes.
QString get_text(const bytes& file, const text_field& field) {
  return ts::codec::decode_text(file.data() + field.offset, field.size);
}

// Overwrites four bytes in place, so `out` must already reach offset + 4.
void put_u32(bytes& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t get_u32(const bytes& in, std::size_t offset) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(in[offset + i]) << (8 * i);
  return n;
}
std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Goes depth first in file order, so a match inside an earlier compound value comes before a later
// one on the outer level. Bytes that are no TLVs end only their own level.
QString search_level(std::uint16_t tag, const std::uint8_t* data, std::size_t size, int depth) {
  tlv_walker walker(data, size);
  while (const std::optional<tlv_walker::item> item = walker.next()) {
    const bool compound = ts::driver::ffd_tag_info(item->tag).type == ts::driver::tag_type_stlv;
    if (item->tag == tag)
      return compound ? hex_pairs(item->copy()) : value_text(tag, item->copy(), value_view::archive);
    if (compound && depth + 1 < max_tlv_depth) {
      QString inner = search_level(tag, item->value, item->length, depth + 1);
      // A null text means nothing was found inside, and the search goes on with the next TLV of
      // this level.
      if (!inner.isNull()) return inner;
    }
  }
  return QString();
}

}  // namespace

std::optional<std::uint16_t> container_tag(std::uint8_t ffd_code, bool autonomous) {
  if (ffd_code == 3) return autonomous ? 65011 : 65012;
  if (ffd_code == 4) return autonomous ? 65021 : 65022;
  return std::nullopt;
}

std::optional<std::uint16_t> document_code(int fn_document_type) {
  switch (fn_document_type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // Type 3 gives 103 and type 31 gives 131. Type 7 is left to the default: 107 is the code
      // archive_record puts before the confirmation.
      return static_cast<std::uint16_t>(100 + fn_document_type);
    case 11:
    case 21:
    case 31:
    case 41:
      return static_cast<std::uint16_t>(100 + fn_document_type);
    default:
      return std::nullopt;
  }
}

std::vector<std::uint16_t> registration_tags(int fn_document_type, int registration) {
  if (fn_document_type == 6)
    return {1209, 1048, 1018, 1021, 1009, 1187, 1012, 1038, 1037, 1203, 1157, 1282, 1283, 1040, 1041, 1077};
  if (fn_document_type != 1 && fn_document_type != 11) return {};
  std::vector<std::uint16_t> tags = {1209, 1048, 1018, 1062, 1012, 1037, 1002, 1056, 1001, 1036,
                                     1290, 1013, 1021, 1203, 1009, 1187, 1060, 1117, 1017, 1046,
                                     1188, 1189, 1190, 1213, 1274, 1275, 1040, 1041, 1077};
  // The extra tags go behind 1077: a changed registration, type 11 with count 2, ends in 1077,
  // 1157, 1205.
  if (registration != 1) tags.push_back(1157);
  if (fn_document_type == 11) tags.push_back(1205);
  return tags;
}

std::vector<std::uint16_t> own_tags(int fn_document_type) {
  switch (fn_document_type) {
    case 2:
    case 5:
      return {1038};
    case 3:
    case 4:
    case 31:
    case 41:
      return {1054, 1020};
    case 21:
      return {1097, 1098};
    default:
      return {};
  }
}

// Works from the inside out, because the container's length is known only once its parts are
// complete. Document TLVs of 100 bytes and a confirmation of 20 give 104 + 24 = 128 bytes of
// content and a record of 132. Two parts of 40000 bytes each fit on their own, but their 80008
// bytes do not fit the container, so the result is nullopt.
std::optional<bytes> archive_record(std::uint16_t container, std::optional<std::uint16_t> code,
                                    const bytes& document_tlvs, const std::optional<bytes>& confirmation_tlvs) {
  bytes content;
  if (code && !append_tlv(content, *code, document_tlvs)) return std::nullopt;
  if (confirmation_tlvs && !append_tlv(content, 107, *confirmation_tlvs)) return std::nullopt;
  bytes record;
  if (!append_tlv(record, container, content)) return std::nullopt;
  return record;
}

QString record_length_error() {
  return QStringLiteral("Данные в файле некорректны. Несоответствие указанной длины и фактической длины данных");
}
QString document_length_error() {
  return QStringLiteral(
      "Данные в файле некорректны. Несоответствие указанной длины документа и фактической длины данных");
}

std::uint32_t crc32_ieee(const std::uint8_t* data, std::size_t size) {
  boost::crc_32_type sum;
  sum.process_bytes(data, size);
  return sum.checksum();
}

// Sums the bytes before and after the stored sum as one run: for a file of 400 bytes, the first
// 354 and the last 42.
std::uint32_t fnc_crc(const bytes& file) {
  boost::crc_32_type sum;
  sum.process_bytes(file.data(), std::min(file.size(), crc_offset));
  if (file.size() > fnc_header_size) sum.process_bytes(file.data() + fnc_header_size, file.size() - fnc_header_size);
  return sum.checksum();
}

std::optional<bytes> write_fnc(const fnc_header& header, const std::vector<bytes>& records, QString* error) {
  // Blanks fill the header first, so a text shorter than its field is padded by what is already
  // there.
  bytes file(fnc_header_size, 0x20);
  if (!put_text(file, title_field, header.title, error) || !put_text(file, program_field, header.program, error) ||
      !put_text(file, registration_field, header.registration_number, error) ||
      !put_text(file, fn_field, header.fn_number, error))
    return std::nullopt;
  file[ffd_offset] = header.ffd_code;
  put_u32(file, shifts_offset, header.shifts);
  put_u32(file, documents_offset, header.documents);
  for (const bytes& record : records) file.insert(file.end(), record.begin(), record.end());
  // Has to come last, since the sum covers the header numbers and every record.
  put_u32(file, crc_offset, fnc_crc(file));
  return file;
}

std::optional<fnc_contents> read_fnc(const bytes& file, QString* error) {
  const auto fail = [error](const QString& text) {
    if (error != nullptr) *error = text;
    return std::nullopt;
  };
  if (file.size() < fnc_header_size) return fail(record_length_error());
  fnc_contents c;
  c.header.title = get_text(file, title_field);
  c.header.program = get_text(file, program_field);
  c.header.registration_number = get_text(file, registration_field);
  c.header.fn_number = get_text(file, fn_field);
  c.header.ffd_code = file[ffd_offset];
  c.header.shifts = get_u32(file, shifts_offset);
  c.header.documents = get_u32(file, documents_offset);
  c.stored_crc.assign(file.begin() + crc_offset, file.begin() + fnc_header_size);
  // A wrong sum does not stop the reading; it is only reported in the result.
  c.crc_matches = fnc_crc(file) == get_u32(file, crc_offset);

  std::size_t pos = fnc_header_size;
  // A file of just the header gives no rows. The checks below keep each step within the bytes
  // left, so `pos` cannot jump over the end.
  while (pos != file.size()) {
    const std::size_t left = file.size() - pos;
    const std::uint8_t* start = file.data() + pos;
    if (left < 4) return fail(record_length_error());
    const std::size_t length = get_u16(start + 2);
    // A record needs 4 bytes of content for the code and length of its first part, which are read
    // next. With 30 bytes left the length may be 4 to 26.
    if (length > left - 4 || length < 4) return fail(record_length_error());
    const std::size_t document_length = get_u16(start + 6);
    if (document_length > length - 4) return fail(document_length_error());
    fnc_row row;
    // Only the first part is searched, so a tag 1040 or 1012 in the confirmation behind it is not
    // picked up.
    row.number = search_archive_tag(1040, start + 8, document_length);
    row.date = search_archive_tag(1012, start + 8, document_length);
    row.name = QString::fromStdString(ts::driver::ffd_tag_info(get_u16(start + 4)).name);
    row.record.assign(start, start + 4 + length);
    c.rows.push_back(std::move(row));
    pos += 4 + length;
  }
  return c;
}

QString search_archive_tag(std::uint16_t tag, const std::uint8_t* data, std::size_t size) {
  return search_level(tag, data, size, 0);
}

}  // namespace ts::driver_test::archive
