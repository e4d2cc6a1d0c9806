// The driver's shared chain (device-manager actor, main client, package actor, transport and a
// serial or TCP link) against the register emulator, over loopback TCP and over a pty.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <caf/all.hpp>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "device_manager_actor_probes.h"
#include "kkt_emulator/emulator.h"
#include "ofd/ofd_spawn_base.h"
#include "support/actor_chain.h"
#include "support/actor_test_system.h"
#include "support/recording_logger.h"
#include "support/temp_dir.h"
#include "tessel.pb.h"
#include "tessel_driver.pb.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::command_type;
namespace error = ts::driver::error;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::frame_record;

using ts::test::carrier;
using ts::test::carrier_name;
using ts::test::interface_for;
using ts::test::interface_of;
using ts::test::start_emulator;
using chain_outcome = ts::test::chain_reply;

// One shared chain as the devices manager builds it, with the register's own command and OFD
// actors, a probe in place of its buffered-task actor, and one or more registers.
class chain {
 public:
  chain() {
    // The probes are spawned once a register starts, after the chain is built.
    world_.system = &system_;
    // The probes pass what they receive on to this scoped actor, so register_answer can read it
    // from the test's own thread.
    world_.observer = caf::actor_cast<caf::actor>(buffer_tasks_);
  }

  // A command that gets no answer within the limit comes back with `failed` set. Tests that expect
  // silence pass a shorter limit to save time.
  chain_outcome device(command_type type, const std::string& data = {}, const std::string& uid = "1",
                       std::chrono::milliseconds limit = 3s) {
    return links_.device(type, data, uid, limit);
  }
  chain_outcome start(const std::string& uid) { return links_.start(uid); }
  chain_outcome stop(const std::string& uid) { return links_.stop(uid); }

  // A register request as the buffered-task actor sends it; its answers reach the buffered-task
  // probe.
  void register_request(const std::string& bytes, const std::string& uid = "1") {
    // One-way: nothing is returned here, and each answer has to be fetched with register_answer.
    links_.tell(ts::req_from_device_atom_v, uid, bytes);
  }

  // The next register answer: ("result" or "async", code, bytes); empty kind when none came.
  struct answer {
    std::string kind;
    // Stays ok for an async answer, whose message carries no code.
    error::value code = error::ok;
    std::string bytes;
  };
  answer register_answer(std::chrono::milliseconds limit = 3s) {
    // Answers come out in the order they arrived, so a test has to fetch each one it causes, or
    // the next call returns the leftover. The limit starts anew after each message that is not an
    // answer. The role is not looked at, so answers of two registers would not be told apart.
    answer got;
    while (true) {
      // Still empty after receive when the limit ran out; that is how a timeout is told from a
      // message.
      std::optional<std::pair<std::string, caf::message>> next;
      buffer_tasks_->receive([&](const std::string& role, const caf::message& m) { next.emplace(role, m); },
                             caf::after(limit) >> [] {});
      if (!next) return got;
      const caf::message& m = next->second;
      if (m.match_elements<ts::buffer_task_result_atom, error::value, std::string>()) {
        return {"result", m.get_as<error::value>(1), m.get_as<std::string>(2)};
      }
      if (m.match_elements<ts::buffer_task_async_result_atom, std::string>()) {
        return {"async", error::ok, m.get_as<std::string>(1)};
      }
      // init and terminate of the probe: not an answer
    }
  }

  // Declared ahead of the actor system and the links, so it is built before them and outlives
  // them; they are handed a reference to it and may log until they are gone.
  ts::test::recording_logger logger;

 private:
  // The order of these members matters. Each one uses those above it, and destruction runs from
  // the bottom up: links_ goes first, while the spawn components, the probe world and the actor
  // system it was given still exist, and the scoped actor goes before its system.
  ts::test::test_caf_system system_;
  ts::timeouts timeouts_;
  caf::scoped_actor buffer_tasks_{system_.system()};
  ts::test::probe_world world_;
  ts::test::probe_spawn<ts::driver::buffer_task_spawn_base> buffer_task_spawn_{world_, "buffer_task"};
  std::unique_ptr<ts::driver::command_spawn_base> command_spawn_ =
      ts::driver::command_spawn_component(system_, logger, timeouts_);
  std::unique_ptr<ts::driver::ofd_spawn_base> ofd_spawn_ =
      ts::driver::get_ofd_spawn_component(system_, logger, timeouts_);
  ts::test::actor_chain links_{system_, logger, timeouts_, buffer_task_spawn_, *command_spawn_, *ofd_spawn_};
};

