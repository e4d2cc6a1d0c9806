// The register's side of its FN's exchange, record by record, without a link: what it sends for
// each record of the driver, what it takes as delivered and what it counts as stray; and when it
// sends its FN's own documents to the OFD its settings name.
#include "kkt_emulator/commands/exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "emulator_client.h"
#include "fake_servers/container.h"
#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/frame_log.h"

namespace {

using namespace std::chrono_literals;
using ts::kkt_emulator::bytes;
using ts::kkt_emulator::exchange_state;
using ts::kkt_emulator::fault_plan;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;

// Takes the oldest record waiting for the driver as hex text. The word "none" stands for an empty
// queue, so a test can compare a missing record like any other value.
std::string next_record(exchange_state& x) {
  if (x.records.empty()) return "none";
  const bytes r = x.records.front();
  x.records.pop_front();
  return to_hex(r);
}

// The host has to be a literal loopback address: the name "localhost" is refused as well, and a
// refusal leaves no server entry behind.
TEST(emulator_exchange, the_register_names_only_the_loopback_host) {
  exchange_state x;
  EXPECT_FALSE(ts::kkt_emulator::set_exchange_server(x, 1, "192.168.1.10", 7777));
  EXPECT_FALSE(ts::kkt_emulator::set_exchange_server(x, 1, "localhost", 7777));
  EXPECT_TRUE(x.servers.empty());
  EXPECT_TRUE(x.servers.empty());
  EXPECT_TRUE(ts::kkt_emulator::set_exchange_server(x, 2, "127.0.0.2", 0x1235)) << "any address of this machine";
  EXPECT_TRUE(ts::kkt_emulator::set_exchange_server(x, 1, "127.0.0.1", 0x1234));
  // queue_container() returns the number of the request, and 0 when it did not take the container;
  // the bool check reads that 0 as false.
  EXPECT_FALSE(ts::kkt_emulator::queue_container(x, 7, {1}));  // the remote relay has no outbox
}

// A container of the notice or key channel whose exchange failed waits its pause while the other
// channels' containers go, and then goes again; the numbers of the requests tell each apart.
TEST(emulator_exchange, a_failed_container_waits_its_pause_without_holding_the_other_channels) {
  exchange_state x;
  fault_plan faults;
  // Short enough to sleep through at the end of the test, yet long enough that the steps before
  // the sleep should run within it.
  x.retry_pause = 200ms;
  for (std::uint8_t channel : {2, 3, 5}) ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, channel, "127.0.0.1", 7));
  const std::uint64_t notice = ts::kkt_emulator::queue_container(x, 2, {0x21});
  const std::uint64_t key = ts::kkt_emulator::queue_container(x, 3, {0x31});
  const std::uint64_t check = ts::kkt_emulator::queue_container(x, 5, {0x51});
  // The numbers must differ, as the checks below tell by them which container is on its way; 0
  // would mean that one was not queued.
  ASSERT_TRUE(notice != key && key != check && notice != 0);
  // This record enables the channel and starts the first exchange in the same step, without a call
  // to begin_exchange().
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 05"), faults);
  ASSERT_TRUE(x.current.has_value());
  EXPECT_EQ(x.current->request, notice);
  // The failure names its channel in the third byte. Handling it closes the current exchange and
  // opens the next one that may go, so x.current already holds the key's request afterwards.
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 04 02 00 01"), faults);
  ASSERT_TRUE(x.current.has_value()) << "the next channel's container goes at once";
  EXPECT_EQ(x.current->request, key);
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 04 03 00 01"), faults);
  ASSERT_TRUE(x.current.has_value());
  EXPECT_EQ(x.current->request, check) << "the check goes, not the failed notice again";
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 04 05 00 01"), faults);
  EXPECT_FALSE(x.current.has_value()) << "both failed containers wait their pause";
  // The three channels differ after a failure: notice and key stay in their outboxes for another
  // try, the check is dropped.
  EXPECT_TRUE(x.outbox[5].empty()) << "a check's request goes once";
  EXPECT_EQ(x.outbox[2].size(), 1u);
  EXPECT_EQ(x.outbox[3].size(), 1u);
  ASSERT_EQ(x.outcomes.size(), 3u);
  EXPECT_EQ(x.outcomes[2].request, check);
  EXPECT_EQ(x.marking_errors.network, 2) << "the marking system's last exchange failed";
  // A record about reaching a server adds an outcome while no exchange is open, and leaves the
  // marking error as it was.
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 00 02 01"), faults);
  EXPECT_EQ(x.outcomes.back().result, "reached");
  EXPECT_EQ(x.marking_errors.network, 2) << "a server reached is no exchange";

  // Both remaining containers are still in their pause, so there is nothing to start although no
  // exchange is open.
  EXPECT_FALSE(ts::kkt_emulator::begin_exchange(x, faults));
  // Longer than the 200 ms pause, which began at the failures, so both containers are free again
  // and the notice, on the lower channel, comes first.
  std::this_thread::sleep_for(250ms);
  ASSERT_TRUE(ts::kkt_emulator::begin_exchange(x, faults));
  EXPECT_EQ(x.current->request, notice) << "after its pause the notice goes again";
}

