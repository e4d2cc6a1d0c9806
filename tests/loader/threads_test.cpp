// A loader copy's state between threads: many first calls at once bind one core driver, and
// calls racing a forgetting destroy always reach a binder. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "loader_copy.h"

namespace {

using ts::test::loader_copy;

// Every thread makes its first call while nothing is bound yet, so the loader has to let one
// binding serve them all.
TEST(loader_threads, sixteen_first_calls_at_once_bind_the_core_driver_for_all) {
  ts::test::loader_over_fake bound;
  const loader_copy& loader = bound.loader;
  const auto create = LOADER(loader, libkvit_create);
  std::atomic<int> waiting{16};
  std::vector<libkvit_handle> handles(16);
  // Starts at -2, which is neither success (0) nor the answer of an unbound loader (-1), so a slot
  // no thread wrote shows up.
  std::vector<int> results(16, -2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      // A start gate: each thread lowers the count, then yields until it reaches 0, so no create
      // begins before all sixteen threads run.
      for (--waiting; waiting.load() > 0;) std::this_thread::yield();
      results[i] = create(&handles[i]);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(results, std::vector<int>(16, 0));
  // A set drops duplicates, so a size of 16 means no two threads were given the same handle.
  EXPECT_EQ(std::set<libkvit_handle>(handles.begin(), handles.end()).size(), 16u);
  EXPECT_EQ(bound.fake.calls("libkvit_create").size(), 16u);
}

TEST(loader_threads, calls_racing_a_forgetting_destroy_always_reach_a_core_driver) {
  ts::test::loader_over_fake bound;
  const loader_copy& loader = bound.loader;
  const auto create = LOADER(loader, libkvit_create);
  const auto destroy = LOADER(loader, libkvit_destroy);
  const auto error_code = LOADER(loader, libkvit_error_code);
  libkvit_handle handle = nullptr;
  ASSERT_EQ(create(&handle), 0);

  std::atomic<bool> done{false};
  std::atomic<int> unbound{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 6; ++i)
    callers.emplace_back([&] {
      while (!done) unbound += error_code(handle) != 0;  // not loaded would be -1
    });
  // Each destroy makes the loader forget its binding while six threads keep calling with a handle
  // that is itself never destroyed.
  for (int i = 0; i < 100; ++i) {
    libkvit_handle temporary = nullptr;
    ASSERT_EQ(create(&temporary), 0);
    destroy(&temporary);
  }
  // Must come before the joins, since the callers loop until they see it.
  done = true;
  for (auto& t : callers) t.join();
  EXPECT_EQ(unbound.load(), 0);
  EXPECT_EQ(loader.init_library(), 1);
}

}  // namespace
