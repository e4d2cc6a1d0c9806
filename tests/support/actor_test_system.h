#pragma once

#include <caf/all.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/caf_system.h"
#include "common/type_ids.h"

namespace ts::test {

// The driver's actor-system configuration with the whole message vocabulary registered.
class test_caf_system final : public caf_system_base {
 public:
  test_caf_system() {
    add_program_message_types(config_);
    system_.emplace(config_);
  }
  ~test_caf_system() override { system_.reset(); }
  caf_system_config& config() override { return config_; }
  caf::actor_system& system() override { return *system_; }

 private:
  caf_system_config config_;
  std::optional<caf::actor_system> system_;
};

constexpr std::chrono::milliseconds wait_limit{5000};
constexpr std::chrono::milliseconds quiet_time{150};

// The next message of a probe, or nullopt when none comes in time.
inline std::optional<caf::message> next_message(caf::scoped_actor& probe,
                                                std::chrono::milliseconds limit = wait_limit) {
  std::optional<caf::message> got;
  probe->receive(
      caf::others >> [&](caf::message_view& m) -> caf::result<caf::message> {
        got = m.move_content_to_message();
        return caf::message{};
      },
      caf::after(limit) >> [] {});
  return got;
}

}  // namespace ts::test
