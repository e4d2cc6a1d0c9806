// The add-in's register operations as 1C runs them on Linux: the test host loads the loader
// libkvit10.so into the global scope (its kvit10.ini names the built core driver), then the
// add-in, whose settings point at the emulated register on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <thread>

#include "addin_fixture.h"
#include "codec/base64.h"
#include "fake_servers/fake_server.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/register_identity.h"
#include "libkvit.h"
#include "russian_locale.h"
#include "support/fn_requisites.h"

namespace {

using ts::test::outcome;
using ts::test::value;

// Passes the length explicitly, so a marking code's \x1d separator or a zero byte is encoded like
// any other byte. The cast is needed because the encoder takes unsigned bytes. For example, the 13
// digits 4601234567893 give the 20 characters NDYwMTIzNDU2Nzg5Mw==, which is the EAN13 value
// written out by hand in the shared sale document below.
std::string b64(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The common fixture. gtest builds a new object for each test, so each has its own emulator,
// add-in host and log position. A test drives the add-in through call(), the add-in talks to the
// emulator's port, and the test reads the effect back from three sides: the register's state with
// device(), the requests on the link with emulator.frames(), and the add-in's log with log().
// Derived fixtures set their variations in their constructors, which run before SetUp: the FN's
// registration through the bool constructor, the online marking server by filling check_server.
class addin_register_operations : public ::testing::Test {
 protected:
  // Leaves the emulator its default options. Tests on this constructor sell straight after
  // OpenShift, with no OperationFN call first, so they depend on the default FN being able to sign
  // receipts.
  addin_register_operations() = default;
  // A register whose FN is not yet registered, for the cases that register it first.
  explicit addin_register_operations(bool fn_registered) : emulator(emulator_options(fn_registered)) {}
  // Static because the constructor calls it from its initialiser list, while the emulator, the
  // first data member, is still being built and no other member exists yet.
  static ts::kkt_emulator::options emulator_options(bool fn_registered) {
    ts::kkt_emulator::options o;
    o.fn_registered = fn_registered;
    return o;
  }

  // The order is forced by what each step needs. The emulator has to be listening before its port
  // can be put into IPPort, the marking server before its port goes into the register's exchange,
  // and the settings have to be in the add-in before Open connects with them. A failed ASSERT
  // leaves SetUp at once; gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    ts::test::point_home_at_process_folder();
    // Taken before the first call of the test, so that log() leaves out what was logged earlier.
    // Without it a line from a previous test could satisfy a check of this one.
    log_start = ts::test::log_size();
    std::string why;
    // Held in a vector because the list is finished later: IPPort is known after the emulator has
    // started, and OfdChannel is added just for fixtures with a marking server. They are applied
    // in this order.
    std::vector<std::pair<const char*, value>> settings{{"Model", value::i4(500)},
                                                        {"Port", value::i4(2)},
                                                        {"IPAddress", value::text("127.0.0.1")},
                                                        {"UserPassword", value::text("")}};
    if (check_server) {
      // The register relays its FN's exchange through the driver and names the fake marking
      // server as the server of the check channel.
      ts::kkt_emulator::register_identity identity;
      // Both changes have to be made before emulator.start(), and so before the driver can open
      // the link and ask the register who it is.
      identity.ofd_channel = 5;
      ts::kkt_emulator::add_open_commands(emulator.commands(), identity);
      settings.emplace_back("OfdChannel", value::i4(2));
    }
    ASSERT_TRUE(emulator.start(&why)) << why;
    // The port is asked of the running emulator instead of being fixed here, so the add-in
    // connects to whichever one this test's emulator got.
    settings.emplace_back("IPPort", value::i4(emulator.port()));
    if (check_server) {
      ASSERT_TRUE(check_server->start());
      // The ASSERT inside the lambda returns from the lambda alone, and SetUp carries on after it.
      // gtest has still recorded a fatal failure, so the test body is skipped. The outer ASSERT
      // covers the other case, with_exchange itself reporting failure.
      ASSERT_TRUE(emulator.with_exchange("1", [&](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan&) {
        ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 5, "127.0.0.1", check_server->port()));
      }));
    }
    ASSERT_TRUE(host.load(TS_ADDIN, TS_KVIT10, &why)) << why;
    ASSERT_TRUE(host.create(&why)) << why;
    for (auto [name, v] : settings)
      ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true");
    // Open writes the device's id into its argument. The tests afterwards pass the literal "1" as
    // DeviceID, and device() asks the emulator for "1" as well, so a different id has to stop the
    // test here and not show up later as a row of refused calls.
    const outcome opened = call("Open", {value::empty()});
    ASSERT_EQ(opened.result.describe(), "bool true");
    ASSERT_EQ(opened.params[0].utf8(), "1");
    if (check_server) {
      // The exchange becomes enabled some time after Open has returned, so the fixture polls for
      // up to 5 seconds in steps of 10 ms. device() returns a state by value, which is why each
      // pass asks for a new one. The ASSERT after the loop tells a timeout from success, since the
      // loop ends the same way for both.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!device().exchange.enabled && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(device().exchange.enabled);
    }
  }
  // Runs after failed and finished tests alike. The result of Close is ignored on purpose: a test
  // may have closed the device itself, as the one on the add-in's refusals does, and then there is
  // nothing left to close.
  void TearDown() override {
    call("Close", {value::text("1")});
    host.destroy();
    // Has to follow destroy(), because until the component is gone it may still rightly hold
    // memory it took from the host.
    EXPECT_TRUE(host.memory().balanced());
    if (check_server) {
      // The server is stopped before its faults are collected, so that no request still being
      // served can add one afterwards. An empty list means that the headers of the containers it
      // received were as it expects.
      check_server->stop();
      EXPECT_EQ(check_server->take_header_faults(), std::vector<std::string>{}) << "containers with a wrong header";
    }
  }
  // The arguments come back in the outcome's params, in the order they were given, so an output
  // argument is read at its own position: for ProcessCheck with four arguments the fiscal data is
  // params[3]. Callers pass value::empty() where the add-in is to write.
  outcome call(const std::string& method, std::vector<value> args) { return host.call(method, std::move(args)); }
  // Compares the described value, so the type counts too: an integer 1 would be described as "i4
  // 1" and be taken for a failure.
  bool succeeds(const std::string& method, std::vector<value> args) {
    return call(method, std::move(args)).result.describe() == "bool true";
  }
  // Returns the state by value, as it was at the moment of the call. Tests that keep a pointer or
  // reference to an FN document or a tag first store the state in a local, since such a pointer
  // may lead into the returned object and must not outlive it.
  ts::kkt_emulator::device_state device() const { return emulator.device("1"); }
  // Forgets the frames once the link is quiet: what the driver still sends for the last call
  // (a task's acknowledgement on a loaded machine) is not taken for the next call's request.
  void clear_frames_when_quiet() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Waits until two counts 150 ms apart agree. With 12 frames at the start and 14 after the
    // first pause, seen becomes 14 and the loop waits again; a second 14 ends it. On a link that
    // does not fall quiet the loop gives up after about 2 seconds and the frames are cleared all
    // the same. Tests call this right before an action whose requests they count, or which must
    // send none.
    for (std::size_t seen = emulator.frames().size(); std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const std::size_t now = emulator.frames().size();
      if (now == seen) break;
      seen = now;
    }
    emulator.clear_frames();
  }
  // Asks the register to check a code, as 1C does with a waiting request, and gives the result.
  // The request is written as 1C's equipment library writes it: the RequestKM element is the
  // document's root, after a declaration in double quotes.
  outcome check_code(const std::string& guid, int planned_status, bool online, const std::string& code) {
    // The code travels in Base64 because XML 1.0 does not allow the character \x1d that separates
    // the parts of a full marking code. The online flag is inverted on the way: online true is
    // written as NotSendToServer="false".
    const std::string request = R"(<?xml version="1.0" encoding="UTF-8"?><RequestKM GUID=")" + guid +
                                R"(" WaitForResult="true" MarkingCode=")" + b64(code) + R"(" PlannedStatus=")" +
                                std::to_string(planned_status) + R"(" Quantity="1" MeasureOfQuantity="0" )" +
                                R"(NotSendToServer=")" + (online ? "false" : "true") + R"("/>)";
    // The checks here are EXPECT and not ASSERT because a gtest ASSERT returns without a value,
    // which a function returning an outcome cannot do. A refused request therefore still goes on
    // to the result call, and the caller's own ASSERT stops the test.
    const outcome requested = call("RequestKM", {value::text("1"), value::text(request), value::empty()});
    EXPECT_EQ(requested.result.describe(), "bool true");
    EXPECT_EQ(requested.params[2].utf8(),
              "<?xml version='1.0' encoding='UTF-8'?> <RequestKMResult Checking='true' CheckingResult='true'/>");
    // The caller finds the ProcessingKMResult document in params[1] and the request's status in
    // params[2]. The tests below see 0 for a check answered by the server, 2 for one finished
    // without the server and 1 for one that was not ready in time.
    return call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()});
  }
  // A receipt of one marked position of 10.00, paid in cash.
  outcome sell_marked(const std::string& code) {
    // Price, amount and cash are all 10, so the payment covers the receipt exactly and a refusal
    // can be put down to the marking code.
    const std::string receipt = R"(<CheckPackage><Parameters OperationType="1"/><Positions>)"
                                R"(<FiscalString Name="Туфли" Quantity="1" PriceWithDiscount="10" )"
                                R"(AmountWithDiscount="10" VATRate="20" MarkingCode=")" +
                                b64(code) + R"("/></Positions><Payments Cash="10"/></CheckPackage>)";
    // The second argument says whether the receipt is electronic; false asks for a printed one.
    // The last argument is the one the add-in fills with the document's fiscal data.
    return call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()});
  }
  std::vector<std::string> log() const { return ts::test::log_lines_from(log_start); }

  // Declared before the marking server and the host, so it is destroyed after them: members go in
  // reverse order, and the host that holds the add-in disappears before the register the add-in is
  // connected to.
  ts::kkt_emulator::emulator emulator;
  // A fixture that checks codes online sets the marking server before SetUp.
  std::unique_ptr<ts::fake_servers::fake_server> check_server;
  ts::addin_host::host host;
  // Where log() starts reading. SetUp sets it, and a test may move it forward to look at one step
  // alone, which is needed when two steps would log the same text.
  std::uintmax_t log_start = 0;
};

// The InputParameters document most calls pass. Tests that look for the cashier in the FN expect
// this name back in tag 1021.
const char* const cashier = R"(<InputParameters><Parameters CashierName="Иванов"/></InputParameters>)";

TEST_F(addin_register_operations, a_text_document_prints_its_lines_and_codes_then_feeds_and_cuts) {
  // The barcode values are given in Base64, while the tape is searched for the decoded text.
  // Finding the digits and the link there shows that the add-in decoded them before printing.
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
  // Counts the tape's lines before a second document whose text carries PaperCutFlag="true".
  // Exactly one more line is expected, the text itself, so any line added after the text would
  // break the count.
  const std::size_t before = device().tape.lines().size();
  ASSERT_TRUE(succeeds("PrintTextDocument",
                       {value::text("1"), value::text("<Document><Positions><TextString Text=\"без отреза\" "
                                                      "PaperCutFlag=\"true\"/></Positions></Document>")}));
  const auto lines = device().tape.lines();
  ASSERT_EQ(lines.size(), before + 1) << ts::kkt_emulator::paper_tape::joined(lines);
}

TEST_F(addin_register_operations, cash_in_and_out_change_the_drawer_and_a_refused_caller_changes_nothing) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // The starting cash is read from the register instead of being taken as zero, and the checks
  // work with the difference. The counter is in kopecks: 100 roubles in give +10000, and then
  // -50.5 gives -5050, leaving 4950 more than at the start. Adding before subtracting keeps the
  // unsigned sum from passing below zero.
  const std::uint64_t cash = device().counters.cash;
  ASSERT_TRUE(succeeds("CashInOutcome", {value::text("1"), value::text(cashier), value::i4(100)}));
  EXPECT_EQ(device().counters.cash, cash + 10000);
  // A negative amount is a withdrawal. This call also covers two variations at once: a document
  // without a Parameters element, hence without a cashier, and an amount passed as a
  // floating-point number where the deposit used an integer.
  ASSERT_TRUE(succeeds("CashInOutcome", {value::text("1"), value::text("<InputParameters/>"), value::r8(-50.5)}));
  EXPECT_EQ(device().counters.cash, cash + 10000 - 5050);

  // The deposit and withdrawal above left frames on the link. They have to be gone before the
  // refused calls, or the check that nothing was sent would see them.
  clear_frames_when_quiet();
  EXPECT_FALSE(succeeds("CashInOutcome", {value::text("7"), value::text(cashier), value::i4(100)}));
  // The amount is right but its type is not: text is refused and not converted. The other refused
  // calls name a device id that was not opened, or an empty one.
  EXPECT_FALSE(succeeds("CashInOutcome", {value::text("1"), value::text(cashier), value::text("100")}));
  EXPECT_FALSE(succeeds("PrintCheckCopy", {value::text("9"), value::text("1")}));
  EXPECT_FALSE(succeeds("OpenCashDrawer", {value::text("")}));
  EXPECT_TRUE(emulator.frames().empty()) << "a refused call sends no request";
  EXPECT_EQ(device().counters.cash, cash + 10000 - 5050);
}

TEST_F(addin_register_operations, the_drawer_opens_and_the_x_report_prints) {
  ASSERT_TRUE(succeeds("OpenCashDrawer", {value::text("1")}));
  // An absolute count is enough here because the emulator is new for each test, so this call is
  // the first that can open the drawer.
  EXPECT_EQ(device().drawer_openings, 1);
  const std::size_t before = device().tape.lines().size();
  ASSERT_TRUE(succeeds("PrintXReport", {value::text("1"), value::text(cashier)}));
  // Asks just that the report printed something, so the test does not depend on how many lines the
  // register's X report has.
  EXPECT_GT(device().tape.lines().size(), before);
}

}  // namespace

