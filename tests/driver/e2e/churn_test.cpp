// Handles created and destroyed a thousand times, with the driver ending at each last destroy
// and with it kept running by another handle, and registers opened and closed two hundred
// times: the process's memory, threads and open descriptors are what they were before, give
// or take a small fixed margin.
#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"
#include "support/threads.h"

// Freed blocks are not held back in a quarantine: the memory measured is the memory in use.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }
// The heap in use, where the address sanitizer counts it.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

namespace {

constexpr int create_cycles = 1000;
constexpr int warm_up_cycles = 100;  // the allocator's pools and the log's queue fill up
constexpr int per_handle_cycles = 20000;
constexpr int per_handle_warm_up_cycles = 1000;
// The longest wait of a handle's creation and destruction, the device's initialisation.
constexpr std::chrono::seconds longest_creation_wait{15};
constexpr std::size_t per_handle_bound = 16;  // bytes a destroyed handle may keep
constexpr int open_cycles = 200;
constexpr int open_warm_up_cycles = 40;
// Opened and closed side by side. The driver's one thread serialises them, and each close
// waits its 300 ms: the cycles take about a minute whatever the number of registers.
constexpr int registers = 4;

// Margins for what a warmed-up process may still take: allocator and sanitizer pages (thread
// stacks at new addresses), the log's queue.
constexpr long rss_margin_kb = 24 * 1024;
constexpr std::size_t heap_margin = 1024 * 1024;
constexpr int thread_margin = 2;
constexpr int descriptor_margin = 2;

struct footprint {
  long rss_kb = 0;
  std::size_t heap = 0;
  int threads = 0;
  int descriptors = 0;
};

// The C library's count of the heap in use, over all its arenas and its mapped blocks.
std::size_t malloc_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap once every request the cycles made has passed its time-out: the actor system keeps
// a request's time-out until it falls due, answered or not, so the count taken at once would
// hold the last seconds' requests, as many as the machine's speed let the cycles make.
std::size_t settled_heap() {
  std::this_thread::sleep_for(longest_creation_wait + std::chrono::seconds(2));
  return malloc_in_use();
}

int descriptor_count() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n - 1;  // the listing's own
}

long rss_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A descriptor, like a thread, can stay open for a moment after the call that ended its use.
int descriptor_count_settled(int expected) {
  int n = descriptor_count();
  for (int i = 0; i < 300 && n > expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = descriptor_count();
  }
  return n;
}

footprint measure(int threads_expected, int descriptors_expected) {
  footprint f;
  f.threads = ts::test::thread_count_settled(threads_expected);
  f.descriptors = descriptor_count_settled(descriptors_expected);
  f.rss_kb = rss_kb();
  if (__sanitizer_get_current_allocated_bytes != nullptr) f.heap = __sanitizer_get_current_allocated_bytes();
  return f;
}

void expect_no_growth(const footprint& before, const footprint& after) {
  EXPECT_LE(after.rss_kb, before.rss_kb + rss_margin_kb) << "RSS from " << before.rss_kb << " kB";
  EXPECT_LE(after.heap, before.heap + heap_margin) << "heap in use from " << before.heap;
  EXPECT_LE(after.threads, before.threads + thread_margin) << "threads from " << before.threads;
  EXPECT_LE(after.descriptors, before.descriptors + descriptor_margin) << "descriptors from " << before.descriptors;
}

std::wstring tcp_settings(std::uint16_t port) {
  const std::string text =
      R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(port) + "}";
  return std::wstring(text.begin(), text.end());
}

class churn : public ::testing::Test {
 protected:
  void SetUp() override { (void)ts::test::process_config_home(); }
};

void create_and_destroy(int cycles) {
  for (int i = 0; i < cycles; ++i) {
    libkvit_handle handle = nullptr;
    ASSERT_EQ(libkvit_create(&handle), 0);
    libkvit_set_param_str(handle, LIBKVIT_PARAM_TEXT, L"строка");
    libkvit_destroy(&handle);
  }
}

