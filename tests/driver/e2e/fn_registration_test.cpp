// A point-of-sale program registers the register's FN, not yet registered, under FFD 1.1 and
// 1.2, changes the registration and closes its archive; the FN keeps each as a document and a
// registration record, and the registration data read back give the tags and the split activity
// flags; a closed archive signs no more shifts, and its report names the register and its user.
// The register refuses a registration it would refuse (its number, the INNs, tags that exclude
// each other, one past the FN's last), and a clock set back before the FN's last document. An FN
// is replaced by a new one put in after the old one's archive is closed, whose first document is
// the replacement. A registration that the register carries out and then loses the link over is
// in the FN once. An FN in fiscal mode holds its registration from the start, and its parameters
// change as on any registered register.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/fn_requisites.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::fn_registration;
using ts::kkt_emulator::tlv;
namespace doc = ts::kkt_emulator::fn_document_type;

// Ordinal 1 with its check part for the user's INN 7700000009 and the serial number
// 00106700123456.
const char* const registration_number = "0000000001010372    ";
// The same as the driver reads it back: the FN's padding is not handed out.
const char* const registration_number_read = "0000000001010372";
// The time a test stands the register's clock at: 02.03.2026 10:00:00 UTC.
constexpr std::int64_t standing_clock = 1772445600;
// The serial number of the FN put in to replace the first.
const char* const new_fn_serial = "9999078900054321";

class fn_registration_session : public ts::test::register_session {
 protected:
  // The tags of a registration of the FFD (105, 110 or 120), its activity flags as given; `skip`
  // names the tags and parameters left out.
  void registration_tags(int ffd, bool marked_goods = true, const std::set<int>& skip = {}) {
    const auto given = [&](int id) { return skip.count(id) == 0; };
    const auto text = [&](int id, const char* value) {
      if (given(id)) set_str(id, value);
    };
    const auto flag = [&](int id, bool value) {
      if (given(id)) set_bool(id, value);
    };
    set_int(1209, ffd);
    text(1009, "г. Москва, ул. Тестовая, 1");
    text(1018, "7700000009  ");
    text(1048, "ООО \"ТЕССЕЛ-ТЕСТ\"");
    if (given(1062)) set_int(1062, 1);
    if (ffd == 110 && given(1057)) set_int(1057, 2);
    text(1187, "Магазин");
    text(1037, registration_number);
    flag(1001, !given(1036));  // an automatic register names its number in 1036
    flag(1002, false);
    text(1017, "7704211201");
    text(1060, "www.nalog.gov.ru");
    text(1117, "shop@example.com");
    text(1046, "ОФД");
    flag(1056, false);
    for (const int tag : {1108, 1221}) flag(tag, true);
    for (const int tag : {1109, 1110, 1126, 1193, 1207}) flag(tag, false);
    if (ffd == 120) {
      flag(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, marked_goods);
      flag(LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, false);
      flag(LIBKVIT_PARAM_INSURANCE_ACTIVITY, false);
    }
  }
  int fn_operation(int type) {
    set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, type);
    return code(libkvit_fn_operation(handle_));
  }
  int read_registration_info() { return fn_query(LIBKVIT_FNDT_REG_INFO); }
  int fn_query(int type) {
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, type);
    return code(libkvit_fn_query_data(handle_));
  }
  // A tag of registration `number` as the FN hands it out, in text.
  std::string registration_tag(int number, int tag) {
    set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, number);
    set_int(LIBKVIT_PARAM_TAG_NUMBER, tag);
    if (fn_query(LIBKVIT_FNDT_REGISTRATION_TLV) != 0) return "refused: " + why();
    return get_str(LIBKVIT_PARAM_TAG_VALUE);
  }
  // The JSON task's answer, as a point-of-sale program reads the registration.
  std::string registration_info_task() {
    const int result = process_json(R"({"type":"getRegistrationInfo"})");
    return result == 0 ? get_str(LIBKVIT_PARAM_JSON_DATA) : "refused: " + why();
  }
  // Puts a new FN into the register by the emulator's service command.
  int put_in_new_fn(const std::string& serial = new_fn_serial) {
    std::vector<std::uint8_t> command{0xFA};
    command.insert(command.end(), serial.begin(), serial.end());
    set_bytes(LIBKVIT_PARAM_COMMAND_BUFFER, command);
    return code(libkvit_run_command(handle_));
  }
  int out_int(int id) const { return libkvit_get_param_int(handle_, id); }
  bool out_bool(int id) const { return libkvit_get_param_bool(handle_, id) == 1; }
};

