/*
 * Keeps the links to the registers and carries requests and answers between the device manager and
 * the package actor. A register's open request finds or creates an interface; a link_opener actor
 * opens the link and reports back, and from then on requests leave through send_request() and
 * answers come in through the behaviour's handlers, which check them with accepts() first.
 * Registers with equal settings share one interface. On serial lines the actor also takes over or
 * renews a register's occupation itself before the device hears a result. The init message must
 * come first, as it brings the actors everything is sent to.
 */
#include "link/main_client_actor.h"

#include <algorithm>
#include <caf/blocking_actor.hpp>

#include "common/file_types.h"
#include "common/line_busy.h"
#include "common/link_text.h"
#include "common/platform.h"
#include "common/stdout_line.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "link/frame_codec.h"
#include "link/serial_spawn_base.h"
#include "link/tcp_spawn_base.h"
#include "logger/logger_base.h"
#include "tessel_driver.pb.h"

namespace ts::driver {

namespace {

// Keeps empty pieces, so positions stay meaningful: "a::b" gives "a", "" and "b", and an empty
// text gives one empty item.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::string::size_type start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return items;
    start = end + 1;
  }
}

// A whole decimal number without sign, or false.
bool parse_decimal(const std::string& text, unsigned long max, unsigned long& out) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > max) return false;
  // Written on success alone; next_interface_id() relies on its preset 0 surviving a failed parse.
  out = value;
  return true;
}

// Counts 7 bits to a byte: 300 shifted once is 2, so it takes two bytes. Zero still takes one.
std::size_t varint_size(std::size_t value) {
  std::size_t n = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++n;
  }
  return n;
}

// Size of the package the package actor makes of an inner request: the inner message inside
// `request` (a one-byte tag for every kind) inside `base_message`.
std::size_t package_size(std::size_t inner) {
  // With 200 inner bytes the request is 1 + 2 + 200 = 203 bytes and the whole package 1 + 2 + 203
  // = 206.
  const std::size_t request = 1 + varint_size(inner) + inner;
  return 1 + varint_size(request) + request;
}

// Opens one link away from the main client, so that a slow port or connect never holds up
// the registers that already have theirs: spawns the link, asks its connection id, registers the
// transport with it, and reports to the main client. A link the main client no longer wants
// (or a main client that is gone) gets an exit message.
struct link_job {
  QString prefix;
  logger::logger_base* logger = nullptr;
  // The waits themselves, not the timeouts object: the opener's thread may still run when the
  // driver ends and that object goes.
  timeouts_base::duration conn_id_wait{};
  timeouts_base::duration registration_wait{};
  serial_spawn_base* serial_spawn = nullptr;
  tcp_spawn_base* tcp_spawn = nullptr;
  ts::protobuf::device_interface interface;  // with its id
  link_target target;
  caf::actor main_client;
  caf::actor transport;
};

class link_opener : public caf::blocking_actor {
 public:
  link_opener(caf::actor_config& config, link_job job) : caf::blocking_actor(config), job_(std::move(job)) {}

  void act() override {
    const QString text = interface_to_text(job_.interface);
    job_.logger->debug(job_.prefix + "spawning interface: " + text);
    caf::expected<caf::actor> link =
        job_.target.type == link_target::kind::serial
            ? job_.serial_spawn->spawn(job_.interface, job_.target.port_name, job_.target.baud_rate)
            : job_.tcp_spawn->spawn_client(job_.interface, job_.target.host, job_.target.port, tcp_behavior::stream);
    if (!link || !*link) {
      job_.logger->debug(job_.prefix + ": error spawn intf");
      // A port held by someone else is told apart from other failures, because on_link_opened()
      // passes port_busy on to the registers and turns the rest into port_not_available.
      const bool held = !link && link.error() == port_held;
      report(caf::actor(), std::string(), held ? error::port_busy : error::port_not_available);
      return;
    }
    job_.logger->debug(job_.prefix + "interface spawned: " + text);
    // A link that cannot tell its connection id, or take the frame layer, would carry no frame:
    // every write to it would be dropped and the register's first request would wait out its
    // time-out. Its open fails at once instead.
    bool sound = true;
    std::string conn_id;
    request(*link, job_.conn_id_wait, conn_id_atom_v)
        .receive([&](const std::string& id) { conn_id = id; },
                 [&](caf::error& failure) {
                   sound = false;
                   job_.logger->debug("conn_id_atom: error " + QString::fromStdString(home_system().render(failure)));
                 });
    if (sound) {
      job_.logger->debug(job_.prefix + QStringLiteral("add_interface %1").arg(text));
      // The transport is made known to the link before the main client hears of it, so the link
      // has its receiver by the time on_link_opened() tells it to start reading.
      request(*link, job_.registration_wait, registration_atom_v, std::string("1"), job_.transport)
          .receive([](ts::error) {},
                   [&](caf::error& failure) {
                     sound = false;
                     job_.logger->debug(job_.prefix + "add_interface registration_atom: error " +
                                        QString::fromStdString(home_system().render(failure)));
                   });
    }
    // The link is handed over even when the open failed; report() then ends it after the main
    // client has dropped its record.
    report(*link, conn_id, sound ? error::ok : error::port_not_available);
  }