// The frames the driver sent, as "kind" or "kind:type" for occupation.
std::vector<std::string> requests_seen(const ts::kkt_emulator::emulator& emulator) {
  std::vector<std::string> kinds;
  for (const frame_record& f : emulator.frames()) {
    // Directions are the emulator's: "in" is what the driver sent.
    if (f.direction != "in") continue;
    // occupy_type is negative for frames that do not occupy or unoccupy; for those that do, the
    // type tells a plain occupation (0) from service mode (1).
    kinds.push_back(f.occupy_type >= 0 ? f.kind + ":" + std::to_string(f.occupy_type) : f.kind);
  }
  return kinds;
}

// Each TEST_P of this fixture runs once over TCP and once over a pty.
class link_chain : public ::testing::TestWithParam<carrier> {};

TEST_P(link_chain, opens_occupies_exchanges_commands_and_files_unoccupies_and_closes) {
  const auto emulator = start_emulator(GetParam());
  ts::test::temp_dir dir;
  const std::string file = dir.str() + "/picture.bin";
  // Longer than one chunk of 30720 bytes, so the upload takes two requests, the second with 9280
  // bytes.
  std::string content(40000, '\0');
  // Steps of 7 run through all 256 byte values, FD and FE among them, so the file also exercises
  // the frame stuffing.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  std::ofstream(file, std::ios::binary) << content;
  emulator->set_download_file("1", "downloaded file contents");
  {
    // The chain lives in its own scope, so it is torn down before the frames are compared below.
    chain c;
    ASSERT_EQ(c.start("1").code, error::ok);
    ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(GetParam(), *emulator)).code, error::ok);
    ASSERT_EQ(c.device(command_type::OCCUPY_DEVICE).code, error::ok);
    EXPECT_TRUE(emulator->device("1").occupied);
    // A command the register's command actor answers itself.
    EXPECT_EQ(c.device(command_type::ENABLE_OFD_CHANNEL).code, error::ok);

    // Register requests and their answers, as the buffered-task actor sees them.
    c.register_request(std::string("\xC4", 1));
    auto a = c.register_answer();
    EXPECT_EQ(a.kind, "result");
    EXPECT_EQ(a.bytes, "\xA3");
    // The explicit length is needed because the request holds zero bytes: built from the literal
    // alone, the string would end after C1 07 DF.
    c.register_request(std::string("\xC1\x07\xDF\x00\x00", 5));
    EXPECT_EQ(c.register_answer().bytes, "\xA8");
    c.register_request(std::string("\xC1\x01\x01\x00\x00\x9D", 6));
    a = c.register_answer();
    EXPECT_EQ(a.kind, "result");
    EXPECT_EQ(a.bytes, "\xA2");
    // One request, two answers: the result A2 comes first and the async one follows as a message
    // of its own.
    a = c.register_answer();
    EXPECT_EQ(a.kind, "async");
    EXPECT_EQ(a.bytes, std::string("\xA6\x01\x00\x00\x01\x02\x00\x40", 8));
    c.register_request(std::string("\xC2\x01", 2));
    EXPECT_EQ(c.register_answer().bytes, "\xA3");
    // This async answer comes when the test asks the emulator for it; the two bytes handed over
    // here return at its end.
    ASSERT_TRUE(emulator->complete_end_of_transfer("1", {0x01, 0x02}));
    a = c.register_answer();
    EXPECT_EQ(a.kind, "async");
    EXPECT_EQ(a.bytes, "\xA6\xDF\x01\x02");

    // A file in chunks, then its digest (each read by the device, on its caller's thread); a file
    // handed out piece by piece.
    for (int offset = 0; offset < static_cast<int>(content.size()); offset += 30720) {
      // A chunk of 30720 bytes stays below the frame limit of 0x7E7F (32383), which leaves 1663
      // bytes for the rest of the package.
      ts::protobuf::driver::param_file_upload p;
      p.set_type(0);
      p.set_path(file);
      p.set_offset(offset);
      p.set_chunk_size(30720);
      // substr stops at the end of the content, so the last chunk is shorter while chunk_size
      // still says 30720.
      p.set_chunk(content.substr(static_cast<std::size_t>(offset), 30720));
      EXPECT_EQ(c.device(command_type::UPLOAD_FILE, p.SerializeAsString()).code, error::ok);
    }
    EXPECT_EQ(emulator->device("1").files.at(0), content);
    ts::protobuf::driver::param_file_upload digest;
    // Type 2 carries the MD5 of the whole file as hex text in place of file data, and chunk_size
    // is then the full 40000.
    digest.set_type(2);
    digest.set_path(file);
    digest.set_chunk_size(static_cast<int>(content.size()));
    digest.set_chunk(
        QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Md5).toHex().toStdString());
    EXPECT_EQ(c.device(command_type::UPLOAD_FILE, digest.SerializeAsString()).code, error::ok);
    std::string downloaded;
    for (int offset = 0;;) {
      ts::protobuf::driver::param_file_download p;
      p.set_offset(offset);
      const chain_outcome piece = c.device(command_type::DOWNLOAD_FILE, p.SerializeAsString());
      ASSERT_EQ(piece.code, error::ok);
      // An empty piece marks the end of the file. The text is 24 bytes long, so offset 0 returns
      // all of it and offset 24 returns nothing: the two download_file entries in the expected
      // list.
      if (piece.text.empty()) break;
      downloaded += piece.text;
      offset += static_cast<int>(piece.text.size());
    }
    EXPECT_EQ(downloaded, "downloaded file contents");

    // Service mode and the device list.
    ts::protobuf::uint32_value on, off;
    // `off` is sent without its value being set. The pair shows up in the frames as occupy:1 and
    // unoccupy:1, with the device list request between them.
    on.set_value(1);
    EXPECT_EQ(c.device(command_type::SET_SERVICE_MODE, on.SerializeAsString()).code, error::ok);
    const chain_outcome list = c.device(command_type::GET_ALL_DEVICE);
    EXPECT_EQ(list.code, error::ok);
    ts::protobuf::res_get_devices devices;
    ASSERT_TRUE(devices.ParseFromString(list.text));
    EXPECT_EQ(devices.devices_size(), 1);
    EXPECT_EQ(c.device(command_type::SET_SERVICE_MODE, off.SerializeAsString()).code, error::ok);

    EXPECT_EQ(c.device(command_type::DISABLE_OFD_CHANNEL).code, error::ok);
    EXPECT_EQ(c.device(command_type::UNOCCUPY_DEVICE).code, error::ok);
    EXPECT_FALSE(emulator->device("1").occupied);
    // The answer to CLOSE_CONNECTION is held back, and the test insists on at least 290 ms. The
    // steady clock keeps changes of the system time out of the measurement.
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_EQ(c.device(command_type::CLOSE_CONNECTION).code, error::ok);
    EXPECT_GE(std::chrono::steady_clock::now() - closing, 290ms);
    EXPECT_EQ(c.stop("1").code, error::ok);
  }
  // Four device_cmd entries stand for the four register requests, three upload_file for two chunks
  // and the digest. Switching the OFD channel on or off leaves no entry: neither command reaches
  // the register.
  const std::vector<std::string> expected = {
      "occupy:0",    "device_cmd",    "device_cmd",    "device_cmd", "device_cmd",  "upload_file", "upload_file",
      "upload_file", "download_file", "download_file", "occupy:1",   "get_devices", "unoccupy:1",  "unoccupy:0"};
  EXPECT_EQ(requests_seen(*emulator), expected);
  // The closing note is checked for TCP alone. The emulator notices the close on its own time,
  // hence the wait instead of a direct look at the frames.
  if (GetParam() == carrier::tcp) {
    EXPECT_TRUE(emulator->wait_for(
        [](const std::vector<frame_record>& frames) {
          return !frames.empty() && frames.back().note == "connection closed: closed by the driver";
        },
        2s));
  }
}

