// The add-in's register operations as 1C runs them on Linux: the test host loads the loader
// libkvit10.so into the global scope (its kvit10.ini names the built core driver), then the
// add-in, whose settings point at the emulated register on 127.0.0.1.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "addin_fixture.h"
#include "codec/base64.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "russian_locale.h"

namespace {

using ts::test::outcome;
using ts::test::value;

std::string b64(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class addin_register_operations : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    log_start = ts::test::log_size();
    std::string why;
    ASSERT_TRUE(emulator.start(&why)) << why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_KVIT10, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
    for (auto [name, v] : std::vector<std::pair<const char*, value>>{{"Model", value::i4(500)},
                                                                     {"Port", value::i4(2)},
                                                                     {"IPAddress", value::text("127.0.0.1")},
                                                                     {"IPPort", value::i4(emulator.port())},
                                                                     {"UserPassword", value::text("")}})
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true");
    const outcome opened = call("Open", {value::empty()});
    ASSERT_EQ(opened.result.describe(), "bool true");
    ASSERT_EQ(opened.params[0].utf8(), "1");
  }
  void TearDown() override {
    call("Close", {value::text("1")});
    host.destroy();
    EXPECT_TRUE(host.memory().balanced());
  }
  outcome call(const std::string& method, std::vector<value> args) { return host.call(method, std::move(args)); }
  bool succeeds(const std::string& method, std::vector<value> args) {
    return call(method, std::move(args)).result.describe() == "bool true";
  }
  ts::kkt_emulator::device_state device() const { return emulator.device("1"); }
  std::vector<std::string> log() const { return ts::test::log_lines_from(log_start); }

  ts::kkt_emulator::emulator emulator;
  ts::addin_host::host host;
  std::uintmax_t log_start = 0;
};

const char* const cashier = R"(<InputParameters><Parameters CashierName="Иванов"/></InputParameters>)";

TEST_F(addin_register_operations, a_text_document_prints_its_lines_and_codes_then_feeds_and_cuts) {
  const std::string document =
      "<Document><Positions><TextString Text=\"Спасибо за покупку\"/>"
      "<Barcode Type=\"EAN13\" ValueBase64=\"" +
      b64("4601234567893") + "\"/><Barcode Type=\"QR\" ValueBase64=\"" + b64("https://example.test/?a=1") +
      "\"/></Positions></Document>";
  ASSERT_TRUE(succeeds("PrintTextDocument", {value::text("1"), value::text(document)}));
  const std::string tape = ts::kkt_emulator::paper_tape::joined(device().tape.lines());
  EXPECT_NE(tape.find("Спасибо за покупку"), std::string::npos) << tape;
  EXPECT_NE(tape.find("4601234567893"), std::string::npos) << tape;
  EXPECT_NE(tape.find("https://example.test/?a=1"), std::string::npos) << tape;
  const std::size_t before = device().tape.lines().size();
  ASSERT_TRUE(succeeds("PrintTextDocument",
                       {value::text("1"), value::text("<Document><Positions><TextString Text=\"без отреза\" "
                                                      "PaperCutFlag=\"true\"/></Positions></Document>")}));
  const auto lines = device().tape.lines();
  ASSERT_EQ(lines.size(), before + 1) << ts::kkt_emulator::paper_tape::joined(lines);
}

TEST_F(addin_register_operations, cash_in_and_out_change_the_drawer_and_a_refused_caller_changes_nothing) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}) || device().shift.open);
  const std::uint64_t cash = device().counters.cash;
  ASSERT_TRUE(succeeds("CashInOutcome", {value::text("1"), value::text(cashier), value::i4(100)}));
  EXPECT_EQ(device().counters.cash, cash + 10000);
  ASSERT_TRUE(succeeds("CashInOutcome", {value::text("1"), value::text("<InputParameters/>"), value::r8(-50.5)}));
  EXPECT_EQ(device().counters.cash, cash + 10000 - 5050);

  emulator.clear_frames();
  EXPECT_FALSE(succeeds("CashInOutcome", {value::text("7"), value::text(cashier), value::i4(100)}));
  EXPECT_FALSE(succeeds("CashInOutcome", {value::text("1"), value::text(cashier), value::text("100")}));
  EXPECT_FALSE(succeeds("PrintCheckCopy", {value::text("9"), value::text("1")}));
  EXPECT_FALSE(succeeds("OpenCashDrawer", {value::text("")}));
  EXPECT_TRUE(emulator.frames().empty()) << "a refused call sends no request";
  EXPECT_EQ(device().counters.cash, cash + 10000 - 5050);
}

TEST_F(addin_register_operations, the_drawer_opens_and_the_x_report_prints) {
  ASSERT_TRUE(succeeds("OpenCashDrawer", {value::text("1")}));
  EXPECT_EQ(device().drawer_openings, 1);
  const std::size_t before = device().tape.lines().size();
  ASSERT_TRUE(succeeds("PrintXReport", {value::text("1"), value::text(cashier)}));
  EXPECT_GT(device().tape.lines().size(), before);
}

}  // namespace
