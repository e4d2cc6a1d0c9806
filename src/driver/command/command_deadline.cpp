/*
 * Finds the wait for a command type and shortens it by a margin to get the command's overall
 * deadline.
 */
#include "command/command_deadline.h"

#include <algorithm>

#include "command/command_registry.h"

namespace ts::driver {

timeouts_base::duration device_wait(command_type type, const timeouts_base& timeouts) {
  const command_row* row = registered_commands().find(type);
  return wait_of(row != nullptr ? row->wait : wait_class::device_command, timeouts);
}

timeouts_base::duration command_deadline(command_type type, const timeouts_base& timeouts) {
  const timeouts_base::duration wait = device_wait(type, timeouts);
  // A tenth of the wait, capped at 500: a wait of 3000 leaves 2700, one of 20000 leaves 19500.
  const timeouts_base::duration margin = std::min(timeouts_base::duration(500), wait / 10);
  return wait - margin;
}

}  // namespace ts::driver
