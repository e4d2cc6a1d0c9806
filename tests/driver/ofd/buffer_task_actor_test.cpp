/*
 * Checks the buffer task queue from the inside out: first the pure lookup that turns a front task,
 * its owner and an answer status into a step, then the same table rows through a running actor,
 * and last whole conversations. In the fixture tests the probes play the parts around the actor:
 * command and ofd queue tasks and hear outcomes, while the test itself plays the register, reading
 * requests and feeding back answers and asynchronous results. The order matters throughout: an
 * answer carries no task id, so it is taken for the request last sent, and the next task goes out
 * only when the front one is done. Results do carry an id and are matched by it.
 */
#include "ofd/buffer_task_actor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/line_busy.h"
#include "driver/ofd/buffer_task_fixture.h"
#include "support/test_data.h"

namespace ts::test {
namespace {

using driver::error::value;
namespace code = driver::task_code;
namespace status = driver::task_status;
using driver::task_owner;
using driver::task_step;

const std::string prefix = "[7][buffer] ";

// --- The transition table, against its transcription in data/buffer_task_transitions.tsv. ---

struct transition_case {
  int code = 0;
  std::uint8_t status = 0;
  std::string log;  // empty: none
  // Filled for all three owners by the loader, so at() finds an entry whichever owner a case has.
  std::map<task_owner, task_step> steps;
};

// Reads one row per line: code and status in hex, the log text or "-", then the steps for a
// command, an ofd and an ownerless task. Blank lines and lines starting with '#' are skipped, and
// the first line left is taken as the header. A file that can't be opened gives no rows, which the
// row count in the table test catches.
std::vector<transition_case> load_transitions() {
  const auto path = ts::test::data_path("buffer_task_transitions.tsv");
  std::ifstream in(path);
  std::vector<transition_case> rows;
  std::string line;
  bool header = true;
  // The words the file may use. The lookup with at() throws on an unknown word, so a misspelt step
  // stops the run instead of passing as some default.
  const std::map<std::string, task_step> steps{{"stay", task_step::stay},
                                               {"next", task_step::next},
                                               {"fail", task_step::fail},
                                               {"abort", task_step::abort_tasks}};
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream split(line);
    // getline yields no cell after a trailing tab, so a row whose sixth cell is left empty counts
    // five cells and is skipped below; a cell without a value has to be written out, as "-" is for
    // the log.
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 6) continue;
    transition_case row;
    row.code = std::stoi(cells[0], nullptr, 16);
    row.status = static_cast<std::uint8_t>(std::stoi(cells[1], nullptr, 16));
    row.log = cells[2] == "-" ? std::string() : cells[2];
    row.steps[task_owner::command] = steps.at(cells[3]);
    row.steps[task_owner::ofd] = steps.at(cells[4]);
    row.steps[task_owner::none] = steps.at(cells[5]);
    rows.push_back(row);
  }
  return rows;
}

// Gives the steps the words of the data file, so that a failed comparison prints "stay" against
// "abort" rather than two enum numbers.
const char* step_name(task_step step) {
  switch (step) {
    case task_step::stay:
      return "stay";
    case task_step::next:
      return "next";
    case task_step::fail:
      return "fail";
    case task_step::abort_tasks:
      return "abort";
  }
  return "?";
}

TEST(buffer_task_transitions, every_row_matches_the_transcription) {
  const auto rows = load_transitions();
  // Guards against rows skipped by the loader or a missing file, either of which would let the
  // loop pass with fewer checks. Adding a row to the table means changing this number; 24 rows
  // make 72 checks, one for each owner.
  ASSERT_EQ(rows.size(), 24u);
  for (const auto& row : rows) {
    for (const auto& [owner, expected] : row.steps) {
      const auto got = driver::find_task_transition(row.code, owner, row.status);
      SCOPED_TRACE(testing::Message() << std::hex << row.code << " " << int(row.status) << " owner "
                                      << static_cast<int>(owner));
      EXPECT_STREQ(step_name(got.step), step_name(expected));
      // The lookup returns a null pointer where nothing is logged, and a std::string can't be
      // built from null, hence the test before the conversion to the empty text used in the row.
      EXPECT_EQ(got.log ? std::string(got.log) : std::string(), row.log);
    }
  }
}

