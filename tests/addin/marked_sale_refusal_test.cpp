// 1C sells a marked item whose code the register's FN did not accept: a code turned down with
// ConfirmKM 1 (the register cancels its finished check) and a code never checked are refused by
// the FN, ProcessCheck answers false and GetLastError gives the FN's error, the FN signs
// nothing; the next receipt, of a code confirmed with ConfirmKM 0, is fiscalised with the code.
// The add-in runs as in register_operations_test: the test host loads the loader into the
// global scope, then the add-in, whose settings point at the emulated register on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin_fixture.h"
#include "codec/base64.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"

namespace {

using ts::test::outcome;
using ts::test::value;

std::string base64_of(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class addin_marked_sale : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    std::string why;
    ASSERT_TRUE(emulator.start(&why)) << why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_KVIT10, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
    const std::pair<const char*, value> settings[] = {{"Model", value::i4(500)},
                                                      {"Port", value::i4(2)},
                                                      {"IPAddress", value::text("127.0.0.1")},
                                                      {"IPPort", value::i4(emulator.port())},
                                                      {"UserPassword", value::text("")}};
    for (const auto& [name, v] : settings)
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true");
    const outcome opened = call("Open", {value::empty()});
    ASSERT_EQ(opened.result.describe(), "bool true");
    ASSERT_EQ(opened.params[0].utf8(), "1");
    ASSERT_EQ(
        call("OpenShift",
             {value::text("1"), value::text(R"(<InputParameters><Parameters CashierName="Иванов"/></InputParameters>)"),
              value::empty()})
            .result.describe(),
        "bool true");
  }
  void TearDown() override {
    call("Close", {value::text("1")});
    host.destroy();
    EXPECT_TRUE(host.memory().balanced());
  }
  outcome call(const std::string& method, std::vector<value> args) { return host.call(method, std::move(args)); }

  // Checks the code offline with a waiting request, as 1C does, and answers the check with
  // ConfirmKM of the type.
  void check_and_confirm(const std::string& guid, const std::string& code, int confirmation) {
    const std::string request = R"(<?xml version="1.0" encoding="UTF-8"?><RequestKM GUID=")" + guid +
                                R"(" WaitForResult="true" MarkingCode=")" + base64_of(code) +
                                R"(" PlannedStatus="1" Quantity="1" MeasureOfQuantity="0" NotSendToServer="true"/>)";
    ASSERT_EQ(call("RequestKM", {value::text("1"), value::text(request), value::empty()}).result.describe(),
              "bool true");
    ASSERT_EQ(call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()}).result.describe(),
              "bool true");
    ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text(guid), value::i4(confirmation)}).result.describe(),
              "bool true");
  }
  // A receipt of one marked position of 10.00, paid in cash.
  outcome sell(const std::string& code) {
    const std::string receipt = R"(<CheckPackage><Parameters OperationType="1"/><Positions>)"
                                R"(<FiscalString Name="Туфли" Quantity="1" PriceWithDiscount="10" )"
                                R"(AmountWithDiscount="10" VATRate="20" MarkingCode=")" +
                                base64_of(code) + R"("/></Positions><Payments Cash="10"/></CheckPackage>)";
    return call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()});
  }

  ts::kkt_emulator::emulator emulator;
  ts::addin_host::host host;
};

TEST_F(addin_marked_sale, a_code_turned_down_or_never_checked_is_refused_and_the_next_receipt_goes_through) {
  const std::string turned_down = "010460406000605521TURNEDDOWNCD1";
  const std::string confirmed =
      "010460406000606221CONFIRMEDCOD2\x1d"
      "2403004002910161218";
  ASSERT_NO_FATAL_FAILURE(check_and_confirm("g-1", turned_down, 1));
  const std::uint32_t documents = emulator.device("1").fn.last_number();
  for (const std::string& code : {turned_down, std::string("010460406000607921NEVERCHECKED3")}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(sell(code).result.describe(), "bool false");
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_MARK_NOT_CHECKED));
    EXPECT_EQ(error.params[0].utf8(), "КМ не проверен в ФН");
    const ts::kkt_emulator::device_state state = emulator.device("1");
    EXPECT_EQ(state.fn.last_number(), documents) << "the FN signed nothing";
    EXPECT_TRUE(state.receipt.positions.empty());
  }

  ASSERT_NO_FATAL_FAILURE(check_and_confirm("g-2", confirmed, 0));
  ASSERT_EQ(sell(confirmed).result.describe(), "bool true") << "the receipt left open is cancelled first";
  const ts::kkt_emulator::device_state state = emulator.device("1");
  ASSERT_EQ(state.fn.last_number(), documents + 1);
  const ts::kkt_emulator::tlv* position = state.fn.last()->tag(1059);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(position->child(2000), nullptr);
  EXPECT_EQ(std::string(position->child(2000)->value.begin(), position->child(2000)->value.end()), confirmed);
  EXPECT_EQ(state.counters.cancelled_count, 2u) << "each receipt a refusal left open";
}

}  // namespace
