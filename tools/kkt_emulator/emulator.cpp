/*
 * Serves emulated registers to a driver over a loopback TCP listener or a pseudo-terminal. One
 * thread polls the descriptors, decodes frames, hands each package to service_ and puts the
 * replies in schedule_, from which the same thread writes them once they are due. mutex_ guards
 * all the state shared with the public methods, and the loop gives it up only while it polls.
 * Public calls that send something queue it and wake the loop through a pipe. Links are named by
 * id rather than by pointer wherever they may close in between.
 */
#include "kkt_emulator/emulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "kkt_emulator/chunk_codec.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/state_file.h"
#include "tessel.pb.h"

namespace ts::kkt_emulator {

// One link with its state in both directions. The decoders live here because a frame or chunk may
// be spread over several reads, and each link needs its own place in the stream. For a
// pseudo-terminal fd is the same descriptor as pty_master_, so it must be closed through that
// member and not a second time here.
struct emulator::connection {
  int id = 0;
  int fd = -1;
  bool is_pty = false;
  bool broken = false;  // a write failed: closed on the next turn of the loop
  frame_decoder frames;
  chunk_decoder chunks;
  std::string out;                                          // written bytes the descriptor has not taken yet
  bytes held;                                               // frames held back to be joined with the next one
  std::chrono::steady_clock::time_point line_busy_until{};  // paced: the last byte written is out
};

// A write waiting for its moment. It keeps the connection's id because the link may close before
// the write is due; write_package then only logs that it is gone.
struct emulator::scheduled_write {
  int connection = 0;
  outgoing_package package;
  bool flush_held = false;  // writes what join_frames held back, if anything is still held
};

namespace {

// How long a held frame waits for another to join before it goes out alone.
constexpr auto join_window = std::chrono::milliseconds(100);
// The longest a waiting flush stands still for a driver that does not read.
constexpr int write_wait_ms = 1000;
constexpr std::uint8_t garbage[] = {0x00, 0x13, 0x37, 0x00};

// A paced line takes this much of its bytes at a time: small enough to keep the pace even.
constexpr auto paced_chunk = std::chrono::milliseconds(20);

// The bits per second of a termios speed; 0 for one not listed.
int baud_of(speed_t speed) {
  // A table is needed because speed_t constants are codes on Linux, not the speeds themselves.
  static const std::pair<speed_t, int> speeds[] = {
      {B300, 300},       {B600, 600},       {B1200, 1200},     {B2400, 2400},   {B4800, 4800},
      {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600}, {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  for (const auto& [value, baud] : speeds)
    if (value == speed) return baud;
  return 0;
}

// Call it straight after the failure, before another call can change errno.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The descriptor is set to -1 afterwards, so closing it again, or closing one that was never
// opened, does nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Puts each device's FN in its starting state and gives the devices their tape. No lock is taken,
// as the thread does not exist yet.
emulator::emulator(options opts)
    : options_(std::move(opts)), service_(options_.uids, commands_, faults_, options_.download_chunk) {
  for (const auto& uid : options_.uids)
    if (device_state* d = service_.find(uid)) {
      if (options_.fn_registered) {
        register_standing_fn(*d);
      } else {
        d->fn_state.state = fiscalisation_ready;
      }
    }
  if (options_.tape_path.empty()) return;
  // Emptied once, before the devices are pointed at it, since they all share this one path.
  std::ofstream(options_.tape_path, std::ios::trunc | std::ios::binary);  // each run a new tape
  for (const auto& uid : options_.uids)
    if (device_state* d = service_.find(uid)) d->tape.write_to(options_.tape_path);
}

// The thread uses the members, so it has to be joined before they are destroyed.
emulator::~emulator() { stop(); }

// Sets up the saved state, the wake pipe, the transport and the log, and starts the thread last.
// The lock is held until the return, so the first turn of run waits for it and sees everything in
// place.
bool emulator::start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    close_fd(listener_);
    close_fd(pty_master_);
    close_fd(pty_slave_);
    close_fd(wake_pipe_[0]);
    close_fd(wake_pipe_[1]);
    return false;
  };
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return fail("already started");
  // Taken up once per object: a stop and a new start go on with the state in memory. The flag is
  // set after the last device, so a failed read is tried again by the next start.
  if (!options_.state_path.empty() && !state_taken_up_) {
    // After the commands' own changes (a fixture, the OFD named), as when the register last ran.
    for (const auto& uid : options_.uids)
      if (device_state* d = service_.find(uid)) {
        std::string why;
        if (!take_up_state(options_.state_path, *d, commands_, &why)) return fail(why);
        d->state_file = options_.state_path;
      }
    state_taken_up_ = true;
  }
  // Non-blocking at both ends: the loop drains the pipe until a read fails, and wake must not
  // block while it holds the lock.
  if (::pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return fail(errno_text("pipe"));

  if (options_.transport == options::carrier::tcp) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return fail(errno_text("socket"));
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
    address.sin_port = htons(options_.port);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail(errno_text("bind"));
    if (::listen(listener_, 8) != 0) return fail(errno_text("listen"));
    socklen_t length = sizeof address;
    // With port 0 the system picks a free port, so the one actually bound is read back for port().
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return fail(errno_text("getsockname"));
    }
    port_ = ntohs(address.sin_port);
  } else {
    pty_master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty_master_ < 0) return fail(errno_text("posix_openpt"));
    if (::grantpt(pty_master_) != 0 || ::unlockpt(pty_master_) != 0) return fail(errno_text("unlockpt"));
    char name[128] = {};
    if (::ptsname_r(pty_master_, name, sizeof name) != 0) return fail(errno_text("ptsname"));
    pty_path_ = name;
    // Kept open for the whole run: on Linux the master reports a hang-up while no one has the
    // slave open. byte_time also reads the line settings through it.
    pty_slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty_slave_ < 0) return fail(errno_text("open slave"));
    termios raw{};
    // Raw mode keeps the terminal layer from echoing or translating the bytes of a frame.
    if (::tcgetattr(pty_slave_, &raw) == 0) {
      ::cfmakeraw(&raw);
      ::tcsetattr(pty_slave_, TCSANOW, &raw);
    }
    ::fcntl(pty_master_, F_SETFL, ::fcntl(pty_master_, F_GETFL) | O_NONBLOCK);
    // A pseudo-terminal has nothing to accept, so its only link is made here and counted as an
    // accepted one.
    auto c = std::make_unique<connection>();
    c->id = next_connection_++;
    c->fd = pty_master_;
    c->is_pty = true;
    connections_.emplace(c->id, std::move(c));
    ++accepted_;
  }
  if (!options_.log_path.empty()) {
    log_file_.open(options_.log_path, std::ios::out | std::ios::trunc);
    if (!log_file_) return fail("cannot write the frame log " + options_.log_path);
  }
  // The zero point of time_ms in the frame log.
  started_at_ = clock::now();
  // Cleared so that start works again after a stop.
  stopping_ = false;
  thread_ = std::thread(&emulator::run, this);
  return true;
}

