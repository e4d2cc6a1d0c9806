#pragma once

// A register session whose emulated register relays its FN's exchange through the driver
// (setting 276 = 5) and names a fake marking server, which accepts every code, as the server of
// the check channel.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "register_session.h"

namespace ts::test {

class relayed_register_session : public register_session {
 protected:
  // Starts the register (after `seed` has set up its model; its FN not yet registered when
  // asked), the marking server and an open handle, and waits until the register has taken the
  // driver's relay.
  void start_relayed(const std::function<void(kkt_emulator::register_model&)>& seed = {}, bool fn_registered = true) {
    using namespace std::chrono_literals;
    kkt_emulator::options options;
    options.fn_registered = fn_registered;
    register_ = std::make_unique<kkt_emulator::emulator>(options);
    kkt_emulator::register_identity identity;
    identity.ofd_channel = 5;
    kkt_emulator::add_open_commands(register_->commands(), identity);
    if (seed) {
      ASSERT_TRUE(register_->change_device("1", seed));
    }
    std::string why_not;
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
    fake_servers::server_options o;
    o.mode = fake_servers::server_mode::oism;
    o.body = {0x01, 0x00, 0x02};
    server_ = std::make_unique<fake_servers::fake_server>(o);
    ASSERT_TRUE(server_->start());
    ASSERT_TRUE(register_->with_exchange("1", [&](kkt_emulator::exchange_state& x, kkt_emulator::fault_plan&) {
      ASSERT_TRUE(kkt_emulator::set_exchange_server(x, 5, "127.0.0.1", server_->port()));
    }));
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string settings = R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                                 std::to_string(register_->port()) + R"(, "OfdChannel": 2})";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << why();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!device().exchange.enabled && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(device().exchange.enabled);
  }

  void TearDown() override {
    register_session::TearDown();
    if (!server_) return;
    server_->stop();
    EXPECT_EQ(server_->take_header_faults(), std::vector<std::string>{}) << "containers with a wrong header";
  }

  std::unique_ptr<fake_servers::fake_server> server_;
};

}  // namespace ts::test