TEST_F(fn_registration_session, registrations_of_both_ffds_are_stored_and_read_back_with_their_activity_flags) {
  struct ffd_case {
    int ffd;
    std::uint8_t code;
    bool combined_flags;  // the FN holds tag 1290 rather than the flags one by one
  };
  for (const ffd_case c : {ffd_case{110, 3, false}, ffd_case{120, 4, true}}) {
    SCOPED_TRACE(c.ffd);
    start_unregistered();
    ASSERT_EQ(read_registration_info(), 0) << why();
    EXPECT_EQ(get_str(1037), "") << "no registration yet";
    EXPECT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
    EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 0);
    registration_tags(c.ffd);
    ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();

    const auto state = device();
    ASSERT_EQ(state.registrations.list.size(), 1u);
    const fn_registration& r = state.registrations.list.front();
    EXPECT_EQ(r.tag(1209)->number(), c.code);
    EXPECT_EQ(r.tag(1037)->text(), registration_number);
    EXPECT_EQ(r.tag(1057) != nullptr, c.ffd == 110) << "the agent tag belongs to FFD 1.1";
    EXPECT_EQ(r.tag(1290) != nullptr, c.combined_flags);
    EXPECT_EQ(r.tag(1108) != nullptr, !c.combined_flags);
    if (c.combined_flags) {
      EXPECT_EQ(r.tag(1290)->number(), 0x122u) << "1221, 1108 and marked goods";
    }
    ASSERT_EQ(state.fn.of_type(doc::registration).size(), 1u);
    EXPECT_EQ(state.fn.of_type(doc::registration).front()->number, r.document);

    ASSERT_EQ(read_registration_info(), 0) << why();
    EXPECT_EQ(out_int(1209), c.code);
    EXPECT_EQ(get_str(1037), registration_number_read);
    EXPECT_EQ(get_str(1018), "7700000009");
    EXPECT_EQ(get_str(1046), "ОФД");
    EXPECT_EQ(out_int(1062), 1);
    for (const int tag : {1108, 1221}) EXPECT_TRUE(out_bool(tag)) << tag;
    for (const int tag : {1109, 1110, 1126, 1193, 1207}) EXPECT_FALSE(out_bool(tag)) << tag;
    EXPECT_EQ(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS), c.combined_flags);
    if (c.combined_flags) {
      EXPECT_EQ(out_int(1290), 0x122);
    }
    close_handle();
  }
}

// The FN keeps one 1290: the bits a caller gives in the tag itself (a vending machine, 0x4000)
// join those the driver makes of the flags, in the one value the FN reads back.
TEST_F(fn_registration_session, a_callers_own_conditions_of_use_join_the_one_1290_of_the_registration) {
  start_unregistered();
  registration_tags(120);
  set_int(1290, 0x4000);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  const auto state = device();
  ASSERT_EQ(state.registrations.list.size(), 1u);
  const std::vector<tlv>& tags = state.registrations.list.front().tags;
  EXPECT_EQ(std::count_if(tags.begin(), tags.end(), [](const tlv& t) { return t.tag == 1290; }), 1);
  ASSERT_NE(state.registrations.list.front().tag(1290), nullptr);
  EXPECT_EQ(state.registrations.list.front().tag(1290)->number(), 0x4122u) << "1221, 1108, marked goods, vending";
  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_EQ(out_int(1290), 0x4122);
  EXPECT_TRUE(out_bool(LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY));
}

TEST_F(fn_registration_session, a_change_of_parameters_and_the_archive_closing_follow_in_order) {
  start_unregistered();
  registration_tags(120, false);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  registration_tags(120, true);
  set_int(1205, 4);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();

  const auto state = device();
  ASSERT_EQ(state.registrations.list.size(), 2u);
  const auto reasons = [](const fn_registration& r) {
    std::vector<std::uint64_t> found;
    for (const tlv& t : r.tags)
      if (t.tag == 1205) found.push_back(t.number());
    return found;
  };
  EXPECT_TRUE(reasons(state.registrations.list[0]).empty());
  EXPECT_EQ(reasons(state.registrations.list[1]), std::vector<std::uint64_t>{4});
  EXPECT_EQ(state.fn.of_type(doc::re_registration).size(), 1u);
  EXPECT_EQ(state.fn.of_type(doc::archive_close).size(), 1u);
  EXPECT_TRUE(state.registrations.archive_closed);

  // The registration data are those of the last one; the archive takes no more registrations.
  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_TRUE(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS));
  registration_tags(120);
  set_int(1205, 4);
  EXPECT_NE(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0);
  EXPECT_EQ(device().registrations.list.size(), 2u);

  // Nor does it sign a shift, so neither a receipt nor cash can follow; the register no longer
  // reads as fiscal.
  const std::uint32_t documents = device().fn.last_number();
  EXPECT_EQ(code(libkvit_open_shift(handle_)), LIBKVIT_ERROR_INVALID_MODE);
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_FALSE(device().shift.open);
  set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
  ASSERT_EQ(libkvit_query_data(handle_), 0) << why();
  EXPECT_FALSE(out_bool(LIBKVIT_PARAM_FISCAL));
  EXPECT_FALSE(out_bool(LIBKVIT_PARAM_FN_FISCAL));
}

// Before its registration the FN signs nothing: the shift and the receipt the register makes
// are its own non-fiscal documents, and the registration is the FN's document 1.
TEST_F(fn_registration_session, an_fn_signs_nothing_before_its_registration) {
  start_unregistered();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(sell_bread(), 0) << why();
  ASSERT_EQ(close_shift(), 0) << why();
  EXPECT_TRUE(device().fn.documents().empty());
  EXPECT_EQ(device().fn_totals.receipt_counts[1], 0u) << "the FN counted no receipt";
  EXPECT_NE(ts::kkt_emulator::paper_tape::joined(device().tape.lines()).find("НЕФИСКАЛЬНЫЙ ДОКУМЕНТ"),
            std::string::npos);
  EXPECT_EQ(ts::kkt_emulator::paper_tape::joined(device().tape.lines()).find("ФД 1 ФП"), std::string::npos);

  registration_tags(120);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  const auto state = device();
  ASSERT_EQ(state.fn.documents().size(), 1u);
  EXPECT_EQ(state.fn.documents().front().type, doc::registration);
  EXPECT_EQ(state.fn.documents().front().number, 1u);
}

