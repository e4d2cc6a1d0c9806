// The emulator as a program: started by the test, found through the line it prints, stopped by
// its pid.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "emulator_client.h"
#include "kkt_emulator/fault.h"
#include "kkt_emulator/frame_log.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Runs the emulator as a child process whose standard output comes back through a pipe. stopped_
// records that the child has been waited for; after that its pid may belong to another process and
// must not be signalled again.
class emulator_process {
 public:
  explicit emulator_process(std::vector<std::string> args) {
    int out[2];
    // When the pipe fails, pid_ stays -1 and output_ null: next_line() then gives empty lines and
    // the destructor has nothing to end.
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    // The child puts the pipe in place of its standard output and becomes the program. If execv
    // returns, the child leaves with 127 through _exit, which skips the test program's own exit
    // handlers; the tests expect 0 or 2, so a failed start does not pass.
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      std::string program = KKT_EMULATOR_PATH;
      argv.push_back(program.data());
      // execv wants writable char pointers ended by a null one. They point into args and program,
      // which live until the child is replaced.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent's own write end is closed just before: left open, it would keep the pipe from
    // ever reaching its end, and next_line() would hang after the program had gone.
    output_ = ::fdopen(out[0], "r");
  }

  ~emulator_process() {
    // A test that ended early may leave the program running. It is killed and then waited for, so
    // that neither a process nor a zombie stays behind.
    if (pid_ > 0 && !stopped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) ::fclose(output_);
  }

  // Waits until a line or the end of the output comes. An empty result can mean either an empty
  // line or the end. A line longer than 255 characters comes in pieces over several calls.
  std::string next_line() {
    char buffer[256];
    if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr) return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  // Sends SIGTERM to the pid and waits; the exit status.
  int stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    stopped_ = true;
    // -1 stands for a program ended by a signal instead of by its own exit, so SIGTERM has to be
    // handled by the program for a status of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The exit status once the program ends within `limit`; -2 when it still runs then (it is
  // killed when the object goes).
  int wait_exit_within(std::chrono::milliseconds limit) {
    // Adds up the 20ms sleeps instead of reading a clock, so the real wait can run somewhat past
    // the limit.
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
      int status = 0;
      // With WNOHANG waitpid returns 0 while the child still runs, and its pid once it has ended.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        stopped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -2;
  }
  // Waits without a limit, so it suits programs that are sure to end by themselves;
  // wait_exit_within() is for those that might not.
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    stopped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  bool stopped_ = false;
};

TEST(emulator_process, serves_tcp_with_fault_switches_logs_frames_and_stops_on_sigterm) {
  ts::test::temp_dir dir;
  const std::string log = dir.str() + "/frames.jsonl";
  // Port 0 lets the system pick a free port, which is why the test has to learn it from the line
  // the program prints.
  emulator_process emulator({"--tcp", "0", "--log", log, "--fault", "result_code=621@occupy"});
  const std::string line = emulator.next_line();
  const std::string prefix = "listening 127.0.0.1:";
  // rfind with position 0 looks at the start of the line alone, so this asks whether the line
  // begins with the prefix.
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::stoi(line.substr(prefix.size()));

  ts::test::emulator_client client;
  ASSERT_TRUE(client.connect_tcp(static_cast<std::uint16_t>(port)));
  client.send_package(1, ts::test::occupy_request("1"));
  auto got = client.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->second.occupy().result(), 621);
  // The switch bent only the answer, and only once: the device is occupied.
  client.send_package(2, ts::test::occupy_request("1", false));
  got = client.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->second.unoccupy().result(), 0);

  EXPECT_EQ(emulator.stop(), 0);
  // The line is still there after the exit: what the program wrote stays in the pipe until it is
  // read.
  EXPECT_EQ(emulator.next_line(), "stopped");
  const auto lines = ts::test::read_lines(log);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_NE(lines[1].find("\"dir\":\"in\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"result\":621"), std::string::npos);
}

TEST(emulator_process, prints_the_pty_it_serves) {
  emulator_process emulator({"--pty", "--uid", "7"});
  const std::string line = emulator.next_line();
  ASSERT_EQ(line.rfind("pty /dev/pts/", 0), 0u) << line;
  ts::test::emulator_client client;
  // Cuts off the four characters of "pty " and leaves the path of the device.
  ASSERT_TRUE(client.open_pty(line.substr(4)));
  client.send_package(1, ts::test::occupy_request("7"));
  const auto got = client.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->second.occupy().result(), 0);
  EXPECT_EQ(emulator.stop(), 0);
}

