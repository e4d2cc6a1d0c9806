#pragma once

// The length-prefixed carrier some register firmware uses on TCP: a 4-byte big-endian body
// length, then the body (one or more frames).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

inline constexpr std::uint32_t max_chunk_body = 0x100000;

// The four length bytes of a chunk.
bytes chunk_header(std::uint32_t body_length);
bytes encode_chunk(const bytes& body);

// Reassembles chunk bodies from a byte stream.
class chunk_decoder {
 public:
  // Appends each complete body to `bodies`. Returns false (and stops) when a header announces
  // more than max_chunk_body bytes: the stream cannot be trusted past that point.
  bool feed(const std::uint8_t* data, std::size_t size, std::vector<bytes>& bodies);

 private:
  bytes header_;
  bytes body_;
  std::uint32_t expected_ = 0;
  bool in_body_ = false;
};

}  // namespace ts::kkt_emulator
