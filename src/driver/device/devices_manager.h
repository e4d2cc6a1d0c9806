#pragma once

#include <QString>
#include <caf/actor.hpp>
#include <caf/message.hpp>
#include <map>
#include <memory>
#include <string>

#include "common/timeouts.h"
#include "device/device_base.h"
#include "device/device_factory.h"
#include "device/devices_manager_base.h"

namespace ts::driver {

// The registry of the driver's device objects and the owner of the actor chain all registers
// share: the device-manager actor, the main client, the package actor and the transport actor.
// The chain starts with the first device and ends with the last. Every exchange with an actor
// is a blocking request with a time-out from the timeouts table. Driver thread only; no lock.
//
// Failures never leave actors behind: a chain that failed to start is ended at once, a device
// whose start-up failed has its register's actors ended, and deleting a device runs every
// step of its teardown, whatever fails, and always removes it.
class devices_manager final : public devices_manager_base {
 public:
  devices_manager(caf_system_base& system, const device_factory& factory, logger::logger_base& logger,
                  timeouts_base& timeouts, main_client_spawn_base& main_client_spawn,
                  device_manager_spawn_base& device_manager_spawn, protobuf_package_spawn_base& package_spawn,
                  transport_spawn_base& transport_spawn);
  ~devices_manager() override;

  device_base* device_of(const void* handle) const override;
  int create_device(const std::string& uid, void** handle_variable) override;
  void delete_device(void** handle_variable) override;
  bool empty() const override;
  std::size_t size() const override;

 private:
  enum class reply_shape { code, code_and_text };
  struct request_texts {
    const char* reply_line;  // "%1 req_init_device: result %2 [%3]"
    const char* error_head;  // "req_init_device: error "
  };

  // One blocking request: 0 for code 0, -1 for a failure inside the actor system or another
  // code, or that code itself when `code_is_result`.
  int blocking_request(const caf::actor& destination, timeouts_base::duration timeout, const caf::message& message,
                       reply_shape shape, const request_texts& texts, bool code_is_result = false);

  int req_device_manager_init();
  int req_main_client_init();
  int req_init_device(const std::string& uid);
  int req_set_service_mode(const std::string& uid, bool on);
  int req_close_device(const std::string& uid);
  int req_unoccupy(const std::string& uid);
  int req_close_connection(const std::string& uid);
  int req_terminate_device(const std::string& uid);
  int req_terminate_device_manager();
  int req_terminate_main_client();

  // Spawns, initialises and wires the shared chain; 0, or -1 with the chain ended again.
  int start_chain();
  // Ends the shared chain: the device-manager actor and the main client by request, then exit
  // messages to the package and transport actors and to whatever did not end by request.
  void end_chain();
  // Ends every shared actor still held by an exit message and drops the handles.
  void exit_chain();
  void release_handles();

  void info(const QString& text);
  void debug(const QString& text) const;

  const QString log_prefix_;
  caf_system_base& caf_system_;
  const device_factory& factory_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  main_client_spawn_base& main_client_spawn_;
  device_manager_spawn_base& device_manager_spawn_;
  protobuf_package_spawn_base& package_spawn_;
  transport_spawn_base& transport_spawn_;
  // A device and the handle it was given. A handle is no address of anything: it is a number
  // of the process that is never given twice, so a destroyed handle can never come to name a
  // later device, and a device's storage is freed with it.
  struct held_device {
    std::unique_ptr<device_base> device;
    const void* handle = nullptr;
  };
  std::map<std::string, held_device> devices_;
  caf::actor package_actor_;
  caf::actor main_client_actor_;
  caf::actor device_manager_actor_;
  caf::actor transport_actor_;
};

std::unique_ptr<devices_manager_base> get_devices_manager_component(
    caf_system_base& system, const device_factory& factory, logger::logger_base& logger, timeouts_base& timeouts,
    main_client_spawn_base& main_client_spawn, device_manager_spawn_base& device_manager_spawn,
    protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn);

}  // namespace ts::driver
