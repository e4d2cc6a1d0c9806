#pragma once

// A fake server of the register's FN for tests: the OFD, the marking server (OISM), the key
// server (OKP) or a remote server, listening on 127.0.0.1 only. The first three read until a
// complete container, check every field of its header (signature, versions, FN number, length,
// flags, trailer) and answer one container of the same kind and FN number; the remote server
// echoes. The OFD answers a container that carries a fiscal document with its ticket for that
// document and keeps the documents it took; one it took before is answered with its ticket again
// and counted once, as an OFD does. A header with a wrong field, a body longer than its length, or a connection that
// ends before the body its length announces is a header fault: the connection is closed with the fault named, and the
// fault is kept for the test to find. Fault modes make it misbehave on purpose. Every connection keeps a transcript
// (bytes both ways with their times, how it ended), also written as JSON lines when a folder is given.
//
// One thread serves the listener and every connection; every public operation is thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/container.h"

namespace ts::fake_servers {

enum class server_mode { ofd, oism, okp, remote };

enum class server_fault {
  none,
  split,                 // the answer in several writes, a pause apart
  one_byte_short,        // the answer without its last byte
  wrong_fn,              // the answer names another FN number
  two_containers,        // the answer twice, back to back
  close_without_answer,  // the connection closed once the container is complete
  never_answer,          // accepted and read, never answered
  oversize_body,         // the answer's body longer than 15,810 bytes
  remote_close,          // remote: the connection closed after the first echo
  drop_mid_container,    // the connection reset once the header and 10 bytes of its body have come
};

std::optional<server_mode> mode_from_name(const std::string& name);
std::optional<server_fault> fault_from_name(const std::string& name);
const char* mode_name(server_mode mode);
const char* fault_name(server_fault fault);

struct server_options {
  server_mode mode = server_mode::ofd;
  server_fault fault = server_fault::none;
  std::uint16_t port = 0;  // 0 takes a free port
  std::string fn_number = "9999078900012345";
  std::uint16_t ofd_version_p = ofd_version_p_ffd_1_2;
  std::size_t body_size = 94;  // the answer's body (124 bytes with the header)
  bytes body;                  // when not empty: the answer's body as given
  int fault_connection = 0;    // the fault hits only this connection (1 the first); 0: every one
  std::chrono::milliseconds pause{300};
  int split_pieces = 3;
  std::string transcript_dir;  // JSON lines per connection; empty: in memory only
};

// The answer's body of a fake OFD with an oversize body: 255 blocks of 62 bytes and one more.
inline constexpr std::size_t oversize_body_size = 15811;

// The bytes of a container drop_mid_container lets in before it resets the connection.
inline constexpr std::size_t drop_mid_container_after = container_header_size + 10;

// A fiscal document the OFD took, in the order of the containers that carried it.
struct taken_document {
  std::uint32_t number = 0;
  std::uint16_t form = 0;
  int connection = 0;
  bool repeat = false;  // taken before: answered with its ticket again
};

struct transcript_line {
  double time_ms = 0;     // since the server started
  std::string direction;  // "in", "out" or "event"
  bytes data;
  std::string note;
};

struct connection_transcript {
  int id = 0;
  std::vector<transcript_line> lines;
  bytes received;
  bytes sent;
  bool open = true;
  std::string ended;  // how it ended: "closed by the peer", "closed by the server: ..."
};

class fake_server {
 public:
  explicit fake_server(server_options options);
  ~fake_server();
  fake_server(const fake_server&) = delete;
  fake_server& operator=(const fake_server&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;
  const server_options& options() const { return options_; }

  // The answer a correct server gives to a container of the register.
  bytes answer() const;

  std::vector<connection_transcript> transcripts() const;
  // The documents the OFD took, repeats included.
  std::vector<taken_document> documents() const;
  // The header faults seen so far, each "connection N: " and what was wrong; the call forgets
  // them.
  std::vector<std::string> take_header_faults();
  // Waits until the transcripts satisfy the predicate; false on time-out.
  bool wait_for(const std::function<bool(const std::vector<connection_transcript>&)>& predicate,
                std::chrono::milliseconds timeout) const;

 private:
  struct connection;
  using clock = std::chrono::steady_clock;

  void run();
  void accept_connections();
  void read_from(connection& c);
  void on_received(connection& c);
  // `document`: the document of this server's FN the container carried, if any.
  void answer_container(connection& c, const std::optional<document_reference>& document);
  // The answer under the fault: the document's ticket, else the set answer.
  bytes answer_to(server_fault fault, const std::optional<document_reference>& document) const;
  void schedule(connection& c, bytes data, clock::duration after);
  void flush(connection& c);
  void close(connection& c, const std::string& why);
  void note(connection& c, const std::string& direction, const bytes& data, const std::string& text);
  // The header fault of what the connection received, kept and returned; empty when none.
  std::string header_fault_of(connection& c, bool ended);

  const server_options options_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<int, std::unique_ptr<connection>> connections_;
  std::vector<connection_transcript> transcripts_;
  std::vector<std::string> header_faults_;
  std::vector<taken_document> documents_;
  int listener_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  bool stopping_ = false;
  int next_id_ = 1;
  clock::time_point started_at_;
  std::thread thread_;
};

// A loopback port that nothing listens on right now: connecting to it is refused.
std::uint16_t unused_port();

}  // namespace ts::fake_servers
