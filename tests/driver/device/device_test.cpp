// The device object: its command path, opening and closing, service mode, the connection
// flags, the error state, parameters and settings, against a scripted register.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "libkvit.h"
#include "tessel.pb.h"
#include "tessel_driver.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::device;
namespace error = ts::driver::error;
using ts::test::no_reply;
using ts::test::reply;

using device_test = ts::test::device_fixture;

// Checks the device object against a scripted register that records each request and answers with
// 0 unless a test queues something else. A queued reply is used up by one request of its command
// type, while one set with always() stays. Tests drive the device through its public calls, then
// compare the sent command types in order, the parsed payloads, the state flags, the error state
// and the log. Register, log, settings folder and time-outs belong to the fixture and are shared
// by the devices a test makes, so loops clear or rebuild them between rounds. The numbers below
// are the command types as reg->types() reports them.
constexpr int OPEN_CONNECTION = 0, CLOSE_CONNECTION = 1, OCCUPY = 2, UNOCCUPY = 3, SERVICE_MODE = 4, ALL_DEVICES = 5,
              OPEN_DEVICE = 19, CLOSE_DEVICE = 20;

TEST_F(device_test, a_new_device_has_no_error_and_is_closed) {
  device& d = make_device();
  EXPECT_EQ(d.uid(), "1");
  EXPECT_EQ(d.error_code(), 0);
  EXPECT_EQ(d.error_description().toStdString(), "Ошибок нет");
  EXPECT_FALSE(d.is_opened());
  EXPECT_FALSE(d.is_occupied());
  EXPECT_FALSE(d.service_mode());
  EXPECT_TRUE(reg->requests().empty()) << "creating a device sends nothing";
  // Even a query writes its answer to the log.
  EXPECT_TRUE(log.has(0, "[1][device] is_opened(): false"));
}

