// The driver's costs beside their floors, through the exported interface against the register
// emulator on 127.0.0.1:
//   - a set+get parameter pair on a created handle beside two bare cross-thread handoffs (one
//     worker thread, a mutex and a condition variable), with one caller and with four callers
//     on four handles;
//   - an open and a close beside a raw client replaying the frames of that open and close from
//     the emulator's frame log (the close's fixed wait added to its floor);
//   - a 20-position sale beside a raw replay of its frames, with the emulator's default answer
//     delay and with none;
//   - the process's memory and threads after load, the first create, one open and eight opens;
//   - opens from 1, 2, 4 and 8 threads at once, beside one raw open.
// It prints every figure beside its floor and the ratio of the two.
//
//   driver_benchmark [--brief] [Google Benchmark options]
//
// --brief runs each part a few times only (the test command's run). Every exported call names
// itself on standard output, so the program sends that trace to /dev/null and writes its own
// report to the standard output it was given.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "raw_replay.h"

namespace {

using ts::benchmark::raw_client;
using ts::benchmark::replay_step;
using ts::kkt_emulator::frame_record;
using clock_type = std::chrono::steady_clock;

// What the driver waits in every close before it answers: the link lets go of its port first.
constexpr double close_fixed_wait_ms = 300;

FILE* report = stdout;

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(report, format, args);
  va_end(args);
  std::fflush(report);
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::wstring wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }

// The samples of every figure, in milliseconds, by name.
std::map<std::string, std::vector<double>> samples;

void sample(const std::string& name, double ms) { samples[name].push_back(ms); }

// Google Benchmark's own lines, on the report stream; a failed run fails the program.
class report_lines final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed = true;
        say("%-40s FAILED: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        continue;
      }
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_unit == benchmark::kPercentage) {
        say("%-40s %12.2f %%\n", run.benchmark_name().c_str(), run.real_accumulated_time * 100);
        continue;
      }
      const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
      say("%-40s %12.4f ms %10lld iterations\n", run.benchmark_name().c_str(), ms,
          static_cast<long long>(run.iterations));
      // Repeated, a figure is the median of its repetitions; the other aggregates are not one.
      if (!aggregate || run.aggregate_name == "median")
        per_iteration_ms[run.run_name.function_name + "/" + std::to_string(run.threads)] = ms;
    }
  }
  bool failed = false;
  std::map<std::string, double> per_iteration_ms;
};

struct memory_use {
  long rss_kb = 0;
  int threads = 0;
};

memory_use current_memory() {
  memory_use m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("Threads:", 0) == 0) m.threads = std::atoi(line.c_str() + 8);
  }
  return m;
}

// The emulated register, serving the identifiers every handle of this program may get.
std::unique_ptr<ts::kkt_emulator::emulator> start_register(std::chrono::milliseconds answer_delay) {
  ts::kkt_emulator::options opts;
  opts.async_delay = answer_delay;
  opts.uids.clear();
  for (int i = 1; i <= 16; ++i) opts.uids.push_back(std::to_string(i));
  auto e = std::make_unique<ts::kkt_emulator::emulator>(opts);
  std::string why;
  if (!e->start(&why)) {
    say("driver_benchmark: the emulator did not start: %s\n", why.c_str());
    return nullptr;
  }
  return e;
}

bool point_at(libkvit_handle h, const ts::kkt_emulator::emulator& e) {
  const std::string settings =
      R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(e.port()) + "}";
  return libkvit_set_settings(h, wide(settings).c_str()) == 0;
}

std::vector<libkvit_handle> handles;  // created once, eight of them

// Parameter calls --------------------------------------------------------------------------------

// One worker thread that runs what a caller hands it while the caller waits: the floor of a
// call carried out on another thread.
class handoff_worker {
 public:
  handoff_worker() : thread_([this] { work(); }) {}
  ~handoff_worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void handoff() {
    std::lock_guard<std::mutex> caller(caller_mutex_);
    std::unique_lock<std::mutex> lock(mutex_);
    pending_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return !pending_; });
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (stop_) return;
      benchmark::DoNotOptimize(++value_);
      pending_ = false;
      done_.notify_all();
    }
  }
  std::mutex caller_mutex_;  // one caller at a time, as on the driver thread
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool pending_ = false;
  bool stop_ = false;
  long value_ = 0;
  std::thread thread_;
};

