// Each limit of the emulated register and its FN from both sides: at the limit the register
// takes the value and keeps it whole (in the signed document, the counters or the tape), one
// past it the register refuses with its error byte, keeps nothing of the refused step, and the
// next step goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "emulator_client.h"
#include "kkt_emulator/command_table.h"
#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/model/register_state.h"
#include "kkt_emulator/model/vat.h"
#include "kkt_emulator/service_layer.h"
#include "support/hex.h"
#include "tessel.pb.h"

// Named: the folder's files are compiled as one unit.
namespace register_bounds_cases {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::command_table;
using ts::kkt_emulator::fn_document;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::tlv;
using ts::test::hex;
using ts::test::joined;
using ts::test::tlv_bytes;

// Register error bytes, as the register's documentation numbers them.
constexpr std::uint8_t invalid_sum = 0x08;
constexpr std::uint8_t invalid_quantity = 0x0A;
constexpr std::uint8_t invalid_data = 0x46;
constexpr std::uint8_t invalid_mode = 0x66;
constexpr std::uint8_t noncash_too_much = 0x71;
constexpr std::uint8_t invalid_discount = 0x7B;
constexpr std::uint8_t invalid_payment_type = 0x7E;
constexpr std::uint8_t shift_expired = 0x88;
constexpr std::uint8_t tax_sum_too_much = 0xDF;
constexpr std::uint8_t no_cash = 0x98;
constexpr std::uint8_t fn_total_overflow = 0xDB;
constexpr std::uint8_t invalid_length = 0xF2;

// Packed BCD of `count` bytes, most significant digit first.
bytes bcd(std::uint64_t value, std::size_t count) {
  bytes out(count, 0);
  for (std::size_t i = count; i-- > 0; value /= 100)
    out[i] = static_cast<std::uint8_t>((value % 100 / 10) << 4 | value % 10);
  return out;
}

bytes refused(std::uint8_t error) { return {0x55, error}; }
bool taken(const bytes& answer) { return answer.size() >= 2 && answer[0] == 0x00 && answer[1] == 0x00; }

// The fields of a position block; every one has a value of its own.
struct position_fields {
  std::uint64_t price = 1250;     // kopecks
  std::uint64_t quantity = 2000;  // thousandths
  std::uint64_t sum = 2500;       // kopecks
  std::uint8_t tax_code = 3;
  std::uint64_t tax_sum = 0;
  std::uint8_t subject = 1;
  std::uint8_t method = 4;
  std::uint64_t discount_sum = 0;         // a discount
  bytes name = {0x95, 0xAB, 0xA5, 0xA1};  // "Хлеб"
};

// A position at one price: the sum is the price of one piece.
position_fields piece(std::uint64_t sum) {
  position_fields p;
  p.price = sum;
  p.quantity = 1000;
  p.sum = sum;
  return p;
}

// Flags (the sum checked), price BCD7, quantity BCD5, sum BCD7, tax code, tax BCD7, department,
// 1212, 1214, the discount sign, discount BCD7, 00 00, the name.
bytes position_block(const position_fields& p) {
  return joined({{0x00},
                 bcd(p.price, 7),
                 bcd(p.quantity, 5),
                 bcd(p.sum, 7),
                 {p.tax_code},
                 bcd(p.tax_sum, 7),
                 bcd(7, 1),
                 bcd(p.subject, 1),
                 bcd(p.method, 1),
                 {0x00},
                 bcd(p.discount_sum, 7),
                 {0x00, 0x00},
                 p.name});
}

class register_bounds : public ::testing::Test {
 protected:
  bytes ask(const bytes& request) { return table.answer(model, request); }
  bytes ask(const std::string& request) { return ask(hex(request)); }

