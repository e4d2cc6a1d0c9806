/*
 * Keeps a device's state as a log of its commands and rebuilds it by running them again.
 * keep_command() appends one line after each command; take_up_state() picks the device's lines by
 * uid and passes them to the command table in file order, with the clock held at each recorded
 * time.
 */
#include "kkt_emulator/state_file.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace ts::kkt_emulator {

namespace {

// The digits are checked first because std::stoul() alone would take a pair such as "+A" as 10.
bool from_hex(const std::string& text, bytes& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  }
  return true;
}

// One line a command: the uid in hex, the clock's reading before it, its standing time and
// offset after it, and the command in hex ("-" for none), separated by blanks.
std::string compact_hex(const bytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : b) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  // An empty field would vanish between the blanks and the reader would find one too few.
  return text.empty() ? "-" : text;
}

}  // namespace

bool keep_command(const std::string& path, const device_state& device, const register_clock& before,
                  const bytes& command) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  const std::string uid = device.uid;
  out << compact_hex(bytes(uid.begin(), uid.end())) << ' ' << before.now() << ' ' << device.clock.stopped_at << ' '
      << device.clock.offset_s << ' ' << compact_hex(command) << '\n';
  // A write error may show only once the buffer is flushed, so this comes before the stream is
  // tested.
  out.flush();
  return static_cast<bool>(out);
}

bool take_up_state(const std::string& path, device_state& device, const command_table& commands, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  const std::string uid = compact_hex(bytes(device.uid.begin(), device.uid.end()));
  const std::string tape = device.tape.file();
  device.tape.write_to("");  // the paper printed before the restart is not printed again
  bool any = false;
  register_clock last = device.clock;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string owner, command_hex;
    long long now = 0, stopped = 0, offset = 0;
    bytes command;
    // Checked before the owner, so a bad line of another device stops the reading too. The
    // commands of earlier lines stay carried out.
    if (!(fields >> owner >> now >> stopped >> offset >> command_hex) || now <= 0 ||
        (command_hex != "-" && !from_hex(command_hex, command))) {
      if (error != nullptr) *error = path + ":" + std::to_string(number) + ": not a line of a state file";
      device.tape.write_to(tape);
      return false;
    }
    if (owner != uid) continue;
    device.clock.stopped_at = now;
    (void)commands.answer(device, command);
    // Set aside until the loop ends. A line with 1000, 0 and 5 runs its command at 1000, and if it
    // is the last, leaves stopped_at 0 and offset_s 5.
    last.stopped_at = stopped;
    last.offset_s = offset;
    any = true;
  }
  if (any) device.clock = last;
  device.tape.write_to(tape);
  return true;
}

}  // namespace ts::kkt_emulator
