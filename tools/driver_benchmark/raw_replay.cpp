/*
 * Turns a recorded frame log into timed steps and plays them back over a plain loopback socket.
 * steps_of walks the log and stamps each incoming frame with the number of outgoing frames seen so
 * far. raw_client connects, then replay writes each frame only after wait_answers has counted
 * enough decoded frames, so the recorded order of requests and answers is kept. The counter
 * received_ is shared by both and starts from zero for each replay.
 */
#include "raw_replay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ts::benchmark {

using kkt_emulator::frame_record;

std::vector<replay_step> steps_of(const std::vector<frame_record>& frames, int connection, std::uint64_t from_seq,
                                  std::uint64_t to_seq, std::size_t& answers) {
  std::vector<replay_step> steps;
  for (const frame_record& f : frames) {
    if (f.connection != connection || f.seq < from_seq || f.seq >= to_seq) continue;
    // Counted before the push below, so a step carries the total up to its own place: out, out, in
    // gives answers_before 2.
    if (f.direction == "out") ++answers;
    if (f.direction == "in" && f.frame_id >= 0)
      steps.push_back(
          {static_cast<std::uint8_t>(f.frame_id), std::string(f.payload.begin(), f.payload.end()), answers});
  }
  return steps;
}

int last_connection(const std::vector<frame_record>& frames, std::uint64_t from_seq) {
  int connection = 0;
  for (const frame_record& f : frames)
    if (f.seq >= from_seq && f.direction == "in") connection = f.connection;
  return connection;
}

std::uint64_t next_seq(const std::vector<frame_record>& frames) { return frames.empty() ? 0 : frames.back().seq + 1; }

raw_client::~raw_client() { disconnect(); }

bool raw_client::connect_to(std::uint16_t port) {
  disconnect();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void raw_client::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  decoder_ = kkt_emulator::frame_decoder();
  received_ = 0;
}

bool raw_client::replay(const std::vector<replay_step>& steps, std::size_t answers_at_start,
                        std::size_t answers_at_end) {
  for (const replay_step& s : steps) {
    // Recorded totals go on across ranges, while received_ starts at 0: a step stamped 7 in a
    // range starting at 5 waits for 2 answers.
    if (!wait_answers(s.answers_before - answers_at_start)) return false;
    const kkt_emulator::bytes frame = kkt_emulator::encode_frame(s.id, s.payload);
    if (::write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  }
  const bool done = wait_answers(answers_at_end - answers_at_start);
  received_ = 0;
  return done;
}

bool raw_client::wait_answers(std::size_t wanted) {
  while (received_ < wanted) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    std::uint8_t buffer[8192];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    // Only the number of decoded items matters, so each read starts with an empty list.
    items_.clear();
    decoder_.feed(buffer, static_cast<std::size_t>(n), items_);
    received_ += items_.size();
  }
  return true;
}

}  // namespace ts::benchmark