TEST_F(churn, a_thousand_handles_created_and_destroyed_leave_nothing_behind) {
  struct shape {
    const char* name;
    bool driver_kept;  // another handle keeps the driver running
  };
  for (const shape s : {shape{"the driver ends with each handle", false}, shape{"the driver keeps running", true}}) {
    SCOPED_TRACE(s.name);
    libkvit_handle keeper = nullptr;
    if (s.driver_kept) {
      ASSERT_EQ(libkvit_create(&keeper), 0);
    }
    create_and_destroy(warm_up_cycles);
    const footprint before = measure(ts::test::thread_count(), descriptor_count());
    create_and_destroy(create_cycles);
    if (HasFatalFailure()) return;
    expect_no_growth(before, measure(before.threads, before.descriptors));
    if (keeper != nullptr) libkvit_destroy(&keeper);
  }
}

// A program that creates a handle per operation while another handle keeps the driver running
// must not grow for as long as it runs: nothing of a destroyed device stays behind, while its
// handle still never names a later device.
TEST_F(churn, twenty_thousand_destroyed_handles_keep_almost_nothing) {
  // Counted in the trees without a sanitizer, where the cycles take seconds, not minutes.
  if (__sanitizer_get_current_allocated_bytes != nullptr) GTEST_SKIP() << "counted in the release tree";
  libkvit_handle keeper = nullptr;
  ASSERT_EQ(libkvit_create(&keeper), 0);
  // The log's queue keeps the buffers of its slots once a line has filled them: the warm-up
  // goes round the queue several times before the count starts.
  create_and_destroy(per_handle_warm_up_cycles);
  const std::size_t before = settled_heap();
  create_and_destroy(per_handle_cycles);
  if (HasFatalFailure()) return;
  const std::size_t after = settled_heap();
  const double per_cycle = after > before ? double(after - before) / per_handle_cycles : 0.0;
  EXPECT_LE(per_cycle, double(per_handle_bound)) << "heap in use from " << before << " to " << after;
  libkvit_destroy(&keeper);
}

TEST_F(churn, two_hundred_opens_and_closes_leave_nothing_behind) {
  std::vector<std::unique_ptr<ts::kkt_emulator::emulator>> emulators;
  std::vector<libkvit_handle> handles(registers, nullptr);
  for (int r = 0; r < registers; ++r) {
    // The driver numbers its handles from 1: each register knows every number they take here.
    ts::kkt_emulator::options opts;
    opts.uids = {"1", "2", "3", "4"};
    emulators.push_back(std::make_unique<ts::kkt_emulator::emulator>(opts));
    std::string why;
    ASSERT_TRUE(emulators.back()->start(&why)) << why;
    ASSERT_EQ(libkvit_create(&handles[r]), 0);
    ASSERT_EQ(libkvit_set_settings(handles[r], tcp_settings(emulators.back()->port()).c_str()), 0);
  }
  auto cycles = [&](int count) {
    std::vector<std::thread> threads;
    std::vector<int> failures(registers, 0);
    for (int r = 0; r < registers; ++r) {
      threads.emplace_back([&, r] {
        for (int i = 0; i < count; ++i) {
          failures[r] += libkvit_open(handles[r]) != 0;
          failures[r] += libkvit_close(handles[r]) != 0;
          emulators[r]->clear_frames();  // the register's record of the frames is not the driver's memory
        }
      });
    }
    for (auto& t : threads) t.join();
    for (int r = 0; r < registers; ++r) EXPECT_EQ(failures[r], 0) << "register " << r;
  };
  cycles(open_warm_up_cycles / registers);
  const footprint before = measure(ts::test::thread_count(), descriptor_count());
  cycles(open_cycles / registers);
  const footprint after = measure(before.threads, before.descriptors);
  for (auto& handle : handles) libkvit_destroy(&handle);
  for (auto& e : emulators) {
    for (int i = 0; i < 200 && e->open_connections() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(e->open_connections(), 0) << "every link let go of its register";
  }
  expect_no_growth(before, after);
}

}  // namespace
