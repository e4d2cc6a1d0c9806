#pragma once

#include <cstdint>
#include <vector>

#include "dictionary/step.h"

namespace ts::driver {

// The register command bytes (one to five) that open a request of the given step, in sending
// order; empty for a step without command bytes. The number form takes any step code.
std::vector<std::uint8_t> step_command_codes(step s);
std::vector<std::uint8_t> step_command_codes(std::uint32_t code);

// True when the step has command bytes. A step without them is either step::raw_command or a
// pseudo-step that the command engine carries out itself; anything else must not be sent, since
// the register would take the first payload byte for a command.
bool has_step_command_codes(step s);
bool has_step_command_codes(std::uint32_t code);

// The step of a caller's raw command (step::raw_command) has no command bytes of its own: the
// register receives the caller's bytes as they are.

}  // namespace ts::driver
