/*
 * Checks the link's framing in both directions: encoded frames against stored bytes, and the items
 * a decoder cuts out of a byte stream against expected ones. A frame is FE, two length bytes, an
 * id, the payload and a CRC-8 byte, with FD opening an escape. The decoder appends an item for a
 * finished frame or an error and keeps a half-read frame between calls, so each stream gets a
 * decoder of its own. The last test covers the chunk layer, where a four-byte length, high byte
 * first, precedes the body.
 */
#include "kkt_emulator/frame_codec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_client.h"
#include "kkt_emulator/chunk_codec.h"
#include "kkt_emulator/frame_log.h"
#include "support/test_data.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::frame_decoder;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;
using problem = frame_decoder::problem;

struct golden_frame {
  std::uint8_t id;
  std::string payload;
  bytes wire;
};

// Fields are separated by tabs: the id, the payload and the wire bytes, all in hex, with - for an
// empty payload. A file that cannot be opened gives an empty list, which the caller's check for
// five frames catches.
std::vector<golden_frame> load_golden_frames() {
  std::vector<golden_frame> frames;
  std::ifstream in(ts::test::data_path("golden_frames.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string id, payload, wire;
    std::getline(fields, id, '\t');
    std::getline(fields, payload, '\t');
    std::getline(fields, wire, '\t');
    const bytes p = payload == "-" ? bytes{} : hex_bytes(payload);
    frames.push_back(
        {static_cast<std::uint8_t>(std::stoi(id, nullptr, 16)), std::string(p.begin(), p.end()), hex_bytes(wire)});
  }
  return frames;
}

TEST(emulator_frame_codec, golden_frames_are_written_and_read_back_whole_and_byte_by_byte) {
  const auto frames = load_golden_frames();
  ASSERT_EQ(frames.size(), 5u);
  for (const auto& g : frames) {
    SCOPED_TRACE(to_hex(g.wire));
    EXPECT_EQ(to_hex(ts::kkt_emulator::encode_frame(g.id, g.payload)), to_hex(g.wire));
    // Byte by byte, the decoder has to carry its state across every call, including those that end
    // inside the header; the result must equal that of a single read.
    for (bool byte_by_byte : {false, true}) {
      frame_decoder decoder;
      std::vector<frame_decoder::item> items;
      if (byte_by_byte) {
        for (std::uint8_t b : g.wire) decoder.feed(&b, 1, items);
      } else {
        decoder.feed(g.wire.data(), g.wire.size(), items);
      }
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].error, problem::none);
      EXPECT_EQ(items[0].id, g.id);
      EXPECT_EQ(items[0].payload, g.payload);
    }
  }
}

