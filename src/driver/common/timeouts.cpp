/*
 * Supplies the figures behind the timeouts_base table. A getter either returns a fixed number of
 * milliseconds or, for four of the reserved ones, asks another getter through the base class, so
 * that the two cannot drift apart. No getter reads or changes any state, so calls may come in any
 * order and from any thread. Callers get the table from get_timeouts_component and see only the
 * base class. Some figures are tied to each other by size, above all the outer initialisation
 * waits to actor_init, so a change to one has to be checked against the others.
 */
#include "common/timeouts.h"

namespace ts {

using namespace std::chrono_literals;

// Read by reserved_01 as well, so a new figure here changes both. The ms literal already has the
// type of duration; a coarser one such as 60s would convert by itself, while a finer one in us
// would not compile without a cast.
timeouts_base::duration timeouts::reserved_00() const { return 60000ms; }
// Shares the wait of reserved_00.
timeouts_base::duration timeouts::reserved_01() const { return static_cast<const timeouts_base*>(this)->reserved_00(); }
// The longest limit in the table, given out by three getters: reserved_03 and reserved_04 forward
// here.
timeouts_base::duration timeouts::reserved_02() const { return 70000ms; }
// Shares the wait of reserved_02.
timeouts_base::duration timeouts::reserved_03() const { return static_cast<const timeouts_base*>(this)->reserved_02(); }
// Shares the wait of reserved_02.
timeouts_base::duration timeouts::reserved_04() const { return static_cast<const timeouts_base*>(this)->reserved_02(); }
// From here to reserved_26 each getter has its own literal. Equal figures are not linked: raising
// this 2000 ms leaves reserved_06 at 2000 ms.
timeouts_base::duration timeouts::reserved_05() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_06() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_07() const { return 10000ms; }
timeouts_base::duration timeouts::reserved_08() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_09() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_10() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_11() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_12() const { return 2000ms; }
// 200 ms is the smallest figure in the table; reserved_31 and reserved_51 have it too, each as a
// literal of its own.
timeouts_base::duration timeouts::reserved_13() const { return 200ms; }
timeouts_base::duration timeouts::reserved_14() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_15() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_16() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_17() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_18() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_19() const { return 10000ms; }
timeouts_base::duration timeouts::reserved_20() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_21() const { return 5000ms; }
timeouts_base::duration timeouts::reserved_22() const { return 18000ms; }
timeouts_base::duration timeouts::reserved_23() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_24() const { return 5000ms; }
timeouts_base::duration timeouts::reserved_25() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_26() const { return 2000ms; }
// The waits of a handle's creation are answers from actors of this process, which come at once
// unless the machine is busy: their limits are made for a slow, loaded machine, so that creating
// a handle never fails there (the waits given for them, 1 to 2 s, are passed under load; only
// a broken actor ever reaches these). The outer waits outlast the device's inner one.
timeouts_base::duration timeouts::actor_init() const { return 10000ms; }
// A fifth of actor_init: the allowance for a loaded machine described above is made for creation,
// not for ending an actor.
timeouts_base::duration timeouts::actor_terminate() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_29() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_30() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_31() const { return 200ms; }
timeouts_base::duration timeouts::reserved_32() const { return 10000ms; }
timeouts_base::duration timeouts::reserved_33() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_34() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_35() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_36() const { return 10000ms; }
timeouts_base::duration timeouts::reserved_37() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_38() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_39() const { return 2000ms; }
// Also the figure of reserved_41, which forwards here.
timeouts_base::duration timeouts::reserved_40() const { return 10000ms; }
// Shares the wait of reserved_40.
timeouts_base::duration timeouts::reserved_41() const { return static_cast<const timeouts_base*>(this)->reserved_40(); }
timeouts_base::duration timeouts::reserved_42() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_43() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_44() const { return 500ms; }
timeouts_base::duration timeouts::reserved_45() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_46() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_47() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_48() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_49() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_50() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_51() const { return 200ms; }
timeouts_base::duration timeouts::reserved_52() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_53() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_54() const { return 2000ms; }
timeouts_base::duration timeouts::reserved_55() const { return 2000ms; }
// Has to stay above actor_init: 15000 ms against 10000 ms leaves the outer wait 5000 ms after the
// inner limit has run out, so the outer one does not give up first. init_device and
// main_client_init have the same figure and so the same margin.
timeouts_base::duration timeouts::device_manager_init() const { return 15000ms; }
timeouts_base::duration timeouts::terminate_device_manager() const { return 1000ms; }
timeouts_base::duration timeouts::device_command() const { return 10000ms; }
timeouts_base::duration timeouts::begin_read_records() const { return 30000ms; }
timeouts_base::duration timeouts::picture_transfer() const { return 30000ms; }
timeouts_base::duration timeouts::init_mgm() const { return 60000ms; }
timeouts_base::duration timeouts::download_file() const { return 5000ms; }
timeouts_base::duration timeouts::init_device() const { return 15000ms; }
timeouts_base::duration timeouts::terminate_device() const { return 1000ms; }
// The shortest of the limits that are not reserved; a request that has to wait behind longer work
// uses up its 500 ms there.
timeouts_base::duration timeouts::manager_request() const { return 500ms; }
timeouts_base::duration timeouts::main_client_init() const { return 15000ms; }
timeouts_base::duration timeouts::terminate_main_client() const { return 1000ms; }
// A new link's connection id and its taking the frame layer are answers of an actor of this
// process as well: limits for a loaded machine, as the creation's.
timeouts_base::duration timeouts::interface_conn_id() const { return 10000ms; }
timeouts_base::duration timeouts::add_interface() const { return 10000ms; }
// 1000 ms below device_command: of two waits started together, the one with this limit ends first,
// at 9000 ms against 10000 ms.
timeouts_base::duration timeouts::command_receive() const { return 9000ms; }
timeouts_base::duration timeouts::reserved_71() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_72() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_73() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_74() const { return 1000ms; }
timeouts_base::duration timeouts::reserved_75() const { return 1000ms; }
timeouts_base::duration timeouts::fiscal_operation() const { return 60000ms; }
timeouts_base::duration timeouts::report() const { return 60000ms; }
// Half of ofd_check_connect, so the two connection limits are not interchangeable.
timeouts_base::duration timeouts::ofd_connect() const { return 5000ms; }
// Applies to one read, not to the whole answer: an answer that takes three reads may last up to 3
// x 10000 = 30000 ms before a limit is passed.
timeouts_base::duration timeouts::ofd_read() const { return 10000ms; }
timeouts_base::duration timeouts::ofd_check_connect() const { return 10000ms; }
timeouts_base::duration timeouts::remote_read() const { return 15000ms; }

// Makes a new table on each call and hands its ownership to the caller. The result is never null,
// as a failed allocation throws. The tables hold no data, so two of them give the same figures and
// one may be dropped while another is in use.
std::unique_ptr<timeouts_base> get_timeouts_component() { return std::make_unique<timeouts>(); }

}  // namespace ts