// A fault switched on for the occupy answer, and how the driver copes.
struct fault_case {
  // Becomes part of the test name, where GoogleTest accepts only letters, digits and underscores.
  const char* name;
  fault kind;
  // What param and text mean depends on the fault: a delay, a result code or a uid, for instance.
  int param;
  std::string text;
  bool answered;           // the occupy request still gets its answer
  error::value code;       // ... with this code
  const char* log_line;    // a line the driver writes; empty: none expected
  error::value next_code;  // what an UNOCCUPY_DEVICE gets afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const fault_case& f, std::ostream* out) { *out << f.name; }

class link_chain_faults : public ::testing::TestWithParam<std::tuple<carrier, fault_case>> {};

TEST_P(link_chain_faults, every_switch_ends_in_a_clean_result) {
  const carrier medium = std::get<0>(GetParam());
  const fault_case& f = std::get<1>(GetParam());
  const auto emulator = start_emulator(medium);
  chain c;
  ASSERT_EQ(c.start("1").code, error::ok);
  ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(medium, *emulator)).code, error::ok);

  // Added after the connection is open and limited to "occupy", so the rule meets the answer to
  // the OCCUPY_DEVICE below and leaves the later unoccupy alone.
  ts::kkt_emulator::fault_rule rule;
  rule.kind = f.kind;
  rule.param = f.param;
  rule.text = f.text;
  rule.service_kind = "occupy";
  emulator->faults().add(rule);
  // The limit is shorter than the 2500 of slow_answer, so that row counts as unanswered although
  // its answer is still to come.
  const chain_outcome occupied = c.device(command_type::OCCUPY_DEVICE, {}, "1", 1500ms);
  EXPECT_EQ(occupied.failed, !f.answered);
  // Without an answer there is no code to compare; those rows carry ok as a filler.
  if (f.answered) {
    EXPECT_EQ(occupied.code, f.code);
  }
  // An empty log_line skips this check; it does not assert that the driver stayed silent.
  if (f.log_line[0] != '\0') {
    EXPECT_TRUE(c.logger.wait_for(f.log_line)) << f.log_line;
  }
  // The link still serves the register (which took the occupy request whatever became of its
  // answer), or the register is no longer listed once its connection is gone.
  const chain_outcome next = c.device(command_type::UNOCCUPY_DEVICE);
  EXPECT_FALSE(next.failed);
  EXPECT_EQ(next.code, f.next_code);
  // Stopping the register has to succeed even after drop_connection has taken its link away.
  EXPECT_EQ(c.stop("1").code, error::ok);
}

