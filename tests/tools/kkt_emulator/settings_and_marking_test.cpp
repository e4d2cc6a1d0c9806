// The register's settings cells and its marking-code check, command by command without a link:
// what each cell takes and answers, and the check's states.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "emulator_client.h"
#include "kkt_emulator/command_table.h"
#include "kkt_emulator/commands/exchange.h"
#include "kkt_emulator/frame_log.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::command_table;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;

TEST(emulator_settings, each_cell_takes_what_fits_its_form_and_answers_it) {
  struct row {
    const char* write;  // 50 and the address, then the value
    const char* answer;
    const char* read;  // 46 and the address
    const char* read_answer;
  };
  const row rows[] = {
      {"50 02 00 01 1E 07", "00 00", "46 02 00 01 1E", "00 00 07"},                    // a BCD byte
      {"50 02 00 01 1E 07 08", "55 F2", "46 02 00 01 1E", "00 00 07"},                 // too wide
      {"50 13 00 01 02 1F 90", "00 00", "46 13 00 01 02", "00 00 1F 90"},              // a big-endian word
      {"50 13 00 01 02 1F", "55 F2", "46 13 00 01 02", "00 00 1F 90"},                 // too short
      {"50 02 00 01 58 0A 00 00 07", "00 00", "46 02 00 01 58", "00 00 0A 00 00 07"},  // an address
      {"50 06 00 01 01 0A 02 01 2C", "00 00", "46 06 00 01 01", "00 00 FD 02 01 2C"},  // a picture line
      {"50 06 00 02 01 80 09 A0", "00 00", "46 06 00 02 01", "00 00 00 FE 80"},        // А, tab, а in the other page
      {"50 03 00 01 02", "00 00", "46 03 00 01 02", "00 00"},                          // an empty name
      {"50 02 00 01 73 00", "00 00", "46 02 00 01 73", "00 00 00 01"},                 // the cash flag, inverted
      {"50 63 00 01 01 00", "55 46", "46 63 00 01 01", "55 46"},                       // no such cell
      {"50 02 00 01 37 40", "00 00", "46 02 00 01 37", "00 00 40"},                    // the print line
  };
  command_table table;
  register_model m;
  for (const row& c : rows) {
    SCOPED_TRACE(c.write);
    EXPECT_EQ(to_hex(table.answer(m, hex_bytes(c.write))), to_hex(hex_bytes(c.answer)));
    EXPECT_EQ(to_hex(table.answer(m, hex_bytes(c.read))), to_hex(hex_bytes(c.read_answer)));
  }
  EXPECT_EQ(m.line.characters_per_line, 0x40);
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("46 02 00 01 57"))), to_hex(hex_bytes("00 00 00 00 00 00 00 00")))
      << "the hardware address is six bytes";
  bytes long_name = hex_bytes("50 03 00 01 02");
  long_name.resize(long_name.size() + 49, 0x41);
  EXPECT_EQ(to_hex(table.answer(m, long_name)), to_hex(hex_bytes("55 F2"))) << "a name of 49 characters";

  m.settings.failing_write = ts::kkt_emulator::cell_address{2, 1, 30};
  m.settings.failing_write_error = 0x46;
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("50 02 00 01 1E 09"))), to_hex(hex_bytes("55 46")));
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("50 02 00 01 1E 09"))), to_hex(hex_bytes("00 00"))) << "one write fails";

  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("71"))), to_hex(hex_bytes("00 00")));
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("46 02 00 01 1E"))), to_hex(hex_bytes("00 00 00")))
      << "back to its first value";
  EXPECT_EQ(table.answer(m, hex_bytes("46 06 00 02 01")).at(2), 0x7E) << "the second cliché line";
}

// The dump lists every setting once; armed to fail partway, the next dump answers only the
// error and the one after it lists all again.
TEST(emulator_settings, a_dump_armed_to_fail_answers_the_error_once) {
  command_table table;
  register_model m;
  const bytes full = table.answer(m, hex_bytes("12"));
  ASSERT_GE(full.size(), 2u);
  EXPECT_EQ(to_hex(bytes(full.begin(), full.begin() + 2)), to_hex(hex_bytes("00 00")));
  m.settings.failing_listing_after = 5;
  m.settings.failing_listing_error = 0x50;
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("12"))), to_hex(hex_bytes("55 50")));
  EXPECT_EQ(to_hex(table.answer(m, hex_bytes("12"))), to_hex(full));
}

