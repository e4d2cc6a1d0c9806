/*
 * Declares the table of time limits as an abstract class, the one concrete class that fills it,
 * and a factory that joins them. Code that waits holds a timeouts_base pointer from
 * get_timeouts_component and asks it for a limit at the moment of waiting, so the figures can
 * change without that code being compiled again. The order of the virtual functions in the base
 * class is part of the contract, because callers reach a getter by its place in the table. The
 * getters are const and take no arguments, so a limit cannot depend on the device or the command
 * at hand.
 */
#pragma once

#include <chrono>
#include <memory>

namespace ts {

// Every wait for an actor answer, in milliseconds, and after them the limits of the OFD relay's
// network work. The reserved getters are kept so that the table keeps its layout; nothing in
// the driver waits on them.
class timeouts_base {
 public:
  using duration = std::chrono::milliseconds;

  // Virtual because the factory hands out a timeouts object as a unique_ptr to this base, which
  // deletes it through the base pointer. Without it that deletion would be undefined behaviour.
  virtual ~timeouts_base() = default;

  // The numbers at the right count the getters from 0 in the order of declaration. They are not
  // raw positions in the virtual table, since the destructor is declared first and takes room in
  // front of them. A getter inserted in the middle would move each one after it, and code built
  // against the old order would then call the wrong limit; a new getter belongs at the end.
  virtual duration reserved_00() const = 0;               // 0
  virtual duration reserved_01() const = 0;               // 1
  virtual duration reserved_02() const = 0;               // 2
  virtual duration reserved_03() const = 0;               // 3
  virtual duration reserved_04() const = 0;               // 4
  virtual duration reserved_05() const = 0;               // 5
  virtual duration reserved_06() const = 0;               // 6
  virtual duration reserved_07() const = 0;               // 7
  virtual duration reserved_08() const = 0;               // 8
  virtual duration reserved_09() const = 0;               // 9
  virtual duration reserved_10() const = 0;               // 10
  virtual duration reserved_11() const = 0;               // 11
  virtual duration reserved_12() const = 0;               // 12
  virtual duration reserved_13() const = 0;               // 13
  virtual duration reserved_14() const = 0;               // 14
  virtual duration reserved_15() const = 0;               // 15
  virtual duration reserved_16() const = 0;               // 16
  virtual duration reserved_17() const = 0;               // 17
  virtual duration reserved_18() const = 0;               // 18
  virtual duration reserved_19() const = 0;               // 19
  virtual duration reserved_20() const = 0;               // 20
  virtual duration reserved_21() const = 0;               // 21
  virtual duration reserved_22() const = 0;               // 22
  virtual duration reserved_23() const = 0;               // 23
  virtual duration reserved_24() const = 0;               // 24
  virtual duration reserved_25() const = 0;               // 25
  virtual duration reserved_26() const = 0;               // 26
  // Getters 27 and 28 are in use although they stand between reserved ones, so the reserved
  // entries cannot be cut out as one block: dropping 0 to 26 would turn this into number 0.
  virtual duration actor_init() const = 0;                // 27
  virtual duration actor_terminate() const = 0;           // 28
  virtual duration reserved_29() const = 0;               // 29
  virtual duration reserved_30() const = 0;               // 30
  virtual duration reserved_31() const = 0;               // 31
  virtual duration reserved_32() const = 0;               // 32
  virtual duration reserved_33() const = 0;               // 33
  virtual duration reserved_34() const = 0;               // 34
  virtual duration reserved_35() const = 0;               // 35
  virtual duration reserved_36() const = 0;               // 36
  virtual duration reserved_37() const = 0;               // 37
  virtual duration reserved_38() const = 0;               // 38
  virtual duration reserved_39() const = 0;               // 39
  virtual duration reserved_40() const = 0;               // 40
  virtual duration reserved_41() const = 0;               // 41
  virtual duration reserved_42() const = 0;               // 42
  virtual duration reserved_43() const = 0;               // 43
  virtual duration reserved_44() const = 0;               // 44
  virtual duration reserved_45() const = 0;               // 45
  virtual duration reserved_46() const = 0;               // 46
  virtual duration reserved_47() const = 0;               // 47
  virtual duration reserved_48() const = 0;               // 48
  virtual duration reserved_49() const = 0;               // 49
  virtual duration reserved_50() const = 0;               // 50
  virtual duration reserved_51() const = 0;               // 51
  virtual duration reserved_52() const = 0;               // 52
  virtual duration reserved_53() const = 0;               // 53
  virtual duration reserved_54() const = 0;               // 54
  virtual duration reserved_55() const = 0;               // 55
  // From 56 to 70 the getters are in use without a gap. They come as waits for starting, working
  // and ending, and the limits for starting are the longer ones: 15000 ms here against 1000 ms for
  // terminate_device_manager.
  virtual duration device_manager_init() const = 0;       // 56
  virtual duration terminate_device_manager() const = 0;  // 57
  virtual duration device_command() const = 0;            // 58
  virtual duration begin_read_records() const = 0;        // 59
  virtual duration picture_transfer() const = 0;          // 60
  virtual duration init_mgm() const = 0;                  // 61
  virtual duration download_file() const = 0;             // 62
  virtual duration init_device() const = 0;               // 63
  virtual duration terminate_device() const = 0;          // 64
  virtual duration manager_request() const = 0;           // 65
  virtual duration main_client_init() const = 0;          // 66
  virtual duration terminate_main_client() const = 0;     // 67
  virtual duration interface_conn_id() const = 0;         // 68
  virtual duration add_interface() const = 0;             // 69
  virtual duration command_receive() const = 0;           // 70
  // Five reserved places, 71 to 75, keep fiscal_operation at 76.
  virtual duration reserved_71() const = 0;               // 71
  virtual duration reserved_72() const = 0;               // 72
  virtual duration reserved_73() const = 0;               // 73
  virtual duration reserved_74() const = 0;               // 74
  virtual duration reserved_75() const = 0;               // 75
  // This and report allow 60000 ms, six times the limit of device_command, so an operation of this
  // kind waited for with the ordinary command limit could be given up while it is still running.
  virtual duration fiscal_operation() const = 0;          // 76
  virtual duration report() const = 0;                    // 77
  // The OFD relay: a connection to an exchange server (OFD, marking, key server), the wait for
  // each read of its answer, a reachability check or remote connection, and the wait for each
  // read of the remote relay.
  virtual duration ofd_connect() const = 0;        // 78
  // A limit for one read, counted anew for the next one. It bounds the silence between two pieces
  // of an answer and not the length of the exchange, so a caller that needs a bound on the whole
  // has to keep its own.
  virtual duration ofd_read() const = 0;           // 79
  virtual duration ofd_check_connect() const = 0;  // 80
  // The last getter, number 81, which makes 82 in all. As with ofd_read the limit starts again
  // with each read, but at 15000 ms instead of 10000 ms.
  virtual duration remote_read() const = 0;        // 81
};

// The concrete table. It has no data members, so creating one costs little, a copy equals its
// source, and threads that share one have nothing to contend for. The class is not final: a class
// derived from it can replace a single limit, and the getters that forward to that limit then
// follow, because they forward by a virtual call.
class timeouts : public timeouts_base {
 public:
  // The order of the overrides does not matter to callers, as the base class alone fixes the
  // places. The word override makes the compiler reject a getter whose name or signature no longer
  // matches the base; without it such a getter would become a new function and leave the base one
  // pure.
  duration reserved_00() const override;
  duration reserved_01() const override;
  duration reserved_02() const override;
  duration reserved_03() const override;
  duration reserved_04() const override;
  duration reserved_05() const override;
  duration reserved_06() const override;
  duration reserved_07() const override;
  duration reserved_08() const override;
  duration reserved_09() const override;
  duration reserved_10() const override;
  duration reserved_11() const override;
  duration reserved_12() const override;
  duration reserved_13() const override;
  duration reserved_14() const override;
  duration reserved_15() const override;
  duration reserved_16() const override;
  duration reserved_17() const override;
  duration reserved_18() const override;
  duration reserved_19() const override;
  duration reserved_20() const override;
  duration reserved_21() const override;
  duration reserved_22() const override;
  duration reserved_23() const override;
  duration reserved_24() const override;
  duration reserved_25() const override;
  duration reserved_26() const override;
  // Each base getter needs its override here. If one is left out, this class stays abstract and
  // the make_unique call in get_timeouts_component stops compiling.
  duration actor_init() const override;
  duration actor_terminate() const override;
  duration reserved_29() const override;
  duration reserved_30() const override;
  duration reserved_31() const override;
  duration reserved_32() const override;
  duration reserved_33() const override;
  duration reserved_34() const override;
  duration reserved_35() const override;
  duration reserved_36() const override;
  duration reserved_37() const override;
  duration reserved_38() const override;
  duration reserved_39() const override;
  duration reserved_40() const override;
  duration reserved_41() const override;
  duration reserved_42() const override;
  duration reserved_43() const override;
  duration reserved_44() const override;
  duration reserved_45() const override;
  duration reserved_46() const override;
  duration reserved_47() const override;
  duration reserved_48() const override;
  duration reserved_49() const override;
  duration reserved_50() const override;
  duration reserved_51() const override;
  duration reserved_52() const override;
  duration reserved_53() const override;
  duration reserved_54() const override;
  duration reserved_55() const override;
  duration device_manager_init() const override;
  duration terminate_device_manager() const override;
  duration device_command() const override;
  duration begin_read_records() const override;
  duration picture_transfer() const override;
  duration init_mgm() const override;
  duration download_file() const override;
  duration init_device() const override;
  duration terminate_device() const override;
  duration manager_request() const override;
  duration main_client_init() const override;
  duration terminate_main_client() const override;
  duration interface_conn_id() const override;
  duration add_interface() const override;
  duration command_receive() const override;
  duration reserved_71() const override;
  duration reserved_72() const override;
  duration reserved_73() const override;
  duration reserved_74() const override;
  duration reserved_75() const override;
  duration fiscal_operation() const override;
  duration report() const override;
  duration ofd_connect() const override;
  duration ofd_read() const override;
  duration ofd_check_connect() const override;
  duration remote_read() const override;
};

// The one place that names the concrete class for callers. They own the returned table and must
// keep it for as long as they ask it for limits; the durations themselves are plain values and
// outlive it.
std::unique_ptr<timeouts_base> get_timeouts_component();

}  // namespace ts
