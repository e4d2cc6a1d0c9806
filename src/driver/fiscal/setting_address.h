#pragma once

#include <cstdint>
#include <vector>

namespace ts::driver {

// Appends the register address of a setting: table (u8), row (u16 big-endian), field (u8).
// False, and nothing appended, when the descriptor table does not know the setting.
[[nodiscard]] bool append_setting_address(std::uint16_t setting, std::vector<std::uint8_t>& out);

}  // namespace ts::driver