// Ends the thread, then closes what it used. The lock is released before the join because the loop
// needs it to see stopping_; holding it would deadlock. Descriptors are closed only after the
// join, when the loop can no longer poll them. Without a running thread the call does nothing.
void emulator::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake();
  }
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [id, c] : connections_) {
    // The descriptor of a pseudo-terminal is pty_master_, closed below.
    if (!c->is_pty) ::close(c->fd);
  }
  connections_.clear();
  schedule_.clear();
  close_fd(listener_);
  close_fd(pty_master_);
  close_fd(pty_slave_);
  close_fd(wake_pipe_[0]);
  close_fd(wake_pipe_[1]);
}

std::uint16_t emulator::port() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_;
}

std::string emulator::pty_path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pty_path_;
}

// Ends the loop's poll early so that it sees a change at once. When the pipe is full the write
// fails and can be ignored, as the unread bytes already end the poll.
void emulator::wake() {
  if (wake_pipe_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(wake_pipe_[1], &byte, 1);
  }
}

// Each turn builds the poll set, waits, serves the ready descriptors, writes what is due, gives
// the FN exchange its turn and closes the broken links. Closing comes last so that a failed write
// does not destroy a connection still in use further up the call chain.
void emulator::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // Built anew each turn, since links come and go and the wish to write changes.
    std::vector<pollfd> fds;
    // The two special values mean that connection ids have to be positive.
    std::vector<int> ids;  // connection id per entry; 0 for the pipe, -1 for the listener
    fds.push_back({wake_pipe_[0], POLLIN, 0});
    ids.push_back(0);
    if (listener_ >= 0) {
      fds.push_back({listener_, POLLIN, 0});
      ids.push_back(-1);
    }
    std::optional<clock::time_point> wake_at;
    // The schedule is ordered by time, so its first entry is the earliest.
    if (!schedule_.empty()) wake_at = schedule_.begin()->first;
    for (auto& [id, c] : connections_) {
      // A paced line still carrying its last bytes takes more only once they are out.
      const clock::time_point free_at = c->out.empty() ? clock::time_point{} : line_free_at(*c);
      // POLLOUT is asked for only with bytes to send; an idle socket is nearly always writable and
      // would make the loop spin.
      const bool writable = !c->out.empty() && free_at <= clock::now();
      if (!c->out.empty() && !writable && (!wake_at || free_at < *wake_at)) wake_at = free_at;
      fds.push_back({c->fd, static_cast<short>(POLLIN | (writable ? POLLOUT : 0)), 0});
      ids.push_back(id);
    }
    // Even an idle loop turns once a second, which lets exchange_turn run without any traffic.
    int timeout_ms = 1000;
    if (wake_at) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*wake_at - clock::now());
      // The cast drops the fraction of a millisecond, so one is added to keep the loop from waking
      // too early and spinning: 2.6 ms left becomes 2, then 3. A moment already past gives 0.
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(wait.count() + 1, 1000)));
    }
    // While the lock is free another thread may close links, for example through drop_connections,
    // so after the poll each connection is looked up again by its id.
    lock.unlock();
    const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    lock.lock();
    if (stopping_) break;
    if (ready > 0) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (ids[i] == 0) {
          char drain[64];
          while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
          }
        } else if (ids[i] == -1) {
          accept_connections();
        } else if (connection* c = find_connection(ids[i])) {
          // Writing comes before reading because read_from may close the connection and leave c
          // dangling, while flush only marks it broken.
          if (fds[i].revents & POLLOUT) flush(*c, false);
          if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) read_from(*c);
        }
      }
    }
    // Writes that are due, in the order they were queued.
    while (!schedule_.empty() && schedule_.begin()->first <= clock::now()) {
      // Taken out of the schedule before it is written, as writing may add a new entry to it.
      scheduled_write item = std::move(schedule_.begin()->second);
      schedule_.erase(schedule_.begin());
      if (item.flush_held) {
        // Nothing is held any more when a later frame has already taken the bytes along.
        if (connection* c = find_connection(item.connection); c != nullptr && !c->held.empty()) {
          bytes held = std::move(c->held);
          c->held.clear();
          write_wire(*c, held, false);
        }
      } else {
        write_package(item.connection, item.package);
      }
    }
    // The register's FN tries its OFD again on its own time, not only when the driver asks.
    for (auto& [uid, package] : service_.exchange_turn()) {
      // With no link open the package is dropped, not kept for a later one.
      const int id = connection_for(uid);
      if (id >= 0) schedule_now(id, std::move(package));
    }
    // Ids are collected first because close_connection erases from the map this loop walks.
    std::vector<int> broken;
    for (auto& [id, c] : connections_) {
      if (c->broken) broken.push_back(id);
    }
    for (int id : broken) close_connection(id, "write failed");
  }
}

