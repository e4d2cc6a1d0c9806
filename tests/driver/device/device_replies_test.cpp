// What the reply handler and the error handler of every device request store and log: one row
// per request, each run with a code, with 0 and with no answer at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "libkvit.h"
#include "tessel_driver.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::device;
using ts::driver::script_result;
namespace error = ts::driver::error;

// An engine whose every run succeeds with a small result.
class succeeding_engine final : public ts::driver::engine_base {
 public:
  // This text comes back in the set_json_data row, whose log line ends with the json the engine
  // returned.
  script_result process_json(const std::string&, const std::string&) override { return script_result("{\"ok\":1}"); }
  script_result validate_json(const std::string&, const std::string&) override { return script_result(""); }
  script_result exec_driver_script(const std::string&, const std::string&) override { return script_result("42"); }
};

constexpr int debug = -1, info = 0;

// What one request is expected to store and log. act is the device call and answered the request
// type whose reply is being tested. Both are needed because one call can send several requests:
// open() serves the rows for OPEN_CONNECTION, OCCUPY_DEVICE and OPEN_DEVICE, and only answered
// tells them apart.
struct reply_row {
  const char* request;
  command_type answered;
  std::function<void(device&)> act;
  bool needs_open;
  bool needs_service_mode;
  int level;                // of the reply line
  std::string line_for_17;  // empty: the request writes no reply line
  std::string line_for_0;   // empty: no reply line for code 0
  std::string error_line;   // the head of the error line; %2 follows
  bool stores = true;       // the reply's code becomes the device's error
  int unanswered = 6;       // the device's error when no answer comes
};

// The code followed by its description, as the log lines carry it. It is also searched for on its
// own, to count how often a code was logged.
const std::string R17 = "17 [Неверное количество]";
const std::string R0 = "0 [Ошибок нет]";
const std::string P = "[1][device] ";

class device_replies : public ts::test::device_fixture {
 protected:
  // Gives each run a new device with the succeeding engine and brings it into the state the row
  // asks for, opened first and then in service mode. The requests and log lines of that
  // preparation are dropped at the end, since the checks count lines over the whole log.
  device& prepared(const reply_row& row) {
    device& d = make_device(
        [](ts::driver::device_base&, ts::logger::logger_base&) { return std::make_unique<succeeding_engine>(); });
    if (row.needs_open) {
      EXPECT_EQ(d.open(), 0);
    }
    if (row.needs_service_mode) {
      EXPECT_EQ(d.set_service_mode(true), 0);
    }
    reg->forget();
    log.clear();
    return d;
  }
  // The content is far below the piece length, so an upload in pieces makes exactly one, which the
  // log shows as (1/1).
  std::string file() {
    const auto path = folder.path() / "upload.bin";
    std::ofstream(path) << "payload";
    return path.string();
  }
};