namespace {

using ts::kkt_emulator::tlv;

// The member tags of a compound tag, as the FN keeps its bytes.
std::vector<tlv> members(const tlv* compound) {
  // A tag that is absent and a value that does not parse as tags both give an empty list, so a
  // caller cannot tell them apart here; a later search in the list simply finds nothing. The list
  // is returned by value, and a pointer found in it is valid while the caller keeps that list.
  if (compound == nullptr) return {};
  return ts::kkt_emulator::parse_tlvs(compound->value).value_or(std::vector<tlv>{});
}

// Gives "(none)" for an absent compound tag and for an absent member, so that a failed comparison
// prints a readable difference and does not dereference null. The tests also use that word as an
// expected value, to say that a member must not be there. The list is kept in a local because the
// found member points into it until its text has been taken.
std::string member_text(const tlv* compound, std::uint16_t tag) {
  const auto list = members(compound);
  const tlv* member = ts::kkt_emulator::find_tlv(list, tag);
  return member != nullptr ? member->text() : std::string("(none)");
}

// A receipt that exercises many fields in one go. The amounts agree: 2 at 50 make 100, one more at
// 50.5 makes 150.5, paid electronically as 150.50 with cash written as 0. The text line stands
// between the two positions, the VendorData element is empty, so the supplier has to come from
// elsewhere, and the industry attribute appears twice, with value x on the receipt and y on the
// position.
const std::string sale =
    R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1" TaxationSystem="0" )"
    R"(CustomerEmail="a@b.example" VendorINN="7700000000"><IndustryAttribute IdentifierFOIV="030" )"
    R"(DocumentDate="01.01.2026" DocumentNumber="1" AttributeValue="x"/></Parameters><Positions>)"
    R"(<FiscalString Name="Хлеб" Quantity="2" PriceWithDiscount="50" AmountWithDiscount="100" VATRate="20" )"
    R"(PaymentMethod="4" CalculationSubject="1" CalculationAgent="6" VendorPhone="+79990000000" VendorName="Пекарня">)"
    R"(<VendorData/><AgentData AgentPhone="+79991111111"/><GoodCodeData EAN13="NDYwMTIzNDU2Nzg5Mw=="/>)"
    R"(<IndustryAttribute IdentifierFOIV="030" DocumentDate="01.01.2026" DocumentNumber="1" AttributeValue="y"/>)"
    R"(</FiscalString><TextString Text="Спасибо"/>)"
    R"(<FiscalString Name="Молоко" Quantity="1" PriceWithDiscount="50.5" AmountWithDiscount="50.5" VATRate="10"/>)"
    R"(</Positions><Payments Cash="0" ElectronicPayment="150.50"/></CheckPackage>)";

TEST_F(addin_register_operations, the_shift_opens_and_a_sale_under_a_russian_locale_is_fiscalised_with_its_tags) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  ASSERT_TRUE(device().shift.open);
  // The number of FN documents after the shift's opening, so that the sale can be shown to add
  // exactly one.
  const std::size_t documents = device().fn.documents().size();
  {
    // The block limits the life of the Russian locale to this one call. That locale writes
    // decimals with a comma, and a C conversion that follows it would stop at the point and read
    // 50.5 as 50, which is what the payment check further down would show.
    ts::test::russian_locale russian;
    ASSERT_TRUE(russian.active()) << "localedef could not build ru_RU.UTF-8";
    ASSERT_TRUE(succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale), value::empty()}));
  }
  // One state is kept for all the checks that follow, since the receipt and the collected
  // positions are references and pointers to what it gives.
  const auto state = device();
  ASSERT_EQ(state.fn.documents().size(), documents + 1);
  const auto& receipt = *state.fn.last();
  ASSERT_NE(receipt.tag(1021), nullptr);
  EXPECT_EQ(receipt.tag(1021)->text(), "Иванов");
  EXPECT_EQ(receipt.tag(1008)->text(), "a@b.example");
  EXPECT_EQ(receipt.tag(1055)->number(), 1u);
  // The receipt's own industry attribute goes to tag 1261 and the position's to 1260. The
  // different values, x here and y below, would show the two being mixed up.
  EXPECT_EQ(member_text(receipt.tag(1261), 1265), "x");
  EXPECT_EQ(receipt.tag(1031)->number(), 0u) << "a cash payment of 0";
  EXPECT_EQ(receipt.tag(1081)->number(), 15050u) << "150.50 read with a point whatever the C locale";
  std::vector<const tlv*> positions;
  for (const tlv& t : receipt.tags)
    if (t.tag == 1059) positions.push_back(&t);
  // Two positions, although the document has three children under Positions: the text line between
  // them goes to the tape, as the last check on the receipt shows, and does not become a position.
  // The indexes below rely on the FN keeping the document's order.
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0]->child(1030)->text(), "Хлеб");
  // The supplier's INN is written once, on the receipt's Parameters, and arrives in the position,
  // because the position's VendorData carries none. The supplier's phone and name come from the
  // position's own attributes.
  EXPECT_EQ(positions[0]->child(1226)->text(), "7700000000");
  EXPECT_EQ(member_text(positions[0]->child(1224), 1171), "+79990000000");
  EXPECT_EQ(member_text(positions[0]->child(1224), 1225), "Пекарня");
  EXPECT_EQ(member_text(positions[0]->child(1223), 1073), "+79991111111");
  EXPECT_EQ(member_text(positions[0]->child(1260), 1265), "y");
  EXPECT_EQ(positions[1]->child(1030)->text(), "Молоко");
  EXPECT_NE(ts::kkt_emulator::paper_tape::joined(state.tape.lines()).find("Спасибо"), std::string::npos);

  ASSERT_TRUE(succeeds("CloseShift", {value::text("1"), value::text(cashier), value::empty()}));
  EXPECT_FALSE(device().shift.open);
}

// Each VATRate text reaches the register as the rate code its FN keeps in the position (tag
// 1199): the register has one code for 20 and 18 percent and one for 20/120 and 18/118.
TEST_F(addin_register_operations, each_vat_rate_of_a_position_reaches_the_fn_as_its_own_rate) {
  // Pairs the text 1C writes with the number expected in tag 1199. The codes do not follow the
  // size of the rate: "none" is 6 and "0" is 5, so a position without tax and one taxed at zero
  // stay distinguishable.
  const struct {
    const char* rate;
    std::uint64_t fn_code;
  } cases[] = {
      {"none", 6}, {"20", 1}, {"18", 1}, {"10", 2}, {"0", 5}, {"20/120", 3}, {"18/118", 3}, {"10/110", 4},
  };
  std::string positions;
  int total = 0;
  // Gives the positions the prices 1 to 8, which add up to 36 for the cash payment. The sixth row,
  // for instance, is "20/120" at a price of 6. The rate is also written into the name, so the
  // check below can prove that it compares the right position before it compares the code.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string price = std::to_string(i + 1);
    total += static_cast<int>(i + 1);
    positions += R"(<FiscalString Name="Ставка )" + std::string(cases[i].rate) +
                 R"(" Quantity="1" PriceWithDiscount=")" + price + R"(" AmountWithDiscount=")" + price +
                 R"(" VATRate=")" + cases[i].rate + R"("/>)";
  }
  const std::string receipt = R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1"/><Positions>)" +
                              positions + R"(</Positions><Payments Cash=")" + std::to_string(total) +
                              R"("/></CheckPackage>)";
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));
  const auto state = device();
  std::vector<const tlv*> fn_positions;
  for (const tlv& t : state.fn.last()->tags)
    if (t.tag == 1059) fn_positions.push_back(&t);
  // Has to be an ASSERT: the loop below indexes the collected positions by the rows of the table,
  // so a shorter list would be read past its end.
  ASSERT_EQ(fn_positions.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].rate);
    EXPECT_EQ(fn_positions[i]->child(1030)->text(), std::string("Ставка ") + cases[i].rate);
    ASSERT_NE(fn_positions[i]->child(1199), nullptr);
    EXPECT_EQ(fn_positions[i]->child(1199)->number(), cases[i].fn_code);
  }
}

// Every attribute and member of a FiscalString and every payment of a CheckPackage, each with
// a value of its own, read back where the register keeps it: the FN document's requisites of
// each position, the department and the informational discount of the position the register
// took (the FN keeps neither), and the receipt's sum of each payment type. The second position
// gives its department and discount as child elements.
TEST_F(addin_register_operations, every_field_of_a_position_and_a_payment_reaches_the_register) {
  // The sums are chosen to agree while each stays recognisable. The first amount is 2.5 at 123.45,
  // which is 308.625, written as 308.62; the second is 3 at 45.6, which is 136.8. Together they
  // make 445.42, and so do the five payments 245.32, 100.01, 50.02, 30.03 and 20.04. The second
  // position leaves out VATAmount, so its tax has to be worked out on the way to the FN.
  const std::string receipt =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1" VendorINN="7700000055"/><Positions>)"
      R"(<FiscalString Name="Кофе в зёрнах" Quantity="2.5" PriceWithDiscount="123.45" AmountWithDiscount="308.62" )"
      R"(DiscountAmount="7.13" Department="7" VATRate="10" VATAmount="28.06" PaymentMethod="5" )"
      R"(CalculationSubject="3" CalculationAgent="32" MeasureOfQuantity="11" CountryOfOrigin="643" )"
      R"(CustomsDeclaration="10702070/010126/0000001" AdditionalAttribute="сорт высший" ExciseAmount="11.11" )"
      R"(VendorPhone="+79990000066" VendorName="ООО Обжарка"><VendorData/>)"
      R"(<AgentData AgentOperation="Комиссия" AgentPhone="+79990000011" PaymentProcessorPhone="+79990000044" )"
      R"(AcquirerOperatorPhone="+79990000033" AcquirerOperatorName="ООО Перевод" )"
      R"(AcquirerOperatorAddress="г. Тверь" AcquirerOperatorINN="7700000022"/>)"
      R"(<GoodCodeData EAN8=")" +
      b64("46012348") + R"(" EAN13=")" + b64("4601234567893") + R"(" ITF14=")" + b64("14601234567890") +
      R"(" MI="RU-401301-AAA0277031" F1=")" + b64("f1-код") +
      R"("/>)"
      R"(<IndustryAttribute IdentifierFOIV="031" DocumentDate="02.01.2026" DocumentNumber="77" )"
      R"(AttributeValue="сорт=1"/><FractionalQuantity Numerator="1" Denominator="4"/></FiscalString>)"
      R"(<FiscalString Name="Фильтры бумажные" Quantity="3" PriceWithDiscount="45.6" AmountWithDiscount="136.8" )"
      R"(VATRate="20" PaymentMethod="6" CalculationSubject="13" MeasureOfQuantity="30" CountryOfOrigin="156" )"
      R"(CustomsDeclaration="10130010/020226/0000002"><Department>3</Department>)"
      R"(<DiscountAmount>2.5</DiscountAmount><GoodCodeData KMK=")" +
      b64("kmk-12") + R"(" F6=")" + b64("f6-код") +
      R"("/></FiscalString></Positions>)"
      R"(<Payments Cash="245.32" ElectronicPayment="100.01" PrePayment="50.02" PostPayment="30.03" )"
      R"(Barter="20.04"/></CheckPackage>)";
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Remembers how many frames were already there. The department and discount are read from the
  // requests on the link, and this index makes the reading begin with the receipt's own.
  const std::size_t frames = emulator.frames().size();
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));

  const auto state = device();
  ASSERT_NE(state.fn.last(), nullptr);
  // Each string is a tag and its value, with the members of a compound tag in braces. Sums are in
  // kopecks, so 308.62 is 30862. A quantity shows its number of decimals first: 3:2500 is 2500
  // with three decimals, 2.5. The tax of the first position is the 28.06 given in the document;
  // that of the second is derived, 136.80 times 20/120, which is 22.80 or 2280.
  std::vector<std::vector<std::string>> wanted = {
      {"1023=3:2500",
       "1030=Кофе в зёрнах",
       "1043=30862",
       "1079=12345",
       "1163{1301=46012348,1302=4601234567893,1303=14601234567890,1307=RU-401301-AAA0277031,1320=f1-код}",
       "1191=сорт высший",
       "1199=2",
       "1200=2806",
       "1212=3",
       "1214=5",
       "1222=32",
       "1223{1005=г. Тверь,1016=7700000022,1026=ООО Перевод,1044=Комиссия,1073=+79990000011,1074=+79990000044,"
       "1075=+79990000033}",
       "1224{1171=+79990000066,1225=ООО Обжарка}",
       "1226=7700000055",
       "1229=1111",
       "1230=643",
       "1231=10702070/010126/0000001",
       "1260{1262=031,1263=02.01.2026,1264=77,1265=сорт=1}",
       "1291{1292=1/4,1293=1,1294=4}",
       "2108=11"},
      {"1023=3:3000", "1030=Фильтры бумажные", "1043=13680", "1079=4560", "1163{1306=kmk-12,1325=f6-код}", "1199=1",
       "1200=2280", "1212=13", "1214=6", "1230=156", "1231=10130010/020226/0000002", "2108=30"},
  };
  // Puts each expected list into the order of its strings, so that a row can be added to the table
  // anywhere. Only the order inside a position is changed; the order of the positions themselves
  // stays part of the comparison.
  for (auto& w : wanted) std::sort(w.begin(), w.end());
  EXPECT_EQ(ts::test::position_requisites(*state.fn.last()), wanted);
  EXPECT_EQ(ts::test::registered_positions(emulator.frames(), frames),
            (std::vector<std::string>{"Кофе в зёрнах: department 7 discount 713 flags 2",
                                      "Фильтры бумажные: department 3 discount 250 flags 2"}));
  // One line for each payment type of the document, in kopecks. Since the five sums differ, a
  // payment stored under another type's tag would show up here.
  EXPECT_EQ(ts::test::payment_sums(*state.fn.last()),
            (std::vector<std::string>{"1031=24532", "1081=10001", "1215=5002", "1216=3003", "1217=2004"}));
}

// A DiscountAmount below 0 is a surcharge: the driver sends it to the register with the
// surcharge's sign, as an attribute or as a child element alike.
TEST_F(addin_register_operations, a_negative_discount_reaches_the_register_as_a_surcharge) {
  // The first surcharge is an attribute, -1.25, and the second a child element, -0.40. Neither
  // changes the amounts: 101.25 and 20.40 still add up to the 121.65 paid in cash.
  const std::string receipt =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1"/><Positions>)"
      R"(<FiscalString Name="Торт" Quantity="1" PriceWithDiscount="101.25" AmountWithDiscount="101.25" )"
      R"(DiscountAmount="-1.25" VATRate="20"/>)"
      R"(<FiscalString Name="Свечи" Quantity="2" PriceWithDiscount="10.2" AmountWithDiscount="20.4" )"
      R"(VATRate="20"><DiscountAmount>-0.40</DiscountAmount></FiscalString>)"
      R"(</Positions><Payments Cash="121.65"/></CheckPackage>)";
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  const std::size_t documents = device().fn.documents().size();
  const std::size_t frames = emulator.frames().size();
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));
  EXPECT_EQ(device().fn.documents().size(), documents + 1);
  // The sign has become the word surcharge, and the number beside it is positive, in kopecks:
  // -1.25 arrives as 125 and -0.40 as 40.
  EXPECT_EQ(ts::test::registered_positions(emulator.frames(), frames),
            (std::vector<std::string>{"Торт: department 0 surcharge 125 flags 2",
                                      "Свечи: department 0 surcharge 40 flags 2"}));
}
// A receipt's text line goes to the register for its own sake, and the receipt goes on without
// it: GetLastError after a refused payment names the payment, not the text line refused before.
TEST_F(addin_register_operations, a_failed_receipt_reports_its_own_refusal_not_a_text_lines) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Makes the emulator answer a command that begins with the given bytes with the given error
  // code. The command is moved into the rule, so each call hands over a list of its own.
  const auto refuse = [&](std::vector<std::uint8_t> command, int code) {
    ts::kkt_emulator::fault_rule refusal;
    refusal.kind = ts::kkt_emulator::fault::command_refuse;
    refusal.command = std::move(command);
    refusal.param = code;
    emulator.faults().add(refusal);
  };
  // The rules use two different error codes, one for the text line and another for the payment.
  // That is what makes the final check meaningful: the code GetLastError gives tells which of the
  // two refusals it speaks of.
  refuse({0x4C}, 0x68);
  refuse({0x87}, 0x68);
  refuse({0x99, 0x00}, 0x7E);
  EXPECT_EQ(call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale), value::empty()})
                .result.describe(),
            "bool false");
  // Both log lines are needed. The first proves that the text line really was refused and that the
  // receipt went on after it; the second proves that the payment was what ended the receipt.
  // Without the first, the test would pass even if no earlier refusal had happened.
  EXPECT_TRUE(ts::test::contains(log(), "printTextDocument error printText()"));
  EXPECT_TRUE(ts::test::contains(log(), "processCheck error payment()"));
  const outcome error = call("GetLastError", {value::empty()});
  EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_INVALID_PAYMENT_TYPE))
      << error.params[0].utf8();
  // Drops the rules before TearDown, so that its Close talks to a register that refuses nothing on
  // the test's behalf.
  emulator.faults().clear();
}

