// The register emulator as a program:
//   kkt_emulator [--tcp PORT | --pty] [--tcp-chunks] [--uid UID]... [--log FILE]
//                [--fault NAME[=PARAM][*COUNT][@KIND][:HEX]]... [--async-delay-ms N]
//                [--password DIGITS] [--old-firmware] [--tape FILE] [--fixed-archive 11|12]
//                [--ofd-channel N] [--ofd HOST:PORT] [--unregistered-fn]
// --ofd-channel sets the register's OFD exchange channel (setting 276; 5 exchanges through the
// driver, 2, the register's own Ethernet, by default); --ofd names its OFD in settings 273 and
// 274, an address of this machine (127.x.x.x) only. With both, every document the FN signs goes
// to that OFD through the driver.
// --password sets the register password its login takes (30 by default); --old-firmware makes
// it report firmware 1.2.39, the last version of the old position layout, instead of 1.2.40.
// --tape appends every printed line to FILE in UTF-8. A fault's :HEX names the leading bytes
// of the register commands a command fault hits (command_drop_before:4A00 ...); --fault
// cover_open and --fault paper_out stand for the printer's cover open and its paper out, in the
// status and in every print refused. --fixed-archive
// gives every device's FN the fixed archive of model/fn_fixture.h, registered for FFD 1.1 or 1.2.
// Every FN starts registered, its registration report its first document; --unregistered-fn
// starts them not yet registered, ready for a first registration.
// It prints "listening 127.0.0.1:PORT" or "pty PATH" on one line, serves until it receives
// SIGTERM or SIGINT, and then prints "stopped".
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/fn_fixture.h"

namespace {

using ts::kkt_emulator::fault_rule;

constexpr const char* usage_text =
    "usage: kkt_emulator [--tcp PORT | --pty] [--tcp-chunks] [--uid UID]... [--log FILE]\n"
    "                    [--fault NAME[=PARAM][*COUNT][@KIND][:HEX]]... [--async-delay-ms N]\n"
    "                    [--password DIGITS] [--old-firmware] [--tape FILE] [--fixed-archive 11|12]\n"
    "                    [--ofd-channel N] [--ofd HOST:PORT] [--unregistered-fn]\n"
    "       a fault fires once, or COUNT times (-1: every time), on every kind of service request or\n"
    "       only on KIND (occupy, unoccupy, device_cmd, get_devices, upload_file, download_file); a\n"
    "       fault's :HEX suffix names the register command it hits\n"
    "       --ofd-channel N  the OFD exchange channel, setting 276 (5: through the driver)\n"
    "       --ofd HOST:PORT  the OFD of settings 273 and 274, on 127.x.x.x\n"
    "       -h, --help  print this text and end\n";

int usage(const std::string& problem) {
  std::cerr << "kkt_emulator: " << problem << "\n" << usage_text;
  return 2;
}

bool parse_int(const std::string& text, long min, long max, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  out = value;
  return true;
}

// The tape's file: a regular file, or none yet in a folder that takes one, opened and written
// to without waiting; `why` says what it is otherwise.
bool tape_writable(const std::string& path, std::string& why) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode) ? "is a folder" : "is no regular file";
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) why = "is no regular file";
  return regular;
}

bool parse_hex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.empty() || text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    long value = 0;
    if (text.find_first_not_of("0123456789abcdefABCDEF", i) < i + 2) return false;
    value = std::strtol(text.substr(i, 2).c_str(), nullptr, 16);
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

// NAME[=PARAM][*COUNT][@KIND][:HEX]
bool parse_fault(std::string text, fault_rule& rule) {
  if (const auto colon = text.find(':'); colon != std::string::npos) {
    if (!parse_hex(text.substr(colon + 1), rule.command)) return false;
    text.erase(colon);
  }
  if (const auto at = text.find('@'); at != std::string::npos) {
    rule.service_kind = text.substr(at + 1);
    text.erase(at);
  }
  if (const auto star = text.find('*'); star != std::string::npos) {
    long count = 0;
    if (!parse_int(text.substr(star + 1), -1, 1000000, count)) return false;
    rule.count = static_cast<int>(count);
    text.erase(star);
  }
  if (const auto eq = text.find('='); eq != std::string::npos) {
    rule.text = text.substr(eq + 1);
    long param = 0;
    if (parse_int(rule.text, -1000000, 1000000, param)) rule.param = static_cast<int>(param);
    text.erase(eq);
  }
  const auto kind = ts::kkt_emulator::fault_from_name(text);
  if (!kind) return false;
  rule.kind = *kind;
  return true;
}

// HOST:PORT of a server on this machine.
bool parse_server(const std::string& text, std::string& host, std::uint16_t& port) {
  const auto colon = text.rfind(':');
  long number = 0;
  if (colon == std::string::npos || !parse_int(text.substr(colon + 1), 1, 65535, number)) return false;
  host = text.substr(0, colon);
  port = static_cast<std::uint16_t>(number);
  return ts::kkt_emulator::loopback_address(host);
}

}  // namespace

