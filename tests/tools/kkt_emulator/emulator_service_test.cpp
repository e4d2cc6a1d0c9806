/*
 * Runs an emulator inside the test process and drives it through a client over TCP or a
 * pseudo-terminal, checking both what comes back on the link and the state the emulator holds for
 * a register. A request and its answer are paired by a frame id, while the result of a buffered
 * task comes later as a message of its own under id 0xF0, so a case reads the status answer first
 * and the result second. The fault cases reuse the common fixture, arm one fault and let their
 * table row judge what arrives. The carrier cases build their own emulators, because they need
 * other options or must end a link while the emulator lives on.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "emulator_client.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/frame_log.h"

namespace {

using namespace std::chrono_literals;
using ts::kkt_emulator::bytes;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::to_hex;
using ts::test::command_of;
using ts::test::device_cmd_request;
using ts::test::hex_bytes;
using ts::test::occupy_request;

// gtest builds a new fixture for each test, so occupation, frame ids, the frame log and armed
// faults start afresh and no case depends on another having run.
class emulator_service : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::kkt_emulator::options options;
    // The cases count on exactly these two: the device list must have two entries, and "7" and "9"
    // must stay unknown to give 601.
    options.uids = {"1", "2"};
    // Small enough that a ten-byte file needs several requests; the download loop below steps its
    // offset by the same 4, so the two numbers change together.
    options.download_chunk = 4;
    emulator_ = std::make_unique<ts::kkt_emulator::emulator>(options);
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so the cases may use the emulator
    // and the link without checking them again.
    ASSERT_TRUE(emulator_->start(&error)) << error;
    ASSERT_TRUE(client_.connect_tcp(emulator_->port()));
  }

  // Sends a package and returns the answer's response, checking that it carries the frame id.
  ts::protobuf::response exchange(const ts::protobuf::base_message& package) {
    // The id is taken before the send and used up even when no answer comes, so a late answer to
    // one request cannot pass for the answer to the next.
    const std::uint8_t id = next_id_++;
    client_.send_package(id, package);
    auto got = client_.read_response();
    // An ASSERT cannot be used in a function that returns a value; the failure is recorded and an
    // empty response goes back, on which the caller's own checks then run.
    if (!got) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    EXPECT_EQ(got->first, id);
    return got->second;
  }

  // Sends a device command given as hex text and returns the command bytes of the answer, which is
  // the status and not the result of a task. The register must be occupied first; its result
  // arrives separately and is fetched with async_message().
  bytes device_cmd(const std::string& command, const std::string& uid = "1") {
    const auto r = exchange(device_cmd_request(uid, hex_bytes(command)));
    EXPECT_EQ(r.device_cmd().uid(), uid);
    return command_of(r);
  }

  // The next unsolicited device message.
  bytes async_message() {
    auto got = client_.read_response();
    if (!got) {
      ADD_FAILURE() << "no unsolicited message";
      return {};
    }
    // Device messages that answer no request carry this fixed id, which sets them apart from the
    // ids that exchange() counts up from 1.
    EXPECT_EQ(got->first, 0xF0);
    return command_of(got->second);
  }

  // Members are destroyed in reverse order, so the client closes its link while the emulator still
  // exists.
  std::unique_ptr<ts::kkt_emulator::emulator> emulator_;
  ts::test::emulator_client client_;
  // One byte, as on the wire: a case with 240 exchanges would reach 0xF0, the id of the
  // unsolicited messages, so long loops need care.
  std::uint8_t next_id_ = 1;
};

// Walks one register through its occupation as a chain of states: free, occupied, occupied in
// service mode, and back down again. The expected results show the rules: 622 where the step needs
// a state the register is not in, 621 where it is already in it, 601 for a uid the emulator does
// not have.
TEST_F(emulator_service, occupation_follows_the_register_state) {
  using ts::protobuf::OCCUPY_DEVICE;
  using ts::protobuf::OCCUPY_SERVER;
  struct step {
    bool occupy;
    const char* uid;
    // OCCUPY_DEVICE is the outer state and OCCUPY_SERVER the inner one; the inner is entered after
    // the outer and left before it.
    ts::protobuf::occupy_type type;
    int result;
  };
  // The order of the rows is part of the test, since each starts from the state the row before it
  // left. The same request {true, "1", OCCUPY_SERVER} gives 622, then 0, then 621 as the register
  // moves on.
  const std::vector<step> steps = {
      {false, "1", OCCUPY_DEVICE, 622},  // not occupied yet
      {true, "1", OCCUPY_SERVER, 622},   // service mode needs the device occupied
      {true, "1", OCCUPY_DEVICE, 0},    {true, "1", OCCUPY_DEVICE, 621}, {true, "1", OCCUPY_SERVER, 0},
      {true, "1", OCCUPY_SERVER, 621},  {false, "1", OCCUPY_SERVER, 0},  {false, "1", OCCUPY_DEVICE, 0},
      {true, "9", OCCUPY_DEVICE, 601},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.occupy ? "occupy " : "unoccupy ") + s.uid + " type " + std::to_string(s.type));
    const auto r = exchange(occupy_request(s.uid, s.occupy, s.type));
    // Fatal, because the lines after it read the half of the response that matches the request;
    // reading the other half would only yield default values.
    ASSERT_EQ(r.has_occupy(), s.occupy);
    EXPECT_EQ(s.occupy ? r.occupy().result() : r.unoccupy().result(), s.result);
    EXPECT_EQ(s.occupy ? r.occupy().uid() : r.unoccupy().uid(), s.uid);
    EXPECT_EQ(s.occupy ? r.occupy().type() : r.unoccupy().type(), s.type);
  }
}

// Follows one link through the buffered protocol: reset, arm the end-of-transfer slot, then add
// tasks, take their results and acknowledge them. In an add request the third byte is the task id,
// which the result repeats after A6; a result stays with the register until C2 names that id.
TEST_F(emulator_service, buffered_tasks_run_the_open_handshake) {
  // Sent through exchange() and not device_cmd(), because the refusal is in the result field and
  // there is no command answer to look at.
  EXPECT_EQ(exchange(device_cmd_request("1", hex_bytes("C4"))).device_cmd().result(), 622);  // not occupied
  exchange(occupy_request("1"));
  EXPECT_EQ(to_hex(device_cmd("C4")), "a3");
  EXPECT_EQ(to_hex(device_cmd("C1 07 DF 00 00")), "a8");
  // The task added with id DF is no command to run: its id is kept as the slot under which the
  // register may later send a message of its own.
  EXPECT_EQ(emulator_->device("1").pending_eot, std::optional<std::uint8_t>(0xDF));

  struct step {
    const char* request;
    const char* result;  // the asynchronous result after A6 and the task id
  };
  // Tasks run in this order on one register, and the checks after the loop rely on it: the first
  // row logs in with the password byte 0x30, kept as the number 30 and not 48.
  const std::vector<step> steps = {
      {"C1 01 01 00 00 56 01 00 00 00 30", "00 00"},
      {"C1 01 02 00 00 46 13 00 01 04", "00 00 02"},  // setting 276: the register's own Ethernet
      {"C1 01 03 00 00 A4 31", "00 00 39 39 39 39 30 37 38 39 30 30 30 31 32 33 34 35"},
      {"C1 01 04 00 00 A4 3A", "00 00 04 04"},
      {"C1 01 05 00 00 9D", "00 00 01 02 00 40"},
      {"C1 01 06 00 00 F5", "55 6c"},  // not known: not supported
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.request);
    const bytes request = hex_bytes(s.request);
    EXPECT_EQ(to_hex(device_cmd(s.request)), "a2");
    // For the request C1 01 03 ... the expected message starts a6 03, followed by the row's result
    // bytes.
    bytes expected{0xA6, request[2]};
    const bytes result = hex_bytes(s.result);
    expected.insert(expected.end(), result.begin(), result.end());
    EXPECT_EQ(to_hex(async_message()), to_hex(expected));
    // Acknowledged at once, so one task is outstanding at a time and the next A6 can only belong
    // to the next row.
    EXPECT_EQ(to_hex(device_cmd("C2 " + to_hex(bytes{request[2]}))), "a3");
  }
  EXPECT_EQ(to_hex(device_cmd("C2 01")), "a4");  // already acknowledged
  EXPECT_TRUE(emulator_->device("1").logged_in);
  EXPECT_EQ(emulator_->device("1").password, 30u);

  // Uses up the slot armed with DF: the bytes leave as an unsolicited message under that id, and
  // the slot is then empty, which is why the second call returns false.
  ASSERT_TRUE(emulator_->complete_end_of_transfer("1", hex_bytes("01 02 03")));
  EXPECT_EQ(to_hex(async_message()), "a6 df 01 02 03");
  EXPECT_FALSE(emulator_->complete_end_of_transfer("1", hex_bytes("01")));  // no slot armed now
  EXPECT_EQ(to_hex(device_cmd("C2 DF")), "a3");

  // A canned answer replaces the built-in one for the same command: 9D gave 00 00 01 02 00 40 in
  // the table above and gives these bytes from here on.
  emulator_->commands().set_canned(hex_bytes("9D"), hex_bytes("00 00 09 09 00 01"));
  EXPECT_EQ(to_hex(device_cmd("C1 01 07 00 00 9D")), "a2");
  EXPECT_EQ(to_hex(async_message()), "a6 07 00 00 09 09 00 01");
  // The second byte is 00 here where the tasks above have 01. The register still accepts it with
  // a2, but keeps it as a record of the exchange and sends no A6, so no async_message() follows.
  EXPECT_EQ(to_hex(device_cmd("C1 00 08 00 00 AB CD")), "a2");  // an exchange record: no result
  EXPECT_EQ(emulator_->device("1").exchange_records.size(), 1u);
}

// Covers both directions of file transfer and the device list. An upload must continue where the
// file ends, and a second upload of type 2 carries the MD5 that the assembled file has to match.
TEST_F(emulator_service, files_are_assembled_checked_and_handed_out) {
  exchange(occupy_request("1"));
  auto upload = [&](std::uint32_t type, std::uint32_t offset, const std::string& chunk) {
    return exchange(ts::test::upload_request("1", type, offset, chunk)).upload_file().result();
  };
  EXPECT_EQ(upload(0, 0, "hello "), 0);
  EXPECT_EQ(upload(0, 6, "world"), 0);
  // The file is 11 bytes long by now, so offset 20 would leave a hole; it is refused, and the next
  // check shows that the stored file did not change.
  EXPECT_EQ(upload(0, 20, "gap"), 620);
  EXPECT_EQ(emulator_->device("1").files.at(0), "hello world");
  const std::string digest =
      QCryptographicHash::hash(QByteArray("hello world"), QCryptographicHash::Md5).toHex().toStdString();
  // The digest goes as 32 hex characters and not as 16 raw bytes; a text of the right length but
  // another value is refused with the same 620 as a gap.
  EXPECT_EQ(upload(2, 0, digest), 0);
  EXPECT_EQ(upload(2, 0, std::string(32, '0')), 620);

  emulator_->set_download_file("1", "0123456789");
  std::string assembled;
  // Reads at offsets 0, 4, 8 and 12, which bring "0123", "4567", "89" and an empty chunk. The
  // empty chunk with result 0 is the end mark, so reading past the end is no error.
  for (std::uint32_t offset = 0;; offset += 4) {
    ts::protobuf::base_message m;
    m.mutable_req()->mutable_download_file()->set_uid("1");
    m.mutable_req()->mutable_download_file()->set_offset(offset);
    const auto r = exchange(m);
    EXPECT_EQ(r.download_file().result(), 0);
    if (r.download_file().chunk().empty()) break;
    assembled += r.download_file().chunk();
    // Bounds the loop should the emulator never send an empty chunk.
    ASSERT_LT(offset, 100u);
  }
  EXPECT_EQ(assembled, "0123456789");

  ts::protobuf::base_message list;
  list.mutable_req()->mutable_get_devices()->set_user_uid("idk");
  list.mutable_req()->mutable_get_devices()->set_uid("1");
  const auto devices = exchange(list).get_devices();
  EXPECT_EQ(devices.uid(), "1");
  // The uid in the request selects the driver's view, not a filter: asking through "1" lists both
  // registers.
  ASSERT_EQ(devices.devices_size(), 2);
  list.mutable_req()->mutable_get_devices()->set_uid("7");
  EXPECT_EQ(exchange(list).get_devices().result(), 601);
}

// The log must hold, in order, the accepted connection, the request, its answer and the dropped
// frame. The occupy exchange is finished before the bad frame is written, which is what makes the
// four positions fixed.
TEST_F(emulator_service, every_frame_is_logged_with_its_service_fields) {
  exchange(occupy_request("1"));
  client_.write_raw(hex_bytes("FE 03 00 01 61 62 63 E6"));  // wrong crc
  // A malformed frame gets no answer to wait on, and the emulator reads it in its own time, so the
  // test waits for the log entry before it takes the copy of the frames.
  ASSERT_TRUE(emulator_->wait_for(
      [](const auto& frames) {
        for (const auto& f : frames)
          if (f.note.find("wrong crc") != std::string::npos) return true;
        return false;
      },
      3s));
  const auto frames = emulator_->frames();
  std::vector<std::string> lines;
  for (const auto& f : frames) lines.push_back(ts::kkt_emulator::to_json(f));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[0].find("\"note\":\"connection accepted\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"dir\":\"in\",\"conn\":1,\"id\":1,\"kind\":\"occupy\",\"request\":true,\"uid\":\"1\""),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("\"dir\":\"out\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"result\":0"), std::string::npos);
  EXPECT_NE(lines[3].find("malformed frame dropped: wrong crc"), std::string::npos);
}

// One fault switch and what the link then shows, for an occupy answer or a device command.
struct fault_case {
  const char* name;
  fault_rule rule;
  const char* command;  // device command to send after occupying; empty: the fault hits the occupy answer
  // Runs after the request was sent, with the client's link and a time taken just after the send,
  // which the timing rows measure from.
  std::function<void(ts::test::emulator_client&, std::chrono::steady_clock::time_point sent)> check;
};

using item = ts::kkt_emulator::frame_decoder::item;
using problem = ts::kkt_emulator::frame_decoder::problem;

fault_rule rule(fault kind, int param = 0, const std::string& text = {}) {
  fault_rule r;
  r.kind = kind;
  r.param = param;
  r.text = text;
  return r;
}

// Checks that the next thing the decoder reports is this problem. The ASSERT leaves only this
// helper, which is enough as the rows do nothing after it.
void expect_problem(ts::test::emulator_client& c, problem p) {
  const auto items = c.read_items(1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].error, p);
}

// Parses an item that must be a sound frame with a sound package. It returns a value and so can
// only use EXPECT; after a failure the caller sees whatever was parsed.
ts::protobuf::response good_response(const item& i) {
  ts::protobuf::base_message m;
  EXPECT_EQ(i.error, problem::none);
  EXPECT_TRUE(m.ParseFromString(i.payload));
  return m.resp();
}

// Adds the table row as a parameter to the ordinary fixture, so the fault cases get the same
// emulator, link and helpers.
class emulator_faults : public emulator_service, public ::testing::WithParamInterface<fault_case> {};

TEST_P(emulator_faults, bend_the_answer_as_switched) {
  const auto& c = GetParam();
  if (c.command[0] != '\0') {
    exchange(occupy_request("1"));
    // Armed only after the occupy exchange is over, so that the fault meets the device command and
    // the register is already occupied.
    emulator_->faults().add(c.rule);
    // Sent by hand, not through exchange(), which would read the answer and insist on a good one.
    // Id 1 went to the occupy request, so this one is 2.
    client_.send_package(2, device_cmd_request("1", hex_bytes(c.command)));
  } else {
    emulator_->faults().add(c.rule);
    client_.send_package(1, occupy_request("1"));
  }
  c.check(client_, std::chrono::steady_clock::now());
}

const std::vector<fault_case> fault_cases = {
    {"wrong_crc", rule(fault::wrong_crc), "", [](auto& c, auto) { expect_problem(c, problem::wrong_crc); }},
    {"bad_escape", rule(fault::bad_escape), "", [](auto& c, auto) { expect_problem(c, problem::bad_escape); }},
    {"oversize_length", rule(fault::oversize_length), "",
     [](auto& c, auto) { expect_problem(c, problem::length_too_big); }},
    {"bad_id", rule(fault::bad_id), "", [](auto& c, auto) { expect_problem(c, problem::bad_id); }},
    {"duplicate_answer", rule(fault::duplicate_answer), "",
     [](auto& c, auto) {
       // The copy has to be exact, id included; a second answer built anew under another id would
       // be a different fault.
       const auto items = c.read_items(2);
       ASSERT_EQ(items.size(), 2u);
       EXPECT_EQ(items[0].id, 1);
       EXPECT_EQ(items[1].id, 1);
       EXPECT_EQ(items[0].payload, items[1].payload);
     }},
    {"unsent_id", rule(fault::unsent_id), "",
     [](auto& c, auto) {
       const auto items = c.read_items(1);
       ASSERT_EQ(items.size(), 1u);
       EXPECT_EQ(items[0].id, 0xDE);
     }},
    {"garbage_before", rule(fault::garbage_before), "",
     [](auto& c, auto) { EXPECT_EQ(good_response(c.read_items(1).at(0)).occupy().uid(), "1"); }},
    {"split_bytes", rule(fault::split_bytes), "",
     [](auto& c, auto sent) {
       // The frame leaves one byte at a time, a millisecond apart. How many bytes one read takes
       // depends on how late a loaded reader comes to them; that the whole frame cannot have come
       // sooner than a millisecond a byte does not, and it comes whole.
       const auto items = c.read_items(1);
       ASSERT_EQ(items.size(), 1u);
       EXPECT_EQ(good_response(items[0]).occupy().uid(), "1");
       EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(items[0].payload.size()));
     }},
    {"slow_answer", rule(fault::slow_answer, 300), "",
     [](auto& c, auto sent) {
       const auto items = c.read_items(1);
       ASSERT_EQ(items.size(), 1u);
       // The clock starts after the send returned, when the emulator may already be counting its
       // 300 ms; the 10 ms less leave room for that.
       EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(290));
     }},
    {"no_answer", rule(fault::no_answer), "", [](auto& c, auto) { EXPECT_TRUE(c.read_items(1, 300ms).empty()); }},
    {"drop_connection", rule(fault::drop_connection), "",
     [](auto& c, auto) {
       EXPECT_TRUE(c.read_items(1).empty());
       EXPECT_TRUE(c.closed());
     }},
    {"wrong_uid", rule(fault::wrong_uid, 0, "7"), "",
     [](auto& c, auto) { EXPECT_EQ(good_response(c.read_items(1).at(0)).occupy().uid(), "7"); }},
    {"invalid_utf8_uid", rule(fault::invalid_utf8_uid), "",
     [](auto& c, auto) {
       const auto items = c.read_items(1);
       ASSERT_EQ(items.size(), 1u);
       ts::protobuf::base_message m;
       // The frame itself is whole and its checksum right; it is the package inside that the
       // parser rejects.
       EXPECT_FALSE(m.ParseFromString(items[0].payload));  // a proto3 string must be UTF-8
     }},
    {"result_code", rule(fault::result_code, 605), "",
     [](auto& c, auto) { EXPECT_EQ(good_response(c.read_items(1).at(0)).occupy().result(), 605); }},
    {"join_frames", rule(fault::join_frames), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       // Status answer and result leave in one write.
       const auto raw = c.read_raw(std::chrono::seconds(2), 1);
       ASSERT_TRUE(raw);
       // Decoded here from a single read, since read_items() gathers frames over several reads and
       // could not tell one write from two.
       ts::kkt_emulator::frame_decoder d;
       std::vector<item> items;
       d.feed(raw->data(), raw->size(), items);
       EXPECT_EQ(items.size(), 2u);
     }},
    {"async_abort", rule(fault::async_abort), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       const auto items = c.read_items(2);
       ASSERT_EQ(items.size(), 2u);
       EXPECT_EQ(command_of(good_response(items[1])).at(0), 0xA7);
     }},
    {"add_status", rule(fault::add_status, 0xA5), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       EXPECT_EQ(to_hex(command_of(good_response(c.read_items(1).at(0)))), "a5");
       // The status A5 stands in for a2 and the task does not run, so a result within this wait
       // would be an error.
       EXPECT_TRUE(c.read_items(1, 200ms).empty());
     }},
    {"refuse", rule(fault::refuse, 0xB3), "C2 01",
     [](auto& c, auto) { EXPECT_EQ(to_hex(command_of(good_response(c.read_items(1).at(0)))), "b3"); }},
    {"no_async", rule(fault::no_async), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       EXPECT_EQ(to_hex(command_of(good_response(c.read_items(1).at(0)))), "a2");
       EXPECT_TRUE(c.read_items(1, 200ms).empty());
     }},
    {"duplicate_async", rule(fault::duplicate_async), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       const auto items = c.read_items(3);
       ASSERT_EQ(items.size(), 3u);
       EXPECT_EQ(items[1].payload, items[2].payload);
       // Item 0 is the status answer, under the request's id; items 1 and 2 are the same result
       // sent twice.
       EXPECT_EQ(items[2].id, 0xF0);
     }},
    {"async_wrong_task", rule(fault::async_wrong_task, 0x33), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       const auto items = c.read_items(2);
       ASSERT_EQ(items.size(), 2u);
       // Task 01 was added, yet the result names 33. Five characters cover the two bytes "a6 33".
       EXPECT_EQ(to_hex(command_of(good_response(items[1]))).substr(0, 5), "a6 33");
     }},
    {"async_short", rule(fault::async_short), "C1 01 01 00 00 9D",
     [](auto& c, auto) {
       const auto items = c.read_items(2);
       ASSERT_EQ(items.size(), 2u);
       EXPECT_EQ(to_hex(command_of(good_response(items[1]))), "a6");
     }},
};

// The row's name becomes the end of the test's name, as in
// switches/emulator_faults.bend_the_answer_as_switched/wrong_crc, so it must be unique and contain
// no spaces.
INSTANTIATE_TEST_SUITE_P(switches, emulator_faults, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<fault_case>& info) { return std::string(info.param.name); });

TEST(emulator_carriers, a_pty_serves_the_driver_side_and_a_drop_ends_its_reads) {
  ts::kkt_emulator::options options;
  options.transport = ts::kkt_emulator::options::carrier::pty;
  ts::kkt_emulator::emulator emulator(options);
  std::string error;
  ASSERT_TRUE(emulator.start(&error)) << error;
  ASSERT_EQ(emulator.pty_path().rfind("/dev/pts/", 0), 0u) << emulator.pty_path();
  ts::test::emulator_client client;
  ASSERT_TRUE(client.open_pty(emulator.pty_path()));
  // They come before the first frame and must be skipped without costing it.
  client.write_raw({0x00, 0x00});  // the serial link's idle bytes
  client.send_package(3, occupy_request("1"));
  const auto got = client.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, 3);
  EXPECT_EQ(got->second.occupy().result(), 0);
  emulator.drop_connections();
  EXPECT_TRUE(client.read_items(1, 2s).empty());
  EXPECT_TRUE(client.closed());
}

// The register's relay through a driver ends with the driver's link: the exchange that ran
// through it is given up, and the next link's driver enables its channel before the register
// offers anything again.
TEST(emulator_carriers, a_lost_link_ends_the_relay_that_ran_through_it) {
  ts::kkt_emulator::emulator emulator;
  ASSERT_TRUE(emulator.start());
  // The server and the container are in place before a driver connects, so the register has
  // something to offer as soon as the channel is enabled.
  ASSERT_TRUE(emulator.with_exchange("1", [](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan&) {
    ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, 1, "127.0.0.1", 0x1234));
    ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 1, {1, 2, 3}));
  }));
  {
    // Lives in its own block: leaving it destroys the client, and that is the lost link the checks
    // below look at.
    ts::test::emulator_client driver;
    ASSERT_TRUE(driver.connect_tcp(emulator.port()));
    std::uint8_t id = 1;
    const auto command = [&](const std::string& text) {
      driver.send_package(id, device_cmd_request("1", hex_bytes(text)));
      const auto got = driver.read_response();
      EXPECT_TRUE(got && got->first == id);
      ++id;
      return got ? command_of(got->second) : ts::kkt_emulator::bytes{};
    };
    driver.send_package(id++, occupy_request("1"));
    ASSERT_TRUE(driver.read_response());
    // The slot has to be armed first, for the register can send its record only under an armed id.
    EXPECT_EQ(to_hex(command("C1 07 DF 00 00")), "a8");
    EXPECT_EQ(to_hex(command("C1 00 01 00 00 DB 05")), "a2");
    const auto offered = driver.read_response();  // the exchange record in the armed slot
    ASSERT_TRUE(offered);
    EXPECT_EQ(to_hex(command_of(offered->second)).substr(0, 14), "a6 df db 01 01");
    ASSERT_TRUE(emulator.device("1").exchange.current.has_value());
  }
  // The emulator notices the closed link in its own time, so its count of connections is polled,
  // for five seconds at most.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (emulator.open_connections() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  const auto state = emulator.device("1");
  EXPECT_FALSE(state.exchange.enabled);
  EXPECT_FALSE(state.exchange.current.has_value());
  EXPECT_FALSE(state.pending_eot.has_value());
  ASSERT_FALSE(state.exchange.outcomes.empty());
  EXPECT_EQ(state.exchange.outcomes.back().result, "abandoned: the link was lost");
  // A container leaves the outbox when it is delivered, not when its exchange begins, so giving
  // the exchange up loses nothing.
  EXPECT_EQ(state.exchange.outbox.at(1).size(), 1u) << "the container waits for the next link";
}

TEST(emulator_carriers, chunks_carry_frames_and_an_oversize_chunk_can_be_sent) {
  ts::kkt_emulator::options options;
  options.tcp_chunks = true;
  ts::kkt_emulator::emulator emulator(options);
  ASSERT_TRUE(emulator.start());
  ts::test::emulator_client client;
  // With true the client wraps and unwraps the chunks itself; the second client below passes false
  // to see the bytes as they are.
  ASSERT_TRUE(client.connect_tcp(emulator.port(), true));
  client.send_package(1, occupy_request("1"));
  const auto got = client.read_response();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->second.occupy().result(), 0);

  ts::test::emulator_client raw;
  ASSERT_TRUE(raw.connect_tcp(emulator.port(), false));
  fault_rule r;
  r.kind = fault::oversize_chunk;
  // Armed after the first client has its answer, so that the fault falls on the answer to the raw
  // client.
  emulator.faults().add(r);
  raw.write_raw(ts::kkt_emulator::encode_chunk(
      ts::kkt_emulator::encode_frame(1, occupy_request("2", false).SerializeAsString())));
  const auto header = raw.read_raw(2s, 4);
  ASSERT_TRUE(header);
  ASSERT_GE(header->size(), 4u);
  // More of the chunk may have come with the same read; only its four header bytes are compared.
  EXPECT_EQ(to_hex(bytes(header->begin(), header->begin() + 4)), "00 10 00 01");
}

}  // namespace
