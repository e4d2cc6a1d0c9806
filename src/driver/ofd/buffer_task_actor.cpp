/*
 * Feeds the register one task at a time from the queue `tasks`, whose front is the task now out.
 * Requests enter through enqueue, and send_front passes the front to the device manager. It then
 * leaves the queue by its status answer (on_task_result), its result (on_async_result) or its
 * deadline (on_deadline), and process_next sends the one behind it. The owner of a task decides
 * which actor deliver tells. init_atom must come before any request, as it brings the three actors
 * and the device id; `busy` and the current behaviour must change together.
 */
#include "ofd/buffer_task_actor.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "common/line_busy.h"
#include "common/stdout_line.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "dictionary/device_setting_info.h"
#include "logger/log_value.h"
#include "logger/logger_base.h"

namespace ts::driver {

namespace {
// How long a task that lost its owner to a new start may still wait for its status answer.
constexpr std::chrono::milliseconds abandoned_task_grace{1000};
}  // namespace

namespace {

using byte_vector = std::vector<std::uint8_t>;

// Register command bytes whose requests or answers may carry a secret.
constexpr std::uint8_t login_command = 0x56;
constexpr std::uint8_t login_subcommand = 0x01;
constexpr std::uint8_t read_setting_command = 0x46;
constexpr std::uint8_t write_setting_command = 0x50;
constexpr std::uint8_t read_settings_dump_command = 0x12;
constexpr std::size_t setting_address_end = 5;  // command, table, row (2 bytes), field
constexpr std::uint8_t register_error_marker = 0x55;
constexpr std::size_t add_header_size = 5;       // C1, flags, id, 00, 00
constexpr std::size_t answer_envelope_size = 2;  // marker and status of an answer

// Packs an address into one number, table in the top byte, row in the middle two, field in the
// lowest: table 2, row 1, field 3 gives 0x02000103.
constexpr std::uint32_t setting_address_key(int table, int row, int field) {
  return (static_cast<std::uint32_t>(table & 0xFF) << 24) | (static_cast<std::uint32_t>(row & 0xFFFF) << 8) |
         static_cast<std::uint32_t>(field & 0xFF);
}

// Addresses of the settings whose values never reach a log.
const std::set<std::uint32_t>& secret_setting_addresses() {
  // Built once, at the first call, by asking for every 16-bit setting number. The counter is 32
  // bits wide because a 16-bit one would wrap at 0xFFFF and the loop would not end.
  static const std::set<std::uint32_t> addresses = [] {
    std::set<std::uint32_t> found;
    for (std::uint32_t number = 0; number <= 0xFFFF; ++number) {
      const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
      if (info.secret) found.insert(setting_address_key(info.table, info.row, info.field));
    }
    return found;
  }();
  return addresses;
}

// A setting request (command, table, row big-endian, field, ...) addressing a secret setting.
bool addresses_secret_setting(const byte_vector& bytes) {
  // A request too short to hold a full address names no setting. For 46 02 00 01 03 the table is
  // 2, the row 1 and the field 3.
  if (bytes.size() < setting_address_end) return false;
  const int row = (bytes[2] << 8) | bytes[3];
  return secret_setting_addresses().count(setting_address_key(bytes[1], row, bytes[4])) != 0;
}

bool is_refusal(std::uint8_t status) {
  return status >= task_status::refused_first && status <= task_status::refused_last;
}

bool is_eot_id(std::uint8_t id) { return id == eot_task_id_a || id == eot_task_id_b; }

QString hex(const byte_vector& bytes) { return logger::log_hex(bytes); }

// A count beyond the end is cut to the size, so short requests may be passed too.
QString hex_head(const byte_vector& bytes, std::size_t count) {
  return hex(byte_vector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))));
}