TEST(emulator_marking, a_check_that_stays_offline_is_ready_and_decided_once) {
  command_table table;
  register_model m;
  const auto ask = [&](const std::string& request) { return to_hex(table.answer(m, hex_bytes(request))); };
  const auto is = [](const std::string& answer) { return to_hex(hex_bytes(answer)); };
  EXPECT_EQ(ask("55 41"), is("00 00 00 00 00 00 00")) << "no check";
  EXPECT_EQ(ask("A4 B2 01"), is("55 66"));
  // Flags 01 (the server not named: offline), no type byte, code "AB", 2003 = 1, 2102 = 0.
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 02 00 00 00 D4 07 01 00 03"));
  EXPECT_EQ(ask("A4 B2 01"), is("00 00 00"));
  EXPECT_EQ(ask("A4 B2 00"), is("55 66")) << "decided already";
  EXPECT_EQ(m.marking.accepted_codes(), std::vector<std::string>{"AB"});
  EXPECT_EQ(ask("55 44"), is("55 66")) << "nothing runs to cancel";
  EXPECT_EQ(ask("A4 B3"), is("00 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 00 00 00 00"));
  EXPECT_EQ(m.marking.accepted_codes(), std::vector<std::string>{"AB"}) << "clearing keeps what was accepted";

  // With a type byte; a weighed item must carry 1023 and 2108.
  EXPECT_EQ(ask("55 40 05 00 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 02 36 08 01 00 00"), is("55 46"));
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00"), is("55 46")) << "no processing mode";
  // No marking server named and no relay: the ping is not ready, the server not reached (402).
  EXPECT_EQ(ask("55 45"), is("00 00"));
  EXPECT_EQ(ask("55 46"), is("00 00 00 92 01 00 00 00 00"));
}

