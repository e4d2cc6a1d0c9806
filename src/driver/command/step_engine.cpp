#include <QByteArray>
#include <algorithm>
#include <array>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "dictionary/command_codes.h"
#include "dictionary/device_setting_info.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"
#include "tessel.pb.h"

namespace ts::driver {

namespace {

constexpr std::array<std::int32_t, 37> pseudo_steps = {1,   2,   9,   27,  28,  51,  53,  56,  57,  58,  59, 60, 68,
                                                       77,  79,  80,  82,  83,  87,  88,  89,  91,  92,  94, 95, 109,
                                                       111, 115, 117, 119, 120, 126, 128, 130, 131, 133, 136};

std::string uint32_value_text(std::uint32_t value) {
  protobuf::uint32_value m;
  m.set_value(value);
  return m.SerializeAsString();
}

// Tags written when a receipt opens, in writing order.
constexpr std::array<int, 3> correction_receipt_tags = {1055, 1173, 1174};
constexpr std::array<int, 21> receipt_tags = {1008, 1227, 1228, 1117, 1055, 1187, 1060, 1057, 1171, 1044, 1073,
                                              1005, 1016, 1026, 1075, 1074, 1084, 1192, 1256, 1270, 1261};

}  // namespace

bool command_engine::is_pseudo_step(std::int32_t step) {
  return std::find(pseudo_steps.begin(), pseudo_steps.end(), step) != pseudo_steps.end();
}

void command_engine::run_next_request() {
  // One pass per request that does not wait; the queue is bounded, and so is the loop.
  while (running_) {
    if (const params::param* stop = params_.output(LIBKVIT_PARAM_ERROR_CODE)) {
      finish_with_error(error::from_int(static_cast<int>(stop->to_int() & 0xFFFF)));
      return;
    }
    const device_request* found = requests_.find_by_number(current_request_);
    if (found == nullptr) {
      build_command_result();
      return;
    }
    const device_request request = *found;  // pseudo-steps queue more while this one runs
    if (is_pseudo_step(request.step)) {
      const std::optional<reply_source> source = run_pseudo_step(request);
      if (!running_) return;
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
    ++current_request_;
  }
}

bool command_engine::send_ordinary_step(const device_request& request) {
  const auto step = static_cast<std::uint32_t>(request.step);
  if (request.step < 0 || (!has_step_command_codes(step) && step != raw_command_step)) {
    // Without command bytes the register would take the first payload byte for a command.
    log(QStringLiteral("error step %1 has no command bytes").arg(request.step));
    finish_with_error(error::internal);
    return false;
  }
  std::vector<std::uint8_t> bytes = step_command_codes(step);
  codec::write_bytes(request.data, bytes);
  outbox_.send_device_bytes(request.number, std::move(bytes), request.delay_ms);
  return true;
}

void command_engine::stop_with(error::value code) { params_.set_output_int(LIBKVIT_PARAM_ERROR_CODE, code); }

void command_engine::layout_failed(std::int32_t step) {
  log(QStringLiteral("error answer of step %1 does not fit its layout").arg(step));
  stop_with(error::unknown);
}

codec::byte_cursor command_engine::answer_from(const device_request* request, std::size_t offset,
                                               bool& available) const {
  available = request != nullptr && request->answered && request->answer_code == error::ok;
  if (!available) {
    codec::byte_cursor none;
    none.fail();
    return none;
  }
  codec::byte_cursor in(request->answer);
  in.skip(offset);
  return in;
}

bool command_engine::poll_round_left(std::int32_t step) {
  if (requests_.count(step) < max_poll_rounds) return true;
  log(QStringLiteral("error step %1 polled %2 times").arg(step).arg(max_poll_rounds));
  stop_with(error::unknown);
  return false;
}

bool command_engine::queue_tag_write(int tag, const std::vector<std::uint8_t>& prefix) {
  std::vector<std::uint8_t> data = prefix;
  switch (append_tag_tlv(params_, tag, data)) {
    case tag_tlv_result::absent:
      return false;
    case tag_tlv_result::invalid:
      log(QStringLiteral("error tag %1 has a value the register cannot take").arg(tag));
      stop_with(error::invalid_param);
      return false;
    case tag_tlv_result::written:
      break;
  }
  return queue(32, std::move(data));
}

bool command_engine::queue_tag_query(std::uint16_t tag) {
  std::vector<std::uint8_t> data;
  codec::write_uint16_le(tag, data);
  codec::write_uint8(0x00, data);
  return queue(90, std::move(data));
}

bool command_engine::store_tag_answer(std::uint16_t tag) {
  std::vector<std::uint8_t> key;
  codec::write_uint16_le(tag, key);
  codec::write_uint8(0x00, key);
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_request(90, key), 1, available);
  const std::uint8_t status = codec::read_uint8(in);
  if (in.failed()) return false;
  if (status != 0) return true;
  in.skip(1);
  (void)codec::read_uint16_le(in);  // the tag number the register repeats
  if (in.failed()) return false;
  return store_tag_value(params_, tag, in, tag);
}

std::optional<std::uint64_t> command_engine::cancellation_count_answer(std::uint8_t receipt_type) const {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_request(6, {0x41, receipt_type, 0x00}), 2, available);
  (void)codec::read_bcd(in, 5);
  const std::uint64_t count = codec::read_bcd(in, 5);
  if (in.failed()) return std::nullopt;
  return count;
}