 private:
  void report(const caf::actor& link, const std::string& conn_id, error::value result) {
    bool taken = false;
    // The answer decides who owns the link from here on, so no time limit applies: giving up early
    // could end a link the main client has just taken. If the main client is gone, CAF delivers an
    // error and taken stays false.
    request(job_.main_client, caf::infinite, req_open_connection_atom_v, job_.interface.id(), link, conn_id, result)
        .receive([&](error::value answer) { taken = answer == error::ok; }, [](caf::error&) {});
    // A link whose open failed is not kept by the main client either.
    if ((!taken || result != error::ok) && link) send_exit(link, caf::exit_reason::user_shutdown);
  }

  link_job job_;
};

}  // namespace

// Turns the interface's colon-separated data into a target. For COM, "COM3:115200" gives port COM3
// at 115200 baud; COM_PAIR uses the third and fourth items, so "COM5:115200:COM6:9600" gives COM6
// at 9600. On success out is filled; on failure out is left as it was and refusal says why.
bool parse_link_target(const ts::protobuf::device_interface& interface, link_target& out, QString& refusal) {
  const std::vector<std::string> items = split(interface.data(), ':');
  auto serial = [&](std::size_t port_item, std::size_t baud_item) {
    // The baud item is the later of the two, so this one test covers both indexes. Further items
    // are ignored.
    if (items.size() <= baud_item) {
      refusal = QStringLiteral("too few items in the interface data");
      return false;
    }
    unsigned long baud = 0;
    // The limit is the largest 32-bit int, which keeps the cast below from changing the value.
    if (items[port_item].empty() || !parse_decimal(items[baud_item], 0x7FFFFFFF, baud) || baud == 0) {
      refusal = QStringLiteral("no port name or baud rate in the interface data");
      return false;
    }
    out.type = link_target::kind::serial;
    out.port_name = items[port_item];
    out.baud_rate = static_cast<int>(baud);
    return true;
  };
  switch (interface.type()) {
    case ts::protobuf::COM:
      return serial(0, 1);
    case ts::protobuf::COM_PAIR:
      return serial(2, 3);
    case ts::protobuf::TCP: {
      unsigned long port = 0;
      // Exactly two items are required, so a host that itself contains colons, such as an IPv6
      // address, is refused.
      if (items.size() != 2 || items[0].empty()) {
        refusal = QStringLiteral("the interface data is not host:port");
        return false;
      }
      if (!parse_decimal(items[1], 65535, port) || port == 0) {
        refusal = QStringLiteral("the TCP port is not a number from 1 to 65535");
        return false;
      }
      out.type = link_target::kind::tcp;
      out.host = items[0];
      out.port = static_cast<std::uint16_t>(port);
      return true;
    }
    default:
      refusal = QStringLiteral("the interface type has no link");
      return false;
  }
}

main_client_actor::main_client_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts,
                                     serial_spawn_base* serial_spawn, tcp_spawn_base* tcp_spawn)
    : caf::event_based_actor(config),
      prefix_(QStringLiteral("[main_client_actor] ")),
      logger_(logger),
      timeouts_(timeouts),
      serial_spawn_(serial_spawn),
      tcp_spawn_(tcp_spawn) {}

