#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ts::driver {

enum class channel_op_status { success, closed };

// A ring of `Capacity` slots that holds at most Capacity - 1 values in arrival order.
// A full channel blocks its producers and an empty one its consumers; closing wakes both.
// After close, waiting values can still be popped, and pushes are dropped.
// Any number of OS threads may produce and consume at once.
template <typename T, std::size_t Capacity>
class bounded_channel {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

 public:
  static constexpr std::size_t capacity = Capacity;

  bounded_channel() : slots_(Capacity) {}
  bounded_channel(const bounded_channel&) = delete;
  bounded_channel& operator=(const bounded_channel&) = delete;

  channel_op_status push(T value) {
    std::unique_lock<std::mutex> lock(mutex_);
    not_full_.wait(lock, [this] { return closed_ || !full(); });
    if (closed_) return channel_op_status::closed;
    slots_[producer_] = std::move(value);
    producer_ = (producer_ + 1) & (Capacity - 1);
    lock.unlock();
    not_empty_.notify_one();
    return channel_op_status::success;
  }

  // Leaves `value` unchanged when the channel is closed and empty.
  channel_op_status pop(T& value) {
    std::unique_lock<std::mutex> lock(mutex_);
    not_empty_.wait(lock, [this] { return closed_ || !empty(); });
    if (empty()) return channel_op_status::closed;
    value = std::move(*slots_[consumer_]);
    slots_[consumer_].reset();
    consumer_ = (consumer_ + 1) & (Capacity - 1);
    lock.unlock();
    not_full_.notify_one();
    return channel_op_status::success;
  }

  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      closed_ = true;
    }
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  bool is_closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (producer_ + Capacity - consumer_) & (Capacity - 1);
  }

 private:
  bool empty() const { return producer_ == consumer_; }
  bool full() const { return ((producer_ + 1) & (Capacity - 1)) == consumer_; }

  mutable std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::vector<std::optional<T>> slots_;
  std::size_t producer_ = 0;
  std::size_t consumer_ = 0;
  bool closed_ = false;
};

}  // namespace ts::driver
