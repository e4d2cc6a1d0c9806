/*
 * Carries messages between the device manager, the command engine and the two actors that answer
 * its requests. A command goes to engine_, which calls back through the command_outbox methods to
 * send requests and name the reply it awaits; the matching result goes back into engine_, until it
 * reports the command's outcome. generation_ and awaited_ decide which results and timers still
 * count. Init must come first, since it supplies the actor handles used for sending.
 */
#include "command/command_actor.h"

#include <chrono>

#include "command/command_deadline.h"
#include "common/command_type_name.h"
#include "common/line_busy.h"
#include "common/stdout_line.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "logger/logger_base.h"

namespace ts::driver {

// engine_ receives this actor as its outbox while the actor is still being built, which works
// because the engine's constructor only keeps the reference. logger may be null; timeouts is used
// unchecked and must outlive the actor.
command_actor::command_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts)
    : caf::event_based_actor(config), logger_(logger), timeouts_(timeouts), engine_(logger, *this) {}

void command_actor::debug(const QString& text) {
  if (logger_ != nullptr) logger_->debug(engine_.log_prefix() + text);
}

caf::behavior command_actor::make_behavior() {
  auto terminate = [this](terminate_atom) -> error::value {
    debug(QStringLiteral("terminate_atom"));
    quit(caf::exit_reason::normal);
    return error::ok;
  };
  main_behavior_ = {
      terminate,
      [this](req_from_device_atom, command_type command, const std::string& message) { on_command(command, message); },
      [this](command_task_result_atom, error::value code, const std::vector<std::uint8_t>& bytes, task_tag tag) {
        on_task_result(code, bytes, tag);
      },
      [this](command_task_result_atom, error::value code, const std::vector<std::uint8_t>& bytes) {
        on_ofd_result(code, bytes);
      },
      [this](command_delayed_task_atom, task_tag tag, std::vector<std::uint8_t>& bytes) {
        // The command it belonged to may have ended meanwhile; then it is not sent at all.
        if (!engine_.running() || tag_generation(tag) != generation_) return;
        // The tag is the one made when the delay began, so the result can still match awaited_.
        send(buffer_task_actor_, new_buffer_task_atom_v, std::move(bytes), task_result_wanted, task_flag_1_clear,
             ordinary_task_id, tag);
      },
      [this](command_receive_timeout_atom, std::uint64_t timer) {
        // A timer message cannot be taken back, so one may fire with no reply awaited; the
        // deadline is cleared first so that it ends nothing.
        if (!engine_.running() || !awaited_) receive_deadline_.clear();
        std::optional<deadline_timer::arm_order> order;
        const bool passed = receive_deadline_.fired(timer, order);
        // One timer serves successive waits: a firing may just ask for a further timer, and the
        // command ends only if the wait has really passed.
        arm(order);
        if (!passed) return;
        engine_.on_receive_timeout();
        drop_abandoned_tasks();
      },
      [this](line_busy_atom) {
        // The awaited answer may be the one arriving: its wait counts from these bytes.
        if (engine_.running() && awaited_) arm(receive_deadline_.set(timeouts_->command_receive()));
      },
      [this](command_deadline_atom, std::uint16_t generation) {
        // The deadline message of a finished command still arrives. If command 5 ended early and 6
        // is running, the message carrying 5 must not stop 6.
        if (!engine_.running() || generation != generation_) return;
        engine_.on_deadline();
        drop_abandoned_tasks();
      },
  };
  initial_behavior_ = {
      terminate,
      [this](init_atom, const caf::actor& device_manager, const caf::actor& buffer_task, const caf::actor& ofd,
             const std::string& device_id) -> error::value {
        device_manager_actor_ = device_manager;
        buffer_task_actor_ = buffer_task;
        ofd_actor_ = ofd;
        device_id_ = device_id;
        // The id goes in front of the engine's own prefix: for id 7 the lines start with
        // "[7][command] ".
        engine_.set_log_prefix(QStringLiteral("[%1]%2").arg(QString::fromStdString(device_id), engine_.log_prefix()));
        debug(QStringLiteral("init"));
        become(main_behavior_);
        return error::ok;
      },
  };
  return initial_behavior_;
}

// The handles are strong references; releasing them lets actors that refer to each other be
// destroyed.
void command_actor::on_exit() {
  stdout_line(engine_.log_prefix().toStdString() + "on_exit() ");
  buffer_task_actor_ = nullptr;
  device_manager_actor_ = nullptr;
  ofd_actor_ = nullptr;
  initial_behavior_ = caf::behavior();
  main_behavior_ = caf::behavior();
}

