#pragma once

// Enumerations that are part of the message vocabulary by name only: they are registered with
// the actor system, but no message of the driver carries one, so they define no values.

#include <cstdint>

namespace ts::server::protocol {
enum class buffer_task_status : std::uint32_t {};
}

namespace ts::ecr::hardware::eeprom {
enum class eeprom_block_type : std::uint32_t {};
}

namespace ts::server {
enum class command_type : std::uint32_t {};
enum class error_fn : std::uint32_t {};
enum class recipient_type : std::uint32_t {};
}  // namespace ts::server

namespace ts::ecr::fn_core {
enum class fn_command_type : std::uint32_t {};
}

namespace ts::server::ofd {
enum class cycle_state : std::uint32_t {};
}