TEST(emulator_process, names_its_ofd_and_its_exchange_channel_in_its_settings) {
  emulator_process emulator({"--tcp", "0", "--ofd", "127.0.0.1:7001", "--ofd-channel", "5"});
  const std::string line = emulator.next_line();
  const std::string prefix = "listening 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  ts::test::emulator_client client;
  ASSERT_TRUE(client.connect_tcp(static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())))));
  client.send_package(1, ts::test::occupy_request("1"));
  ASSERT_TRUE(client.read_response());
  // Each row is a read command and the bytes its result must carry. The host comes back as ASCII
  // text, 31 32 37 being "127"; the port 7001 is 0x1b59 and so comes as 1b 59.
  struct row {
    const char* read;
    const char* value;
  };
  const std::vector<row> rows = {
      {"46 13 00 01 01", "31 32 37 2e 30 2e 30 2e 31"},  // 273, the host
      {"46 13 00 01 02", "1b 59"},                       // 274, the port big-endian
      {"46 13 00 01 04", "05"},                          // 276, through the driver
  };
  // Serves as the task number, while the package takes id + 1 because package 1 was the occupy
  // request. The rows thus run as tasks 1, 2 and 3 in packages 2, 3 and 4.
  std::uint8_t id = 1;
  for (const row& r : rows) {
    SCOPED_TRACE(r.read);
    const std::string task = ts::kkt_emulator::to_hex(ts::kkt_emulator::bytes{id});
    client.send_package(static_cast<std::uint8_t>(id + 1),
                        ts::test::device_cmd_request("1", ts::test::hex_bytes("C1 01 " + task + " 00 00 " + r.read)));
    // Two messages come for each command: first the status a2, then the result, which names the
    // task again before the value.
    auto status = client.read_response();
    ASSERT_TRUE(status);
    EXPECT_EQ(ts::kkt_emulator::to_hex(ts::test::command_of(status->second)), "a2");
    auto result = client.read_response();
    ASSERT_TRUE(result);
    EXPECT_EQ(ts::kkt_emulator::to_hex(ts::test::command_of(result->second)),
              "a6 " + task + " 00 00 " + std::string(r.value));
    ++id;
  }
  EXPECT_EQ(emulator.stop(), 0);
}

// Every fault switch has a line of its own in the usage, its name first and what it does after
// it, and each name listed is one the program takes.
TEST(emulator_process, its_usage_lists_every_fault_switch) {
  emulator_process emulator({"--help"});
  std::vector<std::string> lines;  // the usage has no empty line
  for (std::string line = emulator.next_line(); !line.empty(); line = emulator.next_line()) lines.push_back(line);
  EXPECT_EQ(emulator.wait_exit(), 0);
  int listed = 0;
  // Walks the fault values up from 0 until one has no name, so a switch added at the end of an
  // unbroken enum is covered without a change here.
  for (int value = 0;; ++value) {
    const auto kind = static_cast<ts::kkt_emulator::fault>(value);
    const std::string name = ts::kkt_emulator::fault_name(kind);
    if (name == "?") break;
    ++listed;
    int found = 0;
    for (const std::string& line : lines) {
      const auto at = line.find_first_not_of(' ');
      // The compared text includes the space after the name, so a switch whose name merely begins
      // another one's does not match that line.
      if (at == std::string::npos || line.compare(at, name.size() + 1, name + " ") != 0) continue;
      ++found;
      EXPECT_NE(line.find_first_not_of(' ', at + name.size()), std::string::npos) << "no text for " << name;
    }
    EXPECT_EQ(found, 1) << name;
    // The name has to lead back to the same value, so what the usage prints can be given to
    // --fault.
    EXPECT_EQ(ts::kkt_emulator::fault_from_name(name), kind);
  }
  // Guards the loop itself: had it met a nameless value too early, few names would have been
  // checked and the test would still have passed.
  EXPECT_GT(listed, static_cast<int>(ts::kkt_emulator::fault::command_refuse));
  // The servers of the FN's exchange channels are named by the program's arguments too.
  const auto names = [&lines](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(names("[--server N=HOST:PORT]..."));
  EXPECT_TRUE(names("--server N=HOST:PORT  the server of exchange channel N"));
}

TEST(emulator_process, refuses_unknown_arguments) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--fault", "melt_down"},
                                                                                    {"--fault", "wrong_crc*0x2"},
                                                                                    {"--fault", "slow_answer=x"},
                                                                                    {"--tcp", "70000"},
                                                                                    {"--bogus"},
                                                                                    {"--ofd", "192.168.1.10:7777"},
                                                                                    {"--ofd", "127.0.0.1"},
                                                                                    {"--ofd", "127.0.0.1:0"},
                                                                                    {"--ofd-channel", "256"},
                                                                                    {"--server", "4=127.0.0.1:7001"},
                                                                                    {"--server", "1=127.0.0.1:7001"},
                                                                                    {"--server", "55=127.0.0.1:7001"},
                                                                                    {"--server", "5=192.168.1.10:7001"},
                                                                                    {"--server", "5:127.0.0.1:7001"},
                                                                                    {"--server", "5=127.0.0.1"},
                                                                                    {"--server"}}) {
    emulator_process emulator(args);
    // Status 2 is the program's own refusal; it differs from the 127 of a program that could not
    // be started.
    EXPECT_EQ(emulator.wait_exit(), 2) << args[0];
  }
}

// A tape it cannot write is refused at the start with the usage: a FIFO nobody reads held the
// start before the listener, deaf to the stop signals; a folder, a device or a missing folder
// lost every print. A file it can write is taken.
TEST(emulator_process, refuses_a_tape_it_cannot_write_at_the_start) {
  ts::test::temp_dir dir;
  const std::string fifo = (dir.path() / "tape.fifo").string();
  // The FIFO gets no reader in this test, so opening it for writing in the plain blocking way
  // would wait for ever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& tape :
       {fifo, dir.path().string(), std::string("/dev/full"), (dir.path() / "none" / "tape.txt").string()}) {
    emulator_process emulator({"--tcp", "0", "--tape", tape});
    // The limit matters here: a start stuck on the FIFO gives -2 after about ten seconds and is
    // then killed by the destructor, where wait_exit() would hang the test.
    EXPECT_EQ(emulator.wait_exit_within(10s), 2) << tape;
  }
  // This file does not exist yet but its folder does, unlike the refused path under "none".
  const std::string file = (dir.path() / "tape.txt").string();
  emulator_process emulator({"--tcp", "0", "--tape", file});
  EXPECT_EQ(emulator.next_line().rfind("listening 127.0.0.1:", 0), 0u);
  EXPECT_EQ(emulator.stop(), 0);
}

}  // namespace
