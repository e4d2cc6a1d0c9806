/*
 * Builds the answer bytes of register commands and converts numbers, amounts and moments to and
 * from their packed forms. The BCD readers check their input and report failure by returning
 * false, while the writers append to the caller's buffer and drop the digits or bytes that do not
 * fit. The date writers share one split of a moment into UTC fields and differ only in which
 * fields they take, in what order, and whether as BCD or plain bytes.
 */
#include "kkt_emulator/commands/wire.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace ts::kkt_emulator {

bytes not_supported_answer() { return {0x55, 0x6C}; }

bytes success_answer(const bytes& data) {
  // Sized first: an optimised build of GCC 12 takes an insert after a braced list for a write
  // out of bounds.
  bytes out(2 + data.size(), 0x00);
  std::copy(data.begin(), data.end(), out.begin() + 2);
  return out;
}

bytes error_answer(std::uint8_t error_byte) { return {0x55, error_byte}; }

bytes error_answer(std::uint8_t error_byte, std::uint8_t sub_code) { return {0x55, error_byte, sub_code}; }

bool bcd_to_number64(const bytes& digits, std::size_t from, std::size_t count, std::uint64_t& out) {
  // Nine bytes are eighteen decimal digits, which 64 bits hold without overflow.
  if (digits.size() < from + count || count > 9) return false;
  std::uint64_t value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const unsigned high = digits[i] >> 4;
    const unsigned low = digits[i] & 0x0F;
    if (high > 9 || low > 9) return false;
    // A byte adds two decimal digits: 0x12 0x34 gives 12, then 12 * 100 + 34 = 1234.
    value = value * 100 + high * 10 + low;
  }
  // Written only on success, so a failed read leaves the caller's value as it was.
  out = value;
  return true;
}

bool bcd_to_number(const bytes& digits, std::size_t from, std::size_t count, std::uint32_t& out) {
  std::uint64_t value = 0;
  if (count > 4 || !bcd_to_number64(digits, from, count, value)) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

void append_bcd(bytes& out, std::uint64_t value, std::size_t count) {
  bytes digits(count, 0);
  // The low digits come off first, so the bytes fill from the end: 12345 in two bytes gives 0x45,
  // then 0x23, and the leading 1 is dropped.
  for (std::size_t i = count; i-- > 0;) {
    digits[i] = bcd_byte(static_cast<unsigned>(value % 100));
    value /= 100;
  }
  out.insert(out.end(), digits.begin(), digits.end());
}

std::uint32_t read_le(const bytes& data, std::size_t from, std::size_t count) {
  std::uint32_t value = 0;
  // Bytes past the end count as zero; a count above four would shift by 32 bits or more, which is
  // undefined.
  for (std::size_t i = 0; i < count && from + i < data.size(); ++i) value |= std::uint32_t{data[from + i]} << (8 * i);
  return value;
}

void append_le(bytes& out, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string money_text(std::uint64_t kopecks) {
  const std::string cents = std::to_string(kopecks % 100);
  return std::to_string(kopecks / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

// 57 becomes 0x57, and 123 becomes 0x23.
std::uint8_t bcd_byte(unsigned value) { return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

namespace {

// Day, month, two-digit year, hour, minute, second; all zero for no date.
std::array<unsigned, 6> date_fields(std::int64_t seconds) {
  if (seconds == 0) return {};
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return {static_cast<unsigned>(parts.tm_mday),       static_cast<unsigned>(parts.tm_mon + 1),
          static_cast<unsigned>(parts.tm_year % 100), static_cast<unsigned>(parts.tm_hour),
          static_cast<unsigned>(parts.tm_min),        static_cast<unsigned>(parts.tm_sec)};
}

}  // namespace

void append_date_time_bcd(bytes& out, std::int64_t seconds) {
  for (const unsigned v : date_fields(seconds)) out.push_back(bcd_byte(v));
}

void append_date_time_bcd5(bytes& out, std::int64_t seconds) {
  const auto f = date_fields(seconds);
  for (std::size_t i = 0; i < 5; ++i) out.push_back(bcd_byte(f[i]));
}

void append_date_bcd(bytes& out, std::int64_t seconds) {
  const auto f = date_fields(seconds);
  for (std::size_t i = 0; i < 3; ++i) out.push_back(bcd_byte(f[i]));
}

void append_date_time_plain(bytes& out, std::int64_t seconds) {
  const auto f = date_fields(seconds);
  for (const unsigned v : {f[2], f[1], f[0], f[3], f[4]}) out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace ts::kkt_emulator
