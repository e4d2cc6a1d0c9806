#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ts {

// A deadline that moves with every request an actor waits for, kept with as few timer messages
// as can be: a new deadline needs a timer message of its own only when none already on its way
// comes by then. A timer message that comes before the deadline orders one for the rest of the
// wait. Every timer message costs the actor clock's thread a wake-up, so an actor that waits
// for one request after another within the same few seconds arms one timer, not one each.
// Used inside one actor; no lock.
class deadline_timer {
 public:
  using clock = std::chrono::steady_clock;
  // A timer message to send: `number` in it, after `wait`.
  struct arm_order {
    clock::duration wait;
    std::uint64_t number;
  };

  // The deadline is `wait` from now; an order when a timer message must be sent for it.
  std::optional<arm_order> set(clock::duration wait) {
    const clock::time_point now = clock::now();
    deadline_ = now + wait;
    has_deadline_ = true;
    return arm_by(now);
  }
  // No deadline any more; a timer message on its way comes to nothing.
  void clear() { has_deadline_ = false; }

  // Timer message `number` came. True when the deadline has passed (it is then cleared);
  // otherwise `order` may be set for the rest of the wait.
  bool fired(std::uint64_t number, std::optional<arm_order>& order) {
    if (number == armed_number_) has_armed_ = false;
    if (!has_deadline_) return false;
    const clock::time_point now = clock::now();
    if (now >= deadline_) {
      has_deadline_ = false;
      return true;
    }
    order = arm_by(now);
    return false;
  }

 private:
  std::optional<arm_order> arm_by(clock::time_point now) {
    if (has_armed_ && armed_at_ <= deadline_) return std::nullopt;
    armed_at_ = deadline_;
    has_armed_ = true;
    ++armed_number_;
    return arm_order{deadline_ - now, armed_number_};
  }

  // Plain values with flags rather than optionals: GCC's -O2 flow analysis reads a disengaged
  // optional's payload as used uninitialised here.
  clock::time_point deadline_{};
  bool has_deadline_ = false;
  clock::time_point armed_at_{};  // when the last timer message sent comes
  bool has_armed_ = false;
  std::uint64_t armed_number_ = 0;
};

}  // namespace ts
