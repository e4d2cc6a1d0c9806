#pragma once

// The FN's registrations: each registration, re-registration and FN replacement the register
// carried out, with the tags it was given; whether the FN's archive is closed; and the reads of
// the archive in progress (a document's or a registration's TLVs, one per request).

#include <cstdint>
#include <optional>
#include <vector>

#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

namespace fn_document_type {
inline constexpr std::uint8_t archive_close = 6;
inline constexpr std::uint8_t re_registration = 11;
inline constexpr std::uint8_t exchange_status = 21;
}  // namespace fn_document_type

// The registrations and re-registrations an FN takes in its life; its count of them is one BCD
// byte.
inline constexpr std::size_t fn_registration_limit = 30;
static_assert(fn_registration_limit <= 99);

// FFD codes of the register's tag 1209.
inline constexpr std::uint8_t ffd_1_05 = 2;
inline constexpr std::uint8_t ffd_1_1 = 3;
inline constexpr std::uint8_t ffd_1_2 = 4;

struct fn_registration {
  std::uint8_t number = 0;     // from 1, in the order carried out
  std::uint32_t document = 0;  // the FN document that holds it
  std::uint8_t document_type = 0;
  std::vector<tlv> tags;

  const tlv* tag(std::uint16_t t) const { return find_tlv(tags, t); }
};

// One TLV at a time of a list the FN hands out.
struct tlv_reading {
  std::vector<bytes> tlvs;
  std::size_t next = 0;
  bool active = false;

  void start(const std::vector<tlv>& list);
  // The next TLV's bytes, or nullopt at the end (the reading then stops).
  std::optional<bytes> take();
};

struct fn_registrations {
  std::vector<fn_registration> list;
  bool archive_closed = false;
  std::uint8_t fn_max_ffd = ffd_1_2;
  tlv_reading document_reading;
  tlv_reading registration_reading;

  const fn_registration* current() const { return list.empty() ? nullptr : &list.back(); }
  std::size_t left() const { return list.size() < fn_registration_limit ? fn_registration_limit - list.size() : 0; }
  const fn_registration* find(std::uint8_t number) const;
  // The FFD of the last registration (its tag 1209); none before a registration.
  std::optional<std::uint8_t> ffd() const;
  // The FFD the FN works under: its registration's, else the newest it knows.
  std::uint8_t ffd_in_use() const { return ffd().value_or(fn_max_ffd); }
};

// A TLV as the FN sends it: tag and length (u16 LE each) and the value.
bytes tlv_bytes(const tlv& t);

}  // namespace ts::kkt_emulator
