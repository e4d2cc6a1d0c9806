// File commands: the register takes the files uploaded through the service link when the
// driver says the upload is over.
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"

namespace ts::kkt_emulator {

void add_file_commands(command_table& table) {
  table.add({0x11}, [](register_model& device, const bytes&) {
    ++device.file_syncs;
    return success_answer();
  });
}

}  // namespace ts::kkt_emulator