// The supplier as 1C writes it, its phone, name and INN on the position's VendorData, and in the
// position's own attributes with the receipt's INN where VendorData carries none; empty values
// with nothing behind them send nothing.
TEST_F(addin_register_operations, a_positions_supplier_reaches_the_fn_from_vendor_data_or_the_position) {
  // The receipt's INN ends in 11 and the first position's VendorData has one ending in 22, so the
  // first position shows that the nearer value wins. The second position has a VendorData with an
  // empty phone, which must not hide the phone in the position's own attribute, and no INN of its
  // own, so the receipt's is expected there.
  const std::string receipt =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1" VendorINN="7700000011"/>)"
      R"(<Positions>)"
      R"(<FiscalString Name="Сок" Quantity="1" PriceWithDiscount="30" AmountWithDiscount="30" VATRate="20" )"
      R"(CalculationAgent="6"><VendorData VendorPhone="+79990000021" VendorName="ООО Сады" VendorINN="7700000022"/>)"
      R"(<AgentData AgentPhone="+79990000031"/></FiscalString>)"
      R"(<FiscalString Name="Вода" Quantity="1" PriceWithDiscount="20" AmountWithDiscount="20" VATRate="20" )"
      R"(CalculationAgent="6" VendorPhone="+79990000041" VendorName="ООО Ключ"><VendorData VendorPhone=""/>)"
      R"(</FiscalString></Positions><Payments Cash="50"/></CheckPackage>)";
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));
  const auto state = device();
  std::vector<const tlv*> positions;
  for (const tlv& t : state.fn.last()->tags)
    if (t.tag == 1059) positions.push_back(&t);
  ASSERT_EQ(positions.size(), 2u);
  // One row per position in the document's order: the first taken wholly from VendorData, the
  // second from the position's attributes with the INN of the receipt.
  const struct {
    const char *phone, *name, *inn;
  } wanted[] = {{"+79990000021", "ООО Сады", "7700000022"}, {"+79990000041", "ООО Ключ", "7700000011"}};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    SCOPED_TRACE(wanted[i].name);
    EXPECT_EQ(member_text(positions[i]->child(1224), 1171), wanted[i].phone);
    EXPECT_EQ(member_text(positions[i]->child(1224), 1225), wanted[i].name);
    // member_text copes with an absent tag, but the INN is a direct child of the position and is
    // dereferenced on the next line, so its presence is asserted first.
    ASSERT_NE(positions[i]->child(1226), nullptr);
    EXPECT_EQ(positions[i]->child(1226)->text(), wanted[i].inn);
  }

  // Empty values with nothing to fall back on are none: no supplier block, no supplier INN, as
  // for an empty VendorData.
  const std::string empty_vendor =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1"/><Positions>)"
      R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="40" AmountWithDiscount="40" VATRate="20">)"
      R"(<VendorData VendorINN="" VendorPhone=""/></FiscalString></Positions><Payments Cash="40"/></CheckPackage>)";
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(empty_vendor), value::empty()}));
  const auto after = device();
  // The receipt has a single position, so keeping the last match is enough. The assertion after
  // the loop is needed because the two checks that follow expect null children, which can be asked
  // only of a position that exists.
  const tlv* position = nullptr;
  for (const tlv& t : after.fn.last()->tags)
    if (t.tag == 1059) position = &t;
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->child(1224), nullptr);
  EXPECT_EQ(position->child(1226), nullptr);
}

TEST_F(addin_register_operations, a_receipt_with_a_value_the_register_cannot_take_fiscalises_nothing) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Taken once before the loop. Since no case may add a document, the same number holds for all of
  // them.
  const std::size_t documents = device().fn.documents().size();
  struct case_ {
    std::string document;
    const char* line;
  };
  // Three kinds of bad input with the line the add-in logs for each: XML cut off in the middle, a
  // negative quantity, and a date that has the right form but does not exist, 30 February. The log
  // is not cut between the cases, which works because the three lines differ.
  const case_ cases[] = {
      {"<CheckPackage><Parameters", "ParseResult in createcheck"},
      {R"(<CheckPackage><Parameters OperationType="1"/><Positions><FiscalString Name="x" Quantity="-1" )"
       R"(PriceWithDiscount="1" AmountWithDiscount="1"/></Positions><Payments Cash="1"/></CheckPackage>)",
       R"(createCheck error: Quantity="-1" is not a non-negative number)"},
      {R"(<CheckPackage><Parameters OperationType="1"><OperationalAttribute DateTime="2026-02-30T10:00:00"/>)"
       R"(</Parameters><Positions/><Payments Cash="1"/></CheckPackage>)",
       "createCheck error: not a date and time: 2026-02-30T10:00:00"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.document);
    const outcome refused =
        call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(c.document), value::empty()});
    EXPECT_EQ(refused.result.describe(), "bool false");
    EXPECT_TRUE(ts::test::contains(log(), c.line));
    EXPECT_EQ(device().fn.documents().size(), documents);
    // Checks more than the FN's count: a receipt opened and then abandoned would add no document,
    // but would still stand open in the register.
    EXPECT_FALSE(device().receipt.open);
  }
  // A payment the register refuses leaves the receipt unclosed; the next call cancels it.
  ts::kkt_emulator::fault_rule refusal;
  refusal.kind = ts::kkt_emulator::fault::command_refuse;
  refusal.command = {0x99, 0x00};
  refusal.param = 0x7E;
  // The rule is not cleared afterwards, and the same sale is expected to succeed a few lines
  // below, so the test counts on the refusal being used up by one payment.
  emulator.faults().add(refusal);
  EXPECT_EQ(call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale), value::empty()})
                .result.describe(),
            "bool false");
  EXPECT_TRUE(ts::test::contains(log(), "processCheck error payment()"));
  EXPECT_EQ(device().fn.documents().size(), documents);
  ASSERT_TRUE(succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale), value::empty()}));
  EXPECT_EQ(device().fn.documents().size(), documents + 1);
  // The earlier bad documents were turned down before a receipt was opened, so the one
  // cancellation belongs to the receipt whose payment was refused. It is the successful sale that
  // cancels it before opening its own.
  EXPECT_EQ(device().counters.cancelled_count, 1u);

  // A caller that fails the check sends nothing at all.
  clear_frames_when_quiet();
  EXPECT_EQ(call("ProcessCheck", {value::text("3"), value::boolean(false), value::text(sale), value::empty()})
                .result.describe(),
            "bool false");
  EXPECT_EQ(call("OperationFN", {value::text("3"), value::i4(3), value::text("<R/>")}).result.describe(), "bool false");
  EXPECT_TRUE(emulator.frames().empty());

  // Documents 1C would not send: each is refused before anything reaches the register.
  const std::pair<const char*, std::vector<value>> refused[] = {
      {"OperationFN", {value::text("1"), value::i4(1), value::text(R"(<Parameters KKTNumber="1"/>)")}},
      {"OperationFN", {value::text("1"), value::i4(1), value::text(R"(<ParametersFiscal KKTNumber="1")")}},
      {"OperationFN", {value::text("1"), value::text("1"), value::text(R"(<ParametersFiscal/>)")}},
      {"RequestKM", {value::text("1"), value::text(R"(<RequestKMResult MarkingCode="AA=="/>)"), value::empty()}},
      {"RequestKM", {value::text("1"), value::i4(7), value::empty()}},
  };
  // The rows are a wrong root element, a document that breaks off, an operation type passed as
  // text, a result document in place of a request, and a number where a document belongs. The
  // frames are cleared before each, so that a request can be traced to the row that sent it.
  for (const auto& [method, args] : refused) {
    SCOPED_TRACE(method);
    clear_frames_when_quiet();
    EXPECT_EQ(call(method, args).result.describe(), "bool false");
    EXPECT_TRUE(emulator.frames().empty());
  }
}

// A number that is not the whole text of a decimal as 1C writes it would be registered by its
// prefix ("1,5" as 1): the document is refused before the register is asked anything.
TEST_F(addin_register_operations, a_receipt_with_a_number_not_written_as_1c_writes_it_sends_nothing) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  const std::size_t documents = device().fn.documents().size();
  struct case_ {
    std::string position;  // the FiscalString's attributes
    std::string payments;
    std::string line;
  };
  // Each row spoils one number and expects the log to name that attribute and its text. In several
  // rows the remaining sums fit what a lenient reading would give: 0x10 is 16, twice 16 is the
  // amount 32 and the cash 32. So nothing but the form of the number can be the reason for the
  // refusal. The rows also cover an empty text, a leading blank, an exponent, inf and nan.
  const case_ cases[] = {
      {R"(Quantity="1,5" PriceWithDiscount="10" AmountWithDiscount="15")", R"(Cash="15")",
       R"(Quantity="1,5" is not a decimal number)"},
      {R"(Quantity="2" PriceWithDiscount="0x10" AmountWithDiscount="32")", R"(Cash="32")",
       R"(PriceWithDiscount="0x10" is not a decimal number)"},
      {R"(Quantity="1" PriceWithDiscount="1.5" AmountWithDiscount="1,5")", R"(Cash="1.5")",
       R"(AmountWithDiscount="1,5" is not a decimal number)"},
      {R"(Quantity="3" PriceWithDiscount="4" AmountWithDiscount="12 руб.")", R"(Cash="12")",
       R"(AmountWithDiscount="12 руб." is not a decimal number)"},
      {R"(Quantity="" PriceWithDiscount="5" AmountWithDiscount="5")", R"(Cash="5")",
       R"(Quantity="" is not a decimal number)"},
      {R"(Quantity=" 6" PriceWithDiscount="1" AmountWithDiscount="6")", R"(Cash="6")",
       R"(Quantity=" 6" is not a decimal number)"},
      {R"(Quantity="7e0" PriceWithDiscount="1" AmountWithDiscount="7")", R"(Cash="7")",
       R"(Quantity="7e0" is not a decimal number)"},
      {R"(Quantity="1" PriceWithDiscount="8" AmountWithDiscount="8" DiscountAmount="0,5")", R"(Cash="8")",
       R"(DiscountAmount="0,5" is not a decimal number)"},
      {R"(Quantity="1" PriceWithDiscount="9" AmountWithDiscount="9" ExciseAmount="inf")", R"(Cash="9")",
       R"(ExciseAmount="inf" is not a decimal number)"},
      {R"(Quantity="1" PriceWithDiscount="11" AmountWithDiscount="11" PaymentMethod="4x")", R"(Cash="11")",
       R"(PaymentMethod="4x" is not an integer)"},
      {R"(Quantity="1" PriceWithDiscount="13" AmountWithDiscount="13")", R"(ElectronicPayment="13,00")",
       R"(ElectronicPayment="13,00" is not a decimal number)"},
      {R"(Quantity="1" PriceWithDiscount="14" AmountWithDiscount="14")", R"(Cash="nan")",
       R"(Cash="nan" is not a decimal number)"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.position + " " + c.payments);
    // The part shared by all rows is valid, with the position's rate written as none, so the
    // spoiled attribute put in at the end is the one thing wrong with the document.
    const std::string document =
        R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1" TaxationSystem="0"/><Positions>)"
        R"(<FiscalString Name="Товар" VATRate="none" )" +
        c.position + "/></Positions><Payments " + c.payments + "/></CheckPackage>";
    clear_frames_when_quiet();
    const outcome refused =
        call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(document), value::empty()});
    EXPECT_EQ(refused.result.describe(), "bool false");
    // The output argument was passed as empty and has to come back so; 1C could otherwise take
    // what stands there for the data of a signed receipt.
    EXPECT_EQ(refused.params[3].describe(), "empty") << "no fiscal data for a refused document";
    // The log keeps growing over the cases. Each expected line quotes the attribute with its text
    // and is found in one row alone, so a line left by an earlier case cannot satisfy a later one.
    EXPECT_TRUE(ts::test::contains(log(), "createCheck error: " + c.line));
    EXPECT_TRUE(emulator.frames().empty()) << "a refused document sends no request";
    EXPECT_EQ(device().fn.documents().size(), documents);
    EXPECT_FALSE(device().receipt.open);
  }
}

