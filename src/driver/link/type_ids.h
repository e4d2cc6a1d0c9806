#pragma once

// Message types of the driver's actor system.
//
// The program block starts at 200 and holds the value types and atoms of the device link;
// the driver block 500-503 holds the four enumerations that travel between the device
// objects and the register's actors. The actor library in use takes its type ids at compile
// time only and registers types by name per configuration, so both blocks are registered
// with every actor-system configuration (see add_driver_message_types).

#include <caf/type_id.hpp>

#include "command/command_type.h"
#include "dictionary/error.h"
#include "ofd/ofd_type.h"

CAF_BEGIN_TYPE_ID_BLOCK(ts_driver, 500)
  CAF_ADD_TYPE_ID(ts_driver, (ts::driver::command_type))
  CAF_ADD_TYPE_ID(ts_driver, (ts::driver::error::value))
  CAF_ADD_TYPE_ID(ts_driver, (ts::driver::ofd_type))
  CAF_ADD_TYPE_ID(ts_driver, (ts::driver::ofd_cycle_state))
CAF_END_TYPE_ID_BLOCK(ts_driver)

static_assert(caf::id_block::ts_driver::begin == 500 && caf::id_block::ts_driver::end == 504);
static_assert(caf::type_id<ts::driver::command_type>::value == 500);
static_assert(caf::type_id<ts::driver::error::value>::value == 501);
static_assert(caf::type_id<ts::driver::ofd_type>::value == 502);
static_assert(caf::type_id<ts::driver::ofd_cycle_state>::value == 503);

namespace caf {
class actor_system_config;
}

namespace ts {

// Registers the program's own message types. The driver thread calls it first on every run;
// with this actor library the registration itself happens per configuration.
void init_type_id_block();

// Adds the program block and the driver block to a configuration.
void add_driver_message_types(caf::actor_system_config& config);

}  // namespace ts