QString id_text(std::uint8_t id) { return QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')); }

// One rule: what to do when a task of kind `code` is answered with `status`. A null `log` marks an
// expected answer that needs no line.
struct transition_row {
  int code;
  std::uint8_t status;
  const char* log;
  task_step command;  // step for a front task of each owner
  task_step ofd;
  task_step none;
};

using ts_step = task_step;
constexpr ts_step stay = ts_step::stay;
constexpr ts_step next_step = ts_step::next;
constexpr ts_step fail = ts_step::fail;
constexpr ts_step abort_step = ts_step::abort_tasks;

// Statuses not listed for a code keep the actor waiting. An Add answered Error gives its owner
// an error and moves on: waiting there would hold every later request of the register.
constexpr transition_row transitions[] = {
    {task_code::add, task_status::pending, "INCORRECT BEHAVIOR: Add -> Pending ", stay, next_step, stay},
    {task_code::add, task_status::in_progress, nullptr, stay, next_step, stay},
    {task_code::add, task_status::result, "INCORRECT BEHAVIOR: Add -> Result ", stay, next_step, next_step},
    {task_code::add, task_status::error, "INCORRECT BEHAVIOR: Add -> Error ", fail, fail, fail},
    {task_code::add, task_status::stopped, "INCORRECT BEHAVIOR: Add -> Stopped ", stay, stay, stay},
    {task_code::add, task_status::waiting, nullptr, next_step, next_step, next_step},
    {task_code::ack, task_status::pending, "INCORRECT BEHAVIOR: Ack -> Pending ", stay, stay, stay},
    {task_code::ack, task_status::in_progress, "INCORRECT BEHAVIOR: Ack -> InProgress ", stay, stay, stay},
    {task_code::ack, task_status::result, nullptr, next_step, next_step, next_step},
    {task_code::ack, task_status::error, nullptr, abort_step, abort_step, abort_step},
    {task_code::ack, task_status::stopped, "INCORRECT BEHAVIOR: Ack -> Stopped ", stay, stay, stay},
    {task_code::ack, task_status::waiting, "INCORRECT BEHAVIOR: Ack -> Waiting ", stay, stay, stay},
    {task_code::req, task_status::pending, "INCORRECT BEHAVIOR: Req -> Pending ", stay, stay, stay},
    {task_code::req, task_status::in_progress, "INCORRECT BEHAVIOR: Req -> InProgress ", stay, stay, stay},
    {task_code::req, task_status::result, "INCORRECT BEHAVIOR: Req -> Result ", stay, stay, stay},
    {task_code::req, task_status::error, "INCORRECT BEHAVIOR: Req -> Error ", stay, stay, stay},
    {task_code::req, task_status::stopped, "INCORRECT BEHAVIOR: Req -> Stopped ", stay, stay, stay},
    {task_code::req, task_status::waiting, nullptr, next_step, next_step, next_step},
    {task_code::abort, task_status::in_progress, "INCORRECT BEHAVIOR: Abort -> InProgress ", stay, stay, stay},
    {task_code::abort, task_status::result, nullptr, next_step, next_step, next_step},
};

}  // namespace

// The same answer can mean different steps: an Add answered InProgress keeps a command task
// waiting for its result but lets an OFD task leave the queue. A pair missing from the table gives
// the default transition.
task_transition find_task_transition(int front_code, task_owner owner, std::uint8_t status) {
  for (const transition_row& row : transitions) {
    if (row.code != front_code || row.status != status) continue;
    switch (owner) {
      case task_owner::command:
        return {row.command, row.log};
      case task_owner::ofd:
        return {row.ofd, row.log};
      case task_owner::none:
        return {row.none, row.log};
    }
  }
  return {};
}

// Reads the register's verdict from a result payload: the marker 0x55, an error byte, then an
// optional sub-code taken as 0 when absent. A payload that is empty or starts otherwise is a
// success.
error::value async_result_code(const byte_vector& payload) {
  if (payload.empty() || payload[0] != register_error_marker) return error::ok;
  // The marker promises an error byte; an answer that ends there is no success.
  if (payload.size() < 2) return error::unknown;
  return error::from_register_error(payload[1], payload.size() > 2 ? payload[2] : 0);
}

