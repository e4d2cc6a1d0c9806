// Spawners of the actors that are not built yet. Each one is replaced by the spawner of its
// real actor, in that actor's own file, as the device link and the register actors land;
// until then nothing in the driver asks them for an actor.
#include <caf/sec.hpp>

#include "command/command_spawn_base.h"
#include "link/device_manager_spawn_base.h"
#include "link/main_client_spawn_base.h"
#include "link/protobuf_package_spawn_base.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "link/transport_spawn_base.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts {

namespace {

// Needs a class of its own, as its spawn() takes a device interface, a string and an int and
// returns caf::expected, which does not fit the pending_spawn template below.
class pending_serial_spawn final : public serial_spawn_base {
 public:
  caf::expected<caf::actor> spawn(const protobuf::device_interface&, const std::string&, int) override {
    // Reported as an ordinary CAF error, so it travels through caf::expected with no exception
    // thrown.
    return caf::make_error(caf::sec::cannot_open_port);
  }
};

class pending_tcp_spawn final : public tcp_spawn_base {
 public:
  caf::expected<caf::actor> spawn_client(const protobuf::device_interface&, const std::string&, std::uint16_t,
                                         tcp_behavior) override {
    // The arguments are not looked at: each call gives this error at once, and no connection is
    // tried.
    return caf::make_error(caf::sec::cannot_connect_to_node);
  }
};

class pending_transport_spawn final : public transport_spawn_base {
 public:
  // With a plain caf::actor as the result there is no way to pass an error, so the lack of an
  // actor shows as an empty handle.
  caf::actor spawn(const caf::actor&, const link_table&) override { return {}; }
};

// Covers the interfaces whose spawn() takes nothing and returns caf::actor. The override makes the
// compiler refuse a Base with another signature, such as serial_spawn_base.
template <typename Base>
class pending_spawn final : public Base {
 public:
  // An empty handle compares false; test it before use, since there is no mailbox behind it.
  caf::actor spawn() override { return {}; }
};

}  // namespace

std::unique_ptr<serial_spawn_base> get_serial_spawn_component(caf_system_base&, logger::logger_base&) {
  // The unnamed parameters keep the factory's signature the same as its declaration, so callers
  // compile and link unchanged when the real spawner takes over.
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
  // Fits the shared template, as protobuf_package_spawn_base has just the one spawn() without
  // arguments.
  return std::make_unique<pending_spawn<protobuf_package_spawn_base>>();
}

}  // namespace ts

namespace ts::driver {

// The signature has to match the declaration in main_client_spawn_base.h exactly; a different
// parameter list would define an overload and leave the declared function without a body.
std::unique_ptr<main_client_spawn_base> get_main_client_spawn_component(caf_system_base&, logger::logger_base&,
                                                                        timeouts_base&, serial_spawn_base&,
                                                                        tcp_spawn_base&) {
  return std::make_unique<pending_spawn<main_client_spawn_base>>();
}

std::unique_ptr<device_manager_spawn_base> get_device_manager_spawn_component(caf_system_base&, logger::logger_base&,
                                                                              timeouts_base&, buffer_task_spawn_base&,
                                                                              command_spawn_base&, ofd_spawn_base&) {
  // The buffer task, command and ofd spawners passed in are not called or kept.
  return std::make_unique<pending_spawn<device_manager_spawn_base>>();
}

std::unique_ptr<buffer_task_spawn_base> get_buffer_task_spawn_component(caf_system_base&, logger::logger_base&,
                                                                        timeouts_base&) {
  return std::make_unique<pending_spawn<buffer_task_spawn_base>>();
}

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base&, logger::logger_base&, timeouts_base&) {
  return std::make_unique<pending_spawn<ofd_spawn_base>>();
}

// Named without the get_ and _spawn_component pattern's prefix that the other factories here have,
// so a search for get_ misses it.
std::unique_ptr<command_spawn_base> command_spawn_component(caf_system_base&, logger::logger_base&, timeouts_base&) {
  return std::make_unique<pending_spawn<command_spawn_base>>();
}

}  // namespace ts::driver
