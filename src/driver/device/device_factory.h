#pragma once

#include <caf/actor.hpp>
#include <functional>
#include <memory>
#include <string>

namespace ts {
class caf_system_base;
class timeouts_base;
class standard_path_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class device_base;

// Builds one device object from its identifier and the shared device-manager actor.
using device_factory = std::function<std::unique_ptr<device_base>(const std::string& uid, const caf::actor& manager)>;

device_factory get_device_factory_component(caf_system_base& system, logger::logger_base& logger,
                                            timeouts_base& timeouts, standard_path_base& paths);

}  // namespace ts::driver
