#pragma once

// The bundled register emulator as a child process of a host program: started on a free
// loopback port with a tape file, stopped when the object goes.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace ts::demo {

class emulator_process {
 public:
  emulator_process() = default;
  emulator_process(const emulator_process&) = delete;
  emulator_process& operator=(const emulator_process&) = delete;

  // Starts `program` on 127.0.0.1 with a port of its choosing and waits up to 10 s for the
  // line "listening 127.0.0.1:PORT" it prints once it accepts connections.
  bool start(const std::string& program) {
    char tape_template[] = "/tmp/kvit_tape.XXXXXX";
    const int tape_fd = ::mkstemp(tape_template);
    if (tape_fd < 0) return false;
    ::close(tape_fd);
    tape_ = tape_template;
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{
        const_cast<char*>(program.c_str()), const_cast<char*>("--tcp"),       const_cast<char*>("0"),
        const_cast<char*>("--tape"),        const_cast<char*>(tape_.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(out[0]);
      return false;
    }
    std::string line;
    for (int waited = 0; waited < 100 && line.find('\n') == std::string::npos; ++waited) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(out[0], &c, 1) != 1) break;
      line += c;
    }
    ::close(out[0]);
    const auto at = line.find("listening 127.0.0.1:");
    if (at == std::string::npos) return false;
    port_ = std::atoi(line.c_str() + at + 20);
    return port_ > 0;
  }

  int port() const { return port_; }

  // What the register printed so far, one line an entry.
  std::vector<std::string> tape() const {
    std::vector<std::string> lines;
    std::ifstream in(tape_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ~emulator_process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!tape_.empty()) std::remove(tape_.c_str());
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string tape_;
};

}  // namespace ts::demo
