#pragma once

// The record of everything that crossed the emulator's link: each frame decoded from the
// driver, each frame written to it, and the link's events (connections, malformed frames).

#include <cstdint>
#include <string>

#include "kkt_emulator/frame_codec.h"

namespace ts::protobuf {
class base_message;
}

namespace ts::kkt_emulator {

struct frame_record {
  std::uint64_t seq = 0;
  double time_ms = 0;     // since the emulator started
  std::string direction;  // "in" (from the driver), "out" (to it) or "event"
  int connection = 0;
  int frame_id = -1;     // -1 for an event
  std::string kind;      // service kind: "occupy", "device_cmd", ...; empty when unknown
  bool request = false;  // a request package (the driver sends only those)
  std::string uid;
  int occupy_type = -1;
  int result = -1;  // the result of a response
  bytes command;    // device_cmd: the register request or answer
  std::int64_t file_type = -1;
  std::int64_t offset = -1;
  bytes chunk;              // upload or download chunk
  std::string fields_json;  // every field of the inner message
  bytes payload;            // the package bytes of the frame
  std::string note;         // events and the faults applied to a written frame
};

// Fills the service fields of a record from a package.
void describe(const ts::protobuf::base_message& message, frame_record& record);

// The record as one line of JSON (no line end).
std::string to_json(const frame_record& record);

std::string to_hex(const bytes& data);
std::string to_hex(const std::string& data);

}  // namespace ts::kkt_emulator
