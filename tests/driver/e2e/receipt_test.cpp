// Receipts through the exported interface on the emulated register, in both position layouts:
// a shift opened, a sale with position tags and marking data, receipt tax, payment with change
// and the close; a return, a cancelled receipt, cash in and out; the driver's refusals that
// send nothing and the register's refusals with their codes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/fn_requisites.h"
#include "support/hex.h"

namespace {

using ts::kkt_emulator::fn_document;
using ts::kkt_emulator::tlv;
using ts::test::tag_text;
namespace doc = ts::kkt_emulator::fn_document_type;

const tlv* position_tlv(const fn_document& d, std::size_t index) {
  std::size_t seen = 0;
  for (const tlv& t : d.tags)
    if (t.tag == 1059 && seen++ == index) return &t;
  return nullptr;
}

class receipt_on : public ts::test::register_session, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(layouts, receipt_on, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "old_firmware" : "new_firmware"; });

TEST_P(receipt_on, a_sale_with_tags_marking_tax_and_change_is_one_fiscal_document_and_its_tape) {
  const std::string marking_code =
      "010460406000600021N4N57RTCBUZTQ\x1d"
      "2403004002910161218";
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  // The FN sells a marked item only by a code it checked and that was accepted.
  set_str(LIBKVIT_PARAM_MARKING_CODE, marking_code);
  set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_PIECE_SOLD);
  set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
  ASSERT_EQ(code(libkvit_begin_marking_code_validation(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();

  set_int(1212, 1);
  set_int(1214, 4);
  ASSERT_EQ(register_position("Хлеб", 45.50, 2), 0) << why();

  // The checked code with the check's data: its marking block goes with the position.
  set_str(LIBKVIT_PARAM_MARKING_CODE, marking_code);
  set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
  set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
  set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_PIECE_SOLD);
  set_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 15);
  ASSERT_EQ(register_position("Туфли", 1999.99, 1), 0) << why();

  // An EGAIS 3.0 code without a validation: parsed into the product code.
  const std::string egais = "13622200005881";
  set_bytes(LIBKVIT_PARAM_MARKING_CODE, std::vector<std::uint8_t>(egais.begin(), egais.end()));
  set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, 2);
  ASSERT_EQ(register_position("Вино", 500, 1, LIBKVIT_TAX_VAT10), 0) << why();

  set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
  set_double(LIBKVIT_PARAM_TAX_SUM, 340.33);
  ASSERT_EQ(code(libkvit_receipt_tax(handle_)), 0) << why();

  ASSERT_EQ(pay(LIBKVIT_PT_ELECTRONICALLY, 1000), 0) << why();
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_REMAINDER), 1590.99);
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 1500), 0) << why();
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_REMAINDER), 90.99);
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 500), 0) << why();
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_REMAINDER), 0);
  EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, LIBKVIT_PARAM_CHANGE), 409.01);

  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const std::string text = get_str(LIBKVIT_PARAM_TEXT);

  const auto state = device();
  ASSERT_FALSE(state.receipt.open);
  const auto receipts = state.fn.of_type(doc::receipt);
  ASSERT_EQ(receipts.size(), 1u);
  const fn_document& sale = *receipts.front();
  EXPECT_EQ(sale.tag(1020)->number(), 259099u);  // 91.00 + 1999.99 + 500.00
  EXPECT_EQ(sale.tag(1054)->number(), 1u);
  // One sum a kind of payment, the cash after its change: the payments make the total.
  EXPECT_EQ(sale.tag(1031)->number(), 159099u);
  EXPECT_EQ(sale.tag(1081)->number(), 100000u);
  EXPECT_EQ(std::count_if(sale.tags.begin(), sale.tags.end(), [](const tlv& t) { return t.tag == 1031; }), 1);

  const tlv* bread = position_tlv(sale, 0);
  ASSERT_NE(bread, nullptr);
  EXPECT_EQ(bread->child(1030)->text(), "Хлеб");
  // 2.000: three digits after the point, then 2000.
  EXPECT_EQ(bread->child(1023)->value, (ts::kkt_emulator::bytes{3, 0xD0, 0x07}));
  EXPECT_EQ(bread->child(1043)->number(), 9100u);
  EXPECT_EQ(bread->child(1212)->number(), 1u);
  EXPECT_EQ(bread->child(1214)->number(), 4u);
  EXPECT_EQ(bread->child(1162), nullptr);
  EXPECT_EQ(bread->child(2000), nullptr);

  const tlv* shoes = position_tlv(sale, 1);
  ASSERT_NE(shoes, nullptr);
  ASSERT_NE(shoes->child(2000), nullptr) << "the checked code travels as marking data";
  EXPECT_EQ(shoes->child(2000)->value, std::vector<std::uint8_t>(marking_code.begin(), marking_code.end()));

  const tlv* wine = position_tlv(sale, 2);
  ASSERT_NE(wine, nullptr);
  ASSERT_NE(wine->child(1162), nullptr);
  const std::vector<std::uint8_t> product = {0xC5, 0x1E, '1', '3', '6', '2', '2', '2',
                                             '0',  '0',  '0', '0', '5', '8', '8', '1'};
  EXPECT_EQ(wine->child(1162)->value, product);
  EXPECT_EQ(wine->child(1199)->number(), 2u);

  // The printed receipt and the answer's text are the same lines.
  ASSERT_FALSE(sale.text.empty());
  EXPECT_EQ(text, ts::kkt_emulator::paper_tape::joined(sale.text));
  const auto& tape = state.tape.lines();
  ASSERT_GE(tape.size(), sale.text.size());
  EXPECT_TRUE(
      std::equal(sale.text.begin(), sale.text.end(), tape.end() - static_cast<std::ptrdiff_t>(sale.text.size())));
  EXPECT_NE(text.find("СДАЧА =409.01"), std::string::npos) << text;
  EXPECT_NE(text.find("НАЛИЧНЫМИ =1500.00"), std::string::npos) << "the tape shows each payment: " << text;
  EXPECT_NE(text.find("НАЛИЧНЫМИ =500.00"), std::string::npos) << text;
  EXPECT_EQ(state.counters.cash, 200000u - 40901u);

  // The document is closed, and the driver says so.
  ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_DOCUMENT_CLOSED), 1);
}