// A change of the registration and the archive's closing carry the FN's totals counters (1157)
// of its whole life: here two sales of one shift, 45.50 and 12.34, and a return of 3.00.
TEST_F(fn_registration_session, a_change_of_registration_and_the_archive_closing_carry_the_fns_totals) {
  start_unregistered();
  registration_tags(120);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  EXPECT_EQ(device().fn.last()->tag(1157), nullptr) << "a first registration counts nothing";
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(sell_bread(), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Соль", 12.34, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_ELECTRONICALLY, 12.34), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_RETURN), 0) << why();
  ASSERT_EQ(register_position("Соль", 3, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 3), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  ASSERT_EQ(close_shift(), 0) << why();

  registration_tags(120);
  set_int(1205, 4);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();
  const auto state = device();
  for (const std::uint8_t type : {doc::re_registration, doc::archive_close}) {
    SCOPED_TRACE(int(type));
    ASSERT_EQ(state.fn.of_type(type).size(), 1u);
    const tlv* totals = state.fn.of_type(type).front()->tag(1157);
    ASSERT_NE(totals, nullptr);
    const std::vector<tlv> counters = ts::test::members(*totals);
    const tlv* all = ts::kkt_emulator::find_tlv(counters, 1134);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->number(), 3u);
    const tlv* sales = ts::kkt_emulator::find_tlv(counters, 1129);
    const tlv* returns = ts::kkt_emulator::find_tlv(counters, 1130);
    ASSERT_NE(sales, nullptr);
    ASSERT_NE(returns, nullptr);
    const std::vector<tlv> of_sales = ts::test::members(*sales);
    const std::vector<tlv> of_returns = ts::test::members(*returns);
    const std::pair<std::uint16_t, std::uint64_t> expected_sales[] = {
        {1135, 2}, {1201, 5784}, {1136, 4550}, {1138, 1234}};
    for (const auto& [tag, value] : expected_sales) {
      const tlv* t = ts::kkt_emulator::find_tlv(of_sales, tag);
      ASSERT_NE(t, nullptr) << tag;
      EXPECT_EQ(t->number(), value) << tag;
    }
    ASSERT_NE(ts::kkt_emulator::find_tlv(of_returns, 1201), nullptr);
    EXPECT_EQ(ts::kkt_emulator::find_tlv(of_returns, 1201)->number(), 300u);
  }
  // The registration record keeps what its document holds: the tag reads back.
  EXPECT_NE(registration_tag(2, 1157).rfind("refused", 0), 0u) << registration_tag(2, 1157);
}

// The FN's registration reads 1209 as its own code (4 for FFD 1.2); given back as such, it is
// refused before anything is sent, naming the tag and the values it takes.
TEST_F(fn_registration_session, a_registration_given_the_fns_own_ffd_code_is_refused_naming_its_values) {
  start_unregistered();
  for (const int given : {4, 0, 121}) {
    SCOPED_TRACE(given);
    registration_tags(120);
    set_int(1209, given);
    const std::size_t frames = register_commands().size();
    EXPECT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), LIBKVIT_ERROR_INVALID_PARAM);
    const std::string description = why();
    EXPECT_NE(description.find("1209 = " + std::to_string(given)), std::string::npos) << description;
    EXPECT_NE(description.find("100, 105, 110 или 120"), std::string::npos) << description;
    EXPECT_EQ(out_int(LIBKVIT_PARAM_ERROR_TAG_NUMBER), 1209);
    EXPECT_EQ(register_commands().size(), frames) << "nothing was sent";
    EXPECT_TRUE(device().registrations.list.empty());
  }
  registration_tags(120);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
}

// A required tag left out is named, in LIBKVIT_PARAM_ERROR_TAG_NUMBER and in the description; a
// missing parameter in the description alone.
TEST_F(fn_registration_session, an_operation_the_driver_cannot_carry_out_sends_nothing) {
  struct refusal {
    const char* name;
    int ffd;
    int skip;  // the input left out
    int type;  // -1: no operation type given
    int code;
    int tag;  // the tag named, 0 for none
    const char* description;
  };
  const refusal cases[] = {
      {"an unknown operation", 120, 0, 7, LIBKVIT_ERROR_NOT_SUPPORTED, 0,
       "Не поддерживается в данной версии(драйвера или ККТ): LIBKVIT_PARAM_FN_OPERATION_TYPE = 7"},
      {"no operation type", 120, 0, -1, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 0,
       "Не найден обязательный параметр: LIBKVIT_PARAM_FN_OPERATION_TYPE"},
      {"a registration without the FNS site", 120, 1060, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM,
       1060, "Не найден обязательный параметр: 1060"},
      {"ffd 1.1 without the agent tag", 110, 1057, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1057,
       "Не найден обязательный параметр: 1057"},
      {"ffd 1.1 without an activity tag", 110, 1126, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1126,
       "Не найден обязательный параметр: 1126"},
      {"ffd 1.2 without the insurance flag", 120, LIBKVIT_PARAM_INSURANCE_ACTIVITY, LIBKVIT_FNOP_REGISTRATION,
       LIBKVIT_ERROR_NO_REQUIRED_PARAM, 0, "Не найден обязательный параметр: LIBKVIT_PARAM_INSURANCE_ACTIVITY"},
      {"an automatic register without its number", 120, 1036, LIBKVIT_FNOP_REGISTRATION,
       LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1036, "Не найден обязательный параметр: 1036"},
      {"an FN replacement without the OFD's name", 120, 1046, LIBKVIT_FNOP_CHANGE_FN, LIBKVIT_ERROR_NO_REQUIRED_PARAM,
       1046, "Не найден обязательный параметр: 1046"},
      {"a change without its reason", 120, 0, LIBKVIT_FNOP_CHANGE_PARAMETERS, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1205,
       "Не найден обязательный параметр: 1205"},
      {"a change without the sender's e-mail", 120, 1117, LIBKVIT_FNOP_CHANGE_PARAMETERS,
       LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1117, "Не найден обязательный параметр: 1117"},
  };
  start_unregistered();
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    registration_tags(c.ffd, true, {c.skip});
    if (c.type >= 0) set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, c.type);
    if (c.skip == 1117) set_int(1205, 4);
    EXPECT_EQ(code(libkvit_fn_operation(handle_)), c.code);
    EXPECT_EQ(why(), std::to_string(c.code) + " " + c.description);
    EXPECT_EQ(out_int(LIBKVIT_PARAM_ERROR_TAG_NUMBER), c.tag);
  }
  EXPECT_TRUE(device().registrations.list.empty());
  for (const auto& command : register_commands()) {
    EXPECT_NE(command.front(), 0xA6) << "nothing carried out";
    EXPECT_NE(command.front(), 0xE8) << "no tag written";
  }
}

