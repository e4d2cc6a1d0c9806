// The register's limits as a point-of-sale program meets them through the exports, at the limit:
// texts of the longest length their format allows reach the FN whole and come back whole when
// the program reads the document, and the drawer pays out all it holds but not a kopeck more.
// (Receipt tests try the same texts one character past their length.)
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "register_session.h"

// Named: the folder's files are compiled as one unit.
namespace fn_limits_cases {

using ts::kkt_emulator::fn_document;
using ts::kkt_emulator::tlv;

std::string repeated(const char* piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

class fn_limits : public ts::test::register_session {
 protected:
  // The records of the reading just begun: each tag's value as the FN keeps it, text in the
  // register's code page.
  std::multimap<int, std::vector<std::uint8_t>> records() {
    const ts::test::fn_reading read = read_records();
    EXPECT_EQ(read.ended, LIBKVIT_ERROR_NO_MORE_DATA);
    std::multimap<int, std::vector<std::uint8_t>> found;
    for (const ts::test::fn_record& r : read.records) found.emplace(r.tag, r.value);
    return found;
  }
};

class fn_limits_on : public fn_limits, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(layouts, fn_limits_on, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "old_firmware" : "new_firmware"; });

TEST_P(fn_limits_on, texts_of_their_formats_length_are_signed_whole_and_read_back_whole) {
  start(GetParam());
  const std::string cashier = repeated("Ж", 64);
  const std::string buyer = repeated("Б", 256);
  const std::string place = repeated("М", 256);
  const std::string address = repeated("А", 256);
  const std::string name = repeated("Щ", 128);

  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  // The cashier goes with the next document, the receipt.
  set_str(1021, cashier);
  ASSERT_EQ(code(libkvit_operator_login(handle_)), 0) << why();
  set_str(1227, buyer);
  set_str(1187, place);
  set_str(1009, address);
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position(name, 12.34, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 12.34), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  // The FN's document.
  const auto state = device();
  const fn_document* receipt = state.fn.last();
  ASSERT_NE(receipt, nullptr);
  const std::map<int, std::string> texts = {{1021, cashier}, {1227, buyer}, {1187, place}, {1009, address}};
  for (const auto& [tag, text] : texts) {
    ASSERT_NE(receipt->tag(static_cast<std::uint16_t>(tag)), nullptr) << tag;
    EXPECT_EQ(receipt->tag(static_cast<std::uint16_t>(tag))->text(), text) << tag;
  }
  const tlv* position = receipt->tag(1059);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(position->child(1030), nullptr);
  EXPECT_EQ(position->child(1030)->value.size(), 128u);
  EXPECT_EQ(position->child(1030)->text(), name);
  EXPECT_NE(std::find(receipt->text.begin(), receipt->text.end(), name), receipt->text.end()) << "on the tape";

  // The same document as the program reads it back, in the register's code page: "Ж" 86, "Б" 81,
  // "М" 8C, "А" 80, "Щ" 99.
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(receipt->number));
  ASSERT_EQ(begin(LIBKVIT_RT_FN_DOCUMENT_TLVS), 0) << why();
  const auto read = records();
  using value = std::vector<std::uint8_t>;
  std::map<int, value> read_texts;
  for (const int tag : {1021, 1227, 1187, 1009}) {
    ASSERT_EQ(read.count(tag), 1u) << tag;
    read_texts[tag] = read.find(tag)->second;
  }
  EXPECT_EQ(
      read_texts,
      (std::map<int, value>{
          {1021, value(64, 0x86)}, {1227, value(256, 0x81)}, {1187, value(256, 0x8C)}, {1009, value(256, 0x80)}}));
  ASSERT_EQ(read.count(1059), 1u);
  set_bytes(LIBKVIT_PARAM_TAG_VALUE, read.find(1059)->second);
  ASSERT_EQ(begin(LIBKVIT_RT_PARSE_COMPLEX_ATTR), 0) << why();
  const auto members = records();
  ASSERT_EQ(members.count(1030), 1u);
  EXPECT_EQ(members.find(1030)->second, value(128, 0x99));
}

// The drawer gives out all it holds, as a cash outcome and as a return's cash; a kopeck more is
// refused (80), takes nothing out and signs nothing, and the next operation goes through.
TEST_F(fn_limits, the_drawer_pays_out_all_it_holds_and_not_a_kopeck_more) {
  start();
  set_double(LIBKVIT_PARAM_SUM, 123.45);
  ASSERT_EQ(code(libkvit_cash_income(handle_)), 0) << why();
  const std::size_t printed = device().tape.lines().size();
  set_double(LIBKVIT_PARAM_SUM, 123.46);
  EXPECT_EQ(code(libkvit_cash_outcome(handle_)), LIBKVIT_ERROR_NO_CASH);
  auto state = device();
  EXPECT_EQ(state.counters.cash, 12345u);
  EXPECT_EQ(state.counters.cash_out_count, 0u);
  EXPECT_EQ(state.tape.lines().size(), printed) << "nothing printed";

  set_double(LIBKVIT_PARAM_SUM, 123.45);
  ASSERT_EQ(code(libkvit_cash_outcome(handle_)), 0) << why();
  state = device();
  EXPECT_EQ(state.counters.cash, 0u);
  EXPECT_EQ(state.counters.cash_out_sum, 12345u);
  const auto& tape = state.tape.lines();
  for (const char* line : {"ВЫПЛАТА", "СУММА =123.45", "НАЛИЧНЫХ В КАССЕ =0.00"})
    EXPECT_NE(std::find(tape.begin() + static_cast<std::ptrdiff_t>(printed), tape.end(), line), tape.end()) << line;
  set_double(LIBKVIT_PARAM_SUM, 0.01);
  EXPECT_EQ(code(libkvit_cash_outcome(handle_)), LIBKVIT_ERROR_NO_CASH);
  EXPECT_EQ(device().counters.cash_out_count, 1u);

  // A return pays its cash out of the drawer.
  set_double(LIBKVIT_PARAM_SUM, 45.50);
  ASSERT_EQ(code(libkvit_cash_income(handle_)), 0) << why();
  const std::uint32_t documents = device().fn.last_number();
  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_RETURN), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.51, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.51), 0) << why();
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), LIBKVIT_ERROR_NO_CASH);
  state = device();
  EXPECT_TRUE(state.receipt.open);
  EXPECT_EQ(state.fn.last_number(), documents) << "nothing fiscalised";
  EXPECT_EQ(state.counters.cash, 4550u);
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();

  ASSERT_EQ(open_receipt(LIBKVIT_RT_SELL_RETURN), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.50), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  state = device();
  ASSERT_EQ(state.fn.last_number(), documents + 1);
  ASSERT_NE(state.fn.last()->tag(1031), nullptr);
  EXPECT_EQ(state.fn.last()->tag(1031)->number(), 4550u);
  EXPECT_EQ(state.counters.cash, 0u);
}

}  // namespace fn_limits_cases