// Takes all the waiting connections; the listener is non-blocking, so accept4 fails once none is
// left and ends the loop.
void emulator::accept_connections() {
  while (true) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Without this the kernel could gather small writes into one segment, which would undo the
    // single-byte writes of split_bytes.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<connection>();
    c->id = next_connection_++;
    c->fd = fd;
    ++accepted_;
    frame_record record;
    record.direction = "event";
    record.connection = c->id;
    record.note = "connection accepted";
    // The record has already copied the id, as c is empty after this move.
    connections_.emplace(c->id, std::move(c));
    log(std::move(record));
  }
}

// The map owns the connection; the pointer holds only until close_connection erases it.
emulator::connection* emulator::find_connection(int id) {
  const auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second.get();
}

// Closes the link, frees the devices it occupied and logs the reason. References to the connection
// are dead afterwards, so callers must return or look the id up again. An id that is already gone
// is ignored.
void emulator::close_connection(int id, const std::string& why) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second->is_pty) {
    close_fd(pty_master_);
    close_fd(pty_slave_);
  } else {
    ::close(it->second->fd);
  }
  connections_.erase(it);
  // A register's service frees the devices a lost connection occupied; their FN gives up the
  // exchange that ran through it, and waits for the driver of the next link to enable its
  // channel before it offers the next one.
  for (auto held = occupier_.begin(); held != occupier_.end();) {
    // The loop header has no step of its own: an entry of another link is stepped over here, and
    // erase below returns the next one.
    if (held->second != id) {
      ++held;
      continue;
    }
    if (device_state* d = service_.find(held->first)) {
      d->occupied = false;
      d->service_mode = false;
      d->pending_eot.reset();
      d->exchange.enabled = false;
      abandon_exchange(d->exchange, "the link was lost");
    }
    held = occupier_.erase(held);
  }
  frame_record record;
  record.direction = "event";
  record.connection = id;
  record.note = "connection closed: " + why;
  log(std::move(record));
}