// Every command operation with its command type and the name it logs, typed from the table of
// command operations.
TEST_F(device_test, each_command_operation_sends_its_command_type_with_an_empty_payload) {
  struct row {
    const char* operation;
    int type;
    // Kept apart from the operation's name because three operations log a different spelling:
    // commit_settings, util_form_nomenclature and check_marking_code_validations_ready. Changing a
    // logged name means changing it here too.
    const char* logged;
    // Wraps the member call, so one loop can run operations that have nothing in common but their
    // signature.
    std::function<int(device&)> call;
  };
  // The types are written as numbers and not taken from command_type, so a renumbered command
  // fails its row instead of changing along with the expectation.
  const std::vector<row> rows = {
      {"sale_of_labeled_products", 91, "sale_of_labeled_products",
       [](device& d) { return d.sale_of_labeled_products(); }},
      {"beep", 21, "beep", [](device& d) { return d.beep(); }},
      {"query_data", 22, "query_data", [](device& d) { return d.query_data(); }},
      {"fn_query_data", 23, "fn_query_data", [](device& d) { return d.fn_query_data(); }},
      {"report", 24, "report", [](device& d) { return d.report(); }},
      {"cash_income", 25, "cash_income", [](device& d) { return d.cash_income(); }},
      {"cash_outcome", 26, "cash_outcome", [](device& d) { return d.cash_outcome(); }},
      {"open_shift", 27, "open_shift", [](device& d) { return d.open_shift(); }},
      {"check_document_closed", 28, "check_document_closed", [](device& d) { return d.check_document_closed(); }},
      {"operator_login", 29, "operator_login", [](device& d) { return d.operator_login(); }},
      {"print_cliche", 30, "print_cliche", [](device& d) { return d.print_cliche(); }},
      {"print_text", 31, "print_text", [](device& d) { return d.print_text(); }},
      {"line_feed", 35, "line_feed", [](device& d) { return d.line_feed(); }},
      {"device_reboot", 33, "device_reboot", [](device& d) { return d.device_reboot(); }},
      {"cut", 34, "cut", [](device& d) { return d.cut(); }},
      {"print_picture", 37, "print_picture", [](device& d) { return d.print_picture(); }},
      {"print_picture_by_number", 39, "print_picture_by_number", [](device& d) { return d.print_picture_by_number(); }},
      {"print_barcode", 36, "print_barcode", [](device& d) { return d.print_barcode(); }},
      {"open_drawer", 40, "open_drawer", [](device& d) { return d.open_drawer(); }},
      {"clear_pictures", 42, "clear_pictures", [](device& d) { return d.clear_pictures(); }},
      {"read_device_setting", 43, "read_device_setting", [](device& d) { return d.read_device_setting(); }},
      {"write_device_setting", 44, "write_device_setting", [](device& d) { return d.write_device_setting(); }},
      {"commit_settings", 45, "commit_setting", [](device& d) { return d.commit_settings(); }},
      {"run_command", 46, "run_command", [](device& d) { return d.run_command(); }},
      {"write_date_time", 47, "write_date_time", [](device& d) { return d.write_date_time(); }},
      {"init_settings", 48, "init_settings", [](device& d) { return d.init_settings(); }},
      {"reset_settings", 49, "reset_settings", [](device& d) { return d.reset_settings(); }},
      {"init_device", 50, "init_device", [](device& d) { return d.init_device(); }},
      {"util_form_tlv", 51, "util_form_tlv", [](device& d) { return d.util_form_tlv(); }},
      {"upload_picture_memory", 53, "upload_picture_memory", [](device& d) { return d.upload_picture_memory(); }},
      {"upload_pixel_buffer_memory", 54, "upload_pixel_buffer_memory",
       [](device& d) { return d.upload_pixel_buffer_memory(); }},
      {"download_picture", 55, "download_picture", [](device& d) { return d.download_picture(); }},
      {"download_pixel_buffer", 56, "download_pixel_buffer", [](device& d) { return d.download_pixel_buffer(); }},
      {"print_pixel_buffer", 38, "print_pixel_buffer", [](device& d) { return d.print_pixel_buffer(); }},
      {"util_tag_info", 52, "util_tag_info", [](device& d) { return d.util_tag_info(); }},
      {"open_receipt", 57, "open_receipt", [](device& d) { return d.open_receipt(); }},
      {"cancel_receipt", 58, "cancel_receipt", [](device& d) { return d.cancel_receipt(); }},
      {"registration", 59, "registration", [](device& d) { return d.registration(); }},
      {"receipt_tax", 60, "receipt_tax", [](device& d) { return d.receipt_tax(); }},
      {"payment", 61, "payment", [](device& d) { return d.payment(); }},
      {"close_receipt", 62, "close_receipt", [](device& d) { return d.close_receipt(); }},
      {"receipt_total", 63, "receipt_total", [](device& d) { return d.receipt_total(); }},
      {"util_mapping", 64, "util_mapping", [](device& d) { return d.util_mapping(); }},
      {"fn_operation", 65, "fn_operation", [](device& d) { return d.fn_operation(); }},
      {"util_form_nomenclature", 66, "util_form_nomeclature", [](device& d) { return d.util_form_nomenclature(); }},
      {"parse_marking_code", 67, "parse_marking_code", [](device& d) { return d.parse_marking_code(); }},
      {"begin_read_records", 68, "begin_read_records", [](device& d) { return d.begin_read_records(); }},
      {"read_next_record", 69, "read_next_record", [](device& d) { return d.read_next_record(); }},
      {"end_read_records", 70, "end_read_records", [](device& d) { return d.end_read_records(); }},
      {"read_model_flags", 71, "read_model_flags", [](device& d) { return d.read_model_flags(); }},
      {"init_mgm", 73, "init_mgm", [](device& d) { return d.init_mgm(); }},
      {"read_device_setting_raw", 76, "read_device_setting_raw", [](device& d) { return d.read_device_setting_raw(); }},
      {"write_device_setting_raw", 77, "write_device_setting_raw",
       [](device& d) { return d.write_device_setting_raw(); }},
      {"enable_ofd_channel", 78, "enable_ofd_channel", [](device& d) { return d.enable_ofd_channel(); }},
      {"disable_ofd_channel", 79, "disable_ofd_channel", [](device& d) { return d.disable_ofd_channel(); }},
      {"begin_marking_code_validation", 80, "begin_marking_code_validation",
       [](device& d) { return d.begin_marking_code_validation(); }},
      {"cancel_marking_code_validation", 81, "cancel_marking_code_validation",
       [](device& d) { return d.cancel_marking_code_validation(); }},
      {"get_marking_code_validation_status", 82, "get_marking_code_validation_status",
       [](device& d) { return d.get_marking_code_validation_status(); }},
      {"accept_marking_code", 83, "accept_marking_code", [](device& d) { return d.accept_marking_code(); }},
      {"decline_marking_code", 84, "decline_marking_code", [](device& d) { return d.decline_marking_code(); }},
      {"clear_marking_code_validation_result", 85, "clear_marking_code_validation_result",
       [](device& d) { return d.clear_marking_code_validation_result(); }},
      {"check_marking_code_validations_ready", 86, "check_marking_code_validation_ready",
       [](device& d) { return d.check_marking_code_validations_ready(); }},
      {"update_fnm_keys", 87, "update_fnm_keys", [](device& d) { return d.update_fnm_keys(); }},
      {"write_sales_notice", 92, "write_sales_notice", [](device& d) { return d.write_sales_notice(); }},
      {"ping_marking_server", 88, "ping_marking_server", [](device& d) { return d.ping_marking_server(); }},
      {"get_marking_server_status", 89, "get_marking_server_status",
       [](device& d) { return d.get_marking_server_status(); }},
      {"fn_write_attributes", 94, "fn_write_attributes", [](device& d) { return d.fn_write_attributes(); }},
      {"copy_log_file", 95, "copy_log_file", [](device& d) { return d.copy_log_file(); }},
  };
  // Catches a row lost or added by accident. A new command operation needs its row and a higher
  // count.
  ASSERT_EQ(rows.size(), 68u);
  device& d = make_device();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.operation);
    // One device serves the whole table. Without clearing, types() would hold the commands of
    // earlier rows and the log could match a line from one of them.
    reg->forget();
    log.clear();
    // Nothing is queued for the command, so the register's default answer 0 makes the operation
    // succeed.
    EXPECT_EQ(r.call(d), 0);
    ASSERT_EQ(reg->types(), std::vector<int>{r.type});
    EXPECT_TRUE(reg->requests().at(0).payload.empty());
    EXPECT_TRUE(log.has(0, std::string("[1][device] ") + r.logged + "()")) << log.all();
    EXPECT_TRUE(log.has(0, "[1][device] result: 0 [Ошибок нет]")) << log.all();
  }
}

TEST_F(device_test, a_command_keeps_the_registers_code_until_the_next_operation) {
  device& d = make_device();
  // Serves one request; the second beep() below therefore gets the default answer and shows that a
  // success clears the 68.
  reg->queue(command_type::BEEP, reply(error::value(68)));
  EXPECT_EQ(d.beep(), -1);
  EXPECT_EQ(d.error_code(), 68);
  EXPECT_EQ(d.error_description().toStdString(), "Смена превысила 24 часа");
  EXPECT_TRUE(log.has(0, "[1][device] result: 68 [Смена превысила 24 часа]")) << log.all();
  EXPECT_EQ(d.beep(), 0);
  EXPECT_EQ(d.error_code(), 0);

  // A number that is no driver code reads as 11.
  reg->queue(command_type::BEEP, reply(error::value(9999)));
  // 9999 does not reach the caller: the device turns it into not_supported, with the description
  // that belongs to that code.
  EXPECT_EQ(d.beep(), -1);
  EXPECT_EQ(d.error_code(), 11);
  EXPECT_EQ(d.error_description(), error::description(error::not_supported));
}

