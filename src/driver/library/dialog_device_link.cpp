/*
 * Runs one dialog step on the driver thread and carries its value back through a local, while the
 * task's int tells only whether the step ran.
 */
#include "library/dialog_device_link.h"

#include "device/device_base.h"
#include "device/devices_manager_base.h"
#include "library/library.h"

namespace ts::driver {

std::any dialog_device_link::run(const dialogs::device_step& step) {
  std::any result;
  void* const handle = handle_;
  const int ran = library::instance().call<int>(
      [&result, &step, handle](devices_manager_base& devices, logger::logger_base&) -> std::any {
        device_base* const device = devices.device_of(handle);
        if (device == nullptr) return -1;
        result = step(*device);
        return 0;
      },
      -1);
  // An empty any therefore means either that the step did not run or that it returned nothing.
  if (ran != 0) return {};
  return result;
}

}  // namespace ts::driver
