// The fake FN servers as a plain TCP client sees them: what each mode and fault answers to a
// container, what a container of another kind or FN gets, and the transcripts they keep.
#include "fake_servers/fake_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using ts::fake_servers::bytes;
using ts::fake_servers::container_kind;
using ts::fake_servers::fake_server;
using ts::fake_servers::server_fault;
using ts::fake_servers::server_mode;
using ts::fake_servers::server_options;

// The FN number these tests put in their containers unless they need a foreign one. No test hands
// it to a server, so it has to equal the number default server_options expect; otherwise the sound
// containers would be refused.
const std::string fn = "9999078900012345";

// What one exchange saw of the server. closed is set only by an orderly end of stream: a time
// limit or a reset connection makes recv return -1 and leaves it false.
struct reply {
  bytes data;
  bool closed = false;  // the server closed the connection
  int reads = 0;        // the pieces the answer came in
};

// Connects, sends and reads until `expected` bytes, the server's close or a quiet `quiet`.
reply exchange(std::uint16_t port, const bytes& send, std::size_t expected, std::chrono::milliseconds quiet = 700ms) {
  reply r;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // ADD_FAILURE marks the test as failed but does not end it, so the caller goes on with an
    // empty, unclosed reply.
    ADD_FAILURE() << "no connection to port " << port;
    return r;
  }
  // The seconds field is fixed at 0, so quiet has to stay below one second: 700ms becomes 700000
  // microseconds, which fits the field, while 1s would be 1000000 and out of its range. The limit
  // holds for each recv, not for the whole exchange.
  timeval limit{0, static_cast<suseconds_t>(std::chrono::microseconds(quiet).count())};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // MSG_NOSIGNAL turns a send to a peer that has already closed into an error result; without it
  // SIGPIPE would end the whole test program.
  EXPECT_EQ(::send(fd, send.data(), send.size(), MSG_NOSIGNAL), static_cast<ssize_t>(send.size()));
  std::uint8_t buffer[4096];
  // One answer may come in several pieces, so reading goes on until enough bytes are there. A recv
  // of 0 is the server's close, a negative one the time limit or a reset; both end the loop, but
  // only the first counts as closed.
  while (r.data.size() < expected) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) r.closed = true;
    if (n <= 0) break;
    r.data.insert(r.data.end(), buffer, buffer + n);
    ++r.reads;
  }
  // This read also follows a timeout, so a server that stays silent costs two quiet periods: with
  // 300ms the call takes about 600ms. It is what tells a connection kept open after the answer
  // from one closed right behind it.
  if (!r.closed) {
    // Past the expected bytes: anything more, or the close that follows.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) r.closed = true;
    // Surplus bytes go into data so that a comparison with the expected answer fails on too long
    // an answer. They are not counted in reads.
    if (n > 0) r.data.insert(r.data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return r;
}

// Takes the options by value, so a test can change its own copy afterwards and start another
// server from it. A failed start is reported with EXPECT because gtest's ASSERT macros return
// without a value and do not compile in a function that returns one.
std::unique_ptr<fake_server> started(server_options o) {
  auto server = std::make_unique<fake_server>(std::move(o));
  std::string why;
  EXPECT_TRUE(server->start(&why)) << why;
  return server;
}

TEST(fake_server, each_kind_answers_a_container_of_its_kind_and_fn_number) {
  struct row {
    server_mode mode;
    container_kind kind;
  };
  // Each mode is paired with the container kind it accepts; the same kind is used for the request
  // and for the expected answer.
  for (const row& r : {row{server_mode::ofd, container_kind::ofd}, row{server_mode::oism, container_kind::oism},
                       row{server_mode::okp, container_kind::okp}}) {
    SCOPED_TRACE(ts::fake_servers::mode_name(r.mode));
    server_options o;
    o.mode = r.mode;
    o.body = {0x01, 0x00, 0x02};
    auto server = started(o);
    const bytes container = ts::fake_servers::make_container(r.kind, fn, ts::fake_servers::pattern_body(600));
    // Built here from the body set in the options, so the check does not rest on answer() alone:
    // answer() and the bytes on the wire are both compared with it.
    const bytes expected = ts::fake_servers::make_container(r.kind, fn, o.body);
    EXPECT_EQ(server->answer(), expected);
    const reply got = exchange(server->port(), container, expected.size());
    EXPECT_EQ(got.data, expected);
    // The client can have the answer before the server has noted it as sent, so the transcript is
    // waited for. The ASSERT also guards the index 0 used below.
    ASSERT_TRUE(server->wait_for([](const auto& t) { return !t.empty() && !t[0].sent.empty(); }, 2s));
    EXPECT_EQ(server->transcripts()[0].received, container);
    EXPECT_EQ(server->transcripts()[0].sent, expected);
  }
}

// Both containers are well formed and differ from what the server expects in one respect each: the
// first in its kind, the second in its FN number.
TEST(fake_server, a_container_of_another_kind_or_fn_number_is_not_answered) {
  server_options o;
  o.mode = server_mode::oism;
  auto server = started(o);
  const bytes other_kind = ts::fake_servers::make_container(container_kind::okp, fn, {1, 2});
  const bytes other_fn = ts::fake_servers::make_container(container_kind::oism, "9999078900099999", {1, 2});
  for (const bytes& sent : {other_kind, other_fn}) {
    // Asking for a single byte is enough, since an answer of whatever length would leave data
    // non-empty.
    const reply got = exchange(server->port(), sent, 1);
    EXPECT_TRUE(got.data.empty());
    EXPECT_TRUE(got.closed);
  }
  // One server took both connections, so the transcripts stand in the order of the loop: the
  // foreign kind first, then the foreign FN number.
  const auto t = server->transcripts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].ended, "closed by the server: wrong kind: version S 0x82a1, not 0x82a2");
  EXPECT_EQ(t[1].ended, "closed by the server: wrong FN number: FN number '9999078900099999', not '" + fn + "'");
}

