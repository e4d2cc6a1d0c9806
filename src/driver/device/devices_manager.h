#pragma once

#include <map>
#include <memory>
#include <string>

#include <QString>
#include <caf/actor.hpp>

#include "device/device_base.h"
#include "device/device_factory.h"
#include "device/devices_manager_base.h"

namespace ts::driver {

class devices_manager final : public devices_manager_base {
 public:
  devices_manager(caf_system_base& system, const device_factory& factory, logger::logger_base& logger,
                  timeouts_base& timeouts, main_client_spawn_base& main_client_spawn,
                  device_manager_spawn_base& device_manager_spawn, protobuf_package_spawn_base& package_spawn,
                  transport_spawn_base& transport_spawn);
  ~devices_manager() override;

  bool check_handle(const void* handle) const override;
  int create_device(const std::string& uid, void** handle_variable) override;
  void delete_device(void** handle_variable) override;
  bool empty() const override;
  std::size_t size() const override;

 private:
  const QString log_prefix_;
  caf_system_base& caf_system_;
  const device_factory& factory_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  main_client_spawn_base& main_client_spawn_;
  device_manager_spawn_base& device_manager_spawn_;
  protobuf_package_spawn_base& package_spawn_;
  transport_spawn_base& transport_spawn_;
  std::map<std::string, std::unique_ptr<device_base>> devices_;
  caf::actor device_manager_actor_;
};

std::unique_ptr<devices_manager_base> get_devices_manager_component(
    caf_system_base& system, const device_factory& factory, logger::logger_base& logger, timeouts_base& timeouts,
    main_client_spawn_base& main_client_spawn, device_manager_spawn_base& device_manager_spawn,
    protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn);

}  // namespace ts::driver
