/*
 * Keeps the running devices by uid, each with three child actors (buffered task, command, OFD) and
 * one promise for the request now waiting. The actor first accepts init_atom, which brings the
 * main client, and then switches to its running behaviour. Starting and stopping a device are
 * chains of messages the actor sends to itself, in both cases command, then OFD, then buffered
 * task, so other messages can be handled between the links. Requests from a device go to the main
 * client or the command child, and the outcome comes back by uid to settle the promise.
 */
#include "link/device_manager_actor.h"

#include "command/command_spawn_base.h"
#include "common/line_busy.h"
#include "common/stdout_line.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "logger/logger_base.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"

namespace ts::driver {

device_manager_actor::device_manager_actor(caf::actor_config& config, logger::logger_base* logger,
                                           timeouts_base* timeouts, buffer_task_spawn_base* buffer_task_spawn,
                                           command_spawn_base* command_spawn, ofd_spawn_base* ofd_spawn)
    : caf::event_based_actor(config),
      prefix_(QStringLiteral("[device_manager]: ")),
      logger_(logger),
      timeouts_(timeouts),
      buffer_task_spawn_(buffer_task_spawn),
      command_spawn_(command_spawn),
      ofd_spawn_(ofd_spawn) {}

device_manager_actor::~device_manager_actor() = default;

// Decides the route in on_req_from_device. A command type not listed here falls to the default and
// goes to the device's command child, so a new type meant for the main client must be added.
bool device_manager_actor::is_main_client_command(command_type type) {
  switch (type) {
    case command_type::OPEN_CONNECTION:
    case command_type::CLOSE_CONNECTION:
    case command_type::OCCUPY_DEVICE:
    case command_type::UNOCCUPY_DEVICE:
    case command_type::SET_SERVICE_MODE:
    case command_type::GET_ALL_DEVICE:
    case command_type::UPLOAD_FILE:
    case command_type::DOWNLOAD_FILE:
      return true;
    default:
      return false;
  }
}

caf::behavior device_manager_actor::make_behavior() {
  // Shared by both behaviours, so the actor can be ended before it was initialised as well as
  // while it runs.
  auto terminate = [this](terminate_atom) -> error::value {
    log(prefix_ + "terminate_atom");
    // Registers still present would otherwise keep actors that nothing ends, and the actor
    // system waits for every actor when it shuts down.
    for (auto& [uid, entry] : devices_) {
      exit_children(entry);
      // The waiting caller gets its answer before the map is cleared, because the promise lives in
      // the entry.
      answer(entry, error::internal);
    }
    devices_.clear();
    // The map is already empty here, so the loop in on_exit finds nothing more to end or answer.
    quit(caf::exit_reason::normal);
    return error::ok;
  };

  running_ = {
      terminate,
      [this](req_from_device_atom, const std::string& uid, const std::string& data) {
        // A register request of the buffered-task actor; its answer comes back by uid.
        send(main_client_, req_device_cmd_atom_v, uid, command_type::SEND_FROM_DEVICE, data);
      },
      [this](req_from_device_atom, const std::string& uid, command_type type, const std::string& data) -> reply {
        return on_req_from_device(uid, type, data);
      },
      [this](res_to_device_atom, const std::string& uid, command_type, error::value code, const std::string& text) {
        on_command_outcome(uid, code, text);
      },
      [this](res_to_device_atom, const std::string& uid, std::uint8_t frame_id, error::value code,
             const std::string& data) { on_register_answer(uid, frame_id, code, data); },
      [this](line_busy_atom, const std::string& uid) { on_line_busy(uid); },
      [this](init_device_atom, const std::string& uid) -> reply { return on_init_device(uid); },
      [this](start_inited_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        // Each link looks the entry up again, since a terminate request or a failure may have been
        // handled since the last message. A missing or stopping entry simply ends the start chain.
        if (entry == nullptr || entry->stopping) return;
        log_with_uid(QStringLiteral("start_inited_atom device "), uid);
        send(this, command_actor_inited_atom_v, uid);
      },
      [this](command_actor_inited_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || entry->stopping) return;
        // Each child's init message carries the handles of the other two. That works because
        // on_init_device spawns all three before it sends the first link.
        init_child(
            uid, command_child,
            caf::make_message(init_atom_v, caf::actor_cast<caf::actor>(this),
                              entry->children.at(buffer_task_child).actor, entry->children.at(ofd_child).actor, uid),
            QStringLiteral("COMMAND"), caf::make_message(ofd_actor_inited_atom_v, uid));
      },
      [this](ofd_actor_inited_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || entry->stopping) return;
        init_child(uid, ofd_child,
                   caf::make_message(init_atom_v, entry->children.at(command_child).actor,
                                     entry->children.at(buffer_task_child).actor, uid),
                   QStringLiteral("OFD"), caf::make_message(buffer_task_actor_inited_atom_v, uid));
      },
      [this](buffer_task_actor_inited_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || entry->stopping) return;
        init_child(uid, buffer_task_child,
                   caf::make_message(init_atom_v, caf::actor_cast<caf::actor>(this),
                                     entry->children.at(command_child).actor, entry->children.at(ofd_child).actor, uid),
                   QStringLiteral("BUFFER_TASK"), caf::make_message(final_inited_atom_v, uid));
      },
      [this](final_inited_atom, const std::string& uid) {
        device_entry* entry = entry_of(uid);
        if (entry == nullptr || entry->stopping) return;
        // The request that started the device is answered only now, after the third child has
        // confirmed its init.
        answer(*entry, error::ok);
      },
      [this](terminate_device_atom, const std::string& uid) -> reply { return on_terminate_device(uid); },
      [this](start_terminated_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        // The test is the reverse of the one in the start chain: a stop link goes on only for an
        // entry marked as stopping.
        if (entry == nullptr || !entry->stopping) return;
        log_with_uid(QStringLiteral("start_terminated_atom device "), uid);
        send(this, command_actor_terminated_atom_v, uid);
      },
      [this](command_actor_terminated_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || !entry->stopping) return;
        log(prefix_ + "command_actor_terminated_atom");
        if (!entry->children.at(command_child).inited) log(prefix_ + "command send_exit_non_inited");
        terminate_child(uid, command_child, QStringLiteral("COMMAND"),
                        caf::make_message(ofd_actor_terminated_atom_v, uid));
      },
      [this](ofd_actor_terminated_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || !entry->stopping) return;
        log(prefix_ + "ofd_actor_terminated_atom");
        if (!entry->children.at(ofd_child).inited) log(prefix_ + "ofd send_exit_non_inited");
        terminate_child(uid, ofd_child, QStringLiteral("OFD"),
                        caf::make_message(buffer_task_actor_terminated_atom_v, uid));
      },
      [this](buffer_task_actor_terminated_atom, const std::string& uid) {
        const device_entry* entry = entry_of(uid);
        if (entry == nullptr || !entry->stopping) return;
        log(prefix_ + "buffer_task_actor_terminated_atom");
        terminate_child(uid, buffer_task_child, QStringLiteral("BUFFER_TASK"),
                        caf::make_message(final_terminated_atom_v, uid));
      },
      [this](final_terminated_atom, const std::string& uid) {
        const auto it = devices_.find(uid);
        if (it == devices_.end() || !it->second.stopping) return;
        log_with_uid(QStringLiteral("final_terminated_atom device "), uid);
        // Exit messages go to all children, including those that have already answered
        // terminate_atom, before their handles are dropped with the entry.
        exit_children(it->second);
        answer(it->second, error::ok);
        // Erased last, since the answer needs the entry's promise. From here on the same uid can
        // be initialised again.
        devices_.erase(it);
      },
  };

  initial_ = {
      terminate,
      [this](init_atom, const caf::actor& main_client) -> error::value {
        main_client_ = main_client;
        log(prefix_ + "init");
        // Until this point a device message has no handler, so main_client_ is set before anything
        // can be sent to it.
        become(running_);
        return error::ok;
      },
  };
  // Starts with the short behaviour; running_ is prepared above but takes over only on init_atom.
  return initial_;
}

