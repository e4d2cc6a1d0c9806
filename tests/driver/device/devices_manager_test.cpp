// The devices manager: the registry of devices and the shared actor chain it starts with the
// first device and ends with the last, against fake chain actors that record what they are
// asked and answer as scripted. Whatever fails, no actor may be left running.
#include "device/devices_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command/command_spawn_base.h"
#include "device_test_support.h"
#include "link/device_manager_spawn.h"
#include "link/device_manager_spawn_base.h"
#include "link/main_client_spawn_base.h"
#include "link/protobuf_package_spawn_base.h"
#include "link/transport_spawn_base.h"
#include "ofd/buffer_task_spawn_base.h"
#include "ofd/ofd_spawn_base.h"
#include "tessel.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::device_base;
namespace error = ts::driver::error;
using ts::test::answer;
using ts::test::no_reply;
using ts::test::reply;

// What the fake chain was asked, in order, and what it answers, by message.
class chain_script {
 public:
  // Answers under one key are handed out first in, first out, and each serves a single request. A
  // test that queues one failure for "init_device" therefore spoils the next device start only;
  // the one after it gets the default answer again.
  void queue(const std::string& key, answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[key].push_back(std::move(a));
  }
  // Entry and key differ on purpose: the entry is what the tests read, the key selects the answer.
  // "init_device 7" is journalled while the answer is looked up under "init_device", so a script
  // need not know the identifier. Both happen under one lock, so the journal order is also the
  // order in which the answers were given out.
  answer take(const std::string& entry, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back(entry);
    auto& q = answers_[key];
    // With nothing queued the default answer applies: code ok, no text, not silent, no delay. A
    // test thus scripts just the failures it wants.
    if (q.empty()) return {};
    answer a = q.front();
    q.pop_front();
    return a;
  }
  void note(const std::string& entry) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      journal_.push_back(entry);
    }
    // Notified after the inner block has released the mutex, so a woken waiter can take it at
    // once. take() does not notify, because exited() waits for exit notes alone and those come
    // through note().
    noted_.notify_all();
  }
  // Returns a copy made under the lock. requests() and noted() walk that copy without holding the
  // mutex, while actors on other threads may go on appending.
  std::vector<std::string> journal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return journal_;
  }
  // The journal without the actors' exits.
  std::vector<std::string> requests() const {
    // The prefix is matched at position 0 only, so an entry that merely contains "exit " further
    // in would stay. "package registration" also stays, and tests that compare whole lists take it
    // out themselves.
    std::vector<std::string> out;
    for (const auto& e : journal())
      if (e.rfind("exit ", 0) != 0) out.push_back(e);
    return out;
  }
  // Looks once and does not wait, which suits checks that something has not happened. For an exit
  // that is still expected use exited().
  bool noted(const std::string& entry) const {
    for (const auto& e : journal())
      if (e == entry) return true;
    return false;
  }
  // An actor's exit is noted by its attached functor, which the framework runs after the actor
  // has left the registry's count: once no actor is left, its note may still be on its way.
  bool exited(const std::string& actor) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before the first wait, so an exit already in the journal returns at
    // once, and spurious wake-ups do no harm. It gives false only when 30 seconds pass without the
    // note.
    return noted_.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(journal_.begin(), journal_.end(), "exit " + actor) != journal_.end();
    });
  }
  // Clears the journal but leaves the queued answers, so a test may queue its failures first and
  // still start from an empty journal before the call it examines.
  void forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.clear();
  }

 private:
  // Mutable because the const readers lock it too, and the const exited() waits on the condition
  // variable.
  mutable std::mutex mutex_;
  mutable std::condition_variable noted_;
  std::map<std::string, std::deque<answer>> answers_;
  std::vector<std::string> journal_;
};

using promises = caf::stateful_actor<std::vector<caf::response_promise>>;

// Turns a scripted answer into a handler's result. The delay comes first and blocks the actor's
// thread, so it would hold back a silent answer as well. A code other than ok still travels as a
// normal reply, which is how "refused" differs from "unanswered" in the tests.
template <typename... Reply>
caf::result<Reply...> answered(promises* self, const answer& a, Reply... values) {
  if (a.busy.count() > 0) std::this_thread::sleep_for(a.busy);
  if (a.silent) {
    // The promise is kept in the actor's state so that it stays open: the requester hears nothing
    // and runs into its own time-out. Were it dropped here, the framework would answer with an
    // error at once and no time-out would be exercised.
    self->state.push_back(self->make_response_promise());
    return self->state.back();
  }
  return caf::result<Reply...>(values...);
}