// What 1C reads with GetLastError after a method the add-in refused before the register was asked
// anything: the add-in's own code and a text naming what was refused, never "no error"; after a
// refusal of the register's, the driver's; after a success, nothing of the refusal before.
TEST_F(addin_register_operations, every_refusal_of_the_addin_leaves_an_error_that_names_it) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Builds a one-position receipt around the attributes under test. They are pasted into open
  // tags, so the text for Parameters has to begin with a blank of its own, as the one for
  // TaxationSystem does.
  const auto receipt = [](const std::string& position, const std::string& parameters = "") {
    return R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1")" + parameters +
           R"(/><Positions><FiscalString Name="Товар" Quantity="1" PriceWithDiscount="10" )"
           R"(AmountWithDiscount="10" )" +
           position + R"(/></Positions><Payments Cash="10"/></CheckPackage>)";
  };
  // Hides the shared sale document inside this test and makes the four arguments of ProcessCheck
  // from a device id and a document.
  const auto sale = [](const std::string& id, const std::string& document) {
    return std::vector<value>{value::text(id), value::boolean(false), value::text(document), value::empty()};
  };
  struct case_ {
    const char* method;
    std::vector<value> args;
    int code;
    std::string text;  // a part of GetLastError's text
  };
  // The rows go through the kinds of refusal and the code each must give: not supported for a tax
  // rate or tax system the register lacks, no required parameter for an absent OperationType,
  // invalid receipt type for a wrong one, and invalid parameter for the rest. A DeviceID fails in
  // four ways: empty, not a number, out of range such as 99999999999, and well formed but not
  // opened. The line break in a marking code is written as a character reference, since XML turns
  // a plain one in an attribute into a blank.
  const case_ cases[] = {
      {"ProcessCheck", sale("1", receipt(R"(VATRate="22")")), LIBKVIT_ERROR_NOT_SUPPORTED, R"(VATRate="22": ставки)"},
      {"ProcessCheck",
       sale("1", R"(<CheckPackage><Parameters CashierName="Иванов"/><Positions><FiscalString Name="Товар" )"
                 R"(Quantity="1" PriceWithDiscount="10" AmountWithDiscount="10" VATRate="20"/></Positions>)"
                 R"(<Payments Cash="10"/></CheckPackage>)"),
       LIBKVIT_ERROR_NO_REQUIRED_PARAM, "OperationType не указан"},
      {"ProcessCheck",
       sale("1", R"(<CheckPackage><Parameters OperationType="9"/><Positions/><Payments Cash="1"/></CheckPackage>)"),
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE, R"(OperationType="9": тип операции)"},
      {"ProcessCorrectionCheck",
       {value::text("1"),
        value::text(R"(<CheckPackage><Parameters OperationType="продажа"><CorrectionData Type="0"/>)"
                    R"(</Parameters><Positions/><Payments Cash="1"/></CheckPackage>)"),
        value::empty()},
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE,
       R"(OperationType="продажа": тип операции)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="5")")), LIBKVIT_ERROR_NOT_SUPPORTED, R"(VATRate="5": ставки)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="7")")), LIBKVIT_ERROR_NOT_SUPPORTED, R"(VATRate="7": ставки)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="5/105")")), LIBKVIT_ERROR_NOT_SUPPORTED,
       R"(VATRate="5/105": ставки)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="7/107")")), LIBKVIT_ERROR_NOT_SUPPORTED,
       R"(VATRate="7/107": ставки)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="22/122")")), LIBKVIT_ERROR_NOT_SUPPORTED,
       R"(VATRate="22/122": ставки)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="20")", R"( TaxationSystem="6")")), LIBKVIT_ERROR_NOT_SUPPORTED,
       R"(TaxationSystem="6": системы налогообложения нет)"},
      {"ProcessCheck", sale("2", receipt(R"(VATRate="20")")), LIBKVIT_ERROR_INVALID_PARAM,
       R"(DeviceID="2": устройство не найдено)"},
      {"ProcessCheck", sale("", receipt(R"(VATRate="20")")), LIBKVIT_ERROR_INVALID_PARAM, "DeviceID пуст"},
      {"PrintXReport",
       {value::text("abc"), value::text(cashier)},
       LIBKVIT_ERROR_INVALID_PARAM,
       R"(DeviceID="abc": не число)"},
      {"OpenCashDrawer",
       {value::text("99999999999")},
       LIBKVIT_ERROR_INVALID_PARAM,
       R"(DeviceID="99999999999": число вне диапазона)"},
      {"ProcessCheck", sale("1", "<CheckPackage><Parameters"), LIBKVIT_ERROR_INVALID_PARAM, "XML-документ не разобран"},
      {"OperationFN",
       {value::text("1"), value::i4(1), value::text("<ParametersFiscal")},
       LIBKVIT_ERROR_INVALID_PARAM,
       "XML-документ не разобран"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="20" Department="4,5")")), LIBKVIT_ERROR_INVALID_PARAM,
       R"(Department="4,5": не целое число)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="20" MeasureOfQuantity="99999999999")")),
       LIBKVIT_ERROR_INVALID_PARAM, R"(MeasureOfQuantity="99999999999": число вне)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="20" ExciseAmount="-1")")), LIBKVIT_ERROR_INVALID_PARAM,
       R"(ExciseAmount="-1": сумма)"},
      {"ProcessCheck", sale("1", receipt(R"(VATRate="20" MarkingCode="%%%")")), LIBKVIT_ERROR_INVALID_PARAM,
       "MarkingCode: не код в Base64"},
      // Base64 to its end only: a blank, a line break or an "=" after character 20 of 60 would
      // cut the code there.
      {"ProcessCheck",
       sale("1",
            receipt(R"(VATRate="20" MarkingCode="MDEwNDYwMDQzOTkzMTI1 NjIxNVMwc0gzQUJDREVGR0hJSktMTU5PUFFSU1RV")")),
       LIBKVIT_ERROR_INVALID_PARAM, "MarkingCode: не код в Base64"},
      {"ProcessCheck",
       sale("1",
            receipt(R"(VATRate="20" MarkingCode="MDEwNDYwMDQzOTkzMTI1=NjIxNVMwc0gzQUJDREVGR0hJSktMTU5PUFFSU1RV")")),
       LIBKVIT_ERROR_INVALID_PARAM, "MarkingCode: не код в Base64"},
      {"ProcessCheck",
       sale("1", R"(<CheckPackage><Parameters OperationType="1"><OperationalAttribute )"
                 R"(DateTime="2026-02-30T10:00:00"/></Parameters><Positions/><Payments Cash="1"/></CheckPackage>)"),
       LIBKVIT_ERROR_INVALID_PARAM, R"(DateTime="2026-02-30T10:00:00": не дата)"},
      {"ProcessCorrectionCheck",
       {value::text("1"),
        value::text(R"(<CheckPackage><Parameters OperationType="1"><CorrectionData Type="2" Date="2024-03-01"/>)"
                    R"(</Parameters><Positions/><Payments Cash="1"/></CheckPackage>)"),
        value::empty()},
       LIBKVIT_ERROR_INVALID_PARAM,
       R"(Type="2": тип коррекции)"},
      {"CashInOutcome",
       {value::text("1"), value::text(cashier), value::text("100")},
       LIBKVIT_ERROR_INVALID_PARAM,
       "Сумма внесения или выемки не число"},
      {"CashInOutcome",
       {value::text("1"), value::text(cashier), value::r8(std::numeric_limits<double>::infinity())},
       LIBKVIT_ERROR_INVALID_PARAM,
       "не конечное число"},
      {"OperationFN",
       {value::text("1"), value::text("1"), value::text("<ParametersFiscal/>")},
       LIBKVIT_ERROR_INVALID_PARAM,
       "Аргумент метода operationFN не того типа"},
      {"RequestKM",
       {value::text("1"), value::text(R"(<RequestKM GUID="g-5" MarkingCode="!!" PlannedStatus="1"/>)"), value::empty()},
       LIBKVIT_ERROR_INVALID_PARAM,
       "MarkingCode: не код в Base64"},
      {"RequestKM",
       {value::text("1"),
        value::text(
            R"(<RequestKM GUID="g-7" MarkingCode="MDEwNDYwMDQzOTkzMTI1&#10;NjIxNVMwc0gzQUJDREVGR0hJSktMTU5PUFFSU1RV")"
            R"( PlannedStatus="1"/>)"),
        value::empty()},
       LIBKVIT_ERROR_INVALID_PARAM,
       "MarkingCode: не код в Base64"},
      {"RequestKM",
       {value::text("1"),
        value::text(
            R"(<RequestKM GUID="g-8" MarkingCode="MDEwNDYwMDQzOTkzMTI1=NjIxNVMwc0gzQUJDREVGR0hJSktMTU5PUFFSU1RV")"
            R"( PlannedStatus="1"/>)"),
        value::empty()},
       LIBKVIT_ERROR_INVALID_PARAM,
       "MarkingCode: не код в Base64"},
      {"RequestKM",
       {value::text("1"), value::text(R"(<RequestKM GUID="g-6" MarkingCode="AA==" PlannedStatus="x"/>)"),
        value::empty()},
       LIBKVIT_ERROR_INVALID_PARAM,
       R"(PlannedStatus="x": не целое число)"},
      {"ConfirmKM",
       {value::text("1"), value::text("g-чужой"), value::i4(0)},
       LIBKVIT_ERROR_INVALID_PARAM,
       R"(GUID="g-чужой": не GUID последнего запроса)"},
  };
  // Each case begins from a success, so the driver itself has no error to report and the code read
  // afterwards can come only from the add-in. GetLastError is then asked twice, because reading
  // the error must not use it up. The text is searched for a part, which leaves the rest of the
  // wording free to change.
  for (const case_& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.text);
    // The driver's last call succeeded: its error is "no error".
    ASSERT_TRUE(succeeds("OpenCashDrawer", {value::text("1")}));
    clear_frames_when_quiet();
    EXPECT_EQ(call(c.method, c.args).result.describe(), "bool false");
    EXPECT_TRUE(emulator.frames().empty()) << "refused before the register is asked anything";
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(c.code));
    EXPECT_NE(error.params[0].utf8().find(c.text), std::string::npos) << error.params[0].utf8();
    EXPECT_EQ(call("GetLastError", {value::empty()}).params[0].utf8(), error.params[0].utf8()) << "asked again";
  }
  // A single check after all the cases is enough, since none of the calls in the loop closes or
  // cancels a receipt that one of them might have opened.
  EXPECT_FALSE(device().receipt.open);

  // A refusal of the register's: the driver's code and text.
  EXPECT_EQ(call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()}).result.describe(),
            "bool false");
  // No check was requested in this test, so there is no result to give and the refusal comes from
  // below the add-in. The exact code is left open; it has to be an error, not the unknown one, and
  // to come with a text.
  const outcome refused = call("GetLastError", {value::empty()});
  EXPECT_NE(refused.result.describe(), "i4 0");
  EXPECT_NE(refused.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_UNKNOWN));
  EXPECT_FALSE(refused.params[0].utf8().empty());
  // A success forgets the refusal before it.
  ASSERT_TRUE(succeeds("OpenCashDrawer", {value::text("1")}));
  EXPECT_EQ(call("GetLastError", {value::empty()}).result.describe(), "i4 0");

  // No driver bound after Close; GetCurrentStatus binds one of its own, which is not connected,
  // and releases it: its refusal is still the driver's.
  ASSERT_TRUE(succeeds("Close", {value::text("1")}));
  EXPECT_EQ(call("PrintXReport", {value::text("0"), value::text(cashier)}).result.describe(), "bool false");
  // With no driver bound there is no driver error to ask for, so the add-in has to answer with its
  // own: no connection, with a text that tells the user to connect.
  const outcome unbound = call("GetLastError", {value::empty()});
  EXPECT_EQ(unbound.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_NO_CONNECTION));
  EXPECT_NE(unbound.params[0].utf8().find("Подключить"), std::string::npos) << unbound.params[0].utf8();
  EXPECT_EQ(call("GetCurrentStatus", {value::text("0"), value::text(cashier), value::empty()}).result.describe(),
            "bool false");
  // The driver that refused has already been released when this is asked, so its error must have
  // been kept before the release. Success and the unknown error are the two answers that would
  // show it was lost.
  const outcome released = call("GetLastError", {value::empty()});
  EXPECT_NE(released.result.describe(), "i4 0") << released.params[0].utf8();
  EXPECT_NE(released.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_UNKNOWN)) << released.params[0].utf8();
}

// A position without VATRate sets no tax type, which the driver requires: GetLastError names
// the attribute and the FN gets no receipt. The place of settlement 1C writes in every
// InputParameters goes with the shift's reports and is passed over for the cash moves and the
// X report, whose register documents do not keep it.
TEST_F(addin_register_operations, a_position_without_its_rate_is_named_and_the_place_goes_with_the_shift) {
  // Adds an address and a place of settlement to the cashier. The same document goes to the shift,
  // the cash move and the X report, so the test shows both where the two values are kept and where
  // they must do no harm.
  const char* const placed =
      R"(<InputParameters><Parameters CashierName="Иванов" SaleAddress="ул. Мира, 3" SaleLocation="Зал 2"/>)"
      R"(</InputParameters>)";
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(placed), value::empty()}));
  // The opening report is read through a pointer, so the state it belongs to is kept in a local
  // for as long as the pointer is used.
  const auto shift = device();
  const auto* opening = shift.fn.last();
  ASSERT_NE(opening, nullptr);
  ASSERT_NE(opening->tag(1009), nullptr);
  EXPECT_EQ(opening->tag(1009)->text(), "ул. Мира, 3");
  ASSERT_NE(opening->tag(1187), nullptr);
  EXPECT_EQ(opening->tag(1187)->text(), "Зал 2");
  EXPECT_TRUE(succeeds("CashInOutcome", {value::text("1"), value::text(placed), value::r8(150)}));
  EXPECT_TRUE(succeeds("PrintXReport", {value::text("1"), value::text(placed)}));

  // Read after the shift, the cash move and the X report, so it does not matter here which of them
  // made an FN document; from this point on nothing may be added.
  const std::uint32_t documents = device().fn.last_number();
  // The first position has its rate and the second does not. The error therefore has to find the
  // right one, and the expected text names the second position. The cash of 15 covers both, so the
  // payment gives no other ground for refusal.
  const std::string package =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="1"/><Positions>)"
      R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="10" AmountWithDiscount="10" VATRate="20"/>)"
      R"(<FiscalString Name="Соль" Quantity="1" PriceWithDiscount="5" AmountWithDiscount="5"/>)"
      R"(</Positions><Payments Cash="15"/></CheckPackage>)";
  EXPECT_EQ(call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(package), value::empty()})
                .result.describe(),
            "bool false");
  const outcome error = call("GetLastError", {value::empty()});
  EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_NO_REQUIRED_PARAM));
  EXPECT_NE(error.params[0].utf8().find(R"(VATRate не указан: позиция "Соль")"), std::string::npos)
      << error.params[0].utf8();
  EXPECT_EQ(device().fn.last_number(), documents) << "no receipt reached the FN";
}

TEST_F(addin_register_operations, a_code_checked_offline_is_accepted_and_sold_with_its_guid_named) {
  // The literal is split after \x1d because a hexadecimal escape takes in all the hexadecimal
  // digits that follow it: joined to 2403 it would no longer mean one separator character. The
  // other codes with a separator in this program are split for the same reason.
  const std::string code =
      "010460406000600021N4N57RTCBUZTQ\x1d"
      "2403004002910161218";
  // 1C opens the session with no check running.
  ASSERT_TRUE(succeeds("OpenSessionRegistrationKM", {value::text("1")}));
  const outcome result = check_code("g-1", 1, false, code);
  ASSERT_EQ(result.result.describe(), "bool true");
  EXPECT_EQ(result.params[2].describe(), "i4 2") << "ready, and no request went to the server";
  EXPECT_NE(result.params[1].utf8().find("<ProcessingKMResult GUID=\"g-1\""), std::string::npos)
      << result.params[1].utf8();

  clear_frames_when_quiet();
  // The order matters. The confirmation with another request's GUID is refused and the one with
  // type 2 is accepted without effect; both must leave the check untouched, so they come before
  // the real confirmation of type 0, which ends the check and makes the code accepted.
  EXPECT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-2"), value::i4(0)}).result.describe(), "bool false");
  EXPECT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-1"), value::i4(2)}).result.describe(), "bool true");
  EXPECT_TRUE(emulator.frames().empty()) << "another request's confirmation, or another type, sends nothing";
  ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-1"), value::i4(0)}).result.describe(), "bool true");
  // Compares the whole list, so it also proves that the code was accepted once and that no other
  // code got in.
  EXPECT_EQ(device().marking.accepted_codes(), std::vector<std::string>{code});

  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Sells exactly the code confirmed above. The receipt repeats it in Base64, and the register has
  // to recognise it as the accepted one.
  const std::string receipt = R"(<CheckPackage><Parameters OperationType="1"/><Positions>)"
                              R"(<FiscalString Name="Туфли" Quantity="1" PriceWithDiscount="1999.99" )"
                              R"(AmountWithDiscount="1999.99" VATRate="20" MarkingCode=")" +
                              b64(code) + R"("/></Positions><Payments Cash="1999.99"/></CheckPackage>)";
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));
  const auto state = device();
  const auto& sold = *state.fn.last();
  const tlv* position = sold.tag(1059);
  ASSERT_NE(position, nullptr);
  const tlv* sold_code = position->child(2000);
  ASSERT_NE(sold_code, nullptr);
  // The FN keeps the code as raw bytes in tag 2000. Building a string from the whole range
  // compares the separator character along with the rest, which a comparison of printable text
  // could hide.
  EXPECT_EQ(std::string(sold_code->value.begin(), sold_code->value.end()), code);
  // The session closes with no check running.
  EXPECT_TRUE(succeeds("CloseSessionRegistrationKM", {value::text("1")}));
}

// A register whose check never gets ready: 1C's thread is given back after the add-in's own
// limit of a minute, with the check answered as not ready, and nothing is fiscalised.
TEST_F(addin_register_operations, a_check_never_ready_is_answered_not_ready_within_the_limit) {
  // Set before the check is requested, so the register takes the request but keeps the check in
  // progress for as long as it is asked.
  emulator.change_device("1", [](ts::kkt_emulator::register_model& m) { m.marking.never_ready = true; });
  const std::size_t documents = device().fn.documents().size();
  // Uses the steady clock, because a correction of the system time during the minute would falsify
  // the measured wait.
  const auto started = std::chrono::steady_clock::now();
  const outcome result = check_code("g-9", 1, false,
                                    "010460406000600021N4N57RTCBUZTQ\x1d"
                                    "2403004002910161218");
  const auto waited = std::chrono::steady_clock::now() - started;
  // The call itself succeeds: running out of time is reported as a result, with a text in place of
  // the XML document and the status 1, and not as a failed method.
  ASSERT_EQ(result.result.describe(), "bool true");
  EXPECT_EQ(result.params[1].utf8(), "Validation not ready!");
  EXPECT_EQ(result.params[2].describe(), "i4 1");
  // The lower bound shows that the add-in really waited out its limit, the upper one that it did
  // not start a second round; the ten seconds between them leave room for the calls themselves.
  // This test takes over a minute to run.
  EXPECT_GE(waited, std::chrono::seconds(60));
  EXPECT_LT(waited, std::chrono::seconds(70));
  EXPECT_TRUE(ts::test::contains(log(), "Validation not ready!"));
  // The register's check is still in progress, with no code accepted: giving up the wait neither
  // finishes nor confirms it.
  EXPECT_EQ(device().marking.at, ts::kkt_emulator::marking_check::phase::in_progress);
  EXPECT_TRUE(device().marking.accepted.empty());
  EXPECT_EQ(device().fn.documents().size(), documents);
}

