/*
 * Wraps a body in its big-endian length and takes such chunks apart again from a byte stream that
 * may be cut anywhere. The decoder keeps a half-read header or body between feeds, so each stream
 * needs its own decoder, fed in order.
 */
#include "kkt_emulator/chunk_codec.h"

#include <algorithm>

namespace ts::kkt_emulator {

bytes chunk_header(std::uint32_t body_length) {
  return {static_cast<std::uint8_t>(body_length >> 24), static_cast<std::uint8_t>(body_length >> 16),
          static_cast<std::uint8_t>(body_length >> 8), static_cast<std::uint8_t>(body_length)};
}

bytes encode_chunk(const bytes& body) {
  bytes out = chunk_header(static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool chunk_decoder::feed(const std::uint8_t* data, std::size_t size, std::vector<bytes>& bodies) {
  std::size_t i = 0;
  while (i < size) {
    if (!in_body_) {
      header_.push_back(data[i++]);
      if (header_.size() < 4) continue;
      expected_ = (std::uint32_t{header_[0]} << 24) | (std::uint32_t{header_[1]} << 16) |
                  (std::uint32_t{header_[2]} << 8) | std::uint32_t{header_[3]};
      header_.clear();
      if (expected_ > max_chunk_body) return false;
      in_body_ = true;
      body_.clear();
      // Without this reset the next byte fed would deliver an empty body.
      if (expected_ == 0) {
        in_body_ = false;  // an empty chunk carries nothing
      }
      continue;
    }
    // Stops at the body's end: with 3 bytes missing and 10 at hand it takes 3, and the other 7
    // start the next header.
    const std::size_t take = std::min<std::size_t>(expected_ - body_.size(), size - i);
    body_.insert(body_.end(), data + i, data + i + take);
    i += take;
    if (body_.size() == expected_) {
      bodies.push_back(std::move(body_));
      body_.clear();
      in_body_ = false;
    }
  }
  return true;
}

}  // namespace ts::kkt_emulator