// The complement of the table test: six front codes with all 256 statuses, less the listed pairs,
// for each owner. An unexpected byte must leave the front task where it is and write nothing to
// the log.
TEST(buffer_task_transitions, statuses_outside_the_table_wait_silently) {
  const auto rows = load_transitions();
  for (int front : {int{code::add}, int{code::ack}, int{code::req}, int{code::abort}, int{code::marker}, 0x00}) {
    // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int s = 0; s <= 0xFF; ++s) {
      bool listed = false;
      for (const auto& row : rows) listed = listed || (row.code == front && row.status == s);
      if (listed) continue;
      for (auto owner : {task_owner::command, task_owner::ofd, task_owner::none}) {
        const auto got = driver::find_task_transition(front, owner, static_cast<std::uint8_t>(s));
        EXPECT_EQ(got.step, task_step::stay) << std::hex << front << " " << s;
        EXPECT_EQ(got.log, nullptr);
      }
    }
  }
}

// --- The same rows through a running actor: front task x answer status -> what happens. ---

struct actor_case {
  transition_case row;
  task_owner owner;   // owner of the front task
  std::string front;  // "add", "ack" or "abort"
};

// Spreads the rows over the kinds of front task the actor can be brought to. An Add row gives
// three cases, one per owner; an Ack or Abort row gives one, with no owner, and is therefore
// judged by the last column of the table.
std::vector<actor_case> actor_cases() {
  std::vector<actor_case> cases;
  for (const auto& row : load_transitions()) {
    if (row.code == code::add) {
      for (auto owner : {task_owner::command, task_owner::ofd, task_owner::none}) cases.push_back({row, owner, "add"});
    } else if (row.code == code::ack) {
      cases.push_back({row, task_owner::none, "ack"});
    } else if (row.code == code::abort) {
      cases.push_back({row, task_owner::none, "abort"});
    }
    // The actor never queues a Req: its rows are covered by the table test above.
  }
  return cases;
}

class buffer_task_transition_run : public buffer_task_fixture, public testing::WithParamInterface<actor_case> {
 protected:
  // Puts a task of the case's kind at the front, sent and awaiting its answer, with one more
  // command task queued behind it. Returns the probe that owns the front task, if any.
  caf::scoped_actor* make_front() {
    const actor_case& c = GetParam();
    caf::scoped_actor* owner = nullptr;
    if (c.front == "add" && c.owner == task_owner::command) {
      add_task({0x10});
      expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x10});
      owner = &command;
    } else if (c.front == "add" && c.owner == task_owner::ofd) {
      ofd->send(actor, new_buffer_ofd_task_atom_v, bytes{0x20});
      expect_request({code::add, 0x00, 0x01, 0x00, 0x00, 0x20});
      owner = &ofd;
    } else if (c.front == "add") {
      // The EoT task that follows an exchange record.
      const std::uint8_t eot = reset_buffer();
      // The record completes the pending EoT task. Once its Ack is answered, the actor sends the
      // next EoT Add, five bytes with no payload, and that request is left unanswered here so that
      // the case's status goes to it.
      async_result({status::async_ack, eot, 0x33});
      EXPECT_TRUE(next_outcome(ofd).has_value());
      expect_request({code::ack, eot});
      answer({status::result});
      const auto sent = next_request();
      EXPECT_TRUE(sent && sent->size() == 5 && (*sent)[1] == 0x07);
    } else if (c.front == "ack") {
      // The outcome is taken from the command probe at this point because the task is over for its
      // owner; what remains at the front is the Ack, which belongs to nobody, so null is returned.
      const std::uint8_t id = run_until_in_progress({0x10});
      async_result({status::async_ack, id, 0x01, 0x00});
      EXPECT_TRUE(next_outcome(command).has_value());
      expect_request({code::ack, id});
    } else {
      // Nothing is awaiting an answer yet, so the Abort goes out at once and becomes the front
      // task.
      command->send(actor, start_work_buffer_atom_v);
      expect_request({code::abort});
    }
    // Gives the queue something to move on to. With the front task alone, a step to the next task
    // would send nothing and look the same as staying.
    add_task({0x99});
    return owner;
  }
};