// One complete delivery on channel 1. The driver enables the channel, the register offers its
// container, the driver fetches it block by block and announces the answer, and the register
// fetches that in turn. Only a whole and fitting answer empties the outbox and counts a ticket.
TEST(emulator_exchange, an_exchange_record_by_record) {
  exchange_state x;
  fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 1, "127.0.0.1", 0x1234));
  ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 1, ts::fake_servers::pattern_body(70), 5));  // 100 bytes
  // Copied now, because the outbox entry is gone once the container is delivered.
  const bytes container = x.outbox[1].front().container;
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 05"), faults);
  EXPECT_TRUE(x.enabled);
  // After the channel come 02 for the two blocks to fetch, the port 0x1234 with its low byte first
  // as 34 12, and the host as ASCII text.
  EXPECT_EQ(next_record(x), "db 01 01 02 34 12 31 32 37 2e 30 2e 30 2e 31");
  EXPECT_FALSE(ts::kkt_emulator::begin_exchange(x, faults)) << "one exchange at a time";

  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 02 01 00"), faults);
  // A block carries at most 62 bytes of the container here: block 0 holds bytes 0 to 61 and block
  // 1 the other 38 of the 100.
  EXPECT_EQ(next_record(x), "db 03 01 00 " + to_hex(bytes(container.begin(), container.begin() + 62)));
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 02 01 01"), faults);
  EXPECT_EQ(next_record(x), "db 03 01 01 " + to_hex(bytes(container.begin() + 62, container.end())));

  const bytes answer = ts::fake_servers::make_container(ts::fake_servers::container_kind::ofd, x.fn_number, {9, 8, 7});
  // A block is taken only after db 01 has announced the answer. Earlier it is put among the stray
  // records and the exchange goes on undisturbed, as the next steps show.
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 03 01 00 00"), faults);  // before the answer is announced
  EXPECT_EQ(x.stray_records.size(), 1u);
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 01 01 01"), faults);
  // The announcement names one block, and the register asks for it by its index 0.
  EXPECT_EQ(next_record(x), "db 02 01 00");
  bytes block = hex_bytes("db 03 01 00");
  block.insert(block.end(), answer.begin(), answer.end());
  ts::kkt_emulator::on_driver_record(x, block, faults);
  ASSERT_EQ(x.outcomes.size(), 1u);
  EXPECT_EQ(x.outcomes[0].result, "delivered");
  // The outcome holds the body alone, with the container around it removed.
  EXPECT_EQ(x.outcomes[0].answer_body, (bytes{9, 8, 7}));
  // The 5 given to queue_container() is the document's number, and the ticket is counted under it.
  EXPECT_EQ(x.tickets.at(5), 1);
  EXPECT_TRUE(x.outbox[1].empty());
  EXPECT_FALSE(x.current.has_value());
  EXPECT_EQ(next_record(x), "none");
}

