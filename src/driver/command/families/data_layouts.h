#pragma once

// What the data queries of the register and of its FN share: the caller's inputs a data type
// needs, and answers read through a bounded cursor, a short one ending the command with 15.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "codec/byte_cursor.h"
#include "command/command_engine.h"

namespace ts::driver {

// The caller's value of a parameter the data type needs; false (and the command ended with 8)
// when it was not set.
bool required_input(command_engine& e, int id, std::uint64_t& value);
// The same for a value the register's field holds only up to `limit`: a wider one ends the
// command with 13.
bool required_input(command_engine& e, int id, std::uint64_t limit, std::uint64_t& value);

// One answer's layout: `in` reads the answer of `request` from `offset`. A request that is
// missing, was answered with a code or whose answer is too short fails the cursor; ok() then
// stores 15 for the command.
class answer_layout {
 public:
  answer_layout(command_engine& e, const device_request* request, step code, std::size_t offset)
      : engine_(e), code_(code), in(e.answer_from(request, offset, available_)) {}
  // The first request of the step.
  answer_layout(command_engine& e, step code, std::size_t offset)
      : answer_layout(e, e.requests().find_first_request(code), code, offset) {}

  bool ok() {
    if (!in.failed()) return true;
    engine_.layout_failed(code_);
    return false;
  }

 private:
  command_engine& engine_;
  step code_;
  bool available_ = false;

 public:
  codec::byte_cursor in;
};

// The bytes from the cursor to the end of the answer, as UTF-8 text.
QString utf8_rest(codec::byte_cursor& in);

// The FFD tag dictionary's entry of the tag as outputs: its name, type and whether it is
// compound and repeatable.
void store_tag_info(parameter_store& p, std::uint16_t tag);

// Hundredths as roubles.
inline double money(std::uint64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

}  // namespace ts::driver
