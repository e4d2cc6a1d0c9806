// libFuzzer target for the device frame reader and writer.
//
// Mode byte even: the rest is a byte stream from a register; the reader's memory stays within the
// length limit, and every frame it reports survives a write/read round trip.
// Mode byte odd: the rest is a payload; its frame must read back as exactly that payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/frame_codec.h"
#include "link/frame_reader.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::vector<std::uint8_t>> read_all(const std::vector<std::uint8_t>& stream, ts::frame_reader& reader) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint8_t b : stream) {
    const auto outcome = reader.push(b);
    check(reader.payload().size() <= ts::frame::max_payload);
    if (outcome == ts::frame_reader::outcome::frame) {
      check(reader.id() <= ts::frame::last_request_id || reader.id() == ts::frame::async_id);
      frames.push_back(reader.payload());
      frames.back().insert(frames.back().begin(), reader.id());
      reader.reset();
    } else if (outcome == ts::frame_reader::outcome::error) {
      check(reader.error_text()[0] != '\0');
      check(reader.current_state() == ts::frame_reader::state::wait_stx);
    }
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> rest(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    ts::frame_reader reader;
    for (const auto& frame : read_all(rest, reader)) {
      const std::uint8_t id = frame[0];
      const std::vector<std::uint8_t> payload(frame.begin() + 1, frame.end());
      ts::frame_reader again;
      const auto back = read_all(ts::make_frame(id, payload), again);
      check(back.size() == 1 && back[0] == frame);
    }
  } else {
    if (rest.size() > ts::frame::max_payload) return 0;
    const std::uint8_t id = static_cast<std::uint8_t>((data[0] >> 1) % (ts::frame::last_request_id + 1));
    const auto wire = ts::make_frame(id, rest);
    for (std::size_t i = 1; i < wire.size(); ++i) check(wire[i] != ts::frame::stx);  // only the first byte is STX
    ts::frame_reader reader;
    const auto back = read_all(wire, reader);
    check(back.size() == 1 && back[0][0] == id &&
          std::vector<std::uint8_t>(back[0].begin() + 1, back[0].end()) == rest);
  }
  return 0;
}
