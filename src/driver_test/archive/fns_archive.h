#pragma once

// The FN archive for the tax service: one record per fiscal document (a container by FFD
// version and autonomous mode, the document part under its code, the OFD confirmation under
// 107), and the ".fnc" file of a 358-byte header, a CRC-32 and the records.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/tlv_tree.h"

namespace ts::driver_test::archive {

// The container tag for an FFD version code and the autonomous flag; none for an FFD version
// the archive has no container for.
std::optional<std::uint16_t> container_tag(std::uint8_t ffd_code, bool autonomous);
// The document code of an FN document type; none for a type without a document part.
std::optional<std::uint16_t> document_code(int fn_document_type);
// The registration tags a registration (1), change of registration (11) or FN closing (6)
// carries, in their order; `registration` is the count of the registration report read.
std::vector<std::uint16_t> registration_tags(int fn_document_type, int registration);
// The own tags of the other document types, after 1012, 1040 and 1077.
std::vector<std::uint16_t> own_tags(int fn_document_type);

// The record: container tag, the length of the rest, the document part (code, length, TLVs)
// and the confirmation part (107, length, TLVs) when given. nullopt when a part's length does
// not fit 16 bits.
std::optional<bytes> archive_record(std::uint16_t container, std::optional<std::uint16_t> code,
                                    const bytes& document_tlvs, const std::optional<bytes>& confirmation_tlvs);

// The texts of the two failures of a file's lengths.
QString record_length_error();
QString document_length_error();

inline constexpr std::size_t fnc_header_size = 358;

struct fnc_header {
  QString title;
  QString program;
  QString registration_number;
  QString fn_number;
  std::uint8_t ffd_code = 0;
  std::uint32_t shifts = 0;
  std::uint32_t documents = 0;
};

// CRC-32 of IEEE 802.3 over the bytes of `data`; the file's sum leaves out its own four bytes.
std::uint32_t crc32_ieee(const std::uint8_t* data, std::size_t size);
std::uint32_t fnc_crc(const bytes& file);

// The whole file; nullopt, and `error` the text naming the field, when a header text does not
// fit its field in the register's code page.
std::optional<bytes> write_fnc(const fnc_header& header, const std::vector<bytes>& records, QString* error);

struct fnc_row {
  QString number;  // the archive text of its tag 1040, null without one
  QString name;    // the dictionary's name of its document code
  QString date;    // the archive text of its tag 1012
  bytes record;    // container header and content
};

struct fnc_contents {
  fnc_header header;  // texts as stored, blanks kept
  bytes stored_crc;   // the four bytes in file order
  bool crc_matches = false;
  std::vector<fnc_row> rows;
};

// A file read whole; nullopt, and `error` one of the two length texts, when it is shorter than
// its header or a record's lengths do not fit the bytes that follow.
std::optional<fnc_contents> read_fnc(const bytes& file, QString* error);

// The archive text of the first TLV with the tag in the bytes, searched inside compound values
// too (a compound value found is given as hex pairs); a null text when there is none.
QString search_archive_tag(std::uint16_t tag, const std::uint8_t* data, std::size_t size);

}  // namespace ts::driver_test::archive