// Tags the caller sets directly next to the parameters that make the same tags: each position
// of the FN's receipt carries each of them once, with the value the caller meant.
TEST_P(receipt_on, a_tag_set_directly_reaches_the_fn_once) {
  const std::vector<std::uint8_t> direct_code = {0x44, 0x4D, 0x04, 0x2F, 0x1F, 0x4B, 0x38, 0x2F};
  const std::string egais = "13622200005881";
  const std::vector<std::uint8_t> parsed_code = {0xC5, 0x1E, '1', '3', '6', '2', '2', '2',
                                                 '0',  '0',  '0', '0', '5', '8', '8', '1'};
  // A product code block as a caller forms it (1301 "46012348"), and the one the driver builds
  // from the product-code tag 1302 "4601234567893".
  const std::vector<std::uint8_t> direct_block = {0x15, 0x05, 0x08, 0x00, '4', '6', '0', '1', '2', '3', '4', '8'};
  const std::string ean13 = "4601234567893";
  std::vector<std::uint8_t> built_block = {0x16, 0x05, 0x0D, 0x00};
  built_block.insert(built_block.end(), ean13.begin(), ean13.end());
  struct row {
    const char* name;
    std::function<void()> set;
    std::uint64_t unit;                       // the one 2108 of the position
    std::vector<std::uint8_t> product;        // the one 1162, empty for none
    std::vector<std::uint8_t> product_codes;  // the one 1163, empty when no code was given
  };
  const std::vector<row> rows = {
      {"nothing set: pieces", [] {}, 0, {}, {}},
      {"1162 set directly", [&] { set_bytes(1162, direct_code); }, 0, direct_code, {}},
      {"1162 set directly and a code parsed into one",
       [&] {
         set_bytes(1162, direct_code);
         set_bytes(LIBKVIT_PARAM_MARKING_CODE, std::vector<std::uint8_t>(egais.begin(), egais.end()));
         set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, 2);
       },
       0,
       parsed_code,
       {}},
      {"2108 set directly", [&] { set_int(2108, 11); }, 11, {}, {}},
      {"the parameter and 2108 set directly",
       [&] {
         set_int(2108, 11);
         set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 12);
       },
       12,
       {},
       {}},
      {"the parameter alone", [&] { set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 21); }, 21, {}, {}},
      {"1163 set directly", [&] { set_bytes(1163, direct_block); }, 0, {}, direct_block},
      {"1163 set directly and a product-code tag",
       [&] {
         set_bytes(1163, direct_block);
         set_str(1302, ean13);
       },
       0,
       {},
       built_block},
      {"a product-code tag alone", [&] { set_str(1302, ean13); }, 0, {}, built_block},
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  for (const row& r : rows) {
    r.set();
    ASSERT_EQ(register_position(r.name, 10, 1), 0) << r.name << ": " << why();
  }
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 10.0 * static_cast<double>(rows.size())), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  const auto state = device();
  const auto receipts = state.fn.of_type(doc::receipt);
  ASSERT_EQ(receipts.size(), 1u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const tlv* position = position_tlv(*receipts.front(), i);
    ASSERT_NE(position, nullptr);
    std::vector<std::uint64_t> units;
    std::vector<std::vector<std::uint8_t>> products;
    std::vector<std::vector<std::uint8_t>> product_codes;
    for (const tlv& t : position->children) {
      if (t.tag == 2108) units.push_back(t.number());
      if (t.tag == 1162) products.push_back(t.value);
      if (t.tag == 1163) product_codes.push_back(t.value);
    }
    EXPECT_EQ(units, std::vector<std::uint64_t>{rows[i].unit});
    EXPECT_EQ(products, rows[i].product.empty() ? std::vector<std::vector<std::uint8_t>>{}
                                                : std::vector<std::vector<std::uint8_t>>{rows[i].product});
    EXPECT_EQ(product_codes, std::vector<std::vector<std::uint8_t>>{rows[i].product_codes}) << "1163 once";
  }
}

