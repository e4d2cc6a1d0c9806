/*
 * Resolves the port name, spawns the link actor and hands it back only when its port opened. The
 * actor reports through two flags in this call's stack frame, so it may write them only while it
 * is being constructed.
 */
#include "link/serial_spawn.h"

#include <caf/sec.hpp>

#include "common/caf_system.h"
#include "link/serial_actor.h"
#include "link/serial_port_name.h"
#include "logger/logger_base.h"

namespace ts {

caf::expected<caf::actor> serial_spawn::spawn(const protobuf::device_interface& interface, const std::string& port_name,
                                              int baud_rate) {
  const auto path = serial_port_path(port_name);
  if (!path || baud_rate <= 0) {
    logger_.debug(QString("[serial_actor]: Ошибка при открытие порта %1: %2")
                      .arg(QString::fromStdString(port_name), !path ? "unknown port name" : "invalid baud rate"));
    return caf::make_error(caf::sec::cannot_open_port);
  }
  bool opened = false;
  bool busy = false;
  auto link = system_.system().spawn<serial_actor>(interface, *path, baud_rate, &logger_, &opened, &busy);
  if (!opened) {
    // The actor exists even when its port did not open, so it is told to exit before the error is
    // returned.
    caf::anon_send_exit(link, caf::exit_reason::user_shutdown);
    return caf::make_error(busy ? port_held : caf::sec::cannot_open_port);
  }
  return link;
}

std::unique_ptr<serial_spawn_base> get_serial_spawn_component(caf_system_base& system, logger::logger_base& logger) {
  return std::make_unique<serial_spawn>(system, logger);
}

}  // namespace ts
