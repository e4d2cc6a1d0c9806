// A day of fiscal documents relayed to the OFD through the exported interface, as a point-of-sale
// program runs it: the program names the fake OFD in the register's settings 273 and 274 and has
// the register exchange through the driver (276 = 5), by the C calls or by JSON tasks; the
// emulated register then sends every document its FN signs to that OFD through the driver's
// relay and takes its ticket, so that its backlog falls to 0. The OFD's connection dropped
// mid-way sends nothing twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/fake_server.h"
#include "register_session.h"

namespace {

using namespace std::chrono_literals;
using ts::fake_servers::bytes;
using ts::fake_servers::fake_server;
using ts::fake_servers::server_fault;

enum class way { calls, json };

struct day_case {
  const char* name;
  way by;
  server_fault fault;  // on the third connection to the OFD
};

constexpr int dropped_connection = 3;
constexpr int receipts = 5;

class ofd_day : public ts::test::register_session, public ::testing::WithParamInterface<day_case> {
 protected:
  void SetUp() override {
    register_session::SetUp();
    ts::fake_servers::server_options o;
    o.mode = ts::fake_servers::server_mode::ofd;
    o.fault = GetParam().fault;
    o.fault_connection = dropped_connection;
    o.transcript_dir = transcripts_.str();
    ofd_ = std::make_unique<fake_server>(o);
    std::string why_not;
    ASSERT_TRUE(ofd_->start(&why_not)) << why_not;
    register_ = std::make_unique<ts::kkt_emulator::emulator>();
    // A short pause before the register tries a failed document again keeps the case short.
    ASSERT_TRUE(
        register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.exchange.retry_pause = 300ms; }));
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
    open_handle();
  }
  void TearDown() override {
    register_session::TearDown();
    ofd_->stop();
    EXPECT_EQ(ofd_->take_header_faults(), std::vector<std::string>{}) << "containers with a wrong header";
  }

  // The C calls: the OFD named in the settings, then the shift opened, the receipts and the shift
  // closed, each document's number as the FN reports it after its operation.
  std::vector<std::uint32_t> day_by_calls() {
    std::vector<std::uint32_t> documents;
    EXPECT_EQ(write_setting(273, "127.0.0.1"), 0) << why();
    EXPECT_EQ(write_setting(274, ofd_->port()), 0) << why();
    EXPECT_EQ(write_setting(276, 5), 0) << why();
    EXPECT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    documents.push_back(last_document());
    for (int i = 0; i < receipts; ++i) {
      EXPECT_EQ(open_receipt(), 0) << why();
      EXPECT_EQ(register_position("Хлеб " + std::to_string(i), 40 + i, 1), 0) << why();
      EXPECT_EQ(pay(LIBKVIT_PT_CASH, 40 + i), 0) << why();
      EXPECT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
      documents.push_back(last_document());
    }
    set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
    EXPECT_EQ(code(libkvit_report(handle_)), 0) << why();
    documents.push_back(last_document());
    return documents;
  }
  // The same day in JSON tasks, each document's number from its task's answer.
  std::vector<std::uint32_t> day_by_json() {
    std::vector<std::uint32_t> documents;
    const std::string settings = R"({"type":"setDeviceParameters","deviceParameters":[)"
                                 R"({"key":273,"value":"127.0.0.1"},{"key":274,"value":)" +
                                 std::to_string(ofd_->port()) + R"(},{"key":276,"value":5}]})";
    const std::string answer = run_json(settings);
    EXPECT_EQ(answer.find("errorCode"), std::string::npos) << answer;
    documents.push_back(document_of(run_json(R"({"type":"openShift","operator":{"name":"Иванова"}})")));
    for (int i = 0; i < receipts; ++i) {
      const std::string sum = std::to_string(40 + i);
      documents.push_back(document_of(run_json(
          R"({"type":"sell","items":[{"type":"position","name":"Хлеб","price":)" + sum + R"(,"quantity":1,"amount":)" +
          sum + R"(,"tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":)" + sum + "}]}")));
    }
    documents.push_back(document_of(run_json(R"({"type":"closeShift","operator":{"name":"Иванова"}})")));
    return documents;
  }

  int write_setting(int setting, const std::string& text) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_str(LIBKVIT_PARAM_SETTING_VALUE, text);
    return code(libkvit_write_device_setting(handle_));
  }
  int write_setting(int setting, int value) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_int(LIBKVIT_PARAM_SETTING_VALUE, value);
    return code(libkvit_write_device_setting(handle_));
  }
  std::uint32_t last_document() {
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
    EXPECT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
    return static_cast<std::uint32_t>(libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENT_NUMBER));
  }
  std::string run_json(const std::string& task) {
    const int result = process_json(task);
    EXPECT_EQ(result, 0) << task << ": " << why();
    return get_str(LIBKVIT_PARAM_JSON_DATA);
  }
  static std::uint32_t document_of(const std::string& answer) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(answer, found, std::regex(R"("fiscalDocumentNumber":(\d+))"))) << answer;
    return found.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(found[1]));
  }

  // The FN's backlog as the driver reads it, by the way of the case; waits until it is 0.
  int backlog_once_sent() {
    int backlog = -1;
    const auto until = std::chrono::steady_clock::now() + 30s;
    do {
      if (GetParam().by == way::calls) {
        set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_OFD_EXCHANGE_STATUS);
        EXPECT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
        backlog = libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENTS_COUNT);
      } else {
        const std::string status = run_json(R"({"type":"ofdExchangeStatus"})");
        std::smatch found;
        EXPECT_TRUE(std::regex_search(status, found, std::regex(R"("notSentCount":(\d+))"))) << status;
        backlog = found.empty() ? -1 : std::stoi(found[1]);
      }
      if (backlog == 0) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return backlog;
  }

  ts::test::temp_dir transcripts_;
  std::unique_ptr<fake_server> ofd_;
};

