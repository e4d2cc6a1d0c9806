// Reading the FN's records. The commands are not run yet; the row keeps the wait of the
// start of a reading.
#include "command/command_registry.h"
#include "command/families/families.h"

namespace ts::driver {

void add_record_commands(command_registry& registry) {
  registry.add(
      command_row{command_type::BEGIN_READ_RECORDS, wait_class::begin_read_records, nullptr, nullptr, {}, nullptr});
}

}  // namespace ts::driver
