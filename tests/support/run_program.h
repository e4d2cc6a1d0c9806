#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace ts::test {

struct program_run {
  bool started = false;
  int status = -1;  // the exit status
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error, when asked to keep it
};

// The environment of this process without the variables named (each "NAME"), with `extra`
// ("NAME=value") after it.
inline std::vector<std::string> environment_without(const std::vector<std::string>& dropped,
                                                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool keep = true;
    for (const std::string& name : dropped) keep = keep && entry.rfind(name + "=", 0) != 0;
    if (keep) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs `argv` (the program first) with `env` in `folder` (empty: this one) and waits for it.
// Its standard error goes to this process's unless `keep_err` keeps it in the run.
inline program_run run_program(std::vector<std::string> argv, std::vector<std::string> env,
                               const std::string& folder = {}, bool keep_err = false) {
  program_run run;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  int err[2] = {-1, -1};
  if (::pipe(out) != 0) return run;
  if (keep_err && ::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (keep_err) {
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
  }
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  run.started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (keep_err) ::close(err[1]);
  // Both pipes are read as they fill: a program that fills one while the other is read waits for ever.
  pollfd pipes[2] = {{out[0], POLLIN, 0}, {keep_err ? err[0] : -1, POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  char buffer[4096];
  while (run.started && (pipes[0].fd >= 0 || pipes[1].fd >= 0)) {
    if (::poll(pipes, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      const ssize_t n = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (n > 0)
        into[i]->append(buffer, static_cast<std::size_t>(n));
      else
        pipes[i].fd = -1;
    }
  }
  ::close(out[0]);
  if (keep_err) ::close(err[0]);
  int status = 0;
  if (run.started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// Starts `argv` (the program first) with this process's environment; its pid goes to `pid`
// (-1 when it did not start), and the answer is the read end of its standard output, or -1.
inline int spawn_reading_stdout(std::vector<std::string> argv, pid_t* pid) {
  *pid = -1;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (::posix_spawn(pid, args[0], &actions, nullptr, args.data(), environ) != 0) *pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  return out[0];
}

// A program left running, as a till is, until the test ends it.
class running_program {
 public:
  // Starts `argv` (the program first) with this process's environment, its standard output
  // read by the test.
  explicit running_program(std::vector<std::string> argv) : out_(spawn_reading_stdout(std::move(argv), &pid_)) {}
  ~running_program() {
    kill();
    if (out_ >= 0) ::close(out_);
  }
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits until its output holds `word`; false when it ends or the wait runs out first.
  bool wait_for_output(const std::string& word, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[1024];
    while (output_.find(word) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::string& output() const { return output_; }
  // Ends it at once, as a till's crash or a kill does: nothing of it runs to an end.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

}  // namespace ts::test
