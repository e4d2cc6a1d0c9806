// The test driver: the driver's exports over devices that record what reaches them.
#include <caf/actor.hpp>

#include "library/injector.h"
#include "library/library.h"
#include "recording/recording_device.h"

namespace ts::test {

namespace {

// Every test driver run builds its devices as recording devices.
struct install_recording_devices {
  install_recording_devices() {
    auto components = driver::get_root_component();
    components.device_factory = [](caf_system_base&, logger::logger_base&, timeouts_base&,
                                   standard_path_base&) -> driver::device_factory {
      return [](const std::string& uid, const caf::actor&) -> std::unique_ptr<driver::device_base> {
        return std::make_unique<recording_device>(uid);
      };
    };
    driver::library::instance().set_root_component(std::move(components));
  }
} installer;

}  // namespace

}  // namespace ts::test
