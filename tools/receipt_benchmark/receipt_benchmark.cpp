// A 20-position sale (open, 20 registrations, payment, close) through the exported interface
// against the register emulator on 127.0.0.1 with no answer delay, beside a raw client that
// replays the frames of one such sale, taken from the emulator's frame log, to the same
// emulator, each frame sent once the answers the recording saw before it have come. It prints
// the median time per receipt of each and the ratio of the two.
//
//   receipt_benchmark [--receipts N]   (N >= 50, 60 by default)
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kkt_emulator/emulator.h"
#include "kkt_emulator/frame_codec.h"
#include "libkvit.h"

namespace {

using ts::kkt_emulator::frame_record;
using clock_type = std::chrono::steady_clock;

std::wstring wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }

bool sell(libkvit_handle h) {
  libkvit_set_param_int(h, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  if (libkvit_open_receipt(h) != 0) return false;
  for (int i = 0; i < 20; ++i) {
    libkvit_set_param_str(h, LIBKVIT_PARAM_COMMODITY_NAME, wide("Товар " + std::to_string(i + 1)).c_str());
    libkvit_set_param_double(h, LIBKVIT_PARAM_PRICE, 10.5 + i);
    libkvit_set_param_double(h, LIBKVIT_PARAM_QUANTITY, 1);
    libkvit_set_param_int(h, LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    if (libkvit_registration(h) != 0) return false;
  }
  libkvit_set_param_int(h, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  libkvit_set_param_double(h, LIBKVIT_PARAM_PAYMENT_SUM, 1000);
  if (libkvit_payment(h) != 0) return false;
  return libkvit_close_receipt(h) == 0;
}

// One frame the driver sent, and how many frames the emulator had written to that connection
// before it.
struct replay_step {
  std::uint8_t id = 0;
  std::string payload;
  std::size_t answers_before = 0;
};

// The frames of one connection from `from_seq` on, until `to_seq`.
std::vector<replay_step> steps_of(const std::vector<frame_record>& frames, int connection, std::uint64_t from_seq,
                                  std::uint64_t to_seq, std::size_t& answers) {
  std::vector<replay_step> steps;
  for (const frame_record& f : frames) {
    if (f.connection != connection || f.seq < from_seq || f.seq >= to_seq) continue;
    if (f.direction == "out") ++answers;
    if (f.direction == "in" && f.frame_id >= 0)
      steps.push_back(
          {static_cast<std::uint8_t>(f.frame_id), std::string(f.payload.begin(), f.payload.end()), answers});
  }
  return steps;
}

class raw_client {
 public:
  bool connect_to(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~raw_client() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Sends each step once `answers_before` answers (counted from `answers_at_start`) have come.
  bool replay(const std::vector<replay_step>& steps, std::size_t answers_at_start, std::size_t answers_at_end) {
    for (const replay_step& s : steps) {
      if (!wait_answers(s.answers_before - answers_at_start)) return false;
      const ts::kkt_emulator::bytes frame = ts::kkt_emulator::encode_frame(s.id, s.payload);
      if (::write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
    }
    const bool done = wait_answers(answers_at_end - answers_at_start);
    received_ = 0;
    return done;
  }

 private:
  bool wait_answers(std::size_t wanted) {
    while (received_ < wanted) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      std::uint8_t buffer[8192];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      items_.clear();
      decoder_.feed(buffer, static_cast<std::size_t>(n), items_);
      received_ += items_.size();
    }
    return true;
  }
  int fd_ = -1;
  ts::kkt_emulator::frame_decoder decoder_;
  std::vector<ts::kkt_emulator::frame_decoder::item> items_;
  std::size_t received_ = 0;
};

struct session {
  std::unique_ptr<ts::kkt_emulator::emulator> emulator;
  libkvit_handle handle = nullptr;
  // The recording of one sale on the driver's connection.
  std::vector<replay_step> opening;  // what the driver sent to open, to set the raw client up
  std::vector<replay_step> sale;
  std::size_t answers_after_opening = 0;
  std::size_t answers_after_sale = 0;
  std::unique_ptr<raw_client> raw;
  std::vector<double> driver_ms;
  std::vector<double> raw_ms;
};

session* the_session = nullptr;

void driver_receipt(benchmark::State& state) {
  // The raw client's connection gives the register up, and the driver takes it again.
  the_session->raw.reset();
  if (libkvit_open(the_session->handle) != 0) {
    state.SkipWithError("the driver could not open the register again");
    return;
  }
  for (auto _ : state) {
    const auto start = clock_type::now();
    if (!sell(the_session->handle)) {
      state.SkipWithError("the sale failed");
      return;
    }
    the_session->driver_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
  }
}

void raw_receipt(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = clock_type::now();
    if (!the_session->raw->replay(the_session->sale, the_session->answers_after_opening,
                                  the_session->answers_after_sale)) {
      state.SkipWithError("the replay lost its answers");
      return;
    }
    the_session->raw_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
  }
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int receipts = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--receipts") == 0) receipts = std::max(50, std::atoi(argv[i + 1]));

  session s;
  the_session = &s;
  ts::kkt_emulator::options opts;
  opts.async_delay = std::chrono::milliseconds(0);
  s.emulator = std::make_unique<ts::kkt_emulator::emulator>(opts);
  std::string why;
  if (!s.emulator->start(&why)) {
    std::fprintf(stderr, "receipt_benchmark: the emulator did not start: %s\n", why.c_str());
    return 1;
  }
  const std::string settings =
      R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(s.emulator->port()) + "}";

  // The recording: the driver opens, sells once and closes.
  libkvit_create(&s.handle);
  libkvit_set_settings(s.handle, wide(settings).c_str());
  if (libkvit_open(s.handle) != 0 || libkvit_open_shift(s.handle) != 0) {
    std::fprintf(stderr, "receipt_benchmark: the driver could not open the register: %d\n",
                 libkvit_error_code(s.handle));
    return 1;
  }
  const std::vector<frame_record> before = s.emulator->frames();
  const std::uint64_t sale_from = before.empty() ? 0 : before.back().seq + 1;
  if (!sell(s.handle)) {
    std::fprintf(stderr, "receipt_benchmark: the recorded sale failed: %d\n", libkvit_error_code(s.handle));
    return 1;
  }
  libkvit_close(s.handle);
  const std::vector<frame_record> frames = s.emulator->frames();
  int connection = 0;
  for (const frame_record& f : frames)
    if (f.seq >= sale_from && f.direction == "in") connection = f.connection;
  std::uint64_t sale_to = frames.back().seq + 1;
  for (const frame_record& f : frames)
    if (f.seq >= sale_from && f.connection == connection && f.kind == "unoccupy") sale_to = std::min(sale_to, f.seq);
  // Only the register's own requests and their task acknowledgements make the sale; the
  // release at the end is left out.
  std::size_t answers = 0;
  s.opening = steps_of(frames, connection, 0, sale_from, answers);
  s.answers_after_opening = answers;
  s.sale = steps_of(frames, connection, sale_from, sale_to, answers);
  s.answers_after_sale = answers;
  s.emulator->clear_frames();

  // The raw client takes the register as the driver did, then replays the sale.
  s.raw = std::make_unique<raw_client>();
  if (!s.raw->connect_to(s.emulator->port()) || !s.raw->replay(s.opening, 0, s.answers_after_opening)) {
    std::fprintf(stderr, "receipt_benchmark: the raw client could not take the register\n");
    return 1;
  }

  // The raw client runs first, then the driver on the same register.
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("raw_client_receipt", raw_receipt)
      ->Iterations(receipts)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("driver_receipt", driver_receipt)
      ->Iterations(receipts)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  libkvit_close(s.handle);
  libkvit_destroy(&s.handle);

  const double d = median(s.driver_ms);
  const double r = median(s.raw_ms);
  std::printf("receipts: %zu through the driver, %zu replayed raw\n", s.driver_ms.size(), s.raw_ms.size());
  std::printf("median per receipt: driver %.3f ms, raw %.3f ms, driver/raw %.2f\n", d, r, r > 0 ? d / r : 0.0);
  return s.driver_ms.size() == static_cast<std::size_t>(receipts) &&
                 s.raw_ms.size() == static_cast<std::size_t>(receipts)
             ? 0
             : 1;
}
