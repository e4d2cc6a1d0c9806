/*
 * Checks a blocking queue of fixed capacity shared between threads. A push into a full channel and
 * a pop from an empty one wait until the other side acts or the channel is closed. After close,
 * pushes are refused, while values already queued can still be taken in order before pop reports
 * closed. The tests show blocking by giving an operation a short time in which it must not finish.
 */
#include "library/bounded_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "library/library.h"

namespace {

using namespace std::chrono_literals;
using ts::driver::channel_op_status;

// Gives a blocked operation the time to really block before the test looks.
constexpr auto settle = 100ms;

TEST(bounded_channel, task_channel_holds_1023_tasks_and_blocks_the_1024th_until_one_is_taken) {
  ts::driver::task_channel channel;
  for (int i = 0; i < 1023; ++i)
    ASSERT_EQ(channel.push([](auto&, auto&) { return std::any(); }), channel_op_status::success);
  EXPECT_EQ(channel.size(), 1023u);

  // Atomic because the producer thread writes it while the test thread reads it.
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    channel.push([](auto&, auto&) { return std::any(); });
    pushed = true;
  });
  std::this_thread::sleep_for(settle);
  EXPECT_FALSE(pushed);

  ts::driver::library_task task;
  ASSERT_EQ(channel.pop(task), channel_op_status::success);
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(channel.size(), 1023u);
}

TEST(bounded_channel, result_channel_holds_one_result_and_blocks_the_next_until_taken) {
  ts::driver::result_channel channel;
  ASSERT_EQ(channel.push(std::any(1)), channel_op_status::success);

  // The explicit async policy matters: a deferred call would not start until get(), and wait_for
  // would report deferred instead of timeout.
  auto second = std::async(std::launch::async, [&] { return channel.push(std::any(2)); });
  EXPECT_EQ(second.wait_for(settle), std::future_status::timeout);

  std::any value;
  ASSERT_EQ(channel.pop(value), channel_op_status::success);
  EXPECT_EQ(std::any_cast<int>(value), 1);
  EXPECT_EQ(second.get(), channel_op_status::success);
  ASSERT_EQ(channel.pop(value), channel_op_status::success);
  EXPECT_EQ(std::any_cast<int>(value), 2);
}

TEST(bounded_channel, an_empty_channel_blocks_its_consumer_until_a_value_arrives) {
  ts::driver::bounded_channel<int, 4> channel;
  auto consumer = std::async(std::launch::async, [&] {
    int v = 0;
    channel.pop(v);
    return v;
  });
  EXPECT_EQ(consumer.wait_for(settle), std::future_status::timeout);
  channel.push(7);
  EXPECT_EQ(consumer.get(), 7);
}

TEST(bounded_channel, values_waiting_at_close_can_still_be_taken_then_pop_reports_closed) {
  ts::driver::bounded_channel<int, 4> channel;
  channel.push(1);
  channel.push(2);
  channel.close();
  EXPECT_EQ(channel.push(3), channel_op_status::closed);

  int v = 0;
  ASSERT_EQ(channel.pop(v), channel_op_status::success);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(channel.pop(v), channel_op_status::success);
  EXPECT_EQ(v, 2);
  v = 42;
  EXPECT_EQ(channel.pop(v), channel_op_status::closed);
  EXPECT_EQ(v, 42) << "a pop from a closed, empty channel leaves the value alone";
}

TEST(bounded_channel, close_wakes_every_waiting_producer_and_consumer) {
  // With a size of 2, one value already fills the channel. If there were room for a second, one of
  // the three pushes would succeed and the check for closed would fail.
  ts::driver::bounded_channel<int, 2> full;
  full.push(1);
  ts::driver::bounded_channel<int, 2> empty;

  std::vector<std::future<channel_op_status>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::async(std::launch::async, [&] { return full.push(2); }));
    waiting.push_back(std::async(std::launch::async, [&] {
      int v = 0;
      return empty.pop(v);
    }));
  }
  std::this_thread::sleep_for(settle);
  full.close();
  empty.close();
  for (auto& w : waiting) {
    ASSERT_EQ(w.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(w.get(), channel_op_status::closed);
  }
}

TEST(bounded_channel, many_producers_and_consumers_lose_and_duplicate_nothing) {
  ts::driver::bounded_channel<int, 8> channel;
  constexpr int producers = 4, per_producer = 5000;
  std::atomic<long long> sum{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([&, p] {
      // The producers cover separate ranges, 1 to 5000, 5001 to 10000 and so on, so together they
      // send each number from 1 to 20000 once. p is captured by value because the loop changes it
      // while the threads start.
      for (int i = 1; i <= per_producer; ++i) channel.push(p * per_producer + i);
    });
  for (int c = 0; c < 3; ++c)
    threads.emplace_back([&] {
      int v = 0;
      while (channel.pop(v) == channel_op_status::success) {
        sum += v;
        ++taken;
      }
    });
  // The producers must finish before close, or a late push would be refused and its number lost.
  // Close then lets the consumers drain what is left and leave their loops, so they are joined
  // last.
  for (int p = 0; p < producers; ++p) threads[p].join();
  channel.close();
  for (std::size_t i = producers; i < threads.size(); ++i) threads[i].join();
  const long long n = producers * per_producer;
  EXPECT_EQ(taken, n);
  // The count alone could miss one value lost and another taken twice, so the sum is compared as
  // well: 20000 * 20001 / 2 = 200010000.
  EXPECT_EQ(sum, n * (n + 1) / 2);
}

}  // namespace
