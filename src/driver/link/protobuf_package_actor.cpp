/*
 * Translates between the main client's typed requests and responses and the base_message bytes
 * that the transport carries. A request arrives as serialized inner bytes, is parsed into its
 * member of a base_message and leaves through send_package; a payload from the transport goes
 * through read_payload, which picks the main client message by the response's kind. Both
 * directions rely on the two actor handles set by the registration message, so that message has to
 * come first. No request is remembered here: link_name and conn_id travel with each message and
 * are what ties an answer to its connection.
 */
#include "link/protobuf_package_actor.h"

#include "common/line_busy.h"
#include "common/stdout_line.h"
#include "common/type_ids.h"
#include "logger/logger_base.h"
#include "tessel.pb.h"

namespace ts {

namespace {

// The handler of one request kind: the inner request bytes become the kind's member of a
// base_message request. Bytes that do not parse do not stop the request; it carries whatever the
// parser produced.
template <class Atom, class Inner, Inner* (protobuf::request::*Member)()>
auto request_handler(protobuf_package_actor* self,
                     void (protobuf_package_actor::*send)(const std::string&, const std::string&,
                                                          const protobuf::base_message&)) {
  // The Atom parameter carries no data; its type is what makes CAF choose this handler among those
  // with the same three strings. Capturing the raw self works because the handler lives in that
  // actor's own behavior.
  return [self, send](Atom, const std::string& link_name, const std::string& conn_id, const std::string& inner) {
    // Built anew for each request, so no field of an earlier one can leak in. Calling the mutable_
    // accessor also selects the request's kind, even when the inner bytes are empty.
    protobuf::base_message message;
    (message.mutable_req()->*Member)()->ParseFromString(inner);
    (self->*send)(link_name, conn_id, message);
  };
}

}  // namespace

protobuf_package_actor::protobuf_package_actor(caf::actor_config& config, logger::logger_base* logger)
    : caf::event_based_actor(config), prefix_("[protobuf_package_actor]: "), logger_(logger) {}

protobuf_package_actor::~protobuf_package_actor() = default;

// Lets go of both handles. They are strong references, so actors that hold one another would
// otherwise keep each other from being destroyed.
void protobuf_package_actor::on_exit() {
  stdout_line(prefix_.toStdString() + "on_exit() ");
  transport_ = nullptr;
  main_client_ = nullptr;
}

caf::behavior protobuf_package_actor::make_behavior() {
  logger_->debug(prefix_ + " spawn");
  using protobuf::request;
  // Taken here because send_package is private and request_handler, a free function, could not
  // name it. This local also hides the inherited send, which is why the lambdas below write
  // this->send.
  const auto send = &protobuf_package_actor::send_package;
  return {
      [this](registration_atom, const caf::actor& transport, const caf::actor& main_client) {
        // A later registration replaces both handles, and messages handled after it go to the new
        // actors.
        transport_ = transport;
        main_client_ = main_client;
      },
      [this](req_close_connection_atom, const std::string& link_name, const std::string& conn_id) {
        this->send(main_client_, req_close_connection_atom_v, link_name, conn_id);
      },
      [this](line_busy_atom, const std::string& link_name, const std::string& conn_id) {
        this->send(main_client_, line_busy_atom_v, link_name, conn_id);
      },
      [this](start_read_bytes_atom) { this->send(transport_, start_read_bytes_atom_v); },
      [this](read_bytes_atom, std::uint8_t frame_id, const std::string& link_name, const std::string& conn_id,
             const std::vector<std::uint8_t>& payload) { read_payload(frame_id, link_name, conn_id, payload); },
      request_handler<req_get_devices_atom, protobuf::req_get_devices, &request::mutable_get_devices>(this, send),
      request_handler<req_update_device_atom, protobuf::req_update_device, &request::mutable_update_device>(this, send),
      request_handler<req_remove_device_atom, protobuf::req_remove_device, &request::mutable_remove_device>(this, send),
      request_handler<req_set_device_mode_atom, protobuf::req_set_device_mode, &request::mutable_set_device_mode>(this,
                                                                                                                  send),
      request_handler<req_get_com_ports_atom, protobuf::req_get_com_ports, &request::mutable_get_com_ports>(this, send),
      request_handler<req_device_cmd_atom, protobuf::req_device_cmd, &request::mutable_device_cmd>(this, send),
      request_handler<req_occupy_atom, protobuf::req_occupy, &request::mutable_occupy>(this, send),
      request_handler<req_unoccupy_atom, protobuf::req_unoccupy, &request::mutable_unoccupy>(this, send),
      request_handler<req_upload_file_atom, protobuf::req_upload_file, &request::mutable_upload_file>(this, send),
      request_handler<req_download_file_atom, protobuf::req_download_file, &request::mutable_download_file>(this, send),
  };
}

void protobuf_package_actor::send_package(const std::string& link_name, const std::string& conn_id,
                                          const protobuf::base_message& message) {
  // ByteSizeLong also stores the sizes of the nested messages, which the next call depends on. The
  // message must not change between the two, or the bytes written would no longer fit the buffer.
  std::vector<std::uint8_t> payload(message.ByteSizeLong());
  message.SerializeWithCachedSizesToArray(payload.data());
  // Moved, as the payload is not used again and a copy would cost its whole length.
  send(transport_, resp_transport_cmd_atom_v, link_name, conn_id, std::move(payload));
}

void protobuf_package_actor::read_payload(std::uint8_t frame_id, const std::string& link_name,
                                          const std::string& conn_id, const std::vector<std::uint8_t>& payload) {
  protobuf::base_message message;
  // Malformed bytes end here with a log line; neither the transport nor the main client is told.
  if (!message.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
    logger_->debug(prefix_ + " Parse error");
    return;
  }
  if (message.data_case() != protobuf::base_message::kResp) return;  // a request, or nothing at all
  const protobuf::response& r = message.resp();
  const auto& L = link_name;
  const auto& C = conn_id;
  auto& to = main_client_;
  // There is no default, so a compiler that warns about unhandled enum values points here when a
  // response kind is added. A new kind needs a case here and a matching handler in the main
  // client.
  switch (r.data_case()) {
    case protobuf::response::kGetDevices:
      // Only the inner response is serialized again, without its base_message wrapper, so the
      // receiver parses it as the type that the atom names.
      send(to, res_get_devices_atom_v, L, C, r.get_devices().SerializeAsString());
      break;
    case protobuf::response::kUpdateDevice:
      send(to, res_update_device_atom_v, L, C, r.update_device().SerializeAsString());
      break;
    case protobuf::response::kRemoveDevice:
      send(to, res_remove_device_atom_v, L, C, r.remove_device().SerializeAsString());
      break;
    case protobuf::response::kSetDeviceMode:
      send(to, res_set_device_mode_atom_v, L, C, r.set_device_mode().SerializeAsString());
      break;
    case protobuf::response::kGetComPorts:
      send(to, res_get_com_ports_atom_v, L, C, r.get_com_ports().SerializeAsString());
      break;
    case protobuf::response::kDeviceCmd:
      // The one kind that passes the frame id on, placed before the link name. For frame 7 the
      // main client gets (res_device_cmd_atom, 7, link_name, conn_id, response). CAF matches
      // handlers by argument types, so the receiver must use this same order.
      send(to, res_device_cmd_atom_v, frame_id, L, C, r.device_cmd().SerializeAsString());
      break;
    case protobuf::response::kOccupy:
      send(to, res_occupy_atom_v, L, C, r.occupy().SerializeAsString());
      break;
    case protobuf::response::kUnoccupy:
      send(to, res_unoccupy_atom_v, L, C, r.unoccupy().SerializeAsString());
      break;
    case protobuf::response::kUploadFile:
      send(to, res_upload_file_atom_v, L, C, r.upload_file().SerializeAsString());
      break;
    case protobuf::response::kDownloadFile:
      send(to, res_download_file_atom_v, L, C, r.download_file().SerializeAsString());
      break;
    // A response that names no kind is dropped without a log line.
    case protobuf::response::DATA_NOT_SET:
      break;
  }
}

}  // namespace ts
