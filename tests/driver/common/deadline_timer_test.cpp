#include "common/deadline_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ts::deadline_timer;

// The timer messages an actor would send, fired by hand in the order they fall due.
TEST(deadline_timer, a_later_deadline_rides_on_the_timer_already_armed) {
  deadline_timer d;
  const auto first = d.set(20ms);
  ASSERT_TRUE(first.has_value());
  EXPECT_LE(first->wait, 20ms);
  // Every later request, one after another: no timer message of its own. The last one lies far
  // enough beyond the first that a loaded machine's late wake-up from the first wait still
  // comes before it.
  EXPECT_FALSE(d.set(25ms).has_value());
  EXPECT_FALSE(d.set(1s).has_value());

  std::this_thread::sleep_for(first->wait);
  std::optional<deadline_timer::arm_order> rest;
  EXPECT_FALSE(d.fired(first->number, rest)) << "the deadline is the last request's";
  ASSERT_TRUE(rest.has_value()) << "the rest of the wait needs a timer message";
  EXPECT_GT(rest->wait, 0ms);
  EXPECT_LE(rest->wait, 1s);

  std::this_thread::sleep_for(rest->wait);
  std::optional<deadline_timer::arm_order> none;
  EXPECT_TRUE(d.fired(rest->number, none));
  EXPECT_FALSE(none.has_value());
  EXPECT_FALSE(d.fired(rest->number, none)) << "a passed deadline is reported once";
}

TEST(deadline_timer, an_earlier_deadline_gets_a_timer_of_its_own) {
  deadline_timer d;
  const auto long_wait = d.set(10s);
  ASSERT_TRUE(long_wait.has_value());
  const auto short_wait = d.set(5ms);
  ASSERT_TRUE(short_wait.has_value());
  EXPECT_NE(short_wait->number, long_wait->number);

  std::this_thread::sleep_for(short_wait->wait);
  std::optional<deadline_timer::arm_order> order;
  EXPECT_TRUE(d.fired(short_wait->number, order));
  // The long wait's message, when it comes at last, finds nothing to do.
  EXPECT_FALSE(d.fired(long_wait->number, order));
  EXPECT_FALSE(order.has_value());
}

TEST(deadline_timer, a_cleared_deadline_never_passes) {
  deadline_timer d;
  const auto armed = d.set(1ms);
  ASSERT_TRUE(armed.has_value());
  d.clear();
  std::this_thread::sleep_for(2ms);
  std::optional<deadline_timer::arm_order> order;
  EXPECT_FALSE(d.fired(armed->number, order));
  EXPECT_FALSE(order.has_value());
  // The timer is gone with its message: a new deadline arms again.
  EXPECT_TRUE(d.set(1s).has_value());
}

}  // namespace
