// The add-in's document methods when the answer to a document's closing is lost: the method asks
// the register and answers what it did, and 1C's course after a failed method (Close, its
// SetParameter calls, Open, the same call again) gets the document the FN holds, never a second
// one. What the register did is read from its FN and counters; the add-in's log tells the course.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "addin_fixture.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::test::outcome;
using ts::test::value;
namespace doc = ts::kkt_emulator::fn_document_type;

const char* const cashier = R"(<InputParameters><Parameters CashierName="Иванова"/></InputParameters>)";

const char* const cheese_sale =
    R"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0"/><Positions>)"
    R"(<FiscalString Name="Сыр" Quantity="2" PriceWithDiscount="38.5" AmountWithDiscount="77" VATRate="10"/>)"
    R"(</Positions><Payments Cash="77"/></CheckPackage>)";

const char* const cheese_correction =
    R"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0" Type="0">)"
    R"(<CorrectionData Date="2026-12-01" Number="7"/></Parameters><Positions>)"
    R"(<FiscalString Name="Сыр" Quantity="2" PriceWithDiscount="38.5" AmountWithDiscount="77" VATRate="10"/>)"
    R"(</Positions><Payments Cash="77"/></CheckPackage>)";

// The text of the error of a method whose document may have been fiscalised.
const char* const fiscalised_maybe = "документ мог быть фискализирован";

class addin_lost_closing : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    log_start = ts::test::log_size();
    std::string why;
    ASSERT_TRUE(emulator.start(&why)) << why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_CORE_DRIVER, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
    open();
  }
  void TearDown() override {
    call("Close", {value::text("1")});
    host.destroy();
    EXPECT_TRUE(host.memory().balanced());
  }
  // 1C's opening: its settings, then Open.
  void open() {
    for (auto [name, v] : ts::test::emulator_settings(emulator.port()))
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true") << name;
    const outcome opened = call("Open", {value::empty()});
    ASSERT_EQ(opened.result.describe(), "bool true");
    ASSERT_EQ(opened.params[0].utf8(), "1");
  }
  // 1C's course after a method that failed on the link: it closes the device and opens it again.
  void reopen() {
    emulator.faults().clear();
    ASSERT_EQ(call("Close", {value::text("1")}).result.describe(), "bool true");
    open();
  }
  // The link drops once at the register command with these leading bytes, after the register
  // carried it out or before.
  void drop_at(std::vector<std::uint8_t> command, bool carried_out) {
    fault_rule rule;
    rule.kind = carried_out ? fault::command_drop_after : fault::command_drop_before;
    rule.command = std::move(command);
    emulator.faults().add(rule);
  }
  // Every new connection's occupation drops the link: the register is out of reach.
  void out_of_reach() {
    fault_rule rule;
    rule.kind = fault::drop_connection;
    rule.service_kind = "occupy";
    rule.count = -1;
    emulator.faults().add(rule);
  }
  outcome call(const std::string& method, std::vector<value> args) { return host.call(method, std::move(args)); }
  std::string last_error() {
    const outcome error = call("GetLastError", {value::empty()});
    return error.result.describe() + " " + error.params[0].utf8();
  }
  ts::kkt_emulator::device_state device() const { return emulator.device("1"); }
  // Whether a line of the add-in's log since the test began holds the text.
  ::testing::AssertionResult logged(const std::string& text) const {
    std::string all;
    for (const std::string& line : ts::test::log_lines_from(log_start)) {
      if (line.find(text) != std::string::npos) return ::testing::AssertionSuccess();
      all += line + "\n";
    }
    return ::testing::AssertionFailure() << "no line with \"" << text << "\" in\n" << all;
  }

  ts::kkt_emulator::emulator emulator;
  ts::addin_host::host host;
  std::uintmax_t log_start = 0;
};

// A moment of the register's clock to the minute, as the add-in's DateTime begins.
std::string minute_of(std::int64_t seconds) {
  std::tm parts{};
  const std::time_t t = static_cast<std::time_t>(seconds);
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M", &parts);
  return text;
}

struct document_method {
  const char* name;
  const char* method;
  std::vector<value> args;
  int output;                         // the argument 1C is given the document in; -1: none
  std::vector<std::uint8_t> closing;  // the leading bytes of the closing command
  std::uint8_t document;              // the FN document it makes; 0: a cash move
  bool shift_open;                    // the shift is opened first
};

// A case is named by its name in the test log.
void PrintTo(const document_method& c, std::ostream* os) { *os << c.name; }

