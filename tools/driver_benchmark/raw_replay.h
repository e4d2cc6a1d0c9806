#pragma once

// A client that speaks to the emulator without the driver: it replays frames the driver sent,
// taken from the emulator's frame log, each once the answers the recording saw before it have
// come. What it takes is the floor of the driver's own time for the same exchange.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/frame_log.h"

namespace ts::benchmark {

// One frame the driver sent, and how many frames the emulator had written to that connection
// before it.
struct replay_step {
  std::uint8_t id = 0;
  std::string payload;
  std::size_t answers_before = 0;
};

// The frames the driver sent on one connection, seq in [from_seq, to_seq); `answers` counts the
// emulator's frames on it and goes on from where the caller left it.
std::vector<replay_step> steps_of(const std::vector<kkt_emulator::frame_record>& frames, int connection,
                                  std::uint64_t from_seq, std::uint64_t to_seq, std::size_t& answers);

// The connection the driver's last frame from `from_seq` on came through.
int last_connection(const std::vector<kkt_emulator::frame_record>& frames, std::uint64_t from_seq);

// The seq after the last record; 0 for an empty log.
std::uint64_t next_seq(const std::vector<kkt_emulator::frame_record>& frames);

class raw_client {
 public:
  raw_client() = default;
  raw_client(const raw_client&) = delete;
  raw_client& operator=(const raw_client&) = delete;
  ~raw_client();

  // Connects to 127.0.0.1:port.
  bool connect_to(std::uint16_t port);
  void disconnect();
  // Sends each step once `answers_before` answers (counted from `answers_at_start`) have come,
  // then waits for the answers up to `answers_at_end`.
  bool replay(const std::vector<replay_step>& steps, std::size_t answers_at_start, std::size_t answers_at_end);

 private:
  bool wait_answers(std::size_t wanted);

  int fd_ = -1;
  kkt_emulator::frame_decoder decoder_;
  std::vector<kkt_emulator::frame_decoder::item> items_;
  std::size_t received_ = 0;
};

}  // namespace ts::benchmark
