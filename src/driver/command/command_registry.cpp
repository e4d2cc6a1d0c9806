/*
 * Collects the rows of device commands and pseudo-steps into two maps and turns a row's wait class
 * into a duration. The first call of registered_commands() fills the maps through the add()
 * overloads; after that they are only looked up, and find() gives nullptr for a code without a
 * row.
 */
#include "command/command_registry.h"

#include <cstdio>
#include <cstdlib>

#include "command/families/families.h"

namespace ts::driver {

timeouts_base::duration wait_of(wait_class wait, const timeouts_base& timeouts) {
  switch (wait) {
    case wait_class::fiscal_operation:
      return timeouts.fiscal_operation();
    case wait_class::report:
      return timeouts.report();
    case wait_class::picture_transfer:
      return timeouts.picture_transfer();
    case wait_class::begin_read_records:
      return timeouts.begin_read_records();
    case wait_class::init_mgm:
      return timeouts.init_mgm();
    case wait_class::device_command:
      break;
  }
  // Reached by device_command and also by a value outside the enum, so an unknown class gets the
  // plain command's wait.
  return timeouts.device_command();
}

void command_registry::add(command_row row) {
  // A second row for one command is a mistake of a family file, found at the first start.
  if (!commands_.emplace(row.type, row).second) {
    std::fprintf(stderr, "command registry: command %d has two rows\n", static_cast<int>(row.type));
    std::abort();
  }
}

void command_registry::add(pseudo_step_row row) {
  // The code is tested before the insertion, so a step that is no pseudo-step never enters the
  // map.
  if (!is_pseudo_step(row.code) || !pseudo_steps_.emplace(row.code, row).second) {
    std::fprintf(stderr, "command registry: pseudo-step %d is not one, or has two rows\n", step_code(row.code));
    std::abort();
  }
}

const command_row* command_registry::find(command_type type) const {
  const auto it = commands_.find(type);
  return it == commands_.end() ? nullptr : &it->second;
}

const pseudo_step_row* command_registry::find(step code) const {
  const auto it = pseudo_steps_.find(code);
  return it == pseudo_steps_.end() ? nullptr : &it->second;
}

const command_registry& registered_commands() {
  // A local static is initialized once even when threads race here; being const afterwards, it
  // keeps the row pointers from find() valid.
  static const command_registry registry = [] {
    command_registry r;
    add_all_families(r);
    return r;
  }();
  return registry;
}

void queue_nothing(command_engine&, const std::string&) {}

}  // namespace ts::driver
