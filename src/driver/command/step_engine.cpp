/*
 * Runs the queued requests of a command in number order, sending ordinary steps to the register
 * and handing pseudo-steps to their registered handlers. current_request_ marks the place: the
 * loop leaves when a request must wait for a reply, and builds the result once no request has that
 * number. Helpers stop a command by storing an error code as an output, which the loop checks
 * before each request. The rest queues tag reads and writes and decodes stored answers through
 * cursors that fail when an answer is missing or too short.
 */
#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "command/command_registry.h"
#include "dictionary/command_codes.h"
#include "dictionary/ffd_tags.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"

namespace ts::driver {

void command_engine::run_next_request() {
  // One pass per request that does not wait; the queue is bounded, and so is the loop.
  while (running_) {
    // Checked before the lookup, so a code stored by the last request still ends the command
    // instead of letting a result be built. The output's presence is what stops it, whatever its
    // value.
    if (const params::param* stop = params_.output(LIBKVIT_PARAM_ERROR_CODE)) {
      finish_with_error(error::from_int(static_cast<int>(stop->to_int() & 0xFFFF)), stop_reason_);
      return;
    }
    const device_request* found = requests_.find_by_number(current_request_);
    // Numbers given in queuing order leave no gaps, so the first one not found means that all
    // requests have run, those added by pseudo-steps included.
    if (found == nullptr) {
      build_command_result();
      return;
    }
    const device_request request = *found;  // pseudo-steps queue more while this one runs
    if (is_pseudo_step(request.step)) {
      const std::optional<reply_source> source = run_pseudo_step(request);
      if (!running_) return;
      // Without a source there is nothing to wait for, and the loop goes on even if wait_reply is
      // set.
      if (source && request.wait_reply) {
        outbox_.await_reply(request.number, *source);
        return;
      }
    } else {
      if (!send_ordinary_step(request)) return;
      if (request.wait_reply) {
        outbox_.await_reply(request.number, reply_source::buffer_task);
        return;
      }
    }
    // A waiting request returns above, with current_request_ still at its own number.
    ++current_request_;
  }
}

bool command_engine::send_ordinary_step(const device_request& request) {
  if (!has_step_command_codes(request.step) && request.step != step::raw_command) {
    // Without command bytes the register would take the first payload byte for a command.
    log(QStringLiteral("error step %1 has no command bytes").arg(step_code(request.step)));
    finish_with_error(error::internal);
    return false;
  }
  std::vector<std::uint8_t> bytes = step_command_codes(request.step);
  codec::write_bytes(request.data, bytes);
  outbox_.send_device_bytes(request.number, std::move(bytes), request.delay_ms);
  return true;
}

// Only stores the code: the calling step runs on until it returns, and run_next_request ends the
// command at its next check.
void command_engine::stop_with(error::value code) { params_.set_output_int(LIBKVIT_PARAM_ERROR_CODE, code); }

void command_engine::stop_with(error::value code, const QString& reason) {
  stop_with(code);
  stop_reason_ = reason;
}

void command_engine::refuse_tag_value(int tag) {
  log(QStringLiteral("error tag %1 has a value the register cannot take").arg(tag));
  // Time tags also get their range in the text: an unsigned 32-bit count of seconds from 1970 ends
  // at 4294967295, which is 2106-02-07 06:28:15 UTC.
  const bool time = ffd_tag_info(static_cast<std::uint16_t>(tag)).type == tag_type_unix_time;
  // The caller learns which of its values, not only that one was wrong.
  stop_with(error::invalid_param,
            QStringLiteral("%1: тег %2%3")
                .arg(error::description(error::invalid_param))
                .arg(tag)
                .arg(time ? QStringLiteral(": дата от 1970-01-01 до 2106-02-07 06:28:15 (UTC)") : QString()));
}

void command_engine::layout_failed(step code) {
  log(QStringLiteral("error answer of step %1 does not fit its layout").arg(step_code(code)));
  stop_with(error::unknown);
}

codec::byte_cursor command_engine::answer_from(const device_request* request, std::size_t offset,
                                               bool& available) const {
  // The cursor fails both for a missing answer and for a short one; available is false only in the
  // first case.
  available = request != nullptr && request->answered && request->answer_code == error::ok;
  return answer_cursor(request, offset);
}

codec::byte_cursor answer_cursor(const device_request* request, std::size_t offset) {
  if (request == nullptr || !request->answered || request->answer_code != error::ok) {
    codec::byte_cursor none;
    none.fail();
    return none;
  }
  codec::byte_cursor in(request->answer);
  in.skip(offset);
  return in;
}

bool command_engine::queue_tag_write(int tag, const std::vector<std::uint8_t>& prefix) {
  std::vector<std::uint8_t> data = prefix;
  // False is not always an error: an absent value just queues nothing, while an invalid one has
  // already stored the code that stops the command.
  switch (append_tag_tlv(params_, tag, data)) {
    case tag_tlv_result::absent:
      return false;
    case tag_tlv_result::invalid:
      refuse_tag_value(tag);
      return false;
    case tag_tlv_result::written:
      break;
  }
  return queue(step::tag_write, std::move(data));
}

bool command_engine::queue_tag_query(std::uint16_t tag) {
  std::vector<std::uint8_t> data;
  // Tag 1021 (0x03FD) gives FD 03 00. store_tag_answer rebuilds the same bytes to find the
  // request, so the two must change together.
  codec::write_uint16_le(tag, data);
  codec::write_uint8(0x00, data);
  return queue(step::tag_query, std::move(data));
}

bool command_engine::store_tag_answer(std::uint16_t tag) {
  std::vector<std::uint8_t> key;
  codec::write_uint16_le(tag, key);
  codec::write_uint8(0x00, key);
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_request(step::tag_query, key), 1, available);
  const std::uint8_t status = codec::read_uint8(in);
  if (in.failed()) return false;
  // A nonzero status still counts as handled: true is returned and no output is stored for the
  // tag.
  if (status != 0) return true;
  in.skip(1);
  (void)codec::read_uint16_le(in);  // the tag number the register repeats
  if (in.failed()) return false;
  return store_tag_value(params_, tag, in, tag);
}