// Every kind of product code, by the code parameter (its kind told from its form) and by its own
// tag: each is kept in the FN's position under the tag of its kind, the alcohol codes as the
// identifier they carry.
TEST_P(receipt_on, every_product_code_kind_reaches_the_fn_under_its_own_tag) {
  const std::string egais2_id = "0A1B2C3D4E5F6G7H8I9J0K1";
  const std::string egais2 = "22N00001" + egais2_id + "1234567890123456789012345678901234567";
  const std::string egais3_id = "13622200005881";
  const std::string egais3 = egais3_id + std::string(136, 'Q');
  ASSERT_EQ(egais2.size(), 68u);
  ASSERT_EQ(egais3.size(), 150u);
  const std::string gs1 =
      "0104600000000008215abc\x1d"
      "93dGVz";
  struct row {
    int id;  // LIBKVIT_PARAM_PRODUCT_CODE or the kind's tag
    std::string code;
    std::string kept;  // the member of 1163 in the FN
  };
  const std::vector<row> rows = {
      {LIBKVIT_PARAM_PRODUCT_CODE, "not a code", "1300=not a code"},
      {LIBKVIT_PARAM_PRODUCT_CODE, "46000002", "1301=46000002"},
      {LIBKVIT_PARAM_PRODUCT_CODE, "4600000000008", "1302=4600000000008"},
      {LIBKVIT_PARAM_PRODUCT_CODE, "14600000000005", "1303=14600000000005"},
      {LIBKVIT_PARAM_PRODUCT_CODE, gs1, "1304=" + gs1},
      {LIBKVIT_PARAM_PRODUCT_CODE, "AB-123456-ABCDEFGHIJ", "1307=AB-123456-ABCDEFGHIJ"},
      {LIBKVIT_PARAM_PRODUCT_CODE, egais2, "1308=" + egais2_id},
      {LIBKVIT_PARAM_PRODUCT_CODE, egais3, "1309=" + egais3_id},
      {1300, "без кода", "1300=без кода"},
      {1301, "46012348", "1301=46012348"},
      {1302, "4601234567893", "1302=4601234567893"},
      {1303, "14601234567890", "1303=14601234567890"},
      {1304, gs1, "1304=" + gs1},
      {1305, "010460000000000821abc", "1305=010460000000000821abc"},
      {1306, "kmk-12", "1306=kmk-12"},
      {1307, "RU-401301-AAA0277031", "1307=RU-401301-AAA0277031"},
      {1308, egais2, "1308=" + egais2_id},
      {1309, egais3, "1309=" + egais3_id},
      {1320, "f1-код", "1320=f1-код"},
      {1321, "f2-код", "1321=f2-код"},
      {1322, "f3-код", "1322=f3-код"},
      {1323, "f4-код", "1323=f4-код"},
      {1324, "f5-код", "1324=f5-код"},
      {1325, "f6-код", "1325=f6-код"},
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  for (const row& r : rows) {
    set_str(r.id, r.code);
    ASSERT_EQ(register_position(r.kept, 1, 1), 0) << r.kept << ": " << why();
  }
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, static_cast<double>(rows.size())), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  const auto state = device();
  const auto receipts = state.fn.of_type(doc::receipt);
  ASSERT_EQ(receipts.size(), 1u);
  const auto positions = ts::test::position_requisites(*receipts.front());
  ASSERT_EQ(positions.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string wanted = "1163{" + rows[i].kept + "}";
    EXPECT_NE(std::find(positions[i].begin(), positions[i].end(), wanted), positions[i].end())
        << "position " << i << " wants " << wanted << "; the FN has: " << ::testing::PrintToString(positions[i]);
  }
}

TEST_P(receipt_on, a_return_pays_cash_out_and_a_cancelled_receipt_leaves_no_document) {
  set_double(LIBKVIT_PARAM_SUM, 300);
  ASSERT_EQ(code(libkvit_cash_income(handle_)), 0) << why();  // opens the shift on the way
  EXPECT_TRUE(device().shift.open);
  EXPECT_EQ(device().counters.cash, 30000u);

  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_RETURN), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.50), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().counters.cash, 30000u - 4550u);

  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Соль", 20, 1), 0) << why();
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();

  set_double(LIBKVIT_PARAM_SUM, 100);
  ASSERT_EQ(code(libkvit_cash_outcome(handle_)), 0) << why();
  // More than the drawer holds: the register refuses.
  set_double(LIBKVIT_PARAM_SUM, 1000);
  EXPECT_EQ(code(libkvit_cash_outcome(handle_)), 80);

  const auto state = device();
  EXPECT_EQ(state.counters.cash, 30000u - 4550u - 10000u);
  const auto receipts = state.fn.of_type(doc::receipt);
  ASSERT_EQ(receipts.size(), 1u) << "the cancelled receipt is no fiscal document";
  EXPECT_EQ(receipts.front()->tag(1054)->number(), 2u);
  EXPECT_NE(std::find(state.tape.lines().begin(), state.tape.lines().end(), "ЧЕК АННУЛИРОВАН"),
            state.tape.lines().end());
  EXPECT_EQ(state.counters.cash_in_count, 1u);
  EXPECT_EQ(state.counters.cash_out_count, 1u);
}

