// VAT as the register keeps it, through the exported interface on the emulated register: a
// position's tax is its own from the rate and the sum unless the caller gives one, the receipt's
// sums by rate reach the FN (1102 to 1107) with a receipt tax standing for its rate's, and the
// receipt's and the shift's tax counters, the FN's totals and the tape tell the same sums, a
// return's apart from the sale's. Taxes no rate and no sum can hold are refused.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::fn_document;
using ts::kkt_emulator::tlv;
namespace doc = ts::kkt_emulator::fn_document_type;

// One position: its name, price (quantity 1), tax type and what the caller says of its tax.
struct position_case {
  const char* name;
  double price;
  int tax_type;
  bool register_computes;       // LIBKVIT_PARAM_USE_ONLY_TAX_TYPE set
  std::optional<double> given;  // LIBKVIT_PARAM_TAX_SUM
  std::uint64_t expected_tax;   // its 1200, in kopecks
};

class receipt_vat : public ts::test::register_session, public ::testing::WithParamInterface<bool> {
 protected:
  int register_case(const position_case& p) {
    if (p.register_computes) set_bool(LIBKVIT_PARAM_USE_ONLY_TAX_TYPE, true);
    if (p.given) set_double(LIBKVIT_PARAM_TAX_SUM, *p.given);
    return register_position(p.name, p.price, 1, p.tax_type);
  }
  int receipt_tax(int tax_type, double sum) {
    set_int(LIBKVIT_PARAM_TAX_TYPE, tax_type);
    set_double(LIBKVIT_PARAM_TAX_SUM, sum);
    return code(libkvit_receipt_tax(handle_));
  }
  // A sum the register tells by a data type, with the receipt type when one is given.
  double queried_sum(int data_type, int tax_type, int receipt_type = 0) {
    set_int(LIBKVIT_PARAM_DATA_TYPE, data_type);
    set_int(LIBKVIT_PARAM_TAX_TYPE, tax_type);
    if (receipt_type != 0) set_int(LIBKVIT_PARAM_RECEIPT_TYPE, receipt_type);
    EXPECT_EQ(code(libkvit_query_data(handle_)), 0) << why();
    return libkvit_get_param_double(handle_, LIBKVIT_PARAM_SUM);
  }
  const fn_document& last_receipt(const ts::kkt_emulator::device_state& state) const {
    const auto receipts = state.fn.of_type(doc::receipt);
    EXPECT_FALSE(receipts.empty());
    return *receipts.back();
  }
  static std::vector<std::uint64_t> position_taxes(const fn_document& d) {
    std::vector<std::uint64_t> taxes;
    for (const tlv& t : d.tags)
      if (t.tag == 1059) taxes.push_back(t.child(1200) != nullptr ? t.child(1200)->number() : ~0ull);
    return taxes;
  }
};

INSTANTIATE_TEST_SUITE_P(layouts, receipt_vat, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "old_firmware" : "new_firmware"; });

