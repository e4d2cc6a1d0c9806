#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace ts {
class caf_system_base;
class timeouts_base;
class protobuf_package_spawn_base;
class transport_spawn_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class main_client_spawn_base;
class device_manager_spawn_base;

// The registry of the driver's device objects. Entered only from the driver thread.
class devices_manager_base {
 public:
  virtual ~devices_manager_base() = default;

  // The device a handle of this manager names, or nullptr for a handle that names none (never
  // given, or destroyed: a destroyed handle never names a later device).
  virtual device_base* device_of(const void* handle) const = 0;
  bool check_handle(const void* handle) const { return device_of(handle) != nullptr; }
  // 0 and the new device's handle in *handle_variable, or -1 with the variable unwritten.
  virtual int create_device(const std::string& uid, void** handle_variable) = 0;
  // *handle_variable holds a handle that check_handle accepted.
  virtual void delete_device(void** handle_variable) = 0;
  virtual bool empty() const = 0;
  virtual std::size_t size() const = 0;
};

}  // namespace ts::driver
