#pragma once

// A register's buffered-task actor. The register carries out requests as buffered tasks: the
// driver adds a task under a one-byte id, the register answers every request with a status
// byte, and a task whose result is not ready at once delivers it later as an asynchronous
// message carrying the task id. The actor keeps the register's tasks in one queue, sends them
// one at a time through the device-manager actor, reads each status through a fixed
// transition table, sends the acknowledgements and aborts the protocol needs and hands every
// outcome to the task's owner. It also keeps one end-of-transfer (EoT) task pending on the
// register, under the ids 0xDE and 0xDF in turn; the register completes it with an exchange
// record of its fiscal storage, which goes to the OFD actor.
//
// Messages taken (main handlers, present in every behaviour):
//   (terminate_atom)                                   -> error::value 0, the actor quits
//   (new_buffer_task_atom, bytes, bool, bool, bool)    a request of the command actor
//   (new_buffer_task_atom, bytes, bool, bool, bool, task_tag)
//   (new_buffer_ofd_task_atom, bytes)                  an exchange record of the OFD actor
//   (buffer_task_async_result_atom, std::string)       an asynchronous register message
//   (start_work_buffer_atom[, task_tag])        reset the register's task buffer
//   (stop_work_buffer_atom[, task_tag])         report when the queue has drained
//   (line_busy_atom)                                   an answer still arriving: a front task
//                                                      that waits has its whole wait again
// initial behaviour only:
//   (init_atom, device manager, command actor, OFD actor, std::string uid) -> error::value 0
// busy behaviour only:
//   (buffer_task_result_atom, error::value, std::string) the register's answer to the front task
//
// Every abort of the register's tasks is told to the OFD actor as (start_work_buffer_atom): the
// register gives up its exchange with them.
//
// Outcomes go out as (command_task_result_atom, error::value, bytes) to the owner; a command
// task (or marker) that came with a task_tag is answered with the tag appended,
// (command_task_result_atom, error::value, bytes, task_tag), so that its sender can tell
// the outcomes of an earlier request from those of the current one. The tag is kept with the
// queued entry and never interpreted.
//
// Beyond the bare protocol the actor never lets the queue wedge:
// - the front task has a deadline (command_receive of the timeouts, counted from the last bytes
//   heard on the register's line): when it passes without an answer, an owned task's owner hears connection_lost, the
//   register's tasks are aborted and the queue moves on;
// - an Add answered Error gives its owner an error (the register's mapped code, else unknown);
// - an asynchronous result is matched to the front task by its task id; a stale or duplicate
//   one is dropped (an unmatched A6 result is still acknowledged), and one shorter than its
//   two header bytes is logged and dropped;
// - a register that keeps refusing (B1 to B4) is given up on after a bounded run of retries.

#include <QString>
#include <array>
#include <caf/atom.hpp>
#include <caf/event_based_actor.hpp>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/command_task_messages.h"
#include "common/deadline_timer.h"
#include "dictionary/error.h"