handoff_worker* the_worker = nullptr;

void two_handoffs(benchmark::State& state) {
  for (auto _ : state) {
    the_worker->handoff();
    the_worker->handoff();
  }
}

void param_pair(benchmark::State& state) {
  const libkvit_handle h = handles[static_cast<std::size_t>(state.thread_index())];
  int value = 0;
  for (auto _ : state) {
    libkvit_set_param_int(h, LIBKVIT_PARAM_RECEIPT_TYPE, ++value & 7);
    benchmark::DoNotOptimize(libkvit_get_param_int(h, LIBKVIT_PARAM_RECEIPT_TYPE));
  }
}

// Open and close ---------------------------------------------------------------------------------

// The frames of one open and of one close by the driver, for the raw client.
struct open_recording {
  std::vector<replay_step> open;
  std::size_t answers_after_open = 0;
  std::vector<replay_step> close;
  std::size_t answers_after_close = 0;
};

ts::kkt_emulator::emulator* open_register = nullptr;
open_recording recorded_open;

bool record_open(libkvit_handle h, ts::kkt_emulator::emulator& e, open_recording& out) {
  e.clear_frames();
  if (libkvit_open(h) != 0) return false;
  const std::vector<frame_record> opened = e.frames();
  const std::uint64_t close_from = ts::benchmark::next_seq(opened);
  if (libkvit_close(h) != 0) return false;
  const std::vector<frame_record> frames = e.frames();
  const int connection = ts::benchmark::last_connection(frames, 0);
  std::size_t answers = 0;
  out.open = ts::benchmark::steps_of(frames, connection, 0, close_from, answers);
  out.answers_after_open = answers;
  out.close = ts::benchmark::steps_of(frames, connection, close_from, ts::benchmark::next_seq(frames), answers);
  out.answers_after_close = answers;
  e.clear_frames();
  return !out.open.empty();
}

// Each round opens and closes once, each step timed apart; `open` and `close` say whether the
// step got its answers. The open is the round's time.
template <typename Open, typename Close>
void open_close_rounds(benchmark::State& state, const std::string& who, Open open, Close close) {
  for (auto _ : state) {
    auto start = clock_type::now();
    if (!open()) {
      state.SkipWithError((who + ": the open failed").c_str());
      return;
    }
    const double open_ms = ms_since(start);
    start = clock_type::now();
    if (!close()) {
      state.SkipWithError((who + ": the close failed").c_str());
      return;
    }
    sample(who + " close", ms_since(start));
    sample(who + " open", open_ms);
    state.SetIterationTime(open_ms / 1000);
    open_register->clear_frames();
  }
}

void driver_open_close(benchmark::State& state) {
  const libkvit_handle h = handles[0];
  open_close_rounds(
      state, "driver", [h] { return libkvit_open(h) == 0; }, [h] { return libkvit_close(h) == 0; });
}

void raw_open_close(benchmark::State& state) {
  const open_recording& r = recorded_open;
  raw_client raw;
  open_close_rounds(
      state, "raw",
      [&] { return raw.connect_to(open_register->port()) && raw.replay(r.open, 0, r.answers_after_open); },
      [&] {
        const bool answered = raw.replay(r.close, r.answers_after_open, r.answers_after_close);
        raw.disconnect();
        return answered;
      });
}

