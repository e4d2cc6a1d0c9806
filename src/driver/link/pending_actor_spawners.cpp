// Spawners of the shared and per-register actors that are not built yet. Each is replaced by the
// spawner in its actor's own file; until then nothing in the driver asks them for an actor.
#include "command/command_spawn_base.h"
#include "link/device_manager_spawn_base.h"
#include "link/main_client_spawn_base.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

namespace {

template <typename Base>
class pending_spawn final : public Base {
 public:
  caf::actor spawn() override { return {}; }
};

}  // namespace

std::unique_ptr<main_client_spawn_base> get_main_client_spawn_component(caf_system_base&, logger::logger_base&,
                                                                        timeouts_base&, serial_spawn_base&,
                                                                        tcp_spawn_base&) {
  return std::make_unique<pending_spawn<main_client_spawn_base>>();
}

std::unique_ptr<device_manager_spawn_base> get_device_manager_spawn_component(caf_system_base&, logger::logger_base&,
                                                                              timeouts_base&, buffer_task_spawn_base&,
                                                                              command_spawn_base&, ofd_spawn_base&) {
  return std::make_unique<pending_spawn<device_manager_spawn_base>>();
}

std::unique_ptr<buffer_task_spawn_base> get_buffer_task_spawn_component(caf_system_base&, logger::logger_base&,
                                                                        timeouts_base&) {
  return std::make_unique<pending_spawn<buffer_task_spawn_base>>();
}

std::unique_ptr<ofd_spawn_base> get_ofd_spawn_component(caf_system_base&, logger::logger_base&, timeouts_base&) {
  return std::make_unique<pending_spawn<ofd_spawn_base>>();
}

std::unique_ptr<command_spawn_base> command_spawn_component(caf_system_base&, logger::logger_base&, timeouts_base&) {
  return std::make_unique<pending_spawn<command_spawn_base>>();
}

}  // namespace ts::driver