  void open_shift() { ASSERT_TRUE(taken(ask("9A 00"))); }
  void open_receipt(std::uint8_t type = 1) { ASSERT_EQ(ask(bytes{0x92, 0x00, type}), hex("00 00")); }
  // A position in one request (E7, no tags, no marking).
  bytes position(const position_fields& p) { return ask(joined({hex("E7 00 00 00 00"), position_block(p)})); }
  bytes pay(std::uint8_t type, std::uint64_t sum) {
    return ask(joined({{0x99, 0x00}, bcd(type + 1u, 1), bcd(sum, 5)}));
  }
  bytes close_receipt() { return ask("4A 00 01 00 00 00 00 00"); }
  bytes cash(bool income, std::uint64_t sum) {
    return ask(joined({{static_cast<std::uint8_t>(income ? 0x49 : 0x4F), 0x00}, bcd(sum, 5)}));
  }
  const fn_document& last_document() const { return *model.fn.last(); }
  // A number tag of the last signed document; none reads as the largest number.
  std::uint64_t signed_number(std::uint16_t tag) const {
    const tlv* t = last_document().tag(tag);
    return t != nullptr ? t->number() : UINT64_MAX;
  }

  command_table table;
  register_model model;
};

// Every tag the FN reads as text, or as a number of its own width, at the length its format
// allows and a byte past it. The byte past is refused and the tags written for the document so
// far are given up; at the length the value is signed whole into the next document.
TEST_F(register_bounds, each_tag_takes_the_length_of_its_format_and_refuses_a_byte_more) {
  struct tag_length {
    std::uint16_t tag;
    std::size_t length;
  };
  const tag_length texts[] = {
      {1005, 256}, {1008, 64}, {1009, 256}, {1013, 20},  {1016, 12}, {1017, 12},  {1018, 12},  {1021, 64},  {1026, 64},
      {1030, 128}, {1036, 20}, {1037, 20},  {1041, 16},  {1044, 24}, {1046, 256}, {1048, 256}, {1060, 256}, {1073, 19},
      {1074, 19},  {1075, 19}, {1085, 64},  {1086, 256}, {1117, 64}, {1171, 19},  {1177, 256}, {1179, 32},  {1187, 256},
      {1188, 8},   {1191, 64}, {1192, 16},  {1197, 16},  {1203, 12}, {1208, 256}, {1225, 256}, {1226, 12},  {1227, 256},
      {1228, 12},  {1230, 3},  {1231, 32},  {1243, 10},  {1244, 3},  {1245, 2},   {1246, 64},  {1254, 256}, {1262, 3},
      {1263, 10},  {1264, 32}, {1265, 256}, {1272, 64},
  };
  // A flag, a byte, bit fields of one and of four bytes, two and four byte numbers, a time, the
  // quantity (FVLN), the sums of one receipt (VLN of six bytes) and the FN's totals (of eight).
  const tag_length numbers[] = {
      {1221, 1}, {1054, 1}, {1057, 1}, {1205, 4}, {1213, 2}, {1042, 4}, {1178, 4}, {1023, 8},
      {1020, 6}, {1031, 6}, {1043, 6}, {1079, 6}, {1200, 6}, {1229, 6}, {1201, 8}, {1136, 8},
  };
  std::vector<tag_length> rows(std::begin(texts), std::end(texts));
  rows.insert(rows.end(), std::begin(numbers), std::end(numbers));
  const auto value_of = [&](std::size_t row, std::size_t length) {
    return bytes(length, static_cast<std::uint8_t>(0x80 + row % 32));  // А, Б, В, ...
  };

  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].tag);
    ASSERT_EQ(ask(joined({hex("E8 01 01 00"), tlv_bytes(1192, value_of(i, 3))})), hex("00 00"));
    EXPECT_EQ(ask(joined({hex("E8 01 01 00"), tlv_bytes(rows[i].tag, value_of(i, rows[i].length + 1))})),
              refused(invalid_data));
    EXPECT_TRUE(model.pending_tags.empty()) << "the document's tags are given up";
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].tag);
    EXPECT_EQ(ask(joined({hex("E8 01 01 00"), tlv_bytes(rows[i].tag, value_of(i, rows[i].length))})), hex("00 00"));
  }
  open_shift();
  const fn_document& opened = last_document();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].tag);
    const tlv* signed_tag = opened.tag(rows[i].tag);
    ASSERT_NE(signed_tag, nullptr);
    EXPECT_EQ(signed_tag->value, value_of(i, rows[i].length));
  }
}

