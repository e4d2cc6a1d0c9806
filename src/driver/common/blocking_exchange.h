#pragma once

#include <caf/after.hpp>
#include <caf/blocking_actor.hpp>
#include <caf/error.hpp>
#include <caf/message.hpp>
#include <caf/scoped_actor.hpp>
#include <caf/sec.hpp>
#include <utility>

namespace ts {

// One request from a blocking actor and the wait for its answer, bounded by `timeout`. The
// bound is the blocking actor's own timed wait on its mailbox: no entry on the actor clock,
// whose thread would be woken for every request. A reply that does not come in time reaches
// `on_error` as the request time-out error the actor system itself gives; a late reply stays
// unread (its request id is never waited for again). `on_reply` and `on_error` are handlers as
// `request(...).receive` takes them.
template <class Destination, class OnReply, class OnError, class Duration>
void blocking_exchange(caf::scoped_actor& self, const Destination& destination, Duration timeout,
                       const caf::message& message, OnReply on_reply, OnError on_error) {
  const auto handle = self->request(destination, caf::infinite, message);
  bool timed_out = false;
  caf::blocking_actor::accept_one_cond condition;
  self->varargs_receive(
      condition, handle.id(), std::move(on_reply), on_error, caf::after(timeout) >> [&timed_out] { timed_out = true; });
  if (timed_out) {
    caf::error err = caf::make_error(caf::sec::request_timeout);
    on_error(err);
  }
}

}  // namespace ts
