// File commands: the register takes the files uploaded through the service link when the
// driver says the upload is over.
#include "kkt_emulator/command_table.h"

namespace ts::kkt_emulator {

void add_file_commands(command_table& table) {
  table.add({0x11}, [](device_state& device, const bytes&) {
    ++device.file_syncs;
    return success_answer();
  });
}

}  // namespace ts::kkt_emulator