// Prepares both behaviours but starts with initial_, which takes init_atom alone. The handlers of
// main_ send to actors that are known only after on_init(), which is what installs it.
caf::behavior main_client_actor::make_behavior() {
  auto terminate = [this](terminate_atom) -> error::value {
    on_terminate();
    return error::ok;
  };
  main_ = {
      terminate,
      [this](req_close_connection_atom, const std::string& interface_id, const std::string& conn_id) {
        on_close_connection(interface_id, conn_id);
      },
      [this](req_device_cmd_atom, const std::string& uid, command_type type, const std::string& data) {
        on_device_cmd(uid, type, data);
      },
      [this](line_busy_atom, const std::string& interface_id, const std::string& conn_id) {
        on_line_busy(interface_id, conn_id);
      },
      [this](res_occupy_atom, const std::string& interface_id, const std::string& conn_id, const std::string& bytes) {
        ts::protobuf::res_occupy response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_occupy does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_occupy")) return;
        // One response kind serves two commands. The server type answers SET_SERVICE_MODE and goes
        // straight to the device; the other is an occupation of the register, which on_occupied()
        // may have to repeat first.
        if (response.type() == ts::protobuf::OCCUPY_SERVER) {
          return reply_to_device(response.uid(), command_type::SET_SERVICE_MODE,
                                 error::from_service_error(response.result()), std::string());
        }
        on_occupied(response.uid(), response.result());
      },
      [this](res_unoccupy_atom, const std::string& interface_id, const std::string& conn_id, const std::string& bytes) {
        ts::protobuf::res_unoccupy response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_unoccupy does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_unoccupy")) return;
        // A release that this actor asked for itself leads to a new occupation and is not shown to
        // the device, which still waits for its OCCUPY_DEVICE result.
        if (response.type() != ts::protobuf::OCCUPY_SERVER && retake_released(response.uid(), response.result()))
          return;
        reply_to_device(response.uid(),
                        response.type() == ts::protobuf::OCCUPY_SERVER ? command_type::SET_SERVICE_MODE
                                                                       : command_type::UNOCCUPY_DEVICE,
                        error::from_service_error(response.result()), std::string());
      },
      [this](res_get_devices_atom, const std::string& interface_id, const std::string& conn_id,
             const std::string& bytes) {
        ts::protobuf::res_get_devices response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_get_devices does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_get_devices")) return;
        // The device gets the whole serialized response here, not a single field of it.
        reply_to_device(response.uid(), command_type::GET_ALL_DEVICE, error::from_service_error(response.result()),
                        bytes);
      },
      [this](res_device_cmd_atom, std::uint8_t frame_id, const std::string& interface_id, const std::string& conn_id,
             const std::string& bytes) {
        ts::protobuf::res_device_cmd response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_device_cmd does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_device_cmd")) return;
        // True means the answer was held back because the register is being occupied again; the
        // device then gets the answer to the repeated command instead.
        if (reoccupy(response.uid(), frame_id, response.result())) return;
        reply_device_answer(response.uid(), frame_id, error::from_service_error(response.result()), response.command());
      },
      [this](res_upload_file_atom, const std::string& interface_id, const std::string& conn_id,
             const std::string& bytes) {
        ts::protobuf::res_upload_file response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_upload_file does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_upload_file")) return;
        reply_to_device(response.uid(), command_type::UPLOAD_FILE, error::from_service_error(response.result()),
                        std::string());
      },
      [this](res_download_file_atom, const std::string& interface_id, const std::string& conn_id,
             const std::string& bytes) {
        ts::protobuf::res_download_file response;
        if (!response.ParseFromString(bytes)) return log(prefix_ + "res_download_file does not parse: dropped");
        if (!accepts(response.uid(), interface_id, conn_id, "res_download_file")) return;
        reply_to_device(response.uid(), command_type::DOWNLOAD_FILE, error::from_service_error(response.result()),
                        response.chunk());
      },
      [this](req_open_connection_atom, const std::string& interface_id, const caf::actor& link,
             const std::string& conn_id,
             error::value result) -> error::value { return on_link_opened(interface_id, link, conn_id, result); },
  };
  initial_ = {
      [this](init_atom, const caf::actor& device_manager, const caf::actor& package,
             const caf::actor& transport) -> error::value {
        on_init(device_manager, package, transport);
        return error::ok;
      },
  };
  return initial_;
}

void main_client_actor::on_init(const caf::actor& device_manager, const caf::actor& package,
                                const caf::actor& transport) {
  log(prefix_ + "init_atom");
  device_manager_ = device_manager;
  package_ = package;
  transport_ = transport;
  // Comes after the three handles are stored, since every handler of main_ may send to them.
  become(main_);
}

void main_client_actor::on_terminate() {
  log(prefix_ + "terminate_atom");
  // The ids are copied first because remove_interface() erases records, which would break a loop
  // over the container itself.
  std::vector<std::string> ids;
  for (const auto& record : interfaces_.get<by_id>()) ids.push_back(record.id);
  for (const auto& id : ids) log(prefix_ + " intf_id: " + QString::fromStdString(id));
  for (const auto& id : ids) remove_interface(id);
  // Registers still queued for a link being opened are not in devices_ yet and would otherwise get
  // no answer. Their opener finds this actor gone and ends the link itself.
  for (const auto& [id, uids] : waiting_) {
    for (const auto& uid : uids) reply_to_device(uid, command_type::OPEN_CONNECTION, error::port_not_available, {});
  }
  waiting_.clear();
  awaited_.clear();
  retaking_.clear();
  devices_.clear();
  interfaces_.clear();
  log(prefix_ + "terminate_atom end");
  // Leads to on_exit(), whose loop over the links then finds nothing, as they have been ended
  // above.
  quit(caf::exit_reason::normal);
}

void main_client_actor::on_exit() {
  stdout_line(prefix_.toStdString() + "on_exit() ");
  // Ended without a terminate request: its links must not outlive it.
  for (const auto& record : interfaces_) {
    if (record.link) send_exit(record.link, caf::exit_reason::user_shutdown);
  }
  interfaces_.clear();
  devices_.clear();
  lost_.clear();
  // Actor handles count references, so two actors holding each other would both stay in memory;
  // dropping them here breaks such a cycle.
  device_manager_ = nullptr;
  package_ = nullptr;
  transport_ = nullptr;
  main_ = caf::behavior();
  initial_ = caf::behavior();
}

