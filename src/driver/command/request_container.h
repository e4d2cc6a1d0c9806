#pragma once

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "command/device_request.h"

namespace ts::driver {

// The requests of the running device command, looked up by number, by step and by step and
// data. Records with equal keys keep the order in which they were queued; numbers are given in
// queuing order, so the first record of a step is also the one with the lowest number.
class request_container {
 public:
  // At most this many requests make one command: the numbers are 16-bit.
  static constexpr std::size_t capacity = 0xFFFF;

  // The number the next queued request takes: the count of records.
  std::uint16_t next_request_number() const { return static_cast<std::uint16_t>(records_.size()); }
  std::size_t size() const { return records_.size(); }
  bool full() const { return records_.size() >= capacity; }

  // Inserts the record; false (nothing inserted) when its number is taken or the container is
  // full.
  bool queue_request(device_request request);
  // Queues (next number, step, data, wait, delay); false when full.
  bool queue(step s, std::vector<std::uint8_t> data = {}, bool wait_reply = true, std::int64_t delay_ms = 0);
  void clear_requests() { records_.clear(); }

  const device_request* find_by_number(std::uint16_t number) const;
  // The earliest record with that step and exactly that data.
  const device_request* find_request(step s, const std::vector<std::uint8_t>& data) const;
  // Every record with that step, in queuing order.
  std::vector<const device_request*> find_requests(step s) const;
  const device_request* find_first_request(step s) const;
  const device_request* find_last_request(step s) const;

  // Stores the accepted reply of a request; false when no record has that number.
  bool store_answer(std::uint16_t number, const std::vector<std::uint8_t>& bytes, error::value code);

 private:
  struct by_step_data {};
  struct by_step {};
  struct by_number {};

  using container = boost::multi_index_container<
      device_request,
      boost::multi_index::indexed_by<
          boost::multi_index::sequenced<>,
          boost::multi_index::ordered_non_unique<
              boost::multi_index::tag<by_step_data>,
              boost::multi_index::composite_key<
                  device_request, boost::multi_index::member<device_request, step, &device_request::step>,
                  boost::multi_index::member<device_request, std::vector<std::uint8_t>, &device_request::data>>>,
          boost::multi_index::ordered_non_unique<
              boost::multi_index::tag<by_step>,
              boost::multi_index::member<device_request, step, &device_request::step>>,
          boost::multi_index::ordered_unique<
              boost::multi_index::tag<by_number>,
              boost::multi_index::member<device_request, std::uint16_t, &device_request::number>>>>;

  container records_;
};

}  // namespace ts::driver
