// The commands a driver sends while it opens a register: the login with its password check and
// the reads of the OFD channel setting, the FN serial number, the FFD versions and the firmware
// version, all answered from the register's identity.
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"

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
  // Setting cell read: 46, table, row (2 bytes big-endian), field. The OFD exchange channel
  // (table 19, row 1, field 4) and the print line (table 2, row 1: field 55 characters per
  // line, field 32 the receipt font) are kept; other cells read as zero.
  table.add({0x46}, [identity](register_model& device, const bytes& request) {
    if (request.size() != 5) return error_answer(invalid_command_format_error);
    auto cell = [&request](std::uint8_t t, std::uint8_t f) {
      return request[1] == t && request[2] == 0x00 && request[3] == 0x01 && request[4] == f;
    };
    std::uint8_t value = 0;
    if (cell(0x13, 0x04)) value = identity.ofd_channel;
    if (cell(0x02, 0x37)) value = device.line.characters_per_line;
    if (cell(0x02, 0x20)) value = device.line.font;
    return success_answer({value});
  });
  // FN serial number: sixteen characters.
  table.add({0xA4, 0x31}, [identity](register_model&, const bytes&) {
    return success_answer(bytes(identity.fn_serial.begin(), identity.fn_serial.end()));
  });
  // FFD versions: a marker, the FFD 1.2 flag, the version code in use and the newest one known.
  table.add({0xA4, 0x3A}, [identity](register_model&, const bytes&) {
    return bytes{0x00, identity.ffd_1_2_flag, identity.ffd_version, identity.ffd_version};
  });
  // Firmware version: major and minor as one BCD byte each, the build as two BCD bytes.
  table.add({0x9D}, [identity](register_model&, const bytes&) {
    return success_answer({bcd_byte(identity.firmware_major), bcd_byte(identity.firmware_minor),
                           bcd_byte(identity.firmware_build / 100), bcd_byte(identity.firmware_build % 100)});
  });
}

}  // namespace ts::kkt_emulator
