// The register's own data: its model flags, raw commands, date and time, initialisation, and
// the waits for its mode and its exchange with the personal account. Only the model flags
// run yet (they send nothing); the other rows keep their result.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

bool model_flags_result(command_engine& e) {
  parameter_store& p = e.params();
  p.set_output_bool(LIBKVIT_PARAM_CAP_54FZ, true);
  p.set_output_bool(LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL, true);
  p.set_output_bool(LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS, true);
  p.set_output_int(LIBKVIT_PARAM_CAP_PAYMENTS_COUNT, 10);
  p.set_output_bool(LIBKVIT_PARAM_NEW_PLATFORM, false);
  return true;
}

bool run_command_result(command_engine& e) {
  const device_request* request = e.requests().find_first_request(step::raw_command);
  if (request == nullptr) {
    e.layout_failed(step::raw_command);
    return false;
  }
  e.params().set_output_bytes(LIBKVIT_PARAM_ANSWER_BUFFER, request->answer);
  return true;
}

bool date_time_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  return true;
}

bool init_device_result(command_engine& e) {
  e.store_text(step::date_time_write, 3);
  e.store_text(step::serial_number_write, 3);  // stored only when date_time_write gave no text
  return true;
}

// The mode the request's data[1] names.
std::optional<reply_source> mode_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::mode_read, 1, [](std::uint8_t value, const device_request& r) {
    return r.data.size() < 2 ? std::nullopt : std::optional<bool>(value == r.data[1]);
  });
  return std::nullopt;
}

std::optional<reply_source> lk_exchange_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::lk_exchange_status, 2,
                   [](std::uint8_t value, const device_request&) { return std::optional<bool>(value != 0); });
  return std::nullopt;
}

}  // namespace

void add_register_data_commands(command_registry& registry) {
  registry.add(command_row{
      command_type::READ_MODEL_FLAGS, wait_class::device_command, queue_nothing, model_flags_result, {}, nullptr});
  registry.add(
      command_row{command_type::RUN_COMMAND, wait_class::device_command, nullptr, run_command_result, {}, nullptr});
  registry.add(
      command_row{command_type::WRITE_DATE_TIME, wait_class::device_command, nullptr, date_time_result, {}, nullptr});
  registry.add(
      command_row{command_type::INIT_DEVICE, wait_class::device_command, nullptr, init_device_result, {}, nullptr});
  registry.add(pseudo_step_row{step::mode_poll, mode_poll});
  registry.add(pseudo_step_row{step::lk_exchange_poll, lk_exchange_poll});
}

}  // namespace ts::driver