// Tells the steps apart by what can be seen from outside: staying sends nothing, aborting sends
// the single Abort byte, and both next and fail send something else. Those two differ in what the
// front task's owner hears, an error for fail and silence for next, so for a task without an owner
// they look alike here.
TEST_P(buffer_task_transition_run, answer_status_leads_to_the_listed_step) {
  const actor_case& c = GetParam();
  caf::scoped_actor* owner = make_front();
  const task_step step = c.row.steps.at(c.owner);
  answer({c.row.status});

  // Silence can only be shown by letting a limit run out, so staying has a limit of its own; the
  // other steps wait for a request that is expected to come.
  const auto sent = next_request(step == task_step::stay ? quiet : wait);
  switch (step) {
    case task_step::stay:
      EXPECT_FALSE(sent.has_value());
      break;
    case task_step::next:
    case task_step::fail:
      ASSERT_TRUE(sent.has_value());
      EXPECT_NE((*sent)[0], code::abort);
      break;
    case task_step::abort_tasks:
      ASSERT_TRUE(sent.has_value());
      EXPECT_EQ(*sent, bytes{code::abort});
      break;
  }
  if (owner != nullptr) {
    const auto heard = next_outcome(*owner, quiet);
    if (step == task_step::fail) {
      ASSERT_TRUE(heard.has_value());
      // The answer was the bare status byte with no error bytes behind it, so there is nothing to
      // derive a more exact code from.
      EXPECT_EQ(heard->code, driver::error::unknown);
      EXPECT_TRUE(heard->data.empty());
    } else {
      EXPECT_FALSE(heard.has_value()) << "the owner hears nothing";
    }
  }
  // Counts the complaints about the register's behaviour: one, at level 0 and with the row's exact
  // text, if the row lists a log line, and none otherwise. Other log lines of the run are ignored.
  std::size_t incorrect = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("INCORRECT BEHAVIOR") == std::string::npos) continue;
    ++incorrect;
    EXPECT_EQ(line.text, prefix + c.row.log);
    EXPECT_EQ(line.level, 0);
  }
  EXPECT_EQ(incorrect, c.row.log.empty() ? 0u : 1u);
}

// Test names must be unique and may hold only letters, digits and underscores. An Add row with
// status 0xA4 and the ofd owner becomes "add_a4_ofd"; without the owner its three cases would
// share a name. The status goes through int because a std::uint8_t would be printed as a
// character.
std::string case_name(const testing::TestParamInfo<actor_case>& info) {
  std::ostringstream name;
  name << info.param.front << "_" << std::hex << int(info.param.row.status);
  if (info.param.front == "add") {
    name << (info.param.owner == task_owner::command ? "_command"
             : info.param.owner == task_owner::ofd   ? "_ofd"
                                                     : "_eot");
  }
  return name.str();
}

INSTANTIATE_TEST_SUITE_P(table, buffer_task_transition_run, testing::ValuesIn(actor_cases()), case_name);

// --- Task ids. ---

TEST_F(buffer_task_fixture, ordinary_task_ids_run_from_01_to_dd_and_wrap) {
  std::vector<std::uint8_t> ids;
  // Two more than the 221 ids from 0x01 to 0xDD, so the last two tasks show the sequence starting
  // over.
  for (int i = 0; i < 223; ++i) {
    const bytes data{static_cast<std::uint8_t>(i)};
    // One task from the other owner in the middle: its second byte is 0x00 instead of 0x01, yet it
    // takes id 101 from the same sequence.
    if (i == 100) {
      ofd->send(actor, new_buffer_ofd_task_atom_v, data);
    } else {
      add_task(data);
    }
    const auto sent = next_request();
    ASSERT_TRUE(sent && sent->size() == 6);
    EXPECT_EQ((*sent)[0], code::add);
    EXPECT_EQ((*sent)[1], i == 100 ? 0x00 : 0x01);
    EXPECT_EQ((*sent)[3], 0x00);
    EXPECT_EQ((*sent)[4], 0x00);
    EXPECT_EQ((*sent)[5], data[0]);
    ids.push_back((*sent)[2]);
    // Ends the task, so that the next round's Add isn't held back behind it.
    answer({status::waiting});
  }
  // Index 220 gives 0xDD, index 221 gives 1 again and index 222 gives 2; zero is not used as an
  // id.
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i % 0xDD + 1) << i;
}