TEST_F(addin_register_operations, the_settings_table_lists_the_drivers_choices_and_a_copy_reprints_an_fn_document) {
  const outcome table = call("GetParameters", {value::empty()});
  ASSERT_EQ(table.result.describe(), "bool true");
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(table.params[0].utf8().c_str()));
  // The table is parsed as XML and searched by path, so the check asks that the Port setting
  // offers at least one choice and leaves the layout and number of the choices open.
  EXPECT_TRUE(parsed.select_node("//Parameter[@Name='Port']/ChoiceList/Item")) << table.params[0].utf8();

  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // After OpenShift the FN's last document is the shift's opening, and that is the one reprinted.
  // The number is turned into text for the call, because PrintCheckCopy takes it so; being above 0
  // shows that there is a document to copy.
  const std::uint32_t number = device().fn.last_number();
  ASSERT_GT(number, 0u);
  const std::size_t before = device().tape.lines().size();
  ASSERT_TRUE(succeeds("PrintCheckCopy", {value::text("1"), value::text(std::to_string(number))}));
  EXPECT_GT(device().tape.lines().size(), before);
}

}  // namespace

namespace {

using ts::kkt_emulator::tlv;

// A moment of the register's clock as the add-in writes it: the register tells minutes, which the
// driver gives as the minute's last second, and of the FN's validity only the day.
std::string moment(std::int64_t seconds, bool day_only = false) {
  // Uses gmtime_r, so the register's seconds are read as they stand and the time zone of the
  // machine has no part in the result. For 1709290000, which is 10:46:40 on 1 March 2024, the
  // answer is 2024-03-01T10:46:59. With day_only the hour and minute are zeroed but the seconds
  // stay 59, giving 2024-03-01T00:00:59. The 19 characters and the terminator fit the buffer of
  // 32.
  std::tm parts{};
  const std::time_t t = static_cast<std::time_t>(seconds);
  gmtime_r(&t, &parts);
  parts.tm_sec = 59;
  if (day_only) parts.tm_hour = parts.tm_min = 0;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

// The GetDataKKT layout: one attribute a line, each after the first indented by 20 spaces.
std::string data_document(const std::vector<std::string>& attributes) {
  // Joins the attributes so that the line break and the indent stand between two of them, not
  // before the first; an empty body is what marks the first, so the first attribute must not be
  // empty. The result is compared byte for byte with the add-in's answer, which is why some
  // attributes in the expected lists end in a blank: that blank is part of the layout.
  std::string body;
  for (const std::string& a : attributes) body += (body.empty() ? "" : "\n" + std::string(20, ' ')) + a;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(8, ' ') + "<Parameters " + body + "/>";
}

// Written as 1C writes it: the ParametersFiscal element is the document's root.
const std::string registration =
    R"(<?xml version="1.0" encoding="UTF-8"?><ParametersFiscal CashierName="Иванов" KKTNumber="0000000001010372" CompanyName="ООО 'Ромашка' &amp; Co" )"
    R"(INN="7700000009" SaleAddress="г. Москва" SaleLocation="Магазин" TaxationSystems="0,1" IsOffline="false" )"
    R"(IsEncrypted="false" IsService="false" IsExcisable="false" IsGambling="false" IsLottery="false" )"
    R"(BSOSing="false" IsOnline="false" IsAutomaticPrinter="false" IsAutomatic="false" AutomaticNumber="" )"
    R"(IsMarking="true" IsPawnshop="false" IsAssurance="false" IsVendingMachine="false" IsCateringServices="false" )"
    R"(IsWholesaleTrade="false" AgentTypes="" OFDCompany="ОФД" OFDCompanyINN="7704211201" )"
    R"(FNSURL="www.nalog.gov.ru" SenderEmail="kkt@example.test" FFDVersion="1.2"/>)";

// The register's firmware as its units tell it.
const std::string firmware = [] {
  // Taken from a default identity instead of being written out, so that the expected text follows
  // the emulator when its firmware numbers change.
  const ts::kkt_emulator::register_identity identity;
  return std::to_string(identity.firmware_major) + "." + std::to_string(identity.firmware_minor) + "." +
         std::to_string(identity.firmware_build);
}();

// Starts with an FN that is not registered. A test either registers it with OperationFN and can
// then compare the registration as given, or looks at how the register behaves without one. The
// helpers build the expected parts of the add-in's documents from the emulator's state, so
// numbers, times and signs do not have to be fixed in the tests.
class addin_register_documents : public addin_register_operations {
 protected:
  addin_register_documents() : addin_register_operations(false) {}
  std::string fn_validity() const { return moment(device().fn_state.valid_until, true); }
  // The three error flags of the FN as the shift's opening and closing documents carry them, for
  // an FN with nothing to report.
  std::string fn_flags() const { return "FNError='0' FNOverflow='0' FNFail='0'"; }
  // A receipt's DocumentOutputParameters: the register's last document, its receipt count and
  // shift, and the FNS site the registration gave.
  static std::string document_output(const ts::kkt_emulator::device_state& state) {
    // Expects the receipt to be the last FN document of the given state, so the state has to be
    // taken right after the sale. CheckNumber is the number of the FN document, while
    // ShiftClosingCheckNumber counts the receipts of the shift; the two differ as soon as reports
    // are among the documents. The site comes from the registration, so this holds for a register
    // registered with the document above.
    const auto& receipt = *state.fn.last();
    return "<?xml version='1.0' encoding='UTF-8'?><DocumentOutputParameters><Parameters CheckNumber='" +
           std::to_string(receipt.number) + "' ShiftClosingCheckNumber='" + std::to_string(state.shift.receipts) +
           "' ShiftNumber='" + std::to_string(state.shift.number) +
           "' AddressSiteInspections='www.nalog.gov.ru' DateTime='" + moment(receipt.time) + "' FiscalSign='" +
           std::to_string(receipt.fiscal_sign) + "'/></DocumentOutputParameters>";
  }
};

TEST_F(addin_register_documents, a_registered_day_gives_its_documents_as_the_register_holds_them) {
  // Operation type 1 is the first registration, which the register's list of registrations, one
  // entry long afterwards, confirms. Everything later in this test depends on it.
  ASSERT_EQ(call("OperationFN", {value::text("1"), value::i4(1), value::text(registration)}).result.describe(),
            "bool true");
  ASSERT_EQ(device().registrations.list.size(), 1u);
  // Kept until the end of the test, because record refers to the registration document in it and
  // is used again for the first document that waits for the OFD.
  const auto registered = device();
  const auto& record = *registered.fn.last();

  const outcome data = call("GetDataKKT", {value::text("1"), value::empty()});
  ASSERT_EQ(data.result.describe(), "bool true");
  // An exact comparison, blanks at the ends of attributes included. The company's name shows the
  // escaping: it was given with a plain apostrophe and an escaped ampersand, and comes back with
  // both escaped, so it was decoded on the way in and encoded again on the way out.
  EXPECT_EQ(data.params[1].utf8(), data_document({"KKTNumber=\"0000000001010372\"",
                                                  "KKTSerialNumber=\"" + registered.serial_number + "\" ",
                                                  "FirmwareVersion=\"" + firmware + "\" ",
                                                  "Fiscal=\"true\" ",
                                                  "FFDVersionFN=\"1.2\" ",
                                                  "FFDVersionKKT=\"1.2\"",
                                                  "FNSerialNumber=\"" + registered.fn.serial + "\"",
                                                  "DocumentNumber=\"" + std::to_string(record.number) + "\" ",
                                                  "DateTime=\"" + moment(record.time) + "\" ",
                                                  "CompanyName=\"ООО &apos;Ромашка&apos; &amp; Co\"",
                                                  "INN=\"7700000009\"",
                                                  "SaleAddress=\"г. Москва\" ",
                                                  "SaleLocation=\"Магазин\" ",
                                                  "TaxationSystems=\"0,1\" ",
                                                  "IsOffline=\"false\"",
                                                  "IsEncrypted=\"false\"",
                                                  "IsService=\"false\"",
                                                  "IsExcisable=\"false\"",
                                                  "IsGambling=\"false\"",
                                                  "IsLottery=\"false\"",
                                                  "BSOSing=\"false\"",
                                                  "IsOnline=\"false\"",
                                                  "IsAutomaticPrinter=\"false\"",
                                                  "IsAutomatic=\"false\"",
                                                  "IsMarking=\"true\"",
                                                  "IsPawnshop=\"false\"",
                                                  "IsAssurance=\"false\"",
                                                  "IsVendingMachine=\"false\"",
                                                  "IsCateringServices=\"false\"",
                                                  "IsWholesaleTrade=\"false\"",
                                                  "AutomaticNumber=\"\"",
                                                  "AgentTypes=\"\" ",
                                                  "OFDCompany=\"ОФД\" ",
                                                  "OFDCompanyINN=\"7704211201\" ",
                                                  "FNSURL=\"www.nalog.gov.ru\" ",
                                                  "SenderEmail=\"kkt@example.test\""}));

  const outcome opened = call("OpenShift", {value::text("1"), value::text(cashier), value::empty()});
  ASSERT_EQ(opened.result.describe(), "bool true");
  auto state = device();
  // ShiftState 2 stands for the open shift; the closing document further down has 1, and a shift
  // past its day has 3. The time and numbers are taken from the register's own state after the
  // call.
  EXPECT_EQ(opened.params[2].utf8(),
            "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters "
            "ShiftState='2' DateTime='" +
                moment(state.fn.last()->time) + "' ShiftNumber='" + std::to_string(state.shift.number) + "' " +
                fn_flags() + " FNValidityDate='" + fn_validity() + "'/></OutputParameters>");

  const outcome sold =
      call("ProcessCheck", {value::text("1"), value::boolean(false), value::text(sale), value::empty()});
  ASSERT_EQ(sold.result.describe(), "bool true");
  state = device();
  const auto& receipt = *state.fn.last();
  EXPECT_EQ(sold.params[3].utf8(), document_output(state));

  // Every document, the registration first, waits for the OFD.
  const std::string backlog = std::to_string(state.fn.documents().size());
  const std::uint32_t first_waiting = record.number;
  const std::string first_time = moment(record.time);
  // The drawer stays empty although a sale was made, because its 150.50 were paid electronically
  // and its cash payment was 0. The balance is written with six decimals.
  const std::string cash = "0.000000";
  const outcome status = call("GetCurrentStatus", {value::text("1"), value::text(cashier), value::empty()});
  ASSERT_EQ(status.result.describe(), "bool true");
  // The status document is laid out with fixed indents, 21 blanks for the elements and 33 for the
  // attributes, and with blanks before some line breaks, two of them after
  // BacklogDocumentsCounter. The comparison is exact, so these must be kept as they are.
  const std::string indent(21, ' ');
  const std::string line = "\n" + std::string(33, ' ');
  EXPECT_EQ(status.params[2].utf8(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + indent + "<OutputParameters>\n" + indent +
                "<Parameters ShiftNumber=\"" + std::to_string(state.shift.number) + "\"" + line + "ShiftState=\"2\"" +
                line + "CheckNumber=\"" + std::to_string(receipt.number) + "\" " + line + "ShiftClosingCheckNumber=\"" +
                std::to_string(state.shift.receipts) + "\" " + line + "CashBalance=\"" + cash + "\" " + line +
                "BacklogDocumentsCounter=\"" + backlog + "\"  " + line + "BacklogDocumentFirstNumber=\"" +
                std::to_string(first_waiting) + "\" " + line + "BacklogDocumentFirstDateTime=\"" + first_time +
                "\" FNValidityDate=\"" + fn_validity() + "\"/>\n" + indent + "</OutputParameters>");

  const outcome settlements =
      call("ReportCurrentStatusOfSettlements", {value::text("1"), value::text(cashier), value::empty()});
  ASSERT_EQ(settlements.result.describe(), "bool true");
  // The settlements report is an FN document of its own, and waits for the OFD as well.
  ASSERT_EQ(device().fn.last()->type, ts::kkt_emulator::fn_document_type::exchange_status);
  // Counted anew, because the report just made has itself joined the queue. The first waiting
  // document and its time stay the same, since nothing has been sent to the OFD in between.
  const std::string with_report = std::to_string(device().fn.documents().size());
  EXPECT_EQ(settlements.params[2].utf8(),
            "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='2' CashBalance='" + cash +
                "' BacklogDocumentsCounter='" + with_report + "' BacklogDocumentFirstNumber='" +
                std::to_string(first_waiting) + "' BacklogDocumentFirstDateTime='" + first_time + "' FNValidityDate='" +
                fn_validity() + "'/></OutputParameters>");

  const outcome closed = call("CloseShift", {value::text("1"), value::text(cashier), value::empty()});
  ASSERT_EQ(closed.result.describe(), "bool true");
  // Replaces the state used for the sale, so the earlier reference to the receipt must not be used
  // from here on. The last document is now the closing report.
  state = device();
  const auto& closing = *state.fn.last();
  // The shift's counters by operation: the one sale, no return, purchase or purchase return.
  const std::pair<int, const char*> counters[] = {{1, "1' TotalChecksAmount='150.500000"},
                                                  {2, "0' TotalChecksAmount='0.000000"},
                                                  {3, "0' TotalChecksAmount='0.000000"},
                                                  {4, "0' TotalChecksAmount='0.000000"}};
  std::string all_counters;
  // Each text in the table begins inside one attribute's quotes and ends inside the next one's: 1'
  // TotalChecksAmount='150.500000 completes both CheckCount and the amount. The amount is the
  // sale's 100 and 50.5.
  for (const auto& [n, checks] : counters)
    all_counters += "<CountersOperationType" + std::to_string(n) + "><Parameters CheckCount='" + checks +
                    "' CorrectionCheckCount='0' TotalCorrectionChecksAmount='0.000000'/></CountersOperationType" +
                    std::to_string(n) + ">";
  // The closing document has the counters as children of Parameters, so that element stays open
  // here, unlike in the other documents. The backlog is read after the closing and so includes the
  // closing report itself.
  EXPECT_EQ(closed.params[2].utf8(),
            "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='1' CheckNumber='" +
                std::to_string(closing.number) + "' DateTime='" + moment(closing.time) + "' ShiftClosingCheckNumber='" +
                std::to_string(state.shift.receipts) + "' ShiftNumber='" + std::to_string(state.shift.number) +
                "' CashBalance='" + cash + "' BacklogDocumentsCounter='" + std::to_string(state.fn.documents().size()) +
                "' BacklogDocumentFirstNumber='" + std::to_string(first_waiting) + "' BacklogDocumentFirstDateTime='" +
                first_time + "' " + fn_flags() + " FNValidityDate='" + fn_validity() + "'>" + all_counters +
                "</Parameters></OutputParameters>");
}

// A correction on a registered register: the FN keeps it as a correction receipt with its
// correction type and basis, and 1C is given its document as for a receipt.
TEST_F(addin_register_documents, a_correction_receipt_gives_its_document_as_the_register_holds_it) {
  ASSERT_EQ(call("OperationFN", {value::text("1"), value::i4(1), value::text(registration)}).result.describe(),
            "bool true");
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // The correction type stands on Parameters here, while its date and number are on
  // CorrectionData. Operation type 2 and correction type 1 are different numbers, so tags 1054 and
  // 1173 cannot be confused unnoticed.
  const std::string correction =
      R"(<CheckPackage><Parameters CashierName="Иванов" OperationType="2" TaxationSystem="0" Type="1">)"
      R"(<CorrectionData Date="2026-12-01" Number="5"/></Parameters><Positions>)"
      R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="100" AmountWithDiscount="100" VATRate="20"/>)"
      R"(</Positions><Payments ElectronicPayment="100"/></CheckPackage>)";
  const outcome corrected = call("ProcessCorrectionCheck", {value::text("1"), value::text(correction), value::empty()});
  ASSERT_EQ(corrected.result.describe(), "bool true");
  const auto state = device();
  const auto& receipt = *state.fn.last();
  EXPECT_EQ(receipt.type, ts::kkt_emulator::fn_document_type::correction_receipt);
  // The same expectation as for a plain receipt: the add-in describes a correction by the same
  // document, from the last FN document and the shift's counters.
  EXPECT_EQ(corrected.params[2].utf8(), document_output(state));
  ASSERT_NE(receipt.tag(1054), nullptr);
  EXPECT_EQ(receipt.tag(1054)->number(), 2u) << "a return of a sale";
  ASSERT_NE(receipt.tag(1173), nullptr);
  EXPECT_EQ(receipt.tag(1173)->number(), 1u) << "corrected by order";
  EXPECT_EQ(member_text(receipt.tag(1174), 1179), "5");
  EXPECT_NE(member_text(receipt.tag(1174), 1178), "(none)") << "the basis's date";
  EXPECT_EQ(receipt.tag(1081)->number(), 10000u);
  EXPECT_EQ(receipt.tag(1021)->text(), "Иванов");
}

// A correction as 1C's equipment library writes it, its type on CorrectionData beside the
// description, date and number of its basis, and as the type on Parameters alone: the FN signs
// each with its type (1173) and its basis (1174) as given, and its copy prints.
TEST_F(addin_register_operations, a_correction_in_either_form_reaches_the_fn_with_its_type_and_basis) {
  struct case_ {
    const char* form;
    std::string parameters;  // the attributes of Parameters after OperationType
    std::string correction;  // the attributes of CorrectionData
    std::uint64_t type;
    std::string description, number;  // "(none)" where the basis has no such member
    std::int64_t date;                // 1178, seconds of the basis's day
  };
  // The rows differ in where the type stands and in which parts of the basis are given. An empty
  // Number means that the FN gets no member 1179, hence "(none)". In the last row Parameters says
  // 1 and CorrectionData says 0, and 0 is expected, so the latter wins. The dates are midnights in
  // UTC: 2024-03-01 is day 19783 since 1970, times 86400 is 1709251200. A date without a time is
  // accepted as well.
  const case_ cases[] = {
      {"1C's, ordered", "", R"(Type="1" Description="Предписание ФНС" Date="2024-03-01T00:00:00" Number="ПР-007/24")",
       1, "Предписание ФНС", "ПР-007/24", 1709251200},
      {"1C's, no number", "", R"(Type="0" Description="Не пробит чек" Date="2024-02-15T00:00:00" Number="")", 0,
       "Не пробит чек", "(none)", 1707955200},
      {"on Parameters", R"( Type="1")", R"(Date="2024-01-20T00:00:00" Number="15")", 1, "(none)", "15", 1705708800},
      {"both, CorrectionData's", R"( Type="1")", R"(Type="0" Date="2023-12-31" Number="0042")", 0, "(none)", "0042",
       1703980800},
  };
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Raised before use, so the four receipts cost 101 to 104. A different sum each time ties the
  // check of tag 1031 to its own receipt: 101 has to arrive as 10100 kopecks.
  int price = 100;
  for (const case_& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string sum = std::to_string(++price);
    const std::string document = R"(<CheckPackage><Parameters CashierName="Петров" OperationType="1")" + c.parameters +
                                 R"( TaxationSystem="0"><CorrectionData )" + c.correction +
                                 R"(/></Parameters><Positions><FiscalString Name="Хлеб" Quantity="1" )"
                                 R"(PriceWithDiscount=")" +
                                 sum + R"(" AmountWithDiscount=")" + sum +
                                 R"(" VATRate="20"/></Positions>)"
                                 R"(<Payments Cash=")" +
                                 sum + R"("/></CheckPackage>)";
    const outcome corrected = call("ProcessCorrectionCheck", {value::text("1"), value::text(document), value::empty()});
    // On failure the message includes what GetLastError says, since a plain false would not tell
    // which part of the correction was refused.
    ASSERT_EQ(corrected.result.describe(), "bool true") << call("GetLastError", {value::empty()}).params[0].utf8();
    const auto state = device();
    const auto& receipt = *state.fn.last();
    EXPECT_EQ(receipt.type, ts::kkt_emulator::fn_document_type::correction_receipt);
    ASSERT_NE(receipt.tag(1173), nullptr);
    EXPECT_EQ(receipt.tag(1173)->number(), c.type);
    EXPECT_EQ(member_text(receipt.tag(1174), 1177), c.description);
    EXPECT_EQ(member_text(receipt.tag(1174), 1179), c.number);
    // The parsed members are kept in a local because the date found among them points into the
    // list. The date is compared as a number, for which member_text would be of no use.
    const auto basis = members(receipt.tag(1174));
    const tlv* date = ts::kkt_emulator::find_tlv(basis, 1178);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(static_cast<std::int64_t>(date->number()), c.date);
    EXPECT_EQ(receipt.tag(1031)->number(), static_cast<std::uint64_t>(price) * 100);

    pugi::xml_document output;
    ASSERT_TRUE(output.load_string(corrected.params[2].utf8().c_str()));
    // The number for the copy is taken from the document 1C receives and not from the emulator, so
    // the test follows the same path as 1C: read CheckNumber, then ask for the copy of that
    // document.
    const std::string number =
        output.child("DocumentOutputParameters").child("Parameters").attribute("CheckNumber").value();
    EXPECT_EQ(number, std::to_string(receipt.number));
    const std::size_t before = device().tape.lines().size();
    ASSERT_TRUE(succeeds("PrintCheckCopy", {value::text("1"), value::text(number)}));
    const auto lines = device().tape.lines();
    ASSERT_GT(lines.size(), before);
    // The count from before the call is also the index of the first new line, which has to be the
    // heading of a copy. The ASSERT above makes sure that such a line exists.
    EXPECT_EQ(lines[before], "КОПИЯ");
  }
}