// Broken frames and foreign uids cost the driver that one answer, not the link, so the next
// command succeeds. Repeated, split, joined or garbage-led answers are still understood. The
// result code 622 reaches the caller as `internal`.
const std::vector<fault_case> fault_cases = {
    {"wrong_crc", fault::wrong_crc, 0, "", false, error::ok, "[transport_actor]: client error: wrong crc", error::ok},
    {"bad_escape", fault::bad_escape, 0, "", false, error::ok, "error: byte != TESC && !=TSTX", error::ok},
    {"oversize_length", fault::oversize_length, 0, "", false, error::ok, "error: length > 0x7E7F", error::ok},
    {"bad_id", fault::bad_id, 0, "", false, error::ok, "error: id > 0xdf", error::ok},
    {"unsent_id", fault::unsent_id, 0, "", false, error::ok, "", error::ok},
    // Never taken, so not occupied: the unoccupy is refused.
    {"no_answer", fault::no_answer, 0, "", false, error::ok, "", error::internal},
    {"slow_answer", fault::slow_answer, 2500, "", false, error::ok, "", error::ok},
    {"duplicate_answer", fault::duplicate_answer, 0, "", true, error::ok, "", error::ok},
    {"split_bytes", fault::split_bytes, 0, "", true, error::ok, "", error::ok},
    {"join_frames", fault::join_frames, 0, "", true, error::ok, "", error::ok},
    {"garbage_before", fault::garbage_before, 0, "", true, error::ok, "", error::ok},
    {"wrong_uid", fault::wrong_uid, 0, "7", false, error::ok, "res_occupy for uid 7 dropped", error::ok},
    {"invalid_utf8_uid", fault::invalid_utf8_uid, 0, "", false, error::ok, " Parse error", error::ok},
    {"result_code", fault::result_code, 622, "", true, error::internal, "", error::ok},
    // The waiting occupy hears at once that its connection is gone.
    {"drop_connection", fault::drop_connection, 0, "", true, error::connection_lost,
     "[main_client_actor] req_close_connection_atom", error::device_not_found},
};