// Sorts a device's command by type. Opening works for an unlisted register, register requests are
// answered by frame id, and the other known commands need a register listed in devices_. A type
// that belongs to none of these gets no answer.
void main_client_actor::on_device_cmd(const std::string& uid, command_type type, const std::string& data) {
  const bool listed = devices_.get<by_uid>().count(uid) != 0;
  // A new open or close ends the memory of a lost connection; until then a register request is
  // refused with connection_lost instead of device_not_found.
  if (type == command_type::OPEN_CONNECTION || type == command_type::CLOSE_CONNECTION) lost_.erase(uid);
  if (type == command_type::OPEN_CONNECTION) return open_connection(uid, data);
  if (type == command_type::SEND_FROM_DEVICE) {
    if (!listed) {
      const error::value why = lost_.count(uid) != 0 ? error::connection_lost : error::device_not_found;
      // No frame was sent, so there is no frame id to return; 0 is passed, which the device
      // manager hands to the buffered-task actor as an ordinary result.
      return reply_device_answer(uid, 0, why, std::string());
    }
    ts::protobuf::req_device_cmd request;
    request.set_command(data);
    request.set_uid(uid);
    // Kept so that reoccupy() can send the same command again if the register answers that it is
    // not occupied. Other links do not use this, so nothing is stored for them.
    if (on_serial_line(uid)) last_command_[uid] = data;
    return send_request(req_device_cmd_atom_v, uid, type, request);
  }
  switch (type) {
    case command_type::CLOSE_CONNECTION:
    case command_type::OCCUPY_DEVICE:
    case command_type::UNOCCUPY_DEVICE:
    case command_type::SET_SERVICE_MODE:
    case command_type::GET_ALL_DEVICE:
    case command_type::UPLOAD_FILE:
    case command_type::DOWNLOAD_FILE:
      break;
    default:
      return;  // not a command of the main client
  }
  // close_connection() uses the register's record without testing it, so this check must stay
  // ahead of the switch.
  if (!listed) return reply_to_device(uid, type, error::device_not_found, std::string());
  switch (type) {
    case command_type::CLOSE_CONNECTION:
      return close_connection(uid);
    case command_type::OCCUPY_DEVICE:
      // An occupation asked for by the device starts afresh, which allows one release and retry
      // again in on_occupied().
      retaking_.erase(uid);
      return send_occupy(uid);
    case command_type::UNOCCUPY_DEVICE: {
      ts::protobuf::req_unoccupy request;
      request.set_uid(uid);
      request.set_type(ts::protobuf::OCCUPY_DEVICE);
      return send_request(req_unoccupy_atom_v, uid, type, request);
    }
    case command_type::SET_SERVICE_MODE: {
      ts::protobuf::uint32_value mode;
      (void)mode.ParseFromString(data);
      // The device asks for 1 or 0 only; any other mode is no request of the register.
      if (mode.value() > 1) return;
      if (mode.value() == 1) {
        ts::protobuf::req_occupy request;
        request.set_uid(uid);
        request.set_type(ts::protobuf::OCCUPY_SERVER);
        return send_request(req_occupy_atom_v, uid, type, request);
      }
      ts::protobuf::req_unoccupy request;
      request.set_uid(uid);
      request.set_type(ts::protobuf::OCCUPY_SERVER);
      return send_request(req_unoccupy_atom_v, uid, type, request);
    }
    case command_type::GET_ALL_DEVICE: {
      ts::protobuf::req_get_devices request;
      request.set_user_uid("idk");
      request.set_uid(uid);
      return send_request(req_get_devices_atom_v, uid, type, request);
    }
    case command_type::UPLOAD_FILE:
      return upload_chunk(uid, data);
    case command_type::DOWNLOAD_FILE: {
      ts::protobuf::driver::param_file_download parameter;
      // A negative offset has to be refused before the cast below, which would turn -1 into
      // 4294967295.
      if (!parameter.ParseFromString(data) || parameter.offset() < 0) {
        return reply_to_device(uid, type, error::invalid_param, std::string());
      }
      ts::protobuf::req_download_file request;
      request.set_uid(uid);
      request.set_offset(static_cast<std::uint32_t>(parameter.offset()));
      return send_request(req_download_file_atom_v, uid, type, request);
    }
    default:
      return;
  }
}

// Used for the device's own request and for the retry after a release. Both are recorded as a
// waiting OCCUPY_DEVICE, so the device sees one command and one result.
void main_client_actor::send_occupy(const std::string& uid) {
  ts::protobuf::req_occupy request;
  request.set_uid(uid);
  request.set_type(ts::protobuf::OCCUPY_DEVICE);
  send_request(req_occupy_atom_v, uid, command_type::OCCUPY_DEVICE, request);
}

// False also for a register without an interface, so callers need no separate test for that.
bool main_client_actor::on_serial_line(const std::string& uid) const {
  const interface_record* record = interface_of(uid);
  return record != nullptr &&
         (record->interface.type() == ts::protobuf::COM || record->interface.type() == ts::protobuf::COM_PAIR);
}