std::optional<std::uint64_t> command_engine::cancellation_sum_answer(std::uint8_t receipt_type) const {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_request(6, {0x2E, receipt_type, 0x00}), 2, available);
  const std::uint64_t sum = codec::read_bcd(in, 7);
  if (in.failed()) return std::nullopt;
  return sum;
}

std::optional<reply_source> command_engine::run_pseudo_step(const device_request& request) {
  switch (request.step) {
    case 1:
      outbox_.start_work(request.number);
      return reply_source::buffer_task;
    case 2:
      outbox_.stop_work(request.number);
      return reply_source::buffer_task;
    case 88:
      outbox_.send_ofd_order(ofd_type::stop);
      return reply_source::ofd;
    case 91:
      outbox_.send_ofd_order(ofd_type::relay_mode);
      return reply_source::ofd;
    case 95:
      outbox_.send_ofd_order(ofd_type::status);
      return reply_source::ofd;
    case 89:
      if (request.data.empty()) {
        layout_failed(request.step);
        break;
      }
      outbox_.send_ofd_order(ofd_type::start, uint32_value_text(request.data[0]));
      break;
    case 87:
      step_report_ofd_channel(request);
      break;
    case 131:
      step_fn_number(request);
      break;
    case 133:
      step_ffd_version(request);
      break;
    case 126:
      stop_with(error::update_keys_service);
      break;
    case 53:
      step_poll(request, 4, 1, 2000);
      break;
    case 128:
      step_poll(request, 127, 2, 2000);
      break;
    case 136:
      step_poll(request, 135, 2, 2000);
      break;
    case 9:
      step_write_setting_bit(request);
      break;
    case 27:
      step_shift_check(59);
      break;
    case 57:
      step_shift_check(58);
      break;
    case 28:
      step_shift_check(60);
      break;
    case 111:
      step_key_check();
      break;
    case 109:
      step_key_update_status();
      break;
    case 56:
      step_open_shift();
      break;
    case 58:
      step_open_receipt();
      break;
    case 59:
      step_cash(30);
      break;
    case 60:
      step_cash(31);
      break;
    case 68:
      step_receipt_total();
      break;
    case 92:
    case 94:
      step_ofd_branch(request.step);
      break;
    default:
      // Pictures, FN archives and sales notices have no member in this driver yet.
      log(QStringLiteral("error step %1 is not supported").arg(request.step));
      finish_with_error(error::not_supported);
      break;
  }
  return std::nullopt;
}

void command_engine::step_report_ofd_channel(const device_request& request) {
  if (request.data.empty()) {
    layout_failed(request.step);
    return;
  }
  // The channel setting as the register holds it; 0 when the register could not tell.
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(7), 2, available);
  std::uint32_t value = 0;
  if (available) {
    value = codec::read_uint8(in);
    if (in.failed()) {
      layout_failed(7);
      return;
    }
  }
  outbox_.send_ofd_order(ofd_type::start, uint32_value_text(value), request.data[0]);
}

void command_engine::step_fn_number(const device_request&) {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(15), 2, available);
  if (!available) return;  // the register has no FN number to tell
  const QString number = codec::read_text(in, 16);
  if (in.failed()) {
    layout_failed(15);
    return;
  }
  const QByteArray utf8 = number.toUtf8();
  outbox_.send_ofd_order(ofd_type::fn_number, std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void command_engine::step_ffd_version(const device_request&) {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(132), 1, available);
  if (!available) return;
  const std::uint8_t newest = codec::read_uint8(in);
  const std::uint8_t code = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(132);
    return;
  }
  outbox_.send_ofd_order(ofd_type::ffd_version, uint32_value_text(newest != 0 ? 4u : code));
}

