/*
 * Checks how queued requests are numbered and found again: by step, by step and exact bytes, or by
 * number. The single test queues five requests, runs lookups that must follow queuing order, and
 * ends with calls that must refuse a number in use or an unknown one.
 */
#include "command/request_container.h"

#include <gtest/gtest.h>

#include "support/hex.h"

namespace {

using ts::driver::device_request;
using ts::driver::request_container;
using ts::driver::step;
using ts::test::hex;

TEST(request_container, lookups_keep_queuing_order) {
  request_container r;
  ASSERT_TRUE(r.queue(step::setting_read, hex("02 00 01 37")));
  ASSERT_TRUE(r.queue(step::register_read, hex("12 00 01")));
  ASSERT_TRUE(r.queue(step::setting_read, hex("02 00 01 20")));
  ASSERT_TRUE(r.queue(step::setting_read, hex("02 00 01 37")));
  ASSERT_TRUE(r.queue(step::setting_read, hex("02 00 01")));
  // Numbers run from 0 in queuing order, so five requests take 0 to 4.
  EXPECT_EQ(r.next_request_number(), 5);

  EXPECT_EQ(r.find_first_request(step::setting_read)->number, 0);
  EXPECT_EQ(r.find_last_request(step::setting_read)->number, 4);
  EXPECT_EQ(r.find_request(step::setting_read, hex("02 00 01 37"))->number, 0);  // the earlier of two equal
  EXPECT_EQ(r.find_request(step::setting_read, hex("02 00 01"))->number, 4);     // a prefix is another key
  EXPECT_EQ(r.find_request(step::setting_read, hex("02 00 01 38")), nullptr);
  EXPECT_EQ(r.find_first_request(step::setting_write), nullptr);
  std::vector<int> numbers;
  for (const auto* q : r.find_requests(step::setting_read)) numbers.push_back(q->number);
  EXPECT_EQ(numbers, (std::vector<int>{0, 2, 3, 4}));

  EXPECT_FALSE(r.queue_request(device_request(2, step::status_read)));  // a number in use
  // The refused request must not replace the one that already holds number 2, the third queued.
  EXPECT_EQ(r.find_by_number(2)->step, step::setting_read);
  EXPECT_TRUE(r.store_answer(1, hex("00 00 01"), ts::driver::error::ok));
  EXPECT_EQ(r.find_first_request(step::register_read)->answer, hex("00 00 01"));
  EXPECT_FALSE(r.store_answer(9, hex("00"), ts::driver::error::ok));
}

}  // namespace