// Reads until the descriptor has no more. Whatever closes the link returns at once, because c no
// longer exists then.
void emulator::read_from(connection& c) {
  std::uint8_t buffer[4096];
  while (true) {
    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n == 0) {
      close_connection(c.id, "closed by the driver");
      return;
    }
    if (n < 0) {
      // Not failures: the connection stays, and the next poll reports any bytes still waiting.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      close_connection(c.id, errno_text("read"));
      return;
    }
    std::vector<bytes> pieces;
    // With chunks on, one read may complete no chunk or several, and their bodies go on to the
    // frame decoder. A pseudo-terminal carries bare frames, so its bytes go there directly.
    if (options_.tcp_chunks && !c.is_pty) {
      if (!c.chunks.feed(buffer, static_cast<std::size_t>(n), pieces)) {
        close_connection(c.id, "chunk longer than 0x100000 bytes");
        return;
      }
    } else {
      pieces.emplace_back(buffer, buffer + n);
    }
    // Copied because c may be destroyed by on_frame, and the check after it still needs the id.
    const int id = c.id;
    for (const auto& piece : pieces) {
      std::vector<frame_decoder::item> items;
      c.frames.feed(piece.data(), piece.size(), items);
      for (auto& item : items) {
        if (item.error != frame_decoder::problem::none) {
          frame_record record;
          record.direction = "event";
          record.connection = id;
          record.frame_id = item.id;
          record.note = std::string("malformed frame dropped: ") + problem_text(item.error);
          log(std::move(record));
          continue;
        }
        on_frame(c, item.id, item.payload);
        if (find_connection(id) == nullptr) return;  // a fault closed it
      }
    }
  }
}

