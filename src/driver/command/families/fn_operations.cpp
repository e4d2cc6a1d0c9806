// FN operations: the FN's own operations, the key update of the marking module and the
// initialisation of the marking module. Only the initialisation runs yet; the other rows keep
// their wait and result.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

bool fn_operation_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_OPERATION_TYPE);
  const std::uint64_t t = type != nullptr ? type->to_int() : ~0ull;
  if (t <= 2) e.store_text(step::fn_operation, 3);
  if (t == 3) e.store_text(step::fn_archive_close, 3);
  return true;
}

// The marking module starts its initialisation, then is polled until it is no longer busy.
void queue_init_mgm(command_engine& e, const std::string&) {
  if (e.queue(step::mgm_init) && e.queue(step::mgm_status, {}, true, poll_delay_ms)) e.queue(step::mgm_poll, {}, false);
}

std::optional<reply_source> mgm_poll(command_engine& e, const device_request& request) {
  poll_until_ready(e, request, step::mgm_status, 2,
                   [](std::uint8_t value, const device_request&) { return std::optional<bool>(value != 1); });
  return std::nullopt;
}

}  // namespace

void add_fn_operation_commands(command_registry& registry) {
  registry.add(
      command_row{command_type::FN_OPERATION, wait_class::device_command, nullptr, fn_operation_result, {}, nullptr});
  registry.add(command_row{command_type::INIT_MGM, wait_class::init_mgm, queue_init_mgm, nullptr, {}, nullptr});
  registry.add(pseudo_step_row{step::mgm_poll, mgm_poll});
}

}  // namespace ts::driver
