/*
 * Writes and reads the link's frames. Encoding puts out a raw header, then the payload and
 * checksum with start and escape bytes stuffed. The decoder is a byte-by-byte state machine whose
 * stage, length, id, escape flag and partial payload survive between feed calls, so a frame may be
 * split anywhere, even inside an escape pair. Both directions compute the checksum over unstuffed
 * bytes.
 */
#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

std::uint8_t crc8(const std::uint8_t* data, std::size_t size, std::uint8_t preset) {
  std::uint8_t crc = preset;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80) ? static_cast<std::uint8_t>((crc << 1) ^ 0x31) : static_cast<std::uint8_t>(crc << 1);
    }
  }
  return crc;
}

std::uint8_t frame_crc(std::uint8_t id, const std::string& payload) {
  // The second pass starts from the first one's result, which equals one pass over the id and
  // payload joined. Id 0 with an empty payload gives 0xAC.
  const std::uint8_t after_id = crc8(&id, 1);
  return crc8(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), after_id);
}

void append_stuffed(bytes& out, std::uint8_t byte) {
  if (byte == frame_start) {
    out.push_back(frame_escape);
    out.push_back(escaped_start);
  } else if (byte == frame_escape) {
    out.push_back(frame_escape);
    out.push_back(escaped_escape);
  } else {
    out.push_back(byte);
  }
}

bytes encode_frame(std::uint8_t id, const std::string& payload) {
  if (payload.size() > max_frame_payload) return {};
  bytes out;
  out.reserve(payload.size() + payload.size() / 8 + 6);
  out.push_back(frame_start);
  // The low byte carries seven bits, so 300 is written as 44 and 2 (44 + 2 * 128). At the maximum
  // 0x7E7F the high byte is 0xFC, so neither length byte can equal the escape or start byte and
  // both go out unstuffed.
  out.push_back(static_cast<std::uint8_t>(payload.size() & 0x7F));
  out.push_back(static_cast<std::uint8_t>(payload.size() >> 7));
  out.push_back(id);
  for (char c : payload) append_stuffed(out, static_cast<std::uint8_t>(c));
  append_stuffed(out, frame_crc(id, payload));
  return out;
}

void frame_decoder::reset() { restart(stage::idle); }

void frame_decoder::restart(stage next) {
  stage_ = next;
  length_ = 0;
  id_ = 0;
  escaped_ = false;
  payload_.clear();
}

// Reports the id read so far, which is still 0 for a bad length, then goes idle: the rest of the
// bad frame is skipped up to the next start byte.
void frame_decoder::fail(problem p, std::vector<item>& out) {
  item bad;
  bad.error = p;
  bad.id = id_;
  out.push_back(std::move(bad));
  restart(stage::idle);
}

void frame_decoder::feed(const std::uint8_t* data, std::size_t size, std::vector<item>& out) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    // A start byte is never part of a frame's body: wherever it appears a new frame begins.
    if (b == frame_start && stage_ != stage::length_low && stage_ != stage::length_high && stage_ != stage::id) {
      restart(stage::length_low);
      continue;
    }
    switch (stage_) {
      case stage::idle:
        break;
      case stage::length_low:
        length_ = b;
        stage_ = stage::length_high;
        break;
      case stage::length_high:
        length_ += static_cast<std::size_t>(b) * 128;
        if (length_ > max_frame_payload) {
          fail(problem::length_too_big, out);
        } else {
          stage_ = stage::id;
        }
        break;
      case stage::id:
        if (b > max_answer_id && b != unsolicited_frame_id) {
          id_ = b;
          fail(problem::bad_id, out);
        } else {
          id_ = b;
          // An empty payload must bypass the body stage, which stores a byte before comparing
          // sizes and would never match 0.
          stage_ = length_ == 0 ? stage::crc : stage::body;
        }
        break;
      case stage::body:
      case stage::crc: {
        std::uint8_t value = b;
        if (escaped_) {
          escaped_ = false;
          if (b == escaped_start) {
            value = frame_start;
          } else if (b == escaped_escape) {
            value = frame_escape;
          } else {
            fail(problem::bad_escape, out);
            break;
          }
        } else if (b == frame_escape) {
          escaped_ = true;
          break;
        }
        if (stage_ == stage::body) {
          payload_.push_back(static_cast<char>(value));
          // The length counts unstuffed bytes: FD EE adds one.
          if (payload_.size() == length_) stage_ = stage::crc;
          break;
        }
        if (value != frame_crc(id_, payload_)) {
          fail(problem::wrong_crc, out);
          break;
        }
        item good;
        good.id = id_;
        good.payload = std::move(payload_);
        out.push_back(std::move(good));
        // Also clears the moved-from payload_ before the next frame uses it.
        restart(stage::idle);
        break;
      }
    }
  }
}

const char* problem_text(frame_decoder::problem p) {
  switch (p) {
    case frame_decoder::problem::none:
      return "";
    case frame_decoder::problem::length_too_big:
      return "length above 0x7E7F";
    case frame_decoder::problem::bad_id:
      return "frame id above 0xDF";
    case frame_decoder::problem::bad_escape:
      return "escape byte not followed by ED or EE";
    case frame_decoder::problem::wrong_crc:
      return "wrong crc";
  }
  return "";
}

}  // namespace ts::kkt_emulator