TEST_P(receipt_on, the_register_refuses_with_its_codes) {
  // No shift yet is fine (the driver opens one); an expired one is not.
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.clock.advance(25 * 60 * 60); });
  EXPECT_EQ(open_receipt(), 68);
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();

  ASSERT_EQ(open_receipt(), 0) << why();
  EXPECT_EQ(open_receipt(), 82) << "a receipt is open";
  ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 40), 0) << why();
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), 66) << "underpaid";
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 10), 0) << why();
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  set_double(LIBKVIT_PARAM_SUM, 1000);
  EXPECT_EQ(code(libkvit_cash_outcome(handle_)), 80) << "beyond the cash";
}

// The FN's limits, which the driver leaves to it: a text longer than its format (the name
// 1030 at 128 characters, the buyer 1227, the place 1187 and the address 1009 at 256, the
// cashier 1021 at 64) is refused as incorrect data, and a position that would take the
// receipt's total past its five BCD bytes or the shift's sales past their six as an
// overflow of the FN's totals. Nothing is fiscalised, nothing of the refused receipt stays,
// and the next receipt goes through.
TEST_P(receipt_on, what_is_past_the_fns_limits_is_refused_and_the_next_receipt_goes_through) {
  const auto repeated = [](const char* piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct limit_case {
    const char* name;
    std::function<int()> attempt;  // the call the register refuses, after a shift is open
    int expected;
    std::size_t positions_kept = 0;  // of the open receipt, taken before the refusal
  };
  const std::vector<limit_case> cases = {
      {"a name of 129 characters",
       [&] {
         if (open_receipt() != 0) return -1;
         return register_position(repeated("Щ", 129), 10, 1);
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"a name of 300 characters",
       [&] {
         if (open_receipt() != 0) return -1;
         return register_position(repeated("Молоко ", 42) + "!!!!!!", 10, 1);
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"a buyer of 257 characters",
       [&] {
         set_str(1227, repeated("Б", 257));
         return open_receipt();
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"a place of settlement of 257 characters",
       [&] {
         set_str(1187, repeated("М", 257));
         return open_receipt();
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"an address of 300 characters",
       [&] {
         set_str(1009, repeated("Адрес ", 50));
         return open_receipt();
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"a cashier of 65 characters",
       [&] {
         set_str(1021, repeated("К", 65));
         return code(libkvit_operator_login(handle_));
       },
       LIBKVIT_ERROR_INCORRECT_DATA},
      {"1,000,000 of 150.00 past the receipt's total",
       [&] {
         if (open_receipt() != 0) return -1;
         return register_position("Золото", 1000000, 150);
       },
       LIBKVIT_ERROR_FN_TOTAL_OVERFLOW},
      {"a second position past the receipt's total",
       [&] {
         if (open_receipt() != 0 || register_position("Слиток", 60000000, 1) != 0) return -1;
         return register_position("Слиток", 40000000, 1);
       },
       LIBKVIT_ERROR_FN_TOTAL_OVERFLOW, 1},
      {"a position past the shift's sales",
       [&] {
         register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
           m.counters.receipt_sums[LIBKVIT_RT_SELL] = 999'999'999'000u;
         });
         if (open_receipt() != 0) return -1;
         return register_position("Хлеб", 10.01, 1);
       },
       LIBKVIT_ERROR_FN_TOTAL_OVERFLOW},
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t documents = device().fn.last_number();
    EXPECT_EQ(c.attempt(), c.expected);
    auto state = device();
    EXPECT_EQ(state.fn.last_number(), documents) << "nothing fiscalised";
    EXPECT_EQ(state.receipt.positions.size(), c.positions_kept);
    if (state.receipt.open) {
      ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
    }
    register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.counters.receipt_sums = {}; });

    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.50), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    state = device();
    ASSERT_EQ(state.fn.last_number(), documents + 1);
    const fn_document& next = *state.fn.last();
    EXPECT_EQ(next.tag(1020)->number(), 4550u);
    for (const std::uint16_t tag : {1021, 1227, 1187, 1009}) EXPECT_EQ(next.tag(tag), nullptr) << tag;
  }
}

// What the driver refuses itself ends with its code and leaves the register untouched.
struct refusal_case {
  const char* name;
  bool with_price;
  double price;
  double quantity;
  void (*more)(libkvit_handle);  // further inputs; nullptr: none
  int expected;
};

void set_text(libkvit_handle h, int id, const char* utf8) {
  libkvit_set_param_str(h, id, ts::test::wide(utf8).c_str());
}

const refusal_case refusal_cases[] = {
    {"missing_price", false, 0, 1, nullptr, 8},
    {"negative_price", true, -1, 1, nullptr, 13},
    {"price_too_wide", true, 1e12, 1, nullptr, 13},
    {"infinite_price", true, HUGE_VAL, 1, nullptr, 13},
    {"nan_price", true, std::nan(""), 1, nullptr, 13},
    {"negative_quantity", true, 1, -1, nullptr, 17},
    {"quantity_too_wide", true, 1, 1e8, nullptr, 17},
    {"position_sum_too_wide", true, 999999999999.99, 1.5, nullptr, 13},
    {"department_too_wide", true, 1, 1,
     [](libkvit_handle h) { libkvit_set_param_int(h, LIBKVIT_PARAM_DEPARTMENT, 100); }, 13},
    {"tag_1212_too_wide", true, 1, 1, [](libkvit_handle h) { libkvit_set_param_int(h, 1212, 100); }, 13},
    {"fraction_not_below_one", true, 1, 1,
     [](libkvit_handle h) { set_text(h, LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "3/3"); }, 17},
    {"fraction_without_slash", true, 1, 1,
     [](libkvit_handle h) { set_text(h, LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "12"); }, 17},
    {"fraction_negative", true, 1, 1,
     [](libkvit_handle h) { set_text(h, LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "-1/3"); }, 17},
    {"product_code_tag_twice", true, 1, 1,
     [](libkvit_handle h) {
       set_text(h, 1300, "123");
       set_text(h, 1300, "456");
     },
     148},
};

class driver_refusals : public ts::test::register_session, public ::testing::WithParamInterface<refusal_case> {};

INSTANTIATE_TEST_SUITE_P(cases, driver_refusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(driver_refusals, a_position_the_register_cannot_take_is_not_sent) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  const std::size_t before = register_commands().size();
  const refusal_case& c = GetParam();
  set_str(LIBKVIT_PARAM_COMMODITY_NAME, "Хлеб");
  set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
  set_double(LIBKVIT_PARAM_QUANTITY, c.quantity);
  if (c.with_price) set_double(LIBKVIT_PARAM_PRICE, c.price);
  if (c.more != nullptr) c.more(handle_);
  EXPECT_EQ(code(libkvit_registration(handle_)), GetParam().expected) << why();
  EXPECT_EQ(register_commands().size(), before) << "nothing went to the register";
  EXPECT_TRUE(device().receipt.positions.empty());
}

// A position's sum without the caller's is the register's own: the price in kopecks times the
// quantity in thousandths as they are sent, over a thousand, halves away from zero. The FN's
// document, the tape and the receipt's total show it, and a register that checks the sum
// (LIBKVIT_PARAM_CHECK_SUM) takes it. A price at the top of its field is sent whole, and the FN
// refuses the receipt's total it would make.
struct position_sum_case {
  const char* name;
  double price;
  double quantity;
  std::uint64_t kopecks;      // the price as sent
  std::uint64_t thousandths;  // the quantity as sent
  std::uint64_t sum;          // kopecks
  const char* tape;           // the position's line
  int refused = 0;            // the register's answer to a sum past the receipt's total
};

const position_sum_case position_sum_cases[] = {
    {"1.15 x 0.5", 1.15, 0.5, 115, 500, 58, "  0.5 x 1.15 =0.58"},
    {"8782.65 x 1.5", 8782.65, 1.5, 878265, 1500, 1317398, "  1.5 x 8782.65 =13173.98"},
    {"1000 x 0.0015", 1000, 0.0015, 100000, 2, 200, "  0.002 x 1000.00 =2.00"},
    {"100 x 1.2345", 100, 1.2345, 10000, 1235, 12350, "  1.235 x 100.00 =123.50"},
    {"0.01 x 0.5", 0.01, 0.5, 1, 500, 1, "  0.5 x 0.01 =0.01"},
    {"89.90 x 1.5", 89.90, 1.5, 8990, 1500, 13485, "  1.5 x 89.90 =134.85"},
    {"the largest receipt total", 99999999.99, 1, 9999999999ULL, 1000, 9999999999ULL, "  1 x 99999999.99 =99999999.99"},
    {"the top of the price field", 999999999999.99, 1, 99999999999999ULL, 1000, 99999999999999ULL, nullptr,
     LIBKVIT_ERROR_FN_TOTAL_OVERFLOW},
};

class position_sums : public ts::test::register_session, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(checks, position_sums, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "checked_by_the_register" : "as_sent"; });