void note_exit(promises* self, std::shared_ptr<chain_script> script, const std::string& name) {
  // The functor captures the script and the name but not the actor, which is ending when it runs.
  // The shared pointer keeps the script alive for a late note. It runs for a requested quit and
  // for an exit message alike.
  self->attach_functor([script, name](const caf::error&) { script->note("exit " + name); });
}

// Stands in for the device manager on both levels: the chain's own start and end, and the start,
// end and commands of the single devices. Entries carry the identifier, so a test can tell which
// device a request was for; the answer keys do not.
caf::behavior fake_device_manager(promises* self, std::shared_ptr<chain_script> script) {
  note_exit(self, script, "device_manager");
  return {
      [=](ts::init_atom, const caf::actor&) -> caf::result<error::value> {
        const answer a = script->take("device_manager init", "device_manager init");
        return answered<error::value>(self, a, a.code);
      },
      [=](ts::init_device_atom, const std::string& uid) -> caf::result<error::value, std::string> {
        const answer a = script->take("init_device " + uid, "init_device");
        return answered<error::value, std::string>(self, a, a.code, std::string());
      },
      [=](ts::terminate_device_atom, const std::string& uid) -> caf::result<error::value, std::string> {
        const answer a = script->take("terminate_device " + uid, "terminate_device");
        return answered<error::value, std::string>(self, a, a.code, std::string());
      },
      [=](ts::req_from_device_atom, const std::string& uid, command_type type,
          const std::string& payload) -> caf::result<error::value, std::string> {
        std::string entry = std::to_string(static_cast<int>(type)) + " " + uid;
        // Only the service-mode command has its payload decoded, since the tests need to see
        // whether the mode was switched on or off. Switching it off for device 1 is journalled as
        // "4 1 mode 0", while its answer is still looked up under "command 4".
        if (type == command_type::SET_SERVICE_MODE) {
          ts::protobuf::uint32_value flag;
          flag.ParseFromString(payload);
          entry += " mode " + std::to_string(flag.value());
        }
        const answer a = script->take(entry, "command " + std::to_string(static_cast<int>(type)));
        return answered<error::value, std::string>(self, a, a.code, std::string());
      },
      [=](ts::terminate_atom) -> caf::result<error::value> {
        const answer a = script->take("device_manager terminate", "device_manager terminate");
        // An answered request also ends the actor; the running handler still completes, so the
        // reply goes out. A silent one leaves the actor alive, and then only an exit message can
        // end it, which the teardown test relies on.
        if (!a.silent) self->quit();
        return answered<error::value>(self, a, a.code);
      },
  };
}

// Knows the chain's start and end but no single devices. The three actors passed at init are
// ignored, and termination follows the same rule as in the fake device manager: quit unless the
// scripted answer is silent.
caf::behavior fake_main_client(promises* self, std::shared_ptr<chain_script> script) {
  note_exit(self, script, "main_client");
  return {
      [=](ts::init_atom, const caf::actor&, const caf::actor&, const caf::actor&) -> caf::result<error::value> {
        const answer a = script->take("main_client init", "main_client init");
        return answered<error::value>(self, a, a.code);
      },
      [=](ts::terminate_atom) -> caf::result<error::value> {
        const answer a = script->take("main_client terminate", "main_client terminate");
        if (!a.silent) self->quit();
        return answered<error::value>(self, a, a.code);
      },
  };
}

// The registration has no reply, so it is noted rather than scripted. The ids of the two actors
// received go into the shared string, which the test compares with the actors really spawned.
// There is no terminate handler: this actor ends by an exit message.
caf::behavior fake_package(promises* self, std::shared_ptr<chain_script> script, std::shared_ptr<std::string> wiring) {
  note_exit(self, script, "package");
  return {
      [=](ts::registration_atom, const caf::actor& transport, const caf::actor& client) {
        script->note("package registration");
        *wiring = std::to_string(transport.id()) + " " + std::to_string(client.id());
      },
  };
}

caf::behavior fake_transport(promises* self, std::shared_ptr<chain_script> script) {
  note_exit(self, script, "transport");
  // Accepts the start of reading without noting it, so it does not show up in the request lists
  // the tests compare. Like the package actor it has no terminate handler and must be ended by
  // exit.
  return {[](ts::start_read_bytes_atom) {}};
}