// CAF calls this when the actor ends for whatever reason, so it also covers endings that did not
// come through terminate_atom. Dropping the main client's handle and the stored behaviours
// releases references that could otherwise keep actors alive.
void device_manager_actor::on_exit() {
  stdout_line(prefix_.toStdString() + "on_exit() ");
  for (auto& [uid, entry] : devices_) {
    exit_children(entry);
    answer(entry, error::internal);
  }
  devices_.clear();
  main_client_ = nullptr;
  running_ = caf::behavior();
  initial_ = caf::behavior();
}

device_manager_actor::reply device_manager_actor::on_req_from_device(const std::string& uid, command_type type,
                                                                     const std::string& data) {
  device_entry* entry = entry_of(uid);
  if (entry == nullptr) return reply(error::device_not_found, std::string());
  // A device has one waiting request at most. A new one pushes out an unanswered older one, which
  // receives error::internal.
  auto promise = replace_pending(*entry);
  if (is_main_client_command(type)) {
    // The main client serves more than one device and needs the uid. The command child belongs to
    // a single device and is sent just the type and the data.
    send(main_client_, req_device_cmd_atom_v, uid, type, data);
  } else {
    send(entry->children[command_child].actor, req_from_device_atom_v, type, data);
  }
  // Returning a promise leaves the request open in CAF; the caller gets its reply when
  // on_command_outcome delivers it.
  return promise;
}