// Here the status byte comes first, so marker, error and sub-code sit at 1, 2 and 3, one further
// than in async_result_code. A code that maps to ok becomes unknown, because a refused Add must
// not reach its owner as a success.
error::value refused_add_code(const std::string& answer) {
  if (answer.size() >= 3 && static_cast<std::uint8_t>(answer[1]) == register_error_marker) {
    const auto sub_code = answer.size() > 3 ? static_cast<std::uint8_t>(answer[3]) : std::uint8_t{0};
    const error::value code = error::from_register_error(static_cast<std::uint8_t>(answer[2]), sub_code);
    if (code != error::ok) return code;
  }
  return error::unknown;
}

// A login keeps just its two command bytes, and a write to a secret setting keeps its 5-byte
// address, so the log still tells which setting was written but not the value.
byte_vector loggable_request(const byte_vector& bytes) {
  if (bytes.size() >= 2 && bytes[0] == login_command && bytes[1] == login_subcommand) {
    return byte_vector(bytes.begin(), bytes.begin() + 2);
  }
  if (!bytes.empty() && bytes[0] == write_setting_command && addresses_secret_setting(bytes)) {
    return byte_vector(bytes.begin(), bytes.begin() + setting_address_end);
  }
  return bytes;
}

// Judged from the request, since the answer does not name the setting. A settings dump counts as
// secret as a whole.
bool answer_is_secret(const byte_vector& bytes) {
  if (bytes.empty()) return false;
  if (bytes[0] == read_settings_dump_command) return true;
  return bytes[0] == read_setting_command && addresses_secret_setting(bytes);
}

buffer_task_actor::buffer_task_actor(caf::actor_config& config, ts::logger::logger_base* logger_in,
                                     timeouts_base* timeouts_in)
    : caf::event_based_actor(config),
      log_prefix(QStringLiteral("[buffer] ")),
      logger(logger_in),
      timeouts(timeouts_in) {
  // A message that no handler of the current behaviour takes is dropped.
  set_default_handler(caf::drop);
}

// Builds three behaviours on the same main handlers. They differ in two messages: init_atom is
// taken only until the first task goes out, and a task result counts only while busy.
caf::behavior buffer_task_actor::make_behavior() {
  caf::message_handler main_handlers{
      [this](terminate_atom) -> error::value {
        if (logger != nullptr) logger->debug(log_prefix + "terminate_atom");
        quit(caf::exit_reason::normal);
        return error::ok;
      },
      [this](new_buffer_task_atom, const byte_vector& bytes, bool f0, bool f1, bool f2) {
        on_new_task(bytes, f0, f1, f2, std::nullopt);
      },
      [this](new_buffer_task_atom, const byte_vector& bytes, bool f0, bool f1, bool f2, task_tag tag) {
        on_new_task(bytes, f0, f1, f2, tag);
      },
      [this](new_buffer_ofd_task_atom, const byte_vector& bytes) { on_new_ofd_task(bytes); },
      [this](buffer_task_async_result_atom, const std::string& data) { on_async_result(data); },
      [this](start_work_buffer_atom) { on_start_work(std::nullopt); },
      [this](start_work_buffer_atom, task_tag tag) { on_start_work(tag); },
      [this](stop_work_buffer_atom) { on_stop_work(std::nullopt); },
      [this](stop_work_buffer_atom, task_tag tag) { on_stop_work(tag); },
      [this](task_deadline_atom, std::uint64_t timer) { on_deadline(timer); },
      [this](line_busy_atom) {
        // Bytes are still arriving for the front task, so it gets the full wait again from now; a
        // long answer would otherwise be given up halfway.
        if (busy && !tasks.empty()) front_due_in(answer_wait());
      },
  };
  // An answer no task waits for (a late one, or the lost-connection notice of an idle register)
  // is dropped here: the default handler would reply an error to the device manager, and an
  // error it does not expect ends that actor.
  const auto unawaited_answer = [](buffer_task_result_atom, error::value, const std::string&) {};
  initial_behavior = main_handlers.or_else(
      [this](init_atom, const caf::actor& manager, const caf::actor& command, const caf::actor& ofd,
             const std::string& id) -> error::value {
        on_init(manager, command, ofd, id);
        return error::ok;
      },
      unawaited_answer);
  busy_behavior = main_handlers.or_else([this](buffer_task_result_atom, error::value error, const std::string& answer) {
    on_task_result(error, answer);
  });
  idle_behavior = main_handlers.or_else(unawaited_answer);
  return initial_behavior;
}

