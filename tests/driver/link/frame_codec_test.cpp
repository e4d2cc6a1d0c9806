/*
 * Builds frames with make_frame and feeds them byte by byte to a frame_reader, which must report a
 * frame at the last byte and not before. On the wire a frame is FE, two length bytes, the id, the
 * payload and a CRC, with FD and FE in the payload or CRC stuffed into two bytes.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_reader.h"
#include "support/hex.h"

namespace {

using ts::test::hex;
using ts::test::to_hex;

struct golden_frame {
  std::uint8_t id;
  std::string payload;
  // The length field counts unstuffed bytes: payload FE 10 FD travels as FD EE 10 FD ED, yet its
  // length stays 3.
  std::string wire;
};

// The worked examples of the frame format, transcribed as written.
const std::vector<golden_frame> golden_frames = {
    {0x01, "61 62 63", "FE 03 00 01 61 62 63 E5"},
    {0x05, "FE 10 FD", "FE 03 00 05 FD EE 10 FD ED EF"},
    {0x01, "55", "FE 01 00 01 55 FD EE"},  // CRC 0xFE, stuffed
    {0xF0, "", "FE 00 00 F0 2E"},
    {0x01, "0A FE FD", "FE 03 00 01 0A FD EE FD ED 29"},
};

TEST(frame_codec, golden_frames_are_written_and_read_back) {
  for (const auto& g : golden_frames) {
    SCOPED_TRACE(g.wire);
    EXPECT_EQ(to_hex(ts::make_frame(g.id, hex(g.payload))), g.wire);

    ts::frame_reader reader;
    const auto wire = hex(g.wire);
    for (std::size_t i = 0; i + 1 < wire.size(); ++i) ASSERT_EQ(reader.push(wire[i]), ts::frame_reader::outcome::more);
    ASSERT_EQ(reader.push(wire.back()), ts::frame_reader::outcome::frame);
    EXPECT_EQ(reader.id(), g.id);
    EXPECT_EQ(to_hex(reader.payload()), to_hex(hex(g.payload)));
  }
}

TEST(frame_codec, crc_is_the_catalogued_crc8_with_the_id_as_first_byte) {
  // The id enters the CRC ahead of the payload, so this runs over the ASCII digits 1 to 9.
  EXPECT_EQ(ts::crc8('1', {'2', '3', '4', '5', '6', '7', '8', '9'}), 0xF7);
  EXPECT_EQ(ts::crc8(0x01, hex("55")), 0xFE);
}

TEST(frame_codec, long_payloads_split_their_length_at_seven_bits) {
  struct row {
    std::size_t length;
    std::string header;
  };
  // The low byte holds length & 0x7F and the next one length >> 7: 200 gives 48 and 01. At 0x7E7F
  // the high byte is FC, just below the reserved FD and FE.
  for (const row& r : std::vector<row>{{200, "FE 48 01 07"}, {0x7E7F, "FE 7F FC 07"}, {127, "FE 7F 00 07"}}) {
    const std::vector<std::uint8_t> payload(r.length, 0x41);
    const auto wire = ts::make_frame(0x07, payload);
    EXPECT_EQ(to_hex({wire.begin(), wire.begin() + 4}), r.header);
    ts::frame_reader reader;
    std::size_t frames = 0;
    for (std::uint8_t b : wire) frames += reader.push(b) == ts::frame_reader::outcome::frame;
    EXPECT_EQ(frames, 1u);
    EXPECT_EQ(reader.payload(), payload);
  }
}

}  // namespace
