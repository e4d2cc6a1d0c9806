/*
 * Runs a command engine inside a test with no device behind it. The engine gets an outbox that
 * appends what it is told to do to one event list, so a test reads back requests, waits and
 * replies in the order they were raised. A test sets parameters, runs a command, feeds a reply for
 * each wait and then checks the bytes sent and the final code. Parameters travel as commands too,
 * so they pass through the same engine. The event list grows until the test clears it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "support/hex.h"
#include "support/recording_logger.h"
#include "tessel_driver.pb.h"

namespace ts::test {

// What the engine asked its actor to do, in order.
struct outbox_event {
  enum kind { started, device_bytes, start_work, stop_work, ofd_order, await, reply, ended };
  // Not explicit, so a bare kind can stand for a whole event. Fields that a kind does not use keep
  // their defaults and carry no meaning for it.
  outbox_event(kind what, std::uint16_t number = 0) : what(what), number(number) {}
  kind what;
  std::uint16_t number = 0;
  std::vector<std::uint8_t> bytes;
  std::int64_t delay_ms = 0;
  driver::ofd_type ofd = driver::ofd_type::start;
  std::string text;
  int form = 0;  // OFD order: 1 bare, 2 with text, 3 with text and byte
  std::uint8_t byte = 0;
  driver::reply_source source = driver::reply_source::buffer_task;
  driver::command_type command = driver::command_type::OPEN_CONNECTION;
  driver::error::value code = driver::error::ok;
};

class recording_outbox final : public driver::command_outbox {
 public:
  std::vector<outbox_event> events;

  void command_started(driver::command_type c) override {
    events.emplace_back(outbox_event::started);
    events.back().command = c;
  }
  void send_device_bytes(std::uint16_t n, std::vector<std::uint8_t> b, std::int64_t d) override {
    outbox_event e(outbox_event::device_bytes);
    e.number = n;
    e.bytes = std::move(b);
    e.delay_ms = d;
    events.push_back(e);
  }
  void start_work(std::uint16_t n) override { events.emplace_back(outbox_event::start_work, n); }
  void stop_work(std::uint16_t n) override { events.emplace_back(outbox_event::stop_work, n); }
  void send_ofd_order(driver::ofd_type t) override { ofd(t, {}, 1, 0); }
  void send_ofd_order(driver::ofd_type t, const std::string& s) override { ofd(t, s, 2, 0); }
  void send_ofd_order(driver::ofd_type t, const std::string& s, std::uint8_t b) override { ofd(t, s, 3, b); }
  void await_reply(std::uint16_t n, driver::reply_source s) override {
    outbox_event e(outbox_event::await, n);
    e.source = s;
    events.push_back(e);
  }
  void reply_to_device(driver::command_type c, driver::error::value code, const std::string& text) override {
    outbox_event e(outbox_event::reply);
    e.command = c;
    e.code = code;
    e.text = text;
    events.push_back(e);
  }
  void command_ended() override { events.emplace_back(outbox_event::ended); }

  // Returns copies, so the result stays valid when the events are cleared or more are recorded.
  std::vector<outbox_event> of(outbox_event::kind k) const {
    std::vector<outbox_event> found;
    for (const auto& e : events)
      if (e.what == k) found.push_back(e);
    return found;
  }
  // The register requests handed over, as bytes.
  std::vector<std::vector<std::uint8_t>> sent() const {
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& e : of(outbox_event::device_bytes)) found.push_back(e.bytes);
    return found;
  }
  // Searches from the back, so with several commands in the list the latest reply wins. The
  // pointer goes into `events` and is dead after the next event or a clear; null means no reply
  // was recorded.
  const outbox_event* last_reply() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->what == outbox_event::reply) return &*it;
    return nullptr;
  }
  // True only while the wait is the newest event: anything recorded after it, such as a reply or
  // an end, makes this false.
  bool awaiting() const { return !events.empty() && events.back().what == outbox_event::await; }

 private:
  void ofd(driver::ofd_type t, const std::string& s, int form, std::uint8_t b) {
    outbox_event e(outbox_event::ofd_order);
    e.ofd = t;
    e.text = s;
    e.form = form;
    e.byte = b;
    events.push_back(e);
  }
};

// A command engine with a recording outbox and logger; commands are run by hand and every
// awaited reply is given by the test.
class engine_fixture : public ::testing::Test {
 protected:
  // The logger and the outbox are declared before the engine because it is built from them;
  // members are destroyed in reverse, so they also outlive it.
  recording_logger logger;
  recording_outbox outbox;
  driver::command_engine engine{&logger, outbox};

  template <typename Message>
  void run(driver::command_type command, const Message& message) {
    engine.execute_command(command, message.SerializeAsString());
  }
  void run(driver::command_type command) { engine.execute_command(command, std::string()); }

  void set_int(int id, std::uint32_t value) {
    protobuf::driver::param_int_value m;
    m.set_id(id);
    m.set_value(value);
    run(driver::command_type::SET_PARAM_INT, m);
  }
  void set_double(int id, double value) {
    protobuf::driver::param_double_value m;
    m.set_id(id);
    m.set_value(value);
    run(driver::command_type::SET_PARAM_DOUBLE, m);
  }
  void set_bool(int id, bool value) {
    protobuf::driver::param_bool_value m;
    m.set_id(id);
    m.set_value(value);
    run(driver::command_type::SET_PARAM_BOOL, m);
  }
  void set_bytes(int id, const std::vector<std::uint8_t>& bytes) {
    protobuf::driver::param_bytearray_value m;
    m.set_id(id);
    // Built from iterators, so zero bytes inside the value are kept.
    m.set_value(std::string(bytes.begin(), bytes.end()));
    run(driver::command_type::SET_PARAM_BYTEARRAY, m);
  }
  void set_string(int id, const std::string& utf8) {
    protobuf::driver::param_string_value m;
    m.set_id(id);
    m.set_value(utf8);
    run(driver::command_type::SET_PARAM_STRING, m);
  }

  // Answers the awaited request.
  void answer(const std::string& hex_bytes, driver::error::value code = driver::error::ok) {
    // A failed ASSERT leaves this helper alone, not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(outbox.awaiting()) << "nothing awaited";
    engine.on_device_reply(code, hex(hex_bytes));
  }

  // A command that sends at most one request: without `request` it must have sent nothing and
  // ended with `refused`; else it must have sent exactly `request`. True when that was sent.
  bool sent_only(const char* request, driver::error::value refused) {
    // Looks at everything sent since the last clear, so clear the events before the command under
    // test.
    const auto sent = outbox.sent();
    if (request == nullptr) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(result(), refused);
      return false;
    }
    EXPECT_EQ(sent.size(), 1u);
    // EXPECT does not stop the run, so this return keeps `sent[0]` from being read on an empty
    // list.
    if (sent.size() != 1) return false;
    EXPECT_EQ(sent[0], hex(request));
    return true;
  }

  const driver::params::param* output(int id) const { return engine.params().output(id); }

  driver::error::value result() const {
    const outbox_event* r = outbox.last_reply();
    // 0xFFFF stands for "no reply at all", so a command that never replied shows up as a code
    // mismatch instead of a null dereference.
    return r == nullptr ? static_cast<driver::error::value>(0xFFFF) : r->code;
  }
};

}  // namespace ts::test
