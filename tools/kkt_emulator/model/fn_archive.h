#pragma once

// The register's fiscal storage (FN): its serial number, the counter of fiscal documents, the
// fiscal sign each document is signed with and the archive of every document with its TLVs.

#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

// The kinds of fiscal document, by the FN's own numbers.
namespace fn_document_type {
inline constexpr std::uint8_t registration = 1;
inline constexpr std::uint8_t shift_open = 2;
inline constexpr std::uint8_t receipt = 3;
inline constexpr std::uint8_t shift_close = 5;
inline constexpr std::uint8_t correction_receipt = 31;
}  // namespace fn_document_type

struct fn_document {
  std::uint32_t number = 0;  // the FN's document number, from 1
  std::uint8_t type = 0;
  std::int64_t time = 0;  // seconds since the epoch, the register's clock
  std::uint32_t fiscal_sign = 0;
  std::uint32_t shift = 0;
  std::vector<tlv> tags;          // the document's own tags and those the driver wrote for it
  std::vector<std::string> text;  // the printed form, line by line
  // The FN no longer holds the document's tags: only its summary (type, number, time, sign and
  // a few tags by type) can be read.
  bool tlvs_gone = false;

  const tlv* tag(std::uint16_t t) const { return find_tlv(tags, t); }
};

class fn_archive {
 public:
  std::string serial = "9999078900012345";

  // Signs the document with the next number and keeps it; returns the stored document.
  fn_document& add(fn_document document);

  const std::vector<fn_document>& documents() const { return documents_; }
  // The document with the number, or nullptr.
  const fn_document* find(std::uint32_t number) const;
  fn_document* find(std::uint32_t number);
  const fn_document* last() const { return documents_.empty() ? nullptr : &documents_.back(); }
  std::uint32_t last_number() const { return documents_.empty() ? 0 : documents_.back().number; }
  // Documents of one type.
  std::vector<const fn_document*> of_type(std::uint8_t type) const;

 private:
  std::vector<fn_document> documents_;
};

}  // namespace ts::kkt_emulator
