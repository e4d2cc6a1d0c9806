#include "common/stdout_line.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ts {

namespace {

std::mutex& stdout_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<std::uint64_t> dropped{0};
std::atomic<bool> blocked{false};

// Whether standard output takes a write now: a pipe with a free page, a terminal with room,
// any file. A reader that has gone takes nothing (and no SIGPIPE is raised).
bool writable_now() {
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  return (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

void write_line(const char* text, std::size_t size) {
  std::lock_guard<std::mutex> lock(stdout_mutex());
  if (!writable_now()) {
    ++dropped;
    blocked = true;
    return;
  }
  std::fwrite(text, 1, size, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  blocked = false;
}

}  // namespace

void stdout_line(const std::string& text) { write_line(text.data(), text.size()); }

void stdout_line(const char* text) { write_line(text, std::strlen(text)); }

std::uint64_t stdout_lines_dropped() { return dropped; }

bool stdout_blocked() { return blocked; }

}  // namespace ts