void buffer_task_actor::on_exit() {
  stdout_line((log_prefix + "on_exit() ").toStdString());
  device_manager_actor = nullptr;
  command_actor = nullptr;
  ofd_actor = nullptr;
}

void buffer_task_actor::on_init(const caf::actor& manager, const caf::actor& command, const caf::actor& ofd,
                                const std::string& id) {
  device_manager_actor = manager;
  command_actor = command;
  ofd_actor = ofd;
  device_id = id;
  // The id goes in front of the prefix: for device "7" the lines start with "[7][buffer] ".
  log_prefix = QStringLiteral("[%1]%2").arg(QString::fromStdString(device_id), log_prefix);
  if (logger != nullptr) logger->debug(log_prefix + "init");
}

void buffer_task_actor::on_new_task(const byte_vector& bytes, bool f0, bool f1, bool f2, std::optional<task_tag> tag) {
  info(log_prefix + "request " + hex(loggable_request(bytes)));
  buffered_task task{task_owner::command, make_add_request(f0, f1, f2, bytes), task_code::add, tag, false};
  // Byte 2 of an Add is its task id. The result will bring only that id, so whether it may be
  // logged is noted now.
  secret_answers[task.request_bytes[2]] = answer_is_secret(bytes);
  enqueue(std::move(task));
}

void buffer_task_actor::on_new_ofd_task(const byte_vector& bytes) {
  info(log_prefix + "request EoT " + hex(bytes));
  const std::uint8_t id = take_task_id();
  // Ids are reused, so a mark left by an earlier secret request under this id must be cleared.
  secret_answers[id] = false;
  byte_vector request{task_code::add, 0x00, id, 0x00, 0x00};
  request.insert(request.end(), bytes.begin(), bytes.end());
  enqueue({task_owner::ofd, std::move(request), task_code::add, std::nullopt, false});
}

void buffer_task_actor::on_start_work(std::optional<task_tag> tag) {
  // A task whose status answer is still on its way stays at the front, silenced, so that
  // this answer is not taken for the answer to the Abort that follows it.
  std::optional<buffered_task> in_flight;
  // front_answered is false only while the status answer is outstanding; a task that already has
  // it can be dropped at once.
  if (busy && !tasks.empty() && !front_answered) {
    in_flight = tasks.front();
    in_flight->abandoned = true;
    in_flight->owner = task_owner::none;
  }
  tasks.clear();
  refusal_run = 0;
  // The marker goes in first and abort_tasks pushes ahead of it, so the order becomes Abort, EoT
  // Add, marker. The requester therefore hears ok only after the register has dealt with the other
  // two.
  tasks.push_back({task_owner::command, {}, task_code::marker, tag, false});
  abort_tasks();
  if (in_flight) {
    tasks.push_front(std::move(*in_flight));
    // A register that answers at all answers a task's status within milliseconds; one that fell
    // silent (the usual reason for a new start) never will. Wait a short while, not the whole
    // command wait, before the new start goes out.
    front_due_in(abandoned_task_grace);
    // The abandoned task is already out, and process_next would send it a second time.
    return;
  }
  process_next();
}

void buffer_task_actor::on_stop_work(std::optional<task_tag> tag) {
  // Placed last, so the stop is confirmed once everything queued before it is done, or at once
  // when the queue is empty.
  enqueue({task_owner::command, {}, task_code::marker, tag, false});
}