// 1C's receipts on registers registered for FFD 1.05 and 1.1, as the version's FN signs them: a
// return correction under 1.05 answers 48 as the JSON task does, a correction of 1.05 takes no
// positions, and the buyer's block (CustomerDetail, 1256) and a marked position's checked code,
// which those versions have no place for, are refused naming the version. Nothing is signed; a
// plain sale goes without the unit and product code of FFD 1.2.
TEST_F(addin_register_operations, each_ffd_version_takes_what_it_has_a_place_for_and_names_the_rest) {
  // Appends a registration that carries the wanted format version in tag 1209, numbered one past
  // those already in the list. The cases rely on the newest entry being the one in force, and so
  // may switch between versions in any order.
  const auto registered_for = [this](std::uint8_t ffd) {
    ASSERT_TRUE(emulator.change_device("1", [ffd](ts::kkt_emulator::register_model& m) {
      ts::kkt_emulator::fn_registration r;
      r.number = static_cast<std::uint8_t>(m.registrations.list.size() + 1);
      r.tags = {ts::kkt_emulator::number_tlv(1209, ffd)};
      m.registrations.list.push_back(r);
    }));
  };
  // The text for Parameters has to close the opening tag itself, as in OperationType="1" followed
  // by the bracket, because some cases put child elements such as CorrectionData or CustomerDetail
  // behind it.
  const auto check = [](const std::string& parameters, const std::string& positions) {
    return R"(<CheckPackage><Parameters CashierName="Петров" )" + parameters + "</Parameters><Positions>" + positions +
           R"(</Positions><Payments Cash="10"/></CheckPackage>)";
  };
  const std::string bread = R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="10" )"
                            R"(AmountWithDiscount="10" VATRate="20"/>)";
  // A code that has not been checked in this test. Under these versions the refusal comes from the
  // version having no place for the code, which the expected error names, and not from the check.
  const std::string marked = R"(<FiscalString Name="Туфли" Quantity="1" PriceWithDiscount="10" )"
                             R"(AmountWithDiscount="10" VATRate="20" MarkingCode=")" +
                             b64("010460406000600021N4N57RTCBUZTQ") + R"("/>)";
  struct case_ {
    std::uint8_t ffd;
    const char* method;
    std::string document;
    int error;
    std::string description;
  };
  // Under 1.05 the operation types 2 and 4 are refused for the type itself, with no positions in
  // the document; type 1 is allowed, so its row adds a position to reach the next rule. The marked
  // sale appears under both older versions, because the text has to name the version actually in
  // force.
  const case_ cases[] = {
      {ts::kkt_emulator::ffd_1_05, "ProcessCorrectionCheck",
       check(R"(OperationType="2" TaxationSystem="0"><CorrectionData Type="0" Date="2024-03-01T00:00:00"/>)", ""),
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE, "Неверный тип чека"},
      {ts::kkt_emulator::ffd_1_05, "ProcessCorrectionCheck",
       check(R"(OperationType="4" TaxationSystem="0"><CorrectionData Type="0" Date="2024-03-01T00:00:00"/>)", ""),
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE, "Неверный тип чека"},
      {ts::kkt_emulator::ffd_1_05, "ProcessCorrectionCheck",
       check(R"(OperationType="1" TaxationSystem="0"><CorrectionData Type="0" Date="2024-03-01T00:00:00"/>)", bread),
       LIBKVIT_ERROR_INVALID_MODE,
       "Не поддерживается в данном режиме: в чеке коррекции ФФД 1.05 нет позиций, только оплаты"},
      {ts::kkt_emulator::ffd_1_1, "ProcessCheck",
       check(R"(OperationType="1"><CustomerDetail Info="Петров" INN="7700000002"/>)", bread),
       LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE,
       "Ошибка программирования реквизита: тег 1256 не записывается в ФФД 1.1 (реквизит ФФД 1.2) командой "
       "open_receipt"},
      {ts::kkt_emulator::ffd_1_1, "ProcessCheck", check(R"(OperationType="1">)", marked),
       LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD,
       "Операция не разрешена в данной версии ФФД: проверенного ФН кода маркировки нет в ФФД 1.1, только в ФФД 1.2 "
       "(LIBKVIT_PARAM_MARKING_CODE_STATUS)"},
      {ts::kkt_emulator::ffd_1_05, "ProcessCheck", check(R"(OperationType="1">)", marked),
       LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD,
       "Операция не разрешена в данной версии ФФД: проверенного ФН кода маркировки нет в ФФД 1.05, только в ФФД 1.2 "
       "(LIBKVIT_PARAM_MARKING_CODE_STATUS)"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.description);
    registered_for(c.ffd);
    const std::uint32_t before = device().fn.last_number();
    std::vector<value> args = {value::text("1"), value::text(c.document), value::empty()};
    // ProcessCheck takes one argument more than ProcessCorrectionCheck, the electronic flag in
    // second place. Inserting it turns id, document and output into id, flag, document and output.
    if (std::string(c.method) == "ProcessCheck") args.insert(args.begin() + 1, value::boolean(false));
    EXPECT_EQ(call(c.method, args).result.describe(), "bool false");
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(c.error));
    EXPECT_EQ(error.params[0].utf8(), c.description);
    // A refused position leaves the receipt open; the next document cancels it.
    const auto state = device();
    // Walks over the documents signed since the case began, from before + 1 to the last. Usually
    // there is nothing to walk over; if there is, it may be anything but a receipt.
    for (std::uint32_t n = before + 1; n <= state.fn.last_number(); ++n)
      EXPECT_NE(state.fn.find(n)->type, ts::kkt_emulator::fn_document_type::receipt) << "no receipt signed";
  }

  // The cases ended with 1.05 in force, so 1.1 has to be set again before the sale that is
  // expected to succeed.
  registered_for(ts::kkt_emulator::ffd_1_1);
  ASSERT_TRUE(succeeds("ProcessCheck", {value::text("1"), value::boolean(false),
                                        value::text(check(R"(OperationType="1">)", bread)), value::empty()}));
  const auto state = device();
  // The full list, so that tag 2108 or 1163 turning up would fail the test. The tax is derived:
  // 10.00 times 20/120 is 1.67, hence 167. Tags 1212 and 1214 are 1 and 4 although the document
  // names neither the subject nor the payment method, so these are the values used when the
  // attributes are left out.
  EXPECT_EQ(ts::test::position_requisites(*state.fn.last()),
            (std::vector<std::vector<std::string>>{
                {"1023=3:1000", "1030=Хлеб", "1043=1000", "1079=1000", "1199=1", "1200=167", "1212=1", "1214=4"}}));
}

// The automatic device's number reaches the FN with a true IsAutomatic wherever the two stand
// in 1C's document; a register already registered takes the data as a change of its parameters.
TEST_F(addin_register_documents, an_automatic_devices_number_is_registered_whatever_the_attribute_order) {
  const std::pair<const char*, const char*> orders[] = {
      {R"(AutomaticNumber="АВТ-017" IsAutomatic="true")", "АВТ-017"},
      {R"(IsAutomatic="true" AutomaticNumber="АВТ-018")", "АВТ-018"},
  };
  for (const auto& [attributes, number] : orders) {
    SCOPED_TRACE(attributes);
    std::string document = registration;
    // Has to match the registration document character for character, blank included. The ASSERT
    // below guards the replacement: if the document were rewritten, find would give npos and
    // replace would throw.
    const std::string plain = R"(IsAutomatic="false" AutomaticNumber="")";
    ASSERT_NE(document.find(plain), std::string::npos);
    document.replace(document.find(plain), plain.size(), attributes);
    // The first pass finds no registration and uses operation type 1; the second finds the one the
    // first made and uses type 2, a change of parameters. That one needs a reason code, which is
    // inserted before FFDVersion by a replacement of zero length.
    const bool registered = device().registrations.current() != nullptr;
    if (registered) document.replace(document.find("FFDVersion="), 0, R"(RegistrationReasonCode="4" )");
    const outcome done = call("OperationFN", {value::text("1"), value::i4(registered ? 2 : 1), value::text(document)});
    ASSERT_EQ(done.result.describe(), "bool true") << call("GetLastError", {value::empty()}).params[0].utf8();
    const auto state = device();
    const auto& report = *state.fn.last();
    ASSERT_NE(report.tag(1001), nullptr);
    EXPECT_EQ(report.tag(1001)->number(), 1u);
    ASSERT_NE(report.tag(1036), nullptr);
    // The second pass expects a different number than the first, so a value left over from the
    // first registration could not pass for the second.
    EXPECT_EQ(report.tag(1036)->text(), number);
  }
}

