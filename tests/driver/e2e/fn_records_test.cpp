// A point-of-sale program reads the FN's archive record by record: a document's TLVs, a
// registration's TLVs and the counters per receipt type, each reading under its own
// identifier until it ends; the records are the FN's, in its order, and a reading past the
// last one or under an identifier that names none says so.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::fn_registration;
using ts::kkt_emulator::number_tlv;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::text_tlv;
using ts::kkt_emulator::tlv;

using tag_record = ts::test::fn_record;

class fn_records_session : public ts::test::register_session {
 protected:
  int next(const std::string& id = {}) {
    if (!id.empty()) set_str(LIBKVIT_PARAM_RECORDS_ID, id);
    return code(libkvit_read_next_record(handle_));
  }
  int out_int(int id) const { return libkvit_get_param_int(handle_, id); }
  // Every TLV record left in the current reading; the call after the last answers 30.
  std::vector<tag_record> tag_records() {
    const ts::test::fn_reading read = read_records();
    EXPECT_EQ(read.ended, LIBKVIT_ERROR_NO_MORE_DATA);
    return read.records;
  }
  static std::vector<tag_record> records_of(const std::vector<tlv>& tags) {
    std::vector<tag_record> out;
    // A compound tag (a position) is kept as its children; the FN sends their TLVs as its value.
    for (const tlv& t : tags) {
      const std::vector<std::uint8_t> whole = ts::kkt_emulator::tlv_bytes(t);
      out.push_back({t.tag, std::vector<std::uint8_t>(whole.begin() + 4, whole.end())});
    }
    return out;
  }
  void sell(double price, double quantity, int payment = LIBKVIT_PT_CASH) {
    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(register_position("Хлеб", price, quantity), 0) << why();
    ASSERT_EQ(pay(payment, price * quantity), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  }
};

TEST_F(fn_records_session, a_documents_tlvs_come_in_the_fns_order_and_then_no_more) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(45.50, 2);
  const auto state = device();
  const ts::kkt_emulator::fn_document* receipt = state.fn.last();
  ASSERT_NE(receipt, nullptr);
  ASSERT_FALSE(receipt->tags.empty());

  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(receipt->number));
  ASSERT_EQ(begin(LIBKVIT_RT_FN_DOCUMENT_TLVS), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE), receipt->type);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_COUNT), static_cast<int>(receipt->tags.size()));
  EXPECT_EQ(get_str(LIBKVIT_PARAM_RECORDS_ID).size(), 36u) << "a fresh identifier";
  ASSERT_EQ(next(), 0) << why();
  EXPECT_FALSE(get_str(LIBKVIT_PARAM_TAG_NAME).empty()) << "the tag's dictionary entry comes with it";
  std::vector<tag_record> read = {{out_int(LIBKVIT_PARAM_TAG_NUMBER), get_bytes(LIBKVIT_PARAM_TAG_VALUE)}};
  for (const tag_record& r : tag_records()) read.push_back(r);
  EXPECT_EQ(read, records_of(receipt->tags));
  EXPECT_EQ(next(), LIBKVIT_ERROR_NO_MORE_DATA) << "and stays at the end";
}

