#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::test {

// A pseudo-terminal pair: the link opens the slave by its path, the test plays the register on
// the master.
class pty_pair {
 public:
  pty_pair() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    slave_path_ = name;
    // Kept open so that the slave side does not hang up between the link's opens.
    slave_ = slave;
  }
  ~pty_pair() {
    close_master();
    if (slave_ >= 0) ::close(slave_);
  }
  pty_pair(const pty_pair&) = delete;
  pty_pair& operator=(const pty_pair&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slave_path() const { return slave_path_; }

  void write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads what arrives until `count` bytes have come or `limit` has passed.
  std::vector<std::uint8_t> read(std::size_t count, std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }

  // Waits until the slave side has nothing left unread. Bytes still on their way from the master
  // are not counted, so this narrows the window for a slow reader rather than closing it.
  bool wait_until_taken(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int pending = 0;
      if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &pending) != 0) return false;
      if (pending == 0) return true;
      ::usleep(10000);
    }
    return false;
  }

  // The register's side ends the link's input as a terminal in line mode ends a file: the link's
  // next read fails with the end of its input, while what the link writes still gets through.
  void end_input() {
    termios line{};
    ::tcgetattr(slave_, &line);
    line.c_lflag |= ICANON;
    line.c_cc[VEOF] = 0x04;
    ::tcsetattr(slave_, TCSANOW, &line);
    write({0x04});
  }

  // The line settings of the port, as the link left them.
  termios line_settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  // Puts other line settings on the port, for the link to replace: another speed, 7 data bits,
  // odd parity, two stop bits. A pty keeps 8 data bits and no parity bit of its own whatever it
  // is told, so a parity shows in what it does keep: the odd flag, and parity errors not ignored.
  void set_other_line(speed_t speed) {
    termios t = line_settings();
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | PARODD | CSTOPB;
    t.c_iflag &= ~IGNPAR;
    ::tcsetattr(slave_, TCSANOW, &t);
  }

  // The register goes away: the link's next read fails.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // The link's own descriptor is the only one left on the slave side.
  void release_slave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace ts::test
