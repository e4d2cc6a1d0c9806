// Shift and cash: opening a shift (with the key check of the marking module that may come
// first), cash income and outcome, and the cashier's login.
#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The checks before cash income, opening a receipt and cash outcome; they differ only in the
// step that continues the command.
void check_shift(command_engine& e, step continue_with) {
  bool shift_available = false;
  bool receipt_available = false;
  // Both answers are found by step name, so the register read and the status read must already
  // have been queued and answered before a check runs; queue_cash_command does this for the cash
  // commands.
  codec::byte_cursor shift_in = e.answer_from(e.requests().find_first_request(step::register_read), 2, shift_available);
  codec::byte_cursor receipt_in =
      e.answer_from(e.requests().find_first_request(step::status_read), 18, receipt_available);
  const std::uint8_t shift = codec::read_uint8(shift_in);
  const std::uint8_t receipt = codec::read_uint8(receipt_in);
  // Both cursors are read before either is tested, so one test covers both states. If both answers
  // are malformed, the register read is the one reported.
  if (shift_in.failed() || receipt_in.failed()) {
    e.layout_failed(shift_in.failed() ? step::register_read : step::status_read);
    return;
  }
  // The receipt state is tested before the shift state, so an open receipt is refused as such even
  // when the shift is closed or expired.
  if (receipt != 0) {
    e.stop_with(error::denied_in_opened_receipt);
    return;
  }
  switch (shift) {
    case 0:  // closed: open it first, step shift_open_continue continues later
      // This branch does not use continue_with. The chain runs through key_check_result to
      // shift_open_continue, which picks the continuation from e.command(), so a new command that
      // calls check_shift also needs its own case there.
      if (e.queue(step::key_check, {0x00})) e.queue(step::key_check_result, {}, no_reply);
      e.params().set_output_bool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED, true);
      break;
    case 1:
      e.params().set_output_bool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED, false);
      e.queue(continue_with, {}, no_reply);
      break;
    case 2:
      e.stop_with(error::shift_expired);
      break;
    default:
      // A state the driver does not know: going on would report success for a document
      // that was never made.
      e.log(QStringLiteral("error unknown shift state %1").arg(shift));
      e.stop_with(error::unknown);
      break;
  }
}

// Like the other pseudo-step handlers here, it supplies no reply of its own: it acts by queueing
// further steps or stopping the command, and returns nullopt either way.
std::optional<reply_source> cash_income_check(command_engine& e, const device_request&) {
  check_shift(e, step::cash_income_queue);
  return std::nullopt;
}

std::optional<reply_source> cash_outcome_check(command_engine& e, const device_request&) {
  check_shift(e, step::cash_outcome_queue);
  return std::nullopt;
}

std::optional<reply_source> receipt_open_check(command_engine& e, const device_request&) {
  // This refusal comes before check_shift, so no shift is opened for a receipt that would be
  // turned down anyway.
  if (refuses_receipt_under_its_ffd(e)) return std::nullopt;
  check_shift(e, step::receipt_open_tags);
  return std::nullopt;
}

// Reads the answer to the opening key check and takes one of three ways: 0 confirms with another
// key check and opens the shift, 3 does the same but hands back a byte from the answer, and any
// other value starts a key update that key_update_poll follows.
std::optional<reply_source> key_check_result(command_engine& e, const device_request&) {
  bool available = false;
  // Further key checks are queued under the same step with other data, so the first request is
  // asked for: it is the one sent with 0x00.
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::key_check), 2, available);
  const std::uint8_t result = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::key_check);
    return std::nullopt;
  }
  if (result == 0) {
    if (e.queue(step::key_check, {0x01})) e.queue(step::shift_open_continue, {}, no_reply);
  } else if (result == 3) {
    // Only result 3 has a second byte read, hence the second failure test. With an answer of 3
    // followed by 7, the next key check carries 03 03 07.
    const std::uint8_t x = codec::read_uint8(in);
    if (in.failed()) {
      e.layout_failed(step::key_check);
      return std::nullopt;
    }
    if (e.queue(step::key_check, {0x03, 0x03, x})) e.queue(step::shift_open_continue, {}, no_reply);
  } else if (e.queue(step::key_update_start) && e.queue(step::key_update_status)) {
    e.queue(step::key_update_poll, {}, no_reply);
  }
  return std::nullopt;
}