// The four spawners of the chain, counting what they spawned.
// The transport spawner, which also holds what the other three spawned.
struct fake_spawners final : ts::transport_spawn_base {
  fake_spawners(caf::actor_system& sys, std::shared_ptr<chain_script> s) : system(sys), script(std::move(s)) {}
  caf::actor spawn(const caf::actor& upstream, const ts::link_table& links) override {
    // Stores the upstream's id and the size of the link table instead of the arguments themselves,
    // enough to check that the transport was spawned above the package actor and with no links.
    transport_upstream = upstream.id();
    transport_links = links.size();
    transport = system.spawn(fake_transport, script);
    return transport;
  }

  caf::actor_system& system;
  std::shared_ptr<chain_script> script;
  std::shared_ptr<std::string> wiring = std::make_shared<std::string>();
  caf::actor transport;
  caf::actor package;
  caf::actor client;
  caf::actor manager;
  caf::actor_id transport_upstream = 0;
  // Starts at a value the test does not expect, so that finding 0 proves spawn() ran and was given
  // an empty table.
  std::size_t transport_links = 99;
  int chains = 0;
};

struct manager_spawner final : ts::driver::device_manager_spawn_base {
  explicit manager_spawner(fake_spawners& f) : f(f) {}
  caf::actor spawn() override {
    // Each chain has one device manager, so counting its spawns counts the chains. A start that
    // fails later has already been counted, which is why the failure test reads the counter after
    // the failure and expects one more from the retry.
    ++f.chains;
    return f.manager = f.system.spawn(fake_device_manager, f.script);
  }
  fake_spawners& f;
};
struct client_spawner final : ts::driver::main_client_spawn_base {
  explicit client_spawner(fake_spawners& f) : f(f) {}
  caf::actor spawn() override { return f.client = f.system.spawn(fake_main_client, f.script); }
  fake_spawners& f;
};
struct package_spawner final : ts::protobuf_package_spawn_base {
  explicit package_spawner(fake_spawners& f) : f(f) {}
  caf::actor spawn() override { return f.package = f.system.spawn(fake_package, f.script, f.wiring); }
  fake_spawners& f;
};

class devices_manager_test : public ::testing::Test {
 protected:
  devices_manager_test() {
    std::ofstream(folder.path() / "settings.json") << ts::test::loopback_settings;
    // Taken once all members exist, so actors that run before any device is created belong to the
    // baseline. no_actor_left() waits for the count to return to exactly this number.
    baseline = system.system().registry().running();
  }
  // The manager goes before the system, log, time-outs and spawners it was built with, so it can
  // still use them while it ends devices a test left behind.
  ~devices_manager_test() override { manager.reset(); }

