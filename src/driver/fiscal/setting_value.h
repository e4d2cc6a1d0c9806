#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/byte_cursor.h"

namespace ts::driver {

class parameter_store;

// Decodes the bytes of a register setting by its descriptor into the output
// LIBKVIT_PARAM_SETTING_VALUE: an integer, a text or a flag. `length` bytes of `in` belong to
// the value; the cursor steps over them. False when the setting cannot be decoded: an unknown
// number, a format without a reading, or fewer bytes than the setting's width (nothing is stored
// then). A kind or a text format that carries no value stores nothing and gives true.
[[nodiscard]] bool decode_setting_value(std::uint16_t setting, codec::byte_cursor& in, std::size_t length,
                                        parameter_store& store);

}  // namespace ts::driver