// 0xF7 is the check value of CRC-8/NRSC-5 over these nine ASCII digits.
TEST(emulator_frame_codec, crc_is_crc8_nrsc5) {
  const std::string digits = "123456789";
  EXPECT_EQ(ts::kkt_emulator::crc8(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0xF7);
}

TEST(emulator_frame_codec, length_bytes_split_at_seven_bits_and_longer_payloads_are_refused) {
  struct row {
    std::size_t length;
    std::string header;  // empty: refused
  };
  // The low seven bits go first: 200 is 1 * 128 + 72, written 48 01, and 0x7E7F is 252 * 128 +
  // 127, written 7f fc. One more, 0x7E80, would need the high byte FD, which is the escape byte,
  // so the encoder returns an empty frame.
  for (const row& r : std::vector<row>{{200, "fe 48 01 07"}, {0x7E7F, "fe 7f fc 07"}, {0x7E80, ""}}) {
    const auto frame = ts::kkt_emulator::encode_frame(0x07, std::string(r.length, 'A'));
    if (r.header.empty()) {
      EXPECT_TRUE(frame.empty());
      continue;
    }
    // Guards the four-byte range taken from the frame below.
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(to_hex(bytes(frame.begin(), frame.begin() + 4)), r.header);
    frame_decoder decoder;
    std::vector<frame_decoder::item> items;
    decoder.feed(frame.data(), frame.size(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].payload.size(), r.length);
  }
}

struct stream_case {
  const char* name;
  const char* input;
  // Expected items in order: "ok ID PAYLOAD" or the problem's name.
  std::vector<std::string> expected;
};

// Turns an item into one short text, so that a failed comparison prints the whole sequence
// readably. An empty payload adds no trailing space: "ok f0".
std::string describe(const frame_decoder::item& item) {
  switch (item.error) {
    case problem::none: {
      std::string text = "ok " + to_hex(bytes{item.id});
      if (!item.payload.empty()) text += " " + ts::kkt_emulator::to_hex(item.payload);
      return text;
    }
    case problem::length_too_big:
      return "length";
    case problem::bad_id:
      return "id";
    case problem::bad_escape:
      return "escape";
    case problem::wrong_crc:
      return "crc";
  }
  return "?";
}

class emulator_frame_reader : public ::testing::TestWithParam<stream_case> {};

TEST_P(emulator_frame_reader, cuts_the_stream_as_the_link_defines) {
  const auto& c = GetParam();
  const bytes input = hex_bytes(c.input);
  frame_decoder decoder;
  std::vector<frame_decoder::item> items;
  decoder.feed(input.data(), input.size(), items);
  std::vector<std::string> got;
  for (const auto& item : items) got.push_back(describe(item));
  EXPECT_EQ(got, c.expected);
}

// A frame cut short by a new FE leaves no item, and neither does noise. A bad id, length or escape
// gives one item, after which bytes are skipped up to the next FE: in the payload escape case 62
// 63 E5 vanish and the following frame is read normally.
INSTANTIATE_TEST_SUITE_P(
    edge_cases, emulator_frame_reader,
    ::testing::Values(
        stream_case{"noise_before_and_between_frames_is_skipped",
                    "00 13 FE 03 00 01 61 62 63 E5 00 FE 00 00 F0 2E",
                    {"ok 01 61 62 63", "ok f0"}},
        stream_case{"stx_in_the_payload_restarts", "FE 03 00 01 61 FE 03 00 01 61 62 63 E5", {"ok 01 61 62 63"}},
        stream_case{"stx_in_the_crc_position_restarts", "FE 03 00 01 61 62 63 FE 00 00 F0 2E", {"ok f0"}},
        stream_case{"bad_escape_in_the_payload", "FE 03 00 01 FD 01 62 63 E5 FE 00 00 F0 2E", {"escape", "ok f0"}},
        stream_case{"bad_escape_in_the_crc", "FE 01 00 01 55 FD 00", {"escape"}},
        stream_case{"id_above_df", "FE 00 00 E5 00 FE 00 00 F0 2E", {"id", "ok f0"}},
        stream_case{"length_above_7e7f", "FE 00 FD 01 FE 00 00 F0 2E", {"length", "ok f0"}},
        stream_case{"wrong_crc", "FE 03 00 01 61 62 63 E6", {"crc"}},
        stream_case{"escaped_crc", "FE 01 00 01 55 FD EE", {"ok 01 55"}},
        stream_case{"two_frames_in_one_read",
                    "FE 03 00 01 61 62 63 E5 FE 03 00 01 61 62 63 E5",
                    {"ok 01 61 62 63", "ok 01 61 62 63"}}),
    [](const ::testing::TestParamInfo<stream_case>& info) { return std::string(info.param.name); });

TEST(emulator_chunk_codec, bodies_are_reassembled_and_oversize_chunks_refused) {
  ts::kkt_emulator::chunk_decoder decoder;
  std::vector<bytes> bodies;
  const bytes two = hex_bytes("00 00 00 02 AA BB 00 00 00 00 00 00 00 01 CC");
  // Three bytes end inside the first four-byte header, so the decoder must keep them and finish
  // the length in the next call.
  ASSERT_TRUE(decoder.feed(two.data(), 3, bodies));
  ASSERT_TRUE(decoder.feed(two.data() + 3, two.size() - 3, bodies));
  ASSERT_EQ(bodies.size(), 2u);  // the empty chunk carries nothing
  EXPECT_EQ(to_hex(bodies[0]), "aa bb");
  EXPECT_EQ(to_hex(bodies[1]), "cc");

  // Only headers are fed here: the largest length is accepted while its body is still to come, and
  // one byte more is refused from the header alone.
  const bytes limit = ts::kkt_emulator::chunk_header(ts::kkt_emulator::max_chunk_body);
  EXPECT_TRUE(ts::kkt_emulator::chunk_decoder().feed(limit.data(), limit.size(), bodies));
  const bytes over = ts::kkt_emulator::chunk_header(ts::kkt_emulator::max_chunk_body + 1);
  EXPECT_FALSE(ts::kkt_emulator::chunk_decoder().feed(over.data(), over.size(), bodies));
  EXPECT_EQ(to_hex(ts::kkt_emulator::encode_chunk(hex_bytes("01 02"))), "00 00 00 02 01 02");
}

}  // namespace