  // True once every actor but the test's own has ended; the limit only catches an actor that
  // never ends, on a loaded machine too.
  bool no_actor_left() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (system.system().registry().running() != baseline) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The log prints addresses as decimal numbers, so expected lines must be built the same way and
  // not with the usual hexadecimal pointer format.
  std::string decimal(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

  ts::caf_system system;
  ts::test::recording_logger log;
  ts::test::short_timeouts timeouts;
  ts::test::temp_dir folder;
  ts::test::fixed_paths paths{folder.str()};
  std::shared_ptr<chain_script> script = std::make_shared<chain_script>();
  // Declared before the three small spawners, which keep a reference to it, and before the
  // manager, which receives all four. It is passed to the manager as the transport spawner.
  fake_spawners spawners{system.system(), script};
  manager_spawner manager_spawn{spawners};
  client_spawner client_spawn{spawners};
  package_spawner package_spawn{spawners};
  // The devices come from the driver's real factory; only the actors below them are fakes. Opening
  // a device in a test therefore runs the real device code against the scripted answers.
  ts::driver::device_factory factory = ts::driver::get_device_factory_component(system, log, timeouts, paths);
  std::unique_ptr<ts::driver::devices_manager> manager = std::make_unique<ts::driver::devices_manager>(
      system, factory, log, timeouts, client_spawn, manager_spawn, package_spawn, spawners);
  std::size_t baseline = 0;

  // The device a handle names; the handles the cases read are ones the manager gave.
  device_base& device_of(void* handle) {
    device_base* device = manager->device_of(handle);
    EXPECT_NE(device, nullptr);
    return *device;
  }
};

TEST_F(devices_manager_test, an_empty_registry_knows_no_handle) {
  EXPECT_TRUE(manager->empty());
  EXPECT_EQ(manager->size(), 0u);
  // The address of a local variable serves as a handle the manager cannot have given out. The
  // checks must reject it by lookup alone.
  int stranger = 0;
  EXPECT_FALSE(manager->check_handle(&stranger));
  EXPECT_EQ(manager->device_of(&stranger), nullptr);
  EXPECT_TRUE(log.has(-1, "[devices_manager]  check handle err " + decimal(&stranger))) << log.all();
  EXPECT_FALSE(manager->check_handle(nullptr));
  // Deleting what it does not know, or creating without a variable for the handle, starts and
  // asks nothing.
  void* unknown = &stranger;
  manager->delete_device(&unknown);
  manager->delete_device(nullptr);
  EXPECT_EQ(unknown, &stranger);
  EXPECT_EQ(manager->create_device("1", nullptr), -1);
  EXPECT_TRUE(manager->empty());
  EXPECT_EQ(spawners.chains, 0);
  EXPECT_TRUE(script->journal().empty());
}

TEST_F(devices_manager_test, the_first_device_starts_and_wires_the_chain_and_gets_its_handle) {
  void* handle = nullptr;
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(manager->check_handle(handle));
  EXPECT_EQ(device_of(handle).uid(), "1");
  EXPECT_EQ(manager->size(), 1u);
  // The package registration is a plain send to another actor: it may be seen before or after
  // the blocking init of the device, only the requests keep their order.
  auto requests = script->requests();
  const auto registration = std::find(requests.begin(), requests.end(), "package registration");
  ASSERT_NE(registration, requests.end());
  requests.erase(registration);
  EXPECT_EQ(requests, (std::vector<std::string>{"device_manager init", "main_client init", "init_device 1"}));
  EXPECT_EQ(*spawners.wiring, std::to_string(spawners.transport.id()) + " " + std::to_string(spawners.client.id()));
  EXPECT_EQ(spawners.transport_upstream, spawners.package.id());
  EXPECT_EQ(spawners.transport_links, 0u);

  EXPECT_TRUE(log.has(0, "[devices_manager]  Создаем устройство 1"));
  for (const char* step : {"device_manager инициализирован", "main_client инициализирован",
                           "protobuf_package инициализирован", "device инициализирован"})
    EXPECT_TRUE(log.has(-1, std::string("[devices_manager] ") + step)) << step;
  // The number logged is the address of the caller's variable, not the handle stored in it. The
  // deletion line is checked in the same way, whereas the failed handle check logs the handle's
  // own value.
  EXPECT_TRUE(log.has(0, "[devices_manager]  Устройству 1 присвоен адрес = " + decimal(&handle))) << log.all();

  // A second device joins the running chain with a handle of its own.
  void* second = nullptr;
  ASSERT_EQ(manager->create_device("7", &second), 0);
  EXPECT_EQ(spawners.chains, 1);
  // The registration was already found in the journal and a running chain sends no second one, so
  // the last entry must be the new device's start.
  EXPECT_EQ(script->requests().back(), "init_device 7");
  EXPECT_NE(second, handle);
  EXPECT_EQ(device_of(second).uid(), "7");
  EXPECT_EQ(device_of(handle).uid(), "1");
  EXPECT_EQ(manager->size(), 2u);
}

TEST_F(devices_manager_test, a_taken_identifier_is_replaced_by_the_first_free_number_from_the_count_plus_one) {
  void* one = nullptr;
  void* two = nullptr;
  void* three = nullptr;
  ASSERT_EQ(manager->create_device("1", &one), 0);
  ASSERT_EQ(manager->create_device("1", &two), 0);
  EXPECT_TRUE(log.has(0, "[devices_manager]  Уже есть устройство с таким UID: 1"));
  EXPECT_EQ(device_of(two).uid(), "2");
  // With "1" gone, one device is left and it holds "2". Asking for "2" again starts the search at
  // count plus one, 1 + 1 = 2, finds that taken and moves on to "3". The count alone would
  // therefore not give a free number.
  manager->delete_device(&one);
  ASSERT_EQ(manager->size(), 1u);
  ASSERT_EQ(manager->create_device("2", &three), 0);
  EXPECT_EQ(device_of(three).uid(), "3") << "2 is taken and 1 + 1 is 2";
  EXPECT_NE(two, three);
  // The register's actors start and end under the identifier each device got.
  auto requests = script->requests();
  requests.erase(std::remove(requests.begin(), requests.end(), "package registration"), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"device_manager init", "main_client init", "init_device 1",
                                                "init_device 2", "terminate_device 1", "init_device 3"}));
  EXPECT_FALSE(manager->check_handle(one));
}

