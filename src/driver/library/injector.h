#pragma once

#include <functional>
#include <memory>

#include "device/device_factory.h"

namespace ts {
class app_info_base;
class standard_path_scope_base;
class standard_path_base;
class timeouts_base;
class caf_system_base;
class serial_spawn_base;
class tcp_spawn_base;
class transport_spawn_base;
class protobuf_package_spawn_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class buffer_task_spawn_base;
class ofd_spawn_base;
class command_spawn_base;
class main_client_spawn_base;
class device_manager_spawn_base;
class devices_manager_base;

// The component functions the object graph of a driver run is built from, one per interface.
// get_root_component() gives the driver's own; tests replace single entries.
struct root_component {
  std::function<std::unique_ptr<app_info_base>()> app_info;
  std::function<std::unique_ptr<standard_path_scope_base>()> standard_path_scope;
  std::function<std::unique_ptr<standard_path_base>(const app_info_base&, const standard_path_scope_base&)>
      standard_path;
  std::function<std::unique_ptr<logger::logger_base>(const app_info_base&, const standard_path_base&)> logger;
  std::function<std::unique_ptr<timeouts_base>()> timeouts;
  std::function<std::unique_ptr<caf_system_base>()> caf_system;
  std::function<std::unique_ptr<tcp_spawn_base>(caf_system_base&, logger::logger_base&)> tcp_spawn;
  std::function<std::unique_ptr<serial_spawn_base>(caf_system_base&, logger::logger_base&)> serial_spawn;
  std::function<std::unique_ptr<transport_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&)>
      transport_spawn;
  std::function<std::unique_ptr<protobuf_package_spawn_base>(caf_system_base&, logger::logger_base&)>
      protobuf_package_spawn;
  std::function<std::unique_ptr<buffer_task_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&)>
      buffer_task_spawn;
  std::function<std::unique_ptr<ofd_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&)> ofd_spawn;
  std::function<std::unique_ptr<command_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&)>
      command_spawn;
  std::function<std::unique_ptr<main_client_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&,
                                                        serial_spawn_base&, tcp_spawn_base&)>
      main_client_spawn;
  std::function<std::unique_ptr<device_manager_spawn_base>(caf_system_base&, logger::logger_base&, timeouts_base&,
                                                           buffer_task_spawn_base&, command_spawn_base&,
                                                           ofd_spawn_base&)>
      device_manager_spawn;
  std::function<driver::device_factory(caf_system_base&, logger::logger_base&, timeouts_base&, standard_path_base&)>
      device_factory;
  std::function<std::unique_ptr<devices_manager_base>(
      caf_system_base&, const driver::device_factory&, logger::logger_base&, timeouts_base&, main_client_spawn_base&,
      device_manager_spawn_base&, protobuf_package_spawn_base&, transport_spawn_base&)>
      devices_manager;
};

root_component get_root_component();

// Owns one instance of every component of a driver run. Each is built on its first request,
// together with everything it needs, in one fixed order (the logger before everything that logs,
// the actor system before every spawner and the devices manager); destruction runs in exactly the
// reverse order, so the actor system has ended all actors before the logger goes.
class injector {
 public:
  explicit injector(root_component components);
  ~injector();
  injector(const injector&) = delete;
  injector& operator=(const injector&) = delete;

  devices_manager_base& devices_manager();
  logger::logger_base& logger();

  app_info_base& app_info();
  standard_path_scope_base& standard_path_scope();
  standard_path_base& standard_path();
  timeouts_base& timeouts();
  caf_system_base& caf_system();
  const driver::device_factory& device_factory();

 private:
  enum class stage : int;
  void build_up_to(stage last);

  root_component components_;
  int built_ = 0;  // number of stages built

  std::unique_ptr<app_info_base> app_info_;
  std::unique_ptr<standard_path_scope_base> standard_path_scope_;
  std::unique_ptr<standard_path_base> standard_path_;
  std::unique_ptr<logger::logger_base> logger_;
  std::unique_ptr<timeouts_base> timeouts_;
  std::unique_ptr<caf_system_base> caf_system_;
  std::unique_ptr<tcp_spawn_base> tcp_spawn_;
  std::unique_ptr<serial_spawn_base> serial_spawn_;
  std::unique_ptr<transport_spawn_base> transport_spawn_;
  std::unique_ptr<protobuf_package_spawn_base> protobuf_package_spawn_;
  std::unique_ptr<buffer_task_spawn_base> buffer_task_spawn_;
  std::unique_ptr<ofd_spawn_base> ofd_spawn_;
  std::unique_ptr<command_spawn_base> command_spawn_;
  std::unique_ptr<main_client_spawn_base> main_client_spawn_;
  std::unique_ptr<device_manager_spawn_base> device_manager_spawn_;
  std::unique_ptr<driver::device_factory> device_factory_;
  std::unique_ptr<devices_manager_base> devices_manager_;
};

std::unique_ptr<injector> make_injector(root_component components = get_root_component());

}  // namespace ts::driver