void device_manager_actor::on_command_outcome(const std::string& uid, error::value code, const std::string& text) {
  device_entry* entry = entry_of(uid);
  // While the device stops, the promise belongs to the terminate request, so a late command
  // outcome must not settle it.
  if (entry == nullptr || entry->stopping) return;
  if (entry->pending.pending()) entry->pending.deliver(code, text);
}

void device_manager_actor::on_register_answer(const std::string& uid, std::uint8_t frame_id, error::value code,
                                              const std::string& data) {
  device_entry* entry = entry_of(uid);
  // A stopping device is not turned away here, so its buffered-task child can still receive an
  // answer it waits for.
  if (entry == nullptr) return;
  const caf::actor& buffer_task = entry->children[buffer_task_child].actor;
  // Frame 0xF0 is passed on as an asynchronous result with its data alone, and the code is
  // dropped. Any other frame, 0x01 for example, is passed on as a result with both code and data.
  if (frame_id == 0xF0) {
    send(buffer_task, buffer_task_async_result_atom_v, data);
  } else {
    send(buffer_task, buffer_task_result_atom_v, code, data);
  }
}

void device_manager_actor::on_line_busy(const std::string& uid) {
  const device_entry* entry = entry_of(uid);
  if (entry == nullptr || entry->stopping) return;
  // Only a child that took its init waits for anything; the others would not know the message.
  for (const int child : {buffer_task_child, command_child}) {
    const auto it = entry->children.find(child);
    if (it != entry->children.end() && it->second.inited) send(it->second.actor, line_busy_atom_v);
  }
}

device_manager_actor::reply device_manager_actor::on_init_device(const std::string& uid) {
  // A uid stays taken until its entry is erased, so a device that is still stopping cannot be
  // started a second time.
  if (devices_.count(uid) != 0) return reply(error::device_not_found, std::string());
  device_entry& entry = devices_[uid];
  // The serial tells two lives of one uid apart. If a device with serial 7 is abandoned and
  // started again as 8, a late reply that carries 7 no longer finds an entry.
  entry.serial = next_serial_++;
  // Must be made while the init request is being handled, because CAF ties the promise to the
  // message being processed.
  entry.pending = make_response_promise();
  entry.children[buffer_task_child].actor = buffer_task_spawn_->spawn();
  entry.children[command_child].actor = command_spawn_->spawn();
  entry.children[ofd_child].actor = ofd_spawn_->spawn();
  // The start goes through the mailbox, so this handler returns its promise before the first child
  // is initialised.
  send(this, start_inited_atom_v, uid);
  return entry.pending;
}

device_manager_actor::reply device_manager_actor::on_terminate_device(const std::string& uid) {
  device_entry* entry = entry_of(uid);
  if (entry == nullptr) return reply(error::device_not_found, std::string());
  // An init or command still waiting is answered with error::internal at this point, as the stop
  // takes over the promise.
  auto promise = replace_pending(*entry);
  // The stop chain starts once. With two terminate requests in a row, the first caller gets
  // error::internal and the second gets the final result of the same chain.
  if (!entry->stopping) {
    entry->stopping = true;
    send(this, start_terminated_atom_v, uid);
  }
  return promise;
}

caf::response_promise device_manager_actor::replace_pending(device_entry& entry) {
  answer(entry, error::internal);
  entry.pending = make_response_promise();
  return entry.pending;
}

