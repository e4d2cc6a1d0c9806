/*
 * Writes the stored header fields in wire order and accepts received bytes only when they match
 * those same fields. Constructors fix the signature and version S; version P and the FN number
 * come from setters, which must run before parse. Parsing changes no member, so it can be repeated
 * as bytes arrive.
 */
#include "ofd/container_header.h"

#include "codec/byte_cursor.h"
#include "codec/codec_readers.h"
#include "codec/codec_writers.h"

namespace ts::ecr::fn_core {

namespace {

constexpr std::size_t fixed_size = 30;
constexpr std::size_t fn_number_size = 16;

}  // namespace

base_header::base_header(std::uint32_t signature, std::uint16_t version_s)
    : signature_(signature), version_s_(version_s) {}

void base_header::set_container_length(std::uint16_t n) { container_length_ = n; }

void base_header::set_version_p(std::uint8_t v) { version_p_ = v; }

void base_header::set_fn_number(const QString& text) { fn_number_ = text; }

std::vector<std::uint8_t> base_header::serialize() const {
  std::vector<std::uint8_t> out;
  codec::write_uint32_be(signature_, out);
  codec::write_uint16_be(version_s_, out);
  codec::write_uint16_be(version_p_, out);
  codec::write_text(fn_number_, out);
  codec::write_uint16_le(container_length_, out);
  codec::write_uint16_le(flags_, out);
  codec::write_uint16_le(trailer_, out);
  return out;
}

std::vector<std::uint8_t> base_header::parse(const std::vector<std::uint8_t>& data, bool& complete) const {
  complete = false;
  if (data.size() < fixed_size) return {};
  codec::byte_cursor in(data);
  if (codec::read_uint32_be(in) != signature_) return {};
  if (codec::read_uint16_be(in) != version_s_) return {};
  if (codec::read_uint16_be(in) != version_p_) return {};
  if (codec::read_text(in, fn_number_size) != fn_number_) return {};
  const std::uint16_t length = codec::read_uint16_le(in);
  (void)codec::read_uint16_le(in);  // flags and trailer are not checked
  (void)codec::read_uint16_le(in);
  // With a length of 100, only 130 bytes in total pass. A length of 0 passes with an empty body,
  // so callers must test complete, not the returned vector.
  if (in.failed() || in.remaining() != length) return {};
  complete = true;
  return codec::read_bytes(in, length);
}

ofd_header::ofd_header() : base_header(0x2A08410A, 0x81A2) {}

// Stores a mapped 16-bit value where the base class would widen the code itself; parse then
// compares against it.
void ofd_header::set_version_p(std::uint8_t v) {
  switch (v) {
    case 1:
      store_version_p(0x0105);
      break;
    case 3:
      store_version_p(0x0110);
      break;
    case 4:
      store_version_p(0x0120);
      break;
    default:
      store_version_p(0);
      break;
  }
}

oism_header::oism_header() : base_header(0xDD80CAA1, 0x82A2) {}

// Shares its signature with oism_header, so only version S tells the two apart.
okp_header::okp_header() : base_header(0xDD80CAA1, 0x82A1) {}

}  // namespace ts::ecr::fn_core
