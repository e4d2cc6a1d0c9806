/*
 * Checks the actor system set-up from the configuration up to real traffic. The first tests read a
 * bare configuration object without starting a system. The later ones start the system component,
 * pass the driver's enumerations through an actor and back, and let a broker talk to a plain
 * socket on the loopback address.
 */
#include "common/caf_system.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <caf/all.hpp>
#include <caf/io/all.hpp>

#include "common/type_ids.h"

namespace {

TEST(caf_system_config, uses_the_work_sharing_scheduler) {
  ts::caf_system_config config;
  // The fallback differs from the expected value, so a missing setting fails the test as well as a
  // wrong one.
  EXPECT_EQ(caf::get_or(config, "scheduler.policy", caf::atom("none")), caf::atom("sharing"));
}

TEST(caf_system_config, registers_the_driver_block_under_its_names) {
  ts::caf_system_config config;
  const char* names[] = {"ts::driver::command_type", "ts::driver::error::value", "ts::driver::ofd_type",
                         "ts::driver::ofd_cycle_state"};
  for (const char* name : names) EXPECT_EQ(config.value_factories_by_name.count(name), 1u) << name;
  // The numeric ids are bound to the names at compile time, so a changed order of registration
  // shows here even while the lookup by name above still succeeds.
  EXPECT_STREQ(caf::type_name_by_id<500>::value, "ts::driver::command_type");
  EXPECT_STREQ(caf::type_name_by_id<501>::value, "ts::driver::error::value");
  EXPECT_STREQ(caf::type_name_by_id<502>::value, "ts::driver::ofd_type");
  EXPECT_STREQ(caf::type_name_by_id<503>::value, "ts::driver::ofd_cycle_state");
}

TEST(caf_system, driver_enumerations_travel_in_messages) {
  auto system = ts::get_caf_system_component();
  caf::scoped_actor self{system->system()};
  // (A function actor spawned without arguments trips the sanitizer inside the actor library.)
  auto echo = system->system().spawn(
      [](caf::event_based_actor*, int) -> caf::behavior {
        // The reply carries the two values in the opposite order, so the handler below matches
        // only a message the actor built itself, with both types intact.
        return {[](ts::driver::command_type c, ts::driver::error::value e) { return caf::make_message(e, c); }};
      },
      0);
  self->request(echo, std::chrono::seconds(5), ts::driver::command_type::OPEN_DEVICE, ts::driver::error::not_supported)
      .receive(
          [](ts::driver::error::value e, ts::driver::command_type c) {
            EXPECT_EQ(e, ts::driver::error::not_supported);
            EXPECT_EQ(c, ts::driver::command_type::OPEN_DEVICE);
          },
          [&](caf::error& err) { ADD_FAILURE() << system->system().render(err); });
  self->send_exit(echo, caf::exit_reason::user_shutdown);
}

TEST(caf_system, the_network_module_opens_a_loopback_tcp_connection) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at zero, so the system picks a free one; getsockname below finds out which,
  // and the client needs it to connect.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  {
    auto system = ts::get_caf_system_component();
    ASSERT_TRUE(system->system().has_middleman());
    auto client = system->system().middleman().spawn_client(
        [](caf::io::broker* self, caf::io::connection_handle hdl) -> caf::behavior {
          const char hello[] = "hello";
          // Five bytes leave out the closing null of the array, which matches the size of the
          // buffer that receives them.
          self->write(hdl, 5, hello);
          self->flush(hdl);
          return {[](const caf::io::new_data_msg&) {}};
        },
        "127.0.0.1", ntohs(address.sin_port));
    ASSERT_TRUE(client) << system->system().render(client.error());

    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buffer[5] = {};
    std::size_t got = 0;
    // TCP may deliver the text in pieces, so reading goes on until all five bytes are there; a
    // closed connection gives 0 and stops the test instead of looping.
    while (got < sizeof buffer) {
      const ssize_t n = ::read(peer, buffer + got, sizeof buffer - got);
      ASSERT_GT(n, 0);
      got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ::close(peer);
    // Nothing in the broker's behavior ends it, so it is told to quit while the system is still in
    // scope.
    caf::anon_send_exit(*client, caf::exit_reason::user_shutdown);
  }
  ::close(listener);
}

}  // namespace