// Polls by queueing another status request followed by itself, until the status leaves the two
// waiting values. It serves both a shift opening and the UPDATE_FNM_KEYS command, which differ in
// what follows the end of the update.
std::optional<reply_source> key_update_poll(command_engine& e, const device_request&) {
  bool available = false;
  // Each round adds one more status request, so the last one is read; the first would give the
  // same old status in every round.
  codec::byte_cursor in = e.answer_from(e.requests().find_last_request(step::key_update_status), 2, available);
  const std::uint8_t status = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::key_update_status);
    return std::nullopt;
  }
  const bool update_keys = e.command() == command_type::UPDATE_FNM_KEYS;
  if (status == 0x30 || status == 0xF1) {
    if (e.queue(step::key_update_status, {}, true, 5000)) e.queue(step::key_update_poll, {}, no_reply);
  } else if (status == 0) {
    // For UPDATE_FNM_KEYS a status of 0 queues nothing more, as the update was the whole task.
    // Otherwise a key check with 0x02 comes before the shift opening.
    if (!update_keys && e.queue(step::key_check, {0x02})) e.queue(step::shift_open_continue, {}, no_reply);
  } else if (update_keys) {
    e.queue(step::key_update_failed, {}, no_reply);
  } else {
    // A failed update does not stop a shift opening: the failure is passed on in the key check
    // instead. That needs the result byte of the first key check again, so a first result of 1 and
    // a final status of 5 give 03 01 05.
    codec::byte_cursor first = e.answer_from(e.requests().find_first_request(step::key_check), 2, available);
    const std::uint8_t y = codec::read_uint8(first);
    if (first.failed()) {
      e.layout_failed(step::key_check);
      return std::nullopt;
    }
    if (e.queue(step::key_check, {0x03, y, status})) e.queue(step::shift_open_continue, {}, no_reply);
  }
  return std::nullopt;
}

// Queued by key_update_poll when UPDATE_FNM_KEYS ends with a status that is neither waiting nor 0;
// it turns that into the command's error.
std::optional<reply_source> key_update_failed(command_engine& e, const device_request&) {
  e.stop_with(error::update_keys_service);
  return std::nullopt;
}

// Completes the shift opening and continues the command that needed the shift.
std::optional<reply_source> shift_open_continue(command_engine& e, const device_request&) {
  // The opening report follows the electronic setting of the document that caused it, and each
  // command keeps that setting under its own parameter. Commands not listed send 0.
  bool electronic = false;
  switch (e.command()) {
    case command_type::OPEN_SHIFT:
      electronic = e.params().input_true(LIBKVIT_PARAM_REPORT_ELECTRONICALLY);
      break;
    case command_type::CASH_INCOME:
    case command_type::CASH_OUTCOME:
      electronic = e.params().input_true(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY);
      break;
    case command_type::OPEN_RECEIPT:
      electronic = e.params().input_true(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY);
      break;
    default:
      break;
  }
  // The opening is queued ahead of the continuation, so the document follows it in the queue. If
  // it cannot be queued, the continuation is left out too.
  if (!e.queue(step::shift_open, {static_cast<std::uint8_t>(electronic ? 1 : 0)})) return std::nullopt;
  switch (e.command()) {
    case command_type::OPEN_RECEIPT:
      e.queue(step::receipt_open_tags, {}, no_reply);
      break;
    case command_type::CASH_INCOME:
      e.queue(step::cash_income_queue, {}, no_reply);
      break;
    case command_type::CASH_OUTCOME:
      e.queue(step::cash_outcome_queue, {}, no_reply);
      break;
    // OPEN_SHIFT ends here, since the opening itself is the whole command.
    default:
      break;
  }
  return std::nullopt;
}

// Builds the body shared by income and outcome: one byte for the electronic flag, then the sum in
// kopecks as BCD in a field of size 5. A sum of 150.50 is scaled by 100 to 15050 before it is
// written.
void queue_cash(command_engine& e, step cash_step) {
  const params::param* sum = e.params().input(LIBKVIT_PARAM_SUM);
  if (sum == nullptr) {
    e.stop_with(error::no_required_param);
    return;
  }
  std::vector<std::uint8_t> data = {
      static_cast<std::uint8_t>(e.params().input_true(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY) ? 1 : 0)};
  std::uint64_t kopecks = 0;
  // A negative, non-finite or oversized amount is refused, never sent cut to its field.
  if (!codec::scale_and_round(sum->to_double(), 100, kopecks) || !codec::write_bcd(kopecks, 5, data)) {
    e.log(QStringLiteral("error the sum cannot be sent to the register"));
    e.stop_with(error::invalid_param);
    return;
  }
  e.queue(cash_step, std::move(data));
}

std::optional<reply_source> cash_income_queue(command_engine& e, const device_request&) {
  queue_cash(e, step::cash_income);
  return std::nullopt;
}

