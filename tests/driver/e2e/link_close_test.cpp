// A register that closes the connection while a call waits for its answer, at once or a while
// later, before or after it carried the command out: the call ends as soon as the connection is
// gone, with 241 (connection lost), not when its wait runs out; the handle is no longer open,
// and it opens again and works.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "register_session.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;

struct close_case {
  const char* name;
  fault kind;
  bool by_command;  // a register command fault on the beep, else a fault of the service layer
  bool carried_out;
  bool closed_later;  // the register says nothing and the connection is closed a while later
};

const close_case close_cases[] = {
    {"before_the_command", fault::command_drop_before, true, false, false},
    {"after_the_command", fault::command_drop_after, true, true, false},
    {"instead_of_the_answer", fault::drop_connection, false, false, false},
    {"while_the_answer_is_awaited", fault::command_lost_before, true, false, true},
    {"while_the_result_is_awaited", fault::no_async, false, true, true},
};

class link_close : public ts::test::register_session, public ::testing::WithParamInterface<close_case> {};

INSTANTIATE_TEST_SUITE_P(cases, link_close, ::testing::ValuesIn(close_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(link_close, the_waiting_call_ends_at_once_with_connection_lost_and_the_handle_opens_again) {
  const close_case& c = GetParam();
  start();
  const int beeps = device().beeps;
  wait_until_quiet();  // a fault of the service layer must meet the beep, not a late acknowledgement
  fault_rule rule;
  rule.kind = c.kind;
  if (c.by_command) rule.command = {0x47};
  if (!c.by_command) rule.service_kind = "device_cmd";
  register_->faults().add(rule);

  std::thread closer;
  clock_type::time_point closed_at = clock_type::now();
  if (c.closed_later) {
    closer = std::thread([&] {
      std::this_thread::sleep_for(500ms);
      closed_at = clock_type::now();
      register_->drop_connections();
    });
  }
  const auto started = clock_type::now();
  const int result = libkvit_beep(handle_);
  const auto ended = clock_type::now();
  if (closer.joinable()) closer.join();

  EXPECT_EQ(result, -1);
  EXPECT_EQ(libkvit_error_code(handle_), LIBKVIT_ERROR_CONNECTION_LOST) << why();
  EXPECT_LT(ended - (c.closed_later ? closed_at : started), 2s) << "answered when the connection went, not later";
  EXPECT_EQ(libkvit_is_opened(handle_), 0);
  EXPECT_EQ(device().beeps, beeps + (c.carried_out ? 1 : 0));

  libkvit_close(handle_);
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  EXPECT_EQ(code(libkvit_beep(handle_)), 0) << why();
  EXPECT_EQ(device().beeps, beeps + (c.carried_out ? 2 : 1));
}

}  // namespace
