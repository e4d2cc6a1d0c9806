// A point-of-sale program registers the register's FN, not yet registered, under FFD 1.1 and
// 1.2, changes the registration, replaces the FN and closes its archive; the FN keeps each as a
// document and a registration record, and the registration data read back give the tags and the
// split activity flags; a closed archive signs no more shifts. A registration that the register
// carries out and then loses the link over is in the FN once. An FN in fiscal mode holds its
// registration from the start, and its parameters change as on any registered register.
#include <algorithm>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::fn_registration;
using ts::kkt_emulator::tlv;
namespace doc = ts::kkt_emulator::fn_document_type;

const char* const registration_number = "0000000001012345    ";

class fn_registration_session : public ts::test::register_session {
 protected:
  // The tags of a registration of the FFD (110 or 120), its activity flags as given; `skip`
  // names a tag or parameter left out.
  void registration_tags(int ffd, bool marked_goods = true, int skip = 0) {
    const auto text = [&](int id, const char* value) {
      if (id != skip) set_str(id, value);
    };
    const auto flag = [&](int id, bool value) {
      if (id != skip) set_bool(id, value);
    };
    set_int(1209, ffd);
    text(1009, "г. Москва, ул. Тестовая, 1");
    text(1018, "7700000000  ");
    text(1048, "ООО \"ТЕССЕЛ-ТЕСТ\"");
    set_int(1062, 1);
    if (ffd == 110 && skip != 1057) set_int(1057, 2);
    text(1187, "Магазин");
    text(1037, registration_number);
    flag(1001, skip == 1036);  // an automatic register names its number in 1036
    flag(1002, false);
    text(1017, "7700000001");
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
    EXPECT_EQ(get_str(1037), registration_number);
    EXPECT_EQ(get_str(1018), "7700000000  ");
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

TEST_F(fn_registration_session, a_change_of_parameters_an_fn_replacement_and_the_archive_closing_follow_in_order) {
  start_unregistered();
  registration_tags(120, false);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  registration_tags(120, true);
  set_int(1205, 4);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
  registration_tags(120, true);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CLOSE_ARCHIVE), 0) << why();

  const auto state = device();
  ASSERT_EQ(state.registrations.list.size(), 3u);
  const auto reasons = [](const fn_registration& r) {
    std::vector<std::uint64_t> found;
    for (const tlv& t : r.tags)
      if (t.tag == 1205) found.push_back(t.number());
    return found;
  };
  EXPECT_TRUE(reasons(state.registrations.list[0]).empty());
  EXPECT_EQ(reasons(state.registrations.list[1]), std::vector<std::uint64_t>{4});
  EXPECT_EQ(reasons(state.registrations.list[2]), std::vector<std::uint64_t>{1}) << "an FN replacement says so";
  EXPECT_EQ(state.fn.of_type(doc::re_registration).size(), 2u);
  EXPECT_EQ(state.fn.of_type(doc::archive_close).size(), 1u);
  EXPECT_TRUE(state.registrations.archive_closed);

