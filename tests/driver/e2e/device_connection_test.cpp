// A register opened and closed through the exported interface only, over TCP and over a
// pseudo-terminal, against the register emulator run as a program of its own. The failures a
// point-of-sale program meets are here too: no register listening, settings that name no
// connection, a connection that drops while open, and a register that stops answering before
// its handle is destroyed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver_calls.h"
#include "fake_servers/fake_server.h"
#include "libkvit.h"
#include "support/loopback.h"
#include "support/run_program.h"
#include "support/secret_forms.h"
#include "support/temp_dir.h"
#include "support/threads.h"

// Runs an emulated register as a child process and works it through libkvit handles, comparing
// what the driver reports with what the emulator wrote in its log. Starting the emulator yields a
// port or a terminal path, which goes into the settings JSON for a handle; the handle is then
// created, given the settings, opened, closed and destroyed in that order. The requests that
// arrived are counted in the emulator's log file, so both sides of the link are checked. The
// fixture keeps one settings folder for the suite and a thread count from before each test,
// against which most tests compare the count after the last destroy.
extern char** environ;

namespace {

using ts::test::error_description;
using ts::test::narrow;
using ts::test::wide;

using clock_type = std::chrono::steady_clock;

using ts::test::thread_count;
using ts::test::thread_count_settled;

using ts::test::refused_port;

// The emulator program, started with the given arguments and ended by its pid.
class emulator_process {
 public:
  // Puts the program's path first and the log option last, then blocks for up to five seconds
  // until the child prints where it can be reached. Nothing is thrown when the child fails to
  // start or prints some other line: the port stays 0 and the path empty, so a test must assert
  // started() before using either.
  explicit emulator_process(std::vector<std::string> args, const std::filesystem::path& log) : log_(log) {
    args.insert(args.begin(), program());
    args.push_back("--log");
    args.push_back(log.string());
    out_ = ts::test::spawn_reading_stdout(std::move(args), &pid_);
    // Without a pipe there is no line to wait for, and the defaults already read as not started.
    if (out_ < 0) return;
    const std::string line = read_line(std::chrono::seconds(5));
    if (line.rfind("listening 127.0.0.1:", 0) == 0) port_ = static_cast<std::uint16_t>(std::stoi(line.substr(20)));
    // Four characters are cut off, so "pty /dev/pts/3" gives "/dev/pts/3".
    if (line.rfind("pty ", 0) == 0) pty_ = line.substr(4);
  }
  // A stopped process does not act on SIGTERM until it is continued, so SIGCONT goes first;
  // otherwise a test that fails between freeze and thaw would hang here in waitpid. After kill_now
  // the pid is -1 and the signals are skipped, which matters because kill with pid -1 addresses
  // every process the user may signal.
  ~emulator_process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    // Closed separately from the process, since kill_now ends the child but leaves this pipe end
    // open.
    if (out_ >= 0) ::close(out_);
  }
  emulator_process(const emulator_process&) = delete;
  emulator_process& operator=(const emulator_process&) = delete;