// Handles one decoded frame and logs it. drop_connection and no_answer are applied before the
// service sees the package, so such a command changes nothing in the device; slow_answer lets it
// run at once and delays only the reply.
void emulator::on_frame(connection& c, std::uint8_t id, const std::string& payload) {
  frame_record record;
  record.direction = "in";
  record.connection = c.id;
  record.frame_id = id;
  record.payload.assign(payload.begin(), payload.end());
  ts::protobuf::base_message package;
  if (!package.ParseFromString(payload)) {
    record.note = "package does not parse: ignored";
    log(std::move(record));
    return;
  }
  describe(package, record);
  // The latest link to ask for a device is the one connection_for picks for messages the driver
  // did not ask for.
  if (record.request && !record.uid.empty()) uid_connection_[record.uid] = c.id;
  if (id == unsolicited_frame_id) {
    record.note = "the driver used the unsolicited frame id: ignored";
    log(std::move(record));
    return;
  }
  const std::string kind = record.kind;
  if (faults_.take(fault::drop_connection, kind, false)) {
    record.note = "fault drop_connection";
    log(std::move(record));
    close_connection(c.id, "fault drop_connection");
    return;
  }
  if (faults_.take(fault::no_answer, kind, false)) {
    record.note = "fault no_answer";
    log(std::move(record));
    return;
  }
  clock::duration delay{};
  if (auto slow = faults_.take(fault::slow_answer, kind, false)) {
    delay = std::chrono::milliseconds(slow->param);
    record.note = "fault slow_answer " + std::to_string(slow->param) + " ms";
  }
  const device_state* asked = record.uid.empty() ? nullptr : service_.find(record.uid);
  // Compared with the value after handle, so occupier_ follows the device whichever request took
  // or freed it. close_connection relies on that map to free the devices of a lost link.
  const bool was_occupied = asked != nullptr && asked->occupied;
  const service_reply reply = service_.handle(id, package);
  if (asked != nullptr && asked->occupied != was_occupied) {
    if (asked->occupied) {
      occupier_[record.uid] = c.id;
    } else {
      occupier_.erase(record.uid);
    }
  }
  if (!reply.note.empty()) record.note += (record.note.empty() ? "" : "; ") + reply.note;
  log(std::move(record));
  // No reply is queued in this case, even if the service made one.
  if (reply.drop_link) {
    close_connection(c.id, "the register dropped the link");
    return;
  }
  queue_reply(c, reply, delay);
}

// Queues the packages of a reply, the first after first_delay and each next one async_delay later.
// With delays of 200 ms and 50 ms, three packages are due at 200, 250 and 300 ms.
void emulator::queue_reply(connection& c, const service_reply& reply, clock::duration first_delay) {
  auto at = clock::now() + first_delay;
  bool first = true;
  for (const auto& package : reply.packages) {
    if (!first) at += options_.async_delay;
    first = false;
    scheduled_write item;
    item.connection = c.id;
    item.package = package;
    schedule_.emplace(at, std::move(item));
  }
}

// Leaves the writing to the loop's thread. A caller on another thread must also call wake, or the
// package may wait for the rest of the current poll, up to a second.
void emulator::schedule_now(int connection_id, outgoing_package package) {
  scheduled_write item;
  item.connection = connection_id;
  item.package = std::move(package);
  schedule_.emplace(clock::now(), std::move(item));
}