TEST_P(position_sums, are_the_registers_product_of_the_price_and_quantity_sent) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  for (const position_sum_case& c : position_sum_cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open_receipt(), 0) << why();
    if (GetParam()) set_bool(LIBKVIT_PARAM_CHECK_SUM, true);
    ASSERT_EQ(register_position(c.name, c.price, c.quantity), c.refused) << why();
    const auto taken = device().receipt.positions;
    if (c.refused != 0) {
      EXPECT_TRUE(taken.empty());
      ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
      continue;
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].price, c.kopecks);
    EXPECT_EQ(taken[0].quantity, c.thousandths);
    EXPECT_EQ(taken[0].sum, c.sum);
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, static_cast<double>(c.sum) / 100), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    const auto state = device();
    const fn_document* d = state.fn.last();
    ASSERT_NE(d, nullptr);
    const tlv* position = position_tlv(*d, 0);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->child(1079)->number(), c.kopecks);
    std::vector<std::uint8_t> quantity = {3};  // three digits after the point
    for (std::uint64_t q = c.thousandths; q != 0; q >>= 8) quantity.push_back(static_cast<std::uint8_t>(q & 0xFF));
    EXPECT_EQ(position->child(1023)->value, quantity);
    EXPECT_EQ(position->child(1043)->number(), c.sum);
    EXPECT_EQ(d->tag(1020)->number(), c.sum);
    EXPECT_NE(std::find(d->text.begin(), d->text.end(), c.tape), d->text.end())
        << ts::kkt_emulator::paper_tape::joined(d->text);
  }
}

