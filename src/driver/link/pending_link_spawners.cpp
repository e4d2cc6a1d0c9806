// Spawners of the device link's actors that are not built yet. Each is replaced by the spawner
// in its actor's own file; until then nothing in the driver asks them for an actor.
#include <caf/sec.hpp>

#include "link/protobuf_package_spawn_base.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "link/transport_spawn_base.h"

namespace ts {

namespace {

class pending_serial_spawn final : public serial_spawn_base {
 public:
  caf::expected<caf::actor> spawn(const protobuf::device_interface&, const std::string&, int) override {
    // The expected result carries the failure, so a caller that checks it takes the same path as
    // for a port that cannot be opened.
    return caf::make_error(caf::sec::cannot_open_port);
  }
};

class pending_tcp_spawn final : public tcp_spawn_base {
 public:
  caf::expected<caf::actor> spawn_client(const protobuf::device_interface&, const std::string&, std::uint16_t,
                                         tcp_behavior) override {
    // An error instead of an empty handle: the caller sees a failed connection, whatever the
    // interface, address, port or behavior passed in.
    return caf::make_error(caf::sec::cannot_connect_to_node);
  }
};

class pending_transport_spawn final : public transport_spawn_base {
 public:
  // This return type has no room for an error, so the result is an empty handle; a caller has to
  // test it before sending to it.
  caf::actor spawn(const caf::actor&, const link_table&) override { return {}; }
};

class pending_package_spawn final : public protobuf_package_spawn_base {
 public:
  // Also an empty handle, with no actor behind it.
  caf::actor spawn() override { return {}; }
};

}  // namespace

std::unique_ptr<serial_spawn_base> get_serial_spawn_component(caf_system_base&, logger::logger_base&) {
  // The system and logger go unused, so the returned object holds no reference to them and sets no
  // demand on their lifetime.
  return std::make_unique<pending_serial_spawn>();
}

std::unique_ptr<tcp_spawn_base> get_tcp_spawn_component(caf_system_base&, logger::logger_base&) {
  return std::make_unique<pending_tcp_spawn>();
}

std::unique_ptr<transport_spawn_base> get_transport_spawn_component(caf_system_base&, logger::logger_base&,
                                                                    timeouts_base&) {
  return std::make_unique<pending_transport_spawn>();
}

std::unique_ptr<protobuf_package_spawn_base> get_protobuf_package_spawn_component(caf_system_base&,
                                                                                  logger::logger_base&) {
  // The caller gets a valid spawner object; what is empty is the actor handle that its spawn()
  // returns.
  return std::make_unique<pending_package_spawn>();
}

}  // namespace ts