// A day of documents signed by the FN, each read back through the driver, and every TLV in it
// (the members of a compound tag too) in the length its type takes in the driver's dictionary:
// one byte for a byte or a flag, two and four for the fixed widths and a time, one to eight
// for a VLN, the digits after the point and one to eight more for an FVLN, one to four for a
// bit field.
class fn_document_forms : public fn_records_session {
 protected:
  int tag_type(int tag) {
    const auto known = types_.find(tag);
    if (known != types_.end()) return known->second;
    set_int(LIBKVIT_PARAM_TAG_NUMBER, tag);
    EXPECT_EQ(code(libkvit_util_tag_info(handle_)), 0) << why();
    return types_[tag] = out_int(LIBKVIT_PARAM_TAG_TYPE);
  }
  // Checks the value against its tag's type; the tags seen go to `seen`.
  void expect_form(int tag, const std::vector<std::uint8_t>& value, const std::string& where) {
    seen_.insert(tag);
    const std::string what = where + " tag " + std::to_string(tag) + " of " + std::to_string(value.size()) + " bytes";
    const std::size_t n = value.size();
    switch (tag_type(tag)) {
      case LIBKVIT_TAG_TYPE_STLV: {
        const auto members = ts::kkt_emulator::parse_tlvs(value);
        ASSERT_TRUE(members.has_value()) << what;
        for (const tlv& m : *members) expect_form(m.tag, m.value, where + " " + std::to_string(tag));
        break;
      }
      case LIBKVIT_TAG_TYPE_BYTE:
      case LIBKVIT_TAG_TYPE_BOOL:
        EXPECT_EQ(n, 1u) << what;
        break;
      case LIBKVIT_TAG_TYPE_UINT_16:
        EXPECT_EQ(n, 2u) << what;
        break;
      case LIBKVIT_TAG_TYPE_UINT_32:
      case LIBKVIT_TAG_TYPE_UNIX_TIME:
        EXPECT_EQ(n, 4u) << what;
        break;
      case LIBKVIT_TAG_TYPE_VLN:
        EXPECT_TRUE(n >= 1 && n <= 8) << what;
        break;
      case LIBKVIT_TAG_TYPE_FVLN:
        EXPECT_TRUE(n >= 2 && n <= 9) << what;
        break;
      case LIBKVIT_TAG_TYPE_BITS:
        EXPECT_TRUE(n >= 1 && n <= 4) << what;
        break;
      default:  // texts and bytes take any length
        break;
    }
  }
  void registration_tags() {
    set_int(1209, 120);
    set_str(1009, "г. Москва, ул. Тестовая, 1");
    set_str(1018, "7700000009  ");
    set_str(1048, "ООО \"ТЕССЕЛ-ТЕСТ\"");
    set_int(1062, 1);
    set_str(1187, "Магазин");
    set_str(1037, "0000000001010372    ");  // for that INN and the serial 00106700123456
    set_bool(1001, false);
    set_bool(1002, false);
    set_str(1017, "7704211201");
    set_str(1060, "www.nalog.gov.ru");
    set_str(1117, "shop@example.com");
    set_str(1046, "ОФД");
    set_bool(1056, false);
    for (const int tag : {1108, 1221, 1109, 1110, 1126, 1193, 1207}) set_bool(tag, tag == 1221);
    set_bool(LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS, true);
    set_bool(LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY, false);
    set_bool(LIBKVIT_PARAM_INSURANCE_ACTIVITY, false);
  }
  // A receipt of the type with two positions, one of them weighed, paid in cash.
  void receipt(int type) {
    ASSERT_EQ(open_receipt(type), 0) << why();
    ASSERT_EQ(register_position("Хлеб", 45.50, 2), 0) << why();
    ASSERT_EQ(register_position("Сахар", 89.90, 0.5, LIBKVIT_TAX_VAT10), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, 200), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  }
  int report(int type) {
    set_int(LIBKVIT_PARAM_REPORT_TYPE, type);
    return code(libkvit_report(handle_));
  }

  std::map<int, int> types_;
  std::set<int> seen_;
};

