#pragma once

// The register's command families, one file each, and the one list of them.

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/register_identity.h"

namespace ts::kkt_emulator {

// The login and the reads of the open handshake (commands/open.cpp); called again with another
// identity, it replaces the handlers.
void add_open_commands(command_table& table, const register_identity& identity = {});
// The end of a file upload.
void add_file_commands(command_table& table);

inline void add_all_families(command_table& table) {
  add_open_commands(table);
  add_file_commands(table);
}

}  // namespace ts::kkt_emulator