int main(int argc, char** argv) {
  ts::kkt_emulator::options options;
  std::vector<fault_rule> rules;
  ts::kkt_emulator::register_identity identity;
  bool uids_given = false;
  std::optional<ts::kkt_emulator::fixed_archive_options> archive;
  std::string ofd_host;
  std::uint16_t ofd_port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    long number = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_text << "       fault switches:\n" << ts::kkt_emulator::fault_listing();
      return 0;
    } else if (arg == "--tcp") {
      if (!value(text) || !parse_int(text, 0, 65535, number)) return usage("--tcp needs a port from 0 to 65535");
      options.transport = ts::kkt_emulator::options::carrier::tcp;
      options.port = static_cast<std::uint16_t>(number);
    } else if (arg == "--pty") {
      options.transport = ts::kkt_emulator::options::carrier::pty;
    } else if (arg == "--tcp-chunks") {
      options.tcp_chunks = true;
    } else if (arg == "--uid") {
      if (!value(text) || text.empty()) return usage("--uid needs a text");
      if (!uids_given) options.uids.clear();
      uids_given = true;
      options.uids.push_back(text);
    } else if (arg == "--log") {
      if (!value(options.log_path)) return usage("--log needs a file");
    } else if (arg == "--async-delay-ms") {
      if (!value(text) || !parse_int(text, 0, 60000, number)) return usage("--async-delay-ms needs 0 to 60000");
      options.async_delay = std::chrono::milliseconds(number);
    } else if (arg == "--fault") {
      fault_rule rule;
      if (!value(text)) return usage("--fault needs a switch");
      if (!parse_fault(text, rule)) return usage("unknown fault switch " + text);
      rules.push_back(rule);
    } else if (arg == "--password") {
      // Decimal digits only: a leading zero is not an octal prefix here.
      if (!value(text) || text.empty() || text.size() > 8 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        return usage("--password needs 1 to 8 decimal digits");
      }
      identity.password = static_cast<std::uint32_t>(std::stoul(text, nullptr, 10));
    } else if (arg == "--tape") {
      if (!value(options.tape_path) || options.tape_path.empty()) return usage("--tape needs a file");
    } else if (arg == "--fixed-archive") {
      if (!value(text) || (text != "11" && text != "12")) return usage("--fixed-archive needs 11 or 12");
      archive.emplace();
      archive->ffd = text == "11" ? ts::kkt_emulator::ffd_1_1 : ts::kkt_emulator::ffd_1_2;
    } else if (arg == "--ofd-channel") {
      if (!value(text) || !parse_int(text, 0, 255, number)) return usage("--ofd-channel needs 0 to 255");
      identity.ofd_channel = static_cast<std::uint8_t>(number);
    } else if (arg == "--ofd") {
      if (!value(text) || !parse_server(text, ofd_host, ofd_port))
        return usage("--ofd needs HOST:PORT, the host an address 127.x.x.x of this machine");
    } else if (arg == "--unregistered-fn") {
      options.fn_registered = false;
    } else if (arg == "--old-firmware") {
      identity.firmware_build = ts::kkt_emulator::register_identity::with_old_firmware_layout().firmware_build;
    } else {
      return usage("unknown argument " + arg);
    }
  }

  // A tape that cannot be written would lose every print, and a FIFO with no reader would hold
  // the start before the listener, deaf to the stop signals: both are refused now.
  if (!options.tape_path.empty()) {
    std::string why;
    if (!tape_writable(options.tape_path, why)) return usage("--tape " + options.tape_path + ": " + why);
  }

  // The signals are taken by sigwait below; the I/O thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ts::kkt_emulator::emulator emulator(options);
  ts::kkt_emulator::add_open_commands(emulator.commands(), identity);
  for (const auto& rule : rules) emulator.faults().add(rule);
  if (archive)
    for (const std::string& uid : options.uids)
      emulator.change_device(uid, [&archive](ts::kkt_emulator::register_model& m) { load_fixed_archive(m, *archive); });
  if (!ofd_host.empty())
    for (const std::string& uid : options.uids)
      emulator.change_device(uid, [&](ts::kkt_emulator::register_model& m) {
        ts::kkt_emulator::name_ofd(m, identity.ofd_channel, ofd_host, ofd_port);
      });
  std::string error;
  if (!emulator.start(&error)) {
    std::cerr << "kkt_emulator: " << error << "\n";
    return 1;
  }
  if (options.transport == ts::kkt_emulator::options::carrier::tcp) {
    std::cout << "listening 127.0.0.1:" << emulator.port() << std::endl;
  } else {
    std::cout << "pty " << emulator.pty_path() << std::endl;
  }
  int received = 0;
  sigwait(&stop_signals, &received);
  emulator.stop();
  std::cout << "stopped" << std::endl;
  return 0;
}