// A promise that was never set or has already been answered is not pending, so calling this twice
// for one request does no harm.
void device_manager_actor::answer(device_entry& entry, error::value code) {
  if (entry.pending.pending()) entry.pending.deliver(code, std::string());
}

// Sends one child its init and posts the next link when it confirms. The caller must have checked
// that the entry exists, as it is used here without a test.
void device_manager_actor::init_child(const std::string& uid, int key, caf::message init, const QString& name,
                                      caf::message next) {
  device_entry* entry = entry_of(uid);
  const caf::actor child = entry->children[key].actor;
  const std::uint64_t serial = entry->serial;
  // The wait does not block the actor, which handles other messages meanwhile. A reply that stays
  // out beyond actor_init() arrives in the error handler.
  request(child, timeouts_->actor_init(), std::move(init))
      .then(
          [this, uid, key, serial, next](error::value) {
            device_entry* current = entry_of(uid, serial);
            // When a stop came in during the init, the flag stays false although the child did
            // answer. The stop chain then ends that child with an exit message.
            if (current == nullptr || current->stopping) return;
            current->children[key].inited = true;
            send(this, next);
          },
          [this, uid, serial, name](caf::error& failure) {
            const device_entry* current = entry_of(uid, serial);
            if (current == nullptr || current->stopping) return;
            abandon(uid, prefix_ + QStringLiteral("ошибка инициализации %1: error=%2")
                                       .arg(name, QString::fromStdString(home_system().render(failure))));
          });
}

void device_manager_actor::terminate_child(const std::string& uid, int key, const QString& name, caf::message next) {
  device_entry* entry = entry_of(uid);
  device_child& child = entry->children[key];
  // A child not marked as initialised is not asked to terminate. It gets an exit message and the
  // chain moves on at once, with no reply to wait for.
  if (!child.inited) {
    if (child.actor) send_exit(child.actor, caf::exit_reason::user_shutdown);
    send(this, next);
    return;
  }
  const std::uint64_t serial = entry->serial;
  request(child.actor, timeouts_->actor_terminate(), terminate_atom_v)
      .then(
          [this, uid, serial, next](error::value) {
            // Only the serial is checked, since stopping is never set back to false once a stop
            // has begun.
            if (entry_of(uid, serial) != nullptr) send(this, next);
          },
          [this, uid, serial, name](caf::error& failure) {
            if (entry_of(uid, serial) == nullptr) return;
            // A child that fails or takes too long to terminate breaks the chain, so the entry is
            // removed here instead of by final_terminated_atom.
            abandon(uid, prefix_ + QStringLiteral("ошибка удаления %1: error=%2")
                                       .arg(name, QString::fromStdString(home_system().render(failure))));
          });
}

void device_manager_actor::abandon(const std::string& uid, const QString& log_line) {
  log(log_line);
  const auto it = devices_.find(uid);
  if (it == devices_.end()) return;
  // The waiting request is left to its own wait; the register's actors end and its entry goes,
  // so that the identifier can start again.
  exit_children(it->second);
  devices_.erase(it);
}

// Sends the exit messages without waiting for the children to end and leaves the entry in place;
// the callers erase it or clear the map.
void device_manager_actor::exit_children(device_entry& entry) {
  for (auto& [key, child] : entry.children) {
    if (child.actor) send_exit(child.actor, caf::exit_reason::user_shutdown);
  }
}

// The pointer is valid until the entry is erased. The reply handlers therefore capture the uid and
// serial and look the entry up again.
device_manager_actor::device_entry* device_manager_actor::entry_of(const std::string& uid) {
  const auto it = devices_.find(uid);
  return it == devices_.end() ? nullptr : &it->second;
}

// For replies that may arrive after the device was removed: a reused uid with another serial
// counts as not found.
device_manager_actor::device_entry* device_manager_actor::entry_of(const std::string& uid, std::uint64_t serial) {
  device_entry* entry = entry_of(uid);
  return entry != nullptr && entry->serial == serial ? entry : nullptr;
}

void device_manager_actor::log(const QString& text) { logger_->debug(text); }

void device_manager_actor::log_with_uid(const QString& text, const std::string& uid) {
  // The three texts are filled in by one arg() call, so a percent sign followed by a digit in the
  // uid is not taken for a placeholder.
  logger_->debug(QStringLiteral("%1 %2 %3").arg(prefix_, text, QString::fromStdString(uid)));
}

}  // namespace ts::driver