struct start_failure {
  const char* what;
  // The key under which the failing answer is queued, not a journal entry: "init_device" carries
  // no identifier here, although the requests list shows "init_device 1".
  const char* key;
  answer given;
  std::string log_line;  // debug
  bool device_ended;     // the register's own actors are asked to end
  // What the manager asked before it gave up, the package registration aside (a plain send
  // that may come before or after the device's start).
  std::vector<std::string> requests;
};

TEST_F(devices_manager_test, a_start_that_fails_anywhere_leaves_nothing_running_and_the_next_create_starts_afresh) {
  const std::vector<std::string> to_device = {"device_manager init", "main_client init", "init_device 1",
                                              "terminate_device 1"};
  const std::vector<start_failure> failures = {
      {"device-manager init unanswered",
       "device_manager init",
       no_reply(),
       "[devices_manager] Ошибка инициализации device_manager",
       false,
       {"device_manager init"}},
      {"device-manager init refused",
       "device_manager init",
       reply(error::unknown),
       "[devices_manager]  req_device_manager_init: result 15 [Неизвестная ошибка]",
       false,
       {"device_manager init"}},
      {"main-client init unanswered",
       "main_client init",
       no_reply(),
       "[devices_manager] Ошибка инициализации main_client",
       false,
       {"device_manager init", "main_client init"}},
      {"device start unanswered", "init_device", no_reply(), "[devices_manager] Ошибка инициализации device", true,
       to_device},
      {"device start refused", "init_device", reply(error::device_not_found),
       "[devices_manager]  req_init_device: result 107 [Нет устройства, обрабатывающего данную команду]", true,
       to_device},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    script->forget();
    log.clear();
    // One answer is queued per round and the failing create uses it up, so the second create in
    // the same round meets default answers and must succeed.
    script->queue(f.key, f.given);
    // A recognisable value other than null, so that both a new handle and a reset to null would
    // show up as a write to the caller's variable.
    void* handle = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(manager->create_device("1", &handle), -1);
    EXPECT_EQ(handle, reinterpret_cast<void*>(0x1234)) << "the variable is not written";
    EXPECT_TRUE(manager->empty());
    EXPECT_TRUE(log.has(-1, f.log_line)) << log.all();
    // The end of the device is asked for in the rows where its start had been requested, even
    // though that start failed or went unanswered. In the earlier failures no such request may
    // appear.
    EXPECT_EQ(script->noted("terminate_device 1"), f.device_ended);
    EXPECT_TRUE(no_actor_left());
    auto requests = script->requests();
    requests.erase(std::remove(requests.begin(), requests.end(), "package registration"), requests.end());
    EXPECT_EQ(requests, f.requests) << "nothing asked past the failure, and the chain ended by exit alone";
    for (const char* actor : {"device_manager", "main_client", "package", "transport"})
      EXPECT_TRUE(script->exited(actor)) << actor;

    const int chains = spawners.chains;
    ASSERT_EQ(manager->create_device("1", &handle), 0);
    EXPECT_EQ(spawners.chains, chains + 1);
    EXPECT_EQ(device_of(handle).uid(), "1");
    // Removes the only device, which ends the chain, so the next row again begins with an empty
    // registry and has to start a chain of its own.
    manager->delete_device(&handle);
    EXPECT_TRUE(no_actor_left());
  }
}

// On a loaded machine the chain's actors answer late: with the driver's own waits, a handle is
// created all the same.
TEST_F(devices_manager_test, late_answers_of_a_loaded_machine_still_create_the_device) {
  // The fixture's shortened time-outs would give up on these answers, so this manager gets the
  // driver's unshortened ones. It shares the fixture's spawners and script, while the fixture's
  // own manager stays empty.
  ts::timeouts driver_waits;
  ts::driver::devices_manager slow(system, factory, log, driver_waits, client_spawn, manager_spawn, package_spawn,
                                   spawners);
  for (const char* key : {"device_manager init", "main_client init", "init_device"}) {
    answer late = reply(error::ok);
    // Three starts follow one another and each is held for 1500 ms, so the create takes at least
    // 4.5 seconds, yet no single wait has to cover more than its own delay.
    late.busy = std::chrono::milliseconds(1500);
    script->queue(key, late);
  }
  void* handle = nullptr;
  EXPECT_EQ(slow.create_device("1", &handle), 0) << log.all();
  EXPECT_NE(handle, nullptr);
  slow.delete_device(&handle);
  EXPECT_TRUE(no_actor_left());
}

