/*
 * Runs a TCP server on the loopback address, on one background thread, that answers containers or,
 * in remote mode, echoes bytes, with a chosen fault if wanted. read_from passes input to
 * on_received, whose answers are scheduled as timed writes; run moves the due ones to the
 * connection's out buffer and flush sends them. note and close keep the transcripts that callers
 * read. The thread holds mutex_ except while it polls, and the connection methods expect it held.
 * close destroys the connection, so after a call that may close it, look its id up before touching
 * it again.
 */
#include "fake_servers/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace ts::fake_servers {

namespace {

// Indexed by the enum's value, so the order must follow the enum. The assertions below catch a
// differing count, not a swapped order.
const char* const mode_names[] = {"ofd", "oism", "okp", "remote"};
const char* const fault_names[] = {
    "none",         "split",         "one_byte_short", "wrong_fn",          "two_containers", "close_without_answer",
    "never_answer", "oversize_body", "remote_close",   "drop_mid_container"};
static_assert(std::size(mode_names) == static_cast<std::size_t>(server_mode::remote) + 1);
static_assert(std::size(fault_names) == static_cast<std::size_t>(server_fault::drop_mid_container) + 1);

container_kind kind_of(server_mode mode) {
  switch (mode) {
    case server_mode::oism:
      return container_kind::oism;
    case server_mode::okp:
      return container_kind::okp;
    // Remote mode lands here too, but on_received echoes its bytes before any container check.
    default:
      return container_kind::ofd;
  }
}

std::string json_escape(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(ch));
      out += buffer;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// The body the server answers any container with, under a fault.
bytes set_body(const server_options& o, server_fault fault) {
  // A body given in the options wins even over oversize_body, which otherwise only changes the
  // size of the pattern.
  if (!o.body.empty()) return o.body;
  return pattern_body(fault == server_fault::oversize_body ? oversize_body_size : o.body_size);
}

}  // namespace

std::optional<server_mode> mode_from_name(const std::string& name) {
  for (std::size_t i = 0; i < std::size(mode_names); ++i)
    if (name == mode_names[i]) return static_cast<server_mode>(i);
  return std::nullopt;
}

std::optional<server_fault> fault_from_name(const std::string& name) {
  for (std::size_t i = 0; i < std::size(fault_names); ++i)
    if (name == fault_names[i]) return static_cast<server_fault>(i);
  return std::nullopt;
}

const char* mode_name(server_mode mode) { return mode_names[static_cast<int>(mode)]; }
const char* fault_name(server_fault fault) { return fault_names[static_cast<int>(fault)]; }

// One accepted socket and its progress. It belongs to connections_, and erasing it there ends it.
struct fake_server::connection {
  int id = 0;
  int fd = -1;
  server_fault fault = server_fault::none;  // the server's fault, when it hits this connection
  // Input not yet dealt with: remote mode empties it after each echo, the container modes let it
  // grow.
  bytes in;
  // Keyed by the time each write is due; entries with equal times keep the order they were added
  // in.
  std::multimap<clock::time_point, bytes> writes;
  std::string out;  // bytes the socket has not taken yet
  // Set once a container has been accepted, or after the one echo of remote_close; later input
  // then goes to the transcript but gets no reply.
  bool answered = false;
  bool close_when_written = false;
  // An index, not a pointer, because transcripts_ may move its elements when it grows.
  std::size_t transcript = 0;  // index into transcripts_
  std::ofstream file;
};

fake_server::fake_server(server_options options) : options_(std::move(options)) {}

fake_server::~fake_server() { stop(); }

bool fake_server::start(std::string* error) {
  // The error text is built before the listener is closed, since close could change errno.
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why + ": " + std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return false;
  };
  std::lock_guard<std::mutex> lock(mutex_);
  // A server that is already running is left alone, and `error` is not written.
  if (thread_.joinable()) return false;
  if (::pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return fail("pipe");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return fail("socket");
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
  address.sin_port = htons(options_.port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("bind");
  if (::listen(listener_, 8) != 0) return fail("listen");
  socklen_t length = sizeof address;
  // With port 0 in the options the system picks the port, so the real one is read back here.
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail("getsockname");
  port_ = ntohs(address.sin_port);
  started_at_ = clock::now();
  stopping_ = false;
  // The new thread blocks on mutex_ until this function returns, so it sees everything set above.
  thread_ = std::thread(&fake_server::run, this);
  return true;
}

// Calling it again does no harm: once the thread is joined, it is no longer joinable. Transcripts
// and documents stay readable afterwards.
void fake_server::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char byte = 1;
    // Wakes the poll, which could otherwise sleep for up to a second before it sees stopping_.
    [[maybe_unused]] const auto ignored = ::write(wake_pipe_[1], &byte, 1);
  }
  // Joined with the lock released: run needs mutex_ to come back from its poll and would otherwise
  // never end.
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> ids;
  // The ids are copied first because close erases from connections_, which would break a loop over
  // the map.
  for (const auto& [id, c] : connections_) ids.push_back(id);
  for (int id : ids) close(*connections_.at(id), "closed by the server: stopped");
  ::close(listener_);
  listener_ = -1;
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
  wake_pipe_[0] = wake_pipe_[1] = -1;
}