std::optional<std::uint64_t> command_engine::cancellation_count_answer(std::uint8_t receipt_type) const {
  bool available = false;
  codec::byte_cursor in =
      answer_from(requests_.find_request(step::register_read, {0x41, receipt_type, 0x00}), 2, available);
  (void)codec::read_bcd(in, 5);
  // The count is the second BCD field; the first is read only to move past it. A missing or short
  // answer gives nullopt, so 0 remains a real count.
  const std::uint64_t count = codec::read_bcd(in, 5);
  if (in.failed()) return std::nullopt;
  return count;
}

std::optional<std::uint64_t> command_engine::cancellation_sum_answer(std::uint8_t receipt_type) const {
  bool available = false;
  codec::byte_cursor in =
      answer_from(requests_.find_request(step::register_read, {0x2E, receipt_type, 0x00}), 2, available);
  const std::uint64_t sum = codec::read_bcd(in, 7);
  if (in.failed()) return std::nullopt;
  return sum;
}

std::optional<reply_source> command_engine::run_pseudo_step(const device_request& request) {
  const pseudo_step_row* row = registered_commands().find(request.step);
  if (row == nullptr) {
    // Every pseudo-step has a row; one without would be a mistake of a family file.
    log(QStringLiteral("error step %1 is not supported").arg(step_code(request.step)));
    // The command must end here, since the nullopt below would otherwise look like a pseudo-step
    // with nothing to wait for.
    finish_with_error(error::not_supported);
    return std::nullopt;
  }
  return row->run(*this, request);
}

}  // namespace ts::driver