// Each exchange record ends the pending EoT task and arms another under the other id: 0xDF, 0xDE,
// 0xDF, 0xDE. Two ids are enough to tell a repeated record from a new one, because the repeat
// names the id that is no longer pending.
TEST_F(buffer_task_fixture, eot_ids_alternate_from_df_and_duplicates_are_dropped) {
  EXPECT_EQ(reset_buffer(), 0xDF);
  std::uint8_t pending = 0xDF;
  for (std::uint8_t expected_next : {0xDE, 0xDF, 0xDE}) {
    // What the owner gets is the result without its first two bytes, the status and the task id.
    const bytes record{0x0A, pending};
    async_result({status::async_ack, pending, 0x0A, pending});
    const auto forwarded = next_outcome(ofd);
    ASSERT_TRUE(forwarded.has_value());
    EXPECT_EQ(forwarded->code, driver::error::ok);
    EXPECT_EQ(forwarded->data, record);
    expect_request({code::ack, pending});
    answer({status::result});
    expect_request({code::add, 0x07, expected_next, 0x00, 0x00});
    answer({status::waiting});

    // The same record again: no longer pending, nothing forwarded or armed.
    async_result({status::async_ack, pending, 0x0A, pending});
    expect_no_request();
    EXPECT_FALSE(next_outcome(ofd, quiet).has_value());
    pending = expected_next;
  }
  // The status of an EoT result is not examined.
  async_result({0x00, pending});
  // Three rounds leave 0xDE pending. A result of just two bytes is still forwarded and
  // acknowledged.
  EXPECT_TRUE(next_outcome(ofd).has_value());
  expect_request({code::ack, pending});
}

// The id comes from the EoT sequence, whose first value is 0xDF, and not from the ordinary one,
// which would give 0x01. The flag byte becomes 0x05 where an ordinary task that wants its result
// has 0x01.
TEST_F(buffer_task_fixture, a_task_flagged_end_of_transfer_takes_the_next_eot_id) {
  command->send(actor, new_buffer_task_atom_v, bytes{0x44}, ts::driver::task_result_wanted,
                ts::driver::task_flag_1_clear, ts::driver::end_of_transfer_task_id);
  expect_request({code::add, 0x05, 0xDF, 0x00, 0x00, 0x44});
}

// --- Ordinary runs. ---

TEST_F(buffer_task_fixture, request_in_progress_then_result_acknowledged) {
  // The tag travels with the task inside the driver: it is not among the request's bytes, but
  // comes back with the outcome so that the sender can tell which task it belongs to.
  command->send(actor, new_buffer_task_atom_v, bytes{0x3F}, ts::driver::task_result_wanted,
                ts::driver::task_flag_1_clear, ts::driver::ordinary_task_id, driver::task_tag{42});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x3F});
  answer({status::in_progress});
  expect_no_request();
  async_result({status::async_ack, 0x01, 0x3F, 0x00, 0x12});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::ok);
  EXPECT_EQ(got->data, (bytes{0x3F, 0x00, 0x12}));
  EXPECT_EQ(got->tag, driver::task_tag{42});
  expect_request({code::ack, 0x01});
  answer({status::result});
  expect_no_request();
  EXPECT_EQ(log.count(prefix + "request 3f "), 1u);
  EXPECT_EQ(log.count(prefix + "response 3f 00 12 "), 1u);
}

TEST_F(buffer_task_fixture, a_new_task_waits_behind_the_awaited_one) {
  run_until_in_progress({0x01});
  add_task({0x02});
  expect_no_request();
  async_result({status::async_ack, 0x01, 0x01, 0x00});
  ASSERT_TRUE(next_outcome(command).has_value());
  // The Ack overtakes the task already queued, so the register has its acknowledgement before it
  // is given new work.
  expect_request({code::ack, 0x01});
  answer({status::result});
  expect_request({code::add, 0x01, 0x02, 0x00, 0x00, 0x02});
}

TEST_F(buffer_task_fixture, start_work_drops_the_queue_then_aborts_and_reports) {
  add_task({0x01});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x01});
  // With the Add answered, no answer is outstanding and the start of work can send its Abort
  // immediately; the test after this one covers the other case.
  answer({status::in_progress});
  add_task({0x02});
  command->send(actor, start_work_buffer_atom_v, driver::task_tag{5});
  expect_request({code::abort});
  answer({status::result});
  expect_request({code::add, 0x07, 0xDF, 0x00, 0x00});
  answer({status::waiting});
  // The report comes only after the Abort and the fresh EoT task have both been answered, and
  // carries the tag of the start request.
  const auto marker = next_outcome(command);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->code, driver::error::ok);
  EXPECT_TRUE(marker->data.empty());
  EXPECT_EQ(marker->tag, driver::task_tag{5});
  expect_no_request();
  EXPECT_FALSE(next_outcome(command, quiet).has_value()) << "dropped tasks' owners hear nothing";
}