// Opens from n threads at once, each on its own handle; the figure is the time until the last
// open returns.
void opens_at_once(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> openers;
    for (int i = 0; i < n; ++i)
      openers.emplace_back([&, i] {
        ++ready;
        while (!go) std::this_thread::yield();
        if (libkvit_open(handles[static_cast<std::size_t>(i)]) != 0) ++failures;
      });
    while (ready < n) std::this_thread::yield();
    const auto start = clock_type::now();
    go = true;
    for (std::thread& t : openers) t.join();
    const double ms = ms_since(start);
    for (int i = 0; i < n; ++i) libkvit_close(handles[static_cast<std::size_t>(i)]);
    open_register->clear_frames();
    if (failures != 0) {
      state.SkipWithError("an open failed");
      return;
    }
    sample("opens from " + std::to_string(n) + " threads", ms);
    state.SetIterationTime(ms / 1000);
  }
}

// The 20-position sale ---------------------------------------------------------------------------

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

// One register with a given answer delay, the driver's recording of one sale on it, and the
// raw client that replays the sale.
struct receipt_session {
  std::string label;
  std::unique_ptr<ts::kkt_emulator::emulator> emulator;
  std::vector<replay_step> opening;
  std::vector<replay_step> sale;
  std::size_t answers_after_opening = 0;
  std::size_t answers_after_sale = 0;
  std::unique_ptr<raw_client> raw;
};

// The raw client connects and takes the register as the driver's recording did.
bool take_register(receipt_session& s) {
  s.raw = std::make_unique<raw_client>();
  if (s.raw->connect_to(s.emulator->port()) && s.raw->replay(s.opening, 0, s.answers_after_opening)) return true;
  s.raw.reset();
  return false;
}

// The driver opens, sells once and closes; the raw client then takes the register as the
// driver did.
bool prepare(receipt_session& s, libkvit_handle h) {
  if (!point_at(h, *s.emulator) || libkvit_open(h) != 0 || libkvit_open_shift(h) != 0) return false;
  const std::vector<frame_record> before = s.emulator->frames();
  const std::uint64_t sale_from = ts::benchmark::next_seq(before);
  if (!sell(h)) return false;
  libkvit_close(h);
  const std::vector<frame_record> frames = s.emulator->frames();
  const int connection = ts::benchmark::last_connection(frames, sale_from);
  std::uint64_t sale_to = ts::benchmark::next_seq(frames);
  for (const frame_record& f : frames)
    if (f.seq >= sale_from && f.connection == connection && f.kind == "unoccupy") sale_to = std::min(sale_to, f.seq);
  // Only the register's own requests and their task acknowledgements make the sale; the
  // release at the end is left out.
  std::size_t answers = 0;
  s.opening = ts::benchmark::steps_of(frames, connection, 0, sale_from, answers);
  s.answers_after_opening = answers;
  s.sale = ts::benchmark::steps_of(frames, connection, sale_from, sale_to, answers);
  s.answers_after_sale = answers;
  s.emulator->clear_frames();
  return take_register(s);
}

void raw_receipt(benchmark::State& state, receipt_session* s) {
  // A run after the driver's has the register taken back first.
  if (!s->raw && !take_register(*s)) {
    state.SkipWithError("the raw client could not take the register");
    return;
  }
  for (auto _ : state) {
    const auto start = clock_type::now();
    if (!s->raw->replay(s->sale, s->answers_after_opening, s->answers_after_sale)) {
      state.SkipWithError("the replay lost its answers");
      return;
    }
    const double ms = ms_since(start);
    sample("raw receipt, " + s->label, ms);
    state.SetIterationTime(ms / 1000);
    s->emulator->clear_frames();
  }
}

void driver_receipt(benchmark::State& state, receipt_session* s) {
  // The raw client's connection gives the register up, and the driver takes it again; a
  // repetition of the raw client's runs takes it back.
  s->raw.reset();
  const libkvit_handle h = handles[0];
  if (!point_at(h, *s->emulator) || libkvit_open(h) != 0) {
    state.SkipWithError("the driver could not open the register again");
  } else {
    for (auto _ : state) {
      const auto start = clock_type::now();
      if (!sell(h)) {
        state.SkipWithError("the sale failed");
        break;
      }
      const double ms = ms_since(start);
      sample("driver receipt, " + s->label, ms);
      state.SetIterationTime(ms / 1000);
      s->emulator->clear_frames();
    }
    libkvit_close(h);
  }
  // The open and close runs, whenever they come, are on the register without a raw client.
  point_at(h, *open_register);
}