const document_method methods[] = {
    {"ProcessCheck",
     "ProcessCheck",
     {value::text("1"), value::boolean(false), value::text(cheese_sale), value::empty()},
     3,
     {0x4A, 0x00},
     doc::receipt,
     true},
    {"ProcessCorrectionCheck",
     "ProcessCorrectionCheck",
     {value::text("1"), value::text(cheese_correction), value::empty()},
     2,
     {0x4A, 0x00},
     doc::correction_receipt,
     true},
    {"CashInOutcome",
     "CashInOutcome",
     {value::text("1"), value::text(cashier), value::r8(150.50)},
     -1,
     {0x49},
     0,
     true},
    {"OpenShift",
     "OpenShift",
     {value::text("1"), value::text(cashier), value::empty()},
     2,
     {0x9A},
     doc::shift_open,
     false},
    {"CloseShift",
     "CloseShift",
     {value::text("1"), value::text(cashier), value::empty()},
     2,
     {0x5A},
     doc::shift_close,
     true},
};

class addin_lost_closing_of : public addin_lost_closing, public ::testing::WithParamInterface<document_method> {
 protected:
  void SetUp() override {
    addin_lost_closing::SetUp();
    if (GetParam().shift_open) {
      ASSERT_EQ(call("OpenShift", {value::text("1"), value::text(cashier), value::empty()}).result.describe(),
                "bool true");
    }
    before = device();
  }
  outcome run() { return call(GetParam().method, GetParam().args); }
  // The method's document is in the register once, and 1C was given its data.
  void expect_made_once(const outcome& answer) {
    const document_method& m = GetParam();
    const auto after = device();
    if (m.document == 0) {
      EXPECT_EQ(after.counters.cash, before.counters.cash + 15050) << "150.50 put in once";
      EXPECT_EQ(after.counters.cash, 15050u) << "the balance is 150.50";
      EXPECT_EQ(after.counters.cash_in_count, before.counters.cash_in_count + 1);
      return;
    }
    ASSERT_EQ(after.fn.of_type(m.document).size(), before.fn.of_type(m.document).size() + 1) << "made once";
    EXPECT_EQ(after.fn.documents().size(), before.fn.documents().size() + 1) << "and nothing else";
    const auto& made = *after.fn.of_type(m.document).back();
    pugi::xml_document output;
    ASSERT_TRUE(output.load_string(answer.params[static_cast<std::size_t>(m.output)].utf8().c_str()));
    const pugi::xml_node parameters = output.document_element().child("Parameters");
    ASSERT_TRUE(parameters) << answer.params[static_cast<std::size_t>(m.output)].utf8();
    EXPECT_EQ(std::string(parameters.attribute("DateTime").value()).substr(0, 16), minute_of(made.time));
    EXPECT_EQ(parameters.attribute("ShiftNumber").as_uint(), after.shift.number);
    if (m.document != doc::shift_open) {
      EXPECT_EQ(parameters.attribute("CheckNumber").as_uint(), made.number);
    }
    if (m.document == doc::receipt || m.document == doc::correction_receipt) {
      EXPECT_EQ(parameters.attribute("FiscalSign").value(), std::to_string(made.fiscal_sign));
    }
  }

  ts::kkt_emulator::device_state before;
};

INSTANTIATE_TEST_SUITE_P(methods, addin_lost_closing_of, ::testing::ValuesIn(methods),
                         [](const auto& info) { return std::string(info.param.name); });

// The register carried the closing out and the link dropped before its answer: the method
// answers true with the document the register made, once, and the log tells the lost answer.
TEST_P(addin_lost_closing_of, a_closing_carried_out_before_the_link_dropped_is_answered_as_made) {
  drop_at(GetParam().closing, true);
  const outcome answer = run();
  ASSERT_EQ(answer.result.describe(), "bool true") << last_error();
  expect_made_once(answer);
  EXPECT_TRUE(logged("although the answer to its closing was lost"));
  EXPECT_EQ(call("GetLastError", {value::empty()}).result.describe(), "i4 0");
}