// The tax of S at R % is S × R / (100 + R) kopecks, halves away from zero: 240.09 at 20/120 is
// 40.015, so 40.02. A given tax stands, unless the caller leaves the tax to the register; the
// receipt tax of 10/110 stands for that rate's 5.09.
TEST_P(receipt_vat, the_receipts_sums_by_rate_reach_the_fn_the_counters_and_the_tape) {
  start(GetParam());
  const std::vector<position_case> sale = {
      {"Хлеб", 120.00, LIBKVIT_TAX_VAT20, false, std::nullopt, 2000},
      {"Сыр", 45.67, LIBKVIT_TAX_VAT20, true, std::nullopt, 761},
      {"Вода", 110.00, LIBKVIT_TAX_VAT10, false, 9.99, 999},
      {"Сок", 33.57, LIBKVIT_TAX_VAT10, true, 1.11, 305},
      {"Мёд", 240.09, LIBKVIT_TAX_VAT120, true, std::nullopt, 4002},
      {"Чай", 56.00, LIBKVIT_TAX_VAT110, false, std::nullopt, 509},
      {"Книга", 77.70, LIBKVIT_TAX_VAT0, true, std::nullopt, 0},
      {"Марки", 40.00, LIBKVIT_TAX_NO, false, std::nullopt, 0},
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  for (const position_case& p : sale) ASSERT_EQ(register_case(p), 0) << p.name << ": " << why();
  ASSERT_EQ(receipt_tax(LIBKVIT_TAX_VAT110, 5.15), 0) << why();

  // The open receipt's taxes as it would close now.
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_RECEIPT_TAX_SUM, LIBKVIT_TAX_VAT20), 27.61);
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_RECEIPT_TAX_SUM, LIBKVIT_TAX_VAT10), 13.04);
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_RECEIPT_TAX_SUM, LIBKVIT_TAX_VAT110), 5.15);

  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 723.03), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  auto state = device();
  const fn_document& receipt = last_receipt(state);
  std::vector<std::uint64_t> expected_taxes;
  for (const position_case& p : sale) expected_taxes.push_back(p.expected_tax);
  EXPECT_EQ(position_taxes(receipt), expected_taxes);
  const struct {
    std::uint16_t tag;
    std::uint64_t sum;
    const char* line;
  } by_rate[] = {
      {1102, 2761, "НДС 20% =27.61"},       {1103, 1304, "НДС 10% =13.04"},    {1104, 7770, "СУММА С НДС 0% =77.70"},
      {1105, 4000, "СУММА БЕЗ НДС =40.00"}, {1106, 4002, "НДС 20/120 =40.02"}, {1107, 515, "НДС 10/110 =5.15"},
  };
  for (const auto& r : by_rate) {
    SCOPED_TRACE(r.tag);
    EXPECT_EQ(std::count_if(receipt.tags.begin(), receipt.tags.end(), [&](const tlv& t) { return t.tag == r.tag; }), 1);
    ASSERT_NE(receipt.tag(r.tag), nullptr);
    EXPECT_EQ(receipt.tag(r.tag)->number(), r.sum);
    EXPECT_NE(std::find(receipt.text.begin(), receipt.text.end(), r.line), receipt.text.end())
        << ts::kkt_emulator::paper_tape::joined(receipt.text);
  }
  const auto& tape = state.tape.lines();
  ASSERT_GE(tape.size(), receipt.text.size());
  EXPECT_TRUE(std::equal(receipt.text.begin(), receipt.text.end(),
                         tape.end() - static_cast<std::ptrdiff_t>(receipt.text.size())));

  // A return, counted apart: a tax given for it stands there too.
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_RETURN), 0) << why();
  ASSERT_EQ(register_case({"Хлеб", 60.00, LIBKVIT_TAX_VAT20, false, std::nullopt, 1000}), 0) << why();
  ASSERT_EQ(register_case({"Вода", 22.00, LIBKVIT_TAX_VAT10, false, 2.01, 201}), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 82.00), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  state = device();
  const fn_document& returned = last_receipt(state);
  EXPECT_EQ(position_taxes(returned), (std::vector<std::uint64_t>{1000, 201}));
  ASSERT_NE(returned.tag(1102), nullptr);
  EXPECT_EQ(returned.tag(1102)->number(), 1000u);
  ASSERT_NE(returned.tag(1103), nullptr);
  EXPECT_EQ(returned.tag(1103)->number(), 201u);
  for (const std::uint16_t absent : {1104, 1105, 1106, 1107}) EXPECT_EQ(returned.tag(absent), nullptr) << absent;

  // The shift's taxes (the register's counters) and the FN's totals of the shift, by receipt
  // type; the FN's totals give the sums at 0 % and without VAT, the counters their tax.
  const struct {
    int receipt_type;
    int tax_type;
    int totals_param;
    double shift_tax;
    double fn_total;
  } counters[] = {
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_VAT20, LIBKVIT_PARAM_TAXES_SUM_VAT20, 27.61, 27.61},
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_VAT10, LIBKVIT_PARAM_TAXES_SUM_VAT10, 13.04, 13.04},
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_VAT120, LIBKVIT_PARAM_TAXES_SUM_VAT120, 40.02, 40.02},
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_VAT110, LIBKVIT_PARAM_TAXES_SUM_VAT110, 5.15, 5.15},
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_VAT0, LIBKVIT_PARAM_TAXES_SUM_VAT0, 0, 77.70},
      {LIBKVIT_RT_SELL, LIBKVIT_TAX_NO, LIBKVIT_PARAM_TAXES_SUM_NO, 0, 40.00},
      {LIBKVIT_RT_SELL_RETURN, LIBKVIT_TAX_VAT20, LIBKVIT_PARAM_TAXES_SUM_VAT20, 10.00, 10.00},
      {LIBKVIT_RT_SELL_RETURN, LIBKVIT_TAX_VAT10, LIBKVIT_PARAM_TAXES_SUM_VAT10, 2.01, 2.01},
      {LIBKVIT_RT_SELL_RETURN, LIBKVIT_TAX_VAT120, LIBKVIT_PARAM_TAXES_SUM_VAT120, 0, 0},
      {LIBKVIT_RT_SELL_RETURN, LIBKVIT_TAX_NO, LIBKVIT_PARAM_TAXES_SUM_NO, 0, 0},
  };
  for (const auto& c : counters) {
    SCOPED_TRACE(std::to_string(c.receipt_type) + " " + std::to_string(c.tax_type));
    EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_SHIFT_TAX_SUM, c.tax_type, c.receipt_type), c.shift_tax);
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_TOTALS);
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, c.receipt_type);
    set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, LIBKVIT_FNCT_SHIFT);
    ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
    EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, c.totals_param), c.fn_total);
  }

  // The FN's sum counters hold the same sums, a record per receipt type, sales first.
  set_int(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_FN_SUM_COUNTERS);
  set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, LIBKVIT_FNCT_SHIFT);
  ASSERT_EQ(code(libkvit_begin_read_records(handle_)), 0) << why();
  for (const int type : {LIBKVIT_RT_SELL, LIBKVIT_RT_SELL_RETURN}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(code(libkvit_read_next_record(handle_)), 0) << why();
    ASSERT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_RECEIPT_TYPE), type);
    for (const auto& c : counters) {
      if (c.receipt_type != type) continue;
      EXPECT_DOUBLE_EQ(libkvit_get_param_double(handle_, c.totals_param), c.fn_total) << c.totals_param;
    }
  }

  // A new shift counts anew.
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_SHIFT_TAX_SUM, LIBKVIT_TAX_VAT20, LIBKVIT_RT_SELL), 0);
}

