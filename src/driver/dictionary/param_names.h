#pragma once

#include <QString>
#include <cstdint>

namespace ts::driver {

// Log name of a parameter id: "LIBKVIT_PARAM_TEXT (65536)" for an id with a public constant,
// the id alone in unsigned decimal ("1008") for any other id, fiscal tag numbers included.
QString param_name_text(std::int64_t id);
// The name alone, as the header spells it ("LIBKVIT_PARAM_PRICE"), for the texts a caller
// reads; the id in decimal for an id without a public constant.
QString param_name(std::int64_t id);

// Log text of an integer parameter value. For a parameter whose values are named:
// "LIBKVIT_RT_SELL (1)", or " (60)" with a leading blank for a value without a name; for the
// taxation-system flag sets (fiscal tags 1055 and 1062, id 2) every set bit's name followed by a
// blank, then " (value)". For any other parameter the value alone in decimal. The value of a
// secret parameter is never written: it gives secret_value_mask.
QString param_value_text(std::int64_t id, std::uint64_t value);

// Parameters whose values must not reach a log (LIBKVIT_PARAM_USER_PASSWORD); whoever logs a
// parameter of another kind writes secret_value_mask in place of such a value.
bool is_secret_param(std::int64_t id);

inline constexpr char secret_value_mask[] = "******";

}  // namespace ts::driver
