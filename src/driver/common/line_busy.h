#pragma once

// An answer still arriving on a register's line. At a slow speed one answer can take longer
// than the wait for it (a settings listing takes about 11 s at 2400 baud and 22 s at 1200), so
// the waits for a register's answer count from the last bytes heard, not from the request.
//
// The frame layer tells of a frame that is still arriving, at most once per interval for each
// connection, and the notice travels up the link to the register's actors:
//   transport actor -> package actor -> main client   (line_busy_atom, link name, conn_id)
//   main client -> device manager                     (line_busy_atom, uid) for each register
//                                                      listed on that connection
//   device manager -> buffered-task and command actor (line_busy_atom)
// A waiting buffered task and a waiting command request then wait their whole time again; the
// command's own deadline still bounds it.

#include <caf/atom.hpp>
#include <chrono>

namespace ts {

using line_busy_atom = caf::atom_constant<caf::atom("linebusy")>;
constexpr line_busy_atom line_busy_atom_v{};

// Far below every answer wait, so that bytes arriving without a pause keep each wait open.
constexpr std::chrono::milliseconds line_busy_interval{500};

}  // namespace ts