// Handles the result of an occupation in three stages. An occupation renewed by reoccupy() is
// taken out first, as the device did not ask for it. Then a serial register that is already
// occupied is released and occupied once more. Whatever remains is the result for the device.
void main_client_actor::on_occupied(const std::string& uid, ts::protobuf::error result) {
  if (reoccupied(uid, result)) return;
  // Erasing also tells whether this answer follows a retry. If the register is still occupied
  // then, the device gets port_busy and no second release is tried, so the exchange cannot go
  // round in circles.
  const bool retaken = retaking_.erase(uid) != 0;
  const auto status = static_cast<int>(result);
  const bool taken = status == ts::protobuf::DEVICE_OCCUPIED_ALREADY;
  if (taken && !retaken && on_serial_line(uid)) {
    // A serial line has one end on this computer: the register's occupation can only be an
    // earlier session's of this line (a till that was killed, a cable pulled mid-session). The
    // register is released and occupied again, and keeps whatever document it holds.
    log(prefix_ +
        QStringLiteral("uid %1 occupied by an earlier session of its serial line: released and occupied again")
            .arg(QString::fromStdString(uid)));
    // False means the release is still to be answered; retake_released() sets it to true and sends
    // the occupation.
    retaking_[uid] = false;
    ts::protobuf::req_unoccupy request;
    request.set_uid(uid);
    request.set_type(ts::protobuf::OCCUPY_DEVICE);
    // The device still waits for its occupation: a lost connection answers that.
    return send_request(req_unoccupy_atom_v, uid, command_type::OCCUPY_DEVICE, request);
  }
  error::value code = error::from_service_error(result);
  // Both results mean that someone else holds the register, so the device gets port_busy in place
  // of the general translation of the service error.
  if (taken || status == ts::protobuf::DEVICE_OCCUPIED_FOR_DIFFERENT_CONN) {
    log(prefix_ + QStringLiteral("uid %1 occupied by another connection").arg(QString::fromStdString(uid)));
    code = error::port_busy;
  }
  reply_to_device(uid, command_type::OCCUPY_DEVICE, code, std::string());
}

// Called for the answers to register commands; returns true to hold one back. A "not occupied"
// answer on a serial line makes it store the last command and ask for the occupation, after which
// reoccupied() sends the command again. Example: command, not occupied, occupy, success, command
// again, its answer to the device.
bool main_client_actor::reoccupy(const std::string& uid, std::uint8_t frame_id, ts::protobuf::error result) {
  const auto again = reoccupying_.find(uid);
  // The command has already been sent a second time, so this answer is passed on whatever it says.
  // A second "not occupied" therefore reaches the device and starts no further round.
  if (again != reoccupying_.end() && again->second.resent) {
    reoccupying_.erase(again);
    return false;
  }
  const auto command = last_command_.find(uid);
  const interface_record* record = interface_of(uid);
  // An entry that exists but is not yet resent means the occupation is still under way; another
  // answer arriving then is passed on and does not start a second one.
  if (static_cast<int>(result) != ts::protobuf::DEVICE_NOT_OCCUPIED || again != reoccupying_.end() ||
      command == last_command_.end() || record == nullptr || !on_serial_line(uid))
    return false;
  log(prefix_ +
      QStringLiteral("uid %1 answered not occupied: the register restarted on its serial line, occupied again")
          .arg(QString::fromStdString(uid)));
  // The command is copied because last_command_ is overwritten by the register's next request. The
  // frame id is kept for the case that the occupation fails.
  reoccupying_[uid] = reoccupation{frame_id, command->second, false};
  ts::protobuf::req_occupy request;
  request.set_uid(uid);
  request.set_type(ts::protobuf::OCCUPY_DEVICE);
  // Not a request the device waits for: the device waits for its register's answer.
  send(package_, req_occupy_atom_v, record->id, record->conn_id, request.SerializeAsString());
  return true;
}

// Takes an occupation result if reoccupy() asked for it, and returns false for any other so that
// on_occupied() goes on with it.
bool main_client_actor::reoccupied(const std::string& uid, ts::protobuf::error result) {
  const auto again = reoccupying_.find(uid);
  if (again == reoccupying_.end() || again->second.resent) return false;
  if (static_cast<int>(result) != ts::protobuf::SUCCESS) {
    log(prefix_ + QStringLiteral("uid %1 could not be occupied again: %2")
                      .arg(QString::fromStdString(uid))
                      .arg(static_cast<int>(result)));
    // Copied before the erase, which ends the iterator's validity. The device gets the "not
    // occupied" error under the frame id of the answer that was held back.
    const std::uint8_t frame_id = again->second.frame_id;
    reoccupying_.erase(again);
    reply_device_answer(uid, frame_id, error::from_service_error(ts::protobuf::DEVICE_NOT_OCCUPIED), std::string());
    return true;
  }
  // From here on occupation results are no longer claimed by this method, and the next command
  // answer closes the entry in reoccupy().
  again->second.resent = true;
  ts::protobuf::req_device_cmd request;
  request.set_command(again->second.command);
  request.set_uid(uid);
  send_request(req_device_cmd_atom_v, uid, command_type::SEND_FROM_DEVICE, request);
  return true;
}

// Returns true if the release was one on_occupied() asked for. A release that comes when no retry
// is under way, or after the occupation was already sent, returns false and is reported to the
// device as usual.
bool main_client_actor::retake_released(const std::string& uid, ts::protobuf::error result) {
  const auto retake = retaking_.find(uid);
  if (retake == retaking_.end() || retake->second) return false;
  log(prefix_ + QStringLiteral("uid %1 released for its new occupation: %2")
                    .arg(QString::fromStdString(uid))
                    .arg(static_cast<int>(result)));
  // The result of the release is logged but not tested: the occupation that follows shows whether
  // the register could be had, and its result is what the device receives.
  retake->second = true;
  send_occupy(uid);
  return true;
}

