/*
 * Checks the table of waits that the component hands out against an independently written list of
 * 82 millisecond values. The first test walks an array of member-function pointers and calls each
 * one through the base interface; the array index is the only tie between a getter and its
 * expected value, so both arrays must keep the same order and length. The second test derives from
 * the table class and overrides three getters, which shows that four other slots get their wait
 * through virtual calls and not from numbers of their own.
 */
#include "common/timeouts.h"

#include <gtest/gtest.h>

namespace {

using ts::timeouts_base;

// Transcribed slot by slot from the table of waits, independently of the implementation; the
// waits of a handle's creation (27, 56, 63, 66) are lengthened for a loaded machine.
constexpr long long expected_ms[82] = {
    60000, 60000, 70000, 70000, 70000, 2000, 2000,  10000, 2000,  2000,   // 0-9
    1000,  2000,  2000,  200,   2000,  2000, 2000,  2000,  1000,  10000,  // 10-19
    2000,  5000,  18000, 2000,  5000,  2000, 2000,  10000, 2000,  2000,   // 20-29
    2000,  200,   10000, 2000,  2000,  2000, 10000, 2000,  2000,  2000,   // 30-39
    10000, 10000, 2000,  2000,  500,   2000, 2000,  2000,  2000,  2000,   // 40-49
    2000,  200,   2000,  2000,  2000,  2000, 15000, 1000,  10000, 30000,  // 50-59
    30000, 60000, 5000,  15000, 1000,  500,  15000, 1000,  10000, 10000,  // 60-69
    9000,  1000,  1000,  1000,  1000,  1000, 60000, 60000, 5000,  10000,  // 70-79
    10000, 15000,                                                         // 80-81
};

// The getters in declaration order: the slot of each is its index here.
using getter = timeouts_base::duration (timeouts_base::*)() const;
// The size is spelled out, so a list with fewer entries would still compile and leave null member
// pointers at its end, which the loop below must not call. The named getters hold their place in
// the numbering: actor_init is slot 27, between reserved_26 and actor_terminate at 28, and
// remote_read is slot 81.
const getter slots[82] = {
    &timeouts_base::reserved_00,         &timeouts_base::reserved_01,
    &timeouts_base::reserved_02,         &timeouts_base::reserved_03,
    &timeouts_base::reserved_04,         &timeouts_base::reserved_05,
    &timeouts_base::reserved_06,         &timeouts_base::reserved_07,
    &timeouts_base::reserved_08,         &timeouts_base::reserved_09,
    &timeouts_base::reserved_10,         &timeouts_base::reserved_11,
    &timeouts_base::reserved_12,         &timeouts_base::reserved_13,
    &timeouts_base::reserved_14,         &timeouts_base::reserved_15,
    &timeouts_base::reserved_16,         &timeouts_base::reserved_17,
    &timeouts_base::reserved_18,         &timeouts_base::reserved_19,
    &timeouts_base::reserved_20,         &timeouts_base::reserved_21,
    &timeouts_base::reserved_22,         &timeouts_base::reserved_23,
    &timeouts_base::reserved_24,         &timeouts_base::reserved_25,
    &timeouts_base::reserved_26,         &timeouts_base::actor_init,
    &timeouts_base::actor_terminate,     &timeouts_base::reserved_29,
    &timeouts_base::reserved_30,         &timeouts_base::reserved_31,
    &timeouts_base::reserved_32,         &timeouts_base::reserved_33,
    &timeouts_base::reserved_34,         &timeouts_base::reserved_35,
    &timeouts_base::reserved_36,         &timeouts_base::reserved_37,
    &timeouts_base::reserved_38,         &timeouts_base::reserved_39,
    &timeouts_base::reserved_40,         &timeouts_base::reserved_41,
    &timeouts_base::reserved_42,         &timeouts_base::reserved_43,
    &timeouts_base::reserved_44,         &timeouts_base::reserved_45,
    &timeouts_base::reserved_46,         &timeouts_base::reserved_47,
    &timeouts_base::reserved_48,         &timeouts_base::reserved_49,
    &timeouts_base::reserved_50,         &timeouts_base::reserved_51,
    &timeouts_base::reserved_52,         &timeouts_base::reserved_53,
    &timeouts_base::reserved_54,         &timeouts_base::reserved_55,
    &timeouts_base::device_manager_init, &timeouts_base::terminate_device_manager,
    &timeouts_base::device_command,      &timeouts_base::begin_read_records,
    &timeouts_base::picture_transfer,    &timeouts_base::init_mgm,
    &timeouts_base::download_file,       &timeouts_base::init_device,
    &timeouts_base::terminate_device,    &timeouts_base::manager_request,
    &timeouts_base::main_client_init,    &timeouts_base::terminate_main_client,
    &timeouts_base::interface_conn_id,   &timeouts_base::add_interface,
    &timeouts_base::command_receive,     &timeouts_base::reserved_71,
    &timeouts_base::reserved_72,         &timeouts_base::reserved_73,
    &timeouts_base::reserved_74,         &timeouts_base::reserved_75,
    &timeouts_base::fiscal_operation,    &timeouts_base::report,
    &timeouts_base::ofd_connect,         &timeouts_base::ofd_read,
    &timeouts_base::ofd_check_connect,   &timeouts_base::remote_read,
};

TEST(timeouts, every_slot_returns_its_wait) {
  const auto table = ts::get_timeouts_component();
  // The pointers in slots belong to the base type, so the call goes through a base reference and
  // is dispatched to the table's own override. The reference does not own the table; the pointer
  // above has to live as long as the loop.
  const timeouts_base& t = *table;
  int slot = 0;
  for (const getter g : slots) {
    // For slot 27 this calls actor_init() and expects 10000. count() strips the unit, so a
    // duration type counting in anything but milliseconds would fail here too. EXPECT lets the
    // loop go on, so one run reports each slot that differs.
    EXPECT_EQ((t.*g)().count(), expected_ms[slot]) << "slot " << slot;
    ++slot;
  }
}

// Slots 1, 3, 4 and 41 have no wait of their own: they answer what the interface gives for
// slots 0, 2, 2 and 40, so a table that changes those changes them too.
TEST(timeouts, the_four_sharing_slots_follow_their_partner_through_the_interface) {
  // The values 1, 2 and 3 differ from each other and from the table's 60000, 70000 and 10000, so a
  // sharing slot that held a number of its own, or followed the wrong partner, would be noticed.
  struct changed_partners final : ts::timeouts {
    duration reserved_00() const override { return duration(1); }
    duration reserved_02() const override { return duration(2); }
    duration reserved_40() const override { return duration(3); }
  };
  const changed_partners t;
  // None of these four is overridden above, so the inherited body runs and calls its partner on
  // this same object: reserved_41() reaches the new reserved_40() and gives 3 in place of 10000.
  EXPECT_EQ(t.reserved_01().count(), 1);
  EXPECT_EQ(t.reserved_03().count(), 2);
  EXPECT_EQ(t.reserved_04().count(), 2);
  EXPECT_EQ(t.reserved_41().count(), 3);
}

}  // namespace
