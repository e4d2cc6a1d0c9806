#pragma once

#include <cstdint>
#include <vector>

namespace ts::driver {

class parameter_store;

// Appends the register address of a setting: table (u8), row (u16 big-endian), field (u8).
// False, and nothing appended, when the descriptor table does not know the setting.
[[nodiscard]] bool append_setting_address(std::uint16_t setting, std::vector<std::uint8_t>& out);

// Whether the inputs LIBKVIT_PARAM_TABLE, ROW and FIELD name the cell of a secret setting;
// `known` tells whether all three are set.
bool secret_cell_named(const parameter_store& params, bool& known);

}  // namespace ts::driver
