#pragma once

// The register's side of the device link framing: STX, two length bytes, the frame id, the
// stuffed payload and a stuffed CRC-8 over the id and the payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::kkt_emulator {

using bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t frame_start = 0xFE;
inline constexpr std::uint8_t frame_escape = 0xFD;
inline constexpr std::uint8_t escaped_start = 0xEE;   // FD EE stands for FE
inline constexpr std::uint8_t escaped_escape = 0xED;  // FD ED stands for FD
inline constexpr std::size_t max_frame_payload = 0x7E7F;
inline constexpr std::uint8_t max_answer_id = 0xDF;
inline constexpr std::uint8_t unsolicited_frame_id = 0xF0;

// CRC-8 with polynomial 0x31, preset 0xFF, most significant bit first, no reflection and no
// final XOR, run over the bytes in order.
std::uint8_t crc8(const std::uint8_t* data, std::size_t size, std::uint8_t preset = 0xFF);
// The frame checksum: the id byte first, then the payload.
std::uint8_t frame_crc(std::uint8_t id, const std::string& payload);

// One whole frame. The payload must not exceed max_frame_payload (the length could not be
// written otherwise); a longer one gives an empty result.
bytes encode_frame(std::uint8_t id, const std::string& payload);

// Appends a byte to a frame body, stuffed.
void append_stuffed(bytes& out, std::uint8_t byte);

// Cuts a byte stream into frames. Bytes outside a frame are skipped; an STX inside a frame
// drops what was read and starts over; every malformed frame is reported and dropped.
class frame_decoder {
 public:
  enum class problem { none, length_too_big, bad_id, bad_escape, wrong_crc };

  struct item {
    problem error = problem::none;  // none: a good frame
    std::uint8_t id = 0;
    std::string payload;
  };

  // Decodes `size` bytes and appends every complete frame or error to `out`.
  void feed(const std::uint8_t* data, std::size_t size, std::vector<item>& out);
  // Forgets a partly read frame.
  void reset();

 private:
  enum class stage { idle, length_low, length_high, id, body, crc };
  void restart(stage next);
  void fail(problem p, std::vector<item>& out);

  stage stage_ = stage::idle;
  std::size_t length_ = 0;
  std::uint8_t id_ = 0;
  bool escaped_ = false;
  std::string payload_;
};

const char* problem_text(frame_decoder::problem p);

}  // namespace ts::kkt_emulator
