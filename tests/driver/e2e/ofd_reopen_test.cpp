// Documents on their way to the OFD when the till lets go of the register and takes it again: a
// close and open of the handle, a new handle, a till killed and a new process, and a close while
// the OFD is out of reach, at several moments after the last sale. Whatever the register offers
// on the new link, before or after the driver's relay is on, is carried out: its backlog falls
// to 0 and the OFD takes each document once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "register_session.h"
#include "support/run_program.h"
#include "support/time_scale.h"

namespace {

using namespace std::chrono_literals;
using ts::fake_servers::fake_server;
using ts::fake_servers::server_fault;
using ts::test::scaled;

enum class let_go {
  close_and_open,  // libkvit_close and libkvit_open of the same handle
  new_handle,      // libkvit_destroy and a new handle
  killed_till,     // the till process killed, the register opened by another one
};

struct reopen_case {
  const char* name;
  let_go how;
  bool outage;                                // the OFD is out of reach until the register is taken again
  std::chrono::milliseconds after_last_sale;  // when the till lets go
};

void PrintTo(const reopen_case& c, std::ostream* out) { *out << c.name; }

constexpr int receipts_sold = 4;

class ofd_reopen : public ts::test::register_session, public ::testing::WithParamInterface<reopen_case> {
 protected:
  void SetUp() override {
    register_session::SetUp();
    ofd_port_ = ts::fake_servers::unused_port();
    ASSERT_NE(ofd_port_, 0);
    // A slow OFD keeps documents on their way when the till lets go.
    if (!GetParam().outage) start_ofd(server_fault::split);
    register_ = std::make_unique<ts::kkt_emulator::emulator>();
    ASSERT_TRUE(register_->change_device("1", [&](ts::kkt_emulator::register_model& m) {
      ASSERT_TRUE(ts::kkt_emulator::name_ofd(m, 5, "127.0.0.1", ofd_port_));
    }));
    std::string why_not;
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
  }
  void TearDown() override {
    register_session::TearDown();
    if (!ofd_) return;
    ofd_->stop();
    EXPECT_EQ(ofd_->take_header_faults(), std::vector<std::string>{}) << "containers with a wrong header";
  }

  void start_ofd(server_fault fault) {
    ts::fake_servers::server_options o;
    o.mode = ts::fake_servers::server_mode::ofd;
    o.port = ofd_port_;
    o.fault = fault;
    o.pause = 250ms;
    ofd_ = std::make_unique<fake_server>(o);
    std::string why_not;
    ASSERT_TRUE(ofd_->start(&why_not)) << why_not;
  }

  std::string settings() const {
    return R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(register_->port()) +
           R"(, "OfdChannel": 2})";
  }
  void open_here() {
    ASSERT_EQ(libkvit_create(&handle_), 0);
    ASSERT_EQ(libkvit_set_settings(handle_, ts::test::wide(settings()).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << why();
  }
  void sell(int price) {
    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(register_position("Хлеб", price, 1), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, price), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  }
  // The day up to the moment the till lets go, by this process or by a till of its own.
  void sell_and_let_go() {
    const reopen_case& c = GetParam();
    if (c.how == let_go::killed_till) {
      std::vector<std::string> steps{TS_TILL_PROCESS, settings(), "shift"};
      for (int i = 0; i < receipts_sold; ++i) steps.emplace_back("sell");
      ts::test::running_program till(steps);
      ASSERT_TRUE(till.started());
      ASSERT_TRUE(till.wait_for_output("ready", scaled(60s))) << till.output();
      std::this_thread::sleep_for(c.after_last_sale);
      till.kill();
      open_here();
      return;
    }
    open_here();
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    for (int i = 0; i < receipts_sold; ++i) sell(40 + i);
    std::this_thread::sleep_for(c.after_last_sale);
    if (c.how == let_go::close_and_open) {
      ASSERT_EQ(libkvit_close(handle_), 0) << why();
      if (c.outage) start_ofd(server_fault::none);
      ASSERT_EQ(libkvit_open(handle_), 0) << why();
      return;
    }
    close_handle();
    if (c.outage) start_ofd(server_fault::none);
    open_here();
  }

  int backlog_once_sent() {
    int backlog = -1;
    const auto until = std::chrono::steady_clock::now() + scaled(40s);
    do {
      set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_OFD_EXCHANGE_STATUS);
      EXPECT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
      backlog = libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENTS_COUNT);
      if (backlog == 0) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return backlog;
  }

  std::uint16_t ofd_port_ = 0;
  std::unique_ptr<fake_server> ofd_;
};

TEST_P(ofd_reopen, the_documents_waiting_reach_the_ofd_once_on_the_new_link) {
  std::set<std::uint32_t> sent_before;
  for (const auto& [number, count] : device().exchange.tickets) sent_before.insert(number);
  sell_and_let_go();
  if (HasFatalFailure()) return;
  if (GetParam().how == let_go::killed_till && GetParam().outage) start_ofd(server_fault::none);
  // A sale on the new link goes the same way.
  sell(90);
  EXPECT_EQ(backlog_once_sent(), 0);

  // The FN: each of its documents of the day has the OFD's ticket once.
  const ts::kkt_emulator::device_state state = device();
  std::vector<std::uint32_t> expected;
  for (const auto& d : state.fn.documents()) {
    if (sent_before.count(d.number) != 0) continue;
    expected.push_back(d.number);
    const auto ticket = state.exchange.tickets.find(d.number);
    EXPECT_EQ(ticket == state.exchange.tickets.end() ? 0 : ticket->second, 1) << "tickets of document " << d.number;
  }
  ASSERT_EQ(expected.size(), 2u + receipts_sold) << "the shift's opening, the receipts, the sale after";
  EXPECT_TRUE(state.exchange.stray_records.empty());

  // The OFD: each document taken once, in the FN's order; one whose ticket the lost link took
  // with it may come again, answered as a repeat.
  ASSERT_TRUE(ofd_);
  std::vector<std::uint32_t> taken;
  for (const auto& t : ofd_->documents())
    if (!t.repeat) taken.push_back(t.number);
  EXPECT_EQ(taken, expected);
}

INSTANTIATE_TEST_SUITE_P(
    moments, ofd_reopen,
    ::testing::Values(reopen_case{"close_and_open_in_flight", let_go::close_and_open, false, 0ms},
                      reopen_case{"new_handle_in_flight", let_go::new_handle, false, 300ms},
                      reopen_case{"killed_till_in_flight", let_go::killed_till, false, 100ms},
                      reopen_case{"outage_close_and_open_at_once", let_go::close_and_open, true, 0ms},
                      reopen_case{"outage_close_and_open_after_2s", let_go::close_and_open, true, 2000ms},
                      reopen_case{"outage_new_handle_after_3s", let_go::new_handle, true, 3000ms},
                      reopen_case{"outage_close_and_open_after_4s", let_go::close_and_open, true, 4000ms},
                      reopen_case{"outage_killed_till_after_2500ms", let_go::killed_till, true, 2500ms}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
