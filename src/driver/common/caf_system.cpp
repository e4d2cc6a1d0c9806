/*
 * Brings up the actor system on a configuration that loads the network module and registers the
 * message types.
 */
#include "common/caf_system.h"

#include <caf/atom.hpp>
#include <caf/io/middleman.hpp>

#include "common/type_ids.h"

namespace ts {

void init_type_id_block() {}

void add_driver_message_types(caf::actor_system_config& config) {
  add_program_message_types(config);
  config.add_message_types<caf::id_block::ts_driver>();
}

caf_system_config::caf_system_config() {
  set("scheduler.policy", caf::atom("sharing"));
  load<caf::io::middleman>();
  add_driver_message_types(*this);
}

// config_ is declared before system_, so it is complete when the actor system, which keeps a
// reference to it, is built.
caf_system::caf_system() : system_(std::make_unique<caf::actor_system>(config_)) {}

caf_system::~caf_system() {
  // Ending the system waits for every actor; the configuration outlives it.
  system_.reset();
}

std::unique_ptr<caf_system_base> get_caf_system_component() { return std::make_unique<caf_system>(); }

}  // namespace ts
