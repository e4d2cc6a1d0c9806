// A register that an earlier session left occupied, and one that answers nothing readable. On a
// serial line the register cannot see a till die: a new process finds it occupied by the dead
// session, takes it back and carries on with the receipt it holds. A register held by another
// connection is refused as busy, as is a serial port a live till holds, and a line that brings
// back nothing readable as no connection.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/link/pty_pair.h"
#include "kkt_emulator/fault.h"
#include "register_session.h"
#include "support/run_program.h"
#include "support/time_scale.h"

namespace {

using namespace std::chrono_literals;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::test::scaled;

std::string serial_settings(const std::string& path) {
  return R"({"Model": 500, "Port": 0, "BaudRate": 115200, "ComFile": ")" + path + "\"}";
}

class register_takeover : public ts::test::register_session {
 protected:
  void start_on(ts::kkt_emulator::options::carrier carrier) {
    ts::kkt_emulator::options o;
    o.transport = carrier;
    register_ = std::make_unique<ts::kkt_emulator::emulator>(o);
    std::string why_not;
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
  }
  std::string settings() const {
    if (!register_->pty_path().empty()) return serial_settings(register_->pty_path());
    return R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(register_->port()) +
           "}";
  }
  // A till that opens the register, leaves a receipt open with a position of 77 and waits.
  std::unique_ptr<ts::test::running_program> till_with_open_receipt() {
    auto till = std::make_unique<ts::test::running_program>(
        std::vector<std::string>{TS_TILL_PROCESS, settings(), "shift", "open"});
    EXPECT_TRUE(till->started());
    EXPECT_TRUE(till->wait_for_output("ready", scaled(60s))) << till->output();
    return till;
  }
  int open_here() {
    EXPECT_EQ(libkvit_create(&handle_), 0);
    EXPECT_EQ(libkvit_set_settings(handle_, wide(settings()).c_str()), 0);
    return code(libkvit_open(handle_));
  }
  std::vector<std::string> service_requests() const {
    std::vector<std::string> kinds;
    for (const auto& f : register_->frames())
      if (f.direction == "in" && (f.kind == "occupy" || f.kind == "unoccupy")) kinds.push_back(f.kind);
    return kinds;
  }
};

// The till is killed with its receipt open; the next process opens the register and closes or
// cancels that receipt.
TEST_F(register_takeover, a_killed_tills_serial_register_is_taken_back_with_its_open_receipt) {
  struct row {
    const char* what;
    bool close;
  };
  for (const row r : {row{"closed", true}, row{"cancelled", false}}) {
    SCOPED_TRACE(r.what);
    start_on(ts::kkt_emulator::options::carrier::pty);
    till_with_open_receipt()->kill();
    ASSERT_TRUE(device().occupied);
    ASSERT_TRUE(device().receipt.open);
    const std::size_t documents = device().fn.documents().size();
    register_->clear_frames();

    ASSERT_EQ(open_here(), 0) << why();
    EXPECT_EQ(service_requests(), (std::vector<std::string>{"occupy", "unoccupy", "occupy"}));
    EXPECT_TRUE(device().receipt.open) << "the register keeps the receipt";
    if (r.close) {
      EXPECT_EQ(pay(LIBKVIT_PT_CASH, 77), 0) << why();
      EXPECT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
      EXPECT_EQ(device().fn.documents().size(), documents + 1);
    } else {
      EXPECT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
      EXPECT_EQ(device().fn.documents().size(), documents);
    }
    EXPECT_FALSE(device().receipt.open);
    close_handle();
    EXPECT_FALSE(device().occupied);
  }
}