// Every field of a container's header is checked: one field bent gets no answer, the
// connection closed with the field named, and the fault kept for the test. A length that
// announces more than comes shows once the sender ends.
TEST(fake_server, a_wrong_field_of_the_header_is_named_and_kept) {
  struct row {
    const char* what;
    std::size_t at;  // the byte bent
    std::uint8_t value;
    const char* fault;
    bool closed_by_server;
  };
  // The offsets count from the start of the container. Signature and versions read high byte
  // first, so 0xA3 at byte 5 turns 0x81a2 into 0x81a3. Length, flags and trailer read low byte
  // first, so 0x01 at byte 29 gives a trailer of 0x0100. The FN number ends at byte 23, where '6'
  // replaces its last digit.
  const row rows[] = {
      {"signature", 0, 0x2B, "signature 0x2b08410a, not 0x2a08410a", true},
      {"version S", 5, 0xA3, "version S 0x81a3, not 0x81a2", true},
      {"version P", 7, 0x10, "version P 0x0110, not 0x0120", true},
      {"FN number", 23, '6', "FN number '9999078900012346', not '9999078900012345'", true},
      {"length short of the body", 24, 9, "length 9, but 10 body bytes", true},
      {"length past the body", 24, 11, "length 11, but 10 body bytes", false},
      {"flags", 26, 0x00, "flags 0x0000, not 0x0014", true},
      {"trailer", 29, 0x01, "trailer 0x0100, not 0x0000", true},
  };
  server_options o;
  auto server = started(o);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes container = ts::fake_servers::make_container(container_kind::ofd, fn, ts::fake_servers::pattern_body(10));
    container[r.at] = r.value;
    // The transcripts so far give the index of the next connection. The server is shared by all
    // rows, so the index grows by one with each.
    const std::size_t connection = server->transcripts().size();
    const reply got = exchange(server->port(), container, 1, 300ms);
    EXPECT_TRUE(got.data.empty()) << "no answer";
    EXPECT_EQ(got.closed, r.closed_by_server);
    // With the length past the body the server keeps waiting for the eleventh byte until exchange
    // gives up and closes. Its verdict therefore comes after exchange has returned and has to be
    // waited for.
    ASSERT_TRUE(server->wait_for([&](const auto& t) { return t.size() > connection && !t[connection].open; }, 2s));
    const std::string ended = server->transcripts()[connection].ended;
    EXPECT_NE(ended.find(r.fault), std::string::npos) << ended;
    // Taking the faults also empties the list: each row finds its own fault and none from the rows
    // before. The index counts from 0 and the connection in the text from 1, hence the + 1.
    EXPECT_EQ(server->take_header_faults(),
              std::vector<std::string>{"connection " + std::to_string(connection + 1) + ": " + r.fault});
  }
  // A sound container leaves no fault, nor does a connection that only checks the server is there.
  const bytes sound = ts::fake_servers::make_container(container_kind::ofd, fn, {1});
  EXPECT_EQ(exchange(server->port(), sound, server->answer().size()).data, server->answer());
  // Nothing is sent here: the connection opens, stays quiet for two 100ms limits and is closed by
  // the client.
  EXPECT_TRUE(exchange(server->port(), {}, 1, 100ms).data.empty());
  // A fault would be noted by the time the connection has ended, so the empty list means something
  // only after this wait.
  ASSERT_TRUE(server->wait_for([](const auto& t) { return !t.back().open; }, 2s));
  EXPECT_TRUE(server->take_header_faults().empty());
}