TEST_F(device_replies, every_request_stores_and_logs_as_its_row_says) {
  const std::string upload = file();
  const QString download = QString::fromStdString((folder.path() / "download.bin").string());
  // Log texts are matched to the letter, and the reply line and the error line of one request may
  // name it differently: set_param_str logs its result under that name but its error as
  // set_param_string. A row has to repeat both as the driver writes them. The occupy row is the
  // only one that expects code 2 when no answer comes, and get_script_data the only one whose
  // reply code is not stored.
  const std::vector<reply_row> rows = {
      {"req_open_connection", command_type::OPEN_CONNECTION, [](device& d) { d.open(); }, false, false, info,
       P + "req_open_connection: result: " + R17, "", P + "req_open_connection: error "},
      {"req_close_connection", command_type::CLOSE_CONNECTION, [](device& d) { d.close(); }, true, false, info,
       P + "req_close_connection: result: " + R17, "", P + "req_close_connection: error "},
      {"req_occupy_device", command_type::OCCUPY_DEVICE, [](device& d) { d.open(); }, false, false, debug,
       P + "req_occupy_device: result " + R17, "", P + "req_occupy_device: error ", true, 2},
      {"req_unoccupy_device", command_type::UNOCCUPY_DEVICE, [](device& d) { d.close(); }, true, false, debug,
       P + "req_unoccupy_device: result " + R17, "", P + "req_unoccupy_device: error "},
      {"req_set_service_mode", command_type::SET_SERVICE_MODE, [](device& d) { d.set_service_mode(true); }, true, false,
       debug, P + "req_set_service_mode: result " + R17, "", P + "req_set_service_mode: error "},
      {"req_all_devices", command_type::GET_ALL_DEVICE, [](device& d) { d.get_device_list(); }, true, true, debug,
       P + "req_all_devices: result " + R17, "", P + "req_all_devices: error "},
      {"set_param_int", command_type::SET_PARAM_INT, [](device& d) { d.set_param_int(1, 2); }, false, false, debug,
       P + "set_param_int: result " + R17, "", P + "set_param_int: error "},
      {"set_param_double", command_type::SET_PARAM_DOUBLE, [](device& d) { d.set_param_double(1, 2); }, false, false,
       debug, P + "set_param_double: result " + R17, "", P + "set_param_double: error "},
      {"set_param_bool", command_type::SET_PARAM_BOOL, [](device& d) { d.set_param_bool(1, true); }, false, false,
       debug, P + "set_param_bool: result " + R17, "", P + "set_param_bool: error "},
      {"set_param_str", command_type::SET_PARAM_STRING, [](device& d) { d.set_param_str(1, "x"); }, false, false, debug,
       P + "set_param_str: result " + R17, "", P + "set_param_string: error "},
      {"set_param_bytearray", command_type::SET_PARAM_BYTEARRAY, [](device& d) { d.set_param_bytearray(1, {1}); },
       false, false, debug, P + "set_param_bytaarray: result " + R17, "", P + "set_param_bytearray: error "},
      {"set_param_datetime", command_type::SET_PARAM_DATETIME, [](device& d) { d.set_param_datetime(1, 2); }, false,
       false, debug, P + "set_param_datetime: result " + R17, "", P + "set_param_datetime: error "},
      {"get_param_int", command_type::GET_PARAM_INT, [](device& d) { d.get_param_int(1); }, false, false, debug,
       P + "get_param_int: result " + R17, "", P + "get_param_int: error "},
      {"get_param_double", command_type::GET_PARAM_DOUBLE, [](device& d) { d.get_param_double(1); }, false, false,
       debug, P + "get_param_double: result " + R17, "", P + "get_param_double: error "},
      {"get_param_bool", command_type::GET_PARAM_BOOL, [](device& d) { d.get_param_bool(1); }, false, false, debug,
       P + "get_param_bool: result " + R17, "", P + "get_param_bool: error "},
      {"get_param_str", command_type::GET_PARAM_STRING, [](device& d) { d.get_param_str(1); }, false, false, debug,
       P + "get_param_str: result " + R17, "", P + "get_param_string: error "},
      {"get_param_bytearray", command_type::GET_PARAM_BYTEARRAY, [](device& d) { d.get_param_bytearray(1); }, false,
       false, debug, P + "get_param_bytearrey: result " + R17, "", P + "get_param_bytearray: error "},
      {"get_param_datetime", command_type::GET_PARAM_DATETIME, [](device& d) { d.get_param_datetime(1); }, false, false,
       debug, P + "get_param_datetime: result " + R17, "", P + "get_param_datetime: error "},
      {"req_open_device", command_type::OPEN_DEVICE, [](device& d) { d.open(); }, false, false, debug,
       P + "req_open_device: result " + R17, "", P + "req_open_device: error "},
      {"req_close_device", command_type::CLOSE_DEVICE, [](device& d) { d.close(); }, true, false, debug,
       P + "req_close_device: result " + R17, "", P + "req_close_device: error "},
      {"send_command", command_type::BEEP, [](device& d) { d.beep(); }, false, false, info, P + "result: " + R17,
       P + "result: " + R0, P + "req_device_cmd: error "},
      {"req_upload_file, whole file", command_type::UPLOAD_FILE,
       [&](device& d) { d.upload_file(2, QString::fromStdString(upload)); }, false, false, info,
       P + "req_upload_file: " + R17, P + "req_upload_file: " + R0, P + "req_upload_file: error "},
      {"req_upload_file, one chunk", command_type::UPLOAD_FILE,
       [&](device& d) { d.upload_file(0, QString::fromStdString(upload)); }, false, false, info,
       P + "result (1/1): " + R17, P + "result (1/1): " + R0, P + "req_upload_file: error "},
      {"req_download_file", command_type::DOWNLOAD_FILE, [&](device& d) { d.download_file(download); }, false, false,
       info, P + "result by offset 0: " + R17, P + "result: " + R0, P + "req_download_file: error "},
      {"get_json_data", command_type::GET_JSON_DATA, [](device& d) { d.validate_json(); }, false, false, info,
       P + "result: " + R17 + " json: ", P + "result: " + R0 + " json: ", P + "get_json_data: error "},
      {"set_json_data", command_type::SET_JSON_DATA, [](device& d) { d.process_json(); }, false, false, info,
       P + "result: " + R17 + " json: {\"ok\":1}", P + "result: " + R0 + " json: {\"ok\":1}",
       P + "set_json_data: error "},
      {"get_script_data", command_type::GET_SCRIPT_DATA, [](device& d) { d.exec_driver_script(); }, false, false, info,
       "", "", P + "get_script_data: error ", false},
      {"set_script_data", command_type::SET_SCRIPT_DATA, [](device& d) { d.exec_driver_script(); }, false, false, info,
       "", "", P + "set_script_data: error "},
  };
  // Keeps a row that was lost in an edit from passing unnoticed, as the loop would simply run
  // fewer cases.
  ASSERT_EQ(rows.size(), 28u);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.request);
    {
      SCOPED_TRACE("code 17");
      device& d = prepared(row);
      // Only the request named by the row gets code 17; others sent by the same call find nothing
      // queued and succeed, so the call gets as far as the request being tested.
      reg->queue(row.answered, ts::test::reply(error::invalid_quantity));
      row.act(d);
      if (!row.line_for_17.empty()) {
        EXPECT_TRUE(log.has(row.level, row.line_for_17)) << log.all();
      }
      // With stores set to false nothing is claimed about the device's error after the reply; such
      // a row checks only the log in this run.
      if (row.stores) {
        EXPECT_EQ(d.error_code(), 17);
      }
      // Counts over all levels, so a code that was logged twice, or once more at another level,
      // fails. The two script rows write no reply line and expect none.
      EXPECT_EQ(log.count(R17), row.line_for_17.empty() ? 0u : 1u) << log.all();
    }
    {
      SCOPED_TRACE("code 0");
      device& d = prepared(row);
      // Nothing is queued here, so the register answers with its default, a success.
      row.act(d);
      if (!row.line_for_0.empty()) {
        EXPECT_TRUE(log.has(info, row.line_for_0)) << log.all();
      } else if (!row.line_for_17.empty()) {
        // A row without a line for code 0 must not write its reply line at all, whatever code it
        // might show. Cutting the code text off the expected line leaves its head, for example
        // "[1][device] set_param_int: result ". This works because the code stands at the very end
        // of the line in each row that gets here; the json rows, where more text follows, have a
        // line for code 0 and take the other branch.
        EXPECT_EQ(log.count(row.line_for_17.substr(0, row.line_for_17.size() - R17.size())), 0u) << log.all();
      }
    }
    {
      SCOPED_TRACE("no answer");
      device& d = prepared(row);
      reg->queue(row.answered, ts::test::no_reply());
      row.act(d);
      std::size_t error_lines = 0;
      for (const auto& l : log.lines())
        if (l.text.rfind(row.error_line, 0) == 0 && l.text.size() > row.error_line.size()) {
          ++error_lines;
          // The error line is at info level for each row, also for those whose reply line is only
          // at debug level.
          EXPECT_EQ(l.level, info);
        }
      // Exactly one: a missing answer has to be logged, but not a second time by the calling
      // method or by the requests that follow it.
      EXPECT_EQ(error_lines, 1u) << log.all();
      // Checked for each row, also for get_script_data: its reply code is not stored, but a
      // missing answer still sets the device's error.
      EXPECT_EQ(d.error_code(), row.unanswered);
    }
  }
}

