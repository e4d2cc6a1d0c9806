#include "fake_servers/container.h"

namespace ts::fake_servers {

namespace {

void put_be(bytes& out, std::uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_be(const bytes& in, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
  return value;
}

std::uint32_t get_le16(const bytes& in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at] | (in[at + 1] << 8));
}

std::string hex_number(std::uint32_t value, int digits) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "0x";
  for (int i = digits - 1; i >= 0; --i) out.push_back(hex[(value >> (4 * i)) & 0x0F]);
  return out;
}

}  // namespace

container_format format_of(container_kind kind, std::uint16_t ofd_version_p) {
  switch (kind) {
    case container_kind::ofd:
      return {0x2A08410A, 0x81A2, ofd_version_p};
    case container_kind::oism:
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
  out.insert(out.end(), fn_number.begin(), fn_number.end());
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
  if (get_be(data, 0, 4) != f.signature || get_be(data, 4, 2) != f.version_s || get_be(data, 6, 2) != f.version_p) {
    return container_check::wrong_kind;
  }
  if (std::string(data.begin() + 8, data.begin() + 24) != fn_number) return container_check::wrong_fn;
  if (get_le16(data, 26) != container_flags || get_le16(data, 28) != 0) return container_check::wrong_flags;
  const std::size_t length = get_le16(data, 24);
  const std::size_t total = container_header_size + length;
  if (data.size() < total) return container_check::incomplete;
  if (data.size() > total) return container_check::too_long;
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
  const auto differs = [&fault](const char* field, const std::string& found, const std::string& expected) {
    if (found == expected) return;
    fault += (fault.empty() ? "" : "; ") + std::string(field) + " " + found + ", not " + expected;
  };
  differs("signature", hex_number(get_be(data, 0, 4), 8), hex_number(f.signature, 8));
  differs("version S", hex_number(get_be(data, 4, 2), 4), hex_number(f.version_s, 4));
  differs("version P", hex_number(get_be(data, 6, 2), 4), hex_number(f.version_p, 4));
  differs("FN number", "'" + std::string(data.begin() + 8, data.begin() + 24) + "'", "'" + fn_number + "'");
  differs("flags", hex_number(get_le16(data, 26), 4), hex_number(container_flags, 4));
  differs("trailer", hex_number(get_le16(data, 28), 4), hex_number(0, 4));
  const std::size_t length = get_le16(data, 24);
  const std::size_t body = data.size() - container_header_size;
  if (body > length || (ended && body < length)) {
    fault += (fault.empty() ? "" : "; ") + std::string("length ") + std::to_string(length) + ", but " +
             std::to_string(body) + " body bytes";
  }
  return fault;
}

bytes pattern_body(std::size_t n, std::uint8_t seed) {
  bytes out(n);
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