// The name (1030) of 128 characters is signed whole, in both layouts; one of 129 is refused, and
// the receipt keeps the positions it had and takes the next one.
TEST_F(register_bounds, a_name_of_128_characters_is_signed_whole_and_one_of_129_is_refused) {
  struct layout {
    const char* name;
    std::function<bytes(const position_fields&)> send;
  };
  const layout layouts[] = {
      {"in one request", [this](const position_fields& p) { return position(p); }},
      {"in pieces",
       [this](const position_fields& p) {
         if (ask("EA 00 01 00") != hex("00 00")) return bytes{};
         return ask(joined({{0xEB}, position_block(p)}));
       }},
  };
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.name);
    model = register_model{};
    open_shift();
    open_receipt();
    position_fields longest = piece(1999);
    longest.name = bytes(128, 0x99);  // "Щ"
    position_fields past = piece(2999);
    past.name = bytes(129, 0x9E);  // "Ю"

    EXPECT_EQ(l.send(past), refused(invalid_data));
    EXPECT_TRUE(model.receipt.positions.empty());
    EXPECT_EQ(l.send(longest), hex("00 00"));
    EXPECT_EQ(l.send(past), refused(invalid_data));
    ASSERT_EQ(model.receipt.positions.size(), 1u) << "the receipt keeps what it had";
    EXPECT_EQ(l.send(piece(1000)), hex("00 00"));

    ASSERT_TRUE(taken(pay(0, 2999)));
    ASSERT_TRUE(taken(close_receipt()));
    const tlv* first = last_document().tag(1059);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->child(1030), nullptr);
    EXPECT_EQ(first->child(1030)->value, longest.name);
    EXPECT_EQ(signed_number(1020), 2999u);
    const auto& tape = model.tape.lines();
    EXPECT_NE(std::find(tape.begin(), tape.end(), first->child(1030)->text()), tape.end());
  }
}

// A position's amounts against its sum, its codes against their ranges and its quantity against
// the thousandth: each taken at its bound and refused one past it.
TEST_F(register_bounds, a_positions_fields_are_taken_at_their_bounds_and_refused_past_them) {
  struct field_case {
    const char* name;
    std::function<void(position_fields&)> set;
    std::uint8_t refusal;  // 0: taken
  };
  const field_case cases[] = {
      {"a tax of the whole sum", [](position_fields& p) { p.tax_sum = p.sum; }, 0},
      {"a tax a kopeck past the sum", [](position_fields& p) { p.tax_sum = p.sum + 1; }, invalid_sum},
      {"a discount of the whole sum", [](position_fields& p) { p.discount_sum = p.sum; }, 0},
      {"a discount a kopeck past the sum", [](position_fields& p) { p.discount_sum = p.sum + 1; }, invalid_discount},
      {"subject 33", [](position_fields& p) { p.subject = 33; }, 0},
      {"subject 34", [](position_fields& p) { p.subject = 34; }, invalid_data},
      {"method 7", [](position_fields& p) { p.method = 7; }, 0},
      {"method 8", [](position_fields& p) { p.method = 8; }, invalid_data},
      {"tax code 6", [](position_fields& p) { p.tax_code = 6; }, 0},
      {"tax code 7", [](position_fields& p) { p.tax_code = 7; }, invalid_data},
      {"a thousandth",
       [](position_fields& p) {
         p.quantity = 1;
         p.sum = 1;  // 12.50 × 0.001 is 1.25 kopecks
       },
       0},
      {"no quantity",
       [](position_fields& p) {
         p.quantity = 0;
         p.sum = 0;
       },
       invalid_quantity},
  };
  open_shift();
  open_receipt();
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    position_fields p;
    c.set(p);
    const std::size_t before = model.receipt.positions.size();
    EXPECT_EQ(position(p), c.refusal == 0 ? hex("00 00") : refused(c.refusal));
    const bool kept_one = model.receipt.positions.size() == before + 1;
    EXPECT_EQ(kept_one, c.refusal == 0);
    if (!kept_one) continue;
    const auto& kept = model.receipt.positions.back();
    // A position that gives no tax has the register's own, from its rate.
    EXPECT_EQ(kept.tax_sum, p.tax_sum != 0 ? p.tax_sum : ts::kkt_emulator::tax_of(p.tax_code, p.sum));
    EXPECT_EQ(kept.discount_sum, p.discount_sum);
    EXPECT_EQ(kept.subject, p.subject);
    EXPECT_EQ(kept.payment_method, p.method);
    EXPECT_EQ(kept.tax_code, p.tax_code);
    EXPECT_EQ(kept.quantity, p.quantity);
  }
}

