// The fake servers of the register's FN as a program:
//   fake_fn_server --mode ofd|oism|okp|remote [--port PORT] [--fn NUMBER] [--body-size N]
//                  [--body-hex HEX] [--fault NAME [--fault-connection N]] [--pause-ms N]
//                  [--transcripts DIR]
// It listens on 127.0.0.1 only, prints "listening 127.0.0.1:PORT" on one line, serves until it
// receives SIGTERM or SIGINT, and then prints the fiscal documents it took as an OFD
// ("documents taken: 1 2 3", a repeat marked "(again)") and "stopped". --fault-connection
// has the fault hit only that connection, counted from 1. A container whose header was wrong is
// printed as "header fault: ..." on the error output, and the exit status is then 1.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "fake_servers/fake_server.h"

namespace {

constexpr const char* usage_text =
    "usage: fake_fn_server --mode ofd|oism|okp|remote [--port PORT] [--fn NUMBER] [--body-size N]\n"
    "                      [--body-hex HEX] [--fault NAME [--fault-connection N]] [--pause-ms N]\n"
    "                      [--transcripts DIR]\n"
    "       --fault-connection N  the fault hits only the N-th connection (from 1)\n"
    "       -h, --help  print this text and end\n";

int usage(const std::string& problem) {
  std::cerr << "fake_fn_server: " << problem << "\n" << usage_text;
  return 2;
}

bool parse_number(const std::string& text, unsigned long max, unsigned long& out) {
  char* end = nullptr;
  out = std::strtoul(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && out <= max;
}

bool parse_hex(const std::string& text, ts::fake_servers::bytes& out) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ts::fake_servers::server_options options;
  bool mode_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    }
    // Every option takes a value.
    std::string value;
    const auto take = [&] {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    unsigned long number = 0;
    if (arg == "--mode") {
      if (!take()) return usage("missing value of " + arg);
      const auto mode = ts::fake_servers::mode_from_name(value);
      if (!mode) return usage("unknown mode " + value);
      options.mode = *mode;
      mode_given = true;
    } else if (arg == "--fault") {
      if (!take()) return usage("missing value of " + arg);
      const auto fault = ts::fake_servers::fault_from_name(value);
      if (!fault) return usage("unknown fault " + value);
      options.fault = *fault;
    } else if (arg == "--fault-connection") {
      if (!take() || !parse_number(value, 1000000, number) || number == 0) return usage("bad connection " + value);
      options.fault_connection = static_cast<int>(number);
    } else if (arg == "--port") {
      if (!take() || !parse_number(value, 65535, number)) return usage("bad port " + value);
      options.port = static_cast<std::uint16_t>(number);
    } else if (arg == "--fn") {
      if (!take() || value.size() != 16) return usage("the FN number has 16 characters");
      options.fn_number = value;
    } else if (arg == "--body-size") {
      if (!take() || !parse_number(value, 65535, number)) return usage("bad body size " + value);
      options.body_size = number;
    } else if (arg == "--body-hex") {
      if (!take() || !parse_hex(value, options.body)) return usage("bad body " + value);
    } else if (arg == "--pause-ms") {
      if (!take() || !parse_number(value, 60000, number)) return usage("bad pause " + value);
      options.pause = std::chrono::milliseconds(number);
    } else if (arg == "--transcripts") {
      if (!take()) return usage("missing value of " + arg);
      options.transcript_dir = value;
    } else {
      return usage("unknown argument " + arg);
    }
  }
  if (!mode_given) return usage("--mode is required");

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server thread inherits the mask

  ts::fake_servers::fake_server server(options);
  std::string why;
  if (!server.start(&why)) {
    std::cerr << "fake_fn_server: " << why << "\n";
    return 1;
  }
  std::cout << "listening 127.0.0.1:" << server.port() << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  if (options.mode == ts::fake_servers::server_mode::ofd) {
    std::cout << "documents taken:";
    for (const auto& d : server.documents()) std::cout << ' ' << d.number << (d.repeat ? " (again)" : "");
    std::cout << std::endl;
  }
  std::cout << "stopped" << std::endl;
  const std::vector<std::string> faults = server.take_header_faults();
  for (const std::string& fault : faults) std::cerr << "header fault: " << fault << "\n";
  return faults.empty() ? 0 : 1;
}
