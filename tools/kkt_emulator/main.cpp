// The register emulator as a program:
//   kkt_emulator [--tcp PORT | --pty] [--tcp-chunks] [--uid UID]... [--log FILE]
//                [--fault NAME[=PARAM][*COUNT][#NTH][@KIND][>AFTER][:HEX]]... [--async-delay-ms N]
//                [--password DIGITS] [--old-firmware] [--tape FILE] [--fixed-archive 11|12]
//                [--ofd-channel N] [--ofd HOST:PORT] [--server N=HOST:PORT]... [--unregistered-fn]
//                [--state FILE] [--fn-valid-until YYYY-MM-DD] [--fn-free-documents N]
// --server names the server of the FN's exchange channel N through the driver: 2 the marking
// server (notices), 3 the key server, 5 the marking-code check, 7 the remote server, on 127.x.x.x.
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
// starts them not yet registered, ready for a first registration. --state keeps every
// device's state in FILE (state_file.h): started again on the same FILE, the register has its
// FN, shift, receipt and settings as they were.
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
#include <ctime>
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
    "                    [--fault NAME[=PARAM][*COUNT][#NTH][@KIND][>AFTER][:HEX]]... [--async-delay-ms N]\n"
    "                    [--password DIGITS] [--old-firmware] [--tape FILE] [--fixed-archive 11|12]\n"
    "                    [--ofd-channel N] [--ofd HOST:PORT] [--server N=HOST:PORT]... [--unregistered-fn]\n"
    "                    [--state FILE] [--fn-valid-until YYYY-MM-DD] [--fn-free-documents N]\n"
    "       a fault fires once, or COUNT times (-1: every time), on every kind of service request or\n"
    "       only on KIND (occupy, unoccupy, device_cmd, get_devices, upload_file, download_file, ...);\n"
    "       a fault's :HEX suffix names the register command it hits; #NTH lets the first NTH-1\n"
    "       matches pass and fires from the NTH on; >AFTER keeps a command fault asleep until the\n"
    "       register carried out a command starting with the bytes AFTER (its matches counted from\n"
    "       then); COUNT and NTH are decimal, PARAM decimal or a byte in 0x hex\n"
    "       --ofd-channel N  the OFD exchange channel, setting 276 (5: through the driver)\n"
    "       --ofd HOST:PORT  the OFD of settings 273 and 274, on 127.x.x.x\n"
    "       --server N=HOST:PORT  the server of exchange channel N, on 127.x.x.x: 2 the marking\n"
    "                        server, 3 the key server, 5 the marking-code check, 7 the remote server\n"
    "       --fn-valid-until YYYY-MM-DD  the FN's validity date (2027-12-15): from it on the FN\n"
    "                     signs nothing, and its warnings say so 30 days before\n"
    "       --fn-free-documents N  the documents the FN's archive has room for (245000; under\n"
    "                     2450 the archive warns that it is nearly full, at 0 it signs nothing)\n"
    "       --state FILE  keep every device's state (its FN's archive and counters, the shift,\n"
    "                     the receipt, the settings) in FILE, as each command changes it, and take\n"
    "                     it up from FILE at start: a register switched off and on\n"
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

// YYYY-MM-DD, midnight UTC, as seconds since 1970.
bool parse_date(const std::string& text, std::int64_t& seconds) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || text.size() != 10) return false;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  const std::time_t t = timegm(&parts);
  std::tm back{};
  gmtime_r(&t, &back);
  if (year < 1970 || back.tm_year != parts.tm_year || back.tm_mon != month - 1 || back.tm_mday != day) return false;
  seconds = static_cast<std::int64_t>(t);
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

// N=HOST:PORT of --server: a channel the FN exchanges on through the driver, and its server.
struct named_server {
  std::uint8_t channel = 0;
  std::string host;
  std::uint16_t port = 0;
};

bool parse_named_server(const std::string& text, named_server& out) {
  const auto eq = text.find('=');
  if (eq != 1) return false;
  const char channel = text[0];
  if (channel != '2' && channel != '3' && channel != '5' && channel != '7') return false;
  out.channel = static_cast<std::uint8_t>(channel - '0');
  return parse_server(text.substr(eq + 1), out.host, out.port);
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
  std::vector<named_server> servers;
  std::optional<std::int64_t> valid_until;
  std::optional<std::uint32_t> free_documents;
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
      std::string why;
      if (!ts::kkt_emulator::parse_fault(text, rule, why)) return usage("unknown fault switch " + text + ": " + why);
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
    } else if (arg == "--server") {
      named_server server;
      if (!value(text) || !parse_named_server(text, server))
        return usage("--server needs N=HOST:PORT, N one of 2, 3, 5, 7, the host an address 127.x.x.x of this machine");
      servers.push_back(server);
    } else if (arg == "--fn-valid-until") {
      std::int64_t date = 0;
      if (!value(text) || !parse_date(text, date)) return usage("--fn-valid-until needs a date YYYY-MM-DD");
      valid_until = date;
    } else if (arg == "--fn-free-documents") {
      if (!value(text) || !parse_int(text, 0, 245000, number)) return usage("--fn-free-documents needs 0 to 245000");
      free_documents = static_cast<std::uint32_t>(number);
    } else if (arg == "--state") {
      if (!value(options.state_path) || options.state_path.empty()) return usage("--state needs a file");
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
  for (const std::string& uid : options.uids)
    emulator.change_device(uid, [&](ts::kkt_emulator::register_model& m) {
      if (valid_until) m.fn_state.valid_until = *valid_until;
      if (free_documents) m.fn_state.free_documents = *free_documents;
    });
  if (!ofd_host.empty())
    for (const std::string& uid : options.uids)
      emulator.change_device(uid, [&](ts::kkt_emulator::register_model& m) {
        ts::kkt_emulator::name_ofd(m, identity.ofd_channel, ofd_host, ofd_port);
      });
  for (const named_server& server : servers)
    for (const std::string& uid : options.uids)
      emulator.change_device(uid, [&server](ts::kkt_emulator::register_model& m) {
        ts::kkt_emulator::set_exchange_server(m.exchange, server.channel, server.host, server.port);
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