  // The registration data are those of the last one; the archive takes no more registrations.
  ASSERT_EQ(read_registration_info(), 0) << why();
  EXPECT_TRUE(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS));
  registration_tags(120);
  set_int(1205, 4);
  EXPECT_NE(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0);
  EXPECT_EQ(device().registrations.list.size(), 3u);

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
       "Не поддерживается в данной версии(драйвера или ККТ)"},
      {"no operation type", 120, 0, -1, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 0,
       "Не найден обязательный параметр: LIBKVIT_PARAM_FN_OPERATION_TYPE (65647)"},
      {"a registration without the FNS site", 120, 1060, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM,
       1060, "Не найден обязательный параметр: 1060"},
      {"ffd 1.1 without the agent tag", 110, 1057, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1057,
       "Не найден обязательный параметр: 1057"},
      {"ffd 1.1 without an activity tag", 110, 1126, LIBKVIT_FNOP_REGISTRATION, LIBKVIT_ERROR_NO_REQUIRED_PARAM, 1126,
       "Не найден обязательный параметр: 1126"},
      {"ffd 1.2 without the insurance flag", 120, LIBKVIT_PARAM_INSURANCE_ACTIVITY, LIBKVIT_FNOP_REGISTRATION,
       LIBKVIT_ERROR_NO_REQUIRED_PARAM, 0, "Не найден обязательный параметр: LIBKVIT_PARAM_INSURANCE_ACTIVITY (65856)"},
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
    registration_tags(c.ffd, true, c.skip);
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
  registration_tags(105, true, 1002);
  set_bool(1002, true);  // offline
  set_int(1057, 4);
  set_str(1036, "АВТ-7");  // 1001 false: not an automatic register
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), 0) << why();
  registration_tags(105);
  set_int(1101, 3);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_PARAMETERS), 0) << why();
  registration_tags(105);
  set_int(1101, 1);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();

  const auto state = device();
  ASSERT_EQ(state.registrations.list.size(), 3u);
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
  const fn_registration& replacement = state.registrations.list[2];
  ASSERT_NE(replacement.tag(1101), nullptr);
  EXPECT_EQ(replacement.tag(1101)->number(), 1u);
  ASSERT_NE(replacement.tag(1205), nullptr);
  EXPECT_EQ(replacement.tag(1205)->number(), 1u);
  EXPECT_EQ(state.fn.of_type(doc::re_registration).size(), 2u);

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
  };
  for (const refused& r : rows) {
    SCOPED_TRACE(r.what);
    wait_until_quiet();
    const std::size_t before = register_commands().size();
    registration_tags(r.ffd);
    if (r.type == LIBKVIT_FNOP_CHANGE_PARAMETERS && r.tag != 1205) set_int(1205, 4);
    set_int(r.tag, 2);
    EXPECT_EQ(fn_operation(r.type), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
    EXPECT_EQ(register_commands().size(), before) << "nothing is sent";
  }
  EXPECT_EQ(device().registrations.list.size(), 3u);
  EXPECT_FALSE(device().registrations.archive_closed);
}

// The driver sends the texts as the caller gave them; the FN refuses one longer than its format
// (the user's name 1048 and the address 1009 at 256 characters) as incorrect data, registers
// nothing, and takes the registration written anew.
TEST_F(fn_registration_session, a_text_past_its_format_is_refused_by_the_fn_and_nothing_registered) {
  start_unregistered();
  for (const int tag : {1048, 1009}) {
    SCOPED_TRACE(tag);
    registration_tags(120, true, tag);
    set_str(tag, std::string(257, 'W'));
    EXPECT_EQ(fn_operation(LIBKVIT_FNOP_REGISTRATION), LIBKVIT_ERROR_INCORRECT_DATA);
    EXPECT_TRUE(device().registrations.list.empty());
    EXPECT_EQ(device().fn.last_number(), 0u);
  }
  registration_tags(120, true, 1048);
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
  EXPECT_EQ(get_str(1037), registration_number);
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
  EXPECT_EQ(get_str(1037), "0000000001057510    ");
  EXPECT_EQ(get_str(1018), "7701234560  ");
  EXPECT_EQ(get_str(1187), "Торговый зал");
  EXPECT_TRUE(out_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS));
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 1);
  const int registered_in = out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  EXPECT_GT(registered_in, 0);
  EXPECT_EQ(registration_tag(1, 1048), "ООО \"ТЕССЕЛ-ТЕСТ\"");
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_DOCUMENT), 0) << why();
  const int before = out_int(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  EXPECT_NE(registration_info_task().find(R"("paymentsAddress":"Торговый зал")"), std::string::npos);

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
  EXPECT_EQ(get_str(1037), registration_number);
  EXPECT_EQ(get_str(1018), "7700000000  ");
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

  registration_tags(120, true);
  ASSERT_EQ(fn_operation(LIBKVIT_FNOP_CHANGE_FN), 0) << why();
  ASSERT_EQ(fn_query(LIBKVIT_FNDT_LAST_REGISTRATION), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_REGISTRATIONS_COUNT), 3);
  EXPECT_EQ(registration_tag(3, 1205), "1") << "an FN replacement says so";
}

}  // namespace