void command_engine::step_poll(const device_request& request, std::int32_t polled_step, std::size_t offset,
                               std::int64_t delay_ms) {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_last_request(polled_step), offset, available);
  const std::uint8_t value = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(polled_step);
    return;
  }
  bool ready = false;
  if (request.step == 53) {
    if (request.data.size() < 2) {
      layout_failed(request.step);
      return;
    }
    ready = value == request.data[1];
  } else if (request.step == 128) {
    ready = value != 1;
  } else {
    ready = value != 0;
  }
  if (ready || !poll_round_left(polled_step)) return;
  if (queue(polled_step, {}, true, delay_ms)) queue(request.step, request.data, false);
}

void command_engine::step_write_setting_bit(const device_request& request) {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(7), 2, available);
  const std::uint8_t current = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(7);
    return;
  }
  const params::param* id = params_.input(LIBKVIT_PARAM_SETTING_ID);
  const device_setting_info info = id != nullptr && id->to_int() <= 0xFFFF
                                       ? find_device_setting_info(static_cast<std::uint16_t>(id->to_int()))
                                       : device_setting_info();
  if (info.name.isEmpty()) {
    log(QStringLiteral("error step %1 without a known setting").arg(request.step));
    stop_with(error::not_supported);
    return;
  }
  std::uint32_t value = current;
  const std::uint32_t mask = 1u << (static_cast<unsigned>(info.bit) % 32u);
  value = params_.input_true(LIBKVIT_PARAM_SETTING_VALUE) ? (value | mask) : (value & ~mask);
  auto byte = static_cast<std::uint8_t>(value & 0xFF);
  // Setting 56 is kept inverted by the register.
  if (id->to_int() == 56) byte = byte == 0 ? 1 : 0;
  std::vector<std::uint8_t> data;
  codec::write_uint8(static_cast<std::uint8_t>(info.table), data);
  codec::write_uint16_be(static_cast<std::uint16_t>(info.row), data);
  codec::write_uint8(static_cast<std::uint8_t>(info.field), data);
  codec::write_uint8(byte, data);
  queue(8, std::move(data));
}

void command_engine::step_shift_check(std::int32_t continue_step) {
  bool shift_available = false;
  bool receipt_available = false;
  codec::byte_cursor shift_in = answer_from(requests_.find_first_request(6), 2, shift_available);
  codec::byte_cursor receipt_in = answer_from(requests_.find_first_request(3), 18, receipt_available);
  const std::uint8_t shift = codec::read_uint8(shift_in);
  const std::uint8_t receipt = codec::read_uint8(receipt_in);
  if (shift_in.failed() || receipt_in.failed()) {
    layout_failed(shift_in.failed() ? 6 : 3);
    return;
  }
  if (receipt != 0) {
    stop_with(error::denied_in_opened_receipt);
    return;
  }
  switch (shift) {
    case 0:  // closed: open it first, step 56 continues later
      if (queue(110, {0x00})) queue(111, {}, false);
      params_.set_output_bool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED, true);
      break;
    case 1:
      params_.set_output_bool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED, false);
      queue(continue_step, {}, false);
      break;
    case 2:
      stop_with(error::shift_expired);
      break;
    default:
      // A state the driver does not know: going on would report success for a document
      // that was never made.
      log(QStringLiteral("error unknown shift state %1").arg(shift));
      stop_with(error::unknown);
      break;
  }
}

void command_engine::step_key_check() {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(110), 2, available);
  const std::uint8_t result = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(110);
    return;
  }
  if (result == 0) {
    if (queue(110, {0x01})) queue(56, {}, false);
  } else if (result == 3) {
    const std::uint8_t x = codec::read_uint8(in);
    if (in.failed()) {
      layout_failed(110);
      return;
    }
    if (queue(110, {0x03, 0x03, x})) queue(56, {}, false);
  } else if (queue(107) && queue(108)) {
    queue(109, {}, false);
  }
}