// Another connection holds the register: on a serial line the register says so itself; on TCP a
// second till holds it. The open is refused as busy, not as an internal error, and the register
// stays with the one that holds it.
TEST_F(register_takeover, a_register_held_by_another_connection_is_refused_as_busy) {
  struct row {
    const char* what;
    ts::kkt_emulator::options::carrier carrier;
  };
  for (const row r :
       {row{"serial", ts::kkt_emulator::options::carrier::pty}, row{"tcp", ts::kkt_emulator::options::carrier::tcp}}) {
    SCOPED_TRACE(r.what);
    start_on(r.carrier);
    std::unique_ptr<ts::test::running_program> till;
    if (r.carrier == ts::kkt_emulator::options::carrier::pty) {
      fault_rule other;
      other.kind = fault::result_code;
      other.param = 623;  // DEVICE_OCCUPIED_FOR_DIFFERENT_CONN
      other.service_kind = "occupy";
      register_->faults().add(other);
    } else {
      till = till_with_open_receipt();
    }
    EXPECT_EQ(open_here(), LIBKVIT_ERROR_PORT_BUSY);
    EXPECT_EQ(why(), "3 Порт занят");
    EXPECT_EQ(libkvit_is_opened(handle_), 0);
    if (till) {
      EXPECT_TRUE(device().receipt.open) << "the other till's receipt is left alone";
      till->kill();
      const auto until = std::chrono::steady_clock::now() + scaled(5s);
      while (device().occupied && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(code(libkvit_open(handle_)), 0) << why();
    close_handle();
  }
}

// A live till holds its serial port: a second till's open is refused as busy before a byte is
// sent, and the first goes on selling. The takeover above only ever meets a session that is gone.
TEST_F(register_takeover, a_serial_port_a_live_till_holds_is_refused_as_busy) {
  start_on(ts::kkt_emulator::options::carrier::pty);
  auto till = till_with_open_receipt();
  register_->clear_frames();
  EXPECT_EQ(open_here(), LIBKVIT_ERROR_PORT_BUSY);
  EXPECT_EQ(why(), "3 Порт занят");
  EXPECT_EQ(libkvit_is_opened(handle_), 0);
  EXPECT_TRUE(service_requests().empty()) << "the register is not asked";
  EXPECT_TRUE(device().occupied);
  EXPECT_TRUE(device().receipt.open) << "the first till's receipt is left alone";
  close_handle();
  till->kill();
  ASSERT_EQ(open_here(), 0) << why() << ": a port whose till is gone is free";
  close_handle();
}

// The register restarts behind its serial line while the handle is open (the host keeps the port
// open): it holds no occupation any more. The next open occupies it again and the till goes on,
// and so does a call without a new open, through the driver's own reconnect.
TEST_F(register_takeover, a_register_restarted_on_its_line_is_occupied_again) {
  start_on(ts::kkt_emulator::options::carrier::pty);
  ASSERT_EQ(open_here(), 0) << why();
  ASSERT_TRUE(register_->restart("1"));
  ASSERT_FALSE(device().occupied);
  EXPECT_EQ(code(libkvit_open(handle_)), 0) << why();
  EXPECT_TRUE(device().occupied);
  EXPECT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  EXPECT_TRUE(device().shift.open);

  ASSERT_TRUE(register_->restart("1"));
  libkvit_set_param_int(handle_, LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  EXPECT_EQ(code(libkvit_report(handle_)), 0) << why();
  EXPECT_FALSE(device().shift.open);
  EXPECT_TRUE(device().occupied);
  close_handle();
  EXPECT_FALSE(device().occupied);
}

// Over TCP a second till is refused by the register itself; the refused connection holds no
// occupation, so its end frees nothing of the first till's.
TEST_F(register_takeover, a_refused_tcp_connection_closing_leaves_the_first_tills_occupation) {
  start_on(ts::kkt_emulator::options::carrier::tcp);
  auto till = till_with_open_receipt();
  EXPECT_EQ(open_here(), LIBKVIT_ERROR_PORT_BUSY);
  const int before = register_->open_connections();
  close_handle();
  const auto until = std::chrono::steady_clock::now() + scaled(5s);
  while (register_->open_connections() >= before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(scaled(200ms));
  EXPECT_TRUE(device().occupied) << "the first till still holds the register";
  EXPECT_TRUE(device().receipt.open);
  EXPECT_EQ(open_here(), LIBKVIT_ERROR_PORT_BUSY) << why();
  close_handle();
}

// Nothing readable comes back: no register behind the port, or a register whose every answer is
// too damaged to take (as at another speed). The open tells the user there is no connection.
TEST_F(register_takeover, an_open_that_hears_nothing_readable_reports_no_connection) {
  struct row {
    const char* what;
    std::optional<fault> damage;  // none: nothing behind the port
  };
  for (const row r : {row{"no register", std::nullopt}, row{"every answer's checksum wrong", fault::wrong_crc},
                      row{"every answer's escapes broken", fault::bad_escape}}) {
    SCOPED_TRACE(r.what);
    ts::test::pty_pair silent;
    std::string port = silent.slave_path();
    if (r.damage) {
      start_on(ts::kkt_emulator::options::carrier::pty);
      fault_rule broken;
      broken.kind = *r.damage;
      broken.count = -1;
      register_->faults().add(broken);
      port = register_->pty_path();
    }
    ASSERT_EQ(libkvit_create(&handle_), 0);
    ASSERT_EQ(libkvit_set_settings(handle_, wide(serial_settings(port)).c_str()), 0);
    EXPECT_EQ(code(libkvit_open(handle_)), LIBKVIT_ERROR_NO_CONNECTION);
    EXPECT_EQ(why(), "2 Нет связи");
    EXPECT_EQ(libkvit_is_opened(handle_), 0);
    if (r.damage) {
      register_->faults().clear();
      EXPECT_EQ(code(libkvit_open(handle_)), 0) << why();
    }
    close_handle();
  }
}

}  // namespace
