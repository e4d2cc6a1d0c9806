// The add-in in a point-of-sale process whose global scope holds the built core driver, on an
// emulated register whose FN is registered, as an FN in fiscal mode is: 1C changes the
// registration's parameters with OperationFN 2 and reads them back with GetDataKKT; a receipt
// that opens the shift names its cashier in the shift's report and in itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin_fixture.h"
#include "kkt_emulator/emulator.h"
#include "support/fn_requisites.h"

namespace {

using ts::kkt_emulator::fn_document;
using ts::test::documents_after;
using ts::test::outcome;
using ts::test::tag_text;
using ts::test::value;
namespace doc = ts::kkt_emulator::fn_document_type;

class addin_on_a_registered_register : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    std::string why;
    ASSERT_TRUE(emulator.start(&why)) << why;
    ASSERT_TRUE(host.load(TS_ADDIN, TS_CORE_DRIVER, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
    for (auto [name, v] : ts::test::emulator_settings(emulator.port()))
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true") << name;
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
  ts::kkt_emulator::device_state device() const { return emulator.device("1"); }

  ts::kkt_emulator::emulator emulator;
  ts::addin_host::host host;
};

// Written as 1C writes it: the ParametersFiscal element is the document's root. The place of
// settlement, the taxation systems and the user's INN change; reason 4 is bit 8 of tag 1205.
const std::string changed_registration =
    R"(<?xml version="1.0" encoding="UTF-8"?><ParametersFiscal CashierName="Смирнова" CashierINN="500100732259" )"
    R"(KKTNumber="0000000001032627" CompanyName="ООО &quot;ТЕССЕЛ-ТЕСТ&quot;" INN="7702000004" )"
    R"(SaleAddress="г. Москва, ул. Тестовая, 1" SaleLocation="Зал 2" TaxationSystems="0,2" IsOffline="false" )"
    R"(IsEncrypted="false" IsService="false" IsExcisable="false" IsGambling="false" IsLottery="false" )"
    R"(BSOSing="false" IsOnline="false" IsAutomaticPrinter="false" IsAutomatic="false" AutomaticNumber="" )"
    R"(IsMarking="false" IsPawnshop="false" IsAssurance="false" IsVendingMachine="false" )"
    R"(IsCateringServices="false" IsWholesaleTrade="false" AgentTypes="" OFDCompany="ООО &quot;ОФД-ТЕСТ&quot;" )"
    R"(OFDCompanyINN="7704211201" FNSURL="www.nalog.gov.ru" SenderEmail="kkt@tessel-test.ru" FFDVersion="1.2" )"
    R"(RegistrationReasonCode="4"/>)";

TEST_F(addin_on_a_registered_register, a_change_of_parameters_is_the_fns_next_report_and_reads_back) {
  const std::uint32_t before = device().fn.last_number();
  ASSERT_EQ(device().registrations.list.size(), 1u) << "registered from the start";
  // The FN pads the number and the INN of its registration: 1C gets them without the blanks.
  const outcome standing = call("GetDataKKT", {value::text("1"), value::empty()});
  ASSERT_EQ(standing.result.describe(), "bool true");
  for (const char* attribute : {R"(KKTNumber="0000000001057510")", R"(INN="7701234560")"})
    EXPECT_NE(standing.params[1].utf8().find(attribute), std::string::npos)
        << attribute << " in " << standing.params[1].utf8();

  ASSERT_EQ(call("OperationFN", {value::text("1"), value::i4(2), value::text(changed_registration)}).result.describe(),
            "bool true");
  const std::vector<fn_document> signed_now = documents_after(device().fn, before);
  ASSERT_EQ(signed_now.size(), 1u);
  const fn_document& report = signed_now.front();
  EXPECT_EQ(report.type, doc::re_registration);
  ASSERT_NE(report.tag(1205), nullptr);
  EXPECT_EQ(report.tag(1205)->number(), 8u);
  EXPECT_EQ(tag_text(report, 1187), "Зал 2");
  EXPECT_EQ(tag_text(report, 1018), "7702000004");
  ASSERT_NE(report.tag(1062), nullptr);
  EXPECT_EQ(report.tag(1062)->number(), 5u);
  EXPECT_EQ(tag_text(report, 1021), "Смирнова");
  EXPECT_EQ(tag_text(report, 1203), "500100732259");
  EXPECT_EQ(device().registrations.list.size(), 2u);

  const outcome data = call("GetDataKKT", {value::text("1"), value::empty()});
  ASSERT_EQ(data.result.describe(), "bool true");
  const std::string read = data.params[1].utf8();
  for (const char* attribute : {R"(KKTNumber="0000000001032627")", R"(DocumentNumber=")", R"(INN="7702000004")",
                                R"(SaleLocation="Зал 2")", R"(TaxationSystems="0,2")", R"(IsMarking="false")"})
    EXPECT_NE(read.find(attribute), std::string::npos) << attribute << " in " << read;
  EXPECT_NE(read.find(R"(DocumentNumber=")" + std::to_string(report.number) + R"(")"), std::string::npos) << read;
}

// Each taxation system alone, and all of them: the FN's report keeps its bit, and GetDataKKT
// reads it back. The piece "3" names no system of the FN and adds nothing.
TEST_F(addin_on_a_registered_register, each_taxation_system_is_registered_and_reads_back) {
  const std::string systems_attribute = R"(TaxationSystems="0,2")";
  const std::size_t at = changed_registration.find(systems_attribute);
  ASSERT_NE(at, std::string::npos);
  struct case_ {
    const char* systems;
    std::uint64_t bits;     // tag 1062
    const char* read_back;  // GetDataKKT's TaxationSystems
  };
  for (const case_& c : {case_{"0", 1, "0"}, case_{"1", 2, "1"}, case_{"2", 4, "2"}, case_{"4", 16, "4"},
                         case_{"5", 32, "5"}, case_{"0,1,2,4,5", 55, "0,1,2,4,5"}, case_{"3,5", 32, "5"}}) {
    SCOPED_TRACE(c.systems);
    std::string registration = changed_registration;
    registration.replace(at, systems_attribute.size(), std::string(R"(TaxationSystems=")") + c.systems + "\"");
    const std::uint32_t before = device().fn.last_number();
    ASSERT_EQ(call("OperationFN", {value::text("1"), value::i4(2), value::text(registration)}).result.describe(),
              "bool true");
    const std::vector<fn_document> signed_now = documents_after(device().fn, before);
    ASSERT_EQ(signed_now.size(), 1u);
    ASSERT_NE(signed_now.front().tag(1062), nullptr);
    EXPECT_EQ(signed_now.front().tag(1062)->number(), c.bits);

    const outcome data = call("GetDataKKT", {value::text("1"), value::empty()});
    ASSERT_EQ(data.result.describe(), "bool true");
    const std::string read = data.params[1].utf8();
    const std::string wanted = std::string(R"(TaxationSystems=")") + c.read_back + "\"";
    EXPECT_NE(read.find(wanted), std::string::npos) << wanted << " in " << read;
  }
}

// Each flag of the registration true alone (FFD 1.2): the offline and encryption flags in their
// own tags, the others as their bits of the conditions of use 1290; the chosen one set and every
// other clear, so that two flags bound to each other's places show.
TEST_F(addin_on_a_registered_register, each_registration_flag_reaches_its_own_place) {
  struct flag {
    const char* attribute;
    std::uint16_t tag;  // its own tag, 0: a bit of 1290
    int bit;            // its bit of 1290
  };
  const flag flags[] = {
      {"IsOffline", 1002, -1}, {"IsEncrypted", 1056, -1}, {"IsService", 0, 9},
      {"IsExcisable", 0, 6},   {"IsGambling", 0, 10},     {"IsLottery", 0, 11},
      {"BSOSing", 0, 2},       {"IsOnline", 0, 5},        {"IsAutomaticPrinter", 0, 1},
  };
  for (const flag& chosen : flags) {
    SCOPED_TRACE(chosen.attribute);
    std::string registration = changed_registration;
    const std::string off = std::string(chosen.attribute) + R"(="false")";
    const std::size_t at = registration.find(off);
    ASSERT_NE(at, std::string::npos);
    registration.replace(at, off.size(), std::string(chosen.attribute) + R"(="true")");
    if (chosen.tag == 1002) {
      // An offline register names no OFD: the FN refuses one.
      const std::string ofd = R"(OFDCompanyINN="7704211201")";
      registration.replace(registration.find(ofd), ofd.size(), R"(OFDCompanyINN="000000000000")");
    }
    const std::uint32_t before = device().fn.last_number();
    const outcome changed = call("OperationFN", {value::text("1"), value::i4(2), value::text(registration)});
    ASSERT_EQ(changed.result.describe(), "bool true") << call("GetLastError", {value::empty()}).params[0].utf8();
    const std::vector<fn_document> signed_now = documents_after(device().fn, before);
    ASSERT_EQ(signed_now.size(), 1u);
    const fn_document& report = signed_now.front();
    for (const std::uint16_t tag : {1002, 1056}) {
      ASSERT_NE(report.tag(tag), nullptr) << tag;
      EXPECT_EQ(report.tag(tag)->number(), tag == chosen.tag ? 1u : 0u) << tag;
    }
    ASSERT_NE(report.tag(1290), nullptr);
    EXPECT_EQ(report.tag(1290)->number(), chosen.bit < 0 ? 0u : 1u << chosen.bit);
  }
}

const std::string sale_by_cashier =
    R"(<CheckPackage><Parameters CashierName="Кузнецова" CashierINN="772501283390" OperationType="1" )"
    R"(TaxationSystem="0"/><Positions>)"
    R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="45.5" AmountWithDiscount="45.5" VATRate="20"/>)"
    R"(</Positions><Payments Cash="50" ElectronicPayment=""/></CheckPackage>)";