TEST_F(addin_register_documents, a_register_not_fiscal_says_so_in_its_data_and_its_test) {
  const outcome fiscal_test = call("DeviceTest", {value::empty(), value::empty()});
  ASSERT_EQ(fiscal_test.result.describe(), "bool true");
  const std::string described = fiscal_test.params[0].utf8();
  // Searching backwards from position 0 succeeds there or nowhere, which makes it a test for the
  // beginning of the text. The ending is then compared by its length in bytes: a Cyrillic letter
  // takes two in UTF-8, so the blank and four letters are 9 bytes.
  EXPECT_EQ(described.rfind(device().hardware.model_name + ", №" + device().serial_number + ", ", 0), 0u) << described;
  EXPECT_EQ(described.substr(described.size() - std::string(" ФИСК").size()), " ФИСК") << described;

  // Changes the state of the FN alone. The list of registrations is empty throughout this test, as
  // its last check shows, so it is this state that decides between the two endings and the two
  // forms of the GetDataKKT answer.
  emulator.change_device("1", [](ts::kkt_emulator::register_model& m) { m.fn_state.state = 1; });
  const outcome test = call("DeviceTest", {value::empty(), value::empty()});
  ASSERT_EQ(test.result.describe(), "bool true");
  const std::string not_fiscal = test.params[0].utf8();
  EXPECT_EQ(not_fiscal.substr(not_fiscal.size() - std::string(" НЕ ФИСК").size()), " НЕ ФИСК") << not_fiscal;

  const outcome data = call("GetDataKKT", {value::text("1"), value::empty()});
  ASSERT_EQ(data.result.describe(), "bool true");
  // Outside fiscal mode the document shrinks to four attributes, with nothing from a registration.
  // The serial number is followed by no blank here, while the fiscal form has one; the comparison
  // is exact, so the difference counts.
  EXPECT_EQ(data.params[1].utf8(), data_document({"KKTSerialNumber=\"" + device().serial_number + "\"",
                                                  "FirmwareVersion=\"" + firmware + "\" ", "Fiscal=\"false\" ",
                                                  "FNSerialNumber=\"" + device().fn.serial + "\""}));

  // The width is held as decimal digits in the halves of the byte: 0x42 has to be read as 42
  // characters, not as its binary value 66.
  emulator.change_device("1", [](ts::kkt_emulator::register_model& m) { m.line.characters_per_line = 0x42; });
  const outcome width = call("GetLineLength", {value::text("1"), value::empty()});
  ASSERT_EQ(width.result.describe(), "bool true");
  EXPECT_EQ(width.params[1].describe(), "i4 42");

  // A register outside fiscal mode is described to any caller.
  const outcome other = call("GetDataKKT", {value::text("2"), value::empty()});
  ASSERT_EQ(other.result.describe(), "bool true");
  EXPECT_EQ(other.params[1].utf8(), data.params[1].utf8());

  // Clears the frames once for both refused calls that follow, the unknown caller and the
  // operation type 4, and the check after them covers the two together.
  clear_frames_when_quiet();
  EXPECT_EQ(call("GetLineLength", {value::text("2"), value::empty()}).result.describe(), "bool false");
  // An FN operation of another kind goes to the driver without its type, and the driver refuses it.
  EXPECT_EQ(call("OperationFN", {value::text("1"), value::i4(4), value::text(registration)}).result.describe(),
            "bool false");
  EXPECT_TRUE(ts::test::contains(log(), "operationFN - error fnOperation() in operationType = 4"));
  EXPECT_EQ(call("GetLastError", {value::empty()}).result.describe(),
            "i4 " + std::to_string(LIBKVIT_ERROR_NO_REQUIRED_PARAM));
  EXPECT_TRUE(emulator.frames().empty()) << "a refused caller or operation asks the register nothing";
  EXPECT_TRUE(device().registrations.list.empty());
}

TEST_F(addin_register_documents, a_shift_past_its_day_is_reported_expired) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Moves the register's clock a minute past the length of a shift, so the limit is exceeded
  // clearly and no real waiting is needed.
  emulator.change_device(
      "1", [](ts::kkt_emulator::register_model& m) { m.clock.advance(ts::kkt_emulator::shift_length_s + 60); });
  const outcome status = call("GetCurrentStatus", {value::text("1"), value::text(cashier), value::empty()});
  ASSERT_EQ(status.result.describe(), "bool true");
  // The search text includes the indent before the attribute and the line break right after its
  // closing quote, so it matches the attribute as a whole line of the status document.
  EXPECT_NE(status.params[2].utf8().find("\n" + std::string(33, ' ') + "ShiftState=\"3\"\n"), std::string::npos)
      << status.params[2].utf8();
}

// Adds the marking server to the fixture with an unregistered FN. In these tests a code can be
// checked online, and SetUp takes the branches that enable the register's exchange and wait for
// it.
class addin_register_marking : public addin_register_documents {
 protected:
  // The server has to be made here and not in the test body, because SetUp decides by it and runs
  // between the two. The base class's constructor has already finished, so check_server exists and
  // is empty when it is filled. The server is only created at this point; SetUp starts it.
  addin_register_marking() {
    ts::fake_servers::server_options o;
    o.mode = ts::fake_servers::server_mode::oism;
    o.body = {0x01, 0x00, 0x02};
    check_server = std::make_unique<ts::fake_servers::fake_server>(o);
  }
};

TEST_F(addin_register_marking, two_marked_positions_carry_the_results_of_their_own_checks) {
  struct checked {
    std::string code;
    const char* guid;
    int planned_status;
    bool online;
    // Written with bars between the attributes to keep the table short; the test replaces each bar
    // by the line break and indent of the real document.
    const char* processing;  // the ProcessingKMResult attributes after the GUID
    int request_status;
    int online_result;
  };
  // Online: the server's verdict bits, and its answer's results (2005) that make Result true;
  // offline: no verdict, no item state, no processing code.
  const checked codes[] = {
      {"010460406000600021N4N57RTCBUZTQ\x1d"
       "2403004002910161218",
       "g-1", 1, true, "Result=\"true\"|ResultCode=\"15\"|StatusInfo=\"1\"|HandleCode=\"0\"", 0, 15},
      {"010460406000601721ABCDEFGHIJKLM\x1d"
       "2403004002910161218",
       "g-2", 3, false, "Result=\"false\"|ResultCode=\"0\"|StatusInfo=\"0\"|HandleCode=\"0\"", 2, 0},
  };
  std::string positions;
  // One code is checked and confirmed before the next is requested, as the register holds one
  // check at a time. The positions are collected in the same order, so the sale tests whether the
  // driver finds each code's own result again after both checks are over.
  for (const checked& c : codes) {
    SCOPED_TRACE(c.guid);
    const outcome result = check_code(c.guid, c.planned_status, c.online, c.code);
    ASSERT_EQ(result.result.describe(), "bool true");
    EXPECT_EQ(result.params[2].describe(), "i4 " + std::to_string(c.request_status));
    std::string attributes = c.processing;
    const std::string line = "\n" + std::string(50, ' ');
    // Searches from the beginning on each round and ends because the text put in contains no bar
    // itself. Four attributes have three bars, so the result has four lines, the first beside the
    // GUID's line.
    for (std::size_t bar = attributes.find('|'); bar != std::string::npos; bar = attributes.find('|'))
      attributes.replace(bar, 1, line);
    EXPECT_EQ(result.params[1].utf8(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(30, ' ') +
                                           "<ProcessingKMResult GUID=\"" + c.guid + "\"" + line + attributes + "/>");
    ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text(c.guid), value::i4(0)}).result.describe(), "bool true");
    positions += R"(<FiscalString Name="Туфли" Quantity="1" PriceWithDiscount="10" AmountWithDiscount="10" )"
                 R"(VATRate="20" MarkingCode=")" +
                 b64(c.code) + R"("/>)";
  }
  // Registered, the FN signs the receipt: before its registration it signs nothing.
  ASSERT_EQ(call("OperationFN", {value::text("1"), value::i4(1), value::text(registration)}).result.describe(),
            "bool true");
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  const std::string receipt = R"(<CheckPackage><Parameters OperationType="1"/><Positions>)" + positions +
                              R"(</Positions><Payments Cash="20"/></CheckPackage>)";
  ASSERT_TRUE(
      succeeds("ProcessCheck", {value::text("1"), value::boolean(false), value::text(receipt), value::empty()}));
  const auto state = device();
  std::vector<const tlv*> sold;
  for (const tlv& t : state.fn.last()->tags)
    if (t.tag == 1059) sold.push_back(&t);
  // Both sides are indexed together below, so their lengths have to agree before the loop starts.
  ASSERT_EQ(sold.size(), std::size(codes));
  for (std::size_t i = 0; i < sold.size(); ++i) {
    SCOPED_TRACE(codes[i].guid);
    const tlv* sold_code = sold[i]->child(2000);
    ASSERT_NE(sold_code, nullptr);
    EXPECT_EQ(std::string(sold_code->value.begin(), sold_code->value.end()), codes[i].code);
    // The planned status is 1 for the first code and 3 for the second, and the kept results are 15
    // and 0. As both pairs differ, results swapped between the positions or copied from the last
    // check would be noticed.
    ASSERT_NE(sold[i]->child(2110), nullptr);
    EXPECT_EQ(sold[i]->child(2110)->number(), static_cast<std::uint64_t>(codes[i].planned_status))
        << "the position's own planned status";
    ASSERT_NE(sold[i]->child(2106), nullptr);
    EXPECT_EQ(sold[i]->child(2106)->number(), static_cast<std::uint64_t>(codes[i].online_result))
        << "the result the FN kept of the code's check";
  }
  // The driver sent each position with its own code's online result: the fifth byte of the
  // marking block of each E7 (tags length, marking length, the tags, the block).
  constexpr std::size_t task_header = 5;
  std::vector<int> sent_results;
  for (const auto& f : emulator.frames()) {
    const auto& c = f.command;
    // The size is tested before any byte is read, so short frames are skipped without touching
    // bytes they do not have. Ten bytes are needed: the five of the task's header, the command
    // byte and two lengths of two bytes each.
    if (f.direction != "in" || f.kind != "device_cmd" || c.size() < task_header + 5 || c[0] != 0xC1 ||
        c[task_header] != 0xE7)
      continue;
    // Lengths are sent with the low byte first, and the shift binds tighter than the bitwise or.
    // With the bytes 10 and 00 in hexadecimal the tags take 16 bytes, so the marking block begins
    // at 5 + 5 + 16 = 26 and its fifth byte is at 30.
    const std::size_t tags = c[task_header + 1] | c[task_header + 2] << 8;
    const std::size_t block = task_header + 5 + tags;
    // A position with no marking block, or one shorter than 7 bytes, is passed over. The second
    // condition keeps the index inside the frame even if the lengths in it promise more than was
    // sent.
    if ((c[task_header + 3] | c[task_header + 4] << 8) >= 7 && c.size() > block + 4)
      sent_results.push_back(c[block + 4]);
  }
  EXPECT_EQ(sent_results, (std::vector<int>{codes[0].online_result, codes[1].online_result}));
}

// 1C turns a checked code down with ConfirmKM 1: the register cancels the finished check, so
// the code is not accepted, no check is left for the driver to find, and the next code is
// checked and accepted on its own.
TEST_F(addin_register_marking, a_checked_code_turned_down_leaves_no_check_behind) {
  struct turned_down {
    const char* guid;
    bool online;
    std::string code;
  };
  // One code is checked without the server and one with it, because a finished check is reported
  // with a different status in the two cases, 2 and 0, and turning it down has to work for both.
  const turned_down rows[] = {
      {"g-7", false,
       "010460406000602421OPQRSTUVWXYZA\x1d"
       "2403004002910161218"},
      {"g-8", true,
       "010460406000603121BCDEFGHIJKLMN\x1d"
       "2403004002910161218"},
  };
  // The register commands of the tasks the driver added (C1, flags, task id, two reserved bytes,
  // then the command).
  const auto sent_commands = [this] {
    // Drops the task's header and gives the rest as hexadecimal text, so a failed comparison shows
    // the commands readably. The size test precedes the look at the first byte, and the frames
    // have to be cleared beforehand for the list to hold one call's commands.
    constexpr std::size_t task_header = 5;
    std::vector<std::string> sent;
    for (const auto& f : emulator.frames())
      if (f.direction == "in" && f.kind == "device_cmd" && f.command.size() > task_header && f.command[0] == 0xC1)
        sent.push_back(
            ts::kkt_emulator::to_hex(ts::kkt_emulator::bytes(f.command.begin() + task_header, f.command.end())));
    return sent;
  };
  using phase = ts::kkt_emulator::marking_check::phase;
  ASSERT_TRUE(succeeds("OpenSessionRegistrationKM", {value::text("1")}));
  for (const turned_down& c : rows) {
    SCOPED_TRACE(c.guid);
    const outcome result = check_code(c.guid, 1, c.online, c.code);
    ASSERT_EQ(result.result.describe(), "bool true");
    ASSERT_EQ(result.params[2].describe(), c.online ? "i4 0" : "i4 2") << "the check is finished";
    // Makes sure that there is a finished check to turn down; a check still running would make the
    // later result say nothing about this case.
    ASSERT_EQ(device().marking.at, phase::ready);

    clear_frames_when_quiet();
    EXPECT_EQ(call("ConfirmKM", {value::text("1"), value::text(c.guid), value::i4(1)}).result.describe(), "bool true");
    EXPECT_EQ(sent_commands(), std::vector<std::string>{"55 44"}) << "cancelled, not declined";
    EXPECT_FALSE(ts::test::contains(log(), "confirmKM error cancelMarkingCodeValidation()"));
    const auto state = device();
    EXPECT_EQ(state.marking.at, phase::none);
    EXPECT_TRUE(state.marking.accepted.empty());
    // The driver finds no check to report on either.
    EXPECT_EQ(call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()}).result.describe(),
              "bool false");
  }

  const std::string next =
      "010460406000604821CDEFGHIJKLMNO\x1d"
      "2403004002910161218";
  // Checked with the planned status 3, where the codes turned down had 1. The status read back at
  // the end therefore shows that nothing of the earlier checks was carried over.
  const outcome result = check_code("g-9", 3, false, next);
  ASSERT_EQ(result.result.describe(), "bool true");
  EXPECT_NE(result.params[1].utf8().find("<ProcessingKMResult GUID=\"g-9\""), std::string::npos);
  ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-9"), value::i4(0)}).result.describe(), "bool true");
  const auto state = device();
  // The list holds just this code, so neither of the two that were turned down was accepted later
  // on.
  EXPECT_EQ(state.marking.accepted_codes(), std::vector<std::string>{next});
  EXPECT_EQ(state.marking.status, 3) << "the next check's own planned status";
  EXPECT_TRUE(succeeds("CloseSessionRegistrationKM", {value::text("1")}));
}

