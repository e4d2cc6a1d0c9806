#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

// The device frame, the same on serial and TCP links:
//   STX | length & 0x7F | length >> 7 | id | stuffed payload | stuffed CRC-8
// The CRC covers the id and the payload before stuffing. Only payload and CRC bytes are stuffed:
// 0xFE is sent as ESC TSTX, 0xFD as ESC TESC.
namespace frame {
constexpr std::uint8_t stx = 0xFE;
constexpr std::uint8_t esc = 0xFD;
constexpr std::uint8_t tstx = 0xEE;
constexpr std::uint8_t tesc = 0xED;
// Longest payload a frame header can announce without its high length byte becoming STX or ESC.
constexpr std::size_t max_payload = 0x7E7F;
// Ids the driver gives its frames run 1..last_request_id; a register's own messages use async_id.
constexpr std::uint8_t last_request_id = 0xDF;
constexpr std::uint8_t async_id = 0xF0;
}  // namespace frame

// CRC-8 with polynomial 0x31, preset 0xFF, most significant bit first, no reflection and no
// final XOR, over the id followed by the payload.
std::uint8_t crc8(std::uint8_t id, const std::vector<std::uint8_t>& payload);

// The frame bytes for one payload. The length is not checked: callers keep payloads within
// frame::max_payload.
std::vector<std::uint8_t> make_frame(std::uint8_t id, const std::vector<std::uint8_t>& payload);

}  // namespace ts