  // One of the two addresses is enough: a TCP start fills the port and a terminal start fills the
  // path.
  bool started() const { return pid_ > 0 && (port_ != 0 || !pty_.empty()); }
  std::uint16_t port() const { return port_; }
  const std::string& pty() const { return pty_; }
  // Stopped only once the kernel says so: until every thread has taken the signal, one that
  // already runs may still answer a request sent after the kill.
  void freeze() {
    ::kill(pid_, SIGSTOP);
    int status = 0;
    // WUNTRACED makes waitpid return for a child that has stopped; without it the call would wait
    // for the child to exit. A wait interrupted by a signal is repeated, so freeze does not return
    // early on that account.
    while (::waitpid(pid_, &status, WUNTRACED) == -1 && errno == EINTR) {
    }
  }
  void thaw() { ::kill(pid_, SIGCONT); }
  // Ends the program at once, as a register that is switched off.
  void kill_now() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The child has been reaped and its pid may be given to another process, so the destructor
    // must not signal it.
    pid_ = -1;
  }

  // Reads the whole log again at every call, so a count reflects what the emulator had written by
  // that moment. A log that cannot be opened gives an empty list, and so a count of 0.
  std::vector<std::string> frames() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The requests of the driver of that service kind for that uid.
  std::size_t requests(const std::string& kind, const std::string& uid) const {
    std::size_t n = 0;
    // Lines are matched as text, not parsed as JSON, so the three fragments must appear exactly as
    // the emulator writes them, without spaces after the colons. The closing quote after the uid
    // keeps "1" from matching "10". A match adds 1, anything else 0.
    for (const auto& f : frames())
      n += f.find("\"dir\":\"in\"") != std::string::npos && f.find("\"kind\":\"" + kind + "\"") != std::string::npos &&
           f.find("\"uid\":\"" + uid + "\"") != std::string::npos;
    return n;
  }
  // The note is matched by its beginning, as no closing quote follows it: "connection closed" also
  // counts a note that goes on after those words.
  std::size_t events(const std::string& note_head) const {
    std::size_t n = 0;
    for (const auto& f : frames()) n += f.find("\"note\":\"" + note_head) != std::string::npos;
    return n;
  }
  // Polls because the emulator is another process and may write its note after the driver's call
  // has returned. 300 rounds of 10 ms give it about three seconds. With n above 1 it waits for
  // that many notes in the whole log, not for new ones.
  bool wait_for_event(const std::string& note_head, std::size_t n = 1) const {
    for (int i = 0; i < 300; ++i) {
      if (events(note_head) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  static std::string program() { return TS_KKT_EMULATOR; }
  // Takes one byte at a time and returns at the newline without keeping it. When the limit passes
  // or the child closes its output, whatever was gathered so far is returned, possibly an empty
  // string, and the caller's prefix tests sort that out.
  std::string read_line(std::chrono::milliseconds limit) {
    std::string line;
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      pollfd p{out_, POLLIN, 0};
      // The short 50 ms wait lets the loop look at its deadline again even when the child prints
      // nothing. An interrupted poll is retried the same way.
      if (::poll(&p, 1, 50) <= 0) continue;
      char c = 0;
      // A read of 0 bytes means the child closed its output, usually by exiting, so waiting longer
      // would bring nothing.
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // The same path is handed to the child for writing and used by frames() for reading.
  std::filesystem::path log_;
  // Above zero while there is a child to signal and reap; -1 before the start and after kill_now.
  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string pty_;
};

// Port 2 goes with an address and a port number, while pty_settings below uses Port 0 with a
// device path.
std::wstring tcp_settings(std::uint16_t port) {
  return wide(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(port) +
              R"(, "UserPassword": "00000030"})");  // the emulated register's password
}

std::wstring pty_settings(const std::string& path) {
  return wide(R"({"Model": 500, "Port": 0, "ComFile": ")" + path + R"(", "BaudRate": 115200})");
}

// The settings folder is read once per process: one folder for every case, with settings
// that point at a loopback port on which nothing listens.
class device_connection : public ::testing::Test {
 protected:
  // Runs before the first test of the suite, so the variable is set and the file is in place
  // before a handle can be created. Setting it in SetUp would be too late for a folder that is
  // read once.
  static void SetUpTestSuite() {
    config = new ts::test::temp_dir;
    ::setenv("XDG_CONFIG_HOME", config->str().c_str(), 1);
    std::filesystem::create_directories(config->path() / "Lirak");
    // The directory has to exist first, as ofstream does not create one. The temporary stream is
    // closed at the end of the statement, so the file is complete when the driver reads it.
    std::ofstream(config->path() / "Lirak" / "settings.json")
        << R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" << refused_port() << "}";
  }
  static void TearDownTestSuite() {
    delete config;
    config = nullptr;
  }
  // Counted before the test creates a handle. The emulator runs as a separate process, so its
  // threads do not belong to this count.
  void SetUp() override { threads_before = thread_count(); }

  // The log lies in the folder shared by the suite, so it can hold lines written during earlier
  // tests as well.
  static std::string driver_log() {
    return ts::test::read_file(config->path() / "Lirak" / "logs" / "tessel_driver.log");
  }
  std::filesystem::path frame_log(const char* name) const { return folder.path() / name; }

  static ts::test::temp_dir* config;
  // GoogleTest builds a new fixture object for each test, so frame logs of different tests do not
  // mix. An emulator declared in a test body is destroyed before this member.
  ts::test::temp_dir folder;
  int threads_before = 0;
};
ts::test::temp_dir* device_connection::config = nullptr;

// Follows one handle through its whole life and checks after each step both the handle's own state
// and the request the register received.
TEST_F(device_connection, a_register_on_tcp_opens_and_closes_and_the_last_destroy_ends_everything) {
  emulator_process emulator({"--tcp", "0"}, frame_log("tcp.jsonl"));
  ASSERT_TRUE(emulator.started());
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, tcp_settings(emulator.port()).c_str()), 0);
  // Giving the settings does not connect; that is left to libkvit_open.
  EXPECT_EQ(libkvit_is_opened(handle), 0);

  ASSERT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 1);
  EXPECT_EQ(libkvit_error_code(handle), 0);
  EXPECT_EQ(error_description(handle), "Ошибок нет");
  EXPECT_EQ(emulator.requests("occupy", "1"), 1u);

  EXPECT_EQ(libkvit_close(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 0);
  EXPECT_EQ(emulator.requests("unoccupy", "1"), 1u);
  // The request counts above are read at once, but the emulator notices the closed socket in its
  // own time, so this note is waited for.
  EXPECT_TRUE(emulator.wait_for_event("connection closed")) << "closing frees the link";

  libkvit_destroy(&handle);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before);
  EXPECT_FALSE(ts::test::holds_secret_form(driver_log(), "00000030")) << "the password is never logged";
}

