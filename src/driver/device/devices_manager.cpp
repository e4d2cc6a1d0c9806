#include "device/devices_manager.h"

#include <cstdint>

#include "logger/logger_base.h"

namespace ts::driver {

namespace {

QString address_text(const void* address) {
  return QString::number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

}  // namespace

devices_manager::devices_manager(caf_system_base& system, const device_factory& factory, logger::logger_base& logger,
                                 timeouts_base& timeouts, main_client_spawn_base& main_client_spawn,
                                 device_manager_spawn_base& device_manager_spawn,
                                 protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn)
    : log_prefix_(QStringLiteral("[devices_manager] ")),
      caf_system_(system),
      factory_(factory),
      logger_(logger),
      timeouts_(timeouts),
      main_client_spawn_(main_client_spawn),
      device_manager_spawn_(device_manager_spawn),
      package_spawn_(package_spawn),
      transport_spawn_(transport_spawn) {}

devices_manager::~devices_manager() {
  device_manager_actor_ = caf::actor();
  devices_.clear();
}

bool devices_manager::check_handle(const void* handle) const {
  for (const auto& entry : devices_) {
    if (entry.second.get() == handle) return true;
  }
  logger_.debug(QStringLiteral("%1 check handle err %2").arg(log_prefix_, address_text(handle)));
  return false;
}

int devices_manager::create_device(const std::string& requested_uid, void** handle_variable) {
  if (handle_variable == nullptr) return -1;
  std::string uid = requested_uid;
  logger_.write(QStringLiteral("%1 Создаем устройство %2").arg(log_prefix_, QString::fromStdString(uid)), 0);
  if (devices_.count(uid) != 0) {
    logger_.write(QStringLiteral("%1 Уже есть устройство с таким UID: %2").arg(log_prefix_, QString::fromStdString(uid)),
                  0);
    uid = std::to_string(devices_.size() + 1);
    // The replacement may itself be taken after deletions: count on until a free one.
    while (devices_.count(uid) != 0) uid = std::to_string(std::stoul(uid) + 1);
  }
  std::unique_ptr<device_base> device = factory_(uid, device_manager_actor_);
  if (!device) {
    logger_.write(QStringLiteral("Ошибка инициализации device"), 2);
    return -1;
  }
  void* address = device.get();
  devices_.emplace(uid, std::move(device));
  *handle_variable = address;
  logger_.write(QStringLiteral("%1 Устройству %2 присвоен адрес = %3")
                    .arg(log_prefix_, QString::fromStdString(uid), address_text(address)),
                0);
  return 0;
}

void devices_manager::delete_device(void** handle_variable) {
  if (handle_variable == nullptr) return;
  const void* handle = *handle_variable;
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (it->second.get() != handle) continue;
    logger_.write(QStringLiteral("%1 Удаление устройства(%2) %3")
                      .arg(log_prefix_, QString::fromStdString(it->first), address_text(handle)),
                  0);
    devices_.erase(it);
    return;
  }
}

bool devices_manager::empty() const { return devices_.empty(); }

std::size_t devices_manager::size() const { return devices_.size(); }

std::unique_ptr<devices_manager_base> get_devices_manager_component(
    caf_system_base& system, const device_factory& factory, logger::logger_base& logger, timeouts_base& timeouts,
    main_client_spawn_base& main_client_spawn, device_manager_spawn_base& device_manager_spawn,
    protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn) {
  return std::make_unique<devices_manager>(system, factory, logger, timeouts, main_client_spawn, device_manager_spawn,
                                           package_spawn, transport_spawn);
}

}  // namespace ts::driver