// 1C sells a marked item whose code the register's FN did not accept: a code turned down with
// ConfirmKM 1 (the register cancels its finished check) and a code never checked are refused by
// the FN, ProcessCheck answers false and GetLastError gives the FN's error, the FN signs
// nothing; the next receipt, of a code confirmed with ConfirmKM 0, is fiscalised with the code.
TEST_F(addin_register_operations, a_code_turned_down_or_never_checked_is_refused_and_the_next_receipt_goes_through) {
  ASSERT_EQ(call("OpenShift", {value::text("1"), value::text(cashier), value::empty()}).result.describe(), "bool true");
  // Checks the code offline with a waiting request, as 1C does, and answers the check with
  // ConfirmKM of the type.
  const auto check_and_confirm = [this](const std::string& guid, const std::string& code, int confirmation) {
    // Unlike the fixture's check_code this also answers the check, with a confirmation type chosen
    // by the caller: 0 accepts the code, 1 turns it down. Being a lambda without a return value,
    // it can use ASSERT.
    const std::string request = R"(<?xml version="1.0" encoding="UTF-8"?><RequestKM GUID=")" + guid +
                                R"(" WaitForResult="true" MarkingCode=")" + b64(code) +
                                R"(" PlannedStatus="1" Quantity="1" MeasureOfQuantity="0" NotSendToServer="true"/>)";
    ASSERT_EQ(call("RequestKM", {value::text("1"), value::text(request), value::empty()}).result.describe(),
              "bool true");
    ASSERT_EQ(call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()}).result.describe(),
              "bool true");
    ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text(guid), value::i4(confirmation)}).result.describe(),
              "bool true");
  };

  const std::string turned_down = "010460406000605521TURNEDDOWNCD1";
  const std::string confirmed =
      "010460406000606221CONFIRMEDCOD2\x1d"
      "2403004002910161218";
  // An ASSERT that fails in the lambda returns from the lambda only. This wrapper passes the
  // failure on, so that the test stops instead of selling a code whose check did not go as
  // planned.
  ASSERT_NO_FATAL_FAILURE(check_and_confirm("g-1", turned_down, 1));
  const std::uint32_t documents = emulator.device("1").fn.last_number();
  // The second code is built as a string explicitly, because all elements of such a list must have
  // one type. The two codes reach the same refusal by different ways: one was checked and turned
  // down, the other was not checked at all.
  for (const std::string& code : {turned_down, std::string("010460406000607921NEVERCHECKED3")}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(sell_marked(code).result.describe(), "bool false");
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_MARK_NOT_CHECKED));
    EXPECT_EQ(error.params[0].utf8(), "КМ не проверен в ФН");
    const ts::kkt_emulator::device_state state = emulator.device("1");
    EXPECT_EQ(state.fn.last_number(), documents) << "the FN signed nothing";
    // The receipt itself is open after the refusal, but the position with the unaccepted code must
    // not be in it.
    EXPECT_TRUE(state.receipt.positions.empty());
  }

  ASSERT_NO_FATAL_FAILURE(check_and_confirm("g-2", confirmed, 0));
  ASSERT_EQ(sell_marked(confirmed).result.describe(), "bool true") << "the receipt left open is cancelled first";
  const ts::kkt_emulator::device_state state = emulator.device("1");
  ASSERT_EQ(state.fn.last_number(), documents + 1);
  const ts::kkt_emulator::tlv* position = state.fn.last()->tag(1059);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(position->child(2000), nullptr);
  EXPECT_EQ(std::string(position->child(2000)->value.begin(), position->child(2000)->value.end()), confirmed);
  // Two refused sales left two receipts open. The second sale cancelled the first one's receipt,
  // and the successful sale cancelled the second's, which makes 2.
  EXPECT_EQ(state.counters.cancelled_count, 2u) << "each receipt a refusal left open";
}

// A cashier the register refuses (one character past tag 1021's 64) refuses the document in
// every method that logs a cashier in, with the login's error, before the document is opened:
// the register would otherwise make it without any cashier.
TEST_F(addin_register_operations, a_cashier_the_register_refuses_refuses_the_document_before_it_opens) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  const std::string name = "Константинопольский-Задунайский Александр Вениаминович, ст. кассир";
  // Kept as a piece of attributes so that the InputParameters document and the receipt carry
  // exactly the same cashier, and the refusal has the same cause for every method in the table.
  const std::string refused_cashier = R"(CashierName=")" + name + R"(" CashierINN="500100732259")";
  const std::string input = "<InputParameters><Parameters " + refused_cashier + "/></InputParameters>";
  // One document for two methods: it has a position and a payment for ProcessCheck and a
  // CorrectionData for ProcessCorrectionCheck. Cash of 50 for 45.50 is more than the price.
  const std::string receipt = "<CheckPackage><Parameters " + refused_cashier +
                              R"( OperationType="1"><CorrectionData Date="2026-03-01" Number="7"/></Parameters>)"
                              R"(<Positions><FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="45.50" )"
                              R"(AmountWithDiscount="45.50" VATRate="20"/></Positions>)"
                              R"(<Payments Cash="50"/></CheckPackage>)";
  struct method_case {
    const char* method;
    std::vector<value> args;
    const char* line;
  };
  // ProcessCheck and ProcessCorrectionCheck log the same line. CloseShift stands last; like the
  // others it is to be refused, and each case ends by checking that the shift is still open.
  const method_case cases[] = {
      {"ProcessCheck",
       {value::text("1"), value::boolean(false), value::text(receipt), value::empty()},
       "processCheck error operatorLogin()"},
      {"ProcessCorrectionCheck",
       {value::text("1"), value::text(receipt), value::empty()},
       "processCheck error operatorLogin()"},
      {"ReportCurrentStatusOfSettlements",
       {value::text("1"), value::text(input), value::empty()},
       "reportCurrentStatusOfSettlements error operatorLogin()"},
      {"CashInOutcome", {value::text("1"), value::text(input), value::i4(100)}, "cashInOutcome error operatorLogin()"},
      {"CloseShift", {value::text("1"), value::text(input), value::empty()}, "closeShift error method operatorLogin()"},
  };
  for (const method_case& c : cases) {
    SCOPED_TRACE(c.method);
    // Moved forward for each case. The first two cases expect the same text, and without this the
    // line logged by the first would satisfy the second as well.
    log_start = ts::test::log_size();
    // A complete state from before the call, against which the documents, cancellations, tape and
    // cash are compared. The comparison is relative, so the cases do not depend on each other or
    // on their order.
    const auto before = device();
    EXPECT_EQ(call(c.method, c.args).result.describe(), "bool false");
    EXPECT_TRUE(ts::test::contains(log(), c.line));
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_INCORRECT_DATA)) << error.params[0].utf8();
    const auto after = device();
    EXPECT_EQ(after.fn.last_number(), before.fn.last_number()) << "the FN signed nothing";
    EXPECT_FALSE(after.receipt.open);
    // The count of cancellations closes a gap that the check for an open receipt leaves: a receipt
    // opened and cancelled within the same call would not be open afterwards, but would be counted
    // here.
    EXPECT_EQ(after.counters.cancelled_count, before.counters.cancelled_count) << "no receipt was opened";
    EXPECT_EQ(after.tape.lines().size(), before.tape.lines().size()) << "nothing was printed";
    EXPECT_EQ(after.counters.cash, before.counters.cash);
    EXPECT_TRUE(after.shift.open);
  }
}

// An electronic receipt with neither CustomerEmail nor CustomerPhone would reach nobody: it is
// refused with the add-in's own error, and nothing is sent. One with the buyer's e-mail is
// fiscalised with it and prints nothing, not even its text lines and barcodes.
TEST_F(addin_register_operations, an_electronic_receipt_needs_the_buyers_contact_and_prints_nothing) {
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Contains a text line and a barcode on purpose. A printed receipt would put both on the tape,
  // so an unchanged tape proves that the electronic one suppresses them too.
  const auto receipt = [](const std::string& contact) {
    return R"(<CheckPackage><Parameters OperationType="1" )" + contact +
           R"(/><Positions><TextString Text="Спасибо за покупку"/>)"
           R"(<FiscalString Name="Хлеб" Quantity="1" PriceWithDiscount="45.50" AmountWithDiscount="45.50" )"
           R"(VATRate="20"/><Barcode Type="EAN13" ValueBase64=")" +
           b64("4601234567893") + R"("/></Positions><Payments ElectronicPayment="45.50"/></CheckPackage>)";
  };
  // The contact is tried both as absent attributes and as attributes with empty values; the two
  // have to be refused alike, with the same text.
  for (const char* contact : {"", R"(CustomerEmail="" CustomerPhone="")"}) {
    SCOPED_TRACE(contact);
    clear_frames_when_quiet();
    const std::uint32_t documents = device().fn.last_number();
    EXPECT_EQ(
        call("ProcessCheck", {value::text("1"), value::boolean(true), value::text(receipt(contact)), value::empty()})
            .result.describe(),
        "bool false");
    const outcome error = call("GetLastError", {value::empty()});
    EXPECT_EQ(error.result.describe(), "i4 " + std::to_string(LIBKVIT_ERROR_NO_REQUIRED_PARAM));
    EXPECT_EQ(error.params[0].utf8(), "CustomerEmail или CustomerPhone не указан: электронный чек некуда отправить");
    EXPECT_TRUE(emulator.frames().empty()) << "nothing is sent";
    EXPECT_EQ(device().fn.last_number(), documents);
  }

  // The e-mail and the phone are tried one at a time, as either alone is enough. The loop variable
  // is a string made from each literal, which allows the search in it below.
  for (const std::string contact : {R"(CustomerEmail="buyer@example.com")", R"(CustomerPhone="+79990001122")"}) {
    SCOPED_TRACE(contact);
    const auto before = device();
    ASSERT_TRUE(succeeds("ProcessCheck",
                         {value::text("1"), value::boolean(true), value::text(receipt(contact)), value::empty()}));
    const auto after = device();
    ASSERT_EQ(after.fn.last_number(), before.fn.last_number() + 1);
    const tlv* buyer = after.fn.last()->tag(1008);
    ASSERT_NE(buyer, nullptr);
    // Both kinds of contact end up in tag 1008. The whole attribute is searched for the FN's text,
    // so one check serves for the e-mail and the phone.
    EXPECT_NE(contact.find(buyer->text()), std::string::npos) << buyer->text();
    EXPECT_EQ(after.tape.lines().size(), before.tape.lines().size())
        << ts::kkt_emulator::paper_tape::joined(after.tape.lines());
  }
}

// 1C's equipment library may wrap the request: <RequestKM><RequestKM GUID="…" …/></RequestKM>.
// The add-in reads the child then, as in the root form, and the register checks the code.
TEST_F(addin_register_operations, a_marking_request_in_the_wrapper_form_reaches_the_register) {
  const std::string code =
      "010460406000608621WRAPPEDCODE01\x1d"
      "2403004002910161218";
  // The same attributes go into both forms, so the two runs differ in the shape of the document
  // alone. The status 3 and the full code are compared in the register afterwards, which shows
  // that the inner element was really read.
  const std::string attributes =
      R"(GUID="g-w" WaitForResult="true" MarkingCode=")" + b64(code) + R"(" PlannedStatus="3" NotSendToServer="true")";
  const std::string forms[] = {
      R"(<?xml version="1.0" encoding="UTF-8"?><RequestKM><RequestKM )" + attributes + "/></RequestKM>",
      "<RequestKM " + attributes + "/>",
  };
  // The state is read between the request and its result, to see what the register was given. The
  // check is turned down at the end of each round with confirmation type 1, so that the second
  // form starts with no check pending.
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    const outcome requested = call("RequestKM", {value::text("1"), value::text(form), value::empty()});
    ASSERT_EQ(requested.result.describe(), "bool true");
    const auto state = device();
    EXPECT_EQ(state.marking.code, code);
    EXPECT_EQ(state.marking.status, 3);
    const outcome result = call("GetProcessingKMResult", {value::text("1"), value::empty(), value::empty()});
    ASSERT_EQ(result.result.describe(), "bool true");
    EXPECT_NE(result.params[1].utf8().find("<ProcessingKMResult GUID=\"g-w\""), std::string::npos);
    ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-w"), value::i4(1)}).result.describe(), "bool true");
  }
}

// A check begun and never confirmed (1C requested a code and went on), or one whose
// confirmation's answer the link lost: the next session opens all the same, with or without 1C's
// Close and Open between, and the next code checked is sold once.
TEST_F(addin_register_operations, a_marking_session_opens_after_a_check_that_was_never_confirmed) {
  struct course {
    const char* what;
    bool lost_confirmation;
    bool reopened;
  };
  const course courses[] = {
      {"a code requested and never confirmed", false, false},
      {"a code requested and never confirmed, then Close and Open", false, true},
      {"the confirmation's answer lost, then Close and Open", true, true},
  };
  // Needed again because Close is followed by a new Open, and the settings are set anew before it.
  // The port is the one the running emulator already has, so the add-in comes back to the same
  // register with the state the first part left in it.
  const std::vector<std::pair<const char*, value>> settings{{"Model", value::i4(500)},
                                                            {"Port", value::i4(2)},
                                                            {"IPAddress", value::text("127.0.0.1")},
                                                            {"IPPort", value::i4(emulator.port())}};
  ASSERT_TRUE(succeeds("OpenShift", {value::text("1"), value::text(cashier), value::empty()}));
  // Makes the codes of each course different: for n = 0 the first code contains 6010 and ends its
  // first part in UNCONFIRMED0, the next one 6110 and SOLDONCEONLY0. A code accepted in an earlier
  // course can thus not help a later one.
  int n = 0;
  for (const course& c : courses) {
    SCOPED_TRACE(c.what);
    const std::string first = "01046040600060" + std::to_string(10 + n) + "21UNCONFIRMED" + std::to_string(n) +
                              "\x1d"
                              "2403004002910161218";
    const std::string next = "01046040600061" + std::to_string(10 + n) + "21SOLDONCEONLY" + std::to_string(n) +
                             "\x1d"
                             "2403004002910161218";
    ++n;
    ASSERT_TRUE(succeeds("OpenSessionRegistrationKM", {value::text("1")}));
    const outcome checked = check_code("g-a", 1, false, first);
    ASSERT_EQ(checked.result.describe(), "bool true");
    // The rule lets the register carry out the command and then loses its answer, once. The add-in
    // reports a failure while the register has accepted the code, and the two sides disagree when
    // the session is opened again.
    if (c.lost_confirmation) {
      ts::kkt_emulator::fault_rule drop;
      drop.kind = ts::kkt_emulator::fault::command_drop_after;
      drop.command = {0xA4, 0xB2};
      drop.count = 1;
      emulator.faults().add(drop);
      EXPECT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-a"), value::i4(0)}).result.describe(),
                "bool false");
      EXPECT_EQ(device().marking.accepted_codes(), std::vector<std::string>{first}) << "the register accepted it";
    }
    if (c.reopened) {
      // The result is not checked: after a lost answer the state of the connection is not what
      // this test is about. Setting the parameters and opening again, on the other hand, must
      // succeed and give the same device id.
      call("Close", {value::text("1")});
      for (auto [name, v] : settings)
        ASSERT_EQ(call("SetParameter", {value::text(name), v}).result.describe(), "bool true");
      const outcome opened = call("Open", {value::empty()});
      ASSERT_EQ(opened.result.describe(), "bool true");
      ASSERT_EQ(opened.params[0].utf8(), "1");
    }
    // Moved forward so that the search for the cancellation error covers this opening of the
    // session and not what the course did before it.
    log_start = ts::test::log_size();
    EXPECT_TRUE(succeeds("OpenSessionRegistrationKM", {value::text("1")}));
    EXPECT_FALSE(ts::test::contains(log(), "openSessionRegistrationKM error cancelMarkingCodeValidation()"));
    // Opening the session has to clear the check left behind; a check still standing here would
    // get in the way of the next code.
    EXPECT_EQ(device().marking.at, ts::kkt_emulator::marking_check::phase::none);

    const outcome result = check_code("g-b", 1, false, next);
    ASSERT_EQ(result.result.describe(), "bool true");
    ASSERT_EQ(call("ConfirmKM", {value::text("1"), value::text("g-b"), value::i4(0)}).result.describe(), "bool true");
    // Read after the check and before the sale. One more document afterwards means that the sale
    // was signed, and signed a single time, even after a reconnection.
    const std::uint32_t documents = device().fn.last_number();
    ASSERT_EQ(sell_marked(next).result.describe(), "bool true");
    const auto state = device();
    ASSERT_EQ(state.fn.last_number(), documents + 1) << "the sale is in the FN once";
    const tlv* position = state.fn.last()->tag(1059);
    ASSERT_NE(position, nullptr);
    ASSERT_NE(position->child(2000), nullptr);
    EXPECT_EQ(std::string(position->child(2000)->value.begin(), position->child(2000)->value.end()), next);
    EXPECT_TRUE(succeeds("CloseSessionRegistrationKM", {value::text("1")}));
  }
}

}  // namespace
