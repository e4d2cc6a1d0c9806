/*
 * Builds the object graph of a driver run step by step and takes it down again. The component
 * functions in root_component say how each part is made, while the stage enum says in what order.
 * A getter asks build_up_to for its own stage, which runs the stages still open up to that one and
 * passes the parts already built to the next component function. The counter built_ is the shared
 * state that keeps a stage from running twice. It has no lock, so the getters of one injector must
 * not run at the same time on several threads.
 */
#include "library/injector.h"

#include "command/command_spawn_base.h"
#include "common/app_info.h"
#include "common/caf_system.h"
#include "common/standard_path.h"
#include "common/timeouts.h"
#include "device/devices_manager.h"
#include "link/device_manager_spawn_base.h"
#include "link/main_client_spawn_base.h"
#include "link/protobuf_package_spawn_base.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "link/transport_spawn_base.h"
#include "logger/logger_file.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

// The order is a dependency order: a stage may use only parts with a smaller number. A new stage
// needs its place here, a case in build_up_to and a reset at the mirrored place in the destructor.
enum class injector::stage : int {
  // Counting from 1 makes a stage's value equal to the number of stages built once it is done, so
  // 0 can mean that nothing is built yet.
  app_info = 1,
  standard_path_scope,
  standard_path,
  logger,
  timeouts,
  caf_system,
  tcp_spawn,
  serial_spawn,
  transport_spawn,
  protobuf_package_spawn,
  buffer_task_spawn,
  ofd_spawn,
  command_spawn,
  main_client_spawn,
  device_manager_spawn,
  device_factory,
  devices_manager,
};

// Each entry must be filled, since calling an empty std::function throws std::bad_function_call
// when its stage is reached.
root_component get_root_component() {
  root_component c;
  c.device_factory = get_device_factory_component;
  c.command_spawn = command_spawn_component;
  c.buffer_task_spawn = get_buffer_task_spawn_component;
  c.ofd_spawn = get_ofd_spawn_component;
  c.devices_manager = get_devices_manager_component;
  c.main_client_spawn = get_main_client_spawn_component;
  c.timeouts = ts::get_timeouts_component;
  c.tcp_spawn = ts::get_tcp_spawn_component;
  c.serial_spawn = ts::get_serial_spawn_component;
  c.transport_spawn = ts::get_transport_spawn_component;
  c.protobuf_package_spawn = ts::get_protobuf_package_spawn_component;
  c.device_manager_spawn = get_device_manager_spawn_component;
  c.logger = ts::logger::get_logger_component;
  c.caf_system = ts::get_caf_system_component;
  c.standard_path = ts::get_standard_path_component;
  c.standard_path_scope = get_standard_path_scope_component;
  c.app_info = get_app_info_component;
  return c;
}

injector::injector(root_component components) : components_(std::move(components)) {}

injector::~injector() {
  // Resetting an empty unique_ptr does nothing, so the same sequence also fits a graph that was
  // built only in part.
  devices_manager_.reset();
  device_factory_.reset();
  device_manager_spawn_.reset();
  main_client_spawn_.reset();
  command_spawn_.reset();
  ofd_spawn_.reset();
  buffer_task_spawn_.reset();
  protobuf_package_spawn_.reset();
  transport_spawn_.reset();
  serial_spawn_.reset();
  tcp_spawn_.reset();
  caf_system_.reset();  // waits for every actor, which may still log
  timeouts_.reset();
  logger_.reset();
  standard_path_.reset();
  standard_path_scope_.reset();
  app_info_.reset();
}