TEST_F(device_connection, a_register_on_a_pseudo_terminal_opens_and_closes) {
  emulator_process emulator({"--pty"}, frame_log("pty.jsonl"));
  ASSERT_TRUE(emulator.started());
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, pty_settings(emulator.pty()).c_str()), 0);
  ASSERT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 1);
  EXPECT_EQ(emulator.requests("occupy", "1"), 1u);
  EXPECT_EQ(libkvit_close(handle), 0);
  EXPECT_EQ(emulator.requests("unoccupy", "1"), 1u);
  libkvit_destroy(&handle);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before) << "the port's reading thread has ended";
}

// A refused connection must leave the handle usable: the error is readable, closing a handle that
// did not open succeeds, and no thread remains.
TEST_F(device_connection, no_register_listening_is_a_clean_error_within_seconds) {
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, tcp_settings(refused_port()).c_str()), 0);
  const auto started = clock_type::now();
  EXPECT_EQ(libkvit_open(handle), -1);
  EXPECT_LT(clock_type::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_PORT_NOT_AVAILABLE);
  EXPECT_EQ(error_description(handle), "Порт недоступен");
  EXPECT_EQ(libkvit_is_opened(handle), 0);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before);
}

TEST_F(device_connection, settings_that_name_no_connection_are_refused_with_9_at_once) {
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  // The settings are accepted here although they give neither an address nor a device path; the
  // refusal comes from the open.
  ASSERT_EQ(libkvit_set_settings(handle, LR"({"Model": 500, "Port": 1})"), 0);
  const auto started = clock_type::now();
  EXPECT_EQ(libkvit_open(handle), -1);
  // The tight limit shows that no connection attempt was waited out.
  EXPECT_LT(clock_type::now() - started, std::chrono::milliseconds(500));
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_SETTINGS);
  EXPECT_EQ(error_description(handle), "Некорректные настройки");
  libkvit_destroy(&handle);
}

