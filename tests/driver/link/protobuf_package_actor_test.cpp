/*
 * Puts a package actor between two probes and checks, as lines of text, what comes out on either
 * side. Requests sent to the actor must reach the transport probe wrapped in an outer protobuf
 * message; bytes read from a link must reach the main client probe as an atom with ids and inner
 * bytes. A dropped payload produces no message, so the tests for it send a close notice behind it
 * and expect that notice next. This relies on the actor handling its mailbox in the order the test
 * thread filled it.
 */
#include "link/protobuf_package_actor.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <string>
#include <vector>

#include "common/type_ids.h"
#include "link/protobuf_package_spawn.h"
#include "message_text.h"
#include "support/actor_test_system.h"
#include "support/hex.h"
#include "support/recording_logger.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using ts::test::atom_text;
using ts::test::hex;

// message_text copies strings unchanged and writes byte vectors in hexadecimal, so an expected
// string element needs the real bytes: "12 01 31" becomes a string of three bytes.
std::string raw(const std::string& hex_text) {
  const auto b = hex(hex_text);
  return std::string(b.begin(), b.end());
}

// The package actor between a probe in the place of the transport and one in the place of the
// main client.
class package_test : public ::testing::Test {
 protected:
  package_test() : transport(sys.system()), main_client(sys.system()) {
    package = ts::protobuf_package_spawn(sys, logger).spawn();
    // Sent without waiting for an answer: it is queued ahead of whatever a test sends later, so
    // the neighbours are known by then.
    caf::anon_send(package, ts::registration_atom_v, caf::actor(transport), caf::actor(main_client));
  }
  ~package_test() override { caf::anon_send_exit(package, caf::exit_reason::user_shutdown); }

  std::string next(caf::scoped_actor& probe) {
    auto m = ts::test::next_message(probe);
    return m ? ts::test::message_text(*m) : "";
  }
  void deliver(std::uint8_t id, const std::string& payload, const std::string& link = "1",
               const std::string& conn = "1") {
    caf::anon_send(package, ts::read_bytes_atom_v, id, link, conn, hex(payload));
  }
  // A close notice passes straight on: what reaches the main client before it was sent before it.
  std::string barrier() {
    // Call it after the payloads it closes off. Its ids, 1 and 1, differ from the 2 and 345 of the
    // response table, so the two cannot be confused.
    caf::anon_send(package, ts::req_close_connection_atom_v, std::string("1"), std::string("1"));
    return atom_text(ts::req_close_connection_atom::value) + "|1|1";
  }

  ts::test::recording_logger logger;
  ts::test::test_caf_system sys;
  caf::scoped_actor transport;
  caf::scoped_actor main_client;
  caf::actor package;
};

struct request_case {
  caf::atom_value atom;
  std::string inner;
  std::string payload;
};

TEST_F(package_test, each_request_kind_becomes_its_base_message_payload) {
  // Each inner message gets the tag and length of its kind, then those of the outer field. The
  // seven bytes of the device command become 32 07 plus the bytes, nine in total, and 0A 09 goes
  // in front.
  const std::vector<request_case> cases = {
      {ts::req_get_devices_atom::value, "0A 03 69 64 6B 12 01 31", "0A 0A 0A 08 0A 03 69 64 6B 12 01 31"},
      {ts::req_get_devices_atom::value, "", "0A 02 0A 00"},    // the kind stays selected when empty
      {ts::req_get_devices_atom::value, "FF", "0A 02 0A 00"},  // inner bytes that do not parse
      {ts::req_update_device_atom::value, "", "0A 02 12 00"},
      {ts::req_remove_device_atom::value, "", "0A 02 1A 00"},
      {ts::req_set_device_mode_atom::value, "", "0A 02 22 00"},
      {ts::req_get_com_ports_atom::value, "", "0A 02 2A 00"},
      {ts::req_device_cmd_atom::value, "0A 02 01 02 12 01 31", "0A 09 32 07 0A 02 01 02 12 01 31"},
      {ts::req_occupy_atom::value, "0A 01 31", "0A 05 3A 03 0A 01 31"},
      {ts::req_unoccupy_atom::value, "", "0A 02 42 00"},
      {ts::req_upload_file_atom::value, "", "0A 02 4A 00"},
      {ts::req_download_file_atom::value, "0A 01 31 18 80 F0 01", "0A 09 52 07 0A 01 31 18 80 F0 01"},
  };
  for (const auto& c : cases) {
    caf::anon_send(package, caf::make_message(c.atom, std::string("2"), std::string("345"), raw(c.inner)));
    EXPECT_EQ(next(transport), atom_text(ts::resp_transport_cmd_atom::value) + "|2|345|" + c.payload)
        << atom_text(c.atom) << " " << c.inner;
  }
}

