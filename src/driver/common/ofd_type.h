#pragma once

#include <cstdint>

namespace ts::driver {

// Kind of an order the command actor gives the register's OFD actor.
enum class ofd_type : std::uint32_t {
  start = 0,  // with text (and mode byte at start-up): configure the relay
  enable_channel = 1,
  disable_channel = 2,
  relay_mode = 3,  // answers the relay mode byte
  status = 4,      // answers the status byte
  stop = 6,
  fn_number = 7,
  ffd_version = 8,
};

// States of the OFD exchange cycle; registered with the actor system, carried by no message.
enum class ofd_cycle_state : std::uint32_t {
  idle = 0,
  connecting = 1,
  sending = 2,
  receiving = 3,
  closing = 4,
};

}  // namespace ts::driver