std::uint16_t fake_server::port() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_;
}

// The whole container sent when no document was taken, before answer_container splits, shortens or
// doubles it. It uses the set fault even when that fault is meant for a single connection.
bytes fake_server::answer() const { return answer_to(options_.fault, std::nullopt); }

std::vector<connection_transcript> fake_server::transcripts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transcripts_;
}

std::vector<taken_document> fake_server::documents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return documents_;
}

std::vector<std::string> fake_server::take_header_faults() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> faults;
  // Each fault is handed out once: the swap leaves the stored list empty.
  faults.swap(header_faults_);
  return faults;
}

bool fake_server::wait_for(const std::function<bool(const std::vector<connection_transcript>&)>& predicate,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate runs with mutex_ held, so it must work on the transcripts it is given; calling
  // port() or documents() from it would deadlock. The result is false if it still does not hold at
  // the timeout.
  return changed_.wait_for(lock, timeout, [&] { return predicate(transcripts_); });
}

void fake_server::note(connection& c, const std::string& direction, const bytes& data, const std::string& text) {
  transcript_line line;
  line.time_ms = std::chrono::duration<double, std::milli>(clock::now() - started_at_).count();
  line.direction = direction;
  line.data = data;
  line.note = text;
  connection_transcript& t = transcripts_[c.transcript];
  // Only "in" and "out" add to the byte totals; an "event" leaves just a line.
  if (direction == "in") t.received.insert(t.received.end(), data.begin(), data.end());
  if (direction == "out") t.sent.insert(t.sent.end(), data.begin(), data.end());
  if (c.file.is_open()) {
    // One JSON object per line, flushed at once, so the file can be followed while the server
    // runs.
    c.file << "{\"connection\":" << c.id << ",\"time_ms\":" << line.time_ms << ",\"direction\":\"" << direction
           << "\",\"hex\":\"" << to_hex(data) << "\",\"note\":\"" << json_escape(text) << "\"}\n";
    c.file.flush();
  }
  t.lines.push_back(std::move(line));
  changed_.notify_all();
}

void fake_server::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    std::vector<pollfd> fds{{wake_pipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // Runs parallel to fds: 0 marks the wake pipe and -1 the listener, so no connection may have
    // these ids.
    std::vector<int> ids{0, -1};
    int timeout_ms = 1000;
    const auto now = clock::now();
    for (auto& [id, c] : connections_) {
      // POLLOUT is asked for only while bytes are waiting; a socket with room would otherwise end
      // every poll immediately.
      fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
      ids.push_back(id);
      if (!c->writes.empty()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(c->writes.begin()->first - now);
        // The cast drops fractions, so one millisecond is added to avoid waking early: 2.7 ms left
        // becomes 2 + 1 = 3. An overdue write gives 0.
        timeout_ms = std::min<int>(timeout_ms, static_cast<int>(std::max<std::int64_t>(0, wait.count() + 1)));
      }
    }
    // Lets other threads read the state or ask for a stop. The descriptors stay valid meanwhile,
    // because stop closes them only after this thread has ended.
    lock.unlock();
    const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    lock.lock();
    if (stopping_) break;
    if (ready > 0) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (ids[i] == 0) {
          char drain[16];
          while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
          }
        } else if (ids[i] == -1) {
          accept_connections();
        } else if (auto it = connections_.find(ids[i]); it != connections_.end()) {
          if (fds[i].revents & POLLOUT) flush(*it->second);
          // flush may have closed the connection, so its id is checked before `it` is used.
          // Hang-ups and errors also go to read_from, where recv tells which it was.
          if (connections_.count(ids[i]) != 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
            read_from(*it->second);
          }
        }
      }
    }
    // Writes that are due.
    std::vector<int> ids_now;
    for (const auto& [id, c] : connections_) ids_now.push_back(id);
    // Runs after the reads, so an answer scheduled without delay goes out in the same pass.
    for (int id : ids_now) {
      auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      connection& c = *it->second;
      while (!c.writes.empty() && c.writes.begin()->first <= clock::now()) {
        const bytes data = c.writes.begin()->second;
        c.writes.erase(c.writes.begin());
        // Noted when the write falls due, not when the socket takes it: the transcript's sent
        // bytes may include some that never left.
        note(c, "out", data, "");
        c.out.append(data.begin(), data.end());
      }
      flush(c);
      // The lookup must come first, as `c` is gone if flush closed it. The close waits until no
      // write is scheduled or buffered.
      if (connections_.count(id) != 0 && c.close_when_written && c.writes.empty() && c.out.empty()) {
        close(c, "closed by the server: " + std::string(fault_name(c.fault)));
      }
    }
  }
}