// A command the command engine refuses tells why in its reply's text (the log copy's file, a
// registration's missing tag, a tag the command does not write); a failure without a text, as the
// register's own, keeps its code's.
TEST_F(device_test, a_failure_is_described_by_its_reason_until_the_next_operation) {
  device& d = make_device();
  // The payload of a failing reply is taken as its reason and replaces the standard description,
  // while the number still comes from the code.
  reg->queue(command_type::COPY_LOG_FILE, reply(error::file_not_found, "Файл логов не скопирован: /x/y.log - папка"));
  EXPECT_EQ(d.copy_log_file(), -1);
  EXPECT_EQ(d.error_code(), 155);
  EXPECT_EQ(d.error_description().toStdString(), "Файл логов не скопирован: /x/y.log - папка");
  // This reply has no text. The description has to come from code 68 and must not keep the reason
  // of the copy that failed before it.
  reg->queue(command_type::BEEP, reply(error::value(68)));
  EXPECT_EQ(d.beep(), -1);
  EXPECT_EQ(d.error_description().toStdString(), "Смена превысила 24 часа");
  reg->queue(command_type::CASH_INCOME,
             reply(error::fiscal_property_write,
                   "Ошибка программирования реквизита: тег 1021 не записывается командой cash_income"));
  EXPECT_EQ(d.cash_income(), -1);
  EXPECT_EQ(d.error_description().toStdString(),
            "Ошибка программирования реквизита: тег 1021 не записывается командой cash_income");
  reg->queue(command_type::FN_OPERATION, reply(error::no_required_param, "Не найден обязательный параметр: 1060"));
  EXPECT_EQ(d.fn_operation(), -1);
  EXPECT_EQ(d.error_code(), 8);
  EXPECT_EQ(d.error_description().toStdString(), "Не найден обязательный параметр: 1060");
  // Same command and same code as the first failure, now without a text: the description falls
  // back to the standard one, which proves that the earlier reason was not kept for the code.
  reg->queue(command_type::COPY_LOG_FILE, reply(error::file_not_found));
  EXPECT_EQ(d.copy_log_file(), -1);
  EXPECT_EQ(d.error_description(), error::description(error::file_not_found));
}

TEST_F(device_test, a_request_nobody_answers_fails_with_error_6_after_its_time_out) {
  device& d = make_device();
  // Set with always(), so the silence would hold for a repeated request as well, and no default
  // answer can end the wait early.
  reg->always(command_type::BEEP, no_reply());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(d.beep(), -1);
  const auto waited = std::chrono::steady_clock::now() - started;
  // The actor library's wait runs on the system clock, which the machine's time keeping may move
  // a little faster than the steady clock measured here (1 to 2 ms in 300 were seen).
  EXPECT_GE(waited, timeouts.device_command() * 97 / 100);
  // A wide upper bound, 6 s for a time-out of 300 ms, so a slow machine does not fail the test
  // while an endless wait still would.
  EXPECT_LT(waited, timeouts.device_command() * 20);
  EXPECT_EQ(d.error_code(), 6);
  EXPECT_EQ(d.error_description().toStdString(), "Внутренняя ошибка библиотеки");
  EXPECT_EQ(log.count("[1][device] req_device_cmd: error "), 1u) << log.all();
}

TEST_F(device_test, a_device_without_a_live_manager_fails_at_once_with_error_6) {
  // The exit message is delivered asynchronously, hence the pause after it: the manager has to be
  // gone before the next device sends its command.
  caf::anon_send_exit(manager, caf::exit_reason::user_shutdown);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  device& ended = make_device();
  EXPECT_EQ(ended.beep(), -1);
  EXPECT_EQ(ended.error_code(), 6);

  // A default-made actor handle refers to no actor. The device must cope with it from the start,
  // in a plain command as well as in open(), which leaves it closed.
  device empty("2", caf::actor(), system, log, timeouts, paths);
  EXPECT_EQ(empty.beep(), -1);
  EXPECT_EQ(empty.error_code(), 6);
  EXPECT_EQ(empty.open(), -1);
  EXPECT_FALSE(empty.is_opened());
}

TEST_F(device_test, operations_the_driver_does_not_carry_out_answer_11) {
  device& d = make_device();
  // Puts 68 into the error state first, so the 11 that follows is known to replace a register code
  // and not just fill an empty state.
  reg->queue(command_type::BEEP, reply(error::value(68)));
  d.beep();
  EXPECT_EQ(d.not_supported(), -1);
  EXPECT_EQ(d.error_code(), 11);
  EXPECT_EQ(d.error_description().toStdString(), "Не поддерживается в данной версии(драйвера или ККТ)");
  EXPECT_TRUE(log.has(0, "[1][device] result: -1"));
  EXPECT_EQ(d.upload_driver_script(), -1);
  EXPECT_EQ(d.error_code(), 11);
  EXPECT_EQ(d.exec_driver_script_by_id(), -1);
  EXPECT_EQ(d.error_code(), 11);
  EXPECT_TRUE(log.has(0, "[1][device] upload_driver_script()"));
  EXPECT_TRUE(log.has(0, "[1][device] exec_driver_script_by_id()"));
  // Also answered by the device itself, but with 13 in place of 11.
  EXPECT_EQ(d.invalid_param(), -1);
  EXPECT_EQ(d.error_code(), 13);
  // The one request is the beep() from the beginning; the refused operations are settled without
  // the register.
  EXPECT_TRUE(reg->types().size() == 1u) << "nothing more was sent";
}

