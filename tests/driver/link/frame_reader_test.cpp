/*
 * Runs whole byte streams, many of them damaged, through one frame_reader and compares the events
 * it reports with a table. The cases fix how the reader finds its way back to the next frame: an
 * FE starts a new frame from within a payload, after an escape byte or in the CRC position, while
 * an error sends it back to skipping bytes until the next FE.
 */
#include "link/frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "support/hex.h"

namespace {

using ts::test::hex;
using ts::test::to_hex;

// What a stream gives: "frame <id> <payload hex>" or "error <text>", in order.
std::vector<std::string> read_stream(const std::vector<std::uint8_t>& bytes) {
  ts::frame_reader reader;
  std::vector<std::string> events;
  for (std::uint8_t b : bytes) {
    switch (reader.push(b)) {
      case ts::frame_reader::outcome::frame:
        events.push_back("frame " + to_hex({reader.id()}) + (reader.payload().empty() ? "" : " ") +
                         to_hex(reader.payload()));
        // The id and payload are read before reset, which empties the payload. After an error
        // there is no reset: the same reader has to pick up the next frame by itself.
        reader.reset();
        break;
      case ts::frame_reader::outcome::error:
        events.push_back(std::string("error ") + reader.error_text());
        break;
      case ts::frame_reader::outcome::more:
        break;
    }
  }
  return events;
}

// Lets hand-written broken bytes and make_frame output follow each other in one stream.
std::vector<std::uint8_t> join(std::vector<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct reader_case {
  const char* name;
  std::vector<std::uint8_t> stream;
  std::vector<std::string> events;
};

// 128 does not fit in seven bits. Its case puts 80 00 in the header by hand, so the reader has to
// add the low byte unmasked to the high byte shifted by 7.
const std::vector<std::uint8_t> long_payload(128, 0x33);
// The largest length, with each byte stuffed: 32383 payload bytes become 64766 on the wire.
const std::vector<std::uint8_t> longest_payload(0x7E7F, 0xFE);

// A restart on FE drops the partial frame without an error event. Ids up to 0xDF and 0xF0 itself
// are accepted. Length bytes 00 FD mean 0xFD * 128 = 0x7E80, one above the limit, and are refused
// before the id is read.
const std::vector<reader_case> reader_cases = {
    {"idle bytes before STX are skipped", hex("00 00 00 FE 00 00 F0 2E"), {"frame F0"}},
    {"restart on STX inside the payload", hex("FE 03 00 01 61 FE 01 00 01 55 FD EE"), {"frame 01 55"}},
    {"ESC then STX also restarts", join({hex("FE 02 00 01 61 FD"), ts::make_frame(2, hex("62"))}), {"frame 02 62"}},
    {"STX in the CRC position restarts", join({hex("FE 01 00 01 55"), ts::make_frame(3, {})}), {"frame 03"}},
    {"bad escape in the payload",
     hex("FE 02 00 01 FD 41 FE 00 00 F0 2E"),
     {"error byte != TESC && !=TSTX", "frame F0"}},
    {"bad escape in the CRC", hex("FE 01 00 01 55 FD 41 FE 00 00 F0 2E"), {"error byte != TESC && !=TSTX", "frame F0"}},
    {"id between 0xE0 and 0xEF", hex("FE 01 00 E5 55 00"), {"error id > 0xdf"}},
    {"id 0xFE is an error, not a new frame", hex("FE 01 00 FE 01 00 01 55 FD EE"), {"error id > 0xdf"}},
    {"id 0xF1", hex("FE 00 00 F1 00"), {"error id > 0xdf"}},
    {"length 0x7E80 is refused at the header",
     hex("FE 00 FD 01 00 FE 00 00 F0 2E"),
     {"error length > 0x7E7F", "frame F0"}},
    {"the low length byte is used whole",
     join({hex("FE 80 00"), {0x07}, long_payload, {ts::crc8(7, long_payload)}}),
     {"frame 07 " + to_hex(long_payload)}},
    {"the longest payload passes", ts::make_frame(9, longest_payload), {"frame 09 " + to_hex(longest_payload)}},
    {"wrong crc", hex("FE 03 00 01 61 62 63 E6 FE 00 00 F0 2E"), {"error wrong crc", "frame F0"}},
    {"two frames joined, garbage between",
     join({ts::make_frame(1, hex("0A FE FD")), hex("00 11"), ts::make_frame(0xDF, hex("FD"))}),
     {"frame 01 0A FE FD", "frame DF FD"}},
};

TEST(frame_reader, edge_cases) {
  for (const auto& c : reader_cases) EXPECT_EQ(read_stream(c.stream), c.events) << c.name;
}

TEST(frame_reader, reset_drops_a_partial_frame) {
  ts::frame_reader reader;
  // The header announces three payload bytes and one has come, so the reader is left waiting in
  // the payload state.
  for (std::uint8_t b : hex("FE 03 00 01 61")) reader.push(b);
  EXPECT_EQ(reader.current_state(), ts::frame_reader::state::payload);
  reader.reset();
  EXPECT_EQ(reader.current_state(), ts::frame_reader::state::wait_stx);
  EXPECT_TRUE(reader.payload().empty());
  EXPECT_EQ(read_stream(hex("61 62 E5")), std::vector<std::string>{});
}

}  // namespace