// A register that checks a position's sum takes only its exact product: 99999999999999 kopecks
// times 184468 thousandths is 18446799999999815 kopecks, which no field holds, while modulo
// 2^64 it gives the sum sent here.
using checked_sums = ts::test::register_session;

TEST_F(checked_sums, one_matching_the_product_only_modulo_two_to_the_64_is_refused) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  set_bool(LIBKVIT_PARAM_CHECK_SUM, true);
  set_double(LIBKVIT_PARAM_POSITION_SUM, 559262902.64);
  EXPECT_EQ(register_position("Хлеб", 999999999999.99, 184.468), LIBKVIT_ERROR_INVALID_SUM);
  EXPECT_TRUE(device().receipt.positions.empty());
}

// A position's discount the till gives for the receipt (positive) or its surcharge (negative)
// is printed under the position it belongs to; a position without one prints none.
using position_discounts = ts::test::register_session;

TEST_F(position_discounts, are_printed_under_their_positions) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  const std::size_t printed = device().tape.lines().size();
  set_double(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, 10.5);
  ASSERT_EQ(register_position("Хлеб", 45.5, 1), 0) << why();
  set_double(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, -5.25);
  ASSERT_EQ(register_position("Молоко", 80.25, 1), 0) << why();
  ASSERT_EQ(register_position("Сыр", 300, 1), 0) << why();
  const auto state = device();
  const std::vector<std::string> lines(state.tape.lines().begin() + static_cast<std::ptrdiff_t>(printed),
                                       state.tape.lines().end());
  const std::vector<std::string> expected = {"Хлеб",   "  1 x 45.50 =45.50",  "  СКИДКА =10.50",
                                             "Молоко", "  1 x 80.25 =80.25",  "  НАДБАВКА =5.25",
                                             "Сыр",    "  1 x 300.00 =300.00"};
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
}

// A tax type that is none of the interface's is refused with 144 before anything is sent; the
// department's rate (0) is a rate, and the receipt goes on.
using tax_types = ts::test::register_session;

TEST_F(tax_types, one_the_driver_does_not_know_is_refused_and_nothing_is_sent) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  for (const int type : {LIBKVIT_TAX_INVALID, 99, -1}) {
    SCOPED_TRACE(type);
    const std::size_t before = register_commands().size();
    EXPECT_EQ(register_position("Хлеб", 10, 1, type), LIBKVIT_ERROR_INVALID_TAX_TYPE);
    set_int(LIBKVIT_PARAM_TAX_TYPE, type);
    set_double(LIBKVIT_PARAM_TAX_SUM, 1);
    EXPECT_EQ(code(libkvit_receipt_tax(handle_)), LIBKVIT_ERROR_INVALID_TAX_TYPE);
    wait_until_quiet();
    EXPECT_EQ(register_commands().size(), before) << "nothing went to the register";
  }
  auto state = device();
  EXPECT_TRUE(state.receipt.positions.empty());
  EXPECT_TRUE(state.receipt.taxes.empty());

  ASSERT_EQ(register_position("Соль", 20, 1, LIBKVIT_TAX_DEPARTMENT), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 10, 1, LIBKVIT_TAX_VAT10), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 30), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  state = device();
  const auto receipts = state.fn.of_type(doc::receipt);
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts.front()->tag(1020)->number(), 3000u);
  EXPECT_EQ(position_tlv(*receipts.front(), 0)->child(1199)->number(), 0u);
  EXPECT_EQ(position_tlv(*receipts.front(), 1)->child(1199)->number(), 2u);
}

// The driver rounds no total of its own accord: libkvit_receipt_total answers 11 and sends
// nothing, and a JSON task's total only stands in for the positions' sum in its payment check;
// the register's total is the sum of the positions' sums. A driver script's Kvit.receiptTotal
// has the register round it down.
using totals = ts::test::register_session;

TEST_F(totals, are_the_positions_sums_unless_a_driver_script_rounds_them) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 100.45, 1), 0) << why();
  const std::size_t before = register_commands().size();
  set_double(LIBKVIT_PARAM_SUM, 100);
  EXPECT_EQ(code(libkvit_receipt_total(handle_)), LIBKVIT_ERROR_NOT_SUPPORTED);
  wait_until_quiet();
  EXPECT_EQ(register_commands().size(), before) << "nothing went to the register";

  set_str(LIBKVIT_PARAM_SCRIPT_CODE,
          "Kvit.setParam(Kvit.LIBKVIT_PARAM_SUM, 100); return Kvit.ok({total: Kvit.receiptTotal()});");
  ASSERT_EQ(code(libkvit_exec_driver_script(handle_)), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 100), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last()->tag(1020)->number(), 10000u) << "rounded down by 0.45";

  // The task's total of 90 passes its payment check; the register's total is 100.00, so the
  // closing is refused, and the receipt is left open for the next task to cancel.
  const std::size_t documents = device().fn.last_number();
  const std::size_t sent = register_commands().size();
  set_str(LIBKVIT_PARAM_JSON_DATA,
          R"({"type":"sell","total":90,"items":[{"type":"position","name":"Хлеб","price":100,"quantity":1,)"
          R"("amount":100,"tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":90}]})");
  EXPECT_EQ(code(libkvit_process_json(handle_)), LIBKVIT_ERROR_NOT_FULLY_PAID);
  const auto commands = register_commands();
  EXPECT_NE(std::find(commands.begin() + static_cast<std::ptrdiff_t>(sent), commands.end(),
                      ts::test::hex("99 00 01 00 00 00 90 00")),
            commands.end())
      << "the payment check passed";
  const auto state = device();
  EXPECT_EQ(state.fn.last_number(), documents);
  EXPECT_TRUE(state.receipt.open);
}

