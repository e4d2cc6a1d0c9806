#pragma once

// The service-protocol codec of the device link, one for all registers: wraps each request of
// the main client into a base_message payload for the transport, and unwraps each payload the
// transport delivers into the response message of its kind for the main client. The driver is
// the client side only: payloads that carry a request are dropped.
//
// Messages taken:
//   (registration_atom, transport actor, main client)  wires it; until then nothing goes anywhere
//   (req_get_devices_atom | req_update_device_atom | req_remove_device_atom |
//    req_set_device_mode_atom | req_get_com_ports_atom | req_device_cmd_atom | req_occupy_atom |
//    req_unoccupy_atom | req_upload_file_atom | req_download_file_atom,
//    std::string link_name, std::string conn_id, std::string request)
//                                                      a request of the main client, sent to the
//                                                      transport as (resp_transport_cmd_atom,
//                                                      link_name, conn_id, bytes payload)
//   (read_bytes_atom, std::uint8_t frame_id, std::string link_name, std::string conn_id, bytes payload)
//                                                      a frame's payload from the transport; its
//                                                      response goes to the main client as (res_*_atom,
//                                                      link_name, conn_id, std::string response), the
//                                                      device command's with the frame id first
//   (req_close_connection_atom, std::string link_name, std::string conn_id)
//   (line_busy_atom, std::string link_name, std::string conn_id)
//                                                      passed to the main client
//   (start_read_bytes_atom)                            passed to the transport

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
