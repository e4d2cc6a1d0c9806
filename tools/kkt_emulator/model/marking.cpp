/*
 * Keeps the table of accepted marking codes and works out a code's type from its text alone. One
 * code may be accepted several times: kept_result matches the repeats to positions of an open
 * receipt without removing them, and sold later takes them out one by one, earliest first.
 */
#include "kkt_emulator/model/marking.h"

#include <algorithm>
#include <cctype>

namespace ts::kkt_emulator {

namespace {

constexpr char group_separator = '\x1d';
constexpr std::size_t gtin_digits = 14;
constexpr std::size_t longest_serial = 20;
constexpr std::size_t tobacco_length = 29;

// The 2100 values of FFD 1.2.
constexpr std::uint8_t unknown_type = 0;
constexpr std::uint8_t short_code = 1;
constexpr std::uint8_t check_of_88 = 2;
constexpr std::uint8_t check_of_44 = 4;
constexpr std::uint8_t check_of_4 = 5;

bool digits(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  // isdigit needs the cast: a UTF-8 byte above 0x7F may be a negative char, which it does not
  // accept.
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::vector<std::string> marking_check::accepted_codes() const {
  std::vector<std::string> codes;
  for (const accepted_code& a : accepted) codes.push_back(a.code);
  return codes;
}

// With a code accepted twice, `earlier` 0 gives the first acceptance, 1 the second and 2 nullptr.
// The pointer holds until the table changes.
const accepted_code* marking_check::kept_result(const std::string& code, std::size_t earlier) const {
  for (const accepted_code& a : accepted) {
    if (a.code != code) continue;
    if (earlier == 0) return &a;
    --earlier;
  }
  return nullptr;
}

// A code that is not in the table is ignored; of several acceptances one goes per call.
void marking_check::sold(const std::string& code) {
  const auto found =
      std::find_if(accepted.begin(), accepted.end(), [&](const accepted_code& a) { return a.code == code; });
  if (found != accepted.end()) accepted.erase(found);
}

std::uint8_t marking_code_type(const std::string& code) {
  const std::size_t serial_from = 2 + gtin_digits + 2;
  // The order matters: compare throws when its start lies past the end, and the digits check
  // before it proves that the code has at least 16 characters.
  const bool gs1 =
      code.compare(0, 2, "01") == 0 && digits(code, 2, gtin_digits) && code.compare(2 + gtin_digits, 2, "21") == 0;
  // The serial starts at character 18 and runs to the first separator or, without one, to the end
  // of the code.
  const std::size_t serial_end = gs1 ? std::min(code.find(group_separator, serial_from), code.size()) : 0;
  // A GS1 code reads as one before a tobacco code of the same length does.
  if (!gs1 || serial_end == serial_from || serial_end - serial_from > longest_serial) {
    const bool tobacco = code.size() == tobacco_length && code.find(group_separator) == std::string::npos &&
                         digits(code, 0, gtin_digits);
    return tobacco ? check_of_4 : unknown_type;
  }
  std::uint8_t type = short_code;
  // `at` stands on a separator, and each pass reads the group after it up to the next one. A group
  // 92 of a known length settles the type at once, while a group 93 is only noted, so a 92 after
  // it still wins. Groups of other lengths are passed over.
  for (std::size_t at = serial_end; at < code.size();) {
    const std::size_t from = at + 1;
    const std::size_t end = std::min(code.find(group_separator, from), code.size());
    const std::string group = code.substr(from, end - from);
    const std::size_t value = group.size() >= 2 ? group.size() - 2 : 0;
    if (group.compare(0, 2, "92") == 0 && (value == 88 || value == 44)) return value == 88 ? check_of_88 : check_of_44;
    if (group.compare(0, 2, "93") == 0 && value == 4) type = check_of_4;
    at = end;
  }
  return type;
}

}  // namespace ts::kkt_emulator
