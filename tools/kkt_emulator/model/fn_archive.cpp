/*
 * Numbers, signs and keeps the FN's documents in one vector, in order of their numbers. Because
 * add gives the first document 1 and each next one the following number, find turns a number
 * straight into an index. The references and pointers handed out point into that vector, so the
 * next add may leave them dangling.
 */
#include "kkt_emulator/model/fn_archive.h"

namespace ts::kkt_emulator {

namespace {

// FNV-1a over what identifies a document: the same FN, number, time and data sign alike.
std::uint32_t sign(const std::string& serial, const fn_document& d) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint8_t b) {
    h ^= b;
    h *= 16777619u;
  };
  for (char c : serial) mix(static_cast<std::uint8_t>(c));
  for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(d.number >> (8 * i)));
  for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(static_cast<std::uint64_t>(d.time) >> (8 * i)));
  mix(d.type);
  for (const tlv& t : d.tags) {
    mix(static_cast<std::uint8_t>(t.tag));
    mix(static_cast<std::uint8_t>(t.tag >> 8));
    for (std::uint8_t b : t.value) mix(b);
  }
  return h;
}

}  // namespace

fn_document& fn_archive::add(fn_document document) {
  // The number is set before signing because the sign covers it; whatever number the caller passed
  // is overwritten.
  document.number = last_number() + 1;
  document.fiscal_sign = sign(serial, document);
  documents_.push_back(std::move(document));
  return documents_.back();
}

const fn_document* fn_archive::find(std::uint32_t number) const {
  if (number == 0 || number > documents_.size()) return nullptr;
  return &documents_[number - 1];
}

// Borrows the const lookup; the cast is sound because this archive itself is not const here.
fn_document* fn_archive::find(std::uint32_t number) {
  return const_cast<fn_document*>(static_cast<const fn_archive&>(*this).find(number));
}

std::vector<const fn_document*> fn_archive::of_type(std::uint8_t type) const {
  std::vector<const fn_document*> found;
  for (const fn_document& d : documents_)
    if (d.type == type) found.push_back(&d);
  return found;
}

}  // namespace ts::kkt_emulator
