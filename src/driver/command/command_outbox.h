#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/command_type.h"
#include "common/ofd_type.h"
#include "dictionary/error.h"

namespace ts::driver {

// Who answers a request the command engine waits for.
enum class reply_source {
  buffer_task,  // the buffered-task actor: a register request or a start/stop-work marker
  ofd,          // the OFD actor: its answer to an order
};

// Everything the command engine sends or asks of its actor. The engine decides; the actor
// carries out: it tags each task with the command's generation and the request number, keeps
// the time-outs and delivers only the replies that belong to the request awaited.
class command_outbox {
 public:
  virtual ~command_outbox() = default;

  // A device command begins: a new generation, and its overall deadline starts.
  virtual void command_started(command_type command) = 0;
  // One register request of request `number`, handed to the buffered-task actor now or after
  // `delay_ms` milliseconds.
  virtual void send_device_bytes(std::uint16_t number, std::vector<std::uint8_t> bytes, std::int64_t delay_ms) = 0;
  virtual void start_work(std::uint16_t number) = 0;
  virtual void stop_work(std::uint16_t number) = 0;
  virtual void send_ofd_order(ofd_type type) = 0;
  virtual void send_ofd_order(ofd_type type, const std::string& text) = 0;
  virtual void send_ofd_order(ofd_type type, const std::string& text, std::uint8_t byte) = 0;
  // The engine waits for the reply to request `number`; the receive time-out runs.
  virtual void await_reply(std::uint16_t number, reply_source source) = 0;
  // (res_to_device_atom, uid, command, code, text) to the device-manager actor.
  virtual void reply_to_device(command_type command, error::value code, const std::string& text) = 0;
  // The device command ended, whatever its result: the actor is idle again.
  virtual void command_ended() = 0;
};

}  // namespace ts::driver
