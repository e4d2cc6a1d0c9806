#pragma once

// A point-of-sale program's session with the emulated register, in this process: the register
// started on 127.0.0.1, one driver handle opened on it, and short helpers for the exported
// calls the document tests make.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver_calls.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace ts::test {

// A record of the FN's archive as the driver hands it out: its tag and its value.
struct fn_record {
  int tag;
  std::vector<std::uint8_t> value;
  bool operator==(const fn_record& o) const { return tag == o.tag && value == o.value; }
};

// What a reading of records gave: the records in the FN's order and the code of the call that
// ended it (30 once the records are all read).
struct fn_reading {
  std::vector<fn_record> records;
  int ended = 0;
};

class register_session : public ::testing::Test {
 protected:
  void SetUp() override { (void)process_config_home(); }
  void TearDown() override { close_handle(); }

  // Starts the register (with an old firmware when asked) and opens a handle on it.
  void start(bool old_firmware = false, kkt_emulator::options opts = {}) {
    register_ = std::make_unique<kkt_emulator::emulator>(opts);
    if (old_firmware)
      kkt_emulator::add_open_commands(register_->commands(),
                                      kkt_emulator::register_identity::with_old_firmware_layout());
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
    open_handle();
  }
  // The same with a register whose FN is not yet registered, for a first registration.
  void start_unregistered() {
    kkt_emulator::options unregistered;
    unregistered.fn_registered = false;
    start(false, unregistered);
  }
  void open_handle() {
    ASSERT_EQ(libkvit_create(&handle_), 0);
    // A register on a pty is reached over its serial line, any other over TCP.
    const std::string pty = register_->pty_path();
    const std::string settings = !pty.empty()
                                     ? R"({"Model": 500, "Port": 0, "BaudRate": 115200, "ComFile": ")" + pty + "\"}"
                                     : R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                                           std::to_string(register_->port()) + "}";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0) << why();
  }
  void close_handle() {
    if (handle_ == nullptr) return;
    libkvit_close(handle_);
    libkvit_destroy(&handle_);
    handle_ = nullptr;
  }

  std::string why() const {
    wchar_t text[512] = {};
    libkvit_error_description(handle_, text, 512);
    return std::to_string(libkvit_error_code(handle_)) + " " + narrow(text);
  }
  // The code a call ended with: 0 for success, else the driver's error code.
  int code(int call_result) const { return call_result == 0 ? 0 : libkvit_error_code(handle_); }

  void set_int(int id, int value) { libkvit_set_param_int(handle_, id, value); }
  void set_double(int id, double value) { libkvit_set_param_double(handle_, id, value); }
  void set_bool(int id, bool value) { libkvit_set_param_bool(handle_, id, value ? 1 : 0); }
  void set_str(int id, const std::string& utf8) { libkvit_set_param_str(handle_, id, wide(utf8).c_str()); }
  void set_bytes(int id, const std::vector<std::uint8_t>& bytes) {
    libkvit_set_param_bytearray(handle_, id, bytes.data(), static_cast<int>(bytes.size()));
  }
  std::string get_str(int id) const {
    std::vector<wchar_t> text(65536);
    const int n = libkvit_get_param_str(handle_, id, text.data(), static_cast<int>(text.size()));
    return n <= 0 ? std::string() : narrow(std::wstring(text.data()));
  }
  std::vector<std::uint8_t> get_bytes(int id) const {
    std::vector<std::uint8_t> bytes(1 << 20);
    const unsigned n = libkvit_get_param_bytearray(handle_, id, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(n > bytes.size() ? 0 : n);
    return bytes;
  }

  // A plain position: name, price, quantity and tax type.
  int register_position(const std::string& name, double price, double quantity, int tax = LIBKVIT_TAX_VAT20) {
    set_str(LIBKVIT_PARAM_COMMODITY_NAME, name);
    set_double(LIBKVIT_PARAM_PRICE, price);
    set_double(LIBKVIT_PARAM_QUANTITY, quantity);
    set_int(LIBKVIT_PARAM_TAX_TYPE, tax);
    return code(libkvit_registration(handle_));
  }
  int open_receipt(int type = LIBKVIT_RT_SELL) {
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, type);
    return code(libkvit_open_receipt(handle_));
  }
  int pay(int type, double sum) {
    set_int(LIBKVIT_PARAM_PAYMENT_TYPE, type);
    set_double(LIBKVIT_PARAM_PAYMENT_SUM, sum);
    return code(libkvit_payment(handle_));
  }
  // The shift's closing (the Z report); its code.
  int close_shift() {
    set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
    return code(libkvit_report(handle_));
  }
  // A sale of one bread for 45.50, paid 50 in cash; the first failure's code.
  int sell_bread() {
    if (int failed = open_receipt()) return failed;
    if (int failed = register_position("Хлеб", 45.50, 1)) return failed;
    if (int failed = pay(LIBKVIT_PT_CASH, 50)) return failed;
    return code(libkvit_close_receipt(handle_));
  }

  // Begins a reading of the FN's records of the type.
  int begin(int type) {
    set_int(LIBKVIT_PARAM_RECORDS_TYPE, type);
    return code(libkvit_begin_read_records(handle_));
  }
  // Reads the records of the reading begun until the driver gives no more; the caller checks
  // how it ended.
  fn_reading read_records() {
    fn_reading read;
    while ((read.ended = code(libkvit_read_next_record(handle_))) == 0)
      read.records.push_back(
          {libkvit_get_param_int(handle_, LIBKVIT_PARAM_TAG_NUMBER), get_bytes(LIBKVIT_PARAM_TAG_VALUE)});
    return read;
  }

  // Runs a JSON task; the driver's lines on standard output stay out of the test's output.
  int process_json(const std::string& task) {
    set_str(LIBKVIT_PARAM_JSON_DATA, task);
    ::testing::internal::CaptureStdout();
    const int result = code(libkvit_process_json(handle_));
    ::testing::internal::GetCapturedStdout();
    return result;
  }

  kkt_emulator::device_state device() const { return register_->device("1"); }

  // Returns once the link is quiet: what the driver still sends for the last call (a task's
  // acknowledgement on a loaded machine) has reached the register.
  void wait_until_quiet() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (std::size_t seen = register_->frames().size(); std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const std::size_t now = register_->frames().size();
      if (now == seen) return;
      seen = now;
    }
  }

  // The register commands the driver handed the register so far for the caller's calls (the
  // command of each task it added, without the task header), in order. Acknowledgements may
  // trail a call; task additions never do. The exchange records (DB) are left out: the driver
  // relays the register's exchange with its servers on its own, whenever the register has
  // documents to send, so they fall between a call's commands on a machine of any speed.
  std::vector<kkt_emulator::bytes> register_commands() const {
    constexpr std::size_t task_header = 5;  // C1, flags, task id, two reserved bytes
    constexpr std::uint8_t exchange_record = 0xDB;
    std::vector<kkt_emulator::bytes> found;
    for (const kkt_emulator::frame_record& f : register_->frames())
      if (f.direction == "in" && f.kind == "device_cmd" && f.command.size() > task_header && f.command[0] == 0xC1 &&
          f.command[task_header] != exchange_record)
        found.emplace_back(f.command.begin() + task_header, f.command.end());
    return found;
  }

  std::unique_ptr<kkt_emulator::emulator> register_;
  libkvit_handle handle_ = nullptr;
};

}  // namespace ts::test