// The answer is complete and its container well formed, but made for another FN number. The
// exchange ends with an outcome, while the document keeps its place in the outbox and gets no
// ticket.
TEST(emulator_exchange, an_answer_of_another_fn_is_not_delivered) {
  exchange_state x;
  fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 3, {1}, 9));
  ASSERT_TRUE(ts::kkt_emulator::begin_exchange(x, faults));
  // Drops the opening record, which this test does not look at.
  x.records.clear();
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 02 03 00"), faults);
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 01 03 01"), faults);
  bytes block = hex_bytes("db 03 03 00");
  const bytes answer =
      ts::fake_servers::make_container(ts::fake_servers::container_kind::okp, std::string(16, '1'), {});
  block.insert(block.end(), answer.begin(), answer.end());
  ts::kkt_emulator::on_driver_record(x, block, faults);
  ASSERT_EQ(x.outcomes.size(), 1u);
  EXPECT_EQ(x.outcomes[0].result, "bad answer: wrong FN number");
  EXPECT_EQ(x.outbox[3].size(), 1u) << "the document waits for the next exchange";
  EXPECT_TRUE(x.tickets.empty());
}

// A register whose settings name the fake OFD on this machine (273, 274) and the exchange through
// the driver (276 = 5), the driver relaying, and two documents its FN signed.
class emulator_documents : public ::testing::Test {
 public:  // the cases' tables end an exchange through the fixture
  void SetUp() override {
    ASSERT_TRUE(ts::kkt_emulator::name_ofd(m, 5, "127.0.0.1", 0x1234));
    // Set directly in place of the driver's db 05 record, so that no exchange starts while the
    // fixture is still being set up.
    m.exchange.enabled = true;
    // The number is kept because the tests look for this document as the oldest without a ticket;
    // the receipt signed next gets first + 1.
    first = ts::kkt_emulator::sign_document(m, 2, {ts::kkt_emulator::number_tlv(1038, 1)}, {"ОТКРЫТИЕ СМЕНЫ"}).number;
    ts::kkt_emulator::sign_document(m, 3, {ts::kkt_emulator::text_tlv(1030, "Хлеб")}, {"КАССОВЫЙ ЧЕК"});
  }
  std::string next_record() {
    if (m.exchange.records.empty()) return "none";
    const bytes r = m.exchange.records.front();
    m.exchange.records.pop_front();
    return to_hex(r);
  }
  // Carries the open exchange to its end as the driver would, with the OFD's answer of this body;
  // the container the register sent.
  bytes answer_with(const bytes& answer_body) {
    bytes container;
    // Read before the first record is sent, as handling the records may change or close the
    // current exchange.
    const std::size_t blocks = m.exchange.current->blocks.size();
    m.exchange.records.clear();
    for (std::size_t i = 0; i < blocks; ++i) {
      ts::kkt_emulator::on_driver_record(m.exchange, {0xDB, 0x02, 0x01, static_cast<std::uint8_t>(i)}, faults);
      // The newest record is the answer to the request just made.
      const bytes block = m.exchange.records.back();
      // The first four bytes are the record's own head: DB, 03, the channel and the block's index.
      container.insert(container.end(), block.begin() + 4, block.end());
    }
    const bytes answer =
        ts::fake_servers::make_container(ts::fake_servers::container_kind::ofd, m.exchange.fn_number, answer_body);
    ts::kkt_emulator::on_driver_record(m.exchange, {0xDB, 0x01, 0x01, 0x01}, faults);
    bytes block{0xDB, 0x03, 0x01, 0x00};
    block.insert(block.end(), answer.begin(), answer.end());
    ts::kkt_emulator::on_driver_record(m.exchange, block, faults);
    // Leaves the queue empty, so that next_record() afterwards starts with what the next exchange
    // sends.
    m.exchange.records.clear();
    return container;
  }