void buffer_task_actor::on_task_result(error::value error, const std::string& answer) {
  if (!busy || tasks.empty()) return;
  buffered_task& front = tasks.front();
  // Whatever the answer says, it only frees the place for the Abort behind it.
  if (front.abandoned) {
    next();
    return;
  }
  // The exchange itself failed, so there is no status to read. The owner gets the error and the
  // queue moves on.
  if (error != error::ok) {
    refusal_run = 0;
    deliver(front.owner, error, {}, front.tag);
    next();
    return;
  }
  const std::uint8_t status = answer.empty() ? 0 : static_cast<std::uint8_t>(answer[0]);
  if (is_refusal(status)) {
    // Counts refusals in a row; any other answer sets it back to 0. The first refusal_limit
    // refusals are retried and the next one ends the queue.
    if (++refusal_run > refusal_limit) {
      give_up();
      return;
    }
    // The refused task stays queued and is sent again after the Abort and a fresh EoT task.
    abort_tasks();
    process_next();
    return;
  }
  refusal_run = 0;
  const task_transition transition = find_task_transition(front.code, front.owner, status);
  if (transition.log != nullptr) info(log_prefix + QString::fromUtf8(transition.log));
  switch (transition.step) {
    case task_step::stay:
      // The task stays at the front until its result or its deadline. The flag tells on_start_work
      // that no status answer is outstanding any more.
      front_answered = true;
      return;
    case task_step::next:
      next();
      return;
    case task_step::fail:
      deliver(front.owner, refused_add_code(answer), {}, front.tag);
      next();
      return;
    case task_step::abort_tasks:
      // The failed Ack must leave before abort_tasks pushes to the front, or the pop would remove
      // the new Abort.
      tasks.pop_front();
      abort_tasks();
      process_next();
      return;
  }
}

void buffer_task_actor::on_async_result(const std::string& data) {
  const byte_vector bytes(data.begin(), data.end());
  if (bytes.size() < 2) {
    // Without its status and task id the message cannot be matched to anything.
    info(log_prefix + "short response dropped " + hex(bytes));
    return;
  }
  const std::uint8_t status = bytes[0];
  const std::uint8_t id = bytes[1];
  const byte_vector payload(bytes.begin() + 2, bytes.end());
  // EoT results may come at any time, whatever task is at the front, so they are not matched
  // against it.
  if (is_eot_id(id)) {
    on_eot_result(status, id, payload);
    return;
  }
  info(log_prefix + "response " + (secret_answers[id] ? hex_head(payload, answer_envelope_size) : hex(payload)));

  const buffered_task* front = tasks.empty() ? nullptr : &tasks.front();
  // The result belongs to the front only if that is an Add with an owner and the same id. Tasks
  // further back have not been sent and cannot have results.
  const bool matched = busy && front != nullptr && !front->abandoned && front->code == task_code::add &&
                       front->owner != task_owner::none && front->request_bytes.size() > 2 &&
                       front->request_bytes[2] == id;
  if (!matched) {
    // A late result (its task was given up) or a duplicate: it answers nothing now.
    const bool ack_in_flight = front != nullptr && front->code == task_code::ack && front->request_bytes.size() > 1 &&
                               front->request_bytes[1] == id;
    // The Ack for this id is either still at the front or was the last one made.
    const bool duplicate = ack_in_flight || last_acked_id == id;
    info(log_prefix +
         QStringLiteral("response for task %1 dropped: %2")
             .arg(id_text(id), duplicate ? QStringLiteral("duplicate") : QStringLiteral("no such task awaited")));
    if (status == task_status::async_ack && !duplicate) {
      // The register still waits for its acknowledgement.
      last_acked_id = id;
      enqueue({task_owner::none, {task_code::ack, id}, task_code::ack, std::nullopt, false});
    }
    return;
  }

  // Copied because `front` points into the queue and the pop below destroys that element.
  const task_owner owner = front->owner;
  const std::optional<task_tag> tag = front->tag;
  deliver(owner, async_result_code(payload), payload, tag);
  tasks.pop_front();
  if (status == task_status::async_ack) {
    last_acked_id = id;
    // The Ack goes ahead of the waiting requests, so the register is acknowledged before it gets a
    // new task.
    tasks.push_front({task_owner::none, {task_code::ack, id}, task_code::ack, std::nullopt, false});
  } else if (status == task_status::async_abort) {
    abort_tasks();
  }
  process_next();
}