std::optional<reply_source> cash_outcome_queue(command_engine& e, const device_request&) {
  queue_cash(e, step::cash_outcome);
  return std::nullopt;
}

// Reads the shift state and the receipt state, then the check pseudo-step continues. A sum
// without a register form is refused before anything is sent.
void queue_cash_command(command_engine& e, step check) {
  const params::param* sum = e.params().input(LIBKVIT_PARAM_SUM);
  if (sum == nullptr) {
    refuse_missing(e, LIBKVIT_PARAM_SUM);
    return;
  }
  // The probe is thrown away; it only shows that the sum fits. The scale 100 and size 5 must stay
  // equal to those in queue_cash, or a sum could pass here and be refused after the shift has been
  // opened.
  std::vector<std::uint8_t> probe;
  if (!append_scaled_bcd(sum->to_double(), 100, 5, probe)) {
    e.log(QStringLiteral("error the sum cannot be sent to the register"));
    e.finish_with_error(error::invalid_param);
    return;
  }
  // The order matters: the check reads the answers of both requests, so it is queued last and only
  // when both were accepted.
  if (e.queue(step::register_read, {0x12, 0x00, 0x01}) && e.queue(step::status_read)) e.queue(check, {}, no_reply);
}

void queue_cash_income(command_engine& e, const std::string&) { queue_cash_command(e, step::cash_income_check); }
void queue_cash_outcome(command_engine& e, const std::string&) { queue_cash_command(e, step::cash_outcome_check); }

// The cashier and the place of settlement the caller set go with the shift's opening report.
void queue_open_shift(command_engine& e, const std::string&) {
  // The tags are written before the key check chain starts; when this returns false, nothing
  // further is queued and no shift is opened.
  if (!write_shift_report_tags(e)) return;
  if (e.queue(step::key_check, {0x00})) e.queue(step::key_check_result, {}, no_reply);
}

void queue_operator_login(command_engine& e, const std::string&) {
  const std::vector<std::uint8_t> prefix = {0x01, 0x01, 0x00};
  // Tag 1021 is required and is tested before any write, so a login without it leaves the register
  // untouched.
  if (!e.params().has_tag(1021)) {
    refuse_missing(e, 1021);
    return;
  }
  e.queue_tag_write(1021, prefix);
  e.queue_tag_write(1203, prefix);  // only when set
}

bool open_shift_tag(const command_engine&, int tag) { return shift_report_tag(tag); }
bool operator_login_tag(const command_engine&, int tag) { return tag == 1021 || tag == 1203; }

bool cash_income_result(command_engine& e) {
  e.store_text(step::cash_income, 3);
  return true;
}

bool cash_outcome_result(command_engine& e) {
  e.store_text(step::cash_outcome, 3);
  return true;
}

bool open_shift_result(command_engine& e) {
  e.store_text(step::shift_open, 3);
  return true;
}

}  // namespace

void add_shift_and_cash_commands(command_registry& registry) {
  registry.add(command_row{command_type::OPEN_SHIFT,
                           wait_class::fiscal_operation,
                           queue_open_shift,
                           open_shift_result,
                           {},
                           nullptr,
                           open_shift_tag});
  registry.add(command_row{
      command_type::CASH_INCOME, wait_class::fiscal_operation, queue_cash_income, cash_income_result, {}, nullptr});
  registry.add(command_row{
      command_type::CASH_OUTCOME, wait_class::fiscal_operation, queue_cash_outcome, cash_outcome_result, {}, nullptr});
  registry.add(command_row{command_type::OPERATOR_LOGIN,
                           wait_class::device_command,
                           queue_operator_login,
                           nullptr,
                           {},
                           nullptr,
                           operator_login_tag});
  // These handlers run between device requests, when a step queued with no_reply comes up.
  // receipt_open_check is added here because it shares check_shift, although this function adds no
  // row for OPEN_RECEIPT.
  registry.add(pseudo_step_row{step::cash_income_check, cash_income_check});
  registry.add(pseudo_step_row{step::cash_outcome_check, cash_outcome_check});
  registry.add(pseudo_step_row{step::receipt_open_check, receipt_open_check});
  registry.add(pseudo_step_row{step::key_check_result, key_check_result});
  registry.add(pseudo_step_row{step::key_update_poll, key_update_poll});
  registry.add(pseudo_step_row{step::key_update_failed, key_update_failed});
  registry.add(pseudo_step_row{step::shift_open_continue, shift_open_continue});
  registry.add(pseudo_step_row{step::cash_income_queue, cash_income_queue});
  registry.add(pseudo_step_row{step::cash_outcome_queue, cash_outcome_queue});
}

}  // namespace ts::driver
