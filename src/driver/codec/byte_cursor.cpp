/*
 * Moves a bounded read position over borrowed memory, which must outlive the cursor and the
 * cursors split from it. A move checks its count against remaining() first, then either advances
 * in full or sets the failure flag.
 */
#include "codec/byte_cursor.h"

namespace ts::codec {

byte_cursor::byte_cursor(const void* data, std::size_t size) {
  if (data == nullptr) {
    // No bytes to read; a claimed size without data is a broken call.
    failed_ = size != 0;
    return;
  }
  begin_ = static_cast<const std::uint8_t*>(data);
  pos_ = begin_;
  end_ = begin_ + size;
}

byte_cursor::byte_cursor(const std::vector<std::uint8_t>& bytes) : byte_cursor(bytes.data(), bytes.size()) {}

byte_cursor::byte_cursor(const std::string& bytes) : byte_cursor(bytes.data(), bytes.size()) {}

const std::uint8_t* byte_cursor::consume(std::size_t count) {
  // Comparing counts, not pointers, keeps a huge count from overflowing pos_.
  if (failed_ || count > remaining()) {
    failed_ = true;
    return nullptr;
  }
  const std::uint8_t* start = pos_;
  if (count != 0) {
    pos_ += count;
  }
  return start;
}

bool byte_cursor::skip(std::size_t count) {
  if (failed_ || count > remaining()) {
    failed_ = true;
    return false;
  }
  if (count != 0) {
    pos_ += count;
  }
  return true;
}

byte_cursor byte_cursor::take(std::size_t count) {
  byte_cursor part;
  if (failed_ || count > remaining()) {
    failed_ = true;
    part.failed_ = true;
    return part;
  }
  // For count 0 the part stays a default cursor: empty, not failed, with a null position().
  if (count != 0) {
    part = byte_cursor(pos_, count);
    pos_ += count;
  }
  return part;
}

byte_cursor byte_cursor::take_rest() { return take(remaining()); }

}  // namespace ts::codec
