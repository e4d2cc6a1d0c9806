// The register's side of its FN's exchange, record by record, without a link: what it sends for
// each record of the driver, what it takes as delivered and what it counts as stray.
#include "kkt_emulator/commands/exchange.h"

#include <gtest/gtest.h>

#include "emulator_client.h"
#include "fake_servers/container.h"
#include "kkt_emulator/frame_log.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::exchange_state;
using ts::kkt_emulator::fault_plan;
using ts::kkt_emulator::to_hex;
using ts::test::hex_bytes;

std::string next_record(exchange_state& x) {
  if (x.records.empty()) return "none";
  const bytes r = x.records.front();
  x.records.pop_front();
  return to_hex(r);
}

TEST(emulator_exchange, the_register_names_only_the_loopback_host) {
  exchange_state x;
  EXPECT_FALSE(ts::kkt_emulator::set_exchange_server(x, 1, "192.168.1.10", 7777));
  EXPECT_FALSE(ts::kkt_emulator::set_exchange_server(x, 1, "localhost", 7777));
  EXPECT_TRUE(x.servers.empty());
  EXPECT_TRUE(ts::kkt_emulator::set_exchange_server(x, 1, "127.0.0.1", 0x1234));
  EXPECT_FALSE(ts::kkt_emulator::queue_container(x, 7, {1}));  // the remote relay has no outbox
}

TEST(emulator_exchange, an_exchange_record_by_record) {
  exchange_state x;
  fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 1, "127.0.0.1", 0x1234));
  ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 1, ts::fake_servers::pattern_body(70), 5));  // 100 bytes
  const bytes container = x.outbox[1].front().container;
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 05"), faults);
  EXPECT_TRUE(x.enabled);
  EXPECT_EQ(next_record(x), "db 01 01 02 34 12 31 32 37 2e 30 2e 30 2e 31");
  EXPECT_FALSE(ts::kkt_emulator::begin_exchange(x, faults)) << "one exchange at a time";

  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 02 01 00"), faults);
  EXPECT_EQ(next_record(x), "db 03 01 00 " + to_hex(bytes(container.begin(), container.begin() + 62)));
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 02 01 01"), faults);
  EXPECT_EQ(next_record(x), "db 03 01 01 " + to_hex(bytes(container.begin() + 62, container.end())));

  const bytes answer = ts::fake_servers::make_container(ts::fake_servers::container_kind::ofd, x.fn_number, {9, 8, 7});
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 03 01 00 00"), faults);  // before the answer is announced
  EXPECT_EQ(x.stray_records.size(), 1u);
  ts::kkt_emulator::on_driver_record(x, hex_bytes("db 01 01 01"), faults);
  EXPECT_EQ(next_record(x), "db 02 01 00");
  bytes block = hex_bytes("db 03 01 00");
  block.insert(block.end(), answer.begin(), answer.end());
  ts::kkt_emulator::on_driver_record(x, block, faults);
  ASSERT_EQ(x.outcomes.size(), 1u);
  EXPECT_EQ(x.outcomes[0].result, "delivered");
  EXPECT_EQ(x.outcomes[0].answer_body, (bytes{9, 8, 7}));
  EXPECT_EQ(x.tickets.at(5), 1);
  EXPECT_TRUE(x.outbox[1].empty());
  EXPECT_FALSE(x.current.has_value());
  EXPECT_EQ(next_record(x), "none");
}

TEST(emulator_exchange, an_answer_of_another_fn_is_not_delivered) {
  exchange_state x;
  fault_plan faults;
  ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 3, {1}, 9));
  ASSERT_TRUE(ts::kkt_emulator::begin_exchange(x, faults));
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

}  // namespace
