// The FN's data: its queries, and the exchange states read through the OFD relay or the
// register. Of the queries only the registration data run yet.
#include "codec/codec_readers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The registration data end with "no more data" on every request.
bool fn_query_accepts(const command_engine& e, const device_request&, error::value code) {
  const params::param* data_type = e.params().input(LIBKVIT_PARAM_FN_DATA_TYPE);
  return code == error::fn_no_more_data && data_type != nullptr && data_type->to_int() == LIBKVIT_FNDT_REG_INFO;
}

std::optional<reply_source> ofd_relay_mode(command_engine& e, const device_request&) {
  e.outbox().send_ofd_order(ofd_type::relay_mode);
  return reply_source::ofd;
}

std::optional<reply_source> ofd_status(command_engine& e, const device_request&) {
  e.outbox().send_ofd_order(ofd_type::status);
  return reply_source::ofd;
}

// The OFD actor relays: it tells the exchange state; else the register does.
void exchange_branch(command_engine& e, std::uint8_t register_counter) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::ofd_relay_mode), 0, available);
  const std::uint8_t relay = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::ofd_relay_mode);
    return;
  }
  if (relay != 0) {
    e.queue(step::ofd_status);
  } else {
    e.queue(step::register_read, {register_counter, 0x00, 0x00});
  }
}

std::optional<reply_source> ofd_exchange_branch(command_engine& e, const device_request&) {
  exchange_branch(e, 0x2B);
  return std::nullopt;
}

std::optional<reply_source> ism_exchange_branch(command_engine& e, const device_request&) {
  exchange_branch(e, 0x49);
  return std::nullopt;
}

std::uint64_t fn_data_type(const command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_FN_DATA_TYPE);
  return type != nullptr ? type->to_int() : ~0ull;
}

void queue_fn_query(command_engine& e, const std::string&) {
  if (!e.params().has_input(LIBKVIT_PARAM_FN_DATA_TYPE)) {
    e.finish_with_error(error::no_required_param);
    return;
  }
  if (fn_data_type(e) != LIBKVIT_FNDT_REG_INFO) {
    e.finish_with_error(error::not_supported);
    return;
  }
  queue_registration_info(e);
}

bool fn_query_result(command_engine& e) {
  return fn_data_type(e) != LIBKVIT_FNDT_REG_INFO || registration_info_result(e);
}

}  // namespace

void add_fn_data_commands(command_registry& registry) {
  registry.add(command_row{
      command_type::FN_QUERY_DATA, wait_class::device_command, queue_fn_query, fn_query_result, {}, fn_query_accepts});
  registry.add(pseudo_step_row{step::ofd_relay_mode, ofd_relay_mode});
  registry.add(pseudo_step_row{step::ofd_status, ofd_status});
  registry.add(pseudo_step_row{step::ofd_exchange_branch, ofd_exchange_branch});
  registry.add(pseudo_step_row{step::ism_exchange_branch, ism_exchange_branch});
}

}  // namespace ts::driver
