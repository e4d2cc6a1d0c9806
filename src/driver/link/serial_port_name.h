#pragma once

#include <optional>
#include <string>

namespace ts {

// The device path of a serial port name as the settings give it: "N" and "COMn" (n from 1)
// name /dev/ttyS{n-1}; a name starting with "/" is the device path itself. Anything else names
// no port.
std::optional<std::string> serial_port_path(const std::string& name);

}  // namespace ts
