#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "fiscal/gs1_code.h"

namespace ts::driver {

// Recognisers and parsers of scanned marking codes. Codes come as their bytes
// and are read as UTF-8 where text is needed. Nothing here fails loudly: a
// code that fits no form gives false, an empty result or the generic form; the
// parsers trace their decisions on standard output.

// Which GS1 modulo-10 weighting the check digit uses.
// Positions count from 0 at the left; the last digit is the check digit.
enum class check_digit_rule {
  ean8,   // weight 3 on even positions, 1 on odd ones
  ean13,  // weight 1 on even positions, 3 on odd ones
  itf14,  // weighted as ean8
};

// True when the code is all decimal digits, reads as a 64-bit integer and its
// last digit is the check digit of the others under the rule.
bool check_digit_matches(const std::vector<std::uint8_t>& code, check_digit_rule rule);
bool is_ean8(const std::vector<std::uint8_t>& code);
bool is_ean13(const std::vector<std::uint8_t>& code);
bool is_itf14(const std::vector<std::uint8_t>& code);
// 20 bytes of the form XX-NNNNNN-XXXXXXXXXX (X a Latin letter or digit).
bool is_fur_code(const std::vector<std::uint8_t>& code);

// A GS1 DataMatrix code with group separators (GS, 0x1D); the application
// identifiers after 01 and 21 may stand in any order.
gs1_code parse_gs1(const std::vector<std::uint8_t>& code);
// A 29-byte tobacco code without separators: (GTIN, serial), both empty when
// the code is not one (a proper GS1 code included).
std::pair<QString, QString> parse_gs_tobacco(const std::vector<std::uint8_t>& code);
// EGAIS 2.0 (68 bytes) and 3.0 (150 bytes) alcohol codes; on success the
// identifier they carry is put in `id`.
bool parse_egais2(const std::vector<std::uint8_t>& code, QString& id);
bool parse_egais3(const std::vector<std::uint8_t>& code, QString& id);

// The value of the product-code requisite: two kind bytes and the code's
// parts, or 00 00 and the first 30 bytes of a code that fits no form.
std::vector<std::uint8_t> form_nomenclature_code(const std::vector<std::uint8_t>& code);

// Appends the text's Latin-1 bytes; a character outside Latin-1 becomes '?'.
void append_latin1(std::vector<std::uint8_t>& out, const QString& text);

}  // namespace ts::driver
