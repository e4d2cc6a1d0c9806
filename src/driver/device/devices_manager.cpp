/*
 * Keeps the registry of devices by identifier and owns four shared actors, the chain, through
 * which the registers are reached. The first device created starts the chain, each device is then
 * announced to the device-manager actor before its object is built, and the deletion of the last
 * device ends the chain. Callers hold opaque handles that are looked up in the registry, not
 * followed as pointers. Requests to the actors go through one blocking helper that turns a reply
 * or a failure into an integer. The registry and the actor handles are used here without a lock,
 * so calls must come one at a time.
 */
#include "device/devices_manager.h"

#include <atomic>
#include <caf/exit_reason.hpp>
#include <caf/scoped_actor.hpp>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/blocking_exchange.h"
#include "common/caf_system.h"
#include "common/type_ids.h"
#include "link/device_manager_spawn_base.h"
#include "link/main_client_spawn_base.h"
#include "link/protobuf_package_spawn_base.h"
#include "link/transport_spawn_base.h"
#include "logger/logger_base.h"
#include "tessel.pb.h"

namespace ts::driver {

namespace {

// Gives the address in decimal: 0x15 is logged as 21.
QString address_text(const void* address) {
  return QString::number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

QString uid_text(const std::string& uid) { return QString::fromStdString(uid); }

// Handles are odd numbers, counted up for the life of the process: never the address of a
// caller's variable (those are aligned), never given twice.
std::atomic<std::uint64_t> last_handle_serial{0};

// The increment comes before the use, so the first serial is 1 and no first handle is null.
// Shifting by four bits and setting the low bits to 5 keeps the result odd: serial 1 gives 0x15,
// serial 2 gives 0x25.
const void* next_handle() {
  const std::uint64_t serial = ++last_handle_serial;
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(serial << 4 | 0x5));
}

}  // namespace

// Stores the collaborators and spawns nothing: the actor handles stay empty until create_device
// needs the chain.
devices_manager::devices_manager(caf_system_base& system, const device_factory& factory, logger::logger_base& logger,
                                 timeouts_base& timeouts, main_client_spawn_base& main_client_spawn,
                                 device_manager_spawn_base& device_manager_spawn,
                                 protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn)
    : log_prefix_(QStringLiteral("[devices_manager] ")),
      caf_system_(system),
      factory_(factory),
      logger_(logger),
      timeouts_(timeouts),
      main_client_spawn_(main_client_spawn),
      device_manager_spawn_(device_manager_spawn),
      package_spawn_(package_spawn),
      transport_spawn_(transport_spawn) {}

devices_manager::~devices_manager() {
  // A run that ends with devices still registered (the host never destroyed its handles) ends
  // the shared actors too: the actor system waits for every actor before it goes.
  exit_chain();
  // The factory was given the device-manager actor's handle for each device, so the objects go
  // only after that actor has been told to exit.
  devices_.clear();
}

// Searches by handle although the registry is keyed by identifier, so the cost grows with the
// number of devices. The handle is compared and never dereferenced: a stale or made-up value ends
// in a log line and a null result, as does a null handle.
device_base* devices_manager::device_of(const void* handle) const {
  if (handle != nullptr) {
    for (const auto& entry : devices_) {
      if (entry.second.handle == handle) return entry.second.device.get();
    }
  }
  debug(QStringLiteral("%1 check handle err %2").arg(log_prefix_, address_text(handle)));
  return nullptr;
}

// Returns 0 with the new handle written to the variable, or -1 with the variable left as it was.
// An identifier that is already taken is not an error: the device gets another one, which the
// caller can learn from the device's uid().
int devices_manager::create_device(const std::string& requested_uid, void** handle_variable) {
  if (handle_variable == nullptr) return -1;
  std::string uid = requested_uid;
  info(QStringLiteral("%1 Создаем устройство %2").arg(log_prefix_, uid_text(uid)));
  if (devices_.count(uid) != 0) {
    info(QStringLiteral("%1 Уже есть устройство с таким UID: %2").arg(log_prefix_, uid_text(uid)));
    // The first free number from the count of devices plus one on: the replacement may itself
    // be taken after deletions.
    std::size_t number = devices_.size() + 1;
    while (devices_.count(std::to_string(number)) != 0) ++number;
    // With "1" and "3" registered and "3" requested, the search starts at 2 + 1 = 3, finds it
    // taken and settles on "4".
    uid = std::to_string(number);
  }

  // The registry being empty stands for "no chain is running", so the chain is started for the
  // first device only. When the start fails, start_chain has already ended what it spawned.
  if (devices_.empty() && start_chain() != 0) return -1;

  if (req_init_device(uid) < 0) {
    debug(log_prefix_ + QStringLiteral("Ошибка инициализации device"));
    // The device-manager actor may still be starting the register's actors: they are ended,
    // so that nothing is left running and the identifier can be created again.
    req_terminate_device(uid);
    // Other devices still send their requests through the chain, so it is ended only when this
    // would have been the first one.
    if (devices_.empty()) exit_chain();
    return -1;
  }
  debug(log_prefix_ + QStringLiteral("device инициализирован"));

  const auto inserted = devices_.emplace(uid, held_device{factory_(uid, device_manager_actor_), next_handle()});
  // Only when the two registries disagree is the identifier taken here already: the device
  // registered under it stays, the new object goes.
  *handle_variable = const_cast<void*>(inserted.first->second.handle);
  info(QStringLiteral("%1 Устройству %2 присвоен адрес = %3")
           .arg(log_prefix_, uid_text(uid), address_text(handle_variable)));
  return 0;
}

// An unknown handle, or a null variable, is ignored. The caller's variable keeps its old value,
// but since handles are not given twice, a second call with it finds no entry and returns.
void devices_manager::delete_device(void** handle_variable) {
  if (handle_variable == nullptr) return;
  auto it = devices_.begin();
  while (it != devices_.end() && it->second.handle != *handle_variable) ++it;
  // The handle matched no entry: it was never given out or its device is already gone.
  if (it == devices_.end()) return;
  // This reference is dead once the entry is erased below; the identifier is taken as a copy.
  device_base& device = *it->second.device;
  const std::string uid = device.uid();
  info(QStringLiteral("%1 Удаление устройства(%2) %3").arg(log_prefix_, uid_text(uid), address_text(handle_variable)));

  // Every step runs whatever the one before met, and the device is always removed: a register
  // that is switched off or gone must not keep its device, its actors or its port. 107 from
  // the main client means that it holds no connection of the register any more.
  if (device.is_opened()) {
    // The steps run in the reverse order of connecting: service mode off, register closed,
    // occupation ended, connection closed last, because the earlier requests need the link.
    if (device.service_mode() && req_set_service_mode(uid, false) < 0)
      debug(log_prefix_ + QStringLiteral("Ошибка установки сервисного режима"));
    if (req_close_device(uid) < 0) debug(log_prefix_ + QStringLiteral("Ошибка закрытия устройства"));
    // This request and the closing of the connection return the reply's own code, so a refusal is
    // a nonzero number such as 107 and a test for a negative result would miss it.
    if (device.is_occupied() && req_unoccupy(uid) != 0)
      debug(log_prefix_ + QStringLiteral("Ошибка освобождения устройства"));
    if (req_close_connection(uid) != 0) debug(log_prefix_ + QStringLiteral("Ошибка закрытия соединения"));
  }
  // Sent for a device that was never opened as well, because create_device announced it to the
  // device-manager actor. It has to precede end_chain, which ends the actor that answers it.
  if (req_terminate_device(uid) < 0) debug(log_prefix_ + QStringLiteral("Ошибка удаления соединения"));
  devices_.erase(it);

  // The erase above must come first, since an empty registry is what tells that nobody needs the
  // chain any more.
  if (devices_.empty()) end_chain();
}

bool devices_manager::empty() const { return devices_.empty(); }

std::size_t devices_manager::size() const { return devices_.size(); }

// The shared chain ------------------------------------------------------------------------------

int devices_manager::start_chain() {
  // Actors of an earlier chain that did not end are ended before their handles are replaced.
  exit_chain();
  // All four actors must exist before the first init request, because those messages carry the
  // actors' handles to one another.
  device_manager_actor_ = device_manager_spawn_.spawn();
  main_client_actor_ = main_client_spawn_.spawn();
  package_actor_ = package_spawn_.spawn();
  // The transport actor is given the package actor at its spawn; the package actor learns of the
  // transport only later, from the registration message, since neither handle can exist before its
  // own spawn.
  transport_actor_ = transport_spawn_.spawn(package_actor_, link_table{});

  // A refusal and a request that failed both give -1 here, and either one undoes the whole start,
  // so a chain is never left half initialized.
  if (req_device_manager_init() < 0) {
    debug(log_prefix_ + QStringLiteral("Ошибка инициализации device_manager"));
    exit_chain();
    return -1;
  }
  debug(log_prefix_ + QStringLiteral("device_manager инициализирован"));
  if (req_main_client_init() < 0) {
    debug(log_prefix_ + QStringLiteral("Ошибка инициализации main_client"));
    exit_chain();
    return -1;
  }
  debug(log_prefix_ + QStringLiteral("main_client инициализирован"));
  {
    caf::scoped_actor self{caf_system_.system()};
    // A plain send with no reply awaited: the log line that follows tells that the message went
    // out, not that it was handled.
    self->send(package_actor_, registration_atom_v, transport_actor_, main_client_actor_);
  }
  debug(log_prefix_ + QStringLiteral("protobuf_package инициализирован"));
  return 0;
}

// The orderly end, used after the last deletion: the device manager and the main client are asked
// to terminate and their answers are awaited, whereas exit_chain only sends exits.
void devices_manager::end_chain() {
  const bool manager_ended = req_terminate_device_manager() >= 0;
  if (!manager_ended) debug(log_prefix_ + QStringLiteral("Ошибка удаления device_manager"));
  const bool client_ended = req_terminate_main_client() >= 0;
  if (!client_ended) debug(log_prefix_ + QStringLiteral("Ошибка удаления main_client"));
  {
    caf::scoped_actor self{caf_system_.system()};
    // What did not end by request ends by exit, so that no actor of the chain outlives it.
    if (!manager_ended && device_manager_actor_)
      self->send_exit(device_manager_actor_, caf::exit_reason::user_shutdown);
    if (!client_ended && main_client_actor_) self->send_exit(main_client_actor_, caf::exit_reason::user_shutdown);
    // The package and transport actors get no terminate request from this class, so they are ended
    // by exit in either case.
    if (package_actor_) self->send_exit(package_actor_, caf::exit_reason::user_shutdown);
    if (transport_actor_) self->send_exit(transport_actor_, caf::exit_reason::user_shutdown);
  }
  release_handles();
}

// Sends the exits without waiting for the actors to finish. It may be called at any time, also
// twice: with the handles already released it does nothing, which is why start_chain can call it
// before the first start.
void devices_manager::exit_chain() {
  if (device_manager_actor_ || main_client_actor_ || package_actor_ || transport_actor_) {
    caf::scoped_actor self{caf_system_.system()};
    for (const caf::actor* a : {&device_manager_actor_, &main_client_actor_, &package_actor_, &transport_actor_}) {
      if (*a) self->send_exit(*a, caf::exit_reason::user_shutdown);
    }
  }
  release_handles();
}

// An empty handle means "not running" to exit_chain and end_chain, so both finish here. It also
// drops this object's references to the actors.
void devices_manager::release_handles() {
  main_client_actor_ = caf::actor();
  device_manager_actor_ = caf::actor();
  package_actor_ = caf::actor();
  transport_actor_ = caf::actor();
}

// Blocking requests -----------------------------------------------------------------------------

int devices_manager::blocking_request(const caf::actor& destination, timeouts_base::duration timeout,
                                      const caf::message& message, reply_shape shape, const request_texts& texts,
                                      bool code_is_result) {
  // Stays -1 when the request fails or when a code other than ok arrives without code_is_result.
  // Code 107 thus gives 107 with the flag and -1 without it, and ok gives 0 in both cases.
  int result = -1;
  const auto on_code = [&](error::value code) {
    if (code == error::ok) {
      result = 0;
      return;
    }
    const int valid = error::to_int(code);
    // The three values are filled in by one arg call, so a percent sign inside the description is
    // not taken for a placeholder.
    debug(QString::fromLatin1(texts.reply_line)
              .arg(log_prefix_, QString::number(valid), error::description(error::from_int(valid))));
    if (code_is_result) result = valid;
  };
  const auto on_error = [&](caf::error& err) {
    debug(log_prefix_ + QString::fromLatin1(texts.error_head) +
          QString::fromStdString(caf_system_.system().render(err)));
  };
  // Made for the request and gone with it: the manager asks rarely, and an actor kept between
  // runs of the chain would outlive the chain it belongs to.
  caf::scoped_actor self{caf_system_.system()};
  // The handler's parameters must match the types in the reply. The init and terminate requests of
  // the shared actors are answered by a code alone, those that concern one register by a code and
  // a text, which is dropped here.
  if (shape == reply_shape::code) {
    blocking_exchange(
        self, destination, timeout, message, [&](error::value code) { on_code(code); }, on_error);
  } else {
    blocking_exchange(
        self, destination, timeout, message, [&](error::value code, const std::string&) { on_code(code); }, on_error);
  }
  return result;
}

int devices_manager::req_device_manager_init() {
  return blocking_request(device_manager_actor_, timeouts_.device_manager_init(),
                          caf::make_message(init_atom_v, main_client_actor_), reply_shape::code,
                          {"%1 req_device_manager_init: result %2 [%3]", "req_device_manager_init: error "});
}

int devices_manager::req_main_client_init() {
  return blocking_request(main_client_actor_, timeouts_.main_client_init(),
                          caf::make_message(init_atom_v, device_manager_actor_, package_actor_, transport_actor_),
                          reply_shape::code,
                          {"%1 req_main_client_init: result %2 [%3]", "req_main_client_init: error "});
}

int devices_manager::req_init_device(const std::string& uid) {
  // Runs before the device object exists, so the identifier is all that ties the two together.
  return blocking_request(device_manager_actor_, timeouts_.init_device(), caf::make_message(init_device_atom_v, uid),
                          reply_shape::code_and_text,
                          {"%1 req_init_device: result %2 [%3]", "req_init_device: error "});
}

int devices_manager::req_set_service_mode(const std::string& uid, bool on) {
  protobuf::uint32_value flag;
  // The flag travels as a serialized number, 1 for on and 0 for off.
  flag.set_value(on ? 1 : 0);
  return blocking_request(
      device_manager_actor_, timeouts_.manager_request(),
      caf::make_message(req_from_device_atom_v, uid, command_type::SET_SERVICE_MODE, flag.SerializeAsString()),
      reply_shape::code_and_text, {"%1 req_set_service_mode: result %2 [%3]", "req_set_service_mode: error "});
}

int devices_manager::req_close_device(const std::string& uid) {
  // Waits for the device_command timeout, while the service mode, occupation and connection
  // requests use manager_request.
  return blocking_request(device_manager_actor_, timeouts_.device_command(),
                          caf::make_message(req_from_device_atom_v, uid, command_type::CLOSE_DEVICE, std::string()),
                          reply_shape::code_and_text,
                          {"%1 req_close_device: result %2 [%3]", "req_close_device: error "});
}

int devices_manager::req_unoccupy(const std::string& uid) {
  // The final true makes the reply's code the result, so callers compare with 0.
  return blocking_request(device_manager_actor_, timeouts_.manager_request(),
                          caf::make_message(req_from_device_atom_v, uid, command_type::UNOCCUPY_DEVICE, std::string()),
                          reply_shape::code_and_text,
                          {"%1 req_unoccupy: result %2 [%3]", "req_unoccupy_device: error "}, true);
}

int devices_manager::req_close_connection(const std::string& uid) {
  return blocking_request(device_manager_actor_, timeouts_.manager_request(),
                          caf::make_message(req_from_device_atom_v, uid, command_type::CLOSE_CONNECTION, std::string()),
                          reply_shape::code_and_text,
                          {"%1 req_close_connection: result %2 [%3]", "req_close_connection: error "}, true);
}

int devices_manager::req_terminate_device(const std::string& uid) {
  return blocking_request(device_manager_actor_, timeouts_.terminate_device(),
                          caf::make_message(terminate_device_atom_v, uid), reply_shape::code_and_text,
                          {"%1 req_terminate_device: result %2 [%3]", "req_terminate_device: error "});
}

int devices_manager::req_terminate_device_manager() {
  // The result decides in end_chain whether the actor still has to be sent an exit.
  return blocking_request(device_manager_actor_, timeouts_.terminate_device_manager(),
                          caf::make_message(terminate_atom_v), reply_shape::code,
                          {"%1 req_terminate_device_manager: result %2 [%3]", "req_terminate_device_manager: error "});
}

int devices_manager::req_terminate_main_client() {
  return blocking_request(main_client_actor_, timeouts_.terminate_main_client(), caf::make_message(terminate_atom_v),
                          reply_shape::code,
                          {"%1 req_terminate_main_client: result %2 [%3]", "req_terminate_main_client: error "});
}

void devices_manager::info(const QString& line) { logger_.write(line, 0); }

// Const, so that the const lookup in device_of can log a handle it does not know.
void devices_manager::debug(const QString& line) const { logger_.debug(line); }

std::unique_ptr<devices_manager_base> get_devices_manager_component(
    caf_system_base& system, const device_factory& factory, logger::logger_base& logger, timeouts_base& timeouts,
    main_client_spawn_base& main_client_spawn, device_manager_spawn_base& device_manager_spawn,
    protobuf_package_spawn_base& package_spawn, transport_spawn_base& transport_spawn) {
  // The actor system and the logger must outlive the returned object: its destructor still goes
  // through the system when the chain is running.
  return std::make_unique<devices_manager>(system, factory, logger, timeouts, main_client_spawn, device_manager_spawn,
                                           package_spawn, transport_spawn);
}

}  // namespace ts::driver