// What a registration is given reaches the FN where its FFD keeps it: under FFD 1.05 the agent's
// sign (1057), the FNS site, sender's e-mail and OFD name of an offline register, the number of
// a register that is not automatic, the activity tags, and the reason's code 1101 of a change
// or an FN replacement. A tag no registration keeps is refused with 148, nothing sent.
TEST_F(fn_registration_session, what_a_registration_is_given_reaches_the_fn_or_is_refused) {
  start_unregistered();
  registration_tags(105, true, {1002, 1017});
  set_bool(1002, true);           // offline: no OFD
  set_str(1017, "000000000000");  // as the driver's registration task names none
  set_int(1057, 4);
  set_str(1036, "АВТ-7");  // 1001 false: not an automatic register
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  registration_tags(105);
  set_int(1101, 3);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
  const auto state = device();
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();
  ASSERT_EQ(put_in_new_fn(), 0) << why();
  registration_tags(105);
  set_int(1101, 1);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();
  const auto replaced = device();

  ASSERT_EQ(state.registrations.list.size(), 2u);
  const fn_registration& first = state.registrations.list[0];
  ASSERT_NE(first.tag(1057), nullptr);
  EXPECT_EQ(first.tag(1057)->number(), 4u);
  ASSERT_NE(first.tag(1036), nullptr);
  EXPECT_EQ(first.tag(1036)->text(), "АВТ-7");
  for (const int tag : {1060, 1117, 1046, 1108, 1221})
    EXPECT_NE(first.tag(static_cast<std::uint16_t>(tag)), nullptr) << tag;
  EXPECT_EQ(first.tag(1101), nullptr) << "a first registration gives no reason";
  EXPECT_EQ(first.tag(1205), nullptr);
  const fn_registration& change = state.registrations.list[1];
  ASSERT_NE(change.tag(1101), nullptr);
  EXPECT_EQ(change.tag(1101)->number(), 3u);
  EXPECT_EQ(change.tag(1205), nullptr);
  ASSERT_EQ(replaced.registrations.list.size(), 1u) << "the new FN's first registration";
  const fn_registration& replacement = replaced.registrations.list[0];
  ASSERT_NE(replacement.tag(1101), nullptr);
  EXPECT_EQ(replacement.tag(1101)->number(), 1u);
  ASSERT_NE(replacement.tag(1205), nullptr);
  EXPECT_EQ(replacement.tag(1205)->number(), 1u);
  EXPECT_EQ(state.fn.of_type(doc::re_registration).size(), 1u);
  EXPECT_EQ(replaced.fn.of_type(doc::re_registration).size(), 1u);

  struct refused {
    const char* what;
    int ffd;
    int type;
    int tag;
  };
  const refused rows[] = {
      {"a buyer's e-mail", 105, LIBKVIT_FNOP_CHANGE_PARAMETERS, 1008},
      {"a reason for a first registration", 120, LIBKVIT_FNOP_REGISTRATION, 1205},
      {"the reason's code of FFD 1.05 under FFD 1.2", 120, LIBKVIT_FNOP_CHANGE_PARAMETERS, 1101},
      {"the cashier at the archive's closing", 120, LIBKVIT_FNOP_CLOSE_ARCHIVE, 1021},
      {"the conditions of use of FFD 1.2 under FFD 1.1", 110, LIBKVIT_FNOP_CHANGE_PARAMETERS, 1290},
      {"the conditions of use of FFD 1.2 under FFD 1.05", 105, LIBKVIT_FNOP_CHANGE_FN, 1290},
  };
  for (const refused& r : rows) {
    SCOPED_TRACE(r.what);
    wait_until_quiet();
    const std::size_t before = register_commands().size();
    // The archive's closing takes no tag at all: the cashier alone is set for it.
    if (r.type != LIBKVIT_FNOP_CLOSE_ARCHIVE) registration_tags(r.ffd);
    if (r.type == LIBKVIT_FNOP_CHANGE_PARAMETERS && r.tag != 1205) set_int(1205, 4);
    set_int(r.tag, 0x4000);
    EXPECT_EQ(fn_operation(r.type), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
    EXPECT_EQ(register_commands().size(), before) << "nothing is sent";
    EXPECT_EQ(why(), "148 Ошибка программирования реквизита: тег " + std::to_string(r.tag) +
                         " не записывается командой fn_operation");
  }
  EXPECT_EQ(device().registrations.list.size(), 1u);
  EXPECT_FALSE(device().registrations.archive_closed);
}

// The driver sends the texts as the caller gave them; the FN refuses one longer than its format
// (the user's name 1048 and the address 1009 at 256 characters) as incorrect data, registers
// nothing, and takes the registration written anew.
TEST_F(fn_registration_session, a_text_past_its_format_is_refused_by_the_fn_and_nothing_registered) {
  start_unregistered();
  for (const int tag : {1048, 1009}) {
    SCOPED_TRACE(tag);
    registration_tags(120, true, {tag});
    set_str(tag, std::string(257, 'W'));
    EXPECT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), LIBKVIT_ERROR_INCORRECT_DATA);
    EXPECT_TRUE(device().registrations.list.empty());
    EXPECT_EQ(device().fn.last_number(), 0u);
  }
  registration_tags(120, true, {1048});
  set_str(1048, std::string(256, 'W'));
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  ASSERT_EQ(device().registrations.list.size(), 1u);
  EXPECT_EQ(device().registrations.list.front().tag(1048)->text(), std::string(256, 'W'));
}

