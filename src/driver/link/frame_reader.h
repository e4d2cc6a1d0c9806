#pragma once

#include <cstdint>
#include <vector>

namespace ts {

// Cuts one connection's byte stream into device frames, one byte at a time. Its memory is
// bounded: a frame announcing more than frame::max_payload bytes is refused at its header.
class frame_reader {
 public:
  enum class state : std::uint8_t { wait_stx = 0, length = 1, id = 2, payload = 3, crc = 4 };
  enum class outcome : std::uint8_t {
    more,   // the byte was taken; no frame is complete
    frame,  // a frame with a good CRC is complete: id() and payload() hold it until the next push
    error,  // the frame was malformed and dropped: error_text() tells why; the reader waits for STX
  };

  outcome push(std::uint8_t byte);

  // Back to waiting for STX; the payload's storage is kept.
  void reset();

  state current_state() const { return state_; }
  std::uint8_t id() const { return id_; }
  const std::vector<std::uint8_t>& payload() const { return payload_; }
  // Texts of the transport's log lines: "length > 0x7E7F", "id > 0xdf",
  // "byte != TESC && !=TSTX" or "wrong crc"; empty after any other outcome.
  const char* error_text() const { return error_; }

 private:
  outcome fail(const char* text);
  outcome finish();

  state state_ = state::wait_stx;
  std::uint16_t length_ = 0;
  std::uint8_t id_ = 0;
  std::vector<std::uint8_t> payload_;
  std::uint8_t crc_ = 0;
  // In state length: the low length byte has been read; in payload and crc: ESC came last.
  bool escape_ = false;
  // The previous push completed a frame, which stays readable until this push.
  bool complete_ = false;
  const char* error_ = "";
};

}  // namespace ts
