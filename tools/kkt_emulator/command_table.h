#pragma once

// Register commands by their leading command bytes. Each command family registers its handlers
// from a file of its own (commands_*.cpp); a handler receives the whole request (command bytes
// and data) and returns the payload of the asynchronous result: a success answer starts with a
// byte other than 0x55 and a status byte 0x00, an error answer is 55 <error byte> [sub-code].

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "kkt_emulator/register_state.h"

namespace ts::kkt_emulator {

using command_handler = std::function<bytes(device_state& device, const bytes& request)>;

// The register's "not supported" error, answered to every command it does not know.
bytes not_supported_answer();
// A success answer: marker 00, status 00, then the data.
bytes success_answer(const bytes& data = {});

class command_table {
 public:
  command_table();  // with every built-in family

  void add(const bytes& command, command_handler handler);
  // A fixed answer that takes precedence over the handlers, for tests.
  void set_canned(const bytes& command, const bytes& answer);
  void clear_canned();

  // The answer to a request: the canned answer or handler with the longest matching command
  // prefix, else not_supported_answer().
  bytes answer(device_state& device, const bytes& request) const;

 private:
  mutable std::mutex mutex_;
  std::map<bytes, command_handler> handlers_;
  std::map<bytes, bytes> canned_;
};

// What the register tells a driver that opens it, and the password its login takes.
struct register_identity {
  std::uint32_t password = 30;                 // the login's password, up to eight digits
  std::uint8_t ofd_channel = 1;                // setting 276, the OFD exchange channel
  std::string fn_serial = "9999078900012345";  // sixteen characters
  std::uint8_t ffd_version = 4;                // the FFD version code (4 is FFD 1.2)
  // The register's flag that it works by FFD 1.2 whatever the version code says; a driver
  // takes a non-zero flag for FFD 1.2.
  std::uint8_t ffd_1_2_flag = 0;
  // Firmware major.minor.build. From 1.2.40 on the register lays positions out anew; 1.2.39 is
  // the last version of the old layout.
  std::uint8_t firmware_major = 1;
  std::uint8_t firmware_minor = 2;
  std::uint16_t firmware_build = 40;

  static register_identity with_old_firmware_layout() {
    register_identity identity;
    identity.firmware_build = 39;
    return identity;
  }
};

// The built-in command families, one file each.
// The login and the reads of the open handshake (commands_open.cpp); called again with another
// identity, it replaces the handlers.
void add_open_commands(command_table& table, const register_identity& identity = {});
// The end of a file upload.
void add_file_commands(command_table& table);

}  // namespace ts::kkt_emulator