TEST_F(fn_registration_session, a_link_lost_after_the_registration_leaves_it_in_the_fn_once) {
  start_unregistered();
  fault_rule rule;
  rule.kind = fault::command_drop_after;
  rule.command = {0xA6};
  register_->faults().add(rule);
  registration_tags(120);
  EXPECT_NE(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << "the dropped link fails the call";

  libkvit_close(handle_);
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_EQ(get_str(1037), registration_number_read);
  const auto state = device();
  EXPECT_EQ(state.registrations.list.size(), 1u);
  EXPECT_EQ(state.fn.of_type(doc::registration).size(), 1u);
}

// The registration the emulated FN starts with (tools/kkt_emulator/model/fn_fixture.cpp) is
// read back through every way the driver has; the change of its parameters is the FN's next
// document, a re-registration with its reason, which every way then gives, the first
// registration still readable by its number; an FN replacement follows it.
TEST_F(fn_registration_session, a_registered_fn_reads_its_registration_and_changes_its_parameters) {
  start();
  ASSERT_EQ(read_registration_info(), 0) << why();
  // The FN pads the number and the INN in its fields; they are handed out without the blanks.
  EXPECT_EQ(get_str(1037), "0000000001057510");
  EXPECT_EQ(get_str(1018), "7701234560");
  EXPECT_EQ(get_str(1017), "7704211201");
  EXPECT_EQ(get_str(1187), "Торговый зал");
  EXPECT_TRUE(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS));
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 1);
  const int registered_in = out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  EXPECT_GT(registered_in, 0);
  EXPECT_EQ(registration_tag(1, 1048), "ООО \"ТЕССЕЛ-ТЕСТ\"");
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_DOCUMENT), 0) << why();
  const int before = out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  const std::string first_info = registration_info_task();
  for (const char* part : {R"("paymentsAddress":"Торговый зал")", R"("vatin":"7701234560")",
                           R"("registrationNumber":"0000000001057510")", R"("vatin":"7704211201")"})
    EXPECT_NE(first_info.find(part), std::string::npos) << part << " in " << first_info;
  // A tag's own value, as the FN keeps it.
  EXPECT_EQ(registration_tag(1, 1018), "7701234560  ");

  registration_tags(120, false);
  set_int(1205, 4);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();

  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_DOCUMENT), 0) << why();
  const int changed_in = out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  EXPECT_EQ(changed_in, before + 1);
  const auto state = device();
  const ts::kkt_emulator::fn_document* report = state.fn.find(static_cast<std::uint32_t>(changed_in));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->type, doc::re_registration);
  ASSERT_NE(report->tag(1205), nullptr);
  EXPECT_EQ(report->tag(1205)->number(), 4u);
  EXPECT_EQ(report->tag(1187)->text(), "Магазин");
  EXPECT_EQ(state.fn.find(static_cast<std::uint32_t>(registered_in))->type, doc::registration);

  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_EQ(get_str(1037), registration_number_read);
  EXPECT_EQ(get_str(1018), "7700000009");
  EXPECT_EQ(get_str(1187), "Магазин");
  EXPECT_FALSE(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS));
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 2);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER), changed_in);
  EXPECT_EQ(registration_tag(2, 1187), "Магазин");
  EXPECT_NE(registration_info_task().find(R"("paymentsAddress":"Магазин")"), std::string::npos);
  EXPECT_EQ(registration_tag(1, 1187), "Торговый зал");

  // The archive hands out the report's TLVs, the reason among them.
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, changed_in);
  ASSERT_EQ(begin(LIBKVIT_RT_FN_DOCUMENT_TLVS), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE), doc::re_registration);
  std::vector<int> tags;
  for (const ts::test::fn_record& r : read_records().records) tags.push_back(r.tag);
  EXPECT_NE(std::find(tags.begin(), tags.end(), 1205), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), 1037), tags.end());

  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();
  ASSERT_EQ(put_in_new_fn(), 0) << why();
  registration_tags(120, true);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 1) << "the new FN's first";
  EXPECT_EQ(registration_tag(1, 1205), "1") << "an FN replacement says so";
}

