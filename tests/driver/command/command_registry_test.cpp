// The command registry: the wait every row names, as the device object sends the command with
// it and the command actor ends the command a little before it runs out.

#include "command/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "command/command_deadline.h"
#include "common/command_type_name.h"

namespace {

using ts::driver::command_type;
using duration = ts::timeouts_base::duration;

// Each class of wait a value of its own, so that a row naming the wrong class shows.
class distinct_waits final : public ts::timeouts {
 public:
  duration device_command() const override { return duration(1000); }
  duration fiscal_operation() const override { return duration(2000); }
  duration report() const override { return duration(3000); }
  duration picture_transfer() const override { return duration(4000); }
  duration begin_read_records() const override { return duration(5000); }
  duration init_mgm() const override { return duration(6000); }
};

TEST(command_registry, every_row_waits_as_its_command_has_always_waited) {
  const distinct_waits waits;
  // Every other command waits as long as a plain device command.
  const std::map<command_type, duration> longer = {
      {command_type::REPORT, waits.report()},
      {command_type::CASH_INCOME, waits.fiscal_operation()},
      {command_type::CASH_OUTCOME, waits.fiscal_operation()},
      {command_type::OPEN_SHIFT, waits.fiscal_operation()},
      {command_type::OPEN_RECEIPT, waits.fiscal_operation()},
      {command_type::UPDATE_FNM_KEYS, waits.fiscal_operation()},
      {command_type::PRINT_PICTURE, waits.picture_transfer()},
      {command_type::UPLOAD_PICTURE_MEMORY, waits.picture_transfer()},
      {command_type::DOWNLOAD_PICTURE, waits.picture_transfer()},
      {command_type::BEGIN_READ_RECORDS, waits.begin_read_records()},
      {command_type::INIT_MGM, waits.init_mgm()},
  };
  const auto& rows = ts::driver::registered_commands().commands();
  for (const auto& [type, row] : rows) {
    SCOPED_TRACE(ts::driver::command_type_name(type).toStdString());
    const auto it = longer.find(type);
    const duration expected = it != longer.end() ? it->second : waits.device_command();
    EXPECT_EQ(ts::driver::device_wait(type, waits), expected);
    EXPECT_EQ(ts::driver::wait_of(row.wait, waits), expected);
    // The command actor gives up a tenth early, at most half a second.
    EXPECT_EQ(ts::driver::command_deadline(type, waits), expected - std::min(duration(500), expected / 10));
  }
  for (const auto& [type, wait] : longer) EXPECT_EQ(rows.count(type), 1u) << static_cast<int>(type);
  // A command without a row waits as a device command.
  ASSERT_EQ(rows.count(command_type::GET_ALL_DEVICE), 0u);
  EXPECT_EQ(ts::driver::device_wait(command_type::GET_ALL_DEVICE, waits), waits.device_command());
  // The driver's own table: ten seconds for a device command, a minute for a fiscal document.
  const ts::timeouts table;
  EXPECT_EQ(ts::driver::device_wait(command_type::OPEN_DEVICE, table), duration(10000));
  EXPECT_EQ(ts::driver::command_deadline(command_type::OPEN_DEVICE, table), duration(9500));
  EXPECT_EQ(ts::driver::device_wait(command_type::OPEN_RECEIPT, table), duration(60000));
}

}  // namespace

namespace {

TEST(command_registry, every_pseudo_step_has_a_handler) {
  const auto& rows = ts::driver::registered_commands().pseudo_steps();
  for (const ts::driver::step s : ts::driver::pseudo_steps) {
    const auto it = rows.find(s);
    EXPECT_TRUE(it != rows.end() && it->second.run != nullptr) << ts::driver::step_code(s);
  }
}

}  // namespace