// Acknowledges the record, offers the register the next EoT task and passes the payload to the OFD
// actor. Taking the other id makes it the pending one, so a repeat under the old id is dropped
// above.
void buffer_task_actor::on_eot_result(std::uint8_t, std::uint8_t id, const byte_vector& payload) {
  info(log_prefix + "response EoT " + hex(payload));
  if (id != eot_task_id) {
    // Not the EoT task now pending: a duplicate of one already handled, or one aborted since.
    // The register offers an unsent record again under the pending id.
    info(log_prefix + QStringLiteral("response EoT for task %1 dropped: not pending").arg(id_text(id)));
    return;
  }
  // Read before the two pushes: if a task is out, these wait behind it, and sending now would put
  // two tasks on the line.
  const bool was_empty = tasks.empty();
  tasks.push_back({task_owner::none, {task_code::ack, id}, task_code::ack, std::nullopt, false});
  const std::uint8_t next_eot = take_eot_task_id();
  tasks.push_back(
      {task_owner::none, {task_code::add, 0x07, next_eot, 0x00, 0x00}, task_code::add, std::nullopt, false});
  send(ofd_actor, command_task_result_atom_v, error::ok, payload);
  if (was_empty) process_next();
}

void buffer_task_actor::front_due_in(std::chrono::milliseconds wait) {
  const auto order = front_deadline.set(wait);
  // The number travels with the delayed message and comes back to on_deadline, which hands it to
  // the timer.
  if (order) delayed_send(this, order->wait, task_deadline_atom::value, order->number);
}

std::chrono::milliseconds buffer_task_actor::answer_wait() const {
  return timeouts != nullptr ? timeouts->command_receive() : std::chrono::milliseconds(9000);
}

void buffer_task_actor::on_deadline(std::uint64_t timer) {
  // With no task out there is nothing to expire. The front() below relies on fired() reporting no
  // passed deadline after this.
  if (!busy || tasks.empty()) front_deadline.clear();
  std::optional<deadline_timer::arm_order> order;
  const bool passed = front_deadline.fired(timer, order);
  // Sent before the early return, because the timer may want another message although the deadline
  // has not passed.
  if (order) delayed_send(this, order->wait, task_deadline_atom::value, order->number);
  if (!passed) return;
  const buffered_task front = tasks.front();
  info(log_prefix + "no answer to task " + hex_head(front.request_bytes, 3));
  tasks.pop_front();
  // Nobody waits for these, and no new Abort is queued: for a silent register, each timed-out
  // Abort would otherwise bring the next one without end.
  if (front.abandoned || front.owner == task_owner::none) {
    process_next();
    return;
  }
  deliver(front.owner, error::connection_lost, {}, front.tag);
  // The register may still hold the task: clear its buffer before going on.
  abort_tasks();
  process_next();
}

byte_vector buffer_task_actor::make_add_request(bool f0, bool f1, bool f2, const byte_vector& bytes) {
  // The flags are bits: f0 and f2 together give 5, and all three give the 0x07 of the EoT tasks.
  // f2 also takes the id from the EoT pair instead of the ordinary range.
  const std::uint8_t flags = static_cast<std::uint8_t>((f0 ? 1 : 0) + (f1 ? 2 : 0) + (f2 ? 4 : 0));
  const std::uint8_t id = f2 ? take_eot_task_id() : take_task_id();
  byte_vector request{task_code::add, flags, id, 0x00, 0x00};
  request.reserve(add_header_size + bytes.size());
  request.insert(request.end(), bytes.begin(), bytes.end());
  return request;
}