// Serializes a request and sends it to the package actor with the interface and connection ids of
// the register's link. A register without a link, or a request too long for a frame, is answered
// here at once, in the form the command type calls for.
template <typename Atom, typename Request>
void main_client_actor::send_request(Atom atom, const std::string& uid, command_type type, const Request& request) {
  const interface_record* record = interface_of(uid);
  if (record == nullptr) return reply_to_device(uid, type, error::device_not_found, std::string());
  // The wrapping adds 8 bytes at this size, so the longest request that passes is 32375 bytes:
  // 32375 + 8 = 32383 = 0x7E7F.
  std::string bytes = request.SerializeAsString();
  // A frame cannot carry a longer package; refused here rather than lost on the way.
  if (package_size(bytes.size()) > frame::max_payload) {
    log(prefix_ + QStringLiteral("request of %1 bytes is too long for a frame").arg(bytes.size()));
    if (type == command_type::SEND_FROM_DEVICE) return reply_device_answer(uid, 0, error::invalid_param, {});
    return reply_to_device(uid, type, error::invalid_param, std::string());
  }
  // Holds one waiting command per register, a newer one replacing it, so that
  // on_close_connection() can answer it. Register requests are left out because that method sends
  // every affected register a separate answer for them.
  if (type != command_type::SEND_FROM_DEVICE) awaited_[uid] = type;
  send(package_, atom, record->id, record->conn_id, std::move(bytes));
}

// Answers at once if the register is already connected, its setting cannot be used or a fitting
// link is up. Otherwise the register waits in waiting_ until on_link_opened() answers it, and this
// actor stays free for other registers.
void main_client_actor::open_connection(const std::string& uid, const std::string& data) {
  if (devices_.get<by_uid>().count(uid) != 0) {
    return reply_to_device(uid, command_type::OPEN_CONNECTION, error::ok, std::string());
  }
  ts::protobuf::device_interface interface;
  if (!interface.ParseFromString(data)) {
    log(prefix_ + "interface refused: the interface does not parse");
    log(prefix_ + ": error spawn intf");
    return reply_to_device(uid, command_type::OPEN_CONNECTION, error::port_not_available, std::string());
  }
  // The id must not take part in the key, or two registers with the same setting would get
  // different keys and try to open the same port twice.
  interface.clear_id();
  const std::string key = interface.SerializeAsString();

  // Registers with the same connection setting share one link.
  const auto& by_setting = interfaces_.get<by_key>();
  const auto same = by_setting.find(key);
  if (same != by_setting.end()) {
    if (same->opening) {
      auto& waiting = waiting_[same->id];
      // A register that repeats its request while the link is being opened stays in the list once
      // and gets one answer.
      if (std::find(waiting.begin(), waiting.end(), uid) == waiting.end()) waiting.push_back(uid);
      return;
    }
    add_device(uid, same->id);
    return reply_to_device(uid, command_type::OPEN_CONNECTION, error::ok, std::string());
  }

  link_target target;
  QString refusal;
  if (!parse_link_target(interface, target, refusal)) {
    log(prefix_ + "spawning interface: " + interface_to_text(interface));
    log(prefix_ + "interface refused: " + refusal);
    log(prefix_ + ": error spawn intf");
    return reply_to_device(uid, command_type::OPEN_CONNECTION, error::port_not_available, std::string());
  }

  interface_record record;
  record.id = next_interface_id();
  record.interface = interface;
  record.key = key;
  record.opening = true;
  // The record exists before the opener runs, so that the opener's report finds it and a second
  // register with this setting joins the wait instead of starting another opener.
  interfaces_.push_back(record);
  waiting_[record.id] = {uid};

  link_job job;
  job.prefix = prefix_;
  job.logger = logger_;
  job.conn_id_wait = timeouts_->interface_conn_id();
  job.registration_wait = timeouts_->add_interface();
  job.serial_spawn = serial_spawn_;
  job.tcp_spawn = tcp_spawn_;
  job.interface = interface;
  // Set in the opener's copy alone; the opener reports under this id, while the stored record
  // keeps the interface without one.
  job.interface.set_id(record.id);
  job.target = target;
  job.main_client = caf::actor_cast<caf::actor>(this);
  job.transport = transport_;
  // The method ends here without an answer. The opener's report arrives later as
  // req_open_connection_atom.
  home_system().spawn<link_opener>(std::move(job));
}

// Takes over a link or records its failure, and answers every register that waited for it. The
// returned value goes to the opener: device_not_found makes it end the link. A failed open returns
// ok, but the opener ends the link in that case too, because its own result is not ok.
error::value main_client_actor::on_link_opened(const std::string& interface_id, const caf::actor& link,
                                               const std::string& conn_id, error::value result) {
  auto& by_interface_id = interfaces_.get<by_id>();
  const auto it = by_interface_id.find(interface_id);
  if (it == by_interface_id.end() || !it->opening) return error::device_not_found;  // the opener ends the link
  std::vector<std::string> uids = std::move(waiting_[interface_id]);
  waiting_.erase(interface_id);
  if (result != error::ok || !link) {
    // With the record gone, the next open request for this setting starts a new attempt.
    by_interface_id.erase(it);
    const error::value refusal = result == error::port_busy ? error::port_busy : error::port_not_available;
    for (const auto& uid : uids) reply_to_device(uid, command_type::OPEN_CONNECTION, refusal, {});
    return error::ok;
  }
  send(link, start_read_bytes_atom_v);
  send(transport_, registration_atom_v, interface_id, link);
  // The container's elements can't be changed through an iterator, since they are part of its
  // indexes; modify() changes the record and keeps the indexes in order.
  by_interface_id.modify(it, [&](interface_record& record) {
    record.link = link;
    record.conn_id = conn_id;
    record.opening = false;
  });
  for (const auto& uid : uids) {
    // Listed before the answer goes out, so that a command sent in response to it finds the
    // register.
    add_device(uid, interface_id);
    reply_to_device(uid, command_type::OPEN_CONNECTION, error::ok, std::string());
  }
  return error::ok;
}