// With the register out of reach for the whole wait the method answers false, its error saying
// that the document may have been fiscalised; 1C's course (Close, SetParameter, Open, the same
// call) then gets the document the FN holds and makes nothing again. A shift closed this way is
// answered as closed, not refused as a closing in the wrong mode.
TEST_P(addin_lost_closing_of, a_method_repeated_after_its_state_was_unknown_makes_its_document_once) {
  drop_at(GetParam().closing, true);
  out_of_reach();
  const outcome first = run();
  EXPECT_EQ(first.result.describe(), "bool false");
  const std::string error = last_error();
  EXPECT_EQ(error.rfind("i4 " + std::to_string(LIBKVIT_ERROR_CONNECTION_LOST), 0), 0u) << error;
  EXPECT_NE(error.find(fiscalised_maybe), std::string::npos) << error;

  reopen();
  const outcome repeat = run();
  ASSERT_EQ(repeat.result.describe(), "bool true") << last_error();
  EXPECT_EQ(last_error().find("Не поддерживается в данном режиме"), std::string::npos);
  expect_made_once(repeat);
  EXPECT_TRUE(logged("sends nothing again"));
}

// The ask after a lost closing loses a read of its own (the FN's document it looks at, A4 40):
// that read is no answer; the method asks again and answers the document made, once.
TEST_P(addin_lost_closing_of, a_read_of_the_ask_that_fails_is_asked_again_not_taken_for_not_made) {
  if (GetParam().document == 0) GTEST_SKIP() << "a cash move's ask reads no FN document";
  drop_at(GetParam().closing, true);
  fault_rule cut;
  cut.kind = fault::command_drop_before;
  cut.command = {0xA4, 0x40};
  cut.after = GetParam().closing;
  emulator.faults().add(cut);
  const outcome answer = run();
  ASSERT_EQ(answer.result.describe(), "bool true") << last_error();
  expect_made_once(answer);
}

// The document is made and its answer came, but the link drops at the read of the FN's last
// document after the closing, or the answer to the read of its shift is lost: the method answers
// false saying so, and 1C's course (Close, SetParameter, Open, the same call) gets the document
// the FN holds, made once.
TEST_P(addin_lost_closing_of, a_document_made_whose_output_reads_are_lost_is_answered_on_the_repeat) {
  if (GetParam().output < 0) GTEST_SKIP() << "a cash move answers no output document";
  struct cut_case {
    const char* name;
    fault kind;
    std::vector<std::uint8_t> read;
  };
  // The FN's last document and the shift are read from the register (91 34, 91 35), before the
  // closing too: the cut waits for the closing.
  const cut_case cuts[] = {
      {"the link dropped before the read of the last document", fault::command_drop_before, {0x91, 0x34}},
      {"the answer to the read of the shift lost", fault::command_lost_after, {0x91, 0x35}},
  };
  for (const cut_case& c : cuts) {
    SCOPED_TRACE(c.name);
    if (&c != &cuts[0]) {
      reopen();
      // The shift stands as the method needs it again.
      if (GetParam().document == doc::shift_open || GetParam().document == doc::shift_close) {
        const char* again = GetParam().document == doc::shift_open ? "CloseShift" : "OpenShift";
        ASSERT_EQ(call(again, {value::text("1"), value::text(cashier), value::empty()}).result.describe(), "bool true");
      }
      before = device();
    }
    fault_rule cut;
    cut.kind = c.kind;
    cut.command = c.read;
    cut.after = GetParam().closing;
    emulator.faults().add(cut);
    const outcome first = run();
    EXPECT_EQ(first.result.describe(), "bool false");
    EXPECT_NE(last_error().find("данные не прочитаны"), std::string::npos) << last_error();
    EXPECT_EQ(device().fn.of_type(GetParam().document).size(), before.fn.of_type(GetParam().document).size() + 1);

    reopen();
    const outcome repeat = run();
    ASSERT_EQ(repeat.result.describe(), "bool true") << last_error();
    expect_made_once(repeat);
  }
}

