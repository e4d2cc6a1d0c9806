#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::codec {

// A bounded read position over bytes that the cursor does not own.
//
// Every read either takes all the bytes it needs or none: when fewer bytes
// remain than a read needs, the cursor is marked failed and stays where it
// is. A reader may also fail the cursor for bytes that make no value (a BCD
// number beyond 64 bits). From then on every read fails too, so a caller may
// run a whole layout of reads and check failed() once at the end. A failed
// read gives a zero value (or an empty one) and never touches memory past the
// end.
class byte_cursor {
 public:
  byte_cursor() = default;
  byte_cursor(const void* data, std::size_t size);
  explicit byte_cursor(const std::vector<std::uint8_t>& bytes);
  explicit byte_cursor(const std::string& bytes);
  // The cursor would point into a temporary that dies at once.
  explicit byte_cursor(std::vector<std::uint8_t>&&) = delete;
  explicit byte_cursor(std::string&&) = delete;

  std::size_t remaining() const { return failed_ ? 0 : static_cast<std::size_t>(end_ - pos_); }
  bool at_end() const { return remaining() == 0; }
  // Bytes consumed since the start.
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }
  const std::uint8_t* position() const { return pos_; }

  bool failed() const { return failed_; }
  bool ok() const { return !failed_; }
  // Marks the cursor failed, e.g. when a value read does not make sense.
  void fail() { failed_ = true; }

  // Takes `count` bytes and returns their start, valid for `count` bytes.
  // When fewer remain it fails and returns nullptr; test failed(), not the
  // pointer, since taking 0 bytes of no data also gives nullptr.
  const std::uint8_t* consume(std::size_t count);
  // Steps over `count` bytes; false (and failed) when fewer remain.
  bool skip(std::size_t count);
  // A cursor over the next `count` bytes, which this cursor steps over.
  // When fewer remain, both this cursor and the result are failed.
  byte_cursor take(std::size_t count);
  // A cursor over everything that remains; this cursor moves to the end.
  byte_cursor take_rest();

 private:
  const std::uint8_t* begin_ = nullptr;
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool failed_ = false;
};

}  // namespace ts::codec