void fake_server::accept_connections() {
  while (true) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listener does not block, so the loop takes all waiting connections and ends when none is
    // left.
    if (fd < 0) return;
    auto c = std::make_unique<connection>();
    c->id = next_id_++;
    c->fd = fd;
    // A fault_connection of 0 applies the fault to every connection, another number only to the
    // one with that id.
    if (options_.fault_connection == 0 || options_.fault_connection == c->id) c->fault = options_.fault;
    c->transcript = transcripts_.size();
    connection_transcript t;
    t.id = c->id;
    transcripts_.push_back(std::move(t));
    if (!options_.transcript_dir.empty()) {
      // Named by port too: several servers of one mode may share the folder.
      c->file.open(options_.transcript_dir + "/" + mode_name(options_.mode) + "-" + std::to_string(port_) +
                   "-connection-" + std::to_string(c->id) + ".jsonl");
    }
    // The connection lives on the heap, so this reference stays good when the pointer moves into
    // the map.
    connection& ref = *c;
    connections_.emplace(c->id, std::move(c));
    note(ref, "event", {}, "accepted");
  }
}

void fake_server::read_from(connection& c) {
  std::uint8_t buffer[4096];
  while (true) {
    // A connection to be dropped mid-way reads no further than the bytes it lets in.
    std::size_t room = sizeof buffer;
    // This replaces the buffer's size as the limit for recv, so drop_mid_container_after must not
    // exceed the buffer.
    if (c.fault == server_fault::drop_mid_container) room = drop_mid_container_after - c.in.size();
    const ssize_t n = ::recv(c.fd, buffer, room, 0);
    if (n == 0) {
      // Asked before close, which destroys `c`. A peer that leaves after its answer, or without
      // sending anything, gives no fault.
      const std::string fault = header_fault_of(c, true);
      return close(
          c, fault.empty() ? std::string("closed by the peer") : "closed by the peer within a container: " + fault);
    }
    if (n < 0) {
      // Nothing more for now; poll reports the socket again when there is.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      return close(c, std::string("closed by the server: read failed: ") + std::strerror(errno));
    }
    const bytes data(buffer, buffer + n);
    note(c, "in", data, "");
    c.in.insert(c.in.end(), data.begin(), data.end());
    // Kept aside because on_received may destroy `c`, and the id is then the only way to find out.
    const int id = c.id;
    on_received(c);
    if (connections_.count(id) == 0) return;
  }
}