// The receipt's total fills its five BCD bytes and the shift's sales of a receipt type their
// six: the position that would take either a kopeck past is refused, one a kopeck smaller fills
// the field, and the receipt closes with that total.
TEST_F(register_bounds, the_receipts_total_and_the_shifts_sales_fill_their_fields_and_go_no_further) {
  struct total_case {
    const char* name;
    std::uint8_t type;                   // of the receipt, and of the sales set before it
    std::uint64_t sales;                 // of that type in the shift before the receipt
    std::vector<std::uint64_t> earlier;  // positions before the one at the limit
    std::uint64_t past;                  // the position a kopeck past the limit
  };
  const total_case cases[] = {
      {"the receipt's total", 1, 0, {9'999'990'000}, 10'000},
      {"the shift's sales", 1, 999'999'999'000, {}, 1'000},
      {"the shift's returns", 2, 999'999'900'000, {40'000}, 60'000},
  };
  for (const total_case& c : cases) {
    SCOPED_TRACE(c.name);
    model = register_model{};
    open_shift();
    model.counters.receipt_sums[c.type] = c.sales;
    open_receipt(c.type);
    std::uint64_t total = 0;
    for (const std::uint64_t sum : c.earlier) {
      ASSERT_EQ(position(piece(sum)), hex("00 00"));
      total += sum;
    }
    EXPECT_EQ(position(piece(c.past)), refused(fn_total_overflow));
    EXPECT_EQ(model.receipt.positions.size(), c.earlier.size());
    EXPECT_EQ(position(piece(c.past - 1)), hex("00 00"));
    total += c.past - 1;

    ASSERT_TRUE(taken(pay(1, total)));
    ASSERT_TRUE(taken(close_receipt()));
    EXPECT_EQ(signed_number(1020), total);
    EXPECT_EQ(model.counters.receipt_sums[c.type], c.sales + total);
  }
}

// The rounding of the total stays under a rouble, the receipt's tax within its total, a payment
// other than cash within what is left to pay, and the payment types end at the tenth.
TEST_F(register_bounds, rounding_tax_and_payments_are_bounded_by_the_receipt) {
  open_shift();
  open_receipt();
  ASSERT_EQ(position(piece(15'050)), hex("00 00"));

  EXPECT_EQ(ask(joined({hex("43 00 00 01 00"), bcd(100, 5)})), refused(invalid_discount));
  EXPECT_EQ(ask(joined({hex("43 00 00 01 00"), bcd(99, 5)})), hex("00 00"));
  EXPECT_EQ(model.receipt.total(), 14'951u);

  // A receipt tax stands for its rate's tax: at most the sum of the receipt's positions at it.
  EXPECT_EQ(ask(joined({hex("B8 00 00 03"), bcd(15'051, 5)})), refused(tax_sum_too_much));
  EXPECT_EQ(ask(joined({hex("B8 00 00 01"), bcd(1, 5)})), refused(tax_sum_too_much)) << "no position at 20 %";
  EXPECT_EQ(ask(joined({hex("B8 00 00 03"), bcd(15'050, 5)})), hex("00 00"));

  EXPECT_EQ(pay(10, 1), refused(invalid_payment_type)) << "no eleventh type";
  EXPECT_EQ(ask(joined({hex("99 00 00"), bcd(1, 5)})), refused(invalid_payment_type)) << "no type before the first";
  EXPECT_EQ(pay(9, 1), joined({hex("00 00"), bcd(14'950, 5), bcd(0, 5)}));
  EXPECT_EQ(pay(1, 14'951), refused(noncash_too_much));
  EXPECT_EQ(pay(1, 14'950), joined({hex("00 00"), bcd(0, 5), bcd(0, 5)}));
  EXPECT_EQ(model.receipt.payments.size(), 2u);

  ASSERT_TRUE(taken(close_receipt()));
  EXPECT_EQ(signed_number(1020), 14'951u);
  EXPECT_EQ(signed_number(1081), 14'950u);
  EXPECT_EQ(signed_number(1217), 1u);
}

// The drawer pays out all it holds, by a cash outcome or a return's cash, and not a kopeck more:
// the refusal takes nothing out, prints nothing and signs nothing.
TEST_F(register_bounds, the_drawer_pays_out_all_it_holds_and_not_a_kopeck_more) {
  open_shift();
  ASSERT_TRUE(taken(cash(true, 12'345)));
  const std::size_t printed = model.tape.lines().size();
  EXPECT_EQ(cash(false, 12'346), refused(no_cash));
  EXPECT_EQ(model.counters.cash, 12'345u);
  EXPECT_EQ(model.counters.cash_out_count, 0u);
  EXPECT_EQ(model.tape.lines().size(), printed);
  EXPECT_TRUE(taken(cash(false, 12'345)));
  EXPECT_EQ(model.counters.cash, 0u);
  EXPECT_EQ(model.counters.cash_out_sum, 12'345u);
  const auto& tape = model.tape.lines();
  EXPECT_NE(std::find(tape.begin(), tape.end(), "НАЛИЧНЫХ В КАССЕ =0.00"), tape.end());
  EXPECT_EQ(cash(false, 1), refused(no_cash));

  ASSERT_TRUE(taken(cash(true, 4'550)));
  const std::uint32_t documents = model.fn.last_number();
  open_receipt(2);
  ASSERT_EQ(position(piece(4'551)), hex("00 00"));
  ASSERT_TRUE(taken(pay(0, 4'551)));
  EXPECT_EQ(close_receipt(), refused(no_cash));
  EXPECT_TRUE(model.receipt.open);
  EXPECT_EQ(model.fn.last_number(), documents);
  EXPECT_EQ(model.counters.cash, 4'550u);
  ASSERT_EQ(ask("59"), hex("00 00"));

  open_receipt(2);
  ASSERT_EQ(position(piece(4'550)), hex("00 00"));
  ASSERT_TRUE(taken(pay(0, 4'550)));
  ASSERT_TRUE(taken(close_receipt()));
  EXPECT_EQ(model.fn.last_number(), documents + 1);
  EXPECT_EQ(signed_number(1031), 4'550u);
  EXPECT_EQ(model.counters.cash, 0u);
}

// The shift's cash put in and taken out fill their six BCD bytes, as the register reads them
// back (91 04 and 91 05), and go no further: the sum past them is refused and moves no cash.
TEST_F(register_bounds, the_shifts_cash_in_and_out_fill_their_fields_and_go_no_further) {
  struct cash_case {
    const char* name;
    bool income;
    std::uint64_t moved;  // the shift's sum of that way before
    std::uint64_t past;   // a kopeck past the field
    const char* read;     // the register read of that sum
  };
  const cash_case cases[] = {
      {"put in", true, 999'999'990'000, 10'000, "91 04 00 00"},
      {"taken out", false, 999'999'980'000, 20'000, "91 05 00 00"},
  };
  constexpr std::uint64_t drawer = 54'321;
  for (const cash_case& c : cases) {
    SCOPED_TRACE(c.name);
    model = register_model{};
    open_shift();
    (c.income ? model.counters.cash_in_sum : model.counters.cash_out_sum) = c.moved;
    model.counters.cash = drawer;
    EXPECT_EQ(cash(c.income, c.past), refused(fn_total_overflow));
    EXPECT_EQ(model.counters.cash, drawer);
    EXPECT_TRUE(taken(cash(c.income, c.past - 1)));
    EXPECT_EQ(model.counters.cash, c.income ? drawer + c.past - 1 : drawer - (c.past - 1));
    EXPECT_EQ(ask(c.read), joined({hex("00 00"), bcd(999'999'999'999, 6)}));
  }
}

// A shift takes receipts and cash until the second a day after it opened, then only its closing.
TEST_F(register_bounds, a_shift_takes_documents_until_a_day_has_passed) {
  model.clock.stopped_at = 1772445600;  // 2026-03-02 10:00:00 UTC
  open_shift();
  model.clock.advance(24 * 60 * 60 - 1);
  open_receipt();
  ASSERT_EQ(ask("59"), hex("00 00"));
  EXPECT_TRUE(taken(cash(true, 100)));
  model.clock.advance(1);
  EXPECT_EQ(ask("92 00 01"), refused(shift_expired));
  EXPECT_EQ(cash(true, 200), refused(shift_expired));
  EXPECT_EQ(model.counters.cash, 100u);
  EXPECT_TRUE(taken(ask("5A 00")));
  open_shift();
  open_receipt();
}

// Rasters printed at once and rows stored as pictures fill the print line, 48 characters of 12
// dots or as the settings narrow it, and the picture memory holds twenty pictures.
TEST_F(register_bounds, pictures_fill_the_print_line_and_the_memory_and_go_no_further) {
  const auto raster = [this](std::size_t row_bytes, unsigned margin) {
    return ask(joined({{0x8E, 0x03, 0x00, static_cast<std::uint8_t>(row_bytes), static_cast<std::uint8_t>(margin >> 8),
                        static_cast<std::uint8_t>(margin & 0xFF)},
                       bytes(row_bytes, 0xA5)}));
  };
  const auto row = [this](std::size_t row_bytes) { return ask(joined({{0x8B}, bytes(row_bytes, 0x5A)})); };

  struct line_case {
    const char* name;
    const char* characters;  // the setting's BCD byte; nullptr: as the register starts
    std::size_t widest;      // bytes of a row
  };
  const line_case lines[] = {{"576 dots", nullptr, 72}, {"384 dots", "32", 48}};
  for (const line_case& l : lines) {
    SCOPED_TRACE(l.name);
    model = register_model{};
    if (l.characters != nullptr) {
      ASSERT_EQ(ask(std::string("50 02 00 01 37 ") + l.characters), hex("00 00"));
    }
    EXPECT_EQ(raster(l.widest + 1, 0), refused(invalid_data));
    EXPECT_TRUE(model.tape.lines().empty());
    ASSERT_EQ(raster(l.widest, 0), hex("00 00"));
    EXPECT_EQ(model.tape.lines().back(), "[PIC 0 " + std::to_string(l.widest * 8) + "x1]");
    const unsigned last_dot = static_cast<unsigned>(l.widest * 8 - 1);
    EXPECT_EQ(raster(1, last_dot + 1), refused(invalid_data));
    EXPECT_EQ(raster(1, last_dot), hex("00 00"));

    EXPECT_EQ(row(l.widest + 1), refused(invalid_data));
    EXPECT_TRUE(model.pictures.open.rows.empty());
    EXPECT_EQ(row(l.widest), hex("00 00"));
    EXPECT_EQ(ask("9E"), hex("00 00 01"));
    EXPECT_EQ(model.pictures.pictures.at(0).width_bytes, l.widest);
  }

  for (std::uint8_t n = 2; n <= 20; ++n) {
    ASSERT_EQ(row(n), hex("00 00"));
    ASSERT_EQ(ask("9E"), joined({hex("00 00"), {n}}));
  }
  ASSERT_EQ(row(21), hex("00 00"));
  EXPECT_EQ(ask("9E"), refused(invalid_mode)) << "the memory is full";
  ASSERT_EQ(model.pictures.pictures.size(), 20u);
  EXPECT_EQ(model.pictures.pictures.back().width_bytes, 20);
  ASSERT_EQ(ask("8A 00"), hex("00 00"));
  ASSERT_EQ(row(3), hex("00 00"));
  EXPECT_EQ(ask("9E"), hex("00 00 01"));
}

// A settings text takes its cell's width, the clock each field up to its last value and the
// last day of each month.
TEST_F(register_bounds, a_setting_takes_its_width_and_the_clock_its_ranges) {
  const bytes cashier(48, 0x4B);
  ASSERT_EQ(ask(joined({hex("50 03 00 01 02"), cashier})), hex("00 00"));
  EXPECT_EQ(ask("46 03 00 01 02"), joined({hex("00 00"), cashier}));
  EXPECT_EQ(ask(joined({hex("50 03 00 01 02"), bytes(49, 0x4C)})), refused(invalid_length));
  EXPECT_EQ(ask("46 03 00 01 02"), joined({hex("00 00"), cashier}));

  struct clock_case {
    const char* set;  // DD MM YY hh mm ss
    std::int64_t at;  // what the clock then tells; 0: refused
  };
  const clock_case clocks[] = {
      {"31 12 99 23 59 59", 4102444799},  // 2099-12-31 23:59:59
      {"32 12 99 23 59 59", 0},          {"00 12 99 23 59 59", 0},
      {"31 13 99 23 59 59", 0},          {"31 00 99 23 59 59", 0},
      {"31 12 99 24 59 59", 0},          {"31 12 99 23 60 59", 0},
      {"31 12 99 23 59 60", 0},          {"29 02 24 10 00 00", 1709200800},  // 2024-02-29, a leap year
      {"29 02 25 10 00 00", 0},          {"31 04 25 10 00 00", 0},
      {"30 04 25 10 00 00", 1746007200},  // 2025-04-30
  };
  model.clock.stopped_at = 1772445600;
  for (const clock_case& c : clocks) {
    SCOPED_TRACE(c.set);
    const std::int64_t before = model.clock.now();
    EXPECT_EQ(ask(std::string("ED ") + c.set), c.at != 0 ? hex("00 00") : refused(invalid_data));
    EXPECT_EQ(model.clock.now(), c.at != 0 ? c.at : before);
  }
}

// A plain line's alignment ends at the right (2), a cut at the partial one (1).
TEST_F(register_bounds, a_plain_lines_alignment_and_a_cut_end_at_their_last_code) {
  struct code_case {
    const char* request;
    const char* printed;  // nullptr: refused, nothing printed
  };
  const code_case codes[] = {
      {"4C 02 8B A8 AD A8 EF", "[RIGHT] Линия"},
      {"4C 03 8B A8 AD A8 EF", nullptr},
      {"75 01", "[CUT PARTIAL]"},
      {"75 02", nullptr},
  };
  for (const code_case& c : codes) {
    SCOPED_TRACE(c.request);
    const std::size_t printed = model.tape.lines().size();
    EXPECT_EQ(ask(c.request), c.printed != nullptr ? hex("00 00") : refused(invalid_data));
    ASSERT_EQ(model.tape.lines().size(), printed + (c.printed != nullptr ? 1 : 0));
    if (c.printed != nullptr) {
      EXPECT_EQ(model.tape.lines().back(), c.printed);
    }
  }
}

// An EAN-13 has twelve digits (the register adds the check digit) or thirteen.
TEST_F(register_bounds, an_ean13_takes_twelve_or_thirteen_digits) {
  struct code_case {
    const char* code;
    bool printed;
  };
  const code_case codes[] = {
      {"46070123456", false}, {"460701234567", true}, {"4607012345677", true}, {"46070123456770", false}};
  for (const code_case& c : codes) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    const std::size_t printed = model.tape.lines().size();
    EXPECT_EQ(ask(joined({hex("C1 02"), bytes(13, 0x00), bytes(code.begin(), code.end())})),
              c.printed ? hex("00 00") : refused(invalid_data));
    ASSERT_EQ(model.tape.lines().size(), printed + (c.printed ? 1 : 0));
    if (c.printed) {
      EXPECT_EQ(model.tape.lines().back(), "[EAN13:" + code + "]");
    }
  }
}

// A sales notice is read in pieces up to its last byte, not one past it.
TEST_F(register_bounds, a_notice_is_read_up_to_its_last_byte) {
  model.notices.add(hex("B1 00 00 00 0A 0B 0C 0D 0E 0F"));
  ASSERT_TRUE(taken(ask("A4 D4 00")));
  EXPECT_EQ(ask("A4 D5 04 00 06 00"), hex("00 00 0A 0B 0C 0D 0E 0F"));
  EXPECT_EQ(ask("A4 D5 04 00 07 00"), refused(invalid_data));
  EXPECT_EQ(ask("A4 D5 0A 00 01 00"), refused(invalid_data));
  EXPECT_EQ(ask("A4 D5 00 00 0A 00"), joined({hex("00 00"), hex("B1 00 00 00 0A 0B 0C 0D 0E 0F")}));
}

// An uploaded file goes on at its end or rewrites its tail, never past a gap of a byte; the file
// types end with the digest of the second file (3; MD5 of "abc").
TEST(register_service_bounds, an_upload_goes_on_at_its_files_end_and_not_a_byte_past_it) {
  command_table commands;
  ts::kkt_emulator::fault_plan faults;
  ts::kkt_emulator::service_layer service({"1"}, commands, faults, 4);
  std::uint8_t frame = 1;
  const auto result_of = [&](const ts::protobuf::base_message& request) {
    const ts::kkt_emulator::service_reply reply = service.handle(frame++, request);
    ts::protobuf::base_message answer;
    if (reply.packages.empty() || !answer.ParseFromString(reply.packages.front().payload)) return -1;
    return static_cast<int>(answer.resp().upload_file().result());
  };
  const auto upload = [&](std::uint32_t type, std::uint32_t offset, const std::string& chunk) {
    return result_of(ts::test::upload_request("1", type, offset, chunk));
  };
  service.handle(frame++, ts::test::occupy_request("1"));
  const auto file = [&] { return service.find("1")->files[0]; };

  ASSERT_EQ(upload(0, 0, "касса "), 0);
  const std::size_t end = file().size();
  EXPECT_EQ(upload(0, static_cast<std::uint32_t>(end + 1), "x"), 620) << "a gap of one byte";
  EXPECT_EQ(file(), "касса ");
  EXPECT_EQ(upload(0, static_cast<std::uint32_t>(end), "один"), 0);
  EXPECT_EQ(file(), "касса один");
  EXPECT_EQ(upload(0, static_cast<std::uint32_t>(end - 1), "-2"), 0) << "the tail rewritten";
  EXPECT_EQ(file(), "касса-2");

  ASSERT_EQ(upload(1, 0, "abc"), 0);
  EXPECT_EQ(upload(3, 0, "900150983cd24fb0d6963f7d28e17f72"), 0) << "the digest of the second file";
  EXPECT_EQ(upload(4, 0, "x"), 620);
  EXPECT_EQ(service.find("1")->files.count(4), 0u);
}

// Frame ids end at DF for answers (F0 is the unsolicited one); E0 is refused.
TEST(register_service_bounds, a_frame_id_is_read_up_to_df) {
  using ts::kkt_emulator::frame_decoder;
  struct id_case {
    std::uint8_t id;
    bool read;
  };
  for (const id_case& c : {id_case{0xDF, true}, id_case{0xE0, false}, id_case{0xF0, true}}) {
    SCOPED_TRACE(static_cast<int>(c.id));
    const bytes wire = ts::kkt_emulator::encode_frame(c.id, "AB");
    ASSERT_FALSE(wire.empty());
    frame_decoder decoder;
    std::vector<frame_decoder::item> items;
    decoder.feed(wire.data(), wire.size(), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].error, c.read ? frame_decoder::problem::none : frame_decoder::problem::bad_id);
    if (c.read) {
      EXPECT_EQ(items[0].payload, "AB");
    }
  }
}

}  // namespace register_bounds_cases
