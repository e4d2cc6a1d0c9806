/*
 * Checks the names, atoms and registration of the program's CAF message types. Recursive templates
 * walk the compile-time id block and collect it into run-time maps, which are compared with a
 * table read from a data file or tested for texts that collide. The remaining tests work at run
 * time: the registration function fills an actor system config, and a spawned actor shows that two
 * messages which differ only in the type of one element reach separate handlers.
 */
#include "common/type_ids.h"

#include <gtest/gtest.h>

#include <caf/all.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/caf_system.h"
#include "support/test_data.h"

namespace {

// id -> registered name, as transcribed from the message vocabulary's tables.
std::map<int, std::string> transcribed_names() {
  std::map<int, std::string> names;
  // A file that cannot be opened gives an empty map and no error of its own; the size check in the
  // names test is what stops such a run.
  std::ifstream in(ts::test::data_path("program_type_ids.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int id = 0;
    std::string name;
    // Extraction ends at whitespace, so a name in the table must contain no blanks; for example it
    // is std::vector<uint8_t> and not a spelling with a space. Anything after the second column is
    // ignored, and a repeated id keeps its last name.
    fields >> id >> name;
    names[id] = name;
  }
  return names;
}

// Visits the half-open range from Id to End, one instantiation per id, and stops when both are
// equal. An id without a registered name has no complete type_name_by_id, so the completeness
// check skips the gap where reading its value would not compile.
template <caf::type_id_t Id, caf::type_id_t End>
void collect_names(std::map<int, std::string>& out) {
  if constexpr (Id < End) {
    if constexpr (caf::detail::is_complete<caf::type_name_by_id<Id>>::value) out[Id] = caf::type_name_by_id<Id>::value;
    collect_names<Id + 1, End>(out);
  }
}

// The map is keyed by atom value and emplace keeps the first entry, so two atoms with the same
// text end up as one entry. The size check in the atom test depends on that. Types that are no
// atoms are passed over.
template <caf::type_id_t Id, caf::type_id_t End>
void collect_atoms(std::map<caf::atom_value, int>& out) {
  if constexpr (Id < End) {
    if constexpr (caf::detail::is_complete<caf::type_by_id<Id>>::value) {
      using type = typename caf::type_by_id<Id>::type;
      if constexpr (caf::is_atom_constant<type>::value) out.emplace(type::value, Id);
    }
    collect_atoms<Id + 1, End>(out);
  }
}

TEST(type_ids, program_block_names_match_the_vocabulary) {
  const auto expected = transcribed_names();
  // The 13 ids from 200 to 212 and the 122 atoms counted in the next test add up to 135. Stopping
  // here keeps a short or unreadable table from producing one huge map difference below.
  ASSERT_EQ(expected.size(), 135u);
  std::map<int, std::string> actual;
  collect_names<caf::id_block::ts_program::begin, caf::id_block::ts_program::end>(actual);
  EXPECT_EQ(actual, expected);
}

TEST(type_ids, atoms_have_distinct_texts_apart_from_the_actor_library_s_own) {
  std::map<caf::atom_value, int> atoms;
  collect_atoms<caf::id_block::ts_program::begin, caf::id_block::ts_program::end>(atoms);
  EXPECT_EQ(atoms.size(), 122u);  // 213-335 without 267; equal texts would have merged entries
  const caf::atom_value library_atoms[] = {
      caf::add_atom::value,     caf::close_atom::value,   caf::connect_atom::value, caf::delete_atom::value,
      caf::flush_atom::value,   caf::forward_atom::value, caf::get_atom::value,     caf::idle_atom::value,
      caf::join_atom::value,    caf::leave_atom::value,   caf::link_atom::value,    caf::monitor_atom::value,
      caf::ok_atom::value,      caf::open_atom::value,    caf::put_atom::value,     caf::reset_atom::value,
      caf::spawn_atom::value,   caf::stream_atom::value,  caf::sys_atom::value,     caf::tick_atom::value,
      caf::timeout_atom::value, caf::update_atom::value,  caf::publish_atom::value, caf::subscribe_atom::value};
  // An atom's type follows from its encoded text alone, so a program atom spelled like one of the
  // library's would be the very same type and handlers could not tell the two apart.
  for (auto a : library_atoms) EXPECT_EQ(atoms.count(a), 0u) << caf::to_string(a);
}

TEST(type_ids, value_types_are_registered_under_their_names_also_twice) {
  ts::caf_system_config config;
  ts::add_program_message_types(config);
  ts::add_program_message_types(config);  // a second run of the driver thread registers again
  const auto expected = transcribed_names();
  for (int id = 200; id <= 212; ++id)
    EXPECT_EQ(config.value_factories_by_name.count(expected.at(id)), 1u) << expected.at(id);
  EXPECT_EQ(config.type_names_by_rtti.at(typeid(std::vector<uint8_t>)), "std::vector<uint8_t>");
  EXPECT_EQ(config.type_names_by_rtti.at(typeid(ts::error)), "ts::error");
}

// The two forms of res_to_device_atom differ only in the type of their third element.
TEST(type_ids, the_two_res_to_device_forms_reach_their_own_handlers) {
  ts::caf_system_config config;
  // Registration comes before the system is built on this config. The system refers to the config,
  // so the config is declared first and therefore destroyed last.
  ts::add_program_message_types(config);
  caf::actor_system system{config};
  auto handler = system.spawn(
      [](caf::event_based_actor*, int) -> caf::behavior {
        return {
            [](ts::res_to_device_atom, const std::string&, ts::driver::command_type, ts::driver::error::value,
               const std::string&) { return std::string("outcome"); },
            [](ts::res_to_device_atom, const std::string&, uint8_t, ts::driver::error::value, const std::string&) {
              return std::string("answer");
            },
        };
      },
      0);
  caf::scoped_actor self{system};
  // The generic lambda keeps the static type of its argument, and that type alone selects the
  // handler. An error or a wait of more than five seconds ends in the second callback, whose
  // rendered text then fails the comparison, so the test does not hang.
  auto ask = [&](auto third) {
    std::string got;
    self->request(handler, std::chrono::seconds(5), ts::res_to_device_atom_v, std::string("1"), third,
                  ts::driver::error::ok, std::string())
        .receive([&](const std::string& s) { got = s; }, [&](caf::error& e) { got = system.render(e); });
    return got;
  };
  EXPECT_EQ(ask(ts::driver::command_type::OPEN_DEVICE), "outcome");
  EXPECT_EQ(ask(uint8_t{0xF0}), "answer");
  // The handler has no end of its own; this asks it to quit before the system is torn down,
  // because the system's destructor waits for actors still running.
  self->send_exit(handler, caf::exit_reason::user_shutdown);
}

}  // namespace