// Each of the 15 rows runs on both carriers, which makes 30 tests with names such as tcp_wrong_crc
// and pty_wrong_crc.
INSTANTIATE_TEST_SUITE_P(switches, link_chain_faults,
                         ::testing::Combine(::testing::Values(carrier::tcp, carrier::pty),
                                            ::testing::ValuesIn(fault_cases)),
                         [](const ::testing::TestParamInfo<std::tuple<carrier, fault_case>>& info) {
                           return std::string(std::get<0>(info.param) == carrier::tcp ? "tcp_" : "pty_") +
                                  std::get<1>(info.param).name;
                         });

TEST_P(link_chain, buffered_task_faults_reach_the_buffered_task_actor_as_sent) {
  const auto emulator = start_emulator(GetParam());
  chain c;
  ASSERT_EQ(c.start("1").code, error::ok);
  ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(GetParam(), *emulator)).code, error::ok);
  ASSERT_EQ(c.device(command_type::OCCUPY_DEVICE).code, error::ok);
  struct task_fault {
    fault kind;
    int param;
    // Lower-case hex, as the emulator's own to_hex writes it; the comparison is on plain text.
    std::vector<std::string> answers;  // "result:" or "async:" and the bytes in hex
  };
  const std::vector<task_fault> faults = {
      {fault::async_abort, 0, {"result:a2", "async:a7 01 00 00 01 02 00 40"}},
      {fault::async_short, 0, {"result:a2", "async:a6"}},
      {fault::duplicate_async, 0, {"result:a2", "async:a6 01 00 00 01 02 00 40", "async:a6 01 00 00 01 02 00 40"}},
      {fault::refuse, 0xB2, {"result:b2"}},
  };
  // All rows share one chain and one emulator, and nothing here takes a rule out again, so a row's
  // answers match only if the rules before it no longer apply.
  for (const auto& f : faults) {
    SCOPED_TRACE(ts::kkt_emulator::fault_name(f.kind));
    ts::kkt_emulator::fault_rule rule;
    rule.kind = f.kind;
    rule.param = f.param;
    emulator->faults().add(rule);
    c.register_request(std::string("\xC1\x01\x01\x00\x00\x9D", 6));
    // For `refuse`, param is the answer byte itself: 0xB2 gives the single answer result:b2 and no
    // async one.
    for (const auto& expected : f.answers) {
      const auto a = c.register_answer();
      EXPECT_EQ(a.kind + ":" + ts::kkt_emulator::to_hex(a.bytes), expected);
    }
    c.register_request(std::string("\xC4", 1));  // clears the register's tasks
    // Fetching this answer keeps the rows apart. It also shows that the fault caused no further
    // answer, since a surplus one would be read here in place of A3.
    EXPECT_EQ(c.register_answer().bytes, "\xA3");
  }
}