void command_engine::step_key_update_status() {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_last_request(108), 2, available);
  const std::uint8_t status = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(108);
    return;
  }
  const bool update_keys = command_ == command_type::UPDATE_FNM_KEYS;
  if (status == 0x30 || status == 0xF1) {
    if (poll_round_left(108) && queue(108, {}, true, 5000)) queue(109, {}, false);
  } else if (status == 0) {
    if (!update_keys && queue(110, {0x02})) queue(56, {}, false);
  } else if (update_keys) {
    queue(126, {}, false);
  } else {
    codec::byte_cursor first = answer_from(requests_.find_first_request(110), 2, available);
    const std::uint8_t y = codec::read_uint8(first);
    if (first.failed()) {
      layout_failed(110);
      return;
    }
    if (queue(110, {0x03, y, status})) queue(56, {}, false);
  }
}

void command_engine::step_open_shift() {
  bool electronic = false;
  switch (command_) {
    case command_type::OPEN_SHIFT:
      electronic = params_.input_true(LIBKVIT_PARAM_REPORT_ELECTRONICALLY);
      break;
    case command_type::CASH_INCOME:
    case command_type::CASH_OUTCOME:
      electronic = params_.input_true(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY);
      break;
    case command_type::OPEN_RECEIPT:
      electronic = params_.input_true(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY);
      break;
    default:
      break;
  }
  if (!queue(29, {static_cast<std::uint8_t>(electronic ? 1 : 0)})) return;
  switch (command_) {
    case command_type::OPEN_RECEIPT:
      queue(58, {}, false);
      break;
    case command_type::CASH_INCOME:
      queue(59, {}, false);
      break;
    case command_type::CASH_OUTCOME:
      queue(60, {}, false);
      break;
    default:
      break;
  }
}

void command_engine::step_open_receipt() {
  const params::param* type_param = params_.input(LIBKVIT_PARAM_RECEIPT_TYPE);
  const auto receipt_type = static_cast<std::uint8_t>(type_param != nullptr ? type_param->to_int() : 0);
  const std::vector<std::uint8_t> prefix = {0x01, 0x01, 0x00};
  const bool correction = receipt_type >= 7 && receipt_type <= 10;
  if (correction) {
    for (const int tag : correction_receipt_tags) queue_tag_write(tag, prefix);
  } else {
    for (const int tag : receipt_tags) queue_tag_write(tag, prefix);
  }
  const std::uint8_t flags = params_.input_true(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY) ? 0x04 : 0x00;
  queue(61, {flags, receipt_type});
}

void command_engine::step_cash(std::int32_t cash_step) {
  const params::param* sum = params_.input(LIBKVIT_PARAM_SUM);
  if (sum == nullptr) {
    stop_with(error::no_required_param);
    return;
  }
  std::vector<std::uint8_t> data = {
      static_cast<std::uint8_t>(params_.input_true(LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY) ? 1 : 0)};
  std::uint64_t kopecks = 0;
  // A negative, non-finite or oversized amount is refused, never sent cut to its field.
  if (!codec::scale_and_round(sum->to_double(), 100, kopecks) || !codec::write_bcd(kopecks, 5, data)) {
    log(QStringLiteral("error the sum cannot be sent to the register"));
    stop_with(error::invalid_param);
    return;
  }
  queue(cash_step, std::move(data));
}

void command_engine::step_receipt_total() {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(6), 2, available);
  const std::uint64_t total = codec::read_bcd(in, 5);
  if (in.failed()) {
    layout_failed(6);
    return;
  }
  const params::param* sum_param = params_.input(LIBKVIT_PARAM_SUM);
  std::uint64_t sum = 0;
  if (sum_param == nullptr || !codec::scale_and_round(sum_param->to_double(), 100, sum)) {
    stop_with(sum_param == nullptr ? error::no_required_param : error::invalid_param);
    return;
  }
  if (total > sum && total - sum < 100) {
    std::vector<std::uint8_t> data;
    (void)codec::write_bcd(total - sum, 5, data);
    queue(69, std::move(data));
  }
}

void command_engine::step_ofd_branch(std::int32_t step) {
  bool available = false;
  codec::byte_cursor in = answer_from(requests_.find_first_request(91), 0, available);
  const std::uint8_t relay = codec::read_uint8(in);
  if (in.failed()) {
    layout_failed(91);
    return;
  }
  if (relay != 0) {
    queue(95);
  } else {
    queue(6, {static_cast<std::uint8_t>(step == 92 ? 0x2B : 0x49), 0x00, 0x00});
  }
}

}  // namespace ts::driver
