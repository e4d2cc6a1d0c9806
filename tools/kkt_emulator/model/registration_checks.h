#pragma once

// What the register checks of a registration before its FN signs the report: the user's and
// the OFD's INN by their check digits, the registration number by its check part (the CRC of
// the number, the INN and the register's serial number), and the tags that exclude each other.
// The register does this on its own, apart from the test program's calculator, so that a fault
// of either shows against the other.

#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

// The register's answer to a registration it refuses: its error byte and sub-code; error 0
// when it takes the registration.
struct registration_refusal {
  std::uint8_t error = 0;
  std::uint8_t sub_code = 0;
};

// Whether the text, trailing blanks aside, is an INN of 10 or 12 digits with its check digits.
bool inn_is_valid(const std::string& text);
// The six digits of a registration number's check part: the CRC-16/CCITT of the ordinal number
// (ten digits), the INN (twelve) and the serial number (twenty), each filled up with zeros on
// the left.
std::string registration_check_part(const std::string& ordinal, const std::string& inn, const std::string& serial);
// The refusal of a registration of the tags on a register of the serial number, if any.
registration_refusal check_registration(const std::vector<tlv>& tags, const std::string& serial);

}  // namespace ts::kkt_emulator