// A ready check that was neither accepted nor declined still runs: a cancel ends it, nothing is
// left to accept, and the next check starts as on a register that never checked a code.
TEST(emulator_marking, a_ready_check_is_cancelled_until_its_code_is_decided) {
  command_table table;
  register_model m;
  const auto ask = [&](const std::string& request) { return to_hex(table.answer(m, hex_bytes(request))); };
  const auto is = [](const std::string& answer) { return to_hex(hex_bytes(answer)); };
  // Code "AB", offline: ready at once.
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 02 00 00 00 D4 07 01 00 03"));
  EXPECT_EQ(ask("55 44"), is("00 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 00 00 00 00")) << "no check left";
  EXPECT_EQ(ask("A4 B2 01"), is("55 66")) << "a cancelled check has no code to accept";
  EXPECT_EQ(ask("55 44"), is("55 66")) << "cancelled once";
  EXPECT_TRUE(m.marking.accepted.empty());

  // Code "CD", declined: a decided check no longer runs.
  EXPECT_EQ(ask("55 40 01 02 43 44 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("A4 B2 00"), is("00 00 00"));
  EXPECT_EQ(ask("55 44"), is("55 66"));

  // Code "EF" after them is checked and accepted alone.
  EXPECT_EQ(ask("55 40 01 02 45 46 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("A4 B2 01"), is("00 00 00"));
  EXPECT_EQ(m.marking.accepted_codes(), std::vector<std::string>{"EF"});
}

// A register whose FN exchanges through the driver and names a marking server.
class online_marking : public ::testing::Test {
 protected:
  void SetUp() override {
    m.exchange.enabled = true;
    ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(m.exchange, 5, "127.0.0.1", 7777));
  }
  std::string ask(const std::string& request) { return to_hex(table.answer(m, hex_bytes(request))); }
  static std::string is(const std::string& answer) { return to_hex(hex_bytes(answer)); }

  command_table table;
  register_model m;
};

TEST_F(online_marking, an_online_check_is_in_progress_until_its_exchange_ends_and_may_be_cancelled) {
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  ASSERT_TRUE(m.exchange.current.has_value());
  EXPECT_EQ(m.exchange.current->channel, 5) << "the code goes to the marking server";
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 01"));
  EXPECT_EQ(ask("A4 B2 01"), is("55 66")) << "not ready yet";
  EXPECT_EQ(ask("55 44"), is("00 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 00 00 00 01"));

  // Started again, the exchange's end makes it ready; a server that failed is a time-out, and
  // the check keeps the FN's own result (03).
  m.exchange = ts::kkt_emulator::exchange_state{};
  m.exchange.enabled = true;
  ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(m.exchange, 5, "127.0.0.1", 7777));
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  // Given up with the link, its request goes again: the check waits for that exchange.
  const std::uint64_t request = m.marking.request;
  ts::kkt_emulator::abandon_exchange(m.exchange, "link dropped");
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 01"));
  ts::kkt_emulator::fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::begin_exchange(m.exchange, faults));
  EXPECT_EQ(m.exchange.current->request, request);
  ts::kkt_emulator::on_driver_record(m.exchange, hex_bytes("db 04 05 00 01"), faults);
  EXPECT_EQ(ask("55 41"), is("00 00 63 02 03 00 01 D4 07 01 00 03 3A 08 01 00 03 3D 08 01 00 01"));
  EXPECT_EQ(ask("A4 B2 01"), is("00 00 03"));
}

// Each check reads the outcome of its own request: one whose exchange failed ends with the FN's own
// result, its request is not sent again, and the next check's own exchange gives its verdict; a
// check declined, cancelled or begun again leaves nothing of its request to send.
TEST_F(online_marking, a_check_is_answered_by_the_exchange_of_its_own_request) {
  ts::kkt_emulator::fault_plan faults;
  m.exchange.records.clear();
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));  // "AB"
  const std::uint64_t first = m.marking.request;
  ts::kkt_emulator::on_driver_record(m.exchange, hex_bytes("db 04 05 00 01"), faults);
  EXPECT_EQ(ask("55 41"), is("00 00 63 02 03 00 01 D4 07 01 00 03 3A 08 01 00 03 3D 08 01 00 01"));
  EXPECT_EQ(ask("A4 B2 00"), is("00 00 03"));
  // The register keeps the failed exchange's errors: network error 2 (no connection with the
  // server), no server or FN error, no document or command, never a successful exchange.
  EXPECT_EQ(ask("91 49 00 00"), is("00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00"));

  EXPECT_EQ(ask("55 40 01 02 43 44 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));  // "CD"
  ASSERT_TRUE(m.exchange.current.has_value());
  EXPECT_NE(m.exchange.current->request, first) << "the failed request goes no more";
  EXPECT_EQ(m.exchange.current->request, m.marking.request);
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 01")) << "in progress until its own exchange ends";
  // Another request's delivered outcome is not this check's.
  ts::kkt_emulator::exchange_outcome other;
  other.channel = 5;
  other.request = first;
  other.result = "delivered";
  m.exchange.outcomes.push_back(other);
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 01"));

  // Begun again while the exchange runs, then cancelled: the third check's request never goes.
  EXPECT_EQ(ask("55 40 01 02 45 46 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));  // "EF"
  EXPECT_EQ(m.exchange.outbox[5].size(), 2u) << "the running one and the new one";
  EXPECT_EQ(ask("55 44"), is("00 00"));
  EXPECT_EQ(m.exchange.outbox[5].size(), 1u) << "only the running one is left to end";
  ts::kkt_emulator::on_driver_record(m.exchange, hex_bytes("db 04 05 00 01"), faults);
  EXPECT_FALSE(m.exchange.current.has_value());
  EXPECT_TRUE(m.exchange.outbox[5].empty());
}

// A check whose request waits behind another channel's exchange past the check's own wait ends
// with the FN's own result, and its request is not sent.
TEST_F(online_marking, a_check_gives_up_after_its_own_wait) {
  m.exchange.check_wait = std::chrono::milliseconds(100);
  ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(m.exchange, 2, "127.0.0.1", 7778));
  ts::kkt_emulator::fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::queue_container(m.exchange, 2, {0x21}));
  ASSERT_TRUE(ts::kkt_emulator::begin_exchange(m.exchange, faults));
  EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 01"));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(ask("55 41"), is("00 00 63 02 03 00 01 D4 07 01 00 03 3A 08 01 00 03 3D 08 01 00 01"));
  EXPECT_TRUE(m.exchange.outbox[5].empty());
  EXPECT_EQ(m.exchange.current->channel, 2);
}

TEST_F(online_marking, the_servers_answer_gives_the_verdict_and_a_register_never_ready_keeps_checking) {
  struct row {
    const char* answer_body;  // what the marking server answered
    const char* status;       // 55 41 once the exchange delivered it
  };
  const row rows[] = {
      // No verdict TLV: every check passed; 2005 has the code and the status confirmed (0A), 2105
      // the request processed (0).
      {"01 00 02", "00 00 00 02 0F 00 01 D4 07 01 00 0F D5 07 01 00 0A 39 08 01 00 00 3A 08 01 00 0F 3D 08 01 00 01"},
      // 2106 = 05: checked, the code not valid, the status known and not the one planned.
      {"3A 08 01 00 05",
       "00 00 00 02 05 00 01 D4 07 01 00 07 D5 07 01 00 00 39 08 01 00 00 3A 08 01 00 05 3D 08 01 00 02"},
      // The server's own 2005 and 2105 go as it gave them.
      {"3A 08 01 00 0F D5 07 01 00 08 39 08 01 00 01",
       "00 00 00 02 0F 00 01 D4 07 01 00 0F D5 07 01 00 08 39 08 01 00 01 3A 08 01 00 0F 3D 08 01 00 01"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.answer_body);
    EXPECT_EQ(ask("55 40 01 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
    ts::kkt_emulator::exchange_outcome delivered;
    delivered.channel = 5;
    delivered.result = "delivered";
    delivered.answer_body = hex_bytes(c.answer_body);
    delivered.request = m.marking.request;
    m.exchange.current.reset();
    m.exchange.outcomes.push_back(delivered);
    EXPECT_EQ(ask("55 41"), is(c.status));
  }

  // Never ready, offline as online, until the check is cancelled; clearing keeps the switch.
  m.marking.never_ready = true;
  EXPECT_EQ(ask("55 40 03 02 41 42 D3 07 01 00 01 36 08 01 00 00"), is("00 00 03 00"));
  EXPECT_EQ(ask("55 41"), is("00 00 00 01 00 00 00"));
  EXPECT_EQ(ask("A4 B2 01"), is("55 66"));
  EXPECT_EQ(ask("55 44"), is("00 00"));
  EXPECT_EQ(ask("A4 B3"), is("00 00"));
  EXPECT_TRUE(m.marking.never_ready);
}

}  // namespace