// An Abort sent at once would be followed by the Add's late answer, and since answers name no
// task, that answer would be taken for the Abort's. The Abort is therefore held back until the
// answer is in, even though the Add itself has been dropped.
TEST_F(buffer_task_fixture, start_work_waits_for_the_answer_already_on_its_way) {
  add_task({0x01});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x01});
  command->send(actor, start_work_buffer_atom_v);
  expect_no_request();
  answer({status::in_progress});  // the late answer to the dropped Add, not to the Abort
  expect_request({code::abort});
  answer({status::result});
  expect_request({code::add, 0x07, 0xDF, 0x00, 0x00});
}

// The stop marker is a place in the queue: with nothing before it, it reports straight away;
// behind a task, it waits for that task to end.
TEST_F(buffer_task_fixture, stop_work_reports_once_the_queue_before_it_has_drained) {
  command->send(actor, stop_work_buffer_atom_v);
  auto marker = next_outcome(command);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->code, driver::error::ok);

  add_task({0x01});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x01});
  command->send(actor, stop_work_buffer_atom_v, driver::task_tag{9});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
  // This status ends the Add without an outcome for its owner, so the next thing the command probe
  // hears is the marker.
  answer({status::waiting});
  marker = next_outcome(command);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->tag, driver::task_tag{9});
}

// --- Asynchronous results are matched to the awaited task by id. ---

TEST_F(buffer_task_fixture, a_result_for_another_task_is_dropped_and_acknowledged) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({status::async_ack, 0x55, 0xEE});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
  EXPECT_EQ(log.count(prefix + "response for task 55 dropped: no such task awaited"), 1u);
  // The Ack for the foreign id 0x55 has to wait while the task at the front is still awaiting its
  // result. It goes out last, after the awaited task's own Ack.
  expect_no_request();
  async_result({status::async_ack, id, 0x01, 0x00});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->data, (bytes{0x01, 0x00}));
  expect_request({code::ack, id});
  answer({status::result});
  expect_request({code::ack, 0x55});
}

// A repeated result can come at three moments: while its Ack is unanswered, after the Ack is
// answered, and while a later task waits for a result of its own. In none of them may the owner
// hear it again.
TEST_F(buffer_task_fixture, duplicate_results_are_dropped_without_a_second_ack) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({status::async_ack, id, 0x01});
  ASSERT_TRUE(next_outcome(command).has_value());
  expect_request({code::ack, id});
  async_result({status::async_ack, id, 0x01});  // while its Ack is on its way
  answer({status::result});
  async_result({status::async_ack, id, 0x01});  // after it
  expect_no_request();
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
  EXPECT_EQ(log.count("dropped: duplicate"), 2u);

  // The next command is not answered with the old result.
  const std::uint8_t next_id = run_until_in_progress({0x02});
  async_result({status::async_ack, id, 0x01});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
  async_result({status::async_ack, next_id, 0x02});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->data, bytes{0x02});
}

// The first byte says what the register wants back: async_ack asks for an Ack even if no task
// waits for the result, while async_abort on an empty queue leads to no request at all.
TEST_F(buffer_task_fixture, a_result_on_an_empty_queue_is_acknowledged_only_when_asked) {
  async_result({status::async_abort, 0x09, 0x01});
  expect_no_request();
  async_result({status::async_ack, 0x09, 0x01});
  expect_request({code::ack, 0x09});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
}

// A result needs at least two bytes, the status and the id. Shorter ones can't be matched to a
// task, so the front task keeps waiting; exactly two bytes make a valid result with an empty
// payload.
TEST_F(buffer_task_fixture, short_results_are_logged_and_dropped) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({});
  async_result({status::async_ack});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
  EXPECT_EQ(log.count(prefix + "short response dropped "), 2u);
  async_result({status::async_ack, id});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->data.empty());
  expect_request({code::ack, id});
}

TEST_F(buffer_task_fixture, a_result_marked_a7_aborts_the_register_tasks) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({status::async_abort, id, 0x01, 0x00});
  ASSERT_TRUE(next_outcome(command).has_value());
  // The owner still gets its result, but the Abort takes the place of the Ack and a fresh EoT task
  // follows it.
  expect_request({code::abort});
  answer({status::result});
  expect_request({code::add, 0x07, 0xDF, 0x00, 0x00});
}

