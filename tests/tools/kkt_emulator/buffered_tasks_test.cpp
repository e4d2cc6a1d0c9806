// The emulator's buffered-task layer: the stale-result switch and the end-of-transfer slot
// across an abort.
#include "kkt_emulator/buffered_tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "emulator_client.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/frame_log.h"

namespace {

using namespace std::chrono_literals;
using ts::kkt_emulator::bytes;
using ts::kkt_emulator::fault;
using ts::test::device_cmd_request;
using ts::test::hex_bytes;

// Gives each test a fresh emulator and a client that has already occupied device "1", the uid
// run() sends its commands to. Package ids count up across the set-up and all later commands of
// the test.
class emulator_buffered_tasks : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator_ = std::make_unique<ts::kkt_emulator::emulator>();
    std::string error;
    ASSERT_TRUE(emulator_->start(&error)) << error;
    ASSERT_TRUE(client_.connect_tcp(emulator_->port()));
    client_.send_package(next_id_++, ts::test::occupy_request("1"));
    ASSERT_TRUE(client_.read_response());
  }

  // Sends a device command and returns the answer and every unsolicited message that follows
  // within a short while, in hex.
  std::vector<std::string> run(const std::string& command) {
    client_.send_package(next_id_++, device_cmd_request("1", hex_bytes(command)));
    std::vector<std::string> got;
    // The first answer may take 3s; after that 200ms of silence ends the list. Because the end is
    // found by silence and not by a count, an unexpected extra message shows up in the comparison
    // too.
    while (auto r = client_.read_response(got.empty() ? 3s : 200ms)) {
      got.push_back(ts::kkt_emulator::to_hex(ts::test::command_of(r->second)));
    }
    return got;
  }

  std::unique_ptr<ts::kkt_emulator::emulator> emulator_;
  ts::test::emulator_client client_;
  std::uint8_t next_id_ = 1;
};

TEST_F(emulator_buffered_tasks, stale_async_repeats_the_previous_result_first) {
  ts::kkt_emulator::fault_rule rule;
  rule.kind = fault::stale_async;
  emulator_->faults().add(rule);
  // Nothing earlier to repeat: the task's own result only.
  EXPECT_EQ(run("C1 01 01 00 00 9D"), (std::vector<std::string>{"a2", "a6 01 00 00 01 02 00 40"}));
  EXPECT_EQ(run("C2 01"), std::vector<std::string>{"a3"});

  emulator_->faults().add(rule);
  // The byte after C1 01 is the task's number and returns behind a6. Task 2 therefore brings the
  // old a6 01 result first and its own a6 02 after it, although C2 was answered in between.
  EXPECT_EQ(run("C1 01 02 00 00 A4 3A"),
            (std::vector<std::string>{"a2", "a6 01 00 00 01 02 00 40", "a6 02 00 00 04 04"}));
}

TEST_F(emulator_buffered_tasks, abort_empties_the_slot_and_a_new_eot_task_arms_it_again) {
  EXPECT_EQ(run("C1 07 DF 00 00"), std::vector<std::string>{"a8"});
  EXPECT_EQ(run("C4"), std::vector<std::string>{"a3"});
  // After the abort there is no waiting task to take the data, so the call reports false.
  EXPECT_FALSE(emulator_->complete_end_of_transfer("1", hex_bytes("01")));
  EXPECT_EQ(run("C1 07 DE 00 00"), std::vector<std::string>{"a8"});
  ASSERT_TRUE(emulator_->complete_end_of_transfer("1", hex_bytes("0A 0B")));
  const auto record = client_.read_response();
  ASSERT_TRUE(record);
  // The record answers no package of the client; it comes under the id 0xF0. Its de is the number
  // of the new task, not the aborted df.
  EXPECT_EQ(record->first, 0xF0);
  EXPECT_EQ(ts::kkt_emulator::to_hex(ts::test::command_of(record->second)), "a6 de 0a 0b");
}

}  // namespace