// Turns a package into wire bytes, logs it and writes or holds them. Outgoing faults are looked up
// here, when the package is written and not when it is queued, so one set in the meantime still
// applies.
void emulator::write_package(int connection_id, const outgoing_package& package) {
  frame_record record;
  record.direction = "out";
  record.connection = connection_id;
  connection* c = find_connection(connection_id);
  if (c == nullptr) {
    record.direction = "event";
    record.note = "connection gone: frame not written";
    log(std::move(record));
    return;
  }
  const bool unsolicited = package.unsolicited;
  const std::string& kind = package.kind;
  std::string notes;
  auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : "; ") + text; };
  auto take = [&](fault f) {
    auto rule = faults_.take(f, kind, unsolicited);
    if (rule) note(std::string("fault ") + fault_name(f));
    return rule;
  };

  std::uint8_t id = package.frame_id;
  if (!unsolicited) {
    // Answers only. A parameter of 0 stands for the default id, and bad_id below overrides this
    // choice when both apply.
    if (auto r = take(fault::unsent_id)) id = static_cast<std::uint8_t>(r->param != 0 ? r->param : 0xDE);
  }
  if (auto r = take(fault::bad_id)) id = static_cast<std::uint8_t>(r->param != 0 ? r->param : 0xE5);

  const std::string& payload = package.payload;
  if (payload.size() > max_frame_payload) {
    record.direction = "event";
    record.note = "package longer than a frame can carry: not written";
    log(std::move(record));
    return;
  }
  bytes frame;
  if (take(fault::garbage_before)) frame.assign(std::begin(garbage), std::end(garbage));
  // The start byte, the length and the id go out as they are; only the payload and the checksum
  // pass through append_stuffed.
  frame.push_back(frame_start);
  if (take(fault::oversize_length)) {
    frame.push_back(0x00);  // 0x7E80 bytes: one more than a frame may hold
    frame.push_back(0xFD);
  } else {
    // The length travels as two groups of seven bits, the low one first: 300 bytes give 0x2C and
    // 0x02, as 2 * 128 + 44 = 300.
    frame.push_back(static_cast<std::uint8_t>(payload.size() & 0x7F));
    frame.push_back(static_cast<std::uint8_t>(payload.size() >> 7));
  }
  frame.push_back(id);
  const bool bad_escape = static_cast<bool>(take(fault::bad_escape));
  for (std::size_t i = 0; i < payload.size(); ++i) {
    append_stuffed(frame, static_cast<std::uint8_t>(payload[i]));
    if (bad_escape && i == 0) {
      frame.push_back(frame_escape);
      frame.push_back(0x01);
    }
  }
  // An empty payload never enters the loop above, so the bad pair is added here.
  if (bad_escape && payload.empty()) {
    frame.push_back(frame_escape);
    frame.push_back(0x01);
  }
  // Computed over the id actually sent, so a frame with a changed id still has a matching
  // checksum.
  std::uint8_t crc = frame_crc(id, payload);
  // XOR with a non-zero value changes the checksum whatever it was.
  if (take(fault::wrong_crc)) crc ^= 0x5A;
  append_stuffed(frame, crc);

  bytes wire;
  if (options_.tcp_chunks && !c->is_pty) {
    if (take(fault::oversize_chunk)) {
      // Only the announced length is too long; the frame behind it is unchanged.
      wire = chunk_header(max_chunk_body + 1);
      wire.insert(wire.end(), frame.begin(), frame.end());
    } else {
      wire = encode_chunk(frame);
    }
  } else {
    wire = frame;
  }
  // All three are looked up before the record is logged, so that its note names them.
  const bool duplicate = static_cast<bool>(take(fault::duplicate_answer));
  const bool join = static_cast<bool>(take(fault::join_frames));
  const bool split = static_cast<bool>(take(fault::split_bytes));

  record.frame_id = id;
  // The log keeps the payload as it was meant, without the bytes a fault added.
  record.payload.assign(payload.begin(), payload.end());
  ts::protobuf::base_message parsed;
  if (parsed.ParseFromString(payload)) describe(parsed, record);
  record.note = notes;
  log(std::move(record));

  // The whole wire image is doubled, including the chunk header when there is one.
  if (duplicate) {
    const bytes once = wire;
    wire.insert(wire.end(), once.begin(), once.end());
  }
  // The bytes wait in held for the next package that is not held itself. The extra entry sends
  // them alone if none comes within join_window.
  if (join) {
    c->held.insert(c->held.end(), wire.begin(), wire.end());
    scheduled_write flush_item;
    flush_item.connection = connection_id;
    flush_item.flush_held = true;
    schedule_.emplace(clock::now() + join_window, std::move(flush_item));
    return;
  }
  // Held bytes go in front, which keeps the frames in order.
  if (!c->held.empty()) {
    wire.insert(wire.begin(), c->held.begin(), c->held.end());
    c->held.clear();
  }
  write_wire(*c, wire, split);
}