namespace ts {
class timeouts_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// Who receives a task's outcome.
enum class task_owner : int { none = 0, command = 1, ofd = 2 };

// Codes of the buffered-task protocol: the first byte of a request or of an answer.
namespace task_code {
inline constexpr std::uint8_t marker = 0xC0;  // a notification in the queue, never sent
inline constexpr std::uint8_t add = 0xC1;
inline constexpr std::uint8_t ack = 0xC2;
inline constexpr std::uint8_t req = 0xC3;
inline constexpr std::uint8_t abort = 0xC4;
}  // namespace task_code

namespace task_status {
inline constexpr std::uint8_t pending = 0xA1;
inline constexpr std::uint8_t in_progress = 0xA2;
inline constexpr std::uint8_t result = 0xA3;
inline constexpr std::uint8_t error = 0xA4;
inline constexpr std::uint8_t stopped = 0xA5;
inline constexpr std::uint8_t async_ack = 0xA6;    // asynchronous result: acknowledge it
inline constexpr std::uint8_t async_abort = 0xA7;  // asynchronous result: abort the tasks
inline constexpr std::uint8_t waiting = 0xA8;
inline constexpr std::uint8_t refused_first = 0xB1;  // B1 to B4: abort and send again
inline constexpr std::uint8_t refused_last = 0xB4;
}  // namespace task_status

// Task ids: ordinary ids run 0x01 to 0xDD; the EoT task takes 0xDE and 0xDF in turn.
inline constexpr std::uint8_t first_task_id = 0x01;
inline constexpr std::uint8_t last_task_id = 0xDD;
inline constexpr std::uint8_t eot_task_id_a = 0xDE;
inline constexpr std::uint8_t eot_task_id_b = 0xDF;

// One queue entry.
struct buffered_task {
  task_owner owner = task_owner::none;
  std::vector<std::uint8_t> request_bytes;  // the complete bytes sent; empty for a marker
  int code = 0;                             // task_code of the request
  std::optional<task_tag> tag;
  // The task was dropped while its answer was still on its way: that answer is swallowed.
  bool abandoned = false;
};

// What the register's status answer to the front task leads to.
enum class task_step {
  stay,         // keep waiting with the same front task
  next,         // remove the front task and go on
  fail,         // give the owner an error, remove the front task and go on
  abort_tasks,  // remove the front task, abort the register's tasks and go on
};

struct task_transition {
  task_step step = task_step::stay;
  const char* log = nullptr;  // the incorrect-behaviour line to write, or none
};

// The transition table: front task code and owner, answer status -> step. Refusals (B1 to B4)
// are handled before the table.
task_transition find_task_transition(int front_code, task_owner owner, std::uint8_t status);

// The driver code of an asynchronous result's payload: 0 unless it starts with the register's
// error marker 0x55; then the error byte and sub-code mapped, where a non-zero byte without a
// mapping, or a marker without an error byte, gives unknown (15).
error::value async_result_code(const std::vector<std::uint8_t>& payload);

// The driver code of an Add the register answered Error: the register's error when the status
// is followed by 0x55 and an error byte, else unknown (15).
error::value refused_add_code(const std::string& answer);

// The part of a request that may be written to the log: the register login and the writes of
// secret settings keep only their command bytes (and address); everything else is shown whole.
std::vector<std::uint8_t> loggable_request(const std::vector<std::uint8_t>& bytes);

// Whether the answer to this request may carry a secret (a read of a secret setting, or the
// register's settings dump): such answers are logged without their data.
bool answer_is_secret(const std::vector<std::uint8_t>& bytes);

// Private self message: the front task's answer may be overdue. Carries the timer's number
// (see deadline_timer).
using task_deadline_atom = caf::atom_constant<caf::atom("bufdeadln")>;

class buffer_task_actor : public caf::event_based_actor {
 public:
  buffer_task_actor(caf::actor_config& config, ts::logger::logger_base* logger, timeouts_base* timeouts);

  caf::behavior make_behavior() override;
  void on_exit() override;

  // Consecutive refusals after which the actor gives up on the queued tasks.
  static constexpr int refusal_limit = 8;

 private:
  void on_init(const caf::actor& manager, const caf::actor& command, const caf::actor& ofd, const std::string& id);
  void on_new_task(const std::vector<std::uint8_t>& bytes, bool f0, bool f1, bool f2, std::optional<task_tag> tag);
  void on_new_ofd_task(const std::vector<std::uint8_t>& bytes);
  void on_start_work(std::optional<task_tag> tag);
  void on_stop_work(std::optional<task_tag> tag);
  void on_task_result(error::value error, const std::string& answer);
  void on_async_result(const std::string& data);
  void on_eot_result(std::uint8_t status, std::uint8_t id, const std::vector<std::uint8_t>& payload);
  void on_deadline(std::uint64_t timer);
  // The front task's answer is due `wait` from now.
  void front_due_in(std::chrono::milliseconds wait);
  // How long the front task's answer may take from its request or from the last bytes heard.
  std::chrono::milliseconds answer_wait() const;

  std::vector<std::uint8_t> make_add_request(bool f0, bool f1, bool f2, const std::vector<std::uint8_t>& bytes);
  std::uint8_t take_task_id();
  std::uint8_t take_eot_task_id();
  void abort_tasks();
  void process_next();
  void send_front();
  void next();
  void give_up();
  void deliver(task_owner owner, error::value error, const std::vector<std::uint8_t>& bytes,
               std::optional<task_tag> tag);
  // Appends a task; sends it at once when the queue was empty.
  void enqueue(buffered_task task);
  void info(const QString& text);

  QString log_prefix;
  ts::logger::logger_base* logger;
  timeouts_base* timeouts;
  caf::behavior initial_behavior;
  caf::behavior busy_behavior;
  caf::behavior idle_behavior;
  caf::actor device_manager_actor;
  caf::actor command_actor;
  caf::actor ofd_actor;
  std::string device_id;
  std::uint8_t next_task_id = 0;
  std::uint8_t eot_task_id = eot_task_id_a;
  std::deque<buffered_task> tasks;

  bool busy = false;              // the front task was sent and is not finished
  bool front_answered = false;    // the front task's status answer has come (it stays)
  deadline_timer front_deadline;  // the front task's answer, one timer for tasks one after another
  int refusal_run = 0;
  std::optional<std::uint8_t> last_acked_id;  // tells a duplicate result from a stale one
  std::array<bool, 256> secret_answers{};     // by task id: the answer is logged without data
};

}  // namespace ts::driver
