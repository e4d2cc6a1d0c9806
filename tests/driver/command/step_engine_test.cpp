// The step engine: how a command's queue runs, the pseudo-steps, and what an answer that does
// not fit its layout does. Each case scripts a command by queuing requests itself and answers
// the register requests as they go out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"
#include "params/param_bool.h"
#include "params/param_bytearray.h"
#include "params/param_double.h"
#include "params/param_int.h"
#include "params/param_string.h"

namespace {

using ts::driver::command_engine;
using ts::driver::command_type;
using ts::driver::step;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;
namespace params = ts::driver::params;

// Gives each case the means to script a command: begin starts it, queue adds its requests, input
// sets the parameters they read, engine.run_next_request() sets the queue going and answer() feeds
// each request that waits. Requests are numbered from 0 in the order they are queued, so a case
// knows the number of the first request that the engine adds by itself: after three scripted ones
// it is 3.
class step_engine : public ts::test::engine_fixture {
 protected:
  void begin(command_type c = command_type::SEND_FROM_DEVICE) { engine.begin_device_command(c); }
  // A failed ASSERT_TRUE leaves only this helper, so the case itself goes on with the failure
  // recorded. With wait true the queue stands still until the request is answered; the cases queue
  // pseudo-steps with false, since no answer comes for them.
  void queue(step code, const std::string& data = "", bool wait = true, std::int64_t delay = 0) {
    ASSERT_TRUE(engine.requests().queue(code, hex(data), wait, delay));
  }
  void input(int id, std::unique_ptr<params::param> p) { engine.params().set_input(id, std::move(p)); }
  // The steps queued from request `first` on.
  std::vector<step> steps_from(std::uint16_t first) const {
    std::vector<step> steps;
    // Numbers run without gaps from 0 to size() - 1, so each lookup in this range finds a request.
    // A first number equal to the size gives an empty list, which is how a check that queued
    // nothing shows.
    for (std::uint16_t k = first; k < engine.requests().size(); ++k)
      steps.push_back(engine.requests().find_by_number(k)->step);
    return steps;
  }
  // The number must belong to a queued request, because the result of the lookup is dereferenced
  // as it is. Cases that read a request added by the engine first assert how many there are.
  const ts::driver::device_request& request(std::uint16_t number) const {
    return *engine.requests().find_by_number(number);
  }
  // Returns -1 when the command left no error code at all, so that a case can tell this from a
  // stored code of 0.
  std::int64_t error_output() const {
    const params::param* p = engine.params().output(LIBKVIT_PARAM_ERROR_CODE);
    return p == nullptr ? -1 : static_cast<std::int64_t>(p->to_int());
  }
};

// 19 bytes of a status answer with the receipt state at offset 18.
std::string status_answer(int receipt_state) {
  // Takes states 0 to 9 only: the one digit completes the nineteenth byte, so state 1 makes the
  // text end in 01 at offset 18.
  return "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0" + std::to_string(receipt_state);
}

TEST_F(step_engine, a_queue_of_requests_that_do_not_wait_runs_to_its_end_in_one_call) {
  begin(command_type::PRINT_TEXT);
  queue(step::text_print, "01", false);
  queue(step::text_print, "02", false);
  engine.run_next_request();
  // Each request goes out as its step's command byte followed by its data: 4C, then 01 or 02.
  // Neither waits, so the second is sent without any answer to the first.
  EXPECT_EQ(outbox.sent(), (std::vector<std::vector<std::uint8_t>>{hex("4C 01"), hex("4C 02")}));
  EXPECT_EQ(result(), err::ok);
  EXPECT_FALSE(engine.running());
}

TEST_F(step_engine, a_stored_error_code_ends_the_command_before_the_next_request) {
  begin();
  queue(step::key_update_failed, "", false);  // stores 419
  // This request would be sent if the stored code were looked at only after sending; the empty
  // outbox below shows that the code is looked at first.
  queue(step::status_read);
  engine.run_next_request();
  EXPECT_EQ(result(), err::update_keys_service);
  EXPECT_TRUE(outbox.sent().empty());
}

TEST_F(step_engine, steps_without_command_bytes) {
  struct row {
    step which;
    bool sent;
    err::value code;
  };
  // 44 carries a caller's raw command; 122 and codes outside the table have no bytes and are
  // no pseudo-step: they are refused, never sent as a bare payload. A pseudo-step that finds
  // no answer to read ends the command with 15.
  const std::vector<row> rows = {{step::raw_command, true, err::ok},
                                 {step::raw_command_alt, false, err::internal},
                                 {static_cast<step>(139), false, err::internal},
                                 {static_cast<step>(-1), false, err::internal},
                                 {step::sales_notice_begin, false, err::unknown}};
  for (const auto& r : rows) {
    SCOPED_TRACE(step_code(r.which));
    outbox.events.clear();
    begin(command_type::RUN_COMMAND);
    // The data is what tells a raw command from a refused one: step 44 sends AA BB with no command
    // byte in front, while a refused step must not let these two bytes out.
    queue(r.which, "AA BB", false);
    engine.run_next_request();
    EXPECT_EQ(result(), r.code);
    EXPECT_EQ(outbox.sent().size(), r.sent ? 1u : 0u);
    if (r.sent) {
      EXPECT_EQ(outbox.sent()[0], hex("AA BB"));
    }
  }
}

TEST_F(step_engine, an_accepted_reply_advances_and_an_unaccepted_one_ends_the_command) {
  struct row {
    command_type command;
    step which;
    err::value code;
    bool accepted;
  };
  // Whether an error code is accepted depends on the step, the code and sometimes the command. The
  // not_supported reply to fn_number_read passes under OPEN_DEVICE but not under BEEP, and
  // sales_notice_next likewise depends on its command, while fn_archive_read passes even under
  // BEEP.
  const std::vector<row> rows = {
      {command_type::OPEN_DEVICE, step::fn_number_read, err::not_supported, true},
      {command_type::BEEP, step::fn_number_read, err::not_supported, false},
      {command_type::BEEP, step::fn_archive_read, err::fn_no_more_data, true},
      {command_type::BEEP, step::fn_registration_archive_read, err::fn_no_more_data, true},
      {command_type::BEEP, step::fn_registration_read, err::fn_no_more_data, false},
      {command_type::SALE_OF_LABELED_PRODUCTS, step::sales_notice_next, err::fn_no_more_data, true},
      {command_type::BEEP, step::sales_notice_next, err::fn_no_more_data, false},
      {command_type::BEEP, step::fn_features_read, err::fn_invalid_format, true},
      {command_type::BEEP, step::marking_block_write, err::fn_invalid_format, false},
      {command_type::BEEP, step::status_read, err::shift_expired, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(step_code(r.which)) + " code " + std::to_string(r.code));
    outbox.events.clear();
    begin(r.command);
    queue(r.which);
    engine.run_next_request();
    answer("55 01", r.code);
    // The one request is also the last, so advancing past an accepted code means ending with ok. A
    // code that is not accepted becomes the result of the command unchanged.
    EXPECT_EQ(result(), r.accepted ? err::ok : r.code);
    if (r.accepted) {
      // The bytes that came with an accepted error code are kept with the request, so later steps
      // can still read them.
      EXPECT_EQ(request(0).answer, hex("55 01"));
    }
  }
}

TEST_F(step_engine, no_more_data_is_accepted_for_registration_info_only) {
  for (const std::uint64_t type : {9u, 1u}) {
    outbox.events.clear();
    // Command, step and request data are the same in both rounds, so this input alone decides:
    // with 9 the code is accepted, with 1 it ends the command.
    input(LIBKVIT_PARAM_FN_DATA_TYPE, std::make_unique<params::param_int>(type));
    begin(command_type::FN_QUERY_DATA);
    queue(step::fn_registration_read, "25 04");
    engine.run_next_request();
    answer("", err::fn_no_more_data);
    EXPECT_EQ(result(), type == 9 ? err::ok : err::fn_no_more_data);
  }
}

// Shift and receipt state decide what opening a receipt (57), cash income (27) and cash
// outcome (28) do first.
struct shift_case {
  step check;
  // Sent as the last digit of the third byte of the register answer, so it has to be a single
  // digit.
  int shift;
  int receipt;
  std::int64_t error;        // LIBKVIT_PARAM_ERROR_CODE afterwards, -1 for none
  std::vector<step> queued;  // steps queued by the check
  int auto_opened;           // LIBKVIT_PARAM_SHIFT_AUTO_OPENED: -1 unset, 0, 1
};

class shift_check : public step_engine, public ::testing::WithParamInterface<shift_case> {};

TEST_P(shift_check, by_shift_and_receipt_state) {
  const shift_case& c = GetParam();
  // The command has to fit the check step, since each check belongs to its own command: opening a
  // receipt, cash income or cash outcome.
  begin(c.check == step::receipt_open_check
            ? command_type::OPEN_RECEIPT
            : (c.check == step::cash_income_check ? command_type::CASH_INCOME : command_type::CASH_OUTCOME));
  // The cash cases run on into the step that writes the amount, which refuses a sum that has no
  // register form. A plain 1.00 keeps that refusal out of these cases.
  input(LIBKVIT_PARAM_SUM, std::make_unique<params::param_double>(1.0));
  // The shift state comes from request 0 and the receipt state from request 1. The check is
  // request 2 and does not wait, so it runs as soon as the second answer is in.
  queue(step::register_read, "12 00 01");
  queue(step::status_read);
  queue(c.check, "", false);
  engine.run_next_request();
  answer("00 00 0" + std::to_string(c.shift));
  answer(status_answer(c.receipt));
  // The check ran, and the steps it queued without waiting ran on up to the next request sent.
  EXPECT_EQ(error_output(), c.error);
  // Requests 0 to 2 are the scripted ones, so whatever stands from 3 on was added by the check or
  // by the steps it set going.
  std::vector<step> queued = steps_from(3);
  EXPECT_EQ(queued, c.queued);
  const params::param* opened = engine.params().output(LIBKVIT_PARAM_SHIFT_AUTO_OPENED);
  EXPECT_EQ(opened == nullptr ? -1 : (opened->to_bool() ? 1 : 0), c.auto_opened);
}

// An open receipt is looked at before an expired shift: shift 2 with receipt 1 gives
// denied_in_opened_receipt, and only shift 2 with receipt 0 gives shift_expired. Shift 0 starts an
// automatic opening with key_check, whose answer is still awaited, so the list ends there. Shift 1
// goes straight on to the tags, and the tag step itself queues receipt_open.
INSTANTIATE_TEST_SUITE_P(
    states, shift_check,
    ::testing::Values(shift_case{step::receipt_open_check, 1, 1, err::denied_in_opened_receipt, {}, -1},
                      shift_case{step::receipt_open_check, 2, 1, err::denied_in_opened_receipt, {}, -1},
                      shift_case{step::receipt_open_check, 2, 0, err::shift_expired, {}, -1},
                      shift_case{step::receipt_open_check, 0, 0, -1, {step::key_check, step::key_check_result}, 1},
                      shift_case{step::receipt_open_check, 1, 0, -1, {step::receipt_open_tags, step::receipt_open}, 0},
                      shift_case{step::cash_income_check, 1, 0, -1, {step::cash_income_queue, step::cash_income}, 0},
                      shift_case{step::cash_outcome_check, 1, 0, -1, {step::cash_outcome_queue, step::cash_outcome}, 0},
                      // A state the driver does not know must not end in a success.
                      shift_case{step::receipt_open_check, 7, 0, err::unknown, {}, -1}));

TEST_F(step_engine, receipt_opening_writes_the_tags_its_type_takes_in_its_order) {
  struct row {
    int receipt_type;
    std::vector<int> tags_set;
    std::vector<std::string> writes;  // data of the step-32 requests, then step 61
  };
  // A write holds 01 01 00, the tag and the length in two bytes each with the low byte first, then
  // the value. Tag 1173 is 0495 hex, so with the value 31 it reads 01 01 00 95 04 01 00 31. The
  // last entry is the opening itself, with the receipt type as its second byte. The tags are given
  // in mixed order to show that the engine's order decides, not the caller's.
  const std::vector<row> rows = {
      {1, {}, {"00 01"}},
      // A correction's type before the buyer; a receipt has no type of correction.
      {8, {1008, 1173}, {"01 01 00 95 04 01 00 31", "01 01 00 F0 03 01 00 31", "00 08"}},
      {1, {1173, 1008}, {"01 01 00 F0 03 01 00 31", "00 01"}},
      // The place of settlement: its name, its address, the machine's number.
      {2,
       {1036, 1009, 1187},
       {"01 01 00 A3 04 01 00 31", "01 01 00 F1 03 01 00 31", "01 01 00 0C 04 01 00 31", "00 02"}},
      // A correction's place of settlement after its own requisites, then the buyer, the
      // sender's e-mail and the additional requisite as a receipt writes them.
      {8,
       {1192, 1036, 1117, 1008, 1187, 1173, 1009},
       {"01 01 00 95 04 01 00 31", "01 01 00 A3 04 01 00 31", "01 01 00 F1 03 01 00 31", "01 01 00 0C 04 01 00 31",
        "01 01 00 F0 03 01 00 31", "01 01 00 5D 04 01 00 31", "01 01 00 A8 04 01 00 31", "00 08"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.receipt_type);
    outbox.events.clear();
    // Tags are appended below, so those of the previous row have to go first, or a row would write
    // tags it never set.
    engine.params().clear_inputs();
    input(LIBKVIT_PARAM_RECEIPT_TYPE, std::make_unique<params::param_int>(r.receipt_type));
    for (int tag : r.tags_set) engine.params().append_tag(tag, std::make_shared<params::param_string>("1"));
    // 1173 holds a byte: its value is the bytes given.
    if (engine.params().has_tag(1173)) {
      engine.params().input_tag_params[1173] = {std::make_shared<params::param_bytearray>(hex("31"))};
    }
    begin(command_type::OPEN_RECEIPT);
    queue(step::receipt_open_tags, "", false);
    engine.run_next_request();
    std::vector<std::string> data;
    // Request 0 is the pseudo-step itself. It queues all the writes and the opening at once, so
    // they can be read here although none has been answered.
    for (std::uint16_t k = 1; k < engine.requests().size(); ++k) {
      const auto& rq = request(k);
      EXPECT_TRUE(rq.step == step::tag_write || rq.step == step::receipt_open);
      std::string text;
      for (auto b : rq.data) {
        // Holds two hex digits, a blank and the closing null.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", b);
        text += buf;
      }
      if (!text.empty()) text.pop_back();
      data.push_back(text);
    }
    EXPECT_EQ(data, r.writes);
    // The first request sent still waits for its answer; the timeout stands in for it before the
    // next row begins.
    engine.on_receive_timeout();
  }
}

TEST_F(step_engine, cash_amounts_are_refused_when_they_have_no_register_form) {
  struct row {
    double sum;
    std::string data;  // step 30 data, empty when refused
  };
  // The sum is rounded to whole kopecks and written as ten decimal digits, two to a byte, behind a
  // leading 00. So 123.456 becomes 12346 kopecks and ends in 01 23 46, and 0.005, half a kopeck,
  // rounds up to 01. Negative sums and values that are not a number are refused.
  const std::vector<row> rows = {{123.456, "00 00 00 01 23 46"},
                                 {0.005, "00 00 00 00 00 01"},
                                 {-1.0, ""},
                                 {1e11, ""},  // 10^13 kopecks do not fit ten digits
                                 {std::nan(""), ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sum);
    outbox.events.clear();
    input(LIBKVIT_PARAM_SUM, std::make_unique<params::param_double>(r.sum));
    begin(command_type::CASH_INCOME);
    queue(step::cash_income_queue, "", false);
    engine.run_next_request();
    if (r.data.empty()) {
      EXPECT_EQ(result(), err::invalid_param);
      // The refusal has to come before anything reaches the register, so the result code alone is
      // not enough.
      EXPECT_TRUE(outbox.sent().empty());
    } else {
      ASSERT_EQ(outbox.sent().size(), 1u);
      EXPECT_EQ(outbox.sent()[0], hex("49 " + r.data));
      engine.on_receive_timeout();
    }
  }
}

TEST_F(step_engine, receipt_total_is_adjusted_only_by_less_than_a_rouble) {
  struct row {
    std::string total;  // 5-byte BCD from offset 2
    double sum;
    std::string adjust;  // step 69 data, empty when none
  };
  // The first total is 100.50 against a sum of 100.00, so the 0.50 above it is taken off. At
  // 101.00 the excess is a full rouble and no longer counts as rounding; an equal total or one
  // below the sum, such as 99.00, leaves nothing to take off.
  const std::vector<row> rows = {{"00 00 01 00 50", 100.00, "00 00 00 00 50"},
                                 {"00 00 01 01 00", 100.00, ""},
                                 {"00 00 01 00 00", 100.00, ""},
                                 {"00 00 00 99 00", 100.00, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.total);
    outbox.events.clear();
    input(LIBKVIT_PARAM_SUM, std::make_unique<params::param_double>(r.sum));
    begin(command_type::RECEIPT_TOTAL);
    queue(step::register_read, "14 00 00");
    queue(step::receipt_total_adjust, "", false);
    engine.run_next_request();
    answer("00 00 " + r.total);
    if (r.adjust.empty()) {
      // Still only the two scripted requests: the adjusting step queued nothing, so the command
      // ended with it.
      EXPECT_EQ(engine.requests().size(), 2u);
      EXPECT_EQ(result(), err::ok);
    } else {
      ASSERT_EQ(engine.requests().size(), 3u);
      EXPECT_EQ(request(2).step, step::receipt_total_round);
      EXPECT_EQ(request(2).data, hex(r.adjust));
    }
  }
}

TEST_F(step_engine, setting_bit_write) {
  struct row {
    int setting;
    bool value;
    std::string cell;   // answer of the step-7 read
    std::string write;  // step 8 data
  };
  // The value to write is worked out from the cell just read, so that the other bits of a shared
  // field survive. Bit 3 is 08: setting it in 01 gives 09, and clearing it in 09 gives 01. The
  // first four bytes of the write name the cell, with field 18 as 12 hex.
  const std::vector<row> rows = {
      // Setting 56 is stored inverted: true always writes 0.
      {56, true, "00 00 00", "02 00 01 73 00"},
      {56, true, "00 00 05", "02 00 01 73 00"},
      {56, false, "00 00 00", "02 00 01 73 01"},
      {56, false, "00 00 04", "02 00 01 73 00"},
      // Setting 5 is bit 3 of table 2, row 1, field 18.
      {5, true, "00 00 01", "02 00 01 12 09"},
      {5, false, "00 00 09", "02 00 01 12 01"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.setting) + (r.value ? " true " : " false ") + r.cell);
    outbox.events.clear();
    input(LIBKVIT_PARAM_SETTING_ID, std::make_unique<params::param_int>(r.setting));
    input(LIBKVIT_PARAM_SETTING_VALUE, std::make_unique<params::param_bool>(r.value));
    begin(command_type::WRITE_DEVICE_SETTING);
    // The read names field 12 hex in every row, even for setting 56, whose write goes to field 73
    // hex. The address written therefore comes from the setting's number and not from the request
    // before it.
    queue(step::setting_read, "02 00 01 12");
    queue(step::setting_bit_write, "", false);
    engine.run_next_request();
    answer(r.cell);
    ASSERT_EQ(engine.requests().size(), 3u);
    EXPECT_EQ(request(2).step, step::setting_write);
    EXPECT_EQ(request(2).data, hex(r.write));
    engine.on_receive_timeout();
  }
}

TEST_F(step_engine, polling_repeats_with_a_delay_until_ready) {
  begin(command_type::INIT_MGM);
  queue(step::mgm_status);
  queue(step::mgm_poll, "", false);
  engine.run_next_request();
  answer("00 00 01");  // not ready
  // One round adds two requests, the status read and the poll that will judge its answer, so the
  // poll keeps itself going without a loop in the engine.
  ASSERT_EQ(steps_from(2), (std::vector<step>{step::mgm_status, step::mgm_poll}));
  EXPECT_EQ(request(2).delay_ms, 2000);
  EXPECT_TRUE(request(2).wait_reply);
  // The delay is handed on together with the bytes and not slept through here, so the case can
  // answer at once and its 150 rounds take no real waiting time.
  EXPECT_EQ(outbox.of(outbox_event::device_bytes).back().delay_ms, 2000);
  answer("00 00 00");  // ready
  EXPECT_EQ(result(), err::ok);

  // However long the register stays busy, the poll goes on: the command's own deadline, not a
  // count of rounds, ends a register that never becomes ready.
  outbox.events.clear();
  begin(command_type::INIT_MGM);
  queue(step::mgm_status);
  queue(step::mgm_poll, "", false);
  engine.run_next_request();
  for (int round = 0; round < 150; ++round) {
    ASSERT_TRUE(engine.running()) << "round " << round;
    answer("00 00 01");
  }
  answer("00 00 00");
  EXPECT_EQ(result(), err::ok);
  // One status request from the script and one more for each of the 150 busy answers make 151.
  EXPECT_EQ(outbox.sent().size(), 151u);
}

TEST_F(step_engine, key_update_status_for_the_key_update_command) {
  struct row {
    std::string status;
    std::vector<step> queued;
  };
  // Both 30 and F1 mean another round of status and poll, 00 ends the polling with nothing queued,
  // and 05 leads to key_update_failed, which stores the error that ends the command.
  const std::vector<row> rows = {{"00 00 30", {step::key_update_status, step::key_update_poll}},
                                 {"00 00 F1", {step::key_update_status, step::key_update_poll}},
                                 {"00 00 00", {}},
                                 {"00 00 05", {step::key_update_failed}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status);
    outbox.events.clear();
    begin(command_type::UPDATE_FNM_KEYS);
    queue(step::key_update_status);
    queue(step::key_update_poll, "", false);
    engine.run_next_request();
    answer(r.status);
    EXPECT_EQ(steps_from(2), r.queued);
    if (!r.queued.empty() && r.queued[0] == step::key_update_status) {
      EXPECT_EQ(request(2).delay_ms, 5000);
    }
    if (r.queued == std::vector<step>{step::key_update_failed}) {
      EXPECT_EQ(result(), err::update_keys_service);
    }
    // Only the rows that poll again are still waiting here; the others have already ended with the
    // answer.
    if (engine.running()) engine.on_receive_timeout();
  }
}

// An answer that a step reads at fixed offsets must hold them; the command ends with 15 instead
// of reading past it.
TEST_F(step_engine, short_answers_end_the_command_with_15) {
  struct row {
    const char* name;
    command_type command;
    std::vector<std::pair<step, std::string>> requests;  // step, data (the last is the reader)
    std::string answer;                                  // of the first request
  };
  // Each answer stops before the bytes its reader needs. The shift state, for example, is the
  // third byte, so 00 00 is one byte short. In the rows with a single request there is no
  // pseudo-step, and the answer is checked when that request's own reply is taken in.
  const std::vector<row> rows = {
      {"shift state",
       command_type::OPEN_RECEIPT,
       {{step::register_read, "12 00 01"}, {step::receipt_open_check, ""}},
       "00 00"},
      {"FN number",
       command_type::OPEN_DEVICE,
       {{step::fn_number_read, ""}, {step::fn_number_report, ""}},
       "00 00 30 30"},
      {"FFD versions",
       command_type::OPEN_DEVICE,
       {{step::ffd_versions_read, ""}, {step::ffd_version_report, ""}},
       "00"},
      {"polled value", command_type::INIT_MGM, {{step::mgm_status, ""}, {step::mgm_poll, ""}}, "00 00"},
      {"firmware", command_type::OPEN_DEVICE, {{step::version_read, ""}}, "00 00 01 02 00"},
      {"document state", command_type::CHECK_DOCUMENT_CLOSED, {{step::status_read, ""}}, "00 00 00"},
      {"payment", command_type::PAYMENT, {{step::payment, ""}}, "00 00 00 00 00 00 01"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    outbox.events.clear();
    begin(r.command);
    // Only the first request waits for the answer; the reader behind it has to run by itself as
    // soon as the answer is in.
    for (std::size_t k = 0; k < r.requests.size(); ++k) queue(r.requests[k].first, r.requests[k].second, k == 0);
    engine.run_next_request();
    answer(r.answer);
    EXPECT_EQ(result(), err::unknown);
    EXPECT_FALSE(engine.running());
  }
}

TEST_F(step_engine, the_request_numbers_run_out_cleanly) {
  begin(command_type::PRINT_TEXT);
  while (!engine.requests().full()) ASSERT_TRUE(engine.requests().queue(step::text_print, {}, false));
  // The loop above fills the queue directly, while this call goes through the engine, which also
  // has to report the refusal: it returns false and leaves 15 as the error code. Nothing is run,
  // so the code can come only from here.
  EXPECT_FALSE(engine.queue(step::text_print));
  EXPECT_EQ(error_output(), err::unknown);
}

}  // namespace

namespace {

using ts::test::hex;
namespace err = ts::driver::error;

using shared_readers = ts::test::engine_fixture;

TEST_F(shared_readers, tag_query_answers_and_cancellation_counters) {
  engine.begin_device_command(ts::driver::command_type::QUERY_DATA);
  ASSERT_TRUE(engine.queue_tag_query(1213));  // uint16 tag
  ASSERT_TRUE(engine.queue_tag_query(1040));
  ASSERT_TRUE(engine.queue(step::register_read, hex("41 01 00")));
  ASSERT_TRUE(engine.queue(step::register_read, hex("2E 01 00")));
  // The tag goes out low byte first: 1213 is 04BD hex, hence BD 04, followed by 00.
  EXPECT_EQ(engine.requests().find_by_number(0)->data, hex("BD 04 00"));
  engine.run_next_request();
  // The four answers belong to the four requests in the order they were queued. In the first, the
  // tag BD 04 and the length 02 00 follow the status, and the value 34 12 is read low byte first
  // as 1234 hex.
  answer("00 00 00 BD 04 02 00 34 12");  // status 0: the value
  answer("00 07");                       // the register has no value for the tag
  answer("00 00 00 00 00 00 09 00 00 00 00 12");
  answer("00 00 00 00 00 00 00 12 34");
  EXPECT_TRUE(engine.store_tag_answer(1213));
  EXPECT_EQ(engine.params().output(1213)->to_int(), 0x1234u);
  // A tag without a value is no failure: the call returns true and simply leaves no output behind.
  EXPECT_TRUE(engine.store_tag_answer(1040));
  EXPECT_EQ(engine.params().output(1040), nullptr);
  // The counters are decimal digits packed two to a byte, so a last byte of 12 means twelve, not
  // 18. The 09 further forward in that answer is not part of the count. The argument 1 matches the
  // second byte of the requests 41 01 00 and 2E 01 00.
  EXPECT_EQ(engine.cancellation_count_answer(1), std::optional<std::uint64_t>(12));
  EXPECT_EQ(engine.cancellation_sum_answer(1), std::optional<std::uint64_t>(1234));
  EXPECT_EQ(engine.cancellation_sum_answer(2), std::nullopt);  // never read
}

}  // namespace
