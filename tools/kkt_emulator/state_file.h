#pragma once

// A device's state kept across a restart of the emulator: every register command that reached
// the register is appended to the state file with the register's clock, and an emulator started
// on the same file carries the commands out again on each device before it serves, so that the
// FN's archive, its counters, the shift, an open receipt and the settings are as they were.
// What the driver relayed from the servers is not kept: the OFD is sent again what it had taken.

#include <string>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

// Appends the command the device carried out with its clock before and after it; false when the
// file cannot be written.
bool keep_command(const std::string& path, const device_state& device, const register_clock& before,
                  const bytes& command);

// The device's commands of the file carried out again on it, each at the clock it was carried
// out at, the clock then left as the last command left it. A missing file keeps nothing and
// gives true; a line that does not read gives false with the reason.
bool take_up_state(const std::string& path, device_state& device, const command_table& commands, std::string* error);

}  // namespace ts::kkt_emulator