using amounts = ts::test::register_session;

TEST_F(amounts, payments_and_taxes_that_have_no_register_form_are_not_sent) {
  start();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 10, 1), 0) << why();
  const std::size_t before = register_commands().size();
  EXPECT_EQ(pay(LIBKVIT_PT_CASH, -5), 13);
  EXPECT_EQ(pay(LIBKVIT_PT_CASH, 1e10), 13);
  EXPECT_EQ(pay(99, 5), 13) << "a payment type whose number has no BCD byte";
  set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  EXPECT_EQ(code(libkvit_payment(handle_)), 8) << "no sum";
  set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
  set_double(LIBKVIT_PARAM_TAX_SUM, -1);
  EXPECT_EQ(code(libkvit_receipt_tax(handle_)), 13);
  EXPECT_EQ(code(libkvit_open_receipt(handle_)), 8) << "no receipt type";
  EXPECT_EQ(register_commands().size(), before);
  EXPECT_TRUE(device().receipt.payments.empty());
}

// The FN signs a correction only with its type (1173): without one the closing is refused with
// the receipt left open and no document made, and the receipt can still be cancelled; with it
// the same correction is a correction document.
using corrections = ts::test::register_session;

TEST_F(corrections, a_correction_closes_only_with_its_type) {
  start();
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_CORRECTION), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 12.30, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 12.30), 0) << why();
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), LIBKVIT_ERROR_INCORRECT_DATA);
  auto state = device();
  EXPECT_TRUE(state.receipt.open);
  EXPECT_TRUE(state.fn.of_type(doc::correction_receipt).empty());
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
  EXPECT_FALSE(device().receipt.open);

  set_int(1173, 1);
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_CORRECTION), 0) << why();
  ASSERT_EQ(register_position("Соль", 4.56, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 4.56), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  state = device();
  const auto corrections_made = state.fn.of_type(doc::correction_receipt);
  ASSERT_EQ(corrections_made.size(), 1u);
  ASSERT_NE(corrections_made.front()->tag(1173), nullptr);
  EXPECT_EQ(corrections_made.front()->tag(1173)->number(), 1u);
  EXPECT_EQ(corrections_made.front()->tag(1020)->number(), 456u);
}

// What a caller sets for a receipt's opening reaches the FN's document, in a correction as in a
// receipt: the buyer (1008 and the block 1256), the sender's e-mail (1117), the operational
// requisite (1270), the supplier's phone (1171). A tag the command does not write is refused
// with 148 and nothing is sent: the supplier's INN at the opening (it goes with a position), a
// buyer's e-mail with a position.
using requisites = ts::test::register_session;

TEST_F(requisites, the_openings_requisites_reach_the_fn_and_a_tag_no_command_writes_is_refused) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  // The buyer's block and the operational requisite, formed by the driver from their members.
  const auto block = [this](std::initializer_list<std::pair<int, const char*>> members) {
    for (const auto& [tag, value] : members) set_str(tag, value);
    EXPECT_EQ(code(libkvit_util_form_tlv(handle_)), 0) << why();
    return get_bytes(LIBKVIT_PARAM_TAG_VALUE);
  };
  const std::vector<std::uint8_t> buyer = block({{1227, "Петров"}, {1228, "7700000002"}});
  const std::vector<std::uint8_t> operation = block({{1272, "операция 7"}});
  const auto member = [](const fn_document& d, std::uint16_t tag, std::uint16_t of) {
    const tlv* t = d.tag(tag);
    if (t == nullptr) return std::string("no tag ") + std::to_string(tag);
    const std::vector<tlv> members = ts::test::members(*t);
    for (const tlv& m : members)
      if (m.tag == of) return m.text();
    return std::string("no member ") + std::to_string(of);
  };

  for (const int type : {LIBKVIT_RT_SELL, LIBKVIT_RT_SELL_CORRECTION, LIBKVIT_RT_BUY_RETURN_CORRECTION}) {
    SCOPED_TRACE(type);
    if (type != LIBKVIT_RT_SELL) set_int(1173, 0);
    set_str(1008, "buyer@example.com");
    set_bytes(1256, buyer);
    set_str(1117, "shop@example.org");
    set_bytes(1270, operation);
    set_str(1171, "+79990000001");
    ASSERT_EQ(open_receipt(type), 0) << why();
    ASSERT_EQ(register_position("Хлеб", 12.30, 1), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, 12.30), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    const auto state = device();
    ASSERT_NE(state.fn.last(), nullptr);
    const fn_document d = *state.fn.last();
    EXPECT_EQ(d.type, type == LIBKVIT_RT_SELL ? doc::receipt : doc::correction_receipt);
    EXPECT_EQ(tag_text(d, 1008), "buyer@example.com");
    EXPECT_EQ(member(d, 1256, 1227), "Петров");
    EXPECT_EQ(member(d, 1256, 1228), "7700000002");
    EXPECT_EQ(tag_text(d, 1117), "shop@example.org");
    EXPECT_EQ(member(d, 1270, 1272), "операция 7");
    EXPECT_EQ(tag_text(d, 1171), "+79990000001");
  }

  struct refused {
    const char* what;
    std::function<void()> set;
    std::function<int()> call;
  };
  const refused rows[] = {
      {"the supplier's INN at a receipt's opening", [this] { set_str(1226, "7700000005"); },
       [this] { return open_receipt(LIBKVIT_RT_SELL); }},
      {"a correction's type at a receipt's opening", [this] { set_int(1173, 1); },
       [this] { return open_receipt(LIBKVIT_RT_SELL); }},
      {"the cashier at a correction's opening", [this] { set_str(1021, "Иванов"); },
       [this] { return open_receipt(LIBKVIT_RT_SELL_CORRECTION); }},
  };
  for (const refused& r : rows) {
    SCOPED_TRACE(r.what);
    const std::size_t before = register_commands().size();
    r.set();
    EXPECT_EQ(r.call(), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
    EXPECT_EQ(register_commands().size(), before) << "nothing is sent";
    EXPECT_FALSE(device().receipt.open);
  }
  // Inside an open receipt: a position given a buyer's e-mail is refused and the receipt goes
  // on without it.
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL), 0) << why();
  const std::size_t before = register_commands().size();
  set_str(1008, "late@example.com");
  EXPECT_EQ(register_position("Соль", 4.56, 1), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
  EXPECT_EQ(register_commands().size(), before);
  EXPECT_TRUE(device().receipt.positions.empty());
  ASSERT_EQ(register_position("Соль", 4.56, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 4.56), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last()->tag(1008), nullptr);
}