TEST_F(devices_manager_test, deleting_a_device_never_opened_only_ends_its_actors) {
  void* one = nullptr;
  void* two = nullptr;
  ASSERT_EQ(manager->create_device("1", &one), 0);
  ASSERT_EQ(manager->create_device("2", &two), 0);
  // Drops the entries of both starts, so that the comparison below sees what the deletion alone
  // asks. No command entries may appear, because the device was never opened.
  script->forget();
  manager->delete_device(&one);
  EXPECT_EQ(script->requests(), std::vector<std::string>{"terminate_device 1"}) << "the chain keeps running";
  EXPECT_FALSE(manager->check_handle(one));
  EXPECT_TRUE(manager->check_handle(two));
  EXPECT_EQ(manager->size(), 1u);
  EXPECT_EQ(device_of(two).uid(), "2");
  EXPECT_FALSE(script->noted("exit device_manager"));
  EXPECT_TRUE(log.has(0, "[devices_manager]  Удаление устройства(1) " + decimal(&one)));
  // Its identifier is free again, on the same chain, under a handle never given before.
  void* again = nullptr;
  ASSERT_EQ(manager->create_device("1", &again), 0);
  EXPECT_EQ(device_of(again).uid(), "1");
  EXPECT_NE(again, one);
  EXPECT_EQ(spawners.chains, 1);
}

TEST_F(devices_manager_test, the_last_device_closes_its_register_and_ends_the_chain) {
  void* handle = nullptr;
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  ASSERT_EQ(device_of(handle).open(), 0);
  // Leaving service mode on makes the teardown switch it off first: "4 1 mode 0" heads the
  // expected list. The teardown test below does not enter the mode, and its list begins with "20
  // 1".
  ASSERT_EQ(device_of(handle).set_service_mode(true), 0);
  script->forget();
  manager->delete_device(&handle);
  EXPECT_EQ(script->requests(), (std::vector<std::string>{"4 1 mode 0", "20 1", "3 1", "1 1", "terminate_device 1",
                                                          "device_manager terminate", "main_client terminate"}));
  EXPECT_TRUE(manager->empty());
  EXPECT_TRUE(no_actor_left());
  for (const char* actor : {"device_manager", "main_client", "package", "transport"})
    EXPECT_TRUE(script->exited(actor)) << actor;
  EXPECT_TRUE(log.has(0, "[1][device] is_opened(): true"));

  // A later device starts a new chain.
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  EXPECT_EQ(spawners.chains, 2);
}

TEST_F(devices_manager_test, a_teardown_runs_every_step_whatever_fails_and_always_removes_the_device) {
  void* handle = nullptr;
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  ASSERT_EQ(device_of(handle).open(), 0);
  // Queued after open() has returned, so the answers can be used up only by the teardown. Four
  // steps stay unanswered and one is refused, and still every later request must appear in the
  // journal.
  script->queue("command 20", no_reply());
  script->queue("command 3", reply(error::device_not_found));
  script->queue("command 1", no_reply());
  script->queue("terminate_device", no_reply());
  script->queue("device_manager terminate", no_reply());
  script->forget();
  manager->delete_device(&handle);
  EXPECT_EQ(script->requests(), (std::vector<std::string>{"20 1", "3 1", "1 1", "terminate_device 1",
                                                          "device_manager terminate", "main_client terminate"}));
  EXPECT_TRUE(manager->empty());
  EXPECT_FALSE(manager->check_handle(handle));
  for (const char* line : {"Ошибка закрытия устройства", "Ошибка освобождения устройства", "Ошибка закрытия соединения",
                           "Ошибка удаления соединения", "Ошибка удаления device_manager"})
    EXPECT_TRUE(log.has(-1, std::string("[devices_manager] ") + line)) << line << "\n" << log.all();
  // The refusal queued for command 3 is logged with its code and text in addition to the general
  // error line, so a refused step can be told from an unanswered one.
  EXPECT_TRUE(
      log.has(-1, "[devices_manager]  req_unoccupy: result 107 [Нет устройства, обрабатывающего данную команду]"));
  EXPECT_EQ(log.count("[devices_manager] req_close_device: error "), 1u) << log.all();
  EXPECT_TRUE(no_actor_left()) << "a device-manager actor that did not end by request ends by exit";
  for (const char* actor : {"device_manager", "main_client", "package", "transport"})
    EXPECT_TRUE(script->exited(actor)) << actor;
  // The next device starts a chain of its own and works.
  void* next = nullptr;
  ASSERT_EQ(manager->create_device("1", &next), 0);
  EXPECT_EQ(spawners.chains, 2);
  EXPECT_EQ(device_of(next).uid(), "1");
  EXPECT_FALSE(manager->check_handle(handle));
}

