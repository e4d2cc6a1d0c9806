// Many receipts against a register that drops the link at random points, before or after it
// carries out the opening, a position, the payment or the close: every call ends with a clean
// code within its wait, the handle opens again every time, and the FN holds exactly the
// receipts the driver reported closed, none twice. TS_SOAK_RECEIPTS sets how many (200).
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
namespace doc = ts::kkt_emulator::fn_document_type;

int receipts_to_run() {
  const char* text = std::getenv("TS_SOAK_RECEIPTS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 200;
}

// The register commands a sale is made of, in order, by their leading bytes.
const std::vector<std::vector<std::uint8_t>> sale_commands = {{0x92}, {0xE7}, {0x99, 0x00}, {0x4A, 0x00}};

// The longest a call may take when the register answers or drops the link at once.
constexpr auto call_limit = 3s;

class fault_soak : public ts::test::register_session {
 protected:
  // Runs one call, checks that it ends in time with a clean code, and gives that code.
  int timed(const char* what, int call_result) {
    const auto taken = clock_type::now() - call_started_;
    EXPECT_LT(taken, call_limit) << what;
    const int result = code(call_result);
    EXPECT_TRUE(result == 0 || result == LIBKVIT_ERROR_CONNECTION_LOST) << what << ": " << why();
    return result;
  }
  void begin_call() { call_started_ = clock_type::now(); }

  clock_type::time_point call_started_;
};

TEST_F(fault_soak, receipts_with_the_link_dropped_at_random_points_are_in_the_fn_once_each_when_reported_closed) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  std::mt19937 random(20261215);
  const int receipts = receipts_to_run();
  std::multiset<std::uint64_t> reported;  // the cash sum of each receipt the driver reported closed
  int dropped = 0;

  for (int i = 0; i < receipts; ++i) {
    SCOPED_TRACE("receipt " + std::to_string(i));
    // Two receipts in three meet a dropped link.
    if (random() % 3 != 0) {
      fault_rule rule;
      rule.kind = random() % 2 == 0 ? fault::command_drop_before : fault::command_drop_after;
      rule.command = sale_commands[random() % sale_commands.size()];
      register_->faults().add(rule);
    }
    const double price = 1 + i;  // each receipt's cash sum tells it apart in the FN
    int result = 0;
    int step = 0;
    for (; step < 4; ++step) {
      begin_call();
      switch (step) {
        case 0:
          set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
          result = timed("open_receipt", libkvit_open_receipt(handle_));
          break;
        case 1:
          set_str(LIBKVIT_PARAM_COMMODITY_NAME, "Товар " + std::to_string(i));
          set_double(LIBKVIT_PARAM_PRICE, price);
          set_double(LIBKVIT_PARAM_QUANTITY, 1);
          set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
          result = timed("registration", libkvit_registration(handle_));
          break;
        case 2:
          set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
          set_double(LIBKVIT_PARAM_PAYMENT_SUM, price);
          result = timed("payment", libkvit_payment(handle_));
          break;
        case 3:
          result = timed("close_receipt", libkvit_close_receipt(handle_));
          if (result == 0) reported.insert(static_cast<std::uint64_t>(price * 100));
          break;
      }
      if (result != 0) break;
    }
    register_->faults().clear();
    if (result == 0) continue;
    ++dropped;
    EXPECT_EQ(libkvit_is_opened(handle_), 0) << "a lost connection leaves the handle closed";

    // Back on a new connection the driver tells the register's truth: its last document is
    // closed unless the receipt is still open. A receipt whose close failed and whose document
    // is closed is one the driver now reports closed; one still open is cancelled.
    begin_call();
    timed("close", libkvit_close(handle_));
    begin_call();
    ASSERT_EQ(timed("open", libkvit_open(handle_)), 0) << "the handle opens again every time";
    begin_call();
    ASSERT_EQ(timed("check_document_closed", libkvit_check_document_closed(handle_)), 0);
    const bool closed = libkvit_get_param_bool(handle_, LIBKVIT_PARAM_DOCUMENT_CLOSED) == 1;
    EXPECT_EQ(closed, !device().receipt.open);
    if (step == 3 && closed) reported.insert(static_cast<std::uint64_t>(price * 100));
    if (!closed) {
      begin_call();
      ASSERT_EQ(timed("cancel_receipt", libkvit_cancel_receipt(handle_)), 0) << why();
    }
  }

  std::multiset<std::uint64_t> in_fn;
  const auto state = device();
  for (const auto* receipt : state.fn.of_type(doc::receipt)) in_fn.insert(receipt->tag(1031)->number());
  EXPECT_EQ(in_fn, reported) << "the FN holds exactly the receipts reported closed";
  EXPECT_EQ(std::set<std::uint64_t>(in_fn.begin(), in_fn.end()).size(), in_fn.size()) << "none twice";
  EXPECT_GT(dropped, receipts / 2) << "the link was dropped in most receipts";
  EXPECT_FALSE(state.receipt.open);
}

}  // namespace
