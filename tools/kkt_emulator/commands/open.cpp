// The commands a driver sends while it opens a register: the login with its password check and
// the reads of the OFD channel setting (commands/settings.cpp), the FN serial number, the FFD
// versions and the firmware version, answered from the register's identity (the serial number
// from the FN put in); the FFD versions in use (91 36) too, while the FN holds no registration.
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

// Register error bytes.
constexpr std::uint8_t invalid_command_format_error = 0x01;
constexpr std::uint8_t wrong_password_error = 0x8C;

}  // namespace

void add_open_commands(command_table& table, const register_identity& identity) {
  // Login: 56 01 and the password as four BCD bytes.
  table.add({0x56, 0x01}, [identity](register_model& device, const bytes& request) {
    std::uint32_t password = 0;
    if (request.size() != 6 || !bcd_to_number(request, 2, 4, password)) {
      return error_answer(invalid_command_format_error);
    }
    device.password = password;
    device.logged_in = password == identity.password;
    return device.logged_in ? success_answer() : error_answer(wrong_password_error);
  });
  // The settings cells, the OFD exchange channel among them, come from the identity too.
  add_setting_commands(table, identity);
  // FN serial number: sixteen characters, of the FN put in.
  table.add({0xA4, 0x31}, [](register_model& m, const bytes&) {
    return success_answer(bytes(m.fn.serial.begin(), m.fn.serial.end()));
  });
  // FFD versions: a marker, the FFD 1.2 flag, the version code in use and the newest one known.
  table.add({0xA4, 0x3A}, [identity](register_model&, const bytes&) {
    return bytes{0x00, identity.ffd_1_2_flag, identity.ffd_version, identity.ffd_version};
  });
  // 91 36 00 00: the FFD versions of the register, the FN and the one in use, then the highest
  // ones of the register and the FN and the register's lowest. The one in use is the last
  // registration's; a register whose FN holds none works by the version it tells at the open.
  table.add({0x91, 0x36}, [identity](register_model& m, const bytes& request) {
    if (request.size() != 4) return error_answer(register_error::invalid_length);
    const std::uint8_t in_use = m.registrations.ffd().value_or(identity.ffd_version);
    return success_answer({ffd_1_2, m.registrations.fn_max_ffd, in_use, 0x00, 0x00, 0x00, bcd_byte(ffd_1_2),
                           bcd_byte(m.registrations.fn_max_ffd), bcd_byte(2)});
  });
  // Firmware version: major and minor as one BCD byte each, the build as two BCD bytes.
  table.add({0x9D}, [identity](register_model&, const bytes&) {
    return success_answer({bcd_byte(identity.firmware_major), bcd_byte(identity.firmware_minor),
                           bcd_byte(identity.firmware_build / 100), bcd_byte(identity.firmware_build % 100)});
  });
}

}  // namespace ts::kkt_emulator