TEST(fake_server, fault_modes_bend_the_answer) {
  const bytes container = ts::fake_servers::make_container(container_kind::ofd, fn, {7, 7, 7});
  // The answer of a server whose options leave the body alone; the cases below are measured
  // against it.
  const bytes good = ts::fake_servers::make_container(container_kind::ofd, fn, ts::fake_servers::pattern_body(94));
  bytes twice = good;
  twice.insert(twice.end(), good.begin(), good.end());
  struct row {
    server_fault fault;
    bool closed;
    // Each row brings its own check of the reply. The lambdas hold good and twice by reference,
    // which works because both are declared before rows and outlive it.
    std::function<void(const reply&)> check;
  };
  // The second column says whether the server ends the connection itself. Only
  // close_without_answer does; with never_answer the reply is just as empty, and closed is what
  // tells the two apart.
  const std::vector<row> rows = {
      {server_fault::split, false,
       [&](const reply& r) {
         EXPECT_EQ(r.data, good);
         // At least two, not exactly two: TCP may cut a piece further, but the whole answer in one
         // read would mean it was not split.
         EXPECT_GE(r.reads, 2);
       }},
      {server_fault::one_byte_short, false,
       [&](const reply& r) { EXPECT_EQ(r.data, bytes(good.begin(), good.end() - 1)); }},
      {server_fault::two_containers, false, [&](const reply& r) { EXPECT_EQ(r.data, twice); }},
      {server_fault::wrong_fn, false,
       [&](const reply& r) {
         EXPECT_EQ(r.data.size(), good.size());
         // The size alone would also fit a good answer; the verdict wrong_fn shows that the FN
         // number is what was bent.
         EXPECT_EQ(ts::fake_servers::check_container(r.data, container_kind::ofd, fn),
                   ts::fake_servers::container_check::wrong_fn);
       }},
      {server_fault::close_without_answer, true, [&](const reply& r) { EXPECT_TRUE(r.data.empty()); }},
      {server_fault::never_answer, false, [&](const reply& r) { EXPECT_TRUE(r.data.empty()); }},
      {server_fault::oversize_body, false,
       [&](const reply& r) {
         EXPECT_EQ(r.data.size(), ts::fake_servers::container_header_size + ts::fake_servers::oversize_body_size);
         // The container is sound apart from its size: its header agrees with the long body, so
         // check_container calls it complete.
         EXPECT_EQ(ts::fake_servers::check_container(r.data, container_kind::ofd, fn),
                   ts::fake_servers::container_check::complete);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(ts::fake_servers::fault_name(r.fault));
    server_options o;
    o.fault = r.fault;
    // Kept below the 500ms quiet limit of the exchange, so that a pause within an answer does not
    // end the reading early.
    o.pause = 150ms;
    auto server = started(o);
    // The bound lies far above two good containers, so reading does not stop at the first one: it
    // goes on through pauses and picks up a second container or a late piece.
    const reply got = exchange(server->port(), container, 2 * good.size() + 20000, 500ms);
    EXPECT_EQ(got.closed, r.closed);
    r.check(got);
  }
}

// The OFD answers a document with its ticket and keeps the documents it took; a document it
// took before gets its ticket again and is marked a repeat; any other body gets the set answer.
TEST(fake_server, the_ofd_answers_a_document_with_its_ticket_and_counts_a_repeat_apart) {
  auto server = started(server_options{});
  // The first two arguments are the document's form and its number: form 3, number 5 here, and
  // form 2, number 6 below. They come back in documents() and the number in the ticket.
  const bytes receipt = ts::fake_servers::make_container(
      container_kind::ofd, fn,
      ts::fake_servers::make_document_message(3, 5, fn, 1770000000, 0x01020304, {0x06, 0x04, 0x01, 0x00, 0x2A}));
  const bytes shift = ts::fake_servers::make_container(
      container_kind::ofd, fn, ts::fake_servers::make_document_message(2, 6, fn, 1770000060, 0x0A0B0C0D, {}));
  // The third entry is the receipt again, byte for byte, which makes it the repeat.
  for (const auto& [sent, number] :
       std::vector<std::pair<bytes, std::uint32_t>>{{receipt, 5}, {shift, 6}, {receipt, 5}}) {
    SCOPED_TRACE(number);
    // The ticket's size is not known beforehand, so one byte is asked for; the first recv takes
    // what has come and the read after it picks up the rest.
    const reply got = exchange(server->port(), sent, 1, 300ms);
    bytes body;
    // Besides its verdict the check hands out the container's body, which the ticket is then read
    // from.
    ASSERT_EQ(ts::fake_servers::check_container(got.data, container_kind::ofd, fn, &body),
              ts::fake_servers::container_check::complete);
    const auto ticket = ts::fake_servers::read_ticket(body);
    ASSERT_TRUE(ticket.has_value()) << ts::fake_servers::to_hex(body);
    EXPECT_EQ(ticket->form, ts::fake_servers::ticket_form);
    EXPECT_EQ(ticket->number, number);
    EXPECT_EQ(ticket->fn_number, fn);
    EXPECT_FALSE(ts::fake_servers::read_document_message(body).has_value()) << "a ticket is no document";
  }
  const bytes other = ts::fake_servers::make_container(container_kind::ofd, fn, ts::fake_servers::pattern_body(40));
  EXPECT_EQ(exchange(server->port(), other, server->answer().size()).data, server->answer());
  const auto taken = server->documents();
  // Four connections but three documents: the patterned body got the set answer and left no entry,
  // while the repeat has an entry of its own.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].number, 5u);
  EXPECT_EQ(taken[0].form, 3);
  EXPECT_FALSE(taken[0].repeat);
  EXPECT_EQ(taken[1].number, 6u);
  EXPECT_FALSE(taken[1].repeat);
  EXPECT_EQ(taken[2].number, 5u);
  EXPECT_EQ(taken[2].connection, 3);
  EXPECT_TRUE(taken[2].repeat);
}

// drop_mid_container lets the header and the body's start in and resets the connection; with
// a connection named, the fault hits that one alone.
TEST(fake_server, a_fault_of_one_connection_leaves_the_others_served) {
  server_options o;
  o.fault = server_fault::drop_mid_container;
  // Connections count from 1, so this is the second pass of the loop and transcripts()[1].
  o.fault_connection = 2;
  auto server = started(o);
  const bytes container =
      ts::fake_servers::make_container(container_kind::ofd, fn, ts::fake_servers::pattern_body(300));
  for (int connection = 1; connection <= 3; ++connection) {
    SCOPED_TRACE(connection);
    // On the second connection the reset makes recv fail, so exchange returns with no data instead
    // of waiting out its time limits.
    const reply got = exchange(server->port(), container, server->answer().size(), 300ms);
    EXPECT_EQ(got.data, connection == 2 ? bytes{} : server->answer());
  }
  ASSERT_TRUE(server->wait_for([](const auto& t) { return t.size() == 3 && !t[1].open; }, 2s));
  const auto t = server->transcripts();
  // The transcript keeps just the part the server let in, the first 40 bytes of the container, and
  // not the whole of what the client sent.
  EXPECT_EQ(t[1].received, bytes(container.begin(), container.begin() + ts::fake_servers::drop_mid_container_after));
  EXPECT_EQ(t[1].ended, "closed by the server: drop_mid_container after 40 bytes");
  EXPECT_EQ(t[2].received, container);
  EXPECT_TRUE(server->take_header_faults().empty()) << "a drop is no fault of the sender";
}

TEST(fake_server, the_remote_server_echoes_and_its_fault_closes_after_the_first_echo) {
  server_options o;
  o.mode = server_mode::remote;
  auto echo = started(o);
  const bytes data = ts::fake_servers::pattern_body(1500, 9);
  // In this mode the bytes need not form a container: a plain pattern comes back unchanged.
  reply got = exchange(echo->port(), data, data.size());
  EXPECT_EQ(got.data, data);
  EXPECT_FALSE(got.closed);

  // The running echo server has its own copy of the options, so the fault reaches only the server
  // started next.
  o.fault = server_fault::remote_close;
  auto closing = started(o);
  got = exchange(closing->port(), {1, 2, 3}, 3);
  EXPECT_EQ(got.data, (bytes{1, 2, 3}));
  EXPECT_TRUE(got.closed);
}

TEST(fake_server, each_connection_is_written_as_json_lines) {
  // Declared before the servers so that it is destroyed after them; the folder then outlives the
  // servers that write into it.
  const ts::test::temp_dir folder;
  server_options o;
  o.transcript_dir = folder.str();
  auto first = started(o);
  auto second = started(o);  // same mode, same folder: a file of its own
  const bytes container = ts::fake_servers::make_container(container_kind::ofd, fn, {5});
  for (fake_server* s : {first.get(), second.get()}) {
    exchange(s->port(), container, s->answer().size());
    // The last line of the file tells how the connection ended, so the file is read only once the
    // transcript is no longer open.
    ASSERT_TRUE(s->wait_for([](const auto& t) { return !t.empty() && !t[0].open; }, 2s));
  }
  for (fake_server* s : {first.get(), second.get()}) {
    // The port in the name is what keeps the files apart, as both servers run in the same mode and
    // both number their connection 1.
    const auto path =
        std::filesystem::path(folder.str()) / ("ofd-" + std::to_string(s->port()) + "-connection-1.jsonl");
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    // Only the direction and the bytes are matched, as one piece of text, so other fields of the
    // line are free to differ from run to run.
    const std::string in_line = R"("direction":"in","hex":")" + ts::fake_servers::to_hex(container) + "\"";
    const std::string out_line = R"("direction":"out","hex":")" + ts::fake_servers::to_hex(s->answer()) + "\"";
    bool saw_in = false, saw_out = false;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.front(), '{');
      EXPECT_EQ(line.back(), '}');
      saw_in = saw_in || line.find(in_line) != std::string::npos;
      saw_out = saw_out || line.find(out_line) != std::string::npos;
    }
    EXPECT_TRUE(saw_in);
    EXPECT_TRUE(saw_out);
    // exchange closed its socket after the answer, so the end is put down to the peer, not to the
    // server.
    EXPECT_NE(lines.back().find("closed by the peer"), std::string::npos) << lines.back();
  }
}

}  // namespace