// The driver code of a result's payload.
TEST(buffer_task_codes, async_payload_codes) {
  struct row {
    bytes payload;
    value expected;
  };
  // A first byte of 0x55 marks an error, and the next byte says which; elsewhere 0x55 is plain
  // data, as in the second row. Code 0xF6 is refined by a third byte: with 0x05 it gives 419, with
  // none 110, and with the unmapped 0x02 unknown.
  const std::vector<row> rows{
      {{}, driver::error::ok},
      {{0x01, 0x00, 0x55}, driver::error::ok},
      {{0x55, 0x00}, driver::error::ok},
      {{0x55, 0x88}, static_cast<value>(68)},
      {{0x55, 0x8C, 0x00}, driver::error::invalid_password},
      {{0x55, 0xF6, 0x05}, static_cast<value>(419)},
      {{0x55, 0xF6}, static_cast<value>(110)},
      // A non-zero byte without a mapping is an error of unknown kind, never success.
      {{0x55, 0x01}, driver::error::unknown},
      {{0x55, 0xF6, 0x02}, driver::error::unknown},
      {{0x55}, driver::error::unknown},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(driver::async_result_code(r.payload), r.expected) << testing::PrintToString(r.payload);
  }
}

TEST(buffer_task_codes, refused_add_codes) {
  EXPECT_EQ(driver::refused_add_code("\xA4"), driver::error::unknown);
  EXPECT_EQ(driver::refused_add_code(std::string("\xA4\x55\x88", 3)), static_cast<value>(68));
  EXPECT_EQ(driver::refused_add_code(std::string("\xA4\x55\xF6\x05", 4)), static_cast<value>(419));
  // A zero after 0x55 means success in an asynchronous result, but a refused Add can't have
  // succeeded, so it becomes unknown. The length is passed because the string would otherwise end
  // at the zero byte.
  EXPECT_EQ(driver::refused_add_code(std::string("\xA4\x55\x00", 3)), driver::error::unknown);
  EXPECT_EQ(driver::refused_add_code(std::string("\xA4\x01\x88", 3)), driver::error::unknown);
}

TEST_F(buffer_task_fixture, an_unknown_register_error_reaches_the_owner_as_unknown) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({status::async_ack, id, 0x55, 0x01});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::unknown);
  // The payload is handed over along with the error code, whereas a task refused at its Add ends
  // with empty data.
  EXPECT_EQ(got->data, (bytes{0x55, 0x01}));
}

// --- Nothing wedges the queue. ---

TEST_F(buffer_task_fixture, a_failed_task_gives_its_owner_an_error_and_the_queue_moves_on) {
  struct row {
    bytes answer;
    value link_error;
    value expected;
  };
  const std::vector<row> rows{
      {{}, driver::error::device_not_found, driver::error::device_not_found},  // the link failed
      {{status::error, 0x55, 0x8C}, driver::error::ok, driver::error::invalid_password},
      {{status::error}, driver::error::ok, driver::error::unknown},
  };
  std::uint8_t id = 0;
  add_task({0x00});
  expect_request({code::add, 0x01, ++id, 0x00, 0x00, 0x00});
  for (const auto& r : rows) {
    // Queued before the current task fails, so that the request expected below proves the queue
    // moved on by itself. In the first round the task with id 1 fails and id 2 goes out with
    // payload 0x01.
    add_task({id});
    answer(r.answer, r.link_error);
    const auto got = next_outcome(command);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->code, r.expected);
    EXPECT_TRUE(got->data.empty());
    expect_request({code::add, 0x01, static_cast<std::uint8_t>(id + 1), 0x00, 0x00, id});
    ++id;
  }
}

TEST_F(buffer_task_fixture, a_lost_answer_ends_the_task_with_connection_lost_and_aborts) {
  add_task({0x01});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x01});
  add_task({0x02});
  const auto got = next_outcome(command, deadline * 3);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::connection_lost);
  expect_request({code::abort});
  answer({status::result});
  expect_request({code::add, 0x07, 0xDF, 0x00, 0x00});
  answer({status::waiting});
  // The task queued behind survives the Abort and is sent after the EoT task; starting work, by
  // contrast, empties the queue.
  expect_request({code::add, 0x01, 0x02, 0x00, 0x00, 0x02});
}

