// Device commands the driver answers without the register: JSON tasks, driver scripts, error
// texts and the raw send. They queue nothing and end with 0.
#include "command/command_registry.h"
#include "command/families/families.h"

namespace ts::driver {

void add_utility_commands(command_registry& registry) {
  for (const command_type quiet :
       {command_type::SEND_FROM_DEVICE, command_type::VALIDATE_JSON, command_type::PROCESS_JSON,
        command_type::EXEC_DRIVER_SCRIPT, command_type::ERROR_DESCRIPTION, command_type::ERROR_CODE})
    registry.add(command_row{quiet, wait_class::device_command, queue_nothing, nullptr, {}, nullptr});
}

}  // namespace ts::driver