// A tax at 0 % or without VAT other than 0, and receipt taxes of a rate beyond the sum of its
// positions, are refused with 128 ("Некорректная сумма налога"); the receipt keeps what it had
// and closes with its own sums.
TEST_P(receipt_vat, a_tax_no_rate_or_sum_can_hold_is_refused) {
  start(GetParam());
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_case({"Хлеб", 12.34, LIBKVIT_TAX_VAT20, false, std::nullopt, 206}), 0) << why();
  ASSERT_EQ(register_case({"Книга", 5.00, LIBKVIT_TAX_VAT0, false, std::nullopt, 0}), 0) << why();
  ASSERT_EQ(register_case({"Марки", 7.00, LIBKVIT_TAX_NO, false, std::nullopt, 0}), 0) << why();

  const struct {
    const char* name;
    std::function<int()> attempt;
  } refused[] = {
      {"a position at 0 % with a tax",
       [&] {
         return register_case({"Атлас", 3.00, LIBKVIT_TAX_VAT0, false, 0.01, 0});
       }},
      {"a position without VAT with a tax",
       [&] {
         return register_case({"Глобус", 4.00, LIBKVIT_TAX_NO, false, 0.50, 0});
       }},
      {"a receipt tax at 0 %", [&] { return receipt_tax(LIBKVIT_TAX_VAT0, 0.01); }},
      {"a receipt tax without VAT", [&] { return receipt_tax(LIBKVIT_TAX_NO, 1.00); }},
      {"a receipt tax at a rate no position has", [&] { return receipt_tax(LIBKVIT_TAX_VAT10, 0.01); }},
      {"a receipt tax a kopeck past its rate's positions", [&] { return receipt_tax(LIBKVIT_TAX_VAT20, 12.35); }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.attempt(), LIBKVIT_ERROR_TAX_SUM_TOO_MUCH);
    const auto state = device();
    EXPECT_EQ(state.receipt.positions.size(), 3u);
    EXPECT_TRUE(state.receipt.taxes.empty());
  }
  // At its positions' sum a receipt tax is taken; a second one may not take the rate past it.
  ASSERT_EQ(receipt_tax(LIBKVIT_TAX_VAT20, 12.00), 0) << why();
  EXPECT_EQ(receipt_tax(LIBKVIT_TAX_VAT20, 0.35), LIBKVIT_ERROR_TAX_SUM_TOO_MUCH);
  ASSERT_EQ(receipt_tax(LIBKVIT_TAX_VAT20, 0.34), 0) << why();
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_RECEIPT_TAX_SUM, LIBKVIT_TAX_VAT20), 12.34);

  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 24.34), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const auto state = device();
  const fn_document& receipt = last_receipt(state);
  EXPECT_EQ(position_taxes(receipt), (std::vector<std::uint64_t>{206, 0, 0}));
  ASSERT_NE(receipt.tag(1102), nullptr);
  EXPECT_EQ(receipt.tag(1102)->number(), 1234u);
  ASSERT_NE(receipt.tag(1104), nullptr);
  EXPECT_EQ(receipt.tag(1104)->number(), 500u);
  ASSERT_NE(receipt.tag(1105), nullptr);
  EXPECT_EQ(receipt.tag(1105)->number(), 700u);
  EXPECT_EQ(receipt.tag(1103), nullptr) << "the refused receipt tax left no rate";
}