TEST_F(devices_manager_test, a_manager_destroyed_with_devices_left_ends_every_actor) {
  void* handle = nullptr;
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  // The same variable is used again, so the first handle is lost to the caller, but the manager
  // still holds two devices. Its destructor must end them without any handle being passed in.
  ASSERT_EQ(manager->create_device("1", &handle), 0);
  manager.reset();
  EXPECT_TRUE(no_actor_left());
  // Checked after all actors have ended. A terminate request would have been journalled by its
  // handler before the actor quit, so its absence is final by now.
  EXPECT_FALSE(script->noted("device_manager terminate")) << "no request, only exits";
}

// With the real device-manager actor: a register whose command actor never answers its start.
struct stuck_children final : ts::driver::buffer_task_spawn_base,
                              ts::driver::command_spawn_base,
                              ts::driver::ofd_spawn_base {
  explicit stuck_children(caf::actor_system& sys) : system(sys) {}
  // One behaviour serves all three kinds of child. The init with three actors and a string can be
  // left unanswered, the one with two actors and a string always succeeds, and a terminate request
  // ends the child in either case.
  static caf::behavior child(promises* self, bool answers) {
    return {
        [=](ts::init_atom, const caf::actor&, const caf::actor&, const caf::actor&,
            const std::string&) -> caf::result<error::value> {
          if (answers) return error::ok;
          self->state.push_back(self->make_response_promise());
          return self->state.back();
        },
        [=](ts::init_atom, const caf::actor&, const caf::actor&, const std::string&) -> error::value {
          return error::ok;
        },
        [=](ts::terminate_atom) -> error::value {
          self->quit();
          return error::ok;
        },
    };
  }
  // This single function overrides spawn() of all three bases. The flag is read at the time of
  // spawning, so changing it later affects new children and not those already running.
  caf::actor spawn() override { return system.spawn(child, !stuck.load()); }
  caf::actor_system& system;
  // Atomic because the test changes it from its own thread, while spawn() may be called on a
  // thread of the actor system.
  std::atomic<bool> stuck{true};
};

TEST_F(devices_manager_test, a_register_start_that_times_out_leaves_no_actor_and_the_identifier_free) {
  stuck_children children{system.system()};
  ts::driver::device_manager_spawn real_manager_spawn(system, log, timeouts, children, children, children);
  ts::driver::devices_manager real(system, factory, log, timeouts, client_spawn, real_manager_spawn, package_spawn,
                                   spawners);
  void* handle = nullptr;
  EXPECT_EQ(real.create_device("1", &handle), -1);
  EXPECT_TRUE(log.has(-1, "[devices_manager] Ошибка инициализации device")) << log.all();
  EXPECT_TRUE(no_actor_left()) << log.all();
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(real.empty());
  // The device manager is missing from this list because the real one writes no exit note to the
  // script; its end, and that of its children, is covered by the actor count above.
  for (const char* actor : {"main_client", "package", "transport"})
    EXPECT_TRUE(script->exited(actor)) << actor << ": the chain of the failed start ended with it";

  // Children spawned from now on answer their init. The same manager must then succeed with the
  // same identifier, which shows that the failed start left neither the device nor its actors
  // registered.
  children.stuck = false;
  ASSERT_EQ(real.create_device("1", &handle), 0);
  ASSERT_NE(real.device_of(handle), nullptr);
  EXPECT_EQ(real.device_of(handle)->uid(), "1");
  real.delete_device(&handle);
  EXPECT_TRUE(real.empty());
  EXPECT_TRUE(no_actor_left());
}

}  // namespace