TEST_P(link_chain, a_request_that_fills_a_frame_goes_out_whole_and_one_a_byte_longer_is_refused) {
  const auto emulator = start_emulator(GetParam());
  chain c;
  ASSERT_EQ(c.start("1").code, error::ok);
  ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(GetParam(), *emulator)).code, error::ok);
  ASSERT_EQ(c.device(command_type::OCCUPY_DEVICE).code, error::ok);
  // The register request whose package is exactly as long as a frame carries.
  const std::size_t frame_limit = 0x7E7F;
  // Gives the serialized size of the whole package around a command of n bytes. Protobuf length
  // prefixes grow with the content, so the overhead is measured, not assumed.
  auto package_of = [](std::size_t n) {
    ts::protobuf::base_message m;
    m.mutable_req()->mutable_device_cmd()->set_command(std::string(n, '\xC4'));
    m.mutable_req()->mutable_device_cmd()->set_uid("1");
    return m.ByteSizeLong();
  };
  // Starts 16 bytes below the limit and grows until the package fills the frame. Should the
  // overhead exceed 16 bytes, the first size is already past the limit and the assertion below
  // stops the test.
  std::size_t n = frame_limit - 16;
  while (package_of(n) < frame_limit) ++n;
  ASSERT_EQ(package_of(n), frame_limit);
  // One more command byte must make the package exactly one byte longer. If a length prefix grew
  // at this point, the second request would overshoot by more than the single byte under test.
  ASSERT_EQ(package_of(n + 1), frame_limit + 1);

  const std::string filling(n, '\xC4');
  c.register_request(filling);
  EXPECT_EQ(c.register_answer().kind, "result");
  // The request has to arrive as one frame, not split over several.
  std::vector<frame_record> sent;
  for (const frame_record& f : emulator->frames()) {
    if (f.direction == "in" && f.kind == "device_cmd") sent.push_back(f);
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload.size(), frame_limit);
  EXPECT_EQ(std::string(sent[0].command.begin(), sent[0].command.end()), filling);

  c.register_request(filling + '\xC4');
  // The refusal comes back through the same path as a register's result, so the sender is not left
  // waiting.
  const auto refused = c.register_answer();
  EXPECT_EQ(refused.kind, "result");
  EXPECT_EQ(refused.code, error::invalid_param);
  EXPECT_EQ(refused.bytes, "");
  // Nothing more reached the register, and the link still carries the next request.
  c.register_request(std::string("\xC4", 1));
  EXPECT_EQ(c.register_answer().bytes, "\xA3");
  std::size_t requests = 0;
  for (const frame_record& f : emulator->frames()) {
    if (f.direction == "in" && f.kind == "device_cmd") ++requests;
  }
  // The full-size request and the short one after it; the refused request would have made it
  // three.
  EXPECT_EQ(requests, 2u);
}

TEST(link_chain_two_links, a_register_that_names_another_links_register_is_not_believed) {
  // Each emulator serves one uid on its own port, so the driver holds two separate links.
  const auto first = start_emulator(carrier::tcp, {"1"});
  const auto second = start_emulator(carrier::tcp, {"2"});
  chain c;
  ASSERT_EQ(c.start("1").code, error::ok);
  ASSERT_EQ(c.start("2").code, error::ok);
  ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(carrier::tcp, *first), "1").code, error::ok);
  ASSERT_EQ(c.device(command_type::OPEN_CONNECTION, interface_for(carrier::tcp, *second), "2").code, error::ok);
  ASSERT_EQ(c.device(command_type::OCCUPY_DEVICE, {}, "1").code, error::ok);
  // The second register answers its own request in the name of the first.
  ts::kkt_emulator::fault_rule rule;
  // The rule sits on the second emulator only: its answer names uid 1, a register that exists but
  // belongs to the other link.
  rule.kind = fault::wrong_uid;
  rule.text = "1";
  second->faults().add(rule);
  // The answer is dropped instead of being credited to register 1, so the request for register 2
  // runs into its limit.
  EXPECT_TRUE(c.device(command_type::OCCUPY_DEVICE, {}, "2", 1000ms).failed);
  EXPECT_TRUE(c.logger.wait_for("res_occupy for uid 1 dropped: not a register of interface 2"));
  // Register 1 is still occupied and served as before; the foreign answer did not disturb it.
  EXPECT_EQ(c.device(command_type::UNOCCUPY_DEVICE, {}, "1").code, error::ok);
  EXPECT_EQ(c.stop("1").code, error::ok);
  EXPECT_EQ(c.stop("2").code, error::ok);
}

TEST_P(link_chain, a_port_nobody_serves_fails_the_open_with_4) {
  chain c;
  ASSERT_EQ(c.start("1").code, error::ok);
  // No emulator is started here: the TCP address is a port without a listener, and the pty path
  // names a device that is not expected to exist.
  const std::string nowhere = GetParam() == carrier::tcp ? interface_of(ts::protobuf::TCP, "127.0.0.1:1")
                                                         : interface_of(ts::protobuf::COM, "/dev/pts/99999:9600");
  EXPECT_EQ(c.device(command_type::OPEN_CONNECTION, nowhere).code, error::port_not_available);
  // The failed open leaves no register listed, so the occupy gets the same code as after a dropped
  // connection.
  EXPECT_EQ(c.device(command_type::OCCUPY_DEVICE).code, error::device_not_found);
}

INSTANTIATE_TEST_SUITE_P(carriers, link_chain, ::testing::Values(carrier::tcp, carrier::pty), carrier_name);

}  // namespace