// The shift's reports are FN documents that keep the cashier and the place of settlement a
// caller sets before them; a command whose register document keeps no tag (cash moves, the X
// report, a print, a query) refuses one with 148 before anything is sent, the log naming it.
TEST_F(requisites, the_shift_reports_keep_the_cashier_and_place_and_other_commands_refuse_tags) {
  start();
  const auto set_shift_tags = [this](const std::string& who) {
    set_str(1021, "Кассир " + who);
    set_str(1203, who == "утро" ? "500100732259" : "500100732260");
    set_str(1009, "ул. Мира, " + who);
    set_str(1187, "Зал " + who);
  };
  set_shift_tags("утро");
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const fn_document opening = *device().fn.last();
  EXPECT_EQ(opening.type, doc::shift_open);
  EXPECT_EQ(tag_text(opening, 1021), "Кассир утро");
  EXPECT_EQ(tag_text(opening, 1203), "500100732259");
  EXPECT_EQ(tag_text(opening, 1009), "ул. Мира, утро");
  EXPECT_EQ(tag_text(opening, 1187), "Зал утро");

  struct refused {
    const char* what;
    int tag;
    std::function<int()> call;
  };
  const refused rows[] = {
      {"a buyer's e-mail at the shift's opening", 1008, [this] { return code(libkvit_open_shift(handle_)); }},
      {"the cashier at a cash income", 1021,
       [this] {
         set_double(LIBKVIT_PARAM_SUM, 10);
         return code(libkvit_cash_income(handle_));
       }},
      {"the place at a cash outcome", 1187,
       [this] {
         set_double(LIBKVIT_PARAM_SUM, 10);
         return code(libkvit_cash_outcome(handle_));
       }},
      {"the cashier at the X report", 1021,
       [this] {
         set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
         return code(libkvit_report(handle_));
       }},
      {"the cashier at the report on the settlements", 1021,
       [this] {
         set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_OFD_EXCHANGE_STATUS);
         return code(libkvit_report(handle_));
       }},
      {"an additional requisite at a text", 1192,
       [this] {
         set_str(LIBKVIT_PARAM_TEXT, "строка");
         return code(libkvit_print_text(handle_));
       }},
      {"the supplier's INN at the closing of the shift", 1226,
       [this] {
         set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
         return code(libkvit_report(handle_));
       }},
      {"the cashier's INN at a cancel", 1203, [this] { return code(libkvit_cancel_receipt(handle_)); }},
  };
  for (const refused& r : rows) {
    SCOPED_TRACE(r.what);
    wait_until_quiet();
    const std::size_t before = register_commands().size();
    const std::size_t documents = device().fn.documents().size();
    set_str(r.tag, "7700000005");
    EXPECT_EQ(r.call(), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
    EXPECT_EQ(register_commands().size(), before) << "nothing is sent";
    EXPECT_EQ(device().fn.documents().size(), documents);
  }

  set_shift_tags("вечер");
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const fn_document closing = *device().fn.last();
  EXPECT_EQ(closing.type, doc::shift_close);
  EXPECT_EQ(tag_text(closing, 1021), "Кассир вечер");
  EXPECT_EQ(tag_text(closing, 1203), "500100732260");
  EXPECT_EQ(tag_text(closing, 1009), "ул. Мира, вечер");
  EXPECT_EQ(tag_text(closing, 1187), "Зал вечер");
}

}  // namespace
