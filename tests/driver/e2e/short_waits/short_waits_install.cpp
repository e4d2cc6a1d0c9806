// A build of the driver whose OFD relay gives up sooner: the exported interface is the driver's
// own, only the relay's connect and read limits of the timeouts table are cut short, so that
// the relay's failure cases run in seconds, and the wait for a task answer that a dropped link
// never brings.
#include "common/timeouts.h"
#include "library/injector.h"
#include "library/library.h"

namespace ts::test {

namespace {

class short_relay_timeouts final : public timeouts {
 public:
  duration command_receive() const override { return duration(3000); }
  duration ofd_connect() const override { return duration(1000); }
  duration ofd_read() const override { return duration(1200); }
  duration ofd_check_connect() const override { return duration(1000); }
  duration remote_read() const override { return duration(3000); }
};

struct install_short_relay_waits {
  install_short_relay_waits() {
    auto components = driver::get_root_component();
    components.timeouts = [] { return std::unique_ptr<timeouts_base>(std::make_unique<short_relay_timeouts>()); };
    driver::library::instance().set_root_component(std::move(components));
  }
} installer;

}  // namespace

}  // namespace ts::test