// On a new injector, logger() asks for stage 4 and runs stages 1 to 4. A later devices_manager()
// asks for stage 17 and runs 5 to 17. Asking for the logger again finds built_ at 17 and builds
// nothing.
void injector::build_up_to(stage last) {
  while (built_ < static_cast<int>(last)) {
    const auto next = static_cast<stage>(built_ + 1);
    auto& c = components_;
    switch (next) {
      case stage::app_info:
        app_info_ = c.app_info();
        break;
      case stage::standard_path_scope:
        standard_path_scope_ = c.standard_path_scope();
        break;
      case stage::standard_path:
        // The pointers can be dereferenced without a check because their stages have smaller
        // numbers and have already run.
        standard_path_ = c.standard_path(*app_info_, *standard_path_scope_);
        break;
      case stage::logger:
        logger_ = c.logger(*app_info_, *standard_path_);
        break;
      case stage::timeouts:
        timeouts_ = c.timeouts();
        break;
      case stage::caf_system:
        caf_system_ = c.caf_system();
        break;
      case stage::tcp_spawn:
        tcp_spawn_ = c.tcp_spawn(*caf_system_, *logger_);
        break;
      case stage::serial_spawn:
        serial_spawn_ = c.serial_spawn(*caf_system_, *logger_);
        break;
      case stage::transport_spawn:
        transport_spawn_ = c.transport_spawn(*caf_system_, *logger_, *timeouts_);
        break;
      case stage::protobuf_package_spawn:
        protobuf_package_spawn_ = c.protobuf_package_spawn(*caf_system_, *logger_);
        break;
      case stage::buffer_task_spawn:
        buffer_task_spawn_ = c.buffer_task_spawn(*caf_system_, *logger_, *timeouts_);
        break;
      case stage::ofd_spawn:
        ofd_spawn_ = c.ofd_spawn(*caf_system_, *logger_, *timeouts_);
        break;
      case stage::command_spawn:
        command_spawn_ = c.command_spawn(*caf_system_, *logger_, *timeouts_);
        break;
      case stage::main_client_spawn:
        main_client_spawn_ = c.main_client_spawn(*caf_system_, *logger_, *timeouts_, *serial_spawn_, *tcp_spawn_);
        break;
      case stage::device_manager_spawn:
        device_manager_spawn_ = c.device_manager_spawn(*caf_system_, *logger_, *timeouts_, *buffer_task_spawn_,
                                                       *command_spawn_, *ofd_spawn_);
        break;
      case stage::device_factory:
        // This component function returns the factory by value. Moving it to the heap lets it be
        // built late and released at its own place in the destructor.
        device_factory_ = std::make_unique<driver::device_factory>(
            c.device_factory(*caf_system_, *logger_, *timeouts_, *standard_path_));
        break;
      case stage::devices_manager:
        devices_manager_ = c.devices_manager(*caf_system_, *device_factory_, *logger_, *timeouts_, *main_client_spawn_,
                                             *device_manager_spawn_, *protobuf_package_spawn_, *transport_spawn_);
        break;
    }
    // Counted only after the component function has returned. If it throws, built_ stays as it
    // was, the earlier parts are kept and the next request tries the same stage again.
    ++built_;
  }
}

// This is the last stage, so the first call builds whatever part of the graph is still open.
devices_manager_base& injector::devices_manager() {
  build_up_to(stage::devices_manager);
  return *devices_manager_;
}

logger::logger_base& injector::logger() {
  build_up_to(stage::logger);
  return *logger_;
}

app_info_base& injector::app_info() {
  build_up_to(stage::app_info);
  return *app_info_;
}

standard_path_scope_base& injector::standard_path_scope() {
  build_up_to(stage::standard_path_scope);
  return *standard_path_scope_;
}

standard_path_base& injector::standard_path() {
  build_up_to(stage::standard_path);
  return *standard_path_;
}

// Stages follow the fixed order and not the needs of one part, so this request also builds the
// logger and the paths before it.
timeouts_base& injector::timeouts() {
  build_up_to(stage::timeouts);
  return *timeouts_;
}

caf_system_base& injector::caf_system() {
  build_up_to(stage::caf_system);
  return *caf_system_;
}

const driver::device_factory& injector::device_factory() {
  build_up_to(stage::device_factory);
  return *device_factory_;
}

std::unique_ptr<injector> make_injector(root_component components) {
  return std::make_unique<injector>(std::move(components));
}

}  // namespace ts::driver
