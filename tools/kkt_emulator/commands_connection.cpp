// The commands a driver sends while it opens a register: the login, the read of the OFD
// channel setting, the FN serial number, the FFD versions and the firmware version.
#include "kkt_emulator/command_table.h"

namespace ts::kkt_emulator {

namespace {

// Packed BCD, most significant digit first, into a number; false for a nibble above 9 or too few bytes.
bool bcd_to_number(const bytes& digits, std::size_t from, std::size_t count, std::uint32_t& out) {
  if (digits.size() < from + count) return false;
  std::uint32_t value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const unsigned high = digits[i] >> 4;
    const unsigned low = digits[i] & 0x0F;
    if (high > 9 || low > 9) return false;
    value = value * 100 + high * 10 + low;
  }
  out = value;
  return true;
}

constexpr std::uint8_t invalid_command_format_error = 0x01;

bytes error_answer(std::uint8_t error_byte) { return {0x55, error_byte}; }

}  // namespace

void add_connection_commands(command_table& table) {
  // Login: 56 01 and the password as four BCD bytes.
  table.add({0x56, 0x01}, [](device_state& device, const bytes& request) {
    std::uint32_t password = 0;
    if (!bcd_to_number(request, 2, 4, password)) return error_answer(invalid_command_format_error);
    device.password = password;
    device.logged_in = true;
    return success_answer();
  });
  // Setting cell read: 46, table, row (2 bytes big-endian), field. Only the OFD exchange
  // channel (table 19, row 1, field 4) is kept; other cells read as zero.
  table.add({0x46}, [](device_state&, const bytes& request) {
    if (request.size() != 5) return error_answer(invalid_command_format_error);
    const bool ofd_channel = request[1] == 0x13 && request[2] == 0x00 && request[3] == 0x01 && request[4] == 0x04;
    return success_answer({static_cast<std::uint8_t>(ofd_channel ? 0x01 : 0x00)});
  });
  // FN serial number: sixteen digits.
  table.add({0xA4, 0x31}, [](device_state&, const bytes&) {
    const std::string serial = "9999078900012345";
    return success_answer(bytes(serial.begin(), serial.end()));
  });
  // FFD versions: answer[1] zero, answer[2] the version code (4 is FFD 1.2).
  table.add({0xA4, 0x3A}, [](device_state&, const bytes&) { return success_answer({0x04, 0x04}); });
  // Firmware version: major and minor as one BCD byte each, the build as two BCD bytes.
  table.add({0x9D}, [](device_state&, const bytes&) { return success_answer({0x01, 0x02, 0x00, 0x40}); });
}

}  // namespace ts::kkt_emulator
