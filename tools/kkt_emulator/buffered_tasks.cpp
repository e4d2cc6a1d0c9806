/*
 * Answers the driver's task requests (add, ack, req, abort) against the device_state it is given.
 * An added command runs to its end inside the add itself: its result is stored in device.tasks
 * under the driver's task id and also goes out as an asynchronous frame in the reply's followups.
 * The stored result stays until an ack or abort, or until the id is used again. After each
 * dispatched request the FN exchange gets a turn, which may complete the end-of-transfer slot the
 * driver armed. Faults are asked for at fixed points along this path, so their order decides how
 * much has already happened when one strikes.
 */
#include "kkt_emulator/buffered_tasks.h"

#include "kkt_emulator/frame_log.h"
#include "kkt_emulator/model/register_errors.h"
#include "kkt_emulator/state_file.h"

namespace ts::kkt_emulator {

namespace {

constexpr const char* service_kind = "device_cmd";

bytes status(std::uint8_t s) { return {s}; }

}  // namespace

task_reply buffered_tasks::handle(device_state& device, const bytes& request) {
  if (request.empty()) return {status(task_status::error), {}, "empty task request"};
  // Taken before dispatch, so a refused request changes no task and gives the exchange no turn. A
  // parameter from 0xB1 to 0xB4 is itself the status sent, so 0xB2 answers B2; any other value
  // answers the general refused status.
  if (auto refusal = faults_.take(fault::refuse, service_kind, false)) {
    const int code = refusal->param >= 0xB1 && refusal->param <= 0xB4 ? refusal->param : task_status::refused;
    return {status(static_cast<std::uint8_t>(code)), {}, "fault refuse"};
  }
  task_reply reply = dispatch(device, request);
  // The FN's next document for the OFD goes out once nothing else runs, and its next exchange
  // record as soon as the driver has armed its slot.
  const bytes eot = exchange_turn(device);
  if (!eot.empty()) {
    reply.followups.push_back(eot);
    // The first two bytes are the status and the task id that complete_end_of_transfer() puts in
    // front; the note shows the record alone.
    reply.note += "; exchange record " + to_hex(bytes(eot.begin() + 2, eot.end()));
  }
  // Lowered at once so that one raised flag drops the link once. The armed slot is forgotten with
  // the exchange, while finished tasks stay in device.tasks.
  if (device.exchange.drop_link) {
    device.exchange.drop_link = false;
    abandon_exchange(device.exchange, "link dropped");
    device.pending_eot.reset();
    reply.drop_link = true;
    reply.note += "; fault exchange_drop_link";
  }
  return reply;
}

task_reply buffered_tasks::dispatch(device_state& device, const bytes& request) {
  switch (request[0]) {
    case task_code::add:
      return on_add(device, request);
    case task_code::ack: {
      if (request.size() < 2) return {status(task_status::error), {}, "ack without task id"};
      // The ack is what frees a stored result, so a second ack of the same id is an error.
      if (device.tasks.erase(request[1]) == 0) return {status(task_status::error), {}, "ack of an unknown task"};
      return {status(task_status::result), {}, "ack"};
    }
    case task_code::req: {
      if (request.size() < 2) return {status(task_status::error), {}, "req without task id"};
      // Reading leaves the entry in place: the driver may ask again until it sends the ack.
      const auto found = device.tasks.find(request[1]);
      if (found == device.tasks.end()) return {status(task_status::error), {}, "req of an unknown task"};
      bytes answer = status(task_status::result);
      answer.insert(answer.end(), found->second.result.begin(), found->second.result.end());
      return {answer, {}, "req"};
    }
    case task_code::abort:
      device.tasks.clear();
      device.pending_eot.reset();
      abandon_exchange(device.exchange, "the driver reset its tasks");
      return {status(task_status::result), {}, "abort"};
    default:
      return {status(task_status::error), {}, "unknown task code"};
  }
}

// True ends the add before carry_out(): the register has not seen the command and no task is
// stored, so a later req of that id finds nothing new.
bool buffered_tasks::command_fault_before(const bytes& body, task_reply& reply) {
  if (faults_.take_command(fault::command_drop_before, body)) {
    reply.drop_link = true;
    reply.note += "; fault command_drop_before";
    return true;
  }
  if (faults_.take_command(fault::command_lost_before, body)) {
    reply.silent = true;
    reply.note += "; fault command_lost_before";
    return true;
  }
  return false;
}

// Here the command has been carried out and its task stored; only the answer and the asynchronous
// frame are withheld, and a req can still fetch the result.
bool buffered_tasks::command_fault_after(const bytes& body, task_reply& reply) {
  if (faults_.take_command(fault::command_drop_after, body)) {
    reply.drop_link = true;
    reply.note += "; fault command_drop_after";
    return true;
  }
  if (faults_.take_command(fault::command_lost_after, body)) {
    reply.silent = true;
    reply.note += "; fault command_lost_after";
    return true;
  }
  return false;
}

// A command that reached the register goes into its state file, where it keeps one.
void buffered_tasks::keep(const device_state& device, const register_clock& before, const bytes& body) {
  if (!device.state_file.empty()) (void)keep_command(device.state_file, device, before, body);
}

bytes buffered_tasks::carry_out(device_state& device, const bytes& body, task_reply& reply) {
  register_hardware& h = device.hardware;
  // Set anew for each command, so a switch follows its fault as soon as that is no longer armed.
  // With both faults, the missing paper decides the error code.
  h.cover_open_switch = faults_.armed(fault::cover_open);
  h.paper_out_switch = faults_.armed(fault::paper_out);
  const std::uint8_t refusal = !h.has_paper()      ? register_error::no_paper
                               : h.cover_is_open() ? register_error::printer_mechanical_fault
                                                   : register_error::none;
  // The check the fault holds stays in progress until it is cancelled.
  if (body.size() >= 2 && body[0] == 0x55 && body[1] == 0x40 &&
      faults_.take(fault::marking_never_ready, service_kind, false)) {
    // The fault is asked for last in the condition, so other commands do not use it up.
    device.marking.hold_next = true;
    reply.note += "; fault marking_never_ready";
  }
  // Copied now because the command may change the clock, and keep() needs it as it stood before.
  const register_clock before = device.clock;
  if (refusal == register_error::none) {
    const bytes answer = commands_.answer(device, body);
    keep(device, before, body);
    return answer;
  }
  // The printer cannot print: the command is tried on a copy of the register, and one that
  // prints anything is refused, leaving the register as it was.
  device_state trial = device;
  // The copy's tape is turned away from the device's file, so a trial that ends in refusal writes
  // nothing there.
  trial.tape.write_to("");
  const bytes answer = commands_.answer(trial, body);
  if (trial.tape.lines() == device.tape.lines()) {
    // The file name must be read from the device before the next line replaces the device with the
    // copy.
    trial.tape.write_to(device.tape.file());
    device = std::move(trial);
    keep(device, before, body);
    return answer;
  }
  // Above, the fault was only looked at; it is taken here, once it has refused a command, so
  // commands that print nothing leave it armed.
  const fault switched = refusal == register_error::no_paper ? fault::paper_out : fault::cover_open;
  if (faults_.take(switched, service_kind, false)) reply.note += std::string("; fault ") + fault_name(switched);
  return {0x55, refusal};
}

// Byte 1 holds the flags, byte 2 the task id, and the body starts at byte 5; bytes 3 and 4 are not
// read. An add of exactly five bytes has an empty body.
task_reply buffered_tasks::on_add(device_state& device, const bytes& request) {
  if (request.size() < 5) return {status(task_status::error), {}, "add shorter than five bytes"};
  const std::uint8_t flags = request[1];
  const std::uint8_t id = request[2];
  if (auto forced = faults_.take(fault::add_status, service_kind, false)) {
    return {status(static_cast<std::uint8_t>(forced->param)), {}, "fault add_status"};
  }
  // Tested before the command flag, so it wins when both are set. There is one slot: arming again
  // replaces the earlier id.
  if (flags & task_flag::end_of_transfer) {
    device.pending_eot = id;
    return {status(task_status::waiting), {}, "end-of-transfer slot armed"};
  }
  const bytes body(request.begin() + 5, request.end());
  // A record from the driver is handed to the exchange and stores no task, so there is no result
  // to req or ack under its id.
  if (!(flags & task_flag::command)) {
    device.exchange_records.push_back(body);
    on_driver_record(device.exchange, body, faults_);
    return {status(task_status::in_progress), {}, "exchange record " + to_hex(body)};
  }

  task_entry entry;
  entry.id = id;
  entry.request = body;
  task_reply reply;
  reply.note = "command " + to_hex(body);
  if (command_fault_before(body, reply)) return reply;
  if (auto refusal = faults_.take_command(fault::command_refuse, body)) {
    entry.result = {0x55, static_cast<std::uint8_t>(refusal->param)};
    reply.note += "; fault command_refuse";
  } else {
    entry.result = carry_out(device, body, reply);
    faults_.carried_out(body);
  }
  // Stored before the faults that lose the answer, so the result survives them. A reused id
  // overwrites the earlier entry.
  device.tasks[id] = entry;
  if (command_fault_after(body, reply)) return reply;

  reply.answer = status(task_status::in_progress);
  if (faults_.take(fault::no_async, service_kind, false)) {
    reply.note += "; fault no_async";
    return reply;
  }
  bytes async;
  if (faults_.take(fault::async_short, service_kind, false)) {
    async = status(task_status::async_done);
    reply.note += "; fault async_short";
  } else {
    std::uint8_t first = task_status::async_done;
    if (faults_.take(fault::async_abort, service_kind, false)) {
      first = task_status::async_aborted;
      reply.note += "; fault async_abort";
    }
    std::uint8_t named = id;
    if (auto wrong = faults_.take(fault::async_wrong_task, service_kind, false)) {
      // Without a parameter the wrong id is derived and never equals the real one: 5 gives 6, and
      // 0xDD wraps to 1.
      named = static_cast<std::uint8_t>(wrong->param != 0 ? wrong->param : (id % 0xDD) + 1);
      reply.note += "; fault async_wrong_task";
    }
    async = {first, named};
    async.insert(async.end(), entry.result.begin(), entry.result.end());
  }
  // The earlier frame goes out ahead of the current one, and must be looked up before last_result_
  // is overwritten below.
  if (faults_.take(fault::stale_async, service_kind, false)) {
    const auto earlier = last_result_.find(device.uid);
    if (earlier != last_result_.end()) {
      reply.followups.push_back(earlier->second);
      reply.note += "; fault stale_async";
    } else {
      reply.note += "; fault stale_async: no earlier result";
    }
  }
  // Kept as sent, so a shortened or misnamed frame is also what a later stale_async repeats.
  last_result_[device.uid] = async;
  reply.followups.push_back(async);
  if (faults_.take(fault::duplicate_async, service_kind, false)) {
    reply.followups.push_back(async);
    reply.note += "; fault duplicate_async";
  }
  return reply;
}

// A record leaves the queue only when a slot is armed, one per call; otherwise it waits.
bytes buffered_tasks::feed_end_of_transfer(device_state& device) {
  if (!device.pending_eot || device.exchange.records.empty()) return {};
  const bytes record = device.exchange.records.front();
  device.exchange.records.pop_front();
  device.exchange.last_heard = std::chrono::steady_clock::now();
  return complete_end_of_transfer(device, record);
}

// Feeding comes last, so a record queued by the steps before it can go out in the same turn.
bytes buffered_tasks::exchange_turn(device_state& device) {
  give_up_unanswered(device.exchange, faults_);
  // A container that waited out its pause goes again.
  if (device.exchange.enabled) begin_exchange(device.exchange, faults_);
  offer_documents(device, faults_);
  return feed_end_of_transfer(device);
}

// The slot serves one record, and the driver must arm another for the next. Slot 9 with record 01
// 02 gives async_done, 09, 01, 02; the record is also stored as task 9 for req and ack.
bytes buffered_tasks::complete_end_of_transfer(device_state& device, const bytes& record) {
  if (!device.pending_eot) return {};
  const std::uint8_t id = *device.pending_eot;
  device.pending_eot.reset();
  task_entry entry;
  entry.id = id;
  entry.result = record;
  device.tasks[id] = entry;
  bytes async{task_status::async_done, id};
  async.insert(async.end(), record.begin(), record.end());
  return async;
}

}  // namespace ts::kkt_emulator
