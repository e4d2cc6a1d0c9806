#pragma once

// The driver's shared actor chain as the devices manager builds it (device-manager actor, main
// client, package and transport actors, TCP and serial links) over the register actors' spawners
// a test chooses, real ones or probes; and the register emulator it talks to, over loopback TCP
// or a pty.

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/caf_system.h"
#include "common/command_type.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "dictionary/error.h"
#include "kkt_emulator/emulator.h"
#include "link/device_manager_spawn.h"
#include "link/main_client_spawn.h"
#include "link/protobuf_package_spawn.h"
#include "link/serial_spawn.h"
#include "link/tcp_spawn.h"
#include "link/transport_spawn.h"
#include "logger/logger_base.h"
#include "tessel.pb.h"

namespace ts::test {

enum class carrier { tcp, pty };

inline std::string carrier_name(const ::testing::TestParamInfo<carrier>& info) {
  return info.param == carrier::tcp ? "tcp" : "pty";
}

// A register emulator serving `uids` over the carrier, started.
inline std::unique_ptr<kkt_emulator::emulator> start_emulator(carrier c, std::vector<std::string> uids = {"1"}) {
  kkt_emulator::options options;
  options.transport = c == carrier::tcp ? kkt_emulator::options::carrier::tcp : kkt_emulator::options::carrier::pty;
  options.uids = std::move(uids);
  auto emulator = std::make_unique<kkt_emulator::emulator>(options);
  std::string problem;
  EXPECT_TRUE(emulator->start(&problem)) << problem;
  return emulator;
}

inline std::string interface_of(protobuf::interface_type type, const std::string& data) {
  protobuf::device_interface interface;
  interface.set_type(type);
  interface.set_data(data);
  return interface.SerializeAsString();
}

// The OPEN_CONNECTION data that reaches the emulator over the carrier.
inline std::string interface_for(carrier c, const kkt_emulator::emulator& emulator) {
  return c == carrier::tcp ? interface_of(protobuf::TCP, "127.0.0.1:" + std::to_string(emulator.port()))
                           : interface_of(protobuf::COM, emulator.pty_path() + ":115200");
}

// The chain's answer to a request of a device object; `failed` when none came in time.
struct chain_reply {
  bool failed = false;
  driver::error::value code = driver::error::internal;
  std::string text;
};

// Spawns the chain and wires it as the devices manager does; ends it when it goes. The
// spawners, the system, the logger and the timeouts must outlive it.
class actor_chain {
 public:
  actor_chain(caf_system_base& system, logger::logger_base& logger, timeouts_base& timeouts,
              driver::buffer_task_spawn_base& buffer_tasks, driver::command_spawn_base& commands,
              driver::ofd_spawn_base& ofd)
      : tcp_spawn_{system, logger, std::chrono::milliseconds(2000)},
        serial_spawn_{system, logger},
        transport_spawn_{system, logger},
        package_spawn_{system, logger},
        device_manager_spawn_{system, logger, timeouts, buffer_tasks, commands, ofd},
        main_client_spawn_{system, logger, timeouts, serial_spawn_, tcp_spawn_},
        self_{system.system()} {
    using namespace std::chrono_literals;
    device_manager_ = device_manager_spawn_.spawn();
    main_client_ = main_client_spawn_.spawn();
    package_ = package_spawn_.spawn();
    transport_ = transport_spawn_.spawn(package_, {});
    self_->send(package_, registration_atom_v, transport_, main_client_);
    self_->request(main_client_, 5s, init_atom_v, device_manager_, package_, transport_)
        .receive([](driver::error::value) {}, [](caf::error&) { ADD_FAILURE() << "main client init"; });
    self_->request(device_manager_, 5s, init_atom_v, main_client_)
        .receive([](driver::error::value) {}, [](caf::error&) { ADD_FAILURE() << "device manager init"; });
  }

  ~actor_chain() {
    using namespace std::chrono_literals;
    self_->request(device_manager_, 5s, terminate_atom_v).receive([](driver::error::value) {}, [](caf::error&) {});
    self_->request(main_client_, 5s, terminate_atom_v).receive([](driver::error::value) {}, [](caf::error&) {});
    self_->send_exit(package_, caf::exit_reason::user_shutdown);
    self_->send_exit(transport_, caf::exit_reason::user_shutdown);
  }

  actor_chain(const actor_chain&) = delete;
  actor_chain& operator=(const actor_chain&) = delete;

  // A request to the device-manager actor and its (code, text) answer.
  template <typename... Ts>
  chain_reply ask(std::chrono::milliseconds limit, Ts&&... xs) {
    chain_reply out;
    self_->request(device_manager_, limit, std::forward<Ts>(xs)...)
        .receive(
            [&](driver::error::value code, const std::string& text) {
              out.code = code;
              out.text = text;
            },
            [&](caf::error&) { out.failed = true; });
    return out;
  }

  // A device object's command.
  chain_reply device(driver::command_type type, const std::string& data = {}, const std::string& uid = "1",
                     std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    return ask(limit, req_from_device_atom_v, uid, type, data);
  }

  chain_reply start(const std::string& uid) { return ask(std::chrono::milliseconds(5000), init_device_atom_v, uid); }
  chain_reply stop(const std::string& uid) {
    return ask(std::chrono::milliseconds(5000), terminate_device_atom_v, uid);
  }

  // A message to the device-manager actor that expects no answer here.
  template <typename... Ts>
  void tell(Ts&&... xs) {
    self_->send(device_manager_, std::forward<Ts>(xs)...);
  }

 private:
  tcp_spawn tcp_spawn_;
  serial_spawn serial_spawn_;
  transport_spawn transport_spawn_;
  protobuf_package_spawn package_spawn_;
  driver::device_manager_spawn device_manager_spawn_;
  driver::main_client_spawn main_client_spawn_;
  caf::scoped_actor self_;
  caf::actor device_manager_;
  caf::actor main_client_;
  caf::actor package_;
  caf::actor transport_;
};

}  // namespace ts::test
