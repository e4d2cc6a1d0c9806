#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dictionary/error.h"
#include "params/parameter_store.h"

namespace ts::driver {

// The value of the product-code requisite (tag 1162), built on the computer.

// From LIBKVIT_PARAM_NOMENCLATURE_TYPE, LIBKVIT_PARAM_GTIN and LIBKVIT_PARAM_SERIAL_NUMBER
// into the output LIBKVIT_PARAM_TAG_VALUE: the kind letters (RF for furs, DM for the others),
// the GTIN as 6 bytes big-endian (zero for furs) and the serial padded to 13 characters.
error::value form_nomenclature_value(parameter_store& store);

// From LIBKVIT_PARAM_MARKING_CODE_TYPE and the bytes of LIBKVIT_PARAM_MARKING_CODE into the
// output 1162.
error::value parse_marking_code_value(parameter_store& store);

// The product code of a marking code of a type (0 other, 1 EGAIS 2.0, 2 EGAIS 3.0); nullopt
// when the code is too short for its type.
std::optional<std::vector<std::uint8_t>> make_product_code(std::uint64_t type, const std::vector<std::uint8_t>& code);

}  // namespace ts::driver
