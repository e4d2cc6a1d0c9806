/*
 * Decides whether the tags of a registration may go to the FN, and gives the first refusal met or
 * an empty one. check_registration goes from the user's INN to the registration number, the OFD,
 * the taxation systems and the agents' kinds. The order matters: the INN is proven before it
 * enters the registration number's check part, and it also decides which error a registration with
 * several faults gets. Nothing is kept between calls.
 */
#include "kkt_emulator/model/registration_checks.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "kkt_emulator/model/crc16.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

// Text of blanks alone gives an empty string; without that case substr would throw on npos.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The FN keeps texts filled up with blanks to their width.
std::string without_blanks(const tlv* t) { return t != nullptr ? trimmed(t->text()) : std::string(); }

// Empty text is ruled out separately, since all_of holds for an empty range.
bool digits_only(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The check digit of the first digits under their weights.
template <std::size_t n>
char check_digit(const std::string& digits, const std::array<int, n>& weights) {
  // A remainder of 10 becomes the digit 0 through the second modulo. For 123456789 under the
  // ten-digit INN's weights the sum is 279, 279 % 11 is 4, so 1234567894 passes.
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += weights[i] * (digits[i] - '0');
  return static_cast<char>('0' + sum % 11 % 10);
}

// Text already at the width or beyond it comes back whole, never cut.
std::string zero_filled(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

// The taxation systems (1062) and agents' kinds (1057) a registration may name.
constexpr std::uint64_t taxation_systems = 0x3F;
constexpr std::uint64_t agent_kinds = 0x7F;

bool flag(const std::vector<tlv>& tags, std::uint16_t tag) {
  const tlv* t = find_tlv(tags, tag);
  return t != nullptr && t->number() != 0;
}

registration_refusal refused(std::uint8_t error, std::uint8_t sub_code = 0) { return {error, sub_code}; }

}  // namespace

bool inn_is_valid(const std::string& text) {
  const std::string inn = trimmed(text);
  if (!digits_only(inn)) return false;
  if (inn.size() == 10) return inn[9] == check_digit(inn, std::array<int, 9>{2, 4, 10, 3, 5, 9, 4, 6, 8});
  if (inn.size() != 12) return false;
  // The eleventh digit is checked over the first ten, then the twelfth over the first eleven, the
  // eleventh included.
  return inn[10] == check_digit(inn, std::array<int, 10>{7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) &&
         inn[11] == check_digit(inn, std::array<int, 11>{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
}

std::string registration_check_part(const std::string& ordinal, const std::string& inn, const std::string& serial) {
  const std::string data = zero_filled(ordinal, 10) + zero_filled(inn, 12) + zero_filled(serial, 20);
  // The CRC runs over the digits as characters, so the filling zeros count too.
  const std::uint16_t crc = crc16_ccitt(bytes(data.begin(), data.end()));
  // A 16-bit CRC is at most 65535, so the six digits begin with 0 and fit here with their
  // terminator.
  char text[8] = {};
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(crc));
  return text;
}

registration_refusal check_registration(const std::vector<tlv>& tags, const std::string& serial) {
  const std::string inn = without_blanks(find_tlv(tags, 1018));
  if (!inn_is_valid(inn)) return refused(err::invalid_inn);
  // Sixteen digits: the register's ordinal number among the user's, then the check part.
  const std::string number = without_blanks(find_tlv(tags, 1037));
  // The length is tested first: substr(10) would throw on a number shorter than ten characters.
  if (number.size() != 16 || !digits_only(number) ||
      number.substr(10) != registration_check_part(number.substr(0, 10), inn, serial))
    return refused(err::invalid_registration_number);
  // An offline register exchanges with no OFD: it names none and encrypts nothing; a register
  // online names its OFD by a valid INN.
  const bool offline = flag(tags, 1002);
  const std::string ofd_inn = without_blanks(find_tlv(tags, 1017));
  // An OFD INN of zeros alone counts as naming none, as does a missing one.
  if (offline && (flag(tags, 1056) || ofd_inn.find_first_not_of('0') != std::string::npos))
    return refused(err::extended, err::extended_code::requisite_refused);
  if (!offline && !inn_is_valid(ofd_inn)) return refused(err::invalid_inn);
  const tlv* systems = find_tlv(tags, 1062);
  // At least one system is required: a missing or zero 1062 is refused, and so is 0x41, whose bit
  // 6 lies outside the mask.
  if (systems == nullptr || systems->number() == 0 || (systems->number() & ~taxation_systems) != 0)
    return refused(err::extended, err::extended_code::requisite_refused);
  // Agents' kinds are optional, so a missing or zero 1057 passes.
  if (const tlv* agents = find_tlv(tags, 1057); agents != nullptr && (agents->number() & ~agent_kinds) != 0)
    return refused(err::extended, err::extended_code::requisite_refused);
  return {};
}

}  // namespace ts::kkt_emulator