void fake_server::on_received(connection& c) {
  if (options_.mode == server_mode::remote) {
    if (c.answered && c.fault == server_fault::remote_close) return;
    // Echoes what has arrived, whatever its boundaries. Under remote_close the first echo is also
    // the last, and run closes once it is written.
    schedule(c, c.in, {});
    c.in.clear();
    if (c.fault == server_fault::remote_close) {
      c.answered = true;
      c.close_when_written = true;
    }
    return;
  }
  if (c.answered) return;
  if (c.fault == server_fault::drop_mid_container && c.in.size() >= drop_mid_container_after) {
    // A reset, not an orderly close: the bytes still on their way are thrown away.
    const linger reset{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    return close(c, "closed by the server: drop_mid_container after " + std::to_string(c.in.size()) + " bytes");
  }
  bytes body;
  const container_check check =
      check_container(c.in, kind_of(options_.mode), options_.fn_number, &body, options_.ofd_version_p);
  // The container may arrive in any number of reads; each one checks the whole input again from
  // its start.
  if (check == container_check::incomplete) return;
  if (check != container_check::complete) {
    return close(c, std::string("closed by the server: ") + check_name(check) + ": " + header_fault_of(c, false));
  }
  std::string what = "container complete: body of " + std::to_string(body.size()) + " bytes";
  // A document of another FN is not taken: it gets the set answer, not a ticket.
  std::optional<document_reference> document;
  if (options_.mode == server_mode::ofd) document = read_document_message(body);
  if (document && document->fn_number != options_.fn_number) document.reset();
  if (document) {
    taken_document taken;
    taken.number = document->number;
    taken.form = document->form;
    taken.connection = c.id;
    // A repeat is judged by document number alone, across all connections. It is still added to
    // the list, marked as such.
    for (const taken_document& earlier : documents_) taken.repeat = taken.repeat || earlier.number == taken.number;
    documents_.push_back(taken);
    what += "; document " + std::to_string(taken.number) + " of form " + std::to_string(taken.form) +
            (taken.repeat ? ", taken before: its ticket again" : " taken");
  }
  note(c, "event", {}, what);
  // Set before the call below, which may destroy `c` under close_without_answer; nothing may use
  // `c` after it. The document counts as taken even if the fault withholds the answer.
  c.answered = true;
  answer_container(c, document);
}

bytes fake_server::answer_to(server_fault fault, const std::optional<document_reference>& document) const {
  // Only the header gets the sixteen zeros; a ticket inside still names the configured FN.
  const std::string fn = fault == server_fault::wrong_fn ? std::string(16, '0') : options_.fn_number;
  bytes answer_body;
  if (document && fault != server_fault::oversize_body) {
    answer_body = make_ticket(document->number, options_.fn_number, static_cast<std::uint32_t>(std::time(nullptr)));
  } else {
    answer_body = set_body(options_, fault);
  }
  return make_container(kind_of(options_.mode), fn, answer_body, options_.ofd_version_p);
}

void fake_server::answer_container(connection& c, const std::optional<document_reference>& document) {
  const bytes reply = answer_to(c.fault, document);
  switch (c.fault) {
    case server_fault::split: {
      const std::size_t pieces = static_cast<std::size_t>(std::max(1, options_.split_pieces));
      // Rounded up so that no byte is left over: 100 bytes in 3 pieces go as 34, 34 and 32. Short
      // replies may need fewer pieces: 31 bytes in 10 give size 4 and 8 pieces.
      const std::size_t size = (reply.size() + pieces - 1) / pieces;
      for (std::size_t i = 0, at = 0; at < reply.size(); ++i, at += size) {
        const std::size_t end = std::min(reply.size(), at + size);
        // Piece i is due i pauses from now, the first at once.
        schedule(c, bytes(reply.begin() + static_cast<long>(at), reply.begin() + static_cast<long>(end)),
                 options_.pause * static_cast<int>(i));
      }
      break;
    }
    case server_fault::one_byte_short:
      // The connection stays open, so the peer is left waiting for the last byte.
      schedule(c, bytes(reply.begin(), reply.end() - 1), {});
      break;
    case server_fault::two_containers: {
      bytes twice = reply;
      twice.insert(twice.end(), reply.begin(), reply.end());
      schedule(c, twice, {});
      break;
    }
    case server_fault::close_without_answer:
      close(c, "closed by the server: close_without_answer");
      break;
    case server_fault::never_answer:
      break;
    // Also serves wrong_fn and oversize_body, whose effect answer_to has already put into the
    // reply.
    default:
      schedule(c, reply, {});
      break;
  }
}

std::string fake_server::header_fault_of(connection& c, bool ended) {
  // Remote mode has no headers, and an answered connection has already delivered a complete
  // container.
  if (options_.mode == server_mode::remote || c.answered) return {};
  const std::string fault =
      header_fault(c.in, kind_of(options_.mode), options_.fn_number, ended, options_.ofd_version_p);
  if (!fault.empty()) header_faults_.push_back("connection " + std::to_string(c.id) + ": " + fault);
  return fault;
}

// Sends nothing itself: run picks the write up once its time has come.
void fake_server::schedule(connection& c, bytes data, clock::duration after) {
  c.writes.emplace(clock::now() + after, std::move(data));
}

void fake_server::flush(connection& c) {
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a write to a vanished peer into an error handled below; without it
    // SIGPIPE could end the whole process.
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    // The rest stays in `out`, and run waits for POLLOUT before trying again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    return close(c, std::string("closed by the server: write failed: ") + std::strerror(errno));
  }
}

void fake_server::close(connection& c, const std::string& why) {
  // Must come before the erase, since it still needs the connection's id, file and transcript
  // index.
  note(c, "event", {}, why);
  connection_transcript& t = transcripts_[c.transcript];
  t.open = false;
  t.ended = why;
  ::close(c.fd);
  connections_.erase(c.id);
  changed_.notify_all();
}

// Binds to port 0 so that the system picks a free port, and returns its number, or 0 on failure.
// The port is not reserved afterwards.
std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);  // bound but never listening: the port refuses until somebody else takes it
  return port;
}

}  // namespace ts::fake_servers