// Expects a listed register, which on_device_cmd() has checked. While other registers share the
// link, it stays open and the answer is immediate; with the last one the link is ended and the
// answer delayed.
void main_client_actor::close_connection(const std::string& uid) {
  const auto device = devices_.get<by_uid>().find(uid);
  // A copy, because remove_device() erases the record it comes from.
  const std::string interface_id = device->interface_id;
  if (devices_.get<by_interface>().count(interface_id) > 1) {
    remove_device(uid);
    return reply_to_device(uid, command_type::CLOSE_CONNECTION, error::ok, std::string());
  }
  remove_interface(interface_id);
  remove_device(uid);
  // The link needs a moment to let go of its port before the register may open it again.
  delayed_send(device_manager_, std::chrono::milliseconds(300), res_to_device_atom_v, uid,
               command_type::CLOSE_CONNECTION, error::ok, std::string());
}

// Builds one upload request. A type sent in pieces carries a checked chunk, a type sent by digest
// carries the chunk unchecked, and any other type goes out with file type and offset alone.
void main_client_actor::upload_chunk(const std::string& uid, const std::string& data) {
  ts::protobuf::driver::param_file_upload parameter;
  if (!parameter.ParseFromString(data) || parameter.offset() < 0) {
    return reply_to_device(uid, command_type::UPLOAD_FILE, error::invalid_param, std::string());
  }
  ts::protobuf::req_upload_file request;
  request.set_uid(uid);
  request.set_file_type(static_cast<std::uint32_t>(parameter.type()));
  request.set_offset(static_cast<std::uint32_t>(parameter.offset()));
  // The device has read the piece (or the digest) on its caller's thread: a caller's file that
  // never ends, or never opens, must not hold the thread every register shares.
  if (driver::uploads_in_pieces(parameter.type())) {
    // The announced size may not be negative or above the frame limit, and the piece may be
    // shorter than announced but not longer: with 1024 announced, 500 bytes pass and 1025 are
    // refused.
    if (parameter.chunk_size() < 0 || static_cast<std::size_t>(parameter.chunk_size()) > frame::max_payload ||
        parameter.chunk().size() > static_cast<std::size_t>(parameter.chunk_size())) {
      return reply_to_device(uid, command_type::UPLOAD_FILE, error::invalid_param, std::string());
    }
    stdout_line("upload_file offset: " + std::to_string(parameter.offset()));
    request.set_chunk(parameter.chunk());
  } else if (driver::uploads_by_digest(parameter.type())) {
    request.set_chunk(parameter.chunk());
  }
  // A piece just within the limit above can still be refused here, since send_request() also
  // counts the other fields and the wrapping.
  send_request(req_upload_file_atom_v, uid, command_type::UPLOAD_FILE, request);
}

// Handles a connection that ended without the device asking for it: the registers on it are taken
// off the list, the link is removed, and each register is told. An unknown interface id is
// ignored, which covers a notice arriving after the interface was already removed.
void main_client_actor::on_close_connection(const std::string& interface_id, const std::string& conn_id) {
  log(prefix_ + "req_close_connection_atom");
  auto& by_interface_id = interfaces_.get<by_id>();
  const auto it = by_interface_id.find(interface_id);
  if (it == by_interface_id.end()) return;
  // A late notice of a connection that an interface of the same id had before is not this one's;
  // nor is any notice one of an interface whose link is still being opened: it has none yet.
  if (it->opening || (!it->conn_id.empty() && it->conn_id != conn_id)) {
    log(prefix_ +
        QStringLiteral("close notice of an earlier connection %1 ignored").arg(QString::fromStdString(conn_id)));
    return;
  }
  // Whatever its registers still wait for will not come: they hear of the lost connection now
  // rather than when their waits run out.
  const auto [first, last] = devices_.get<by_interface>().equal_range(interface_id);
  // Collected before the erase below, which invalidates the range.
  std::vector<std::string> uids;
  for (auto device = first; device != last; ++device) uids.push_back(device->uid);
  // From here on accepts() drops answers that still arrive for these registers.
  devices_.get<by_interface>().erase(interface_id);
  remove_interface(interface_id);
  for (const auto& uid : uids) {
    // Makes later register requests fail with connection_lost until the device opens or closes the
    // connection.
    lost_.insert(uid);
    retaking_.erase(uid);
    // Sent whether or not a register request is waiting, as this actor keeps no record of those in
    // awaited_.
    reply_device_answer(uid, 0, error::connection_lost, std::string());
    const auto awaited = awaited_.find(uid);
    // A waiting command of the main client needs an answer of its own, under its command type;
    // reply_to_device() removes the entry.
    if (awaited != awaited_.end()) reply_to_device(uid, awaited->second, error::connection_lost, std::string());
  }
}

