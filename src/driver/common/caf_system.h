#pragma once

#include <caf/actor_system.hpp>
#include <caf/actor_system_config.hpp>
#include <memory>

namespace ts {

// Work-sharing scheduler and the network module; the driver's message types registered.
class caf_system_config : public caf::actor_system_config {
 public:
  caf_system_config();
};

// The one actor system of a driver run, shared by every spawner and the devices manager.
class caf_system_base {
 public:
  virtual ~caf_system_base() = default;
  virtual caf_system_config& config() = 0;
  virtual caf::actor_system& system() = 0;
};

class caf_system final : public caf_system_base {
 public:
  caf_system();
  ~caf_system() override;
  caf_system_config& config() override { return config_; }
  caf::actor_system& system() override { return *system_; }

 private:
  caf_system_config config_;
  std::unique_ptr<caf::actor_system> system_;
};

std::unique_ptr<caf_system_base> get_caf_system_component();

}  // namespace ts