// A register checks a registration before its FN signs it: the registration number's check
// part (the CRC of the number, the user's INN and this register's serial number), the INNs'
// check digits, and the tags that exclude each other. It refuses what fails with its own error
// (88 for the number and the INNs, 148 for a requisite), its FN signs nothing and nothing is
// printed; the registration the register takes at the limits follows.
TEST_F(fn_registration_session, a_registration_the_register_would_refuse_is_refused_and_nothing_signed) {
  struct refusal {
    const char* what;
    int ffd;
    std::set<int> left_out;
    std::function<void()> give;  // gives what was left out
    int code;
  };
  const auto text = [this](int tag, const char* value) { return [this, tag, value] { set_str(tag, value); }; };
  const auto number = [this](int tag, int value) { return [this, tag, value] { set_int(tag, value); }; };
  const refusal cases[] = {
      {"a wrong check part", 120, {1037}, text(1037, "0000000001010373"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"the number of another serial", 120, {1037}, text(1037, "0000000001014501"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"a number of three digits", 120, {1037}, text(1037, "123"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"letters in the number", 120, {1037}, text(1037, "000000000101037A"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"an INN with a wrong check digit", 120, {1018}, text(1018, "7700000008"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"a twelve-digit INN whose eleventh digit is wrong and twelfth fits",
       120,
       {1018},
       text(1018, "770000000090"),
       LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"an INN of eleven digits", 120, {1018}, text(1018, "77000000091"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"letters in the INN", 120, {1018}, text(1018, "77000000AB"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"an OFD INN with a wrong check digit", 120, {1017}, text(1017, "7704211202"), LIBKVIT_ERROR_INVALID_RNM_VATIN},
      {"no taxation system", 120, {1062}, number(1062, 0), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE},
      {"a taxation system past the last", 120, {1062}, number(1062, 64), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE},
      {"an agent's kind past the last", 110, {1057}, number(1057, 128), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE},
      {"offline with encryption",
       120,
       {1002, 1056, 1017},
       [this] {
         set_bool(1002, true);
         set_bool(1056, true);
         set_str(1017, "000000000000");
       },
       LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE},
      {"offline with an OFD", 120, {1002}, [this] { set_bool(1002, true); }, LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE},
  };
  start_unregistered();
  const std::size_t printed = device().tape.lines().size();
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    registration_tags(c.ffd, true, c.left_out);
    c.give();
    EXPECT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), c.code) << why();
    const auto state = device();
    EXPECT_EQ(state.fn.last_number(), 0u) << "the FN signed nothing";
    EXPECT_TRUE(state.registrations.list.empty());
    EXPECT_EQ(state.tape.lines().size(), printed) << "nothing printed";
  }

  // At the limits: a twelve-digit INN with the number made for it, every taxation system and
  // every agent's kind, offline without encryption and without an OFD.
  registration_tags(110, true, {1018, 1037, 1062, 1057, 1002, 1017});
  set_str(1018, "770000000082");
  set_str(1037, "0000000007000547");
  set_int(1062, 63);
  set_int(1057, 127);
  set_bool(1002, true);
  set_str(1017, "000000000000");
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_EQ(get_str(1018), "770000000082");
  EXPECT_EQ(get_str(1037), "0000000007000547");
  EXPECT_EQ(out_int(1062), 63);
  EXPECT_EQ(out_int(1057), 127);
}

// The FN signs in the order of time: the clock set before the FN's last document is refused
// (the driver's 36), by the call and by the JSON task alike, and stays as it was; set at that
// document's time or later it is taken, and the next document follows the last.
TEST_F(fn_registration_session, the_clock_goes_back_no_earlier_than_the_fns_last_document) {
  start();
  register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = standing_clock; });
  const auto last_time = [this] { return device().fn.last()->time; };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const std::int64_t opened = last_time();
  ASSERT_EQ(opened, standing_clock);

  libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2026, 3, 2, 9, 59, 59);  // a second before
  EXPECT_EQ(code(libkvit_write_date_time(handle_)), LIBKVIT_ERROR_DATE_TIME_LESS_THAN_FS) << why();
  EXPECT_EQ(device().clock.now(), standing_clock);
  EXPECT_EQ(process_json(R"({"type":"setDateTime","dateTime":"2026-01-15 10:00:00"})"),
            LIBKVIT_ERROR_DATE_TIME_LESS_THAN_FS);
  EXPECT_EQ(why(), std::to_string(LIBKVIT_ERROR_DATE_TIME_LESS_THAN_FS) +
                       " Переданные дата / время меньше даты / времени последнего фискального документа");
  EXPECT_EQ(device().clock.now(), standing_clock);

  libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2026, 3, 2, 10, 0, 0);  // the document's time
  ASSERT_EQ(code(libkvit_write_date_time(handle_)), 0) << why();
  ASSERT_EQ(process_json(R"({"type":"setDateTime","dateTime":"2026-03-02 11:00:00"})"), 0) << why();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  EXPECT_EQ(last_time(), standing_clock + 3600);
}

// The report on closing the FN's archive names the register and its user as its registration
// report does: the FN keeps the number (1037), the INN (1018), the user (1048), the address
// (1009) and the place (1187), the FN's document query and the JSON task give them back, and the
// tape shows the number and the INN.
TEST_F(fn_registration_session, the_report_on_closing_the_archive_names_the_register_and_its_user) {
  start();
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();
  const auto state = device();
  const ts::kkt_emulator::fn_document* report = state.fn.last();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->type, doc::archive_close);
  EXPECT_EQ(ts::test::tag_text(*report, 1037), "0000000001057510    ");
  EXPECT_EQ(ts::test::tag_text(*report, 1018), "7701234560  ");
  EXPECT_EQ(ts::test::tag_text(*report, 1048), "ООО \"ТЕССЕЛ-ТЕСТ\"");
  EXPECT_EQ(ts::test::tag_text(*report, 1009), "г. Москва, ул. Тестовая, 1");
  EXPECT_EQ(ts::test::tag_text(*report, 1187), "Торговый зал");

  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(report->number));
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_DOCUMENT_BY_NUMBER), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE), doc::archive_close);
  EXPECT_EQ(get_str(1037), "0000000001057510");
  EXPECT_EQ(get_str(1018), "7701234560");

  ASSERT_EQ(process_json(R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(report->number) + "}"),
            0)
      << why();
  const std::string answer = get_str(LIBKVIT_PARAM_JSON_DATA);
  for (const char* tag : {R"("1037":"0000000001057510)", R"("1018":"7701234560)", R"("1048":"ООО \"ТЕССЕЛ-ТЕСТ\"")",
                          R"("1187":"Торговый зал")", R"("fiscalDocumentType":"closeArchive")"})
    EXPECT_NE(answer.find(tag), std::string::npos) << tag << " in " << answer;

  const auto& tape = state.tape.lines();
  const auto title = std::find(tape.begin(), tape.end(), "ОТЧЕТ О ЗАКРЫТИИ ФН");
  ASSERT_NE(title, tape.end());
  EXPECT_EQ(std::vector<std::string>(title, tape.end()),
            (std::vector<std::string>{
                "ОТЧЕТ О ЗАКРЫТИИ ФН", "РН ККТ 0000000001057510    ", "ИНН 7701234560  ", report->text.at(3),
                "ФН 9999078900012345",
                "ФД " + std::to_string(report->number) + " ФП " + std::to_string(report->fiscal_sign)}));
}

