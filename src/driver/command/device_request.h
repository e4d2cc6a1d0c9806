#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/byte_cursor.h"
#include "dictionary/error.h"
#include "dictionary/step.h"

namespace ts::driver {

// One queued register request of a device command, or a pseudo-step that the command engine
// carries out itself.
struct device_request {
  device_request() = default;
  device_request(std::uint16_t number, driver::step step) : number(number), step(step) {}
  device_request(std::uint16_t number, driver::step step, std::vector<std::uint8_t> data)
      : number(number), step(step), data(std::move(data)) {}
  device_request(std::uint16_t number, driver::step step, std::vector<std::uint8_t> data, bool wait_reply)
      : number(number), step(step), data(std::move(data)), wait_reply(wait_reply) {}
  device_request(std::uint16_t number, driver::step step, std::vector<std::uint8_t> data, bool wait_reply,
                 std::int64_t delay_ms)
      : number(number), step(step), data(std::move(data)), wait_reply(wait_reply), delay_ms(delay_ms) {}

  std::uint16_t number = 0;                // position in the command's queue, unique within it
  driver::step step = driver::step::beep;  // command bytes to send, raw bytes, or a pseudo-step
  std::vector<std::uint8_t> data;          // payload after the step's command bytes
  std::vector<std::uint8_t> answer;        // the register's reply once accepted
  // The code the reply came with: 0, or one of the codes a command accepts (an answer that
  // came with a non-zero code holds no data the layouts can rely on).
  error::value answer_code = error::ok;
  bool answered = false;      // a reply was accepted for this request
  bool wait_reply = true;     // wait for the reply before the next request
  std::int64_t delay_ms = 0;  // hand the bytes over that many milliseconds later
};

// A cursor over the request's answer from `offset`; failed when the request is missing, has no
// answer yet, or was answered with a code (its bytes then hold no data the layouts can rely on).
codec::byte_cursor answer_cursor(const device_request* request, std::size_t offset);

}  // namespace ts::driver