TEST_P(ofd_day, every_document_of_the_day_reaches_the_ofd_once_and_the_backlog_falls_to_0) {
  const std::set<std::uint32_t> sent_before = [&] {
    std::set<std::uint32_t> numbers;
    for (const auto& [number, count] : device().exchange.tickets) numbers.insert(number);
    return numbers;
  }();
  const std::vector<std::uint32_t> day = GetParam().by == way::calls ? day_by_calls() : day_by_json();
  ASSERT_EQ(day.size(), 2u + receipts);
  EXPECT_EQ(std::set<std::uint32_t>(day.begin(), day.end()).size(), day.size()) << "a document number each";

  EXPECT_EQ(backlog_once_sent(), 0);

  // The FN: every document it holds has had the OFD's ticket, once; none of those before the day
  // was sent again.
  const ts::kkt_emulator::device_state state = device();
  std::vector<std::uint32_t> expected;
  for (const auto& d : state.fn.documents())
    if (sent_before.count(d.number) == 0) expected.push_back(d.number);
  for (std::uint32_t number : day) EXPECT_NE(std::find(expected.begin(), expected.end(), number), expected.end());
  for (std::uint32_t number : expected) {
    const auto ticket = state.exchange.tickets.find(number);
    EXPECT_EQ(ticket == state.exchange.tickets.end() ? 0 : ticket->second, 1) << "tickets of document " << number;
  }
  EXPECT_TRUE(state.exchange.stray_records.empty());

  // The OFD: each document taken once, in the FN's order, each in a connection of its own.
  const auto taken = ofd_->documents();
  std::vector<std::uint32_t> numbers;
  for (const auto& t : taken) {
    EXPECT_FALSE(t.repeat) << "document " << t.number << " sent twice";
    numbers.push_back(t.number);
  }
  EXPECT_EQ(numbers, expected);
  const auto transcripts = ofd_->transcripts();
  std::map<std::uint32_t, int> complete;  // by document: the connections that brought it whole
  int dropped = 0;
  for (std::size_t i = 0; i < transcripts.size(); ++i) {
    const auto& t = transcripts[i];
    bytes body;
    const auto check =
        ts::fake_servers::check_container(t.received, ts::fake_servers::container_kind::ofd, "9999078900012345", &body);
    if (check == ts::fake_servers::container_check::complete) {
      const auto document = ts::fake_servers::read_document_message(body);
      ASSERT_TRUE(document.has_value()) << "connection " << t.id;
      ++complete[document->number];
      continue;
    }
    // The connection dropped mid-way held the start of a container, which the next one brought
    // whole: no other connection ends short.
    EXPECT_EQ(t.ended.rfind("closed by the server: drop_mid_container", 0), 0u) << t.ended;
    EXPECT_EQ(t.id, dropped_connection);
    ASSERT_LT(i + 1, transcripts.size());
    const bytes& whole = transcripts[i + 1].received;
    EXPECT_EQ(t.received, bytes(whole.begin(), whole.begin() + static_cast<long>(t.received.size())));
    ++dropped;
  }
  EXPECT_EQ(dropped, GetParam().fault == server_fault::drop_mid_container ? 1 : 0);
  for (std::uint32_t number : expected) EXPECT_EQ(complete[number], 1) << "document " << number;
  EXPECT_EQ(transcripts.size(), expected.size() + static_cast<std::size_t>(dropped));

  // The register heard of the drop as a failed exchange, and tried that document again.
  int failed = 0;
  for (const auto& outcome : state.exchange.outcomes) failed += outcome.result == "failed";
  EXPECT_EQ(failed, dropped);
}

INSTANTIATE_TEST_SUITE_P(ways, ofd_day,
                         ::testing::Values(day_case{"calls", way::calls, server_fault::none},
                                           day_case{"calls_dropped_once", way::calls, server_fault::drop_mid_container},
                                           day_case{"json", way::json, server_fault::none},
                                           day_case{"json_dropped_once", way::json, server_fault::drop_mid_container}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
