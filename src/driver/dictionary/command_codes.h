#pragma once

#include <cstdint>
#include <vector>

namespace ts::driver {

// The register command bytes (one to five) that open a request of the given step code, in
// sending order; empty for a step code without command bytes.
std::vector<std::uint8_t> step_command_codes(std::uint32_t step);

// True when the step code has command bytes. A step without them is either raw_command_step or a
// pseudo-step that the command engine carries out itself; anything else must not be sent, since
// the register would take the first payload byte for a command.
bool has_step_command_codes(std::uint32_t step);

// The step of a caller's raw command: it has no command bytes of its own, and the register
// receives the caller's bytes as they are.
inline constexpr std::uint32_t raw_command_step = 44;

}  // namespace ts::driver
