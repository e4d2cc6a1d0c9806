// A register that drops the link while a receipt is under way, before or after it carries out
// a position, a payment or the close: the call fails, the driver opens again, says truly
// whether the document was closed, and the FN never holds the receipt twice.
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
namespace doc = ts::kkt_emulator::fn_document_type;

struct drop_case {
  const char* name;
  std::vector<std::uint8_t> command;  // the leading bytes of the register command hit
  fault kind;
  bool carried_out;
  // What the receipt still needs afterwards.
  bool position_again;
  bool pay_again;
};

const drop_case drop_cases[] = {
    {"position_before", {0xE7}, fault::command_drop_before, false, true, true},
    {"position_after", {0xE7}, fault::command_drop_after, true, false, true},
    {"payment_before", {0x99, 0x00}, fault::command_drop_before, false, false, true},
    {"payment_after", {0x99, 0x00}, fault::command_drop_after, true, false, false},
    {"close_before", {0x4A, 0x00}, fault::command_drop_before, false, false, false},
    {"close_after", {0x4A, 0x00}, fault::command_drop_after, true, false, false},
};

class link_loss : public ts::test::register_session, public ::testing::WithParamInterface<drop_case> {};

INSTANTIATE_TEST_SUITE_P(cases, link_loss, ::testing::ValuesIn(drop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(link_loss, the_call_fails_cleanly_and_the_fn_holds_the_receipt_at_most_once) {
  const drop_case& c = GetParam();
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  fault_rule rule;
  rule.kind = c.kind;
  rule.command = c.command;
  register_->faults().add(rule);

  // The sale, up to the call the register drops the link in.
  int failed_at = -1;
  for (const int step : {0, 1, 2}) {
    int result = 0;
    if (step == 0) {
      ASSERT_EQ(open_receipt(), 0) << why();
      result = register_position("Хлеб", 45.50, 2);
    } else if (step == 1) {
      result = pay(LIBKVIT_PT_CASH, 100);
    } else {
      result = code(libkvit_close_receipt(handle_));
    }
    if (result != 0) {
      failed_at = step;
      break;
    }
  }
  ASSERT_NE(failed_at, -1) << "the dropped link must fail the call";
  EXPECT_NE(libkvit_error_code(handle_), 0);

  // The driver comes back on a new connection.
  libkvit_close(handle_);
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
  const bool closed = libkvit_get_param_bool(handle_, LIBKVIT_PARAM_DOCUMENT_CLOSED) == 1;

  const auto state = device();
  const std::size_t receipts = state.fn.of_type(doc::receipt).size();
  EXPECT_EQ(closed, !state.receipt.open) << "the driver tells the register's truth";
  const bool close_done = c.command.front() == 0x4A && c.carried_out;
  EXPECT_EQ(receipts, close_done ? 1u : 0u) << "the FN holds the receipt at most once";
  if (!close_done) {
    // The receipt the register still holds is finished the ordinary way, once.
    ASSERT_FALSE(closed);
    if (c.position_again) {
      ASSERT_EQ(register_position("Хлеб", 45.50, 2), 0) << why();
    }
    if (c.pay_again) {
      ASSERT_EQ(pay(LIBKVIT_PT_CASH, 100), 0) << why();
    }
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    EXPECT_EQ(device().fn.of_type(doc::receipt).size(), 1u);
    EXPECT_EQ(device().fn.of_type(doc::receipt).front()->tag(1031)->number(), 9100u) << "paid 100, 9 back";
  }
}

}  // namespace