// The notice names a connection and no register, so each register sharing the link gets one.
// Notices of an earlier connection, or for a link still being opened, are dropped by the same test
// as in on_close_connection().
void main_client_actor::on_line_busy(const std::string& interface_id, const std::string& conn_id) {
  const auto it = interfaces_.get<by_id>().find(interface_id);
  if (it == interfaces_.get<by_id>().end() || it->opening || (!it->conn_id.empty() && it->conn_id != conn_id)) return;
  const auto [first, last] = devices_.get<by_interface>().equal_range(interface_id);
  for (auto device = first; device != last; ++device) send(device_manager_, line_busy_atom_v, device->uid);
}

// Goes from register to interface id to record. The pointer leads into the container, so it must
// not be used after the record is erased; it is null for a register that is not listed.
const main_client_actor::interface_record* main_client_actor::interface_of(const std::string& uid) const {
  const auto device = devices_.get<by_uid>().find(uid);
  if (device == devices_.get<by_uid>().end()) return nullptr;
  const auto record = interfaces_.get<by_id>().find(device->interface_id);
  return record == interfaces_.get<by_id>().end() ? nullptr : &*record;
}

// Guards the response handlers: the uid in an answer must belong to the interface and connection
// it came through. An interface whose link gave an empty connection id accepts any. Without this,
// a late answer from an earlier connection could be taken for the result of a new command.
bool main_client_actor::accepts(const std::string& uid, const std::string& interface_id, const std::string& conn_id,
                                const char* kind) {
  const auto device = devices_.get<by_uid>().find(uid);
  const interface_record* record = interface_of(uid);
  if (device != devices_.get<by_uid>().end() && device->interface_id == interface_id && record != nullptr &&
      (record->conn_id.empty() || record->conn_id == conn_id)) {
    return true;
  }
  log(prefix_ + QStringLiteral("%1 for uid %2 dropped: not a register of interface %3")
                    .arg(QString::fromLatin1(kind), QString::fromStdString(uid), QString::fromStdString(interface_id)));
  return false;
}

// Called once the link is up, so a listed register has a link to send through.
void main_client_actor::add_device(const std::string& uid, const std::string& interface_id) {
  log(prefix_ + QStringLiteral("add_device uid: %1, intf_id: %2")
                    .arg(QString::fromStdString(uid), QString::fromStdString(interface_id)));
  devices_.insert(device_record{uid, interface_id});
}

// Also drops the waiting command, the retry states and the stored command, so that none of them
// affects a later connection under the same uid.
void main_client_actor::remove_device(const std::string& uid) {
  log(prefix_ + QStringLiteral("remove_device uid: %1").arg(QString::fromStdString(uid)));
  devices_.get<by_uid>().erase(uid);
  awaited_.erase(uid);
  retaking_.erase(uid);
  last_command_.erase(uid);
  reoccupying_.erase(uid);
}

// Leaves devices_ alone: the callers remove the registers themselves, close_connection() after
// this call and on_close_connection() before it.
void main_client_actor::remove_interface(const std::string& interface_id) {
  auto& by_interface_id = interfaces_.get<by_id>();
  const auto it = by_interface_id.find(interface_id);
  if (it == by_interface_id.end()) return;
  log(prefix_ + QStringLiteral("remove interface id=%1").arg(QString::fromStdString(interface_id)));
  send(transport_, unregistration_atom_v, interface_id);
  // There is no link yet while the opener is at work; it ends the link itself when its report is
  // refused.
  if (it->link) send_exit(it->link, caf::exit_reason::user_shutdown);
  by_interface_id.erase(it);
}

// Adds 1 to the id of the newest record: with 1 and 3 present the next is 4. Ids can come back, as
// removing 3 makes the following one 2, and an empty list starts at 1 again. That is why notices
// and answers are also matched by connection id.
std::string main_client_actor::next_interface_id() const {
  if (interfaces_.empty()) return "1";
  unsigned long last = 0;
  parse_decimal(interfaces_.back().id, 0xFFFFFFFFul, last);
  return std::to_string(last + 1);
}

void main_client_actor::reply_to_device(const std::string& uid, command_type type, error::value code,
                                        const std::string& text) {
  const auto awaited = awaited_.find(uid);
  // Compared by type, so that an answer to an earlier command does not clear the entry of a newer
  // one that is still waiting.
  if (awaited != awaited_.end() && awaited->second == type) awaited_.erase(awaited);
  send(device_manager_, res_to_device_atom_v, uid, type, error::from_int(error::to_int(code)), text);
}

// The frame id in place of a command type makes this a different message, which the device manager
// passes to the buffered-task actor instead of answering a waiting command. For that reason
// awaited_ is not touched.
void main_client_actor::reply_device_answer(const std::string& uid, std::uint8_t frame_id, error::value code,
                                            const std::string& data) {
  send(device_manager_, res_to_device_atom_v, uid, frame_id, error::from_int(error::to_int(code)), data);
}

void main_client_actor::log(const QString& text) { logger_->debug(text); }

}  // namespace ts::driver
