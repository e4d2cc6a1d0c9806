// Receipts: opening one with its fiscal tags, the total's rounding, payment, closing and the
// check whether the last document is closed. The commands are not run yet; their rows keep
// their wait and result, and the pseudo-steps they queue are here.
#include <array>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// Tags written when a receipt opens, in writing order.
constexpr std::array<int, 3> correction_receipt_tags = {1055, 1173, 1174};
constexpr std::array<int, 21> receipt_tags = {1008, 1227, 1228, 1117, 1055, 1187, 1060, 1057, 1171, 1044, 1073,
                                              1005, 1016, 1026, 1075, 1074, 1084, 1192, 1256, 1270, 1261};

std::optional<reply_source> receipt_open_tags(command_engine& e, const device_request&) {
  const params::param* type_param = e.params().input(LIBKVIT_PARAM_RECEIPT_TYPE);
  const auto receipt_type = static_cast<std::uint8_t>(type_param != nullptr ? type_param->to_int() : 0);
  const std::vector<std::uint8_t> prefix = {0x01, 0x01, 0x00};
  const bool correction = receipt_type >= 7 && receipt_type <= 10;
  if (correction) {
    for (const int tag : correction_receipt_tags) e.queue_tag_write(tag, prefix);
  } else {
    for (const int tag : receipt_tags) e.queue_tag_write(tag, prefix);
  }
  const std::uint8_t flags = e.params().input_true(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY) ? 0x04 : 0x00;
  e.queue(step::receipt_open, {flags, receipt_type});
  return std::nullopt;
}

// Rounds the receipt's total down to the caller's sum when they differ by less than a rouble.
std::optional<reply_source> receipt_total_adjust(command_engine& e, const device_request&) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::register_read), 2, available);
  const std::uint64_t total = codec::read_bcd(in, 5);
  if (in.failed()) {
    e.layout_failed(step::register_read);
    return std::nullopt;
  }
  const params::param* sum_param = e.params().input(LIBKVIT_PARAM_SUM);
  std::uint64_t sum = 0;
  if (sum_param == nullptr || !codec::scale_and_round(sum_param->to_double(), 100, sum)) {
    e.stop_with(sum_param == nullptr ? error::no_required_param : error::invalid_param);
    return std::nullopt;
  }
  if (total > sum && total - sum < 100) {
    std::vector<std::uint8_t> data;
    (void)codec::write_bcd(total - sum, 5, data);
    e.queue(step::receipt_total_round, std::move(data));
  }
  return std::nullopt;
}

bool document_closed_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::status_read), 18, available);
  const std::uint8_t receipt = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::status_read);
    return false;
  }
  e.params().set_output_bool(LIBKVIT_PARAM_DOCUMENT_CLOSED, receipt == 0);
  e.params().set_output_bool(LIBKVIT_PARAM_DOCUMENT_PRINTED, true);
  return true;
}

bool payment_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::payment), 2, available);
  const std::uint64_t remainder = codec::read_bcd(in, 5);
  const std::uint64_t change = codec::read_bcd(in, 5);
  if (in.failed()) {
    e.layout_failed(step::payment);
    return false;
  }
  e.params().set_output_double(LIBKVIT_PARAM_REMAINDER, static_cast<double>(remainder) / 100.0);
  e.params().set_output_double(LIBKVIT_PARAM_CHANGE, static_cast<double>(change) / 100.0);
  return true;
}

bool close_receipt_result(command_engine& e) {
  e.store_text(step::receipt_close, 3);
  return true;
}

}  // namespace

void add_receipt_commands(command_registry& registry) {
  registry.add(command_row{command_type::OPEN_RECEIPT, wait_class::fiscal_operation, nullptr, nullptr, {}, nullptr});
  registry.add(command_row{
      command_type::CHECK_DOCUMENT_CLOSED, wait_class::device_command, nullptr, document_closed_result, {}, nullptr});
  registry.add(command_row{command_type::PAYMENT, wait_class::device_command, nullptr, payment_result, {}, nullptr});
  registry.add(
      command_row{command_type::CLOSE_RECEIPT, wait_class::device_command, nullptr, close_receipt_result, {}, nullptr});
  registry.add(pseudo_step_row{step::receipt_open_tags, receipt_open_tags});
  registry.add(pseudo_step_row{step::receipt_total_adjust, receipt_total_adjust});
}

}  // namespace ts::driver
