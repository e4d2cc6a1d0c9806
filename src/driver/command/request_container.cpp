/*
 * Keeps the requests of one command in a single set of records and finds them again through its
 * ordered indexes. A request is queued under the current record count as its number, its reply is
 * later written into the same record by that number, and readers then look it up by step, or by
 * step and data. The single lookups return a pointer into the container, or null when nothing
 * matches, so a pointer must not outlive clear_requests.
 */
#include "command/request_container.h"

#include <tuple>

namespace ts::driver {

bool request_container::queue_request(device_request request) {
  if (full()) return false;
  // The unique number index turns away a record whose number is taken; equal steps and data are
  // let in.
  return records_.push_back(std::move(request)).second;
}

bool request_container::queue(step s, std::vector<std::uint8_t> data, bool wait_reply, std::int64_t delay_ms) {
  return queue_request(device_request(next_request_number(), s, std::move(data), wait_reply, delay_ms));
}

const device_request* request_container::find_by_number(std::uint16_t number) const {
  const auto& index = records_.get<by_number>();
  const auto it = index.find(number);
  return it == index.end() ? nullptr : &*it;
}

const device_request* request_container::find_request(step s, const std::vector<std::uint8_t>& data) const {
  // find() may give any of several equal records; the range starts at the earliest queued.
  const auto range = records_.get<by_step_data>().equal_range(std::make_tuple(s, data));
  return range.first == range.second ? nullptr : &*range.first;
}

std::vector<const device_request*> request_container::find_requests(step s) const {
  std::vector<const device_request*> found;
  const auto range = records_.get<by_step>().equal_range(s);
  for (auto it = range.first; it != range.second; ++it) found.push_back(&*it);
  return found;
}

const device_request* request_container::find_first_request(step s) const {
  const auto range = records_.get<by_step>().equal_range(s);
  return range.first == range.second ? nullptr : &*range.first;
}

const device_request* request_container::find_last_request(step s) const {
  const auto range = records_.get<by_step>().equal_range(s);
  if (range.first == range.second) return nullptr;
  // range.second is one past the step's last record, so the empty range has to be ruled out before
  // stepping back.
  auto last = range.second;
  --last;
  return &*last;
}

bool request_container::store_answer(std::uint16_t number, const std::vector<std::uint8_t>& bytes, error::value code) {
  auto& index = records_.get<by_number>();
  const auto it = index.find(number);
  if (it == index.end()) return false;
  // Records are const through an index, so changes go through modify. The lambda touches no key
  // field (step, data, number), so the record keeps its place in each index.
  index.modify(it, [&](device_request& r) {
    r.answer = bytes;
    r.answer_code = code;
    r.answered = true;
  });
  return true;
}

}  // namespace ts::driver