// A register never registered has no registration to carry to a new FN: the replacement is
// refused, nothing is signed or printed, and its first registration is still taken after it.
TEST_F(fn_registration_session, a_register_never_registered_takes_no_fn_replacement) {
  start_unregistered();
  const std::size_t printed = device().tape.lines().size();
  registration_tags(120);
  set_int(1205, 4);
  EXPECT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), LIBKVIT_ERROR_FN_INVALID_STATE) << why();
  const auto refused = device();
  EXPECT_EQ(refused.fn.last_number(), 0u) << "the FN signed nothing";
  EXPECT_TRUE(refused.registrations.list.empty());
  EXPECT_EQ(refused.tape.lines().size(), printed) << "nothing printed";

  registration_tags(120);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  EXPECT_EQ(device().registrations.list.size(), 1u);
  EXPECT_EQ(device().fn.last_number(), 1u);
}

// An FN is replaced as a register replaces it: the old FN's archive closed, a new FN put in (the
// emulator's service command FA), and the registration changed with the reason "FN replaced" as
// the new FN's first document, under the new FN's serial number. The reason given (4) and the
// replacement's bit make one 1205 of both bits. The registered FN takes no replacement, and no
// new FN goes in while it is in fiscal mode.
TEST_F(fn_registration_session, an_fn_is_replaced_by_a_new_one_whose_first_document_says_so) {
  start();
  const std::uint32_t documents = device().fn.last_number();
  registration_tags(120);
  set_int(1205, 4);
  EXPECT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), LIBKVIT_ERROR_FN_INVALID_STATE) << "the FN in fiscal mode stays";
  EXPECT_EQ(put_in_new_fn(), LIBKVIT_ERROR_FN_INVALID_STATE) << "its archive is not closed";
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_EQ(device().fn.serial, "9999078900012345");

  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();
  EXPECT_EQ(put_in_new_fn("9999078900012345"), LIBKVIT_ERROR_INCORRECT_DATA) << "the same FN is no new one";
  EXPECT_EQ(put_in_new_fn("99990789000543"), LIBKVIT_ERROR_INVALID_COMMAND_FORMAT) << "fourteen characters";
  ASSERT_EQ(put_in_new_fn(), 0) << why();
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_FN_INFO), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_SERIAL_NUMBER), new_fn_serial);
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_DOCUMENT), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER), 0) << "the new FN holds nothing yet";

  registration_tags(120);
  set_int(1205, 4);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();
  const auto state = device();
  ASSERT_EQ(state.fn.documents().size(), 1u);
  const ts::kkt_emulator::fn_document& report = state.fn.documents().front();
  EXPECT_EQ(report.number, 1u);
  EXPECT_EQ(report.type, doc::re_registration);
  std::vector<std::uint64_t> reasons;
  for (const tlv& t : report.tags)
    if (t.tag == 1205) reasons.push_back(t.number());
  EXPECT_EQ(reasons, std::vector<std::uint64_t>{5}) << "one 1205: the FN replaced, and the reason given";
  EXPECT_EQ(report.text.front(), "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ (ЗАМЕНА ФН)");
  EXPECT_EQ(state.tape.lines().at(state.tape.lines().size() - 2), std::string("ФН ") + new_fn_serial);

  ASSERT_EQ(process_json(R"({"type":"getFnDocument","fiscalDocumentNumber":1})"), 0) << why();
  const std::string answer = get_str(LIBKVIT_PARAM_JSON_DATA);
  EXPECT_NE(answer.find(R"("1205":5)"), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"("fiscalDocumentType":"changeRegistrationParameters")"), std::string::npos) << answer;
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 1);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER), 1);
  EXPECT_EQ(registration_tag(1, 1205), "5");

  // The new FN works on: its first shift is shift 1, its document 2.
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const auto working = device();
  const ts::kkt_emulator::fn_document* opening = working.fn.last();
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->number, 2u);
  EXPECT_EQ(opening->type, doc::shift_open);
  EXPECT_EQ(opening->shift, 1u);
}

