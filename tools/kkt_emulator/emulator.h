#pragma once

// A cash register of our own for tests: it listens on 127.0.0.1 (or on a pseudo-terminal),
// decodes the driver's frames, answers them as the register's service and buffered-task
// layers do, and records every frame. Fault switches make it misbehave on purpose.
//
// One I/O thread serves the link; every public operation is thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/fault.h"
#include "kkt_emulator/frame_log.h"
#include "kkt_emulator/model/register_state.h"
#include "kkt_emulator/service_layer.h"

namespace ts::kkt_emulator {

struct options {
  enum class carrier { tcp, pty };
  carrier transport = carrier::tcp;
  std::uint16_t port = 0;                    // TCP: 0 takes a free port
  bool tcp_chunks = false;                   // TCP: frames in 4-byte length chunks
  std::vector<std::string> uids{"1"};        // the devices the service knows
  std::string log_path;                      // JSON lines of the frame log; empty: none
  std::chrono::milliseconds async_delay{2};  // from a status answer to the result
  std::size_t download_chunk = 4096;
  std::string tape_path;  // every device's printed lines are appended here in UTF-8; empty: none
  // Every device's FN starts registered (its registration report its first document), as an
  // FN in fiscal mode is; false: not yet registered, ready for a first registration.
  bool fn_registered = true;
  // pty: the register's answers go out no faster than the line's speed (the speed and frame
  // bits the driver set on it), as on a real serial line; false: as fast as the pty takes them.
  bool paced_line = false;
  // Every device's register commands are appended here, and those already here are carried out
  // again at start (state_file.h): a register switched off and on keeps its FN, shift and
  // receipt. Empty: the state lives as long as the emulator.
  std::string state_path;
};

class emulator {
 public:
  explicit emulator(options opts = {});
  ~emulator();
  emulator(const emulator&) = delete;
  emulator& operator=(const emulator&) = delete;

  // Opens the listener or the pseudo-terminal and starts serving; false with a reason when
  // that fails.
  bool start(std::string* error = nullptr);
  void stop();

  std::uint16_t port() const;    // TCP: the port listened on
  std::string pty_path() const;  // pty: the slave's path for the driver

  fault_plan& faults() { return faults_; }
  command_table& commands() { return commands_; }

  // A copy of one device's state; a default state for an unknown uid.
  device_state device(const std::string& uid) const;
  // Changes a device's register state in place (its clock, shift, line settings ...), under
  // the emulator's lock; false for an unknown uid.
  bool change_device(const std::string& uid, const std::function<void(register_model&)>& change);
  void set_download_file(const std::string& uid, const std::string& content);

  // Sends an unsolicited device message (frame id 0xF0) on the connection the uid last used.
  bool send_unsolicited(const std::string& uid, const bytes& command);
  // Completes the armed end-of-transfer slot with an exchange record.
  bool complete_end_of_transfer(const std::string& uid, const bytes& record);
  // Works on a device's FN exchange (its outbox, servers, exchanges, checks and remote relay);
  // a record it leaves waiting goes out at once when the driver's slot is armed. False for an
  // unknown uid.
  bool with_exchange(const std::string& uid, const std::function<void(exchange_state&, fault_plan&)>& fn);
  // Closes every connection (on a pty: the master, so the driver's reads fail).
  void drop_connections();
  // The register restarts behind a link that stays up (power-cycled, the host's port kept open):
  // it forgets its occupation and service mode; what its FN holds stays. False for an unknown uid.
  bool restart(const std::string& uid);

  std::vector<frame_record> frames() const;
  void clear_frames();
  // Waits until the frame log satisfies the predicate; false on time-out.
  bool wait_for(const std::function<bool(const std::vector<frame_record>&)>& predicate,
                std::chrono::milliseconds timeout) const;

  int connections_accepted() const;
  int open_connections() const;

 private:
  struct connection;
  struct scheduled_write;
  using clock = std::chrono::steady_clock;

  void run();
  void accept_connections();
  void read_from(connection& c);
  void close_connection(int id, const std::string& why);
  void on_frame(connection& c, std::uint8_t id, const std::string& payload);
  void queue_reply(connection& c, const service_reply& reply, clock::duration first_delay);
  // Queues the package to go out on the loop's next turn, after what is already due.
  void schedule_now(int connection_id, outgoing_package package);
  void write_package(int connection_id, const outgoing_package& package);
  void write_wire(connection& c, const bytes& wire, bool split);
  void flush(connection& c, bool wait);
  // How long one byte takes on the paced line at its present speed; zero when not paced.
  clock::duration byte_time() const;
  // Until when a connection's line is still carrying bytes already written; now or earlier
  // when more may be written.
  clock::time_point line_free_at(const connection& c) const;
  void log(frame_record record);
  void wake();
  connection* find_connection(int id);
  int connection_for(const std::string& uid) const;

  const options options_;
  fault_plan faults_;
  command_table commands_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  service_layer service_;
  std::map<int, std::unique_ptr<connection>> connections_;
  std::multimap<clock::time_point, scheduled_write> schedule_;
  // The connection each register was last asked over (unsolicited messages go there), and the
  // one that holds its occupation: only a granted occupation is held, so a connection whose
  // occupation was refused frees nothing when it closes.
  std::map<std::string, int> uid_connection_;
  std::map<std::string, int> occupier_;
  std::vector<frame_record> frames_;
  std::ofstream log_file_;
  std::uint64_t next_seq_ = 1;
  int next_connection_ = 1;
  int accepted_ = 0;
  bool state_taken_up_ = false;  // the state file's commands carried out, once
  clock::time_point started_at_;

  int listener_ = -1;
  int pty_master_ = -1;
  int pty_slave_ = -1;  // kept open so the master never sees a hang-up between driver sessions
  std::string pty_path_;
  std::uint16_t port_ = 0;
  int wake_pipe_[2] = {-1, -1};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ts::kkt_emulator
