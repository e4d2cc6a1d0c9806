// Exported functions that start and stop the driver: handles, context and version.
#include <climits>

#include "device/devices_manager_base.h"
#include "library/exports/frame.h"
#include "libkvit.h"
#include "logger/logger_base.h"

using ts::driver::devices_manager_base;
using ts::driver::library;
using ts::logger::logger_base;
namespace ex = ts::driver::exports;

extern "C" {

LIBKVIT_API int libkvit_create(libkvit_handle* handle) {
  ex::trace("libkvit_create");
  if (handle == nullptr) return -1;
  library& lib = library::instance();
  // Creating a handle from inside a task would wait on the run it belongs to.
  if (lib.on_driver_thread()) return -1;
  auto lifecycle = lib.lifecycle_lock();
  if (!lib.start()) return -1;
  return lib.call<int>(
      [handle](devices_manager_base& devices, logger_base& log) -> std::any {
        log.write(QStringLiteral("[library] libkvit_create() addr = %1").arg(ex::address_text(handle)), 0);
        return devices.create_device("1", handle);
      },
      -1);
}

LIBKVIT_API void libkvit_destroy(libkvit_handle* handle) {
  library& lib = library::instance();
  if (lib.on_driver_thread()) return;
  auto lifecycle = lib.lifecycle_lock();
  if (!lib.running()) return;
  const unsigned int left = lib.call<unsigned int>(
      [handle](devices_manager_base& devices, logger_base& log) -> std::any {
        log.write(QStringLiteral("[library] libkvit_destroy() addr = %1").arg(ex::address_text(handle)), 0);
        // The caller may pass the handle instead of the address of its variable.
        libkvit_handle own = nullptr;
        libkvit_handle* variable = handle;
        if (devices.check_handle(handle)) {
          own = handle;
          variable = &own;
        }
        if (variable != nullptr && devices.check_handle(*variable)) {
          devices.delete_device(variable);
          if (devices.empty()) log.debug(QStringLiteral("[library] devices_empty"));
        }
        return static_cast<unsigned int>(devices.size());
      },
      UINT_MAX);
  if (left == 0) lib.stop();
}

LIBKVIT_API void libkvit_init_library(void* context) {
  ex::trace("libkvit_init_library");
  library::instance().set_context(context);
}

LIBKVIT_API const char* libkvit_get_version_string(void) {
  ex::trace("libkvit_get_version_string");
  return library::instance().version().c_str();
}

}  // extern "C"
