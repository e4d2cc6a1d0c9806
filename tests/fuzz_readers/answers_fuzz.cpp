// libFuzzer target over the register's answers as the command families read them: each input
// runs a series of device commands on one command engine, with parameters and every awaited
// answer taken from the input, so that every answer layout, the TLV walks of the records
// reader and the polling pseudo-steps meet bytes of any length and content. Every command must
// end, with exactly one reply, and nothing may read past an answer.
// Built and run by scripts/fuzz_readers.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "command/command_registry.h"
#include "libkvit.h"
#include "tessel_driver.pb.h"

namespace {

using namespace ts::driver;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "answers_fuzz: broken: %s\n", what);
  std::abort();
}

// What the engine asks for, kept only as far as the harness needs it.
class counting_outbox final : public command_outbox {
 public:
  int replies = 0;
  bool awaiting = false;

  void command_started(command_type) override {}
  void send_device_bytes(std::uint16_t, std::vector<std::uint8_t>, std::int64_t) override {}
  void start_work(std::uint16_t) override {}
  void stop_work(std::uint16_t) override {}
  void send_ofd_order(ofd_type) override {}
  void send_ofd_order(ofd_type, const std::string&) override {}
  void send_ofd_order(ofd_type, const std::string&, std::uint8_t) override {}
  void await_reply(std::uint16_t, reply_source) override { awaiting = true; }
  void reply_to_device(command_type, error::value, const std::string&) override { ++replies; }
  void command_ended() override {}
};

// Reads the input front to back; past its end every read gives zeros.
class input {
 public:
  input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word() { return static_cast<std::uint32_t>(byte()) | static_cast<std::uint32_t>(byte()) << 8; }
  std::uint32_t number() { return word() | word() << 16; }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    std::vector<std::uint8_t> out;
    while (n-- > 0 && !done()) out.push_back(byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The device commands that send requests or read answers: every registry row with a queue.
const std::vector<command_type>& device_commands() {
  static const std::vector<command_type> types = [] {
    std::vector<command_type> found;
    for (const auto& [type, row] : registered_commands().commands())
      if (row.queue != nullptr) found.push_back(type);
    return found;
  }();
  return types;
}

// String parameters a command may read; file names stay out, so that no input names a file.
constexpr int text_params[] = {LIBKVIT_PARAM_RECORDS_ID,
                               LIBKVIT_PARAM_TEXT,
                               LIBKVIT_PARAM_COMMODITY_NAME,
                               LIBKVIT_PARAM_MARKING_CODE,
                               LIBKVIT_PARAM_SETTING_VALUE,
                               LIBKVIT_PARAM_FIELD_VALUE,
                               1227};

template <typename Message>
void set(command_engine& engine, command_type type, Message& m) {
  engine.execute_command(type, m.SerializeAsString());
}

void set_parameter(command_engine& engine, input& in) {
  const std::uint8_t kind = in.byte();
  if (kind % 2 == 0) {
    ts::protobuf::driver::param_int_value m;
    // Driver parameters, or a fiscal tag number now and then.
    m.set_id(kind % 8 == 0 ? static_cast<int>(in.word()) : LIBKVIT_PARAM_FIRST + static_cast<int>(in.word() % 368));
    m.set_value(in.number());
    set(engine, command_type::SET_PARAM_INT, m);
  } else {
    ts::protobuf::driver::param_string_value m;
    m.set_id(text_params[in.byte() % (sizeof text_params / sizeof text_params[0])]);
    const std::vector<std::uint8_t> text = in.bytes(in.byte() % 64);
    m.set_value(std::string(text.begin(), text.end()));
    set(engine, command_type::SET_PARAM_STRING, m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  counting_outbox outbox;
  command_engine engine(nullptr, outbox);
  input in(data, size);
  for (int commands = 0; commands < 16 && !in.done(); ++commands) {
    for (std::uint8_t n = in.byte() % 8; n > 0; --n) set_parameter(engine, in);
    const command_type type = device_commands()[in.byte() % device_commands().size()];
    const std::vector<std::uint8_t> message = in.bytes(in.byte() % 16);
    const int replies = outbox.replies;
    outbox.awaiting = false;
    engine.execute_command(type, std::string(message.begin(), message.end()));
    // Each awaited answer: a code now and then, else the register's bytes.
    for (int answers = 0; engine.running() && outbox.awaiting && answers < 400; ++answers) {
      outbox.awaiting = false;
      if (in.done()) {
        engine.on_receive_timeout();
        break;
      }
      static const error::value codes[] = {error::fn_no_more_data, error::fn_invalid_format, error::connection_lost,
                                           error::unknown, error::not_supported};
      const std::uint8_t head = in.byte();
      const error::value code = head >= 0xF0 ? codes[head % 5] : error::ok;
      // An exact-size answer, so that a read past its end hits the sanitizer.
      const std::vector<std::uint8_t> answer = in.bytes(head >= 0xF0 ? 0 : in.byte());
      engine.on_device_reply(code, answer);
    }
    if (engine.running()) engine.on_deadline();
    check(!engine.running(), "a command still runs after its deadline");
    check(outbox.replies == replies + 1, "a command ends with exactly one reply");
  }
  return 0;
}