// A correction under FFD 1.05 has no items: its receipt taxes are its VAT sums, a tax at 0 % is
// still refused, and the shift counts them under the correction's type.
TEST_P(receipt_vat, a_correction_without_items_carries_its_receipt_taxes) {
  start(GetParam());
  register_->change_device("1", [](ts::kkt_emulator::register_model& m) {
    ts::kkt_emulator::fn_registration r;
    r.number = static_cast<std::uint8_t>(m.registrations.list.size() + 1);
    r.tags = {ts::kkt_emulator::number_tlv(1209, 2)};
    m.registrations.list.push_back(r);
  });
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  set_int(1173, 0);
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_CORRECTION), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 50.00), 0) << why();
  ASSERT_EQ(receipt_tax(LIBKVIT_TAX_VAT20, 3.00), 0) << why();
  ASSERT_EQ(receipt_tax(LIBKVIT_TAX_VAT110, 1.23), 0) << why();
  EXPECT_EQ(receipt_tax(LIBKVIT_TAX_VAT0, 0.01), LIBKVIT_ERROR_TAX_SUM_TOO_MUCH);
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  const auto state = device();
  const auto corrections = state.fn.of_type(doc::correction_receipt);
  ASSERT_EQ(corrections.size(), 1u);
  const fn_document& correction = *corrections.back();
  EXPECT_EQ(correction.tag(1059), nullptr);
  ASSERT_NE(correction.tag(1102), nullptr);
  EXPECT_EQ(correction.tag(1102)->number(), 300u);
  ASSERT_NE(correction.tag(1107), nullptr);
  EXPECT_EQ(correction.tag(1107)->number(), 123u);
  EXPECT_EQ(correction.tag(1104), nullptr);
  EXPECT_NE(std::find(correction.text.begin(), correction.text.end(), "НДС 20% =3.00"), correction.text.end())
      << ts::kkt_emulator::paper_tape::joined(correction.text);
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_SHIFT_TAX_SUM, LIBKVIT_TAX_VAT20, LIBKVIT_RT_SELL_CORRECTION), 3.00);
  EXPECT_DOUBLE_EQ(queried_sum(LIBKVIT_DT_SHIFT_TAX_SUM, LIBKVIT_TAX_VAT20, LIBKVIT_RT_SELL), 0);
}

}  // namespace
