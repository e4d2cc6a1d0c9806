/*
 * Builds and checks the byte containers that the fake servers exchange, and the TLV messages
 * inside them. Small helpers write and read integers in either byte order; a container header
 * mixes both orders, while the TLVs are little-endian apart from the fiscal sign. check_container
 * gives a verdict and header_fault puts the same header rules into words, so a change to one, or
 * to make_container, has to be made in the others as well. Nothing here keeps state, and the
 * readers check sizes before they call the helpers, which do not.
 */
#include "fake_servers/container.h"

namespace ts::fake_servers {

namespace {

// Appends the low `size` bytes of the value, highest first: 0x81A2 with size 2 becomes 81 A2.
// Higher bytes are dropped silently.
void put_be(bytes& out, std::uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The caller must know that `size` bytes exist from `at` on: the index is not checked.
std::uint32_t get_be(const bytes& in, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
  return value;
}

// Leading zeros are kept, so the text has the field's full width: 0x14 with 4 digits gives
// "0x0014".
std::string hex_number(std::uint32_t value, int digits) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "0x";
  for (int i = digits - 1; i >= 0; --i) out.push_back(hex[(value >> (4 * i)) & 0x0F]);
  return out;
}

void put_le(bytes& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_le(const bytes& in, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
  return value;
}

// The length field has two bytes, so a value may hold at most 65535. Tag 1040 (0x0410) goes out as
// 10 04.
void put_tlv(bytes& out, std::uint16_t tag, const bytes& value) {
  put_le(out, tag, 2);
  put_le(out, static_cast<std::uint32_t>(value.size()), 2);
  out.insert(out.end(), value.begin(), value.end());
}

bytes le_value(std::uint32_t value) {
  bytes out;
  put_le(out, value, 4);
  return out;
}

// One TLV of `form` spanning the whole body, whose value starts with a document number (1040,
// four bytes) and an FN number (1041, sixteen characters).
std::optional<document_reference> read_form(const bytes& body, bool ticket) {
  if (body.size() < 4) return std::nullopt;
  const std::uint16_t form = static_cast<std::uint16_t>(get_le(body, 0, 2));
  // The outer length must cover the rest of the body exactly. `ticket` true accepts only the
  // ticket form, false only the other forms.
  if (get_le(body, 2, 2) != body.size() - 4 || (form == ticket_form) != ticket) return std::nullopt;
  document_reference found;
  found.form = form;
  bool number = false;
  bool fn = false;
  // Unknown tags and repeats of 1040 or 1041 are stepped over; the first of each with the right
  // length counts, wherever it stands. Success needs the walk to end exactly at the body's end, so
  // one to three stray bytes there give nullopt.
  for (std::size_t at = 4; at + 4 <= body.size();) {
    const std::uint32_t tag = get_le(body, at, 2);
    const std::size_t length = get_le(body, at + 2, 2);
    // The loop condition keeps this subtraction from wrapping, and the test must come before the
    // value is read.
    if (body.size() - at - 4 < length) return std::nullopt;
    if (tag == 1040 && length == 4 && !number) {
      found.number = get_le(body, at + 4, 4);
      number = true;
    } else if (tag == 1041 && length == 16 && !fn) {
      found.fn_number.assign(body.begin() + static_cast<long>(at + 4), body.begin() + static_cast<long>(at + 20));
      fn = true;
    }
    at += 4 + length;
    if (at == body.size()) return number && fn ? std::optional<document_reference>(found) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

container_format format_of(container_kind kind, std::uint16_t ofd_version_p) {
  switch (kind) {
    case container_kind::ofd:
      return {0x2A08410A, 0x81A2, ofd_version_p};
    case container_kind::oism:
      // OISM and OKP share the signature and version P; version S alone tells them apart. The
      // version passed in matters for OFD only.
      return {0xDD80CAA1, 0x82A2, 1};
    case container_kind::okp:
    default:
      return {0xDD80CAA1, 0x82A1, 1};
  }
}

bytes make_container(container_kind kind, const std::string& fn_number, const bytes& body,
                     std::uint16_t ofd_version_p) {
  const container_format f = format_of(kind, ofd_version_p);
  bytes out;
  put_be(out, f.signature, 4);
  put_be(out, f.version_s, 2);
  put_be(out, f.version_p, 2);
  // Copied as it is, so it must have 16 characters: the length that follows is read back at offset
  // 24, which is 4 + 2 + 2 + 16.
  out.insert(out.end(), fn_number.begin(), fn_number.end());
  // Low byte first, unlike the fields above: a body of 150 bytes gives 96 00. Two bytes limit the
  // body to 65535.
  out.push_back(static_cast<std::uint8_t>(body.size() & 0xFF));
  out.push_back(static_cast<std::uint8_t>((body.size() >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(container_flags & 0xFF));
  out.push_back(static_cast<std::uint8_t>(container_flags >> 8));
  out.push_back(0x00);
  out.push_back(0x00);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

container_check check_container(const bytes& data, container_kind kind, const std::string& fn_number, bytes* body,
                                std::uint16_t ofd_version_p) {
  if (data.size() < container_header_size) return container_check::incomplete;
  const container_format f = format_of(kind, ofd_version_p);
  // Kind, FN number and flags are judged as soon as the 30 header bytes are in, so a wrong header
  // is reported without waiting for its body.
  if (get_be(data, 0, 4) != f.signature || get_be(data, 4, 2) != f.version_s || get_be(data, 6, 2) != f.version_p) {
    return container_check::wrong_kind;
  }
  if (std::string(data.begin() + 8, data.begin() + 24) != fn_number) return container_check::wrong_fn;
  if (get_le(data, 26, 2) != container_flags || get_le(data, 28, 2) != 0) return container_check::wrong_flags;
  const std::size_t length = get_le(data, 24, 2);
  const std::size_t total = container_header_size + length;
  if (data.size() < total) return container_check::incomplete;
  if (data.size() > total) return container_check::too_long;
  // On every other result `body` keeps what it held.
  if (body != nullptr) body->assign(data.begin() + container_header_size, data.end());
  return container_check::complete;
}

const char* check_name(container_check check) {
  switch (check) {
    case container_check::incomplete:
      return "incomplete";
    case container_check::complete:
      return "complete";
    case container_check::wrong_kind:
      return "wrong kind";
    case container_check::wrong_fn:
      return "wrong FN number";
    case container_check::wrong_flags:
      return "wrong flags";
    case container_check::too_long:
    default:
      return "more than one container";
  }
}

std::string header_fault(const bytes& data, container_kind kind, const std::string& fn_number, bool ended,
                         std::uint16_t ofd_version_p) {
  if (data.size() < container_header_size) {
    return ended && !data.empty() ? "a header of " + std::to_string(data.size()) + " bytes, not 30" : std::string();
  }
  const container_format f = format_of(kind, ofd_version_p);
  std::string fault;
  // Adds one field's difference to the text, so several wrong fields end up in one message,
  // separated by semicolons.
  const auto differs = [&fault](const char* field, const std::string& found, const std::string& expected) {
    if (found == expected) return;
    fault += (fault.empty() ? "" : "; ") + std::string(field) + " " + found + ", not " + expected;
  };
  differs("signature", hex_number(get_be(data, 0, 4), 8), hex_number(f.signature, 8));
  differs("version S", hex_number(get_be(data, 4, 2), 4), hex_number(f.version_s, 4));
  differs("version P", hex_number(get_be(data, 6, 2), 4), hex_number(f.version_p, 4));
  differs("FN number", "'" + std::string(data.begin() + 8, data.begin() + 24) + "'", "'" + fn_number + "'");
  differs("flags", hex_number(get_le(data, 26, 2), 4), hex_number(container_flags, 4));
  differs("trailer", hex_number(get_le(data, 28, 2), 4), hex_number(0, 4));
  const std::size_t length = get_le(data, 24, 2);
  const std::size_t body = data.size() - container_header_size;
  // Surplus bytes are wrong at once, missing ones only when no more can come: length 151 with 150
  // body bytes is a fault only if `ended` is true.
  if (body > length || (ended && body < length)) {
    fault += (fault.empty() ? "" : "; ") + std::string("length ") + std::to_string(length) + ", but " +
             std::to_string(body) + " body bytes";
  }
  return fault;
}

bytes make_document_message(std::uint16_t form, std::uint32_t number, const std::string& fn_number, std::uint32_t time,
                            std::uint32_t fiscal_sign, const bytes& own_tlvs) {
  bytes value;
  put_tlv(value, 1040, le_value(number));
  put_tlv(value, 1041, bytes(fn_number.begin(), fn_number.end()));
  put_tlv(value, 1012, le_value(time));
  // Two zero bytes, then the sign: 0x01020304 becomes 00 00 01 02 03 04.
  bytes sign{0x00, 0x00};
  put_be(sign, fiscal_sign, 4);
  put_tlv(value, 1077, sign);
  value.insert(value.end(), own_tlvs.begin(), own_tlvs.end());
  bytes body;
  put_tlv(body, form, value);
  return body;
}

std::optional<document_reference> read_document_message(const bytes& body) { return read_form(body, false); }

bytes make_ticket(std::uint32_t number, const std::string& fn_number, std::uint32_t time) {
  bytes value;
  put_tlv(value, 1040, le_value(number));
  put_tlv(value, 1041, bytes(fn_number.begin(), fn_number.end()));
  put_tlv(value, 1012, le_value(time));
  // The OFD's fiscal sign: the document number spread over its bytes, so that each ticket
  // differs from the next.
  bytes sign(18);
  // Document number 1 gives A4 A6 A7 A8 A8 and so on. The sign depends on the number alone, so a
  // second ticket for a document carries the same one.
  for (std::size_t i = 0; i < sign.size(); ++i)
    sign[i] = static_cast<std::uint8_t>((number >> (i % 4 * 8)) ^ (0xA5 + i));
  put_tlv(value, 1078, sign);
  bytes body;
  put_tlv(body, ticket_form, value);
  return body;
}

std::optional<document_reference> read_ticket(const bytes& body) { return read_form(body, true); }

bytes pattern_body(std::size_t n, std::uint8_t seed) {
  bytes out(n);
  // The cast keeps the low byte: seed 0 gives 3, 10, 17 and so on, and the pattern starts again
  // after 256 bytes.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + 3);
  return out;
}

std::string to_hex(const bytes& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i != 0) out.push_back(' ');
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0x0F]);
  }
  return out;
}

}  // namespace ts::fake_servers