// The FN takes thirty registrations in its life, the first and its changes: it counts them and
// the ones left, and refuses one past the last (the driver's 85), signing nothing.
TEST_F(fn_registration_session, the_fn_counts_its_registrations_and_takes_none_past_the_last) {
  start_unregistered();
  const auto counts = [this] {
    if (fn_query(LIBKVIT_FNDT_VALIDITY) != 0) return "refused: " + why();
    return std::to_string(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT)) + " done, " +
           std::to_string(out_int(LIBKVIT_PARAM_REGISTRATIONS_REMAIN)) + " left";
  };
  EXPECT_EQ(counts(), "0 done, 30 left");
  registration_tags(120);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  EXPECT_EQ(counts(), "1 done, 29 left");
  for (int change = 2; change <= 30; ++change) {
    registration_tags(120, change % 2 == 0);
    set_int(1205, 4);
    ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << change << ": " << why();
  }
  EXPECT_EQ(counts(), "30 done, 0 left");
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 30);

  const std::uint32_t documents = device().fn.last_number();
  registration_tags(120);
  set_int(1205, 4);
  EXPECT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), LIBKVIT_ERROR_TOO_MUCH_REREGISTRATIONS);
  EXPECT_EQ(device().fn.last_number(), documents);
  EXPECT_EQ(device().registrations.list.size(), 30u);
  EXPECT_EQ(counts(), "30 done, 0 left");
}

// The activity flags of an FFD 1.2 registration travel in tag 1290; the FN's summary of the
// report keeps each in its bit of two flag bytes, and every read gives the flags that were set:
// the FN's document query, the registration data and the JSON tasks. One case sets every other
// flag and the next the rest, so that each flag is read both set and clear in its own place.
TEST_F(fn_registration_session, every_read_of_a_registration_gives_the_activity_flags_it_was_given) {
  struct flag {
    int id;
    const char* json;  // its key in getRegistrationInfo's device
  };
  const flag flags[] = {
      {1221, "machineInstallation"},
      {1110, "bso"},
      {1108, "internet"},
      {1207, "excise"},
      {LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, "marking"},
      {1109, "service"},
      {1193, "gambling"},
      {1126, "lottery"},
      {LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, "pawnShop"},
      {LIBKVIT_PARAM_INSURANCE_ACTIVITY, "insurance"},
  };
  struct flag_case {
    bool first_set;            // the first flag of the list set, then every other one
    std::uint32_t activities;  // tag 1290
    std::uint8_t bytes[2];     // the flag bytes of the FN's summary
  };
  // 1221 bit 1, 1108 bit 5, marked goods 8, 1193 10, pawn shop 12; the rest 2, 6, 9, 11, 13.
  const flag_case cases[] = {{true, 0x1522, {0x20, 0x3A}}, {false, 0x2A44, {0x18, 0x45}}};
  start();
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.first_set ? "the first set" : "the first clear");
    registration_tags(120);
    for (std::size_t i = 0; i < std::size(flags); ++i) set_bool(flags[i].id, (i % 2 == 0) == c.first_set);
    set_int(1205, 4);
    ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
    const std::uint32_t report = device().fn.last_number();
    ASSERT_EQ(device().fn.last()->tag(1290)->number(), c.activities);

    // The FN's own answer to the document query: the two bytes after the tax systems.
    const ts::kkt_emulator::bytes query = {
        0xA4, 0x40, static_cast<std::uint8_t>(report & 0xFF), static_cast<std::uint8_t>(report >> 8 & 0xFF), 0, 0};
    set_bytes(LIBKVIT_PARAM_COMMAND_BUFFER, query);
    ASSERT_EQ(code(libkvit_run_command(handle_)), 0) << why();
    const std::vector<std::uint8_t> answer = get_bytes(LIBKVIT_PARAM_ANSWER_BUFFER);
    // The register's success (00 00), then the document's type, ticket, time, number and sign,
    // 1018, 1037 and 1062.
    constexpr std::size_t flags_at = 2 + 1 + 1 + 5 + 4 + 4 + 12 + 20 + 1;
    ASSERT_GE(answer.size(), flags_at + 2) << ts::kkt_emulator::to_hex(answer);
    EXPECT_EQ(answer[flags_at], c.bytes[0]) << ts::kkt_emulator::to_hex(answer);
    EXPECT_EQ(answer[flags_at + 1], c.bytes[1]) << ts::kkt_emulator::to_hex(answer);

    set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(report));
    ASSERT_EQ(fn_query(LIBKVIT_FNDT_DOCUMENT_BY_NUMBER), 0) << why();
    EXPECT_EQ(out_int(1290), static_cast<int>(c.activities)) << "the FN's document query";
    std::vector<bool> by_query;
    for (const flag& f : flags) by_query.push_back(out_bool(f.id));
    ASSERT_EQ(read_registration_info(), 0) << why();
    EXPECT_EQ(out_int(1290), static_cast<int>(c.activities)) << "the registration data";
    std::vector<bool> by_data;
    for (const flag& f : flags) by_data.push_back(out_bool(f.id));
    ASSERT_EQ(process_json(R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(report) + "}"), 0)
        << why();
    const std::string document = get_str(LIBKVIT_PARAM_JSON_DATA);
    EXPECT_NE(document.find("\"1290\":" + std::to_string(c.activities) + ","), std::string::npos) << document;
    const std::string task = registration_info_task();
    for (std::size_t i = 0; i < std::size(flags); ++i) {
      SCOPED_TRACE(flags[i].json);
      const bool set = (i % 2 == 0) == c.first_set;
      if (flags[i].id <= 0xFFFF) {  // the query names the tags, not the driver's parameters
        EXPECT_EQ(by_query[i], set) << "the FN's document query";
      }
      EXPECT_EQ(by_data[i], set) << "the registration data";
      const std::string key = std::string("\"") + flags[i].json + "\":" + (set ? "true" : "false");
      EXPECT_NE(task.find(key), std::string::npos) << task;
    }
  }
}

}  // namespace