// Appends the bytes to those still waiting, so the order on the link is kept, and sends what it
// can. The split path first waits for older bytes to leave, and blocks the loop while it sends.
void emulator::write_wire(connection& c, const bytes& wire, bool split) {
  if (!split) {
    c.out.append(wire.begin(), wire.end());
    flush(c, false);
    return;
  }
  // One byte per write, a millisecond apart, so that the driver reads them one by one.
  flush(c, true);
  for (std::uint8_t byte : wire) {
    if (c.broken) return;
    c.out.push_back(static_cast<char>(byte));
    flush(c, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The time one byte takes on a paced pseudo-terminal; zero means no pacing. The settings are read
// on each call because the driver may change the speed while the link is open.
emulator::clock::duration emulator::byte_time() const {
  if (!options_.paced_line || pty_slave_ < 0) return clock::duration::zero();
  termios line{};
  if (::tcgetattr(pty_slave_, &line) != 0) return clock::duration::zero();
  const int baud = baud_of(::cfgetospeed(&line));
  if (baud == 0) return clock::duration::zero();
  int data_bits = 8;
  switch (line.c_cflag & CSIZE) {
    case CS5:
      data_bits = 5;
      break;
    case CS6:
      data_bits = 6;
      break;
    case CS7:
      data_bits = 7;
      break;
    default:
      break;
  }
  // A start bit, the data bits, a parity bit when there is one and one or two stop bits.
  const int bits = 1 + data_bits + ((line.c_cflag & PARENB) != 0 ? 1 : 0) + ((line.c_cflag & CSTOPB) != 0 ? 2 : 1);
  // At 9600 baud with eight data bits, no parity and one stop bit this is 10 / 9600 s, about 1.04
  // ms.
  return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(double(bits) / baud));
}

// An unpaced link gets the clock's zero point, which lies in the past, so it counts as free at
// once.
emulator::clock::time_point emulator::line_free_at(const connection& c) const {
  return c.is_pty && options_.paced_line ? c.line_busy_until : clock::time_point{};
}

// Sends as much of out as the descriptor and the pace allow. Without wait the rest stays in out
// for a later turn of the loop; with wait it sleeps or polls for room. A failure only sets broken,
// because the callers still use the connection.
void emulator::flush(connection& c, bool wait) {
  const clock::duration per_byte = c.is_pty ? byte_time() : clock::duration::zero();
  while (!c.out.empty() && !c.broken) {
    std::size_t size = c.out.size();
    clock::time_point line_start{};
    if (per_byte > clock::duration::zero()) {
      const clock::time_point now = clock::now();
      if (c.line_busy_until > now) {
        if (!wait) return;
        std::this_thread::sleep_until(c.line_busy_until);
        continue;
      }
      // The line goes on from where its last bytes ended, so that a late turn of the loop does
      // not slow it down; after a pause it starts afresh.
      line_start = std::max(c.line_busy_until, now - paced_chunk);
      // The line is filled at most 20 ms ahead of now. At 1.04 ms a byte, one that has just come
      // free takes 19 bytes, and one idle for 20 ms or more takes 38.
      const auto room = (now - line_start + paced_chunk) / per_byte;
      // At 300 baud a ten-bit byte takes 33 ms and the room can come out as 0; at least one byte
      // goes, or the line would never move.
      size = std::min<std::size_t>(size, std::max<std::size_t>(1, static_cast<std::size_t>(room)));
    }
    // send works only on sockets, hence write for the pseudo-terminal. MSG_NOSIGNAL turns a closed
    // peer into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = c.is_pty ? ::write(c.fd, c.out.data(), size) : ::send(c.fd, c.out.data(), size, MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<std::size_t>(n));
      // Counted from the bytes really taken, which may be fewer than were offered.
      if (per_byte > clock::duration::zero()) c.line_busy_until = line_start + per_byte * n;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!wait) return;
      pollfd p{c.fd, POLLOUT, 0};
      // After a second without room the bytes stay in out and the link is not marked broken.
      if (::poll(&p, 1, write_wait_ms) <= 0) return;
      continue;
    }
    c.broken = true;
  }
}

