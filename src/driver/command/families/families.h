#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/step.h"

namespace ts::driver {

class command_registry;
class command_engine;
struct device_request;

// Each family of commands adds its rows: its device commands and the pseudo-steps they queue.
void add_connection_commands(command_registry& registry);
void add_file_commands(command_registry& registry);
void add_shift_and_cash_commands(command_registry& registry);
void add_receipt_commands(command_registry& registry);
void add_printing_commands(command_registry& registry);
void add_report_commands(command_registry& registry);
void add_register_data_commands(command_registry& registry);
void add_fn_data_commands(command_registry& registry);
void add_fn_operation_commands(command_registry& registry);
void add_setting_commands(command_registry& registry);
void add_record_commands(command_registry& registry);
void add_sales_notice_commands(command_registry& registry);
void add_utility_commands(command_registry& registry);

// The one list of families.
inline void add_all_families(command_registry& registry) {
  add_connection_commands(registry);
  add_file_commands(registry);
  add_shift_and_cash_commands(registry);
  add_receipt_commands(registry);
  add_printing_commands(registry);
  add_report_commands(registry);
  add_register_data_commands(registry);
  add_fn_data_commands(registry);
  add_fn_operation_commands(registry);
  add_setting_commands(registry);
  add_record_commands(registry);
  add_sales_notice_commands(registry);
  add_utility_commands(registry);
}

// A number as the serialized uint32 message that orders to the OFD actor carry.
std::string uint32_value_text(std::uint32_t value);

// A polling pseudo-step: reads the byte at `offset` of the last answer of `polled`; while
// `ready` says no, queues `polled` again after poll_delay_ms, then the pseudo-step itself.
// `ready` gives nullopt when the pseudo-step's own data do not fit.
inline constexpr std::int64_t poll_delay_ms = 2000;
void poll_until_ready(command_engine& e, const device_request& request, step polled, std::size_t offset,
                      std::optional<bool> (*ready)(std::uint8_t value, const device_request& request));

}  // namespace ts::driver