  register_model m;
  fault_plan faults;
  std::uint32_t first = 0;
};

// Each row takes away one condition and must stop the offer; the unchanged model then makes it,
// which shows that the rows failed for their own reason. The document is then delivered, and the
// second follows.
TEST_F(emulator_documents,
       the_first_document_without_a_ticket_goes_only_when_the_register_exchanges_through_the_driver) {
  struct row {
    const char* what;
    std::function<void(register_model&)> change;
  };
  const std::vector<row> rows = {
      {"the driver does not relay", [](register_model& r) { r.exchange.enabled = false; }},
      {"the register exchanges by itself", [](register_model& r) { ts::kkt_emulator::name_ofd(r, 2, "127.0.0.1", 1); }},
      {"the OFD is not on this machine",
       [](register_model& r) { ts::kkt_emulator::name_ofd(r, 5, "10.0.0.7", 0x1234); }},
      {"the OFD of the first settings, 0.0.0.0", [](register_model& r) { r.settings.seed(5); }},
      {"the settings not read yet", [](register_model& r) { r.settings.reset(); }},
      {"a failed one waits its pause",
       [](register_model& r) { r.exchange.next_try = std::chrono::steady_clock::now() + 1h; }},
      {"every document has its ticket",
       [](register_model& r) {
         // Tickets for both documents leave nothing to send, though all the other conditions hold.
         for (const auto& d : r.fn.documents()) r.exchange.tickets[d.number] = 1;
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A copy, so the rows do not add up and m stays as SetUp left it for the part after the loop.
    register_model held = m;
    r.change(held);
    EXPECT_FALSE(ts::kkt_emulator::offer_documents(held, faults));
    // A refused offer must also leave no half-made record for the driver.
    EXPECT_TRUE(held.exchange.records.empty());
  }

  ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
  EXPECT_EQ(m.exchange.current->document, first);
  const std::string opening = next_record();
  EXPECT_EQ(opening.substr(0, 9), "db 01 01 ");
  // Characters 9 to 11 are skipped: they hold the count of blocks, which depends on the size of
  // the document's container.
  EXPECT_EQ(opening.substr(12), "34 12 31 32 37 2e 30 2e 30 2e 31") << "the port and host of 274 and 273";
  EXPECT_FALSE(ts::kkt_emulator::offer_documents(m, faults)) << "one exchange at a time";

  // Carries the exchange to its end with a ticket for this very document and FN number, and keeps
  // what the register sent for the checks below.
  const bytes container = answer_with(ts::fake_servers::make_ticket(first, m.exchange.fn_number, 1));
  bytes body;
  // The container has to be whole before its body is read; body is filled by this call.
  ASSERT_EQ(
      ts::fake_servers::check_container(container, ts::fake_servers::container_kind::ofd, m.exchange.fn_number, &body),
      ts::fake_servers::container_check::complete);
  const auto sent = ts::fake_servers::read_document_message(body);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->number, first);
  EXPECT_EQ(sent->form, 2);
  EXPECT_NE(to_hex(body).find(to_hex(ts::kkt_emulator::tlv_bytes(ts::kkt_emulator::number_tlv(1038, 1)))),
            std::string::npos)
      << "the document's own tags travel with it";
  EXPECT_EQ(m.exchange.outcomes.back().result, "delivered");
  // Two documents were signed and one has its ticket now.
  EXPECT_EQ(ts::kkt_emulator::unsent_of(m).count, 1u);
  // Success sets no pause, unlike the failures in the next test.
  ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults)) << "the next one follows at once";
  EXPECT_EQ(m.exchange.current->document, first + 1);
}

