/*
 * Registers the value types of the program block with an actor system configuration by walking
 * their ids at compile time, from the start of the block to the last value type.
 */
#include "common/type_ids.h"

#include <caf/actor_system_config.hpp>

namespace ts {

namespace {

// Must equal the id of ts::server::recipient_type, the last type before the atoms; a value type
// added after it needs this raised.
constexpr caf::type_id_t last_value_type_id = 212;

// Each instance registers one type and calls the next: Id runs from 200 to 212, and the instance
// for 213 does nothing.
template <caf::type_id_t Id>
void add_value_types_from(caf::actor_system_config& config) {
  // Has to be if constexpr: the discarded branch is not instantiated, which ends the recursion. A
  // plain if would go on instantiating past 212.
  if constexpr (Id <= last_value_type_id) {
    config.add_message_type<typename caf::type_by_id<Id>::type>(caf::type_name_by_id<Id>::value);
    add_value_types_from<Id + 1>(config);
  }
}

}  // namespace

void add_program_message_types(caf::actor_system_config& config) {
  add_value_types_from<caf::id_block::ts_program::begin>(config);
}

}  // namespace ts