// After a sale whose state stayed unknown, a different sale (another position and sum) is made
// as its own, with its own number and fiscal sign: the FN holds both. While the register is out
// of reach the method tries again every half second for its 10 s, not faster.
TEST_F(addin_lost_closing, another_sale_after_one_whose_state_is_unknown_is_made_as_its_own) {
  ASSERT_EQ(call("OpenShift", {value::text("1"), value::text(cashier), value::empty()}).result.describe(), "bool true");
  drop_at({0x4A, 0x00}, true);
  out_of_reach();
  const int accepted_before = emulator.connections_accepted();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(cheese_sale), value::empty()})
                .result.describe(),
            "bool false");
  const auto took = std::chrono::steady_clock::now() - started;
  const int attempts = emulator.connections_accepted() - accepted_before;
  EXPECT_NE(last_error().find(fiscalised_maybe), std::string::npos);
  EXPECT_GE(took, std::chrono::milliseconds(9500));
  EXPECT_LE(attempts, 10000 / 500 + 2) << "one attempt per half second";
  EXPECT_GE(attempts, 5) << "the method tried again";

  reopen();
  const char* const milk_sale =
      R"(<CheckPackage><Parameters CashierName="Иванова" OperationType="1" TaxationSystem="0"/><Positions>)"
      R"(<FiscalString Name="Молоко" Quantity="3" PriceWithDiscount="61.25" AmountWithDiscount="183.75" )"
      R"(VATRate="20"/></Positions><Payments Cash="183.75"/></CheckPackage>)";
  const outcome other =
      call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(milk_sale), value::empty()});
  ASSERT_EQ(other.result.describe(), "bool true") << last_error();
  const auto state = device();
  const auto made = state.fn.of_type(doc::receipt);
  ASSERT_EQ(made.size(), 2u) << "the FN holds both sales";
  EXPECT_EQ(made[0]->tag(1031)->number(), 7700u);
  EXPECT_EQ(made[1]->tag(1031)->number(), 18375u);
  pugi::xml_document output;
  ASSERT_TRUE(output.load_string(other.params[3].utf8().c_str()));
  const pugi::xml_node parameters = output.document_element().child("Parameters");
  EXPECT_EQ(parameters.attribute("CheckNumber").as_uint(), made[1]->number);
  EXPECT_EQ(parameters.attribute("FiscalSign").value(), std::to_string(made[1]->fiscal_sign));
}

// The register carried the closing out and its answer never came: the method times out, asks
// the register on the link it has and answers the receipt, once.
TEST_F(addin_lost_closing, a_receipt_whose_closing_answer_never_came_is_answered_as_made) {
  ASSERT_EQ(call("OpenShift", {value::text("1"), value::text(cashier), value::empty()}).result.describe(), "bool true");
  const std::size_t receipts = device().fn.of_type(doc::receipt).size();
  fault_rule rule;
  rule.kind = fault::command_lost_after;
  rule.command = {0x4A, 0x00};
  emulator.faults().add(rule);
  const outcome answer =
      call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(cheese_sale), value::empty()});
  ASSERT_EQ(answer.result.describe(), "bool true") << last_error();
  const auto state = device();
  ASSERT_EQ(state.fn.of_type(doc::receipt).size(), receipts + 1);
  EXPECT_NE(answer.params[3].utf8().find("CheckNumber='" + std::to_string(state.fn.last()->number) + "'"),
            std::string::npos)
      << answer.params[3].utf8();
  EXPECT_TRUE(logged("although the answer to its closing was lost"));
}

// The link dropped before the register carried the closing out: the receipt it still holds is
// cancelled and the method answers false; 1C's repeat sells once, whether the register was
// reached at once or only after the repeat.
TEST_F(addin_lost_closing, a_sale_whose_closing_was_not_carried_out_is_sold_once_when_repeated) {
  const std::vector<value> sale{value::text("1"), value::boolean(false), value::text(cheese_sale), value::empty()};
  ASSERT_EQ(call("OpenShift", {value::text("1"), value::text(cashier), value::empty()}).result.describe(), "bool true");
  for (const bool reached : {true, false}) {
    SCOPED_TRACE(reached ? "the register answered at once" : "the register was out of reach");
    const std::size_t receipts = device().fn.of_type(doc::receipt).size();
    drop_at({0x4A, 0x00}, false);
    if (!reached) out_of_reach();
    EXPECT_EQ(call("ProcessCheck", sale).result.describe(), "bool false");
    const std::string error = last_error();
    EXPECT_EQ(error.find(fiscalised_maybe) == std::string::npos, reached) << error;
    if (reached) {
      EXPECT_FALSE(device().receipt.open) << "the receipt was cancelled";
      EXPECT_TRUE(logged("the register did not close the receipt: it was cancelled"));
    }
    EXPECT_EQ(device().fn.of_type(doc::receipt).size(), receipts);

    reopen();
    const outcome repeat = call("ProcessCheck", sale);
    ASSERT_EQ(repeat.result.describe(), "bool true") << last_error();
    const auto state = device();
    ASSERT_EQ(state.fn.of_type(doc::receipt).size(), receipts + 1) << "sold once";
    EXPECT_EQ(state.fn.last()->tag(1031)->number(), 7700u);
    EXPECT_FALSE(state.receipt.open);
  }
}

}  // namespace