std::uint8_t buffer_task_actor::take_task_id() {
  ++next_task_id;
  // Ordinary ids stop one short of eot_task_id_a and start again at first_task_id, so a result
  // with an EoT id cannot be confused with theirs.
  if (next_task_id >= eot_task_id_a || next_task_id < first_task_id) next_task_id = first_task_id;
  return next_task_id;
}

// Alternates between the two ids, so the new EoT task never shares its id with the one just before
// it.
std::uint8_t buffer_task_actor::take_eot_task_id() {
  eot_task_id = eot_task_id == eot_task_id_a ? eot_task_id_b : eot_task_id_a;
  return eot_task_id;
}

// Puts an Abort and a fresh EoT Add ahead of the queue but sends nothing; the caller goes on with
// process_next unless a task is still out.
void buffer_task_actor::abort_tasks() {
  info(log_prefix + "abort");
  // The register gives up its exchange with its tasks; the OFD actor ends its side of it.
  if (ofd_actor) send(ofd_actor, start_work_buffer_atom_v);
  const std::uint8_t id = take_eot_task_id();
  tasks.push_front({task_owner::none, {task_code::add, 0x07, id, 0x00, 0x00}, task_code::add, std::nullopt, false});
  // Pushed last so that it stands first: the buffer is cleared before the new EoT task enters it.
  tasks.push_front({task_owner::none, {task_code::abort}, task_code::abort, std::nullopt, false});
}

void buffer_task_actor::process_next() {
  // Markers are never sent. Reaching the front means all before them is done, so they are answered
  // here, several in a row if need be.
  while (!tasks.empty() && tasks.front().code == task_code::marker) {
    const buffered_task marker = tasks.front();
    tasks.pop_front();
    deliver(marker.owner, error::ok, {}, marker.tag);
  }
  if (!tasks.empty()) {
    send_front();
    return;
  }
  busy = false;
  front_answered = false;
  become(idle_behavior);
}

// Sends the front without removing it: the answer handlers still need its code, owner and id. Each
// send starts a new wait.
void buffer_task_actor::send_front() {
  busy = true;
  front_answered = false;
  become(busy_behavior);
  front_due_in(answer_wait());
  const byte_vector& bytes = tasks.front().request_bytes;
  send(device_manager_actor, req_from_device_atom_v, device_id, std::string(bytes.begin(), bytes.end()));
}

void buffer_task_actor::next() {
  tasks.pop_front();
  process_next();
}

void buffer_task_actor::give_up() {
  info(log_prefix + "register refuses every task: queued tasks dropped");
  std::deque<buffered_task> dropped;
  // Leaves the queue empty, so the next request is sent at once. Queued start and stop markers get
  // the error too, as their requesters still wait.
  dropped.swap(tasks);
  refusal_run = 0;
  busy = false;
  front_answered = false;
  become(idle_behavior);
  for (const buffered_task& task : dropped) {
    if (!task.abandoned) deliver(task.owner, error::unknown, {}, task.tag);
  }
}

void buffer_task_actor::deliver(task_owner owner, error::value error, const byte_vector& bytes,
                                std::optional<task_tag> tag) {
  switch (owner) {
    case task_owner::command:
      // The tag goes back only to a requester that gave one, so the command actor can receive the
      // message with or without it.
      if (tag) {
        send(command_actor, command_task_result_atom_v, error, bytes, *tag);
      } else {
        send(command_actor, command_task_result_atom_v, error, bytes);
      }
      return;
    case task_owner::ofd:
      send(ofd_actor, command_task_result_atom_v, error, bytes);
      return;
    case task_owner::none:
      return;
  }
}

void buffer_task_actor::enqueue(buffered_task task) {
  // An empty queue means no task is out, so this one goes at once. Otherwise it waits until the
  // tasks before it are finished.
  const bool was_empty = tasks.empty();
  tasks.push_back(std::move(task));
  if (was_empty) process_next();
}

void buffer_task_actor::info(const QString& text) {
  if (logger != nullptr) logger->write(text, 0);
}

}  // namespace ts::driver