// A key that chooses the register or its link given in another type is refused with 9 naming
// it, and nothing of the object is taken: with its value dropped the default would stand, and
// 192.168.1.10:5005 can be another till's register.
TEST_F(device_connection, settings_with_a_link_key_of_the_wrong_type_are_refused_whole) {
  // The member is a piece of JSON placed in the settings object, and the key is the name the
  // refusal must give.
  struct mistyped {
    const char* member;
    const char* key;
  };
  // In each row one key has the wrong type and the others are well formed, so the key named in the
  // error can come only from that one.
  const mistyped rows[] = {
      {R"("Port": 2, "IPAddress": "127.0.0.1", "IPPort": "5555")", "IPPort"},
      {R"("Port": 2, "IPAddress": 2130706433, "IPPort": 5555)", "IPAddress"},
      {R"("Port": 0, "ComFile": 7, "BaudRate": 9600)", "ComFile"},
      {R"("Port": 0, "ComFile": "7", "BaudRate": "9600")", "BaudRate"},
  };
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  // Address, port number and channel differ from those in the rows, so a value taken from a
  // refused object would show up when the settings are read back.
  const wchar_t* in_force = LR"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.2", "IPPort": 6123, "OfdChannel": 1})";
  ASSERT_EQ(libkvit_set_settings(handle, in_force), 0);
  // The buffer starts zeroed, so a read that fills in nothing gives an empty string and fails the
  // comparison.
  const auto setting = [handle](const wchar_t* key) {
    wchar_t text[64] = {};
    libkvit_get_single_setting(handle, key, text, 64);
    return narrow(text);
  };
  for (const mistyped& r : rows) {
    SCOPED_TRACE(r.key);
    // The valid OfdChannel 0 stands before the mistyped key. A driver that applied members as it
    // met them would have changed the channel from 1 to 0 by the time it refused.
    const std::string settings = std::string(R"({"Model": 500, "OfdChannel": 0, )") + r.member + "}";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(libkvit_set_settings(handle, wide(settings).c_str()), -1);
    // The refusal is also printed to standard output as two lines, the function's name and the
    // reason, and the match is exact.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("libkvit_set_settings\nsettings has not supported ") + r.key + "\n");
    EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_SETTINGS);
    EXPECT_EQ(error_description(handle), std::string("Некорректные настройки: settings has not supported ") + r.key);
    EXPECT_EQ(setting(L"Port"), "2");
    EXPECT_EQ(setting(L"IPAddress"), "127.0.0.2");
    EXPECT_EQ(setting(L"IPPort"), "6123");
    EXPECT_EQ(setting(L"OfdChannel"), "1") << "no member of the object is taken";
  }
  libkvit_destroy(&handle);
}

// Two registers with uids 1 and 2 sit behind one address. Each handle occupies its own, yet the
// emulator must see a single connection, which has to outlive the first handle.
TEST_F(device_connection, devices_with_the_same_connection_share_one_link_and_the_last_destroy_ends_it) {
  emulator_process emulator({"--tcp", "0", "--uid", "1", "--uid", "2"}, frame_log("shared.jsonl"));
  ASSERT_TRUE(emulator.started());
  libkvit_handle first = nullptr;
  libkvit_handle second = nullptr;
  ASSERT_EQ(libkvit_create(&first), 0);
  ASSERT_EQ(libkvit_create(&second), 0);
  for (libkvit_handle h : {first, second}) {
    ASSERT_EQ(libkvit_set_settings(h, tcp_settings(emulator.port()).c_str()), 0);
    ASSERT_EQ(libkvit_open(h), 0) << libkvit_error_code(h) << " " << error_description(h);
  }
  EXPECT_EQ(emulator.requests("occupy", "1"), 1u);
  EXPECT_EQ(emulator.requests("occupy", "2"), 1u);
  EXPECT_EQ(emulator.events("connection accepted"), 1u) << "one link for both";

  // The first handle is destroyed while still open, so the destroy itself must release its
  // register.
  libkvit_destroy(&first);
  EXPECT_EQ(emulator.requests("unoccupy", "1"), 1u);
  EXPECT_EQ(libkvit_is_opened(second), 1) << "the other device keeps the chain and the link";
  EXPECT_EQ(emulator.events("connection closed"), 0u);
  EXPECT_EQ(libkvit_close(second), 0);
  EXPECT_EQ(emulator.requests("unoccupy", "2"), 1u);
  libkvit_destroy(&second);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before);
}

