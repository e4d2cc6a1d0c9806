#include "kkt_emulator/commands/wire.h"

namespace ts::kkt_emulator {

bytes not_supported_answer() { return {0x55, 0x6C}; }

bytes success_answer(const bytes& data) {
  bytes out{0x00, 0x00};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bytes error_answer(std::uint8_t error_byte) { return {0x55, error_byte}; }

bool bcd_to_number64(const bytes& digits, std::size_t from, std::size_t count, std::uint64_t& out) {
  if (digits.size() < from + count || count > 9) return false;
  std::uint64_t value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const unsigned high = digits[i] >> 4;
    const unsigned low = digits[i] & 0x0F;
    if (high > 9 || low > 9) return false;
    value = value * 100 + high * 10 + low;
  }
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
  for (std::size_t i = count; i-- > 0;) {
    digits[i] = bcd_byte(static_cast<unsigned>(value % 100));
    value /= 100;
  }
  out.insert(out.end(), digits.begin(), digits.end());
}

std::uint32_t read_le(const bytes& data, std::size_t from, std::size_t count) {
  std::uint32_t value = 0;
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

std::uint8_t bcd_byte(unsigned value) { return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

}  // namespace ts::kkt_emulator