struct response_case {
  std::string payload;
  std::string delivered;  // "" when the payload is dropped
};

TEST_F(package_test, each_response_kind_reaches_the_main_client_with_its_inner_bytes) {
  // The closing bar comes before the last element, the inner bytes, so a line ending in it means
  // they are empty. Only the device command has the delivered id, 2A, between its atom and these
  // ids.
  const std::string ids = "|2|345|";
  const std::vector<response_case> cases = {
      {"12 02 0A 00", atom_text(ts::res_get_devices_atom::value) + ids},
      {"12 02 12 00", atom_text(ts::res_update_device_atom::value) + ids},
      {"12 02 1A 00", atom_text(ts::res_remove_device_atom::value) + ids},
      {"12 02 22 00", atom_text(ts::res_set_device_mode_atom::value) + ids},
      {"12 02 2A 00", atom_text(ts::res_get_com_ports_atom::value) + ids},
      {"12 02 32 00", atom_text(ts::res_device_cmd_atom::value) + "|2A" + ids},
      {"12 09 32 07 0A 02 01 02 12 01 31",
       atom_text(ts::res_device_cmd_atom::value) + "|2A" + ids + raw("0A 02 01 02 12 01 31")},
      {"12 05 3A 03 12 01 31", atom_text(ts::res_occupy_atom::value) + ids + raw("12 01 31")},
      {"12 02 42 00", atom_text(ts::res_unoccupy_atom::value) + ids},
      {"12 02 4A 00", atom_text(ts::res_upload_file_atom::value) + ids},
      {"12 02 52 00", atom_text(ts::res_download_file_atom::value) + ids},
      {"", ""},                // no data at all
      {"12 00", ""},           // a response without a member
      {"0A 02 2A 00", ""},     // a request: the driver is never asked
      {"12 03 BA 06 00", ""},  // a response kind the schema does not know
  };
  for (const auto& c : cases) {
    deliver(0x2A, c.payload, "2", "345");
    // Sent before anything is read: for a dropped payload the notice is then the first message
    // waiting, and a payload forwarded by mistake would show up in its place.
    const auto mark = barrier();
    if (!c.delivered.empty()) {
      EXPECT_EQ(next(main_client), c.delivered) << c.payload;
    }
    EXPECT_EQ(next(main_client), mark) << c.payload;
  }
  // The dropped payloads in the table are well formed, so they must go without a parse error.
  EXPECT_EQ(logger.count("Parse error"), 0u);
}

TEST_F(package_test, a_payload_that_does_not_parse_is_logged_and_dropped) {
  deliver(1, "FF");
  deliver(1, "12 05 3A 03 12 01 FF");  // a text field holding invalid UTF-8
  const auto mark = barrier();
  // Receiving the notice also shows that both payloads have been handled, so the counts below are
  // final.
  EXPECT_EQ(next(main_client), mark);
  EXPECT_EQ(logger.count("[protobuf_package_actor]:  Parse error"), 2u);
  EXPECT_EQ(logger.count("[protobuf_package_actor]:  spawn"), 1u);
}

TEST_F(package_test, close_notices_and_start_reading_pass_on_unchanged) {
  caf::anon_send(package, ts::req_close_connection_atom_v, std::string("3"), std::string("57"));
  EXPECT_EQ(next(main_client), atom_text(ts::req_close_connection_atom::value) + "|3|57");
  caf::anon_send(package, ts::start_read_bytes_atom_v);
  EXPECT_EQ(next(transport), atom_text(ts::start_read_bytes_atom::value));
}

TEST_F(package_test, a_new_registration_replaces_both_neighbours) {
  caf::scoped_actor transport2{sys.system()};
  caf::scoped_actor main_client2{sys.system()};
  caf::anon_send(package, ts::registration_atom_v, caf::actor(transport2), caf::actor(main_client2));
  caf::anon_send(package, ts::req_unoccupy_atom_v, std::string("1"), std::string("1"), std::string());
  deliver(1, "12 02 42 00");
  EXPECT_EQ(next(transport2), atom_text(ts::resp_transport_cmd_atom::value) + "|1|1|0A 02 42 00");
  EXPECT_EQ(next(main_client2), atom_text(ts::res_unoccupy_atom::value) + "|1|1|");
  // By now the actor has handled both messages, so a short quiet time is enough to catch a copy
  // sent to a former neighbour.
  EXPECT_FALSE(ts::test::next_message(transport, ts::test::quiet_time));
  EXPECT_FALSE(ts::test::next_message(main_client, ts::test::quiet_time));
}

}  // namespace
