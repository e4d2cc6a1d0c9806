#pragma once

// The device-manager service of the register: it reads each package the driver sends and
// builds the response, echoing the uid, plus any asynchronous device messages that follow.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kkt_emulator/buffered_tasks.h"
#include "kkt_emulator/command_table.h"
#include "kkt_emulator/fault.h"
#include "kkt_emulator/model/register_state.h"

namespace ts::protobuf {
class base_message;
class response;
}  // namespace ts::protobuf

namespace ts::kkt_emulator {

// One package to write: an answer (with the request's frame id) or an unsolicited message.
struct outgoing_package {
  std::uint8_t frame_id = 0;
  std::string payload;  // a serialized base_message
  std::string kind;
  bool unsolicited = false;
};

struct service_reply {
  std::vector<outgoing_package> packages;  // the answer first, if there is one
  std::string note;
  bool drop_link = false;  // the register drops the link instead of answering
};

class service_layer {
 public:
  service_layer(const std::vector<std::string>& uids, const command_table& commands, fault_plan& faults,
                std::size_t download_chunk);

  // The reply to one package received in a frame with the given id.
  service_reply handle(std::uint8_t frame_id, const ts::protobuf::base_message& package);

  // An unsolicited device message with the given command bytes (frame id 0xF0).
  outgoing_package unsolicited_device_message(const std::string& uid, const bytes& command);
  // Completes the armed end-of-transfer slot of a device with a record; false when none.
  bool complete_end_of_transfer(const std::string& uid, const bytes& record, outgoing_package& out);

  // Runs fn on a device's FN exchange; a record it leaves waiting is completed into an armed
  // end-of-transfer slot at once (into out). False for an unknown uid.
  bool with_exchange(const std::string& uid, const std::function<void(exchange_state&, fault_plan&)>& fn,
                     std::optional<outgoing_package>& out);

  // The register's own turn at its FN's exchange, between the driver's requests: each device
  // whose FN sends a document to the OFD now (a failed one tried again after its pause), with the
  // unsolicited message that completes its armed end-of-transfer slot.
  std::vector<std::pair<std::string, outgoing_package>> exchange_turn();

  device_state* find(const std::string& uid);
  const std::map<std::string, device_state>& devices() const { return devices_; }

 private:
  // Applies the service faults to a response's uid and result and serializes it.
  std::string finish(ts::protobuf::response& response, const std::string& kind);

  std::map<std::string, device_state> devices_;
  buffered_tasks tasks_;
  fault_plan& faults_;
  std::size_t download_chunk_;
};

}  // namespace ts::kkt_emulator