TEST_F(device_replies, a_reply_that_does_not_store_keeps_the_earlier_error_and_the_flags) {
  // The undo of a refused occupy closes the connection without storing its code.
  device& d = make_device();
  // The connection opens with the default success, the occupy request is refused with 55, and the
  // close that undoes the connection is answered with 17. The two codes differ so that the final
  // error shows which of them was kept.
  reg->queue(command_type::OCCUPY_DEVICE, ts::test::reply(error::value(55)));
  reg->queue(command_type::CLOSE_CONNECTION, ts::test::reply(error::invalid_quantity));
  EXPECT_EQ(d.open(), -1);
  EXPECT_EQ(d.error_code(), 55);
  EXPECT_TRUE(log.has(info, P + "req_close_connection: result: " + R17)) << "still logged";
  // The undo was itself refused, so the flag follows the connection, which is still there, and not
  // the failed open().
  EXPECT_TRUE(d.is_opened()) << "a connection that did not close stays open";
  EXPECT_FALSE(d.is_occupied()) << "a refused occupy leaves the register unoccupied";
}

TEST_F(device_replies, code_241_to_the_service_mode_request_closes_the_device_and_keeps_the_mode) {
  device& d = make_device();
  ASSERT_EQ(d.open(), 0);
  // The open above has already succeeded, so this answer meets a device that is opened and
  // occupied. Code 241 then has to change the opened flag and leave the other one alone.
  reg->queue(command_type::SET_SERVICE_MODE, ts::test::reply(error::connection_lost));
  EXPECT_EQ(d.set_service_mode(true), -1);
  EXPECT_EQ(d.error_code(), 241);
  EXPECT_TRUE(d.is_occupied()) << "the occupation is the main client's to end";
  // The change was not granted, so the mode keeps the value it had before the call, which is
  // false.
  EXPECT_FALSE(d.service_mode());
  EXPECT_FALSE(d.is_opened());
}

}  // namespace