TEST_F(addin_on_a_registered_register, a_receipt_that_opens_the_shift_names_its_cashier_in_both) {
  ASSERT_FALSE(device().shift.open);
  const std::uint32_t before = device().fn.last_number();
  ASSERT_EQ(
      call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale_by_cashier), value::empty()})
          .result.describe(),
      "bool true");
  const std::vector<fn_document> signed_now = documents_after(device().fn, before);
  ASSERT_EQ(signed_now.size(), 2u);
  EXPECT_EQ(signed_now[0].type, doc::shift_open);
  EXPECT_EQ(signed_now[1].type, doc::receipt);
  for (const fn_document& d : signed_now) {
    SCOPED_TRACE(d.number);
    EXPECT_EQ(tag_text(d, 1021), "Кузнецова");
    EXPECT_EQ(tag_text(d, 1203), "772501283390");
  }
}

}  // namespace

namespace {

// A card payment with cash beside it: the card is registered first, so that cash takes the rest
// and gives the change; with cash first the register refused the card beyond what was left (52).
TEST_F(addin_on_a_registered_register, a_card_and_cash_pay_a_receipt_the_card_first_and_cash_the_rest) {
  struct case_ {
    const char* total;
    const char* payments;
    std::uint64_t card, cash;  // kopecks the FN keeps: the cash after the change
  };
  const case_ cases[] = {
      {"51.3", R"(Cash="100" ElectronicPayment="50")", 5000, 130},
      {"262.38", R"(Cash="200" ElectronicPayment="100")", 10000, 16238},
      {"51.3", R"(Cash="10" ElectronicPayment="50")", 5000, 130},
      {"51.3", R"(Cash="" ElectronicPayment="51.3")", 5130, 0},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.payments);
    const std::string package =
        std::string(R"(<CheckPackage><Parameters CashierName="Кузнецова" OperationType="1" TaxationSystem="0"/>)") +
        R"(<Positions><FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount=")" + c.total +
        R"(" AmountWithDiscount=")" + c.total + R"(" VATRate="20"/></Positions><Payments )" + c.payments +
        "/></CheckPackage>";
    const std::uint32_t before = device().fn.last_number();
    ASSERT_EQ(call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(package), value::empty()})
                  .result.describe(),
              "bool true")
        << call("GetLastError", {value::empty()}).params[0].utf8();
    const std::vector<fn_document> signed_now = documents_after(device().fn, before);
    ASSERT_FALSE(signed_now.empty());
    const fn_document& receipt = signed_now.back();
    ASSERT_EQ(receipt.type, doc::receipt);
    ASSERT_NE(receipt.tag(1081), nullptr);
    EXPECT_EQ(receipt.tag(1081)->number(), c.card);
    const ts::kkt_emulator::tlv* cash = receipt.tag(1031);
    EXPECT_EQ(cash != nullptr ? cash->number() : 0u, c.cash);
  }
}

}  // namespace