TEST_F(buffer_task_fixture, a_missing_async_result_also_has_a_deadline) {
  // The Add has been answered here, so what runs out is the wait for the result; it ends in the
  // same error and Abort as a lost answer.
  const std::uint8_t id = run_until_in_progress({0x01});
  const auto got = next_outcome(command, deadline * 3);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::connection_lost);
  expect_request({code::abort});
  // The result arriving after all is stale.
  async_result({status::async_ack, id, 0x01});
  EXPECT_FALSE(next_outcome(command, quiet).has_value());
}

// On a slow line the result may take longer than the deadline to arrive; while its bytes keep
// coming the task keeps waiting, each notice giving it the whole deadline again.
TEST_F(buffer_task_fixture, a_result_still_arriving_keeps_its_task_waiting_past_the_deadline) {
  const std::uint8_t id = run_until_in_progress({0x12});
  const auto until = std::chrono::steady_clock::now() + deadline * 3;
  while (std::chrono::steady_clock::now() < until) {
    manager->send(actor, line_busy_atom_v);
    // Serves as the pause between notices as well as the check: six notices fit into one deadline,
    // and the loop runs for three deadlines, so the task would be given up if a notice didn't
    // restart the wait.
    ASSERT_FALSE(next_outcome(command, deadline / 6).has_value()) << "given up while the result was arriving";
  }
  async_result({status::async_ack, id, 0x12, 0x34});
  const auto got = next_outcome(command);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::ok);
  EXPECT_EQ(got->data, (bytes{0x12, 0x34}));
  // The acknowledgement follows; no Abort came in between.
  expect_request({code::ack, id});
}

TEST_F(buffer_task_fixture, a_silent_register_drains_the_queue_and_stops_sending) {
  add_task({0x01});
  // Nothing is answered, so each request ends by its deadline; the loop stops once three deadlines
  // pass without a new one.
  std::vector<bytes> sent;
  while (auto request = next_request(deadline * 3)) sent.push_back(*request);
  // The Add, then the Abort and the EoT task it leads to; each given up once.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], bytes{code::abort});
  EXPECT_EQ(sent[2], (bytes{code::add, 0x07, 0xDF, 0x00, 0x00}));
  const auto got = next_outcome(command, quiet);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::connection_lost);
  // Still serving.
  add_task({0x02});
  expect_request({code::add, 0x01, 0x02, 0x00, 0x00, 0x02});
}

TEST_F(buffer_task_fixture, a_refused_ack_is_sent_again_after_abort_and_a_fresh_eot) {
  const std::uint8_t id = run_until_in_progress({0x01});
  async_result({status::async_ack, id, 0x01});
  ASSERT_TRUE(next_outcome(command).has_value());
  expect_request({code::ack, id});
  answer({0xB2});
  expect_request({code::abort});
  answer({status::result});
  expect_request({code::add, 0x07, 0xDF, 0x00, 0x00});
  answer({status::waiting});
  // The refused Ack isn't lost with the Abort: it is sent again under the same id once the EoT
  // task has been answered.
  expect_request({code::ack, id});
}

TEST_F(buffer_task_fixture, a_register_that_keeps_refusing_is_given_up_on) {
  add_task({0x01});
  int sent = 0;
  while (auto request = next_request(quiet)) {
    ++sent;
    // Keeps the test from running forever if the actor went on sending after each refusal.
    ASSERT_LT(sent, 100) << "the refusals never end";
    answer({0xB1});
  }
  const auto got = next_outcome(command, quiet);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->code, driver::error::unknown);
  // Each refusal up to the limit is followed by another request, and the one after that ends the
  // attempts, hence one request more than the limit. The queue must still work afterwards, as the
  // next task shows.
  EXPECT_EQ(sent, driver::buffer_task_actor::refusal_limit + 1);
  add_task({0x02});
  expect_request({code::add, 0x01, 0x02, 0x00, 0x00, 0x02});
}

// --- What the log shows of requests and answers. ---

