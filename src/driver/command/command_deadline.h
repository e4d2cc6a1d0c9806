#pragma once

#include "common/command_type.h"
#include "common/timeouts.h"

namespace ts::driver {

// How long one device command may run in the command actor, all its requests and polls
// together: the device's own wait for that command type, less a margin, so that the device
// hears the command actor's 241 before its own wait runs out.
timeouts_base::duration command_deadline(command_type type, const timeouts_base& timeouts);

// The device's wait for a command type (the time-out its operation sends the command with):
// the wait of its registry row, the device command wait for a type without one.
timeouts_base::duration device_wait(command_type type, const timeouts_base& timeouts);

}  // namespace ts::driver