// The summary -----------------------------------------------------------------------------------

void print_ratio(const std::string& name, double value, const std::string& floor_name, double floor) {
  say("%-34s %10.4f ms   floor %-34s %10.4f ms   ratio %6.2f\n", name.c_str(), value, floor_name.c_str(), floor,
      floor > 0 ? value / floor : 0.0);
}

void print_memory(const char* name, const memory_use& m, const memory_use& floor) {
  say("%-34s %8.1f MB %3d threads   floor (after load) %8.1f MB %3d threads   ratio %6.2f\n", name,
      static_cast<double>(m.rss_kb) / 1024, m.threads, static_cast<double>(floor.rss_kb) / 1024, floor.threads,
      floor.rss_kb > 0 ? static_cast<double>(m.rss_kb) / static_cast<double>(floor.rss_kb) : 0.0);
}

constexpr const char* usage_text =
    "usage: driver_benchmark [--brief] [Google Benchmark options]\n"
    "  the driver's costs beside their floors, against the register emulator on 127.0.0.1\n"
    "  --brief      run each part a few times only\n"
    "  -h, --help   print this text and end\n";

void print_usage() {
  std::fputs(usage_text, stdout);
  benchmark::PrintDefaultHelp();
}

}  // namespace

int main(int argc, char** argv) {
  bool brief = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage();
      return 0;
    }
    if (std::strcmp(argv[i], "--brief") == 0)
      brief = true;
    else
      args.push_back(argv[i]);
  }
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data(), print_usage);
  // Google Benchmark names what it did not take.
  if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) {
    std::fputs(usage_text, stderr);
    return 2;
  }

  // The exported calls' trace goes to /dev/null, the report to the standard output given.
  const int report_fd = ::dup(STDOUT_FILENO);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (report_fd < 0 || null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0) return 1;
  ::close(null_fd);
  report = ::fdopen(report_fd, "w");
  if (report == nullptr) return 1;

  // Memory and threads: the emulator's own share is taken off every figure after load.
  const memory_use loaded = current_memory();
  auto zero_delay = start_register(std::chrono::milliseconds(0));
  if (!zero_delay) return 1;
  open_register = zero_delay.get();
  const memory_use with_register = current_memory();
  const auto driver_share = [&](memory_use m) {
    m.rss_kb -= with_register.rss_kb - loaded.rss_kb;
    m.threads -= with_register.threads - loaded.threads;
    return m;
  };
  handles.resize(8, nullptr);
  if (libkvit_create(&handles[0]) != 0 || !point_at(handles[0], *zero_delay)) return 1;
  const memory_use first_create = driver_share(current_memory());
  if (libkvit_open(handles[0]) != 0) {
    say("driver_benchmark: the driver could not open the register: %d\n", libkvit_error_code(handles[0]));
    return 1;
  }
  const memory_use one_open = driver_share(current_memory());
  for (std::size_t i = 1; i < handles.size(); ++i)
    if (libkvit_create(&handles[i]) != 0 || !point_at(handles[i], *zero_delay) || libkvit_open(handles[i]) != 0) {
      say("driver_benchmark: handle %zu could not open the register\n", i + 1);
      return 1;
    }
  const memory_use eight_opens = driver_share(current_memory());
  for (libkvit_handle h : handles) libkvit_close(h);
  zero_delay->clear_frames();

  if (!record_open(handles[0], *zero_delay, recorded_open)) {
    say("driver_benchmark: the recorded open failed\n");
    return 1;
  }

  receipt_session default_delay_session;
  default_delay_session.label = "default delay";
  default_delay_session.emulator = start_register(ts::kkt_emulator::options{}.async_delay);
  receipt_session zero_delay_session;
  zero_delay_session.label = "no delay";
  zero_delay_session.emulator = start_register(std::chrono::milliseconds(0));
  for (receipt_session* s : {&default_delay_session, &zero_delay_session})
    if (!s->emulator || !prepare(*s, handles[0])) {
      say("driver_benchmark: the recorded sale (%s) failed: %d\n", s->label.c_str(), libkvit_error_code(handles[0]));
      return 1;
    }
  if (!point_at(handles[0], *zero_delay)) return 1;

  handoff_worker worker;
  the_worker = &worker;
  const double pair_time = brief ? 0.02 : 1.0;
  const int opens = brief ? 2 : 20;
  const int crowd_opens = brief ? 1 : 3;
  const int receipts = brief ? 3 : 60;
  for (int threads : {1, 4}) {
    benchmark::RegisterBenchmark("two_handoffs", two_handoffs)->Threads(threads)->MinTime(pair_time)->UseRealTime();
    benchmark::RegisterBenchmark("param_pair", param_pair)->Threads(threads)->MinTime(pair_time)->UseRealTime();
  }
  benchmark::RegisterBenchmark("raw_open", raw_open_close)->Iterations(opens)->UseManualTime();
  benchmark::RegisterBenchmark("driver_open", driver_open_close)->Iterations(opens)->UseManualTime();
  benchmark::RegisterBenchmark("opens_at_once", opens_at_once)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Arg(8)
      ->Iterations(crowd_opens)
      ->UseManualTime();
  for (receipt_session* s : {&default_delay_session, &zero_delay_session}) {
    benchmark::RegisterBenchmark(("raw_receipt/" + s->label).c_str(), raw_receipt, s)
        ->Iterations(receipts)
        ->UseManualTime();
    benchmark::RegisterBenchmark(("driver_receipt/" + s->label).c_str(), driver_receipt, s)
        ->Iterations(receipts)
        ->UseManualTime();
  }
  report_lines lines;
  benchmark::RunSpecifiedBenchmarks(&lines);

  say("\n== figures beside their floors\n");
  const auto per_pair = [&](const char* name, int threads) {
    return lines.per_iteration_ms[std::string(name) + "/" + std::to_string(threads)];
  };
  print_ratio("set+get parameter pair, 1 caller", per_pair("param_pair", 1), "two handoffs, 1 caller",
              per_pair("two_handoffs", 1));
  print_ratio("set+get parameter pair, 4 callers", per_pair("param_pair", 4), "two handoffs, 4 callers",
              per_pair("two_handoffs", 4));
  say("%-34s %10.2f   (4 callers' pairs per second over 1 caller's)\n", "parameter pairs, 4 callers / 1",
      per_pair("param_pair", 4) > 0 ? per_pair("param_pair", 1) / per_pair("param_pair", 4) : 0.0);
  const double raw_open = median(samples["raw open"]);
  print_ratio("open, no answer delay", median(samples["driver open"]), "raw replay of the open", raw_open);
  print_ratio("close, no answer delay", median(samples["driver close"]), "raw replay + fixed 300 ms wait",
              median(samples["raw close"]) + close_fixed_wait_ms);
  for (receipt_session* s : {&default_delay_session, &zero_delay_session})
    print_ratio("20-position sale, " + s->label, median(samples["driver receipt, " + s->label]),
                "raw replay, " + s->label, median(samples["raw receipt, " + s->label]));
  for (int n : {1, 2, 4, 8})
    print_ratio("opens from " + std::to_string(n) + (n == 1 ? " thread" : " threads") + " at once",
                median(samples["opens from " + std::to_string(n) + " threads"]), "one raw open", raw_open);
  print_memory("memory after load", loaded, loaded);
  print_memory("memory after the first create", first_create, loaded);
  print_memory("memory after one open", one_open, loaded);
  print_memory("memory after eight opens", eight_opens, loaded);
  say("%-34s %8.1f kB %5.1f threads\n", "growth per open register",
      static_cast<double>(eight_opens.rss_kb - one_open.rss_kb) / 7, (eight_opens.threads - one_open.threads) / 7.0);

  for (libkvit_handle& h : handles) libkvit_destroy(&h);
  return lines.failed ? 1 : 0;
}