TEST(buffer_task_log, secrets_are_cut_from_requests) {
  struct row {
    bytes request;
    bytes shown;
  };
  // A request starting with 0x50 is cut after its five-byte address, and only for the secret
  // fields. One starting with 0x46 carries no value and is shown whole, even for a secret field.
  // The two-byte request is too short to hold an address and has to pass unchanged.
  const std::vector<row> rows{
      {{0x56, 0x01, 0x00, 0x00, 0x00, 0x30}, {0x56, 0x01}},
      // Setting 11, the access password: table 2, row 1, field 23.
      {{0x50, 0x02, 0x00, 0x01, 0x17, 0x12, 0x34}, {0x50, 0x02, 0x00, 0x01, 0x17}},
      // Setting 94, the first cashier's password: table 3, row 1, field 1.
      {{0x50, 0x03, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01}, {0x50, 0x03, 0x00, 0x01, 0x01}},
      // Setting 0, the register's number in the shop, is no secret.
      {{0x50, 0x02, 0x00, 0x01, 0x01, 0x05}, {0x50, 0x02, 0x00, 0x01, 0x01, 0x05}},
      {{0x46, 0x02, 0x00, 0x01, 0x17}, {0x46, 0x02, 0x00, 0x01, 0x17}},
      {{0x3F}, {0x3F}},
      {{0x50, 0x02}, {0x50, 0x02}},
  };
  for (const auto& r : rows) EXPECT_EQ(driver::loggable_request(r.request), r.shown);

  // Reading a field is judged by the request, since the answer doesn't say which field it holds:
  // field 0x17 is secret and field 0x01 is not.
  EXPECT_TRUE(driver::answer_is_secret({0x46, 0x02, 0x00, 0x01, 0x17}));
  EXPECT_TRUE(driver::answer_is_secret({0x12}));
  EXPECT_FALSE(driver::answer_is_secret({0x46, 0x02, 0x00, 0x01, 0x01}));
  EXPECT_FALSE(driver::answer_is_secret({0x3F}));
}

TEST_F(buffer_task_fixture, secret_requests_and_answers_stay_out_of_the_log) {
  add_task({0x56, 0x01, 0x00, 0x00, 0x00, 0x30});
  expect_request({code::add, 0x01, 0x01, 0x00, 0x00, 0x56, 0x01, 0x00, 0x00, 0x00, 0x30});
  answer({status::waiting});
  const std::uint8_t id = run_until_in_progress({0x46, 0x02, 0x00, 0x01, 0x17});
  async_result({status::async_ack, id, 0x46, 0x00, 0x12, 0x34});
  ASSERT_TRUE(next_outcome(command).has_value());
  EXPECT_EQ(log.count(prefix + "request 56 01 "), 1u);
  EXPECT_EQ(log.count(prefix + "response 46 00 "), 1u);
  // The counts above would also match lines that went on past the shown bytes, so all log lines
  // are searched for the tail of the first request and for the value in the answer.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.text.find("00 30"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("12 34"), std::string::npos) << line.text;
  }
}

// --- Life cycle. ---

TEST_F(buffer_task_fixture, init_names_the_register_and_terminate_ends_the_actor) {
  EXPECT_EQ(log.count(prefix + "init"), 1u);
  // Starts as a value other than the expected one, so that a missing reply fails the check below.
  value reply = driver::error::internal;
  manager->request(actor, wait, terminate_atom_v).receive([&](value v) { reply = v; }, [](caf::error&) {});
  EXPECT_EQ(reply, driver::error::ok);
  EXPECT_EQ(log.count(prefix + "terminate_atom"), 1u);
  // CAF delivers the down message even if the actor has ended before it is monitored, so the actor
  // can't slip away between the reply and this line.
  manager->monitor(actor);
  bool down = false;
  manager->receive([&](caf::down_msg&) { down = true; }, caf::after(wait) >> [] {});
  EXPECT_TRUE(down);
}

TEST_F(buffer_task_fixture, an_answer_no_task_waits_for_is_dropped_without_a_reply_to_its_sender) {
  // Before any task and once the queue is idle: a reply would reach the device manager as an
  // error it does not expect.
  for (const bool after_a_task : {false, true}) {
    SCOPED_TRACE(after_a_task ? "idle" : "before any task");
    if (after_a_task) reset_buffer();
    answer({}, driver::error::connection_lost);
    bool replied = false;
    // Catches an error and, through the fallback, messages of other types, so a reply in whatever
    // form is noticed within the limit.
    manager->receive([&](caf::error&) { replied = true; },
                     caf::others >> [&](caf::message_view&) -> caf::result<caf::message> {
                       replied = true;
                       return caf::message();
                     },
                     caf::after(quiet) >> [] {});
    EXPECT_FALSE(replied);
    EXPECT_FALSE(next_outcome(command, quiet).has_value());
  }
}

}  // namespace
}  // namespace ts::test