TEST_F(device_connection, a_connection_that_drops_between_calls_fails_the_next_call_with_241_and_reopens) {
  std::uint16_t port = 0;
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  {
    // The emulator lives in an inner block so that its port can be taken by the second one; the
    // number is kept outside for that.
    emulator_process first({"--tcp", "0"}, frame_log("first.jsonl"));
    ASSERT_TRUE(first.started());
    port = first.port();
    ASSERT_EQ(libkvit_set_settings(handle, tcp_settings(port).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle), 0);
    // SIGKILL gives the emulator no chance to end the session itself; the kernel closes its
    // socket.
    first.kill_now();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the link notices the drop
  // The drop came between calls: the next call to the register hears that the connection was
  // lost, however long after, and the handle reads as closed then, as after a drop in a call.
  EXPECT_EQ(libkvit_is_opened(handle), 1) << "nothing has told the handle yet";
  // Two rounds show that the lost connection is not reported once and then forgotten: the second
  // call, made on a handle that already reads as closed, gives the same code.
  for (int call = 0; call < 2; ++call) {
    const auto started = clock_type::now();
    libkvit_set_param_int(handle, LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
    EXPECT_EQ(libkvit_query_data(handle), -1);
    EXPECT_LT(clock_type::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_CONNECTION_LOST) << error_description(handle);
    EXPECT_EQ(libkvit_is_opened(handle), 0);
  }
  EXPECT_EQ(libkvit_set_service_mode(handle, 1), -1);
  EXPECT_NE(libkvit_error_code(handle), 0);
  EXPECT_FALSE(error_description(handle).empty());

  // Listens on the same port, so the handle can open again without new settings. A log of its own
  // makes the count of occupy requests start from zero.
  emulator_process second({"--tcp", std::to_string(port)}, frame_log("second.jsonl"));
  ASSERT_TRUE(second.started());
  ASSERT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_is_opened(handle), 1);
  EXPECT_EQ(second.requests("occupy", "1"), 1u);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
  EXPECT_EQ(thread_count_settled(threads_before), threads_before);
}

TEST_F(device_connection, a_device_whose_register_stopped_answering_is_destroyed_and_its_port_freed) {
  emulator_process emulator({"--pty"}, frame_log("gone.jsonl"));
  ASSERT_TRUE(emulator.started());
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, pty_settings(emulator.pty()).c_str()), 0);
  ASSERT_EQ(libkvit_open(handle), 0);
  // A stopped program keeps its end of the terminal open, so the driver meets silence and not a
  // dropped link.
  emulator.freeze();
  const auto started = clock_type::now();
  // There is no close before this, so the destroy has to try the release, give up on the silent
  // register and still end within the limit below.
  libkvit_destroy(&handle);
  EXPECT_LT(clock_type::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(thread_count_settled(threads_before), threads_before) << "no link, no driver thread is left";
  // Which of the register's steps fails first depends on when the link gives the register up
  // (a loaded machine reaches the command's wait sooner): one of them is logged.
  const std::string log = driver_log();
  EXPECT_TRUE(log.find("Ошибка закрытия устройства") != std::string::npos ||
              log.find("Ошибка освобождения устройства") != std::string::npos)
      << "the failed release is logged";
  // The emulator must run again before the open below, which needs its answers.
  emulator.thaw();

  // The same port opens again.
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, pty_settings(emulator.pty()).c_str()), 0);
  EXPECT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
}