// Numbers and stamps a record, writes it to the log file if one is open, keeps it in memory and
// wakes the wait_for callers. Call it with mutex_ held.
void emulator::log(frame_record record) {
  record.seq = next_seq_++;
  record.time_ms = std::chrono::duration<double, std::milli>(clock::now() - started_at_).count();
  if (log_file_.is_open()) {
    log_file_ << to_json(record) << '\n';
    // Flushed line by line so that the file can be followed while the emulator runs.
    log_file_.flush();
  }
  frames_.push_back(std::move(record));
  changed_.notify_all();
}

// Prefers the link that last asked for the device; if that one is gone, takes the last in
// connections_, and -1 when there is none. Call it with mutex_ held.
int emulator::connection_for(const std::string& uid) const {
  const auto it = uid_connection_.find(uid);
  if (it != uid_connection_.end() && connections_.count(it->second) != 0) return it->second;
  return connections_.empty() ? -1 : connections_.rbegin()->first;
}

// Returns a copy taken under the lock, which later changes do not reach. An unknown uid gives a
// default state.
device_state emulator::device(const std::string& uid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& devices = service_.devices();
  const auto it = devices.find(uid);
  return it == devices.end() ? device_state{} : it->second;
}

// The change runs with mutex_ held, so it must not call the emulator's public methods: they would
// lock the same mutex again and deadlock.
bool emulator::change_device(const std::string& uid, const std::function<void(register_model&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_state* d = service_.find(uid);
  if (d == nullptr) return false;
  change(*d);
  return true;
}

void emulator::set_download_file(const std::string& uid, const std::string& content) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_state* d = service_.find(uid)) d->download_file = content;
}

// True means that the message is queued, not that it was written: the link may still close first.
bool emulator::send_unsolicited(const std::string& uid, const bytes& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = connection_for(uid);
  if (id < 0) return false;
  schedule_now(id, service_.unsolicited_device_message(uid, command));
  wake();
  return true;
}

// The link is looked up first, so with none open the service is not asked to complete anything.
bool emulator::complete_end_of_transfer(const std::string& uid, const bytes& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = connection_for(uid);
  if (id < 0) return false;
  outgoing_package package;
  if (!service_.complete_end_of_transfer(uid, record, package)) return false;
  schedule_now(id, std::move(package));
  wake();
  return true;
}

// fn runs with mutex_ held and must not call back into the emulator. If a record comes of it and
// no link is open, the record is dropped and the result is still true.
bool emulator::with_exchange(const std::string& uid, const std::function<void(exchange_state&, fault_plan&)>& fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<outgoing_package> record;
  if (!service_.with_exchange(uid, fn, record)) return false;
  const int id = connection_for(uid);
  if (record && id >= 0) {
    schedule_now(id, std::move(*record));
    wake();
  }
  return true;
}

// Ids are collected first because closing erases from the map. The wake makes the loop build its
// poll set without the closed descriptors.
void emulator::drop_connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> ids;
  for (const auto& [id, c] : connections_) ids.push_back(id);
  for (int id : ids) close_connection(id, "dropped by the emulator");
  wake();
}

// Frees the device but leaves its link open. With the occupier_ entry gone, a later close of that
// link no longer touches the device.
bool emulator::restart(const std::string& uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_state* d = service_.find(uid);
  if (d == nullptr) return false;
  d->occupied = false;
  d->service_mode = false;
  occupier_.erase(uid);
  frame_record record;
  record.direction = "event";
  record.uid = uid;
  record.note = "the register restarted";
  log(std::move(record));
  return true;
}

std::vector<frame_record> emulator::frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

// Only the records in memory go; the numbering continues and the log file is untouched.
void emulator::clear_frames() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
}

// Checks the predicate at once and again after each logged record, and returns its last result
// when the time is up. It runs with mutex_ held, so it must look only at the records it is given.
bool emulator::wait_for(const std::function<bool(const std::vector<frame_record>&)>& predicate,
                        std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return predicate(frames_); });
}

// A running total that closing a link does not lower, unlike open_connections.
int emulator::connections_accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

int emulator::open_connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(connections_.size());
}

}  // namespace ts::kkt_emulator
