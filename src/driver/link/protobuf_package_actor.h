#pragma once

#include <QString>
#include <caf/event_based_actor.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace ts {

namespace logger {
class logger_base;
}
namespace protobuf {
class base_message;
}

// The service-protocol codec of the device link, one for all registers: wraps each request of
// the main client into a base_message payload for the transport, and unwraps each payload the
// transport delivers into the response message of its kind for the main client. The driver is
// the client side only: payloads that carry a request are dropped.
class protobuf_package_actor : public caf::event_based_actor {
 public:
  protobuf_package_actor(caf::actor_config& config, logger::logger_base* logger);
  ~protobuf_package_actor() override;

  void on_exit() override;
  caf::behavior make_behavior() override;

 private:
  void send_package(const std::string& link_name, const std::string& conn_id, const protobuf::base_message& message);
  void read_payload(std::uint8_t frame_id, const std::string& link_name, const std::string& conn_id,
                    const std::vector<std::uint8_t>& payload);

  QString prefix_;
  logger::logger_base* logger_;
  caf::actor transport_;
  caf::actor main_client_;
};

}  // namespace ts