// The program names the check channel's server and holds a check with its switch, as a till
// meets them: the check begun under the switch stays in progress until it is cancelled, and the
// next code is checked online with the server named, whose answer gives its verdict.
TEST_F(device_connection, the_program_names_its_marking_server_and_holds_a_check_with_its_switch) {
  using namespace std::chrono_literals;
  ts::fake_servers::server_options o;
  o.mode = ts::fake_servers::server_mode::oism;
  o.body = {0x01, 0x00, 0x02};
  ts::fake_servers::fake_server server(o);
  // Started before the emulator because the port it listens on goes into the emulator's arguments.
  ASSERT_TRUE(server.start());
  emulator_process emulator({"--tcp", "0", "--ofd-channel", "5", "--server",
                             "5=127.0.0.1:" + std::to_string(server.port()), "--fault", "marking_never_ready"},
                            frame_log("marking.jsonl"));
  ASSERT_TRUE(emulator.started());
  libkvit_handle handle = nullptr;
  ASSERT_EQ(libkvit_create(&handle), 0);
  ASSERT_EQ(libkvit_set_settings(handle, tcp_settings(emulator.port()).c_str()), 0);
  ASSERT_EQ(libkvit_open(handle), 0) << libkvit_error_code(handle) << " " << error_description(handle);
  const std::string marking_code = "010460406000600021N4N57RTCBUZTQ";
  // Sets all the check's parameters afresh and returns 0 or the driver's error code. The switch is
  // worded in the negative, so to_server true writes 0 and false writes 1.
  const auto begin = [&](bool to_server) {
    libkvit_set_param_str(handle, LIBKVIT_PARAM_MARKING_CODE, wide(marking_code).c_str());
    libkvit_set_param_int(handle, LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_PIECE_SOLD);
    libkvit_set_param_int(handle, LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
    libkvit_set_param_bool(handle, LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, to_server ? 0 : 1);
    return libkvit_begin_marking_code_validation(handle) == 0 ? 0 : libkvit_error_code(handle);
  };
  // The check's readiness after polling a while; -1 when a poll fails.
  const auto ready_after = [&](int polls) {
    // Returns 1 at the first poll that finds the check ready and 0 when the polls run out. At 20
    // ms apart, 25 polls watch for about half a second and 250 allow about five.
    for (int i = 0; i < polls; ++i) {
      if (libkvit_get_marking_code_validation_status(handle) != 0) return -1;
      if (libkvit_get_param_bool(handle, LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) != 0) return 1;
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  };

  ASSERT_EQ(begin(false), 0) << error_description(handle);
  EXPECT_EQ(ready_after(25), 0) << "held by the switch, offline as it is";
  // Ends the held check before the next one begins.
  ASSERT_EQ(libkvit_cancel_marking_code_validation(handle), 0) << error_description(handle);

  ASSERT_EQ(begin(true), 0) << error_description(handle);
  ASSERT_EQ(ready_after(250), 1);
  EXPECT_EQ(libkvit_get_param_bool(handle, LIBKVIT_PARAM_IS_REQUEST_SENT), 1) << "the code went to the server";
  EXPECT_EQ(libkvit_get_param_int(handle, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR), 0);
  EXPECT_EQ(libkvit_get_param_int(handle, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);
  const auto transcripts = server.transcripts();
  // Exactly one exchange also proves that the held check sent the server nothing. The assertion
  // guards the index used next.
  ASSERT_EQ(transcripts.size(), 1u);
  // The code must appear byte for byte in what the server received; std::search returns the end
  // iterator when it does not.
  EXPECT_NE(std::search(transcripts[0].received.begin(), transcripts[0].received.end(), marking_code.begin(),
                        marking_code.end()),
            transcripts[0].received.end());
  EXPECT_EQ(libkvit_decline_marking_code(handle), 0);
  EXPECT_EQ(libkvit_close(handle), 0);
  libkvit_destroy(&handle);
  server.stop();
  EXPECT_EQ(server.take_header_faults(), std::vector<std::string>{});
}

}  // namespace
