#pragma once

#include <QString>

#include "common/command_type.h"

namespace ts::driver {

// The upper-case name of a command type ("OPEN_RECEIPT"); "UNKNOWN" for a
// value without a name, the file download 75 among them.
QString command_type_name(command_type type);

}  // namespace ts::driver