// Ends the same document's exchange in several ways and looks at two things after each: whether a
// ticket was counted and whether the register holds back before the next try.
TEST_F(emulator_documents, only_the_ofds_ticket_for_the_document_delivers_it_and_a_failure_waits_its_pause) {
  // Far longer than the test runs, so a pause can end only where next_try is reset by hand. An
  // offer that succeeds without such a reset proves that no pause was set.
  m.exchange.retry_pause = 1h;
  struct row {
    const char* what;
    // Brings the open exchange to its end; it gets the fixture so that it can use answer_with()
    // and the model.
    std::function<void(emulator_documents&)> end;
    const char* result;
  };
  const std::vector<row> rows = {
      {"an answer that is no ticket",
       [](emulator_documents& t) {
         t.answer_with({1, 2, 3});
       },
       "bad answer: no ticket for document 1"},
      {"the ticket of another document",
       [](emulator_documents& t) { t.answer_with(ts::fake_servers::make_ticket(2, t.m.exchange.fn_number, 1)); },
       "bad answer: no ticket for document 1"},
      {"the ticket of another FN",
       [](emulator_documents& t) { t.answer_with(ts::fake_servers::make_ticket(1, std::string(16, '7'), 1)); },
       "bad answer: no ticket for document 1"},
      {"the relay's failure",
       [](emulator_documents& t) {
         ts::kkt_emulator::on_driver_record(t.m.exchange, hex_bytes("db 04 01 00 01"), t.faults);
       },
       "failed"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Ends the pause the row before it left; without this the next offer would be refused.
    m.exchange.next_try = {};
    ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
    r.end(*this);
    EXPECT_EQ(m.exchange.outcomes.back().result, r.result);
    // No ticket means the document is still the first to go, so each row works on document 1
    // again.
    EXPECT_EQ(m.exchange.tickets.count(first), 0u);
    EXPECT_FALSE(ts::kkt_emulator::offer_documents(m, faults)) << "not before the pause";
  }
  // A driver that leaves the exchange unanswered for the register's time-out: the register gives
  // it up, and offers the document again after its pause; a record of the driver in that time
  // keeps it.
  m.exchange.next_try = {};
  m.exchange.answer_wait = 10s;
  ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
  m.exchange.records.clear();
  // Puts the last sign of the driver beyond the 10 s limit without waiting for it. The record in
  // the next line renews that time, so the exchange is not given up.
  m.exchange.last_heard = std::chrono::steady_clock::now() - 11s;
  ts::kkt_emulator::on_driver_record(m.exchange, hex_bytes("db 02 01 00"), faults);
  EXPECT_FALSE(ts::kkt_emulator::give_up_unanswered(m.exchange, faults));
  // The stored blocks are bare container bytes; the four bytes of the record's head are put before
  // them on sending.
  EXPECT_EQ(next_record(), "db 03 01 00 " + to_hex(m.exchange.current->blocks[0]));
  // Exactly the limit: a silence as long as answer_wait is already enough to give up.
  m.exchange.last_heard = std::chrono::steady_clock::now() - 10s;
  EXPECT_TRUE(ts::kkt_emulator::give_up_unanswered(m.exchange, faults));
  EXPECT_EQ(m.exchange.outcomes.back().result, "given up: no answer from the driver");
  EXPECT_FALSE(m.exchange.current.has_value());
  EXPECT_FALSE(ts::kkt_emulator::offer_documents(m, faults)) << "not before the pause";
  m.exchange.next_try = {};
  ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
  EXPECT_EQ(m.exchange.current->document, first);
  // Closes the exchange just opened, so that the next part starts with none.
  ts::kkt_emulator::abandon_exchange(m.exchange, "the test moves on");

  // A link that drops, or a driver that resets its tasks, gives the document up without a pause.
  m.exchange.next_try = {};
  ASSERT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
  ts::kkt_emulator::abandon_exchange(m.exchange, "the driver reset its tasks");
  // next_try is not reset between the two calls: with a pause of an hour set, this offer would be
  // refused.
  EXPECT_TRUE(ts::kkt_emulator::offer_documents(m, faults));
  EXPECT_EQ(m.exchange.current->document, first);
}

}  // namespace
