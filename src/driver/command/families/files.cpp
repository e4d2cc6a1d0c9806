// File transfer to the register: the synchronisation that ends an upload.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"

namespace ts::driver {

namespace {

// Ends a file upload: the register takes the pieces it received.
void queue_sync_file(command_engine& e, const std::string&) { e.queue(step::file_sync); }

}  // namespace

void add_file_commands(command_registry& registry) {
  registry.add(command_row{command_type::SYNC_FILE, wait_class::device_command, queue_sync_file, nullptr, {}, nullptr});
}

}  // namespace ts::driver