TEST_F(fn_document_forms, every_tag_of_a_days_documents_comes_in_the_length_of_its_type) {
  start_unregistered();
  registration_tags();
  set_int(LIBKVIT_PARAM_FN_OPERATION_TYPE, LIBKVIT_FNOP_REGISTRATION);
  ASSERT_EQ(code(libkvit_fn_operation(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  set_double(LIBKVIT_PARAM_SUM, 1000);
  ASSERT_EQ(code(libkvit_cash_income(handle_)), 0) << why();
  for (const int type : {LIBKVIT_RT_SELL, LIBKVIT_RT_SELL_RETURN, LIBKVIT_RT_BUY, LIBKVIT_RT_BUY_RETURN})
    ASSERT_NO_FATAL_FAILURE(receipt(type));
  set_int(1173, 1);
  ASSERT_NO_FATAL_FAILURE(receipt(LIBKVIT_RT_SELL_CORRECTION));
  set_double(LIBKVIT_PARAM_SUM, 100);
  ASSERT_EQ(code(libkvit_cash_outcome(handle_)), 0) << why();
  ASSERT_EQ(report(LIBKVIT_RT_OFD_EXCHANGE_STATUS), 0) << why();
  ASSERT_EQ(report(LIBKVIT_RT_CLOSE_SHIFT), 0) << why();

  const std::uint32_t last = device().fn.last_number();
  std::set<int> document_types;
  for (std::uint32_t n = 1; n <= last; ++n) {
    set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(n));
    ASSERT_EQ(begin(LIBKVIT_RT_FN_DOCUMENT_TLVS), 0) << why();
    const int type = out_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
    document_types.insert(type);
    const std::vector<tag_record> records = tag_records();
    EXPECT_FALSE(records.empty()) << "document " << n;
    for (const tag_record& r : records)
      expect_form(r.tag, r.value, "document " + std::to_string(n) + " of type " + std::to_string(type));
  }
  EXPECT_EQ(document_types, (std::set<int>{1, 2, 3, 5, 21, 31}));
  for (const int tag : {1038, 1042, 1118, 1097, 1098, 1054, 1020, 1031, 1059, 1023, 1199, 1209, 1062})
    EXPECT_EQ(seen_.count(tag), 1u) << "tag " << tag << " was read";
}

TEST_F(fn_records_session, registrations_and_counters_are_read_under_their_own_identifiers) {
  start();
  const std::vector<tlv> first = {number_tlv(1209, 4), text_tlv(1037, "0000000001012345    ")};
  const std::vector<tlv> second = {number_tlv(1209, 4), text_tlv(1037, "0000000002012345    "), number_tlv(1205, 4),
                                   number_tlv(1290, 0x22)};
  ASSERT_TRUE(register_->change_device("1", [&](register_model& m) {
    m.registrations.list.push_back(fn_registration{1, 1, 1, first});
    m.registrations.list.push_back(fn_registration{2, 2, 11, second});
  }));
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(10, 1);
  sell(20, 1, LIBKVIT_PT_ELECTRONICALLY);

  set_str(LIBKVIT_PARAM_RECORDS_ID, "registration");
  set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, 2);
  ASSERT_EQ(begin(LIBKVIT_RT_FN_REGISTRATION_TLVS), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_RECORDS_ID), "registration");
  set_str(LIBKVIT_PARAM_RECORDS_ID, "quantities");
  set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1);
  ASSERT_EQ(begin(LIBKVIT_RT_FN_QUANTITY_COUNTERS), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), 2);

  // The two readings, taken in turn by their identifiers.
  std::vector<tag_record> registration;
  std::vector<int> receipt_types;
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(next("registration"), 0) << why();
    registration.push_back({out_int(LIBKVIT_PARAM_TAG_NUMBER), get_bytes(LIBKVIT_PARAM_TAG_VALUE)});
    ASSERT_EQ(next("quantities"), 0) << why();
    receipt_types.push_back(out_int(LIBKVIT_PARAM_RECEIPT_TYPE));
    EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), receipt_types.back() == LIBKVIT_RT_SELL ? 2 : 0);
  }
  EXPECT_EQ(registration, records_of(second));
  EXPECT_EQ(receipt_types, (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(next("registration"), LIBKVIT_ERROR_NO_MORE_DATA);
  EXPECT_EQ(next("quantities"), LIBKVIT_ERROR_NO_MORE_DATA);

  // The sums: the sale's record holds its two receipts' total and what each was paid with.
  set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1);
  ASSERT_EQ(begin(LIBKVIT_RT_FN_SUM_COUNTERS), 0) << why();
  ASSERT_EQ(next(), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPT_TYPE), LIBKVIT_RT_SELL);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), 2);
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_RECEIPTS_SUM), 30.0);
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_PAYMENTS_SUM_CASH), 10.0);
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY), 20.0);
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID), 0.0);
  ASSERT_EQ(begin(LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS), 0) << why();
  ASSERT_EQ(next(), 0) << why();
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_RECEIPTS_SUM), 30.0);

  // An ended reading, and one that never was, name no records.
  set_str(LIBKVIT_PARAM_RECORDS_ID, "registration");
  EXPECT_EQ(code(libkvit_end_read_records(handle_)), 0) << why();
  EXPECT_EQ(next("registration"), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  EXPECT_EQ(next("never-begun"), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  set_str(LIBKVIT_PARAM_RECORDS_ID, "never-begun");
  EXPECT_EQ(code(libkvit_end_read_records(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
}

TEST_F(fn_records_session, a_register_answer_that_does_not_fit_ends_the_call_with_15) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  struct misfit {
    const char* name;
    std::vector<std::uint8_t> command;
    std::vector<std::uint8_t> answer;
    std::function<int()> call;
  };
  const misfit cases[] = {
      {"a document tlv running past its answer",
       {0xA4, 0x46},
       {0x00, 0x00, 0x06, 0x04, 0x09, 0x00, 0x31},
       [this] {
         set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1);
         return begin(LIBKVIT_RT_FN_DOCUMENT_TLVS);
       }},
      {"a registration tag running past its answer",
       {0xE9},
       {0x00, 0x00, 0x00, 0x0D, 0x04, 0x14, 0x00, 0x31},
       [this] {
         set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
         return code(libkvit_fn_query_data(handle_));
       }},
      {"a short counters answer",
       {0xA4, 0x37},
       {0x00, 0x00, 0x01, 0x00},
       [this] {
         set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1);
         return begin(LIBKVIT_RT_FN_QUANTITY_COUNTERS);
       }},
  };
  for (const misfit& c : cases) {
    SCOPED_TRACE(c.name);
    register_->commands().clear_canned();
    register_->commands().set_canned(c.command, c.answer);
    EXPECT_EQ(c.call(), LIBKVIT_ERROR_UNKNOWN);
  }
  register_->commands().clear_canned();
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1);
  EXPECT_EQ(begin(LIBKVIT_RT_FN_DOCUMENT_TLVS), 0) << "the next reading goes on as ever: " << why();
}