// Opening ------------------------------------------------------------------------------------

struct open_case {
  const char* what;
  // Replies queued before open() runs. A command that is not listed gets the default answer 0.
  std::vector<std::pair<command_type, ts::test::answer>> answers;
  // The full sequence expected, undo steps included; order matters because the vectors are
  // compared element by element.
  std::vector<int> sent;
  int result;
  bool opened;
  bool occupied;
  // The code left after open(), which belongs to the step that failed first and not to the undo.
  int error;
};

TEST_F(device_test, open_connects_occupies_and_opens_and_undoes_what_a_failure_leaves) {
  // A failure undoes the steps that had succeeded, in reverse order. A refused OCCUPY is followed
  // by CLOSE_CONNECTION alone; a refused or unanswered OPEN_DEVICE by UNOCCUPY and then
  // CLOSE_CONNECTION. If the first step fails there is nothing to undo. When both undo steps fail
  // too, the two flags stay true, while the error is still the 116 of OPEN_DEVICE.
  const std::vector<open_case> cases = {
      {"all answer 0", {}, {OPEN_CONNECTION, OCCUPY, OPEN_DEVICE}, 0, true, true, 0},
      {"no connection",
       {{command_type::OPEN_CONNECTION, reply(error::port_not_available)}},
       {OPEN_CONNECTION},
       -1,
       false,
       false,
       4},
      {"occupy refused",
       {{command_type::OCCUPY_DEVICE, reply(error::value(55))}},
       {OPEN_CONNECTION, OCCUPY, CLOSE_CONNECTION},
       -1,
       false,
       false,
       55},
      {"open refused",
       {{command_type::OPEN_DEVICE, reply(error::value(116))}},
       {OPEN_CONNECTION, OCCUPY, OPEN_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       -1,
       false,
       false,
       116},
      {"open refused, undo fails too",
       {{command_type::OPEN_DEVICE, reply(error::value(116))},
        {command_type::UNOCCUPY_DEVICE, reply(error::value(15))},
        {command_type::CLOSE_CONNECTION, no_reply()}},
       {OPEN_CONNECTION, OCCUPY, OPEN_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       -1,
       true,
       true,
       116},
      {"open unanswered",
       {{command_type::OPEN_DEVICE, no_reply()}},
       {OPEN_CONNECTION, OCCUPY, OPEN_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       -1,
       false,
       false,
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts the case with a new register, so neither requests nor unused replies of the previous
    // case reach this one.
    fresh_register();
    for (const auto& [type, a] : c.answers) reg->queue(type, a);
    device& d = make_device();
    EXPECT_EQ(d.open(), c.result);
    // Compared with the exact list, so an undo step too many is noticed as well as a missing one.
    EXPECT_EQ(reg->types(), c.sent);
    EXPECT_EQ(d.is_opened(), c.opened);
    EXPECT_EQ(d.is_occupied(), c.occupied);
    d.reset_error();
  }
  // The error of the step that failed stays, whatever the undo steps meet.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_register();
    for (const auto& [type, a] : c.answers) reg->queue(type, a);
    device& d = make_device();
    d.open();
    // Read directly after open(), with no other call on the device in between, so it is the state
    // open() itself leaves.
    EXPECT_EQ(d.error_code(), c.error);
  }
}

TEST_F(device_test, open_sends_the_connection_of_the_settings_and_the_ofd_channel_with_the_password) {
  device& d = make_device();
  ASSERT_EQ(d.open(), 0);
  // Three requests in the order of opening: the connection, the occupation, then the device
  // itself. The indexes below rely on that order.
  const auto sent = reg->requests();
  ASSERT_EQ(sent.size(), 3u);
  ts::protobuf::device_interface interface;
  ASSERT_TRUE(interface.ParseFromString(sent[0].payload));
  EXPECT_EQ(interface.type(), ts::protobuf::TCP);
  EXPECT_EQ(interface.data(), "127.0.0.1:5999");
  EXPECT_EQ(interface.dir(), ts::protobuf::DIR_IN);
  EXPECT_EQ(interface.module(), ts::protobuf::MAIN);
  EXPECT_TRUE(sent[1].payload.empty());
  ts::protobuf::driver::param_ofd_channel channel;
  ASSERT_TRUE(channel.ParseFromString(sent[2].payload));
  EXPECT_EQ(channel.channel(), 1);
  // The password travels inside the payload of OPEN_DEVICE, so the log must not show that payload
  // as it is.
  EXPECT_EQ(channel.password(), "pass-secret");
  EXPECT_EQ(log.count("pass-secret"), 0u) << "the password is never logged";
  EXPECT_TRUE(log.has(0, "[1][device] open()"));
  EXPECT_TRUE(log.has(0, "[1][device] result: 0"));
}

TEST_F(device_test, settings_that_give_no_connection_fail_open_at_once_with_9) {
  device& d = make_device();
  // A closed device accepts these settings with 0, although they name no connection; the lack
  // shows when open() needs one. An open device refuses the same settings at once.
  ASSERT_EQ(d.set_settings(R"({"Model": 500, "Port": 1})"), 0);
  EXPECT_EQ(d.open(), -1);
  EXPECT_EQ(d.error_code(), 9);
  // The connection is worked out before anything is sent, so the register sees no half-made
  // opening and there is nothing to undo.
  EXPECT_TRUE(reg->requests().empty());
}

// Closing ------------------------------------------------------------------------------------

TEST_F(device_test, close_of_a_device_never_opened_sends_nothing) {
  device& d = make_device();
  // Succeeds without work, so a caller may close a device whether or not it was opened.
  EXPECT_EQ(d.close(), 0);
  EXPECT_TRUE(reg->requests().empty());
  EXPECT_TRUE(log.has(0, "[1][device] close()"));
}

TEST_F(device_test, close_runs_every_step_and_keeps_the_first_failure) {
  struct close_case {
    const char* what;
    // Whether the device enters service mode before the close under test.
    bool service_mode;
    std::vector<std::pair<command_type, ts::test::answer>> answers;
    std::vector<int> sent;
    int result;
    int error;
  };
  // The three closing steps are sent in the same order whatever the earlier ones answer. With
  // CLOSE_DEVICE and UNOCCUPY unanswered the result is 6, yet CLOSE_CONNECTION still goes out.
  // device_not_found from UNOCCUPY and CLOSE_CONNECTION counts as done, because what they should
  // end is already gone, so that close returns 0.
  const std::vector<close_case> cases = {
      {"plain", false, {}, {CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION}, 0, 0},
      {"service mode is left first", true, {}, {SERVICE_MODE, CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION}, 0, 0},
      {"close refused",
       false,
       {{command_type::CLOSE_DEVICE, reply(error::value(15))}},
       {CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       -1,
       15},
      {"register gone",
       false,
       {{command_type::CLOSE_DEVICE, no_reply()}, {command_type::UNOCCUPY_DEVICE, no_reply()}},
       {CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       -1,
       6},
      {"connection gone already",
       false,
       {{command_type::UNOCCUPY_DEVICE, reply(error::device_not_found)},
        {command_type::CLOSE_CONNECTION, reply(error::device_not_found)}},
       {CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The commands of the opening are not in the record any more: the comparison below holds just
    // the closing steps.
    device& d = opened_device();
    if (c.service_mode) {
      ASSERT_EQ(d.set_service_mode(true), 0);
      // Drops the SERVICE_MODE command that entered the mode, so the one expected first in the
      // list is the one that leaves it.
      reg->forget();
    }
    // Queued after the opening, so the replies meet the commands of close().
    for (const auto& [type, a] : c.answers) reg->queue(type, a);
    EXPECT_EQ(d.close(), c.result);
    EXPECT_EQ(reg->types(), c.sent);
    EXPECT_EQ(d.error_code(), c.error);
    // The flags fall even when a step failed. A device that could not be closed properly still
    // counts as closed and can be opened anew.
    EXPECT_FALSE(d.is_opened());
    EXPECT_FALSE(d.is_occupied());
    EXPECT_FALSE(d.service_mode());
  }
}

TEST_F(device_test, service_mode_needs_an_open_device_and_a_change) {
  device& d = make_device();
  // Refused by the device itself with error 1, the same code that a change to the mode already set
  // gets below.
  EXPECT_EQ(d.set_service_mode(true), -1);
  EXPECT_EQ(d.error_code(), 1);
  EXPECT_EQ(d.get_device_list(), QString());
  EXPECT_TRUE(reg->requests().empty());

  // From here the test works with the device that opened_device() leaves in dev; the reference d
  // is not used again.
  opened_device();
  device& o = *dev;
  // Waits in the queue through the next call, which must not send the request. The list is then
  // delivered by the later call made in service mode.
  reg->queue(command_type::GET_ALL_DEVICE, reply(error::ok, "список"));
  EXPECT_EQ(o.get_device_list(), QString()) << "not in service mode: nothing asked";
  ASSERT_EQ(o.set_service_mode(true), 0);
  EXPECT_TRUE(o.service_mode());
  // The mode is already on, so no second SERVICE_MODE goes out, as the list of types below
  // confirms.
  EXPECT_EQ(o.set_service_mode(true), -1);
  EXPECT_EQ(o.error_code(), 1);
  EXPECT_EQ(o.get_device_list().toStdString(), "список");
  ASSERT_EQ(reg->types(), (std::vector<int>{SERVICE_MODE, ALL_DEVICES}));
  ts::protobuf::uint32_value flag;
  ASSERT_TRUE(flag.ParseFromString(reg->requests()[0].payload));
  // Switching on is sent as the number 1 in an unsigned message.
  EXPECT_EQ(flag.value(), 1u);

  // The flag follows the register's consent and not the request, so this refused switch-off leaves
  // the mode on.
  reg->queue(command_type::SET_SERVICE_MODE, reply(error::value(15)));
  EXPECT_EQ(o.set_service_mode(false), -1);
  EXPECT_TRUE(o.service_mode()) << "a refused change changes nothing";
  EXPECT_EQ(o.error_code(), 15);
}

TEST_F(device_test, a_lost_register_closes_the_device_and_close_then_lets_go_of_occupation_and_link) {
  device& d = opened_device();
  ASSERT_EQ(d.set_service_mode(true), 0);
  // Unlike an ordinary refusal, connection_lost also changes the device's state: it ends the
  // opened flag, but neither the occupation nor service mode.
  reg->queue(command_type::PRINT_TEXT, reply(error::connection_lost));
  EXPECT_EQ(d.print_text(), -1);
  EXPECT_EQ(d.error_code(), 241);
  EXPECT_FALSE(d.is_opened());
  EXPECT_TRUE(d.is_occupied()) << "a silent register does not end the occupation";
  EXPECT_TRUE(d.service_mode());
  reg->forget();
  // Although the device no longer counts as opened, close() has work left: leave service mode,
  // unoccupy and close the connection. Going by the opened flag alone would leave the occupation
  // behind.
  EXPECT_EQ(d.close(), 0);
  EXPECT_EQ(reg->types(), (std::vector<int>{SERVICE_MODE, 3, 1})) << "no CLOSE_DEVICE to a register that is gone";
  EXPECT_FALSE(d.is_occupied());
}

TEST_F(device_test, reopening_after_a_lost_register_first_ends_the_old_occupation) {
  device& d = opened_device();
  reg->queue(command_type::PRINT_TEXT, reply(error::connection_lost));
  EXPECT_EQ(d.print_text(), -1);
  reg->forget();
  EXPECT_EQ(d.open(), 0);
  const std::vector<int> types = reg->types();
  // Makes sure the range of four elements below exists. The remaining commands of the opening are
  // not pinned here; is_opened() at the end covers their outcome.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 4), (std::vector<int>{3, 1, 0, 2}))
      << "unoccupy and close the old link, then open and occupy anew";
  EXPECT_TRUE(d.is_opened());
}

// Parameters ---------------------------------------------------------------------------------

TEST_F(device_test, parameters_travel_as_their_messages_and_texts_as_utf8) {
  // The device stays closed: setting a parameter sends its command without needing open().
  device& d = make_device();
  d.set_param_str(LIBKVIT_PARAM_TEXT, QStringLiteral("Привет, касса"));
  d.set_param_int(LIBKVIT_PARAM_COUNT, -1);
  // Holds a zero byte and 0xFF on purpose, two values that handling the bytes as text could cut
  // short or alter.
  d.set_param_bytearray(LIBKVIT_PARAM_BARCODE, {0x00, 0xFF, 0x10});
  d.set_param_datetime(LIBKVIT_PARAM_DATE_TIME, 1700000000);
  d.set_param_double(LIBKVIT_PARAM_SUM, 12.5);
  d.set_param_bool(LIBKVIT_PARAM_FISCAL, true);
  const auto sent = reg->requests();
  // In the order of the calls: string, int, byte array, date and time, double, bool.
  ASSERT_EQ(reg->types(), (std::vector<int>{10, 7, 11, 12, 8, 9}));
  ts::protobuf::driver::param_string_value text;
  ASSERT_TRUE(text.ParseFromString(sent[0].payload));
  // The parameter's number travels inside the message next to the value, because the command type
  // tells just the kind of value.
  EXPECT_EQ(text.id(), LIBKVIT_PARAM_TEXT);
  EXPECT_EQ(text.value(), "Привет, касса");
  ts::protobuf::driver::param_int_value number;
  ASSERT_TRUE(number.ParseFromString(sent[1].payload));
  // The field is unsigned, so -1 arrives as its 32-bit pattern with all bits set.
  EXPECT_EQ(number.value(), 0xFFFFFFFFu);
  ts::protobuf::driver::param_bytearray_value bytes;
  ASSERT_TRUE(bytes.ParseFromString(sent[2].payload));
  // The length is given because the first byte is zero; without it the literal would make an empty
  // string.
  EXPECT_EQ(bytes.value(), std::string("\x00\xFF\x10", 3));
  ts::protobuf::driver::param_datetime_value when;
  ASSERT_TRUE(when.ParseFromString(sent[3].payload));
  EXPECT_EQ(when.value(), 1700000000);
  ts::protobuf::driver::param_double_value sum;
  ASSERT_TRUE(sum.ParseFromString(sent[4].payload));
  // An exact comparison is possible since 12.5 has an exact binary form; the same holds for the
  // 0.25 used with the getter.
  EXPECT_EQ(sum.value(), 12.5);
  EXPECT_EQ(d.error_code(), 0);
}

TEST_F(device_test, a_getter_takes_the_replys_value_whatever_its_code) {
  device& d = make_device();
  ts::protobuf::driver::param_int_value number;
  number.set_id(LIBKVIT_PARAM_COUNT);
  number.set_value(42);
  // A failing code together with a value: the getter returns 42 and still records 5, so a caller
  // has to look at error_code() to tell whether the value can be relied on.
  reg->queue(command_type::GET_PARAM_INT, reply(error::value(5), number.SerializeAsString()));
  EXPECT_EQ(d.get_param_int(LIBKVIT_PARAM_COUNT), 42);
  EXPECT_EQ(d.error_code(), 5);
  // Same code without a payload: the value falls back to 0, not to the 42 of the call before.
  reg->queue(command_type::GET_PARAM_INT, reply(error::value(5)));
  EXPECT_EQ(d.get_param_int(LIBKVIT_PARAM_COUNT), 0);

  ts::protobuf::driver::param_string_value text;
  text.set_value("Итог");
  reg->queue(command_type::GET_PARAM_STRING, reply(error::ok, text.SerializeAsString()));
  EXPECT_EQ(d.get_param_str(LIBKVIT_PARAM_TEXT).toStdString(), "Итог");
  ts::protobuf::driver::param_bytearray_value bytes;
  // The zero in the middle shows that the bytes are taken by length and do not end there.
  bytes.set_value(std::string("\x01\x00\x02", 3));
  reg->queue(command_type::GET_PARAM_BYTEARRAY, reply(error::ok, bytes.SerializeAsString()));
  EXPECT_EQ(d.get_param_bytearray(1), (std::vector<std::uint8_t>{1, 0, 2}));
  ts::protobuf::driver::param_datetime_value when;
  // A negative time has to come back with its sign.
  when.set_value(-5);
  reg->queue(command_type::GET_PARAM_DATETIME, reply(error::ok, when.SerializeAsString()));
  EXPECT_EQ(d.get_param_datetime(1), -5);
  ts::protobuf::driver::param_double_value sum;
  sum.set_value(0.25);
  reg->queue(command_type::GET_PARAM_DOUBLE, reply(error::ok, sum.SerializeAsString()));
  EXPECT_EQ(d.get_param_double(1), 0.25);
  ts::protobuf::driver::param_bool_value flag;
  flag.set_value(true);
  reg->queue(command_type::GET_PARAM_BOOL, reply(error::ok, flag.SerializeAsString()));
  EXPECT_TRUE(d.get_param_bool(1));
  reg->queue(command_type::GET_PARAM_BOOL, reply(error::ok, "\xff\xff garbage"));
  EXPECT_FALSE(d.get_param_bool(1)) << "a text that does not parse gives the default";

  reg->always(command_type::GET_PARAM_STRING, no_reply());
  reg->queue(command_type::GET_PARAM_STRING, no_reply());
  // No reply gives the default value too; what sets it apart from a real empty text is the error
  // 6.
  EXPECT_EQ(d.get_param_str(1), QString());
  EXPECT_EQ(d.error_code(), 6);
}

// Settings -----------------------------------------------------------------------------------

TEST_F(device_test, settings_come_from_the_settings_file_and_a_bad_file_leaves_the_defaults) {
  device& d = make_device();
  // Nobody called set_settings(): the values were read from settings.json while the device was
  // made.
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPAddress")).toStdString(), "127.0.0.1");
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPPort")).toStdString(), "5999");

  // Replaces the file under a device that has already read it, so the next device, made below, is
  // the first to meet the broken text.
  std::ofstream(folder.path() / "settings.json") << "{ not json";
  device defaults("2", manager, system, log, timeouts, paths);
  EXPECT_EQ(defaults.get_single_setting(QStringLiteral("IPPort")).toStdString(), "5005");
  // A settings file that cannot be used is not an error of the device: it starts with the defaults
  // and a clean error state.
  EXPECT_EQ(defaults.error_code(), 0);
}

// A settings file that is no regular file, is too large, or that another user may change
// leaves the defaults at once, with a log line naming why; a FIFO nobody writes must not hold
// the create (nor, through it, every handle of the process).
TEST_F(device_test, settings_only_from_a_regular_bounded_file_the_user_alone_may_change) {
  namespace fs = std::filesystem;
  const fs::path file = folder.path() / "settings.json";
  // The usual settings followed by blanks up to exactly the limit. JSON ignores trailing blanks,
  // so this text and the one a byte longer differ in size and not in meaning, and the size alone
  // decides whether the file is taken.
  const std::string padded_to = [] {
    std::string text = ts::test::loopback_settings;
    return text + std::string(device::max_settings_file_size - text.size(), ' ');
  }();
  struct case_ {
    const char* what;
    // Puts the object of the case at the path of settings.json, and changes rights where the case
    // is about them.
    std::function<void()> plant;
    std::string port;  // "5999": the file is taken; "5005": the defaults stay
    std::string why;   // part of the log line; empty when the file is taken
  };
  // The port tells which settings won: 5999 from the file, 5005 from the defaults. The expected
  // texts stop after the first digit of the rights because the rest of a new file's mode depends
  // on the umask. With umask 022 the file has 644 and becomes 646 once others may write. The
  // folder case refuses a file that is fine by itself, since whoever can write to the folder can
  // replace the file in it.
  const std::vector<case_> cases = {
      {"a FIFO nobody writes", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "5005", "не обычный файл"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "5005", "не обычный файл"},
      {"a folder", [&] { fs::create_directory(file); }, "5005", "папка"},
      {"at the size limit", [&] { std::ofstream(file) << padded_to; }, "5999", ""},
      {"one byte past it", [&] { std::ofstream(file) << padded_to << ' '; }, "5005", "больше 1048576 байт"},
      {"writable by others",
       [&] {
         // The temporary stream is closed at the end of the statement, so the text is complete
         // before the rights change.
         std::ofstream(file) << ts::test::loopback_settings;
         fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
       },
       "5005", "доступен для записи группе или другим пользователям (права 6"},
      {"in a folder writable by the group",
       [&] {
         std::ofstream(file) << ts::test::loopback_settings;
         fs::permissions(folder.path(), fs::perms::group_write, fs::perm_options::add);
       },
       "5005", "доступен для записи группе или другим пользователям (права 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears whatever the last case planted, be it file, FIFO, link or folder. A link is removed
    // itself, not its target.
    fs::remove_all(file);
    // Takes back the group's write right that a case may have given the folder; otherwise the
    // following case would be refused for the wrong reason.
    fs::permissions(folder.path(), fs::perms::owner_all);
    c.plant();
    log.clear();
    // The device is made in a thread of its own, so a create that blocks on the file can be
    // noticed instead of hanging the test. The lambda refers to the fixture's objects, so the
    // thread has to end before the test goes on.
    auto made = std::async(std::launch::async,
                           [&] { return std::make_unique<device>("2", manager, system, log, timeouts, paths); });
    if (made.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the waiting create go, so the test ends.
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      // Opening the FIFO for writing releases a reader that waits in open(). The write end stays
      // open until the create has returned and is closed after that.
      made.wait();
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the create waited for the file";
      continue;
    }
    const auto d = made.get();
    EXPECT_EQ(d->get_single_setting(QStringLiteral("IPPort")).toStdString(), c.port);
    // Exactly one line for a refused file and none for one that is taken, so the limit case also
    // proves that nothing was logged by mistake.
    EXPECT_EQ(log.count("[2][device] settings.json is not read, the defaults stay: "), c.why.empty() ? 0u : 1u)
        << log.all();
    if (!c.why.empty()) {
      EXPECT_EQ(log.count(c.why), 1u) << log.all();
    }
  }
  // The last case left the folder writable by the group. With that undone, the owner of the file
  // is the one thing that can refuse it below.
  fs::permissions(folder.path(), fs::perms::owner_all);
  // Another user's file (as root, a file of "nobody") is not taken either.
  if (::geteuid() == 0) {
    fs::remove_all(file);
    std::ofstream(file) << ts::test::loopback_settings;
    // Giving a file away needs root, hence the check of the effective user; under other users this
    // part is skipped.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    log.clear();
    device foreign("3", manager, system, log, timeouts, paths);
    EXPECT_EQ(foreign.get_single_setting(QStringLiteral("IPPort")).toStdString(), "5005");
    EXPECT_EQ(log.count("принадлежит другому пользователю (uid 65534)"), 1u) << log.all();
  }
}

TEST_F(device_test, new_settings_reconnect_an_open_device) {
  device& d = opened_device();
  // The device is open, so new settings take effect at once: it closes with the three usual steps
  // and opens again.
  ASSERT_EQ(d.set_settings(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 6001})"), 0);
  EXPECT_EQ(reg->types(),
            (std::vector<int>{CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION, OPEN_CONNECTION, OCCUPY, OPEN_DEVICE}));
  ts::protobuf::device_interface interface;
  // Index 3 is OPEN_CONNECTION, the first command after the three closing ones; it must already
  // carry the new port 6001.
  ASSERT_TRUE(interface.ParseFromString(reg->requests()[3].payload));
  EXPECT_EQ(interface.data(), "127.0.0.1:6001");
  EXPECT_TRUE(d.is_opened());

  // Settings without a connection close the register and are refused with 9.
  reg->forget();
  // The closing comes first and the refusal after it, so the caller is left with a closed device
  // and not with one still running on the old connection.
  EXPECT_EQ(d.set_settings(R"({"Model": 500, "Port": 1})"), -1);
  EXPECT_EQ(reg->types(), (std::vector<int>{CLOSE_DEVICE, UNOCCUPY, CLOSE_CONNECTION}));
  EXPECT_EQ(d.error_code(), 9);
  EXPECT_FALSE(d.is_opened());
}

TEST_F(device_test, single_settings_apply_together_and_a_failed_collection_is_dropped) {
  device& d = make_device();
  // Collected but not applied yet; reading it back already gives the new value, while a name that
  // was not set still answers from the settings in force.
  d.set_single_setting(QStringLiteral("IPPort"), QStringLiteral("7000"));
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPPort")).toStdString(), "7000");
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPAddress")).toStdString(), "127.0.0.1");
  EXPECT_EQ(d.apply_single_settings(), 0);
  EXPECT_TRUE(log.has(0, "[1][device] result: 0 (Ошибок нет)"));
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPPort")).toStdString(), "7000");

  // Accepted here without complaint, as the value is checked when the collection is applied.
  d.set_single_setting(QStringLiteral("Port"), QStringLiteral("7"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(d.apply_single_settings(), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "settings has not supported Port\n");
  EXPECT_EQ(d.error_code(), 9);
  // The refused 7 is gone from the collection, so the reading falls back to the value in force.
  EXPECT_EQ(d.get_single_setting(QStringLiteral("Port")).toStdString(), "2");
  EXPECT_EQ(d.apply_single_settings(), 0) << "nothing is left pending";

  ::testing::internal::CaptureStdout();
  // Model is missing, so the text is refused as a whole. The port 7000 applied earlier survives,
  // as the check below shows.
  EXPECT_LT(d.set_settings(R"({"Port": 2})"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "settings has no Model\n") << "the reason, once";
  EXPECT_EQ(d.error_code(), 9);
  EXPECT_EQ(d.get_single_setting(QStringLiteral("IPPort")).toStdString(), "7000");
  EXPECT_TRUE(reg->requests().empty()) << "a closed device takes new settings without a word to the register";
}

TEST_F(device_test, passwords_never_reach_the_log) {
  device& d = make_device();
  EXPECT_EQ(d.get_single_setting(QStringLiteral("UserPassword")).toStdString(), "pass-secret");
  // Goes through the three ways a password can come in: as a single setting, inside a settings
  // text, and inside a text that fails to parse.
  d.set_single_setting(QStringLiteral("AccessPassword"), QStringLiteral("single-secret"));
  d.get_single_setting(QStringLiteral("AccessPassword"));
  d.apply_single_settings();
  d.set_settings(
      R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5999, "UserPassword": "json-secret"})");
  // The closing brace is missing. A parser's complaint or a log line that quoted the input would
  // show the password, so the failing path is covered as well.
  d.set_settings(R"({"UserPassword": "broken-secret")");
  // The broken text before it changed nothing: the settings are still those with json-secret.
  // Hiding applies to the log and not to what the caller reads.
  EXPECT_NE(d.get_settings().toStdString().find("json-secret"), std::string::npos) << "the caller gets them whole";
  // Opening is part of the check because it sends the password to the register, one more place
  // where it could slip into the log.
  ASSERT_EQ(d.open(), 0);
  for (const char* secret : {"pass-secret", "access-secret", "single-secret", "json-secret", "broken-secret"})
    EXPECT_EQ(log.count(secret), 0u) << secret << "\n" << log.all();
  // The setting's name is still logged, with a mask of six asterisks in place of a value that has
  // thirteen characters, so the length is not shown either.
  EXPECT_TRUE(log.has(0, "[1][device] set_single_setting(): AccessPassword = ******"));
}

}  // namespace