void command_actor::on_command(command_type command, const std::string& message) {
  if (engine_.running()) {
    // The caller would otherwise wait its whole time-out for a command that never runs.
    if (logger_ != nullptr)
      logger_->write(engine_.log_prefix() +
                         QStringLiteral("error %1 refused: %2 is running")
                             .arg(command_type_name(command).toLower(), command_type_name(engine_.command()).toLower()),
                     0);
    // Answered directly, not through the engine, whose error path would end the running command
    // and clear its inputs.
    reply_to_device(command, error::internal, std::string());
    return;
  }
  engine_.execute_command(command, message);
}

void command_actor::on_task_result(error::value code, const std::vector<std::uint8_t>& bytes, task_tag tag) {
  if (!engine_.running() || awaited_source_ != reply_source::buffer_task || awaited_ != tag) {
    debug(QStringLiteral("stale answer dropped: generation %1, request %2")
              .arg(tag_generation(tag))
              .arg(tag_request_number(tag)));
    return;
  }
  // Must come before the engine call: the engine may send its next request from inside it and set
  // awaited_ anew, which a later reset would erase.
  awaited_.reset();
  engine_.on_device_reply(code, bytes);
}

void command_actor::on_ofd_result(error::value code, const std::vector<std::uint8_t>& bytes) {
  // This answer carries no tag, so it is matched by the awaited source and by its sender.
  if (!engine_.running() || !awaited_ || awaited_source_ != reply_source::ofd ||
      current_sender() != caf::actor_cast<caf::strong_actor_ptr>(ofd_actor_)) {
    debug(QStringLiteral("unexpected OFD answer dropped"));
    return;
  }
  awaited_.reset();
  engine_.on_device_reply(code, bytes);
}

// Call after the engine has ended the command. Raising generation_ first makes the old tags stale
// and gives the message the new generation. A command of generation 7 that timed out leaves 8
// here, and the next one starts as 9.
void command_actor::drop_abandoned_tasks() {
  ++generation_;
  send(buffer_task_actor_, start_work_buffer_atom_v, make_task_tag(generation_, 0xFFFF));
}

// Runs before the command's requests are tagged, so that they carry the new generation.
void command_actor::command_started(command_type command) {
  ++generation_;
  awaited_.reset();
  delayed_send(this, command_deadline(command, *timeouts_), command_deadline_atom::value, generation_);
}

void command_actor::send_device_bytes(std::uint16_t number, std::vector<std::uint8_t> bytes, std::int64_t delay_ms) {
  if (delay_ms <= 0) {
    send(buffer_task_actor_, new_buffer_task_atom_v, std::move(bytes), task_result_wanted, task_flag_1_clear,
         ordinary_task_id, tag_of(number));
  } else {
    // Tagged now, not when it falls due, so a request that outlives its command is recognised by
    // its old generation.
    delayed_send(this, std::chrono::milliseconds(delay_ms), command_delayed_task_atom::value, tag_of(number),
                 std::move(bytes));
  }
}

void command_actor::start_work(std::uint16_t number) {
  send(buffer_task_actor_, start_work_buffer_atom_v, tag_of(number));
}

void command_actor::stop_work(std::uint16_t number) {
  send(buffer_task_actor_, stop_work_buffer_atom_v, tag_of(number));
}

void command_actor::send_ofd_order(ofd_type type) { send(ofd_actor_, new_command_atom_v, type); }

void command_actor::send_ofd_order(ofd_type type, const std::string& text) {
  send(ofd_actor_, new_command_atom_v, type, text);
}

void command_actor::send_ofd_order(ofd_type type, const std::string& text, std::uint8_t byte) {
  send(ofd_actor_, new_command_atom_v, type, text, byte);
}

// Holds a single awaited reply: a second call replaces the first.
void command_actor::await_reply(std::uint16_t number, reply_source source) {
  awaited_ = tag_of(number);
  awaited_source_ = source;
  // The wait starts when the request is handed over, a delayed one's delay included.
  arm(receive_deadline_.set(timeouts_->command_receive()));
}

void command_actor::arm(const std::optional<deadline_timer::arm_order>& order) {
  if (order) delayed_send(this, order->wait, command_receive_timeout_atom::value, order->number);
}

void command_actor::reply_to_device(command_type command, error::value code, const std::string& text) {
  send(device_manager_actor_, res_to_device_atom_v, device_id_, command, code, text);
}

// generation_ stays as it is until the next command, so clearing awaited_ is what marks this
// command's timers and answers as no longer wanted.
void command_actor::command_ended() { awaited_.reset(); }

}  // namespace ts::driver