// A setting whose single read the driver refuses as not reported (the access password 11, the
// print brightness 8) has no value in the listing either: one answer for one setting.
TEST_F(fn_records_session, the_registers_settings_come_one_record_each_with_their_values) {
  start();
  ASSERT_TRUE(register_->change_device("1", [](register_model& m) { m.line.font = 3; }));
  const std::pair<int, const char*> written[] = {{11, "4321"}, {8, "7"}};
  for (const auto& [setting, value] : written) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
    ASSERT_EQ(code(libkvit_write_device_setting(handle_)), 0) << why();
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    EXPECT_EQ(code(libkvit_read_device_setting(handle_)), LIBKVIT_ERROR_NOT_SUPPORTED) << setting;
  }
  ASSERT_EQ(begin(LIBKVIT_RT_SETTINGS), 0) << why();
  std::map<int, std::string> names;
  std::map<int, std::string> values;
  int result = 0;
  while ((result = next()) == 0) {
    const int id = out_int(LIBKVIT_PARAM_SETTING_ID);
    names[id] = get_str(LIBKVIT_PARAM_SETTING_NAME);
    values[id] = get_str(LIBKVIT_PARAM_SETTING_VALUE);
  }
  EXPECT_EQ(result, LIBKVIT_ERROR_NO_MORE_DATA);
  EXPECT_GT(names.size(), 10u);
  EXPECT_EQ(names[13], "Шрифт ЧЛ");
  EXPECT_EQ(values[13], "3") << "the value the register's cell holds";
  for (const auto& [setting, value] : written) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(names.count(setting), 1u);
    EXPECT_EQ(values[setting], "") << "not " << value;
  }
}

}  // namespace
