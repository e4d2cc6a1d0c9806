/*
 * Builds a frame in one pass: the plain header, then payload and checksum through the stuffing
 * step, so that STX in those parts can only mean a new frame.
 */
#include "link/frame_codec.h"

namespace ts {

namespace {

std::uint8_t crc8_step(std::uint8_t reg, std::uint8_t byte) {
  reg ^= byte;
  for (int bit = 0; bit < 8; ++bit)
    reg = (reg & 0x80) ? static_cast<std::uint8_t>((reg << 1) ^ 0x31) : static_cast<std::uint8_t>(reg << 1);
  return reg;
}

void append_stuffed(std::vector<std::uint8_t>& out, std::uint8_t byte) {
  if (byte == frame::stx) {
    out.push_back(frame::esc);
    out.push_back(frame::tstx);
  } else if (byte == frame::esc) {
    out.push_back(frame::esc);
    out.push_back(frame::tesc);
  } else {
    out.push_back(byte);
  }
}

}  // namespace

std::uint8_t crc8(std::uint8_t id, const std::vector<std::uint8_t>& payload) {
  std::uint8_t reg = crc8_step(0xFF, id);
  for (std::uint8_t byte : payload) reg = crc8_step(reg, byte);
  return reg;
}

std::vector<std::uint8_t> make_frame(std::uint8_t id, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  // The 6 covers STX, two length bytes, the id and a checksum stuffed to two bytes; an eighth of
  // the payload is room for stuffing, and more makes the vector grow.
  out.reserve(payload.size() + payload.size() / 8 + 6);
  const std::size_t length = payload.size();
  out.push_back(frame::stx);
  // A payload of 300 bytes gives 300 & 0x7F = 44 here and 300 >> 7 = 2 next; the reader adds 44 +
  // 2 * 128.
  out.push_back(static_cast<std::uint8_t>(length & 0x7F));
  out.push_back(static_cast<std::uint8_t>((length >> 7) & 0xFF));
  out.push_back(id);
  for (std::uint8_t byte : payload) append_stuffed(out, byte);
  append_stuffed(out, crc8(id, payload));
  return out;
}

}  // namespace ts
