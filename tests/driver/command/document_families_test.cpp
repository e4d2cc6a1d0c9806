// The receipt, printing, picture and report families as register bytes: the position block in
// both layouts, payments and closing, the total's rounding, the raster and picture-memory
// requests from the line settings, and the report requests with their waits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/param_names.h"
#include "engine_fixture.h"
#include "libkvit.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
using ts::test::outbox_event;
namespace err = ts::driver::error;

class document_families : public ts::test::engine_fixture {
 public:
  // The tables of cases below set inputs through a reference to the fixture.
  using engine_fixture::set_bool;
  using engine_fixture::set_double;
  using engine_fixture::set_int;
  using engine_fixture::set_string;

 protected:
  void position(double price, double quantity) {
    set_string(LIBKVIT_PARAM_COMMODITY_NAME, "AB");
    set_double(LIBKVIT_PARAM_PRICE, price);
    set_double(LIBKVIT_PARAM_QUANTITY, quantity);
    set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
  }
  // Answers every awaited request with success and no data.
  void answer_all() {
    while (outbox.awaiting() && engine.running()) answer("00 00");
  }
  // The print line: 36 characters in font 2, 432 dots.
  void answer_line_settings(const std::string& characters = "36", const std::string& font = "02") {
    answer("00 00 " + characters);
    answer("00 00 " + font);
  }
};

// flags, price BCD7, quantity BCD5, sum BCD7, tax, tax sum BCD7, department, 1212, 1214,
// discount sign, discount BCD7, 00 00, name.
const char* const bread_block =
    "02 00 00 00 00 00 45 50 00 00 00 20 00 00 00 00 00 00 91 00 01 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 "
    "00 00 00 00 41 42";

TEST_F(document_families, a_position_goes_in_one_request_from_the_new_firmware_on) {
  engine.set_firmware_version(10200040);
  position(45.50, 2);
  run(command_type::REGISTRATION);
  const auto sent = outbox.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& r = sent[0];
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], 0xE7);
  const std::size_t tags = r[1] | (r[2] << 8);
  EXPECT_EQ(r[3] | (r[4] << 8), 0) << "no marking block";
  ASSERT_EQ(r.size(), 5 + tags + hex(bread_block).size());
  EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 5 + static_cast<std::ptrdiff_t>(tags), r.end()), hex(bread_block));
  answer("00 00");
  EXPECT_EQ(result(), err::ok);
}

TEST_F(document_families, a_position_goes_in_pieces_before_it_and_the_block_is_the_same) {
  engine.set_firmware_version(10200039);
  position(45.50, 2);
  run(command_type::REGISTRATION);
  answer_all();
  EXPECT_EQ(result(), err::ok);
  const auto sent = outbox.sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), hex("EA 00 01 00"));
  for (std::size_t i = 1; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i][0], 0xE8) << "tag writes between";
  EXPECT_EQ(sent.back(), hex(std::string("EB ") + bread_block));
}

// Without a sum of the caller's, the sum is the price in kopecks times the quantity in
// thousandths as they are sent, over a thousand; the caller's own sum goes as given.
TEST_F(document_families, money_fields_round_halves_away_from_zero_and_the_discount_keeps_its_sign) {
  engine.set_firmware_version(10200040);
  constexpr double none = -1;
  struct row {
    double price, quantity, discount, position_sum;
    const char* price_bcd;
    const char* quantity_bcd;
    const char* sum_bcd;
    const char* discount_part;
  };
  const row rows[] = {
      {0.005, 1, 0, none, "00 00 00 00 00 00 01", "00 00 00 10 00", "00 00 00 00 00 00 01", "01 00 00 00 00 00 00 00"},
      {99999999.99, 0.001, 5, none, "00 00 99 99 99 99 99", "00 00 00 00 01", "00 00 00 10 00 00 00",
       "00 00 00 00 00 00 05 00"},
      {10, 1.5, -2.5, none, "00 00 00 00 00 10 00", "00 00 00 15 00", "00 00 00 00 00 15 00",
       "01 00 00 00 00 00 02 50"},
      // 0.575 as the product of doubles is 0.57499999999999996.
      {1.15, 0.5, 0, none, "00 00 00 00 00 01 15", "00 00 00 05 00", "00 00 00 00 00 00 58", "01 00 00 00 00 00 00 00"},
      {1.15, 0.5, 0, 0.57, "00 00 00 00 00 01 15", "00 00 00 05 00", "00 00 00 00 00 00 57", "01 00 00 00 00 00 00 00"},
      // The quantity goes as 0.002 and 1.235: the sum is of those, not of 0.0015 and 1.2345.
      {1000, 0.0015, 0, none, "00 00 00 00 10 00 00", "00 00 00 00 02", "00 00 00 00 00 02 00",
       "01 00 00 00 00 00 00 00"},
      {100, 1.2345, 0, none, "00 00 00 00 01 00 00", "00 00 00 12 35", "00 00 00 00 01 23 50",
       "01 00 00 00 00 00 00 00"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.price);
    outbox.events.clear();
    position(c.price, c.quantity);
    if (c.discount != 0) set_double(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, c.discount);
    if (c.position_sum != none) set_double(LIBKVIT_PARAM_POSITION_SUM, c.position_sum);
    run(command_type::REGISTRATION);
    ASSERT_EQ(outbox.sent().size(), 1u);
    const auto r = outbox.sent()[0];
    const std::size_t from = 5 + (r[1] | (r[2] << 8));
    const std::vector<std::uint8_t> block(r.begin() + static_cast<std::ptrdiff_t>(from), r.end());
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 1, block.begin() + 8), hex(c.price_bcd));
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 8, block.begin() + 13), hex(c.quantity_bcd));
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 13, block.begin() + 20), hex(c.sum_bcd));
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 31, block.begin() + 39), hex(c.discount_part));
    answer("00 00");
  }
}

TEST_F(document_families, payment_tax_close_and_cancel_requests) {
  struct row {
    void (*prepare)(document_families&);
    command_type command;
    const char* last_request;
  };
  const row rows[] = {
      {[](document_families& f) {
         f.set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_ELECTRONICALLY);
         f.set_double(LIBKVIT_PARAM_PAYMENT_SUM, 1234.56);
       },
       command_type::PAYMENT, "99 00 02 00 00 12 34 56"},
      {[](document_families& f) {
         f.set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10);
         f.set_double(LIBKVIT_PARAM_TAX_SUM, 10.01);
       },
       command_type::RECEIPT_TAX, "B8 00 00 02 00 00 00 10 01"},
      {[](document_families&) {}, command_type::CLOSE_RECEIPT, "4A 00 01 00 00 00 00 00"},
      {[](document_families& f) { f.set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_OTHER); },
       command_type::CLOSE_RECEIPT, "4A 00 05 00 00 00 00 00"},
      {[](document_families&) {}, command_type::CANCEL_RECEIPT, "59"},
  };
  for (const row& c : rows) {
    outbox.events.clear();
    c.prepare(*this);
    run(c.command);
    answer_all();
    ASSERT_FALSE(outbox.sent().empty());
    EXPECT_EQ(outbox.sent().back(), hex(c.last_request));
  }
}

// The closing receipt's requisites go to the register before the command that closes it, in
// their order, each with the value the caller gave it.
TEST_F(document_families, the_closing_tags_go_before_the_close_in_their_order) {
  for (std::uint8_t n = 0; n <= 14; ++n)
    if (n != 2 && (n < 6 || n > 9))
      set_bytes(15000 + n, {static_cast<std::uint8_t>(0xA0 + n), static_cast<std::uint8_t>(0x10 + n)});
  set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_ELECTRONICALLY);
  run(command_type::CLOSE_RECEIPT);
  answer_all();
  EXPECT_EQ(result(), err::ok);
  std::vector<std::string> sent;
  for (const auto& bytes : outbox.sent()) sent.push_back(ts::test::to_hex_text(bytes));
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "E8 03 01 00 98 3A 02 00 A0 10",  // 15000
                      "E8 03 01 00 99 3A 02 00 A1 11",  // 15001
                      "E8 03 01 00 9B 3A 02 00 A3 13",  // 15003
                      "E8 03 01 00 9C 3A 02 00 A4 14",  // 15004
                      "E8 03 01 00 9D 3A 02 00 A5 15",  // 15005
                      "E8 03 01 00 A2 3A 02 00 AA 1A",  // 15010
                      "E8 03 01 00 A3 3A 02 00 AB 1B",  // 15011
                      "E8 03 01 00 A4 3A 02 00 AC 1C",  // 15012
                      "E8 03 01 00 A5 3A 02 00 AD 1D",  // 15013
                      "E8 03 01 00 A6 3A 02 00 AE 1E",  // 15014
                      "4A 00 02 00 00 00 00 00",
                  }));
}

// A tag set for a receipt command that the command does not write would never reach the FN:
// the command ends with 148 before anything is sent, the log naming the tag. Each command
// takes the tags of its own document and no other: a correction the buyer's and the
// operation's requisites as a receipt does, a position its supplier's INN, the closing its
// own requisites only.
TEST_F(document_families, a_tag_the_command_does_not_write_is_refused_before_anything_is_sent) {
  struct row {
    command_type command;
    int receipt_type;  // of OPEN_RECEIPT, else 0
    int tag;
    bool taken;
  };
  const row rows[] = {
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL, 1226, false},  // the supplier's INN goes with positions
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL, 1021, false},  // the cashier logs in on its own
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL, 1173, false},  // a receipt is no correction
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL, 1117, true},
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL_CORRECTION, 1008, true},
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_BUY_RETURN_CORRECTION, 1270, true},
      {command_type::OPEN_RECEIPT, LIBKVIT_RT_SELL_RETURN_CORRECTION, 1226, false},
      {command_type::REGISTRATION, 0, 1226, true},
      {command_type::REGISTRATION, 0, 1306, true},
      {command_type::REGISTRATION, 0, 1008, false},
      {command_type::REGISTRATION, 0, 1256, false},
      {command_type::CLOSE_RECEIPT, 0, 15014, true},
      {command_type::CLOSE_RECEIPT, 0, 15002, false},
      {command_type::CLOSE_RECEIPT, 0, 1008, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.command)) + " " + std::to_string(c.receipt_type) + " tag " +
                 std::to_string(c.tag));
    outbox.events.clear();
    logger.clear();
    if (c.command == command_type::OPEN_RECEIPT) set_int(LIBKVIT_PARAM_RECEIPT_TYPE, c.receipt_type);
    if (c.command == command_type::REGISTRATION) position(1, 1);
    set_string(c.tag, "77");
    run(c.command);
    if (c.taken) {
      EXPECT_FALSE(outbox.sent().empty());
      answer_all();
      engine.on_receive_timeout();  // an opening waits for its status reads
    } else {
      EXPECT_TRUE(outbox.sent().empty());
      EXPECT_EQ(result(), err::fiscal_property_write);
      EXPECT_EQ(logger.count("error tag " + std::to_string(c.tag) + " is no requisite"), 1u) << logger.all();
    }
  }
}

// A refusal for a missing input names it as the header does, so the till knows what to set.
TEST_F(document_families, a_position_without_a_required_input_is_refused_naming_it) {
  for (const int missing :
       {LIBKVIT_PARAM_COMMODITY_NAME, LIBKVIT_PARAM_PRICE, LIBKVIT_PARAM_QUANTITY, LIBKVIT_PARAM_TAX_TYPE}) {
    SCOPED_TRACE(missing);
    outbox.events.clear();
    if (missing != LIBKVIT_PARAM_COMMODITY_NAME) set_string(LIBKVIT_PARAM_COMMODITY_NAME, "AB");
    if (missing != LIBKVIT_PARAM_PRICE) set_double(LIBKVIT_PARAM_PRICE, 1.5);
    if (missing != LIBKVIT_PARAM_QUANTITY) set_double(LIBKVIT_PARAM_QUANTITY, 2);
    if (missing != LIBKVIT_PARAM_TAX_TYPE) set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    run(command_type::REGISTRATION);
    EXPECT_EQ(result(), err::no_required_param);
    EXPECT_EQ(outbox.last_reply()->text,
              "Не найден обязательный параметр: " + ts::driver::param_name(missing).toStdString());
    EXPECT_TRUE(outbox.sent().empty());
  }
  EXPECT_EQ(ts::driver::param_name(LIBKVIT_PARAM_PRICE).toStdString(), "LIBKVIT_PARAM_PRICE");
}

// A position given a marking code is sold with it or not at all: a code that lacks what tells
// how it goes to the FN is refused naming that input, and nothing is sent.
TEST_F(document_families, a_marking_code_is_never_dropped_from_its_position) {
  struct row {
    const char* name;
    std::vector<int> given;  // beside the code
    const char* named;       // null: sent with the code
  };
  const int type = LIBKVIT_PARAM_MARKING_CODE_TYPE;
  const int mode = LIBKVIT_PARAM_MARKING_PROCESSING_MODE;
  const int status = LIBKVIT_PARAM_MARKING_CODE_STATUS;
  const int online = LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT;
  const row rows[] = {
      {"the code alone", {}, "LIBKVIT_PARAM_MARKING_CODE_TYPE"},
      {"with its status and mode", {status, mode}, "LIBKVIT_PARAM_MARKING_CODE_TYPE"},
      {"an FFD 1.2 type without the check's outcome",
       {type, status, mode},
       "LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT"},
      {"an FFD 1.2 type without its mode", {type, status, online}, "LIBKVIT_PARAM_MARKING_PROCESSING_MODE"},
      {"an FFD 1.2 type alone", {type}, "LIBKVIT_PARAM_MARKING_PROCESSING_MODE"},
      {"the check's outcome without the type", {status, mode, online}, nullptr},
      {"all of it", {type, status, mode, online}, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    outbox.events.clear();
    engine.set_firmware_version(10200040);
    position(1, 1);
    set_string(LIBKVIT_PARAM_MARKING_CODE, "0104600439931256215S0sH3");
    for (const int id : r.given) {
      if (id == type) set_int(type, LIBKVIT_MCT12_44_CHECK);
      if (id == mode) set_int(mode, 0);
      if (id == status) set_int(status, LIBKVIT_MES_PIECE_SOLD);
      if (id == online) set_int(online, 15);
    }
    run(command_type::REGISTRATION);
    if (r.named != nullptr) {
      EXPECT_EQ(result(), err::no_required_param);
      EXPECT_EQ(outbox.last_reply()->text, std::string("Не найден обязательный параметр: ") + r.named);
      EXPECT_TRUE(outbox.sent().empty());
      continue;
    }
    const auto sent = outbox.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The marking block's length (the second u16 after E7) holds the code's 24 bytes.
    ASSERT_GE(sent[0].size(), 5u);
    EXPECT_EQ(sent[0][3] | (sent[0][4] << 8), 7 + 24);
    answer_all();
  }
}

TEST_F(document_families, the_payment_answer_gives_the_remainder_and_the_change) {
  set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  set_double(LIBKVIT_PARAM_PAYMENT_SUM, 100);
  run(command_type::PAYMENT);
  answer("00 00 00 00 00 00 00 00 00 00 12 34");
  EXPECT_EQ(result(), err::ok);
  EXPECT_DOUBLE_EQ(engine.params().output(LIBKVIT_PARAM_REMAINDER)->to_double(), 0);
  EXPECT_DOUBLE_EQ(engine.params().output(LIBKVIT_PARAM_CHANGE)->to_double(), 12.34);

  // An answer too short for its layout.
  set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  set_double(LIBKVIT_PARAM_PAYMENT_SUM, 100);
  run(command_type::PAYMENT);
  answer("00 00 00 00");
  EXPECT_EQ(result(), err::value(15));
}

TEST_F(document_families, the_total_is_rounded_by_a_discount_below_one_rouble_only) {
  struct row {
    double wanted;
    const char* total;
    bool discount;
    const char* request;
  };
  const row rows[] = {
      {100.00, "00 00 01 00 45", true, "43 00 00 01 00 00 00 00 00 45"},
      {100.00, "00 00 01 00 00", false, ""},
      {99.00, "00 00 01 00 00", false, ""},  // a whole rouble is no rounding
  };
  for (const row& c : rows) {
    outbox.events.clear();
    set_double(LIBKVIT_PARAM_SUM, c.wanted);
    run(command_type::RECEIPT_TOTAL);
    answer(std::string("00 00 ") + c.total + " 00 00 00 00 00 00 00 00 00 00");
    answer_all();
    const auto sent = outbox.sent();
    if (c.discount) {
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_EQ(sent[1], hex(c.request));
    } else {
      EXPECT_EQ(sent.size(), 1u);
    }
  }
}

TEST_F(document_families, text_barcode_cut_and_drawer_requests) {
  struct row {
    void (*prepare)(document_families&);
    command_type command;
    const char* request;
  };
  const row rows[] = {
      {[](document_families& f) {
         f.set_string(LIBKVIT_PARAM_TEXT, "AB");
         f.set_int(LIBKVIT_PARAM_ALIGNMENT, LIBKVIT_ALIGNMENT_RIGHT);
       },
       command_type::PRINT_TEXT, "4C 02 41 42"},
      {[](document_families&) {}, command_type::LINE_FEED, "4C 00 20"},
      {[](document_families&) {}, command_type::CUT, "75 00"},
      {[](document_families&) {}, command_type::PRINT_CLICHE, "6C"},
  };
  for (const row& c : rows) {
    outbox.events.clear();
    c.prepare(*this);
    run(c.command);
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex(c.request));
    answer_all();
    EXPECT_EQ(result(), err::ok);
  }
}

// A number the register's field cannot hold is refused before anything is sent: cut to the
// field, the register would take another value than the caller's.
TEST_F(document_families, values_past_their_field_send_nothing) {
  struct row {
    int id;
    std::uint32_t value;
    command_type command;
    const char* request;  // nullptr: refused with 13
  };
  const row rows[] = {
      {LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, 150, command_type::OPEN_DRAWER, "85 01 50"},
      {LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, 9999, command_type::OPEN_DRAWER, "85 99 99"},
      {LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, 10000, command_type::OPEN_DRAWER, nullptr},
      {LIBKVIT_PARAM_PAYMENT_TYPE, 254, command_type::CLOSE_RECEIPT, "4A 00 FF 00 00 00 00 00"},
      {LIBKVIT_PARAM_PAYMENT_TYPE, 255, command_type::CLOSE_RECEIPT, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.value);
    outbox.events.clear();
    set_int(c.id, c.value);
    run(c.command);
    if (sent_only(c.request, err::invalid_param)) answer_all();
  }
}

// A text line with any font setting goes as a text area, whose answer holds the register's
// text from offset 3; the reply names the command the caller sent, also when the register
// refuses the line.
TEST_F(document_families, a_formatted_text_line_goes_as_a_text_area_and_replies_as_a_text_line) {
  struct row {
    const char* name;
    void (*prepare)(document_families&);
    const char* request;  // format header, alignment, "AB"
  };
  const row rows[] = {
      {"a font", [](document_families& f) { f.set_int(LIBKVIT_PARAM_FONT, 2); },
       "87 00 01 02 00 00 00 01 01 00 00 00 00 41 42"},
      {"double width", [](document_families& f) { f.set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, true); },
       "87 00 01 00 04 00 00 01 01 00 00 00 00 41 42"},
      {"double width given as false", [](document_families& f) { f.set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, false); },
       "87 00 01 00 03 00 00 01 01 00 00 00 00 41 42"},
      {"double height", [](document_families& f) { f.set_bool(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, true); },
       "87 00 01 00 01 00 00 01 01 00 00 00 00 41 42"},
      {"line spacing over the font, both sizes, centred",
       [](document_families& f) {
         f.set_int(LIBKVIT_PARAM_FONT, 2);
         f.set_int(LIBKVIT_PARAM_LINESPACING, 5);
         f.set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, true);
         f.set_bool(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, true);
         f.set_int(LIBKVIT_PARAM_ALIGNMENT, LIBKVIT_ALIGNMENT_CENTER);
       },
       "87 00 01 05 05 00 00 01 01 00 00 00 01 41 42"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    set_string(LIBKVIT_PARAM_TEXT, "AB");
    c.prepare(*this);
    run(command_type::PRINT_TEXT);
    ASSERT_EQ(outbox.sent().size(), 1u);
    EXPECT_EQ(outbox.sent()[0], hex(c.request));
    answer("00 00 58 43 44");  // a line read from offset 2 would start with X
    ASSERT_NE(outbox.last_reply(), nullptr);
    EXPECT_EQ(outbox.last_reply()->code, err::ok);
    EXPECT_EQ(outbox.last_reply()->command, command_type::PRINT_TEXT);
    ASSERT_NE(output(LIBKVIT_PARAM_TEXT), nullptr);
    EXPECT_EQ(output(LIBKVIT_PARAM_TEXT)->to_string(), QStringLiteral("CD"));
  }

  // The register refuses the line: the refusal, still as a text line.
  outbox.events.clear();
  set_string(LIBKVIT_PARAM_TEXT, "AB");
  set_int(LIBKVIT_PARAM_FONT, 2);
  run(command_type::PRINT_TEXT);
  answer("00 2C", err::no_paper);
  ASSERT_NE(outbox.last_reply(), nullptr);
  EXPECT_EQ(outbox.last_reply()->code, err::no_paper);
  EXPECT_EQ(outbox.last_reply()->command, command_type::PRINT_TEXT);
}

TEST_F(document_families, a_pixel_buffer_prints_centred_as_one_raster_chunk) {
  // 384 dots, ten rows, on a 432-dot line: 24 dots to the left.
  std::vector<std::uint8_t> pixels(384 * 10, 0);
  for (std::size_t x = 0; x < 384; x += 2) pixels[x] = 1;
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, pixels);
  set_int(LIBKVIT_PARAM_WIDTH, 384);
  set_int(LIBKVIT_PARAM_ALIGNMENT, LIBKVIT_ALIGNMENT_CENTER);
  run(command_type::PRINT_PIXEL_BUFFER);
  answer_line_settings();
  const auto sent = outbox.sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], hex("46 02 00 01 37"));
  EXPECT_EQ(sent[1], hex("46 02 00 01 20"));
  const auto& raster = sent[2];
  ASSERT_EQ(raster.size(), 6u + 10 * 48);
  EXPECT_EQ(std::vector<std::uint8_t>(raster.begin(), raster.begin() + 6), hex("8E 03 00 30 00 18"));
  EXPECT_EQ(raster[6], 0xAA) << "pixel 0 in bit 7";
  EXPECT_EQ(raster[6 + 48], 0x00) << "the second row is blank";
  answer_all();
  EXPECT_EQ(result(), err::ok);
}

TEST_F(document_families, a_picture_fits_the_line_of_each_receipt_font) {
  // The line's width in dots is its characters times the font's glyph width: 18 dots for font
  // 1, 12 for font 2, 9 for font 7 and 1 for any other.
  struct row {
    const char* characters;
    const char* font;
    std::uint32_t width;
    std::uint32_t narrower;  // a centred buffer this much narrower goes out at half of it
  };
  const row rows[] = {
      {"32", "01", 576, 100},
      {"36", "02", 432, 100},
      {"64", "07", 576, 100},
      {"40", "05", 40, 16},
  };
  const auto print = [&](const row& c, std::uint32_t width, int alignment) {
    outbox.events.clear();
    set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(width * 2, 1));
    set_int(LIBKVIT_PARAM_WIDTH, width);
    set_int(LIBKVIT_PARAM_ALIGNMENT, static_cast<std::uint32_t>(alignment));
    run(command_type::PRINT_PIXEL_BUFFER);
    answer_line_settings(c.characters, c.font);
  };
  for (const row& c : rows) {
    SCOPED_TRACE(std::string(c.characters) + " characters in font " + c.font);
    print(c, c.width, LIBKVIT_ALIGNMENT_LEFT);
    const auto whole_sent = outbox.sent();
    ASSERT_EQ(whole_sent.size(), 3u);
    const std::vector<std::uint8_t> whole(whole_sent[2].begin(), whole_sent[2].begin() + 6);
    const auto bytes = static_cast<std::uint8_t>((c.width + 7) / 8);
    EXPECT_EQ(whole, (std::vector<std::uint8_t>{0x8E, 0x03, 0x00, bytes, 0x00, 0x00})) << "its whole width, no offset";
    answer_all();
    EXPECT_EQ(result(), err::ok);

    print(c, c.width + 1, LIBKVIT_ALIGNMENT_LEFT);
    EXPECT_EQ(result(), err::picture_too_big);
    EXPECT_EQ(outbox.sent().size(), 2u) << "nothing past the line settings is sent";

    print(c, c.width - c.narrower, LIBKVIT_ALIGNMENT_CENTER);
    const auto centred_sent = outbox.sent();
    ASSERT_EQ(centred_sent.size(), 3u);
    const std::vector<std::uint8_t> centred(centred_sent[2].begin() + 4, centred_sent[2].begin() + 6);
    EXPECT_EQ(centred, (std::vector<std::uint8_t>{0x00, static_cast<std::uint8_t>(c.narrower / 2)}));
    answer_all();
    EXPECT_EQ(result(), err::ok);
  }
}

TEST_F(document_families, a_long_picture_goes_in_chunks_of_about_sixteen_kilobytes) {
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(576 * 2000, 1));
  set_int(LIBKVIT_PARAM_WIDTH, 576);
  run(command_type::PRINT_PIXEL_BUFFER);
  answer_line_settings("48", "02");
  std::vector<std::size_t> sizes;
  while (outbox.awaiting() && engine.running()) {
    sizes.push_back(outbox.sent().back().size());
    answer("00 00");
  }
  // Eight chunks of the header and 228 rows, then the last 176 rows.
  ASSERT_EQ(sizes.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(sizes[i], 1u + 16421) << i;
  EXPECT_EQ(sizes[8], 1u + 5 + 176 * 72);
  EXPECT_EQ(result(), err::ok);
}

TEST_F(document_families, a_picture_is_uploaded_row_by_row_and_printed_by_number_at_its_offset) {
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(100 * 50, 1));
  set_int(LIBKVIT_PARAM_WIDTH, 100);
  set_int(LIBKVIT_PARAM_LEFT_MARGIN, 13);  // no part of an upload
  run(command_type::UPLOAD_PIXEL_BUFFER_MEMORY);
  answer_line_settings();
  for (int i = 0; i < 50; ++i) answer("00 00");
  answer("00 00 07");  // the picture's number
  EXPECT_EQ(result(), err::ok);
  const auto sent = outbox.sent();
  ASSERT_EQ(sent.size(), 2u + 50 + 1);
  for (std::size_t i = 2; i < 52; ++i) ASSERT_EQ(sent[i].size(), 1u + 13) << i;
  EXPECT_EQ(sent[2][0], 0x8B);
  EXPECT_EQ(sent[2][13], 0xF0) << "bits after the last pixel are 0";
  EXPECT_EQ(sent.back(), hex("9E"));
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_PICTURE_NUMBER)->to_int(), 7u);

  struct row {
    int margin;
    int alignment;
    const char* request;
  };
  const row rows[] = {
      {13, LIBKVIT_ALIGNMENT_LEFT, "8D 01 07 00 0D"},     // no cut to whole bytes here
      {0, LIBKVIT_ALIGNMENT_RIGHT, "8D 01 07 01 48"},     // 432 - 104
      {8, LIBKVIT_ALIGNMENT_CENTER, "8D 01 07 00 A8"},    // 8 + (424 - 104) / 2
      {500, LIBKVIT_ALIGNMENT_CENTER, "8D 01 07 01 F4"},  // beyond the line: no extra offset
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.request);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 7);
    set_int(LIBKVIT_PARAM_LEFT_MARGIN, c.margin);
    set_int(LIBKVIT_PARAM_ALIGNMENT, c.alignment);
    run(command_type::PRINT_PICTURE_BY_NUMBER);
    answer_line_settings();
    ASSERT_EQ(outbox.sent().back(), hex("90 07"));
    answer("00 00 0D 00 32");  // 13 bytes, 50 rows
    ASSERT_EQ(outbox.sent().back(), hex(c.request));
    answer("00 00");
    EXPECT_EQ(result(), err::ok);
  }
}

TEST_F(document_families, a_download_reads_every_row_and_a_short_row_ends_with_15) {
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 3);
  run(command_type::DOWNLOAD_PIXEL_BUFFER);
  ASSERT_EQ(outbox.sent().back(), hex("90 03"));
  answer("00 00 01 00 02");
  answer("00 00 81");
  answer("00 00 7E");
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(outbox.sent().size(), 3u);
  EXPECT_EQ(outbox.sent()[1], hex("86"));
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_WIDTH)->to_int(), 8u);
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_HEIGHT)->to_int(), 2u);
  EXPECT_EQ(engine.params().output(LIBKVIT_PARAM_PIXEL_BUFFER)->to_bytearray(),
            hex("FF 00 00 00 00 00 00 FF 00 FF FF FF FF FF FF 00"));

  outbox.events.clear();
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 3);
  run(command_type::DOWNLOAD_PIXEL_BUFFER);
  answer("00 00 02 00 01");
  answer("00 00 81");  // one byte of two
  EXPECT_EQ(result(), err::value(15));

  outbox.events.clear();
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 3);
  run(command_type::DOWNLOAD_PIXEL_BUFFER);
  answer("00 00 02");  // no row count
  EXPECT_EQ(result(), err::value(15));
  EXPECT_EQ(outbox.sent().size(), 1u);
}

TEST_F(document_families, a_pixel_buffer_the_printer_cannot_take_sends_nothing) {
  struct row {
    std::size_t bytes;
    int width;
    int repeat;
    err::value expected;
  };
  const row rows[] = {
      {10, 4, 1, err::picture_too_big},  // not whole rows
      {10, 0, 1, err::invalid_param},
      {16, 4, 0x7FFFFFFF, err::picture_too_big},  // repeated beyond what memory should hold
  };
  for (const row& c : rows) {
    outbox.events.clear();
    set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(c.bytes, 1));
    set_int(LIBKVIT_PARAM_WIDTH, static_cast<std::uint32_t>(c.width));
    set_int(LIBKVIT_PARAM_REPEAT_NUMBER, static_cast<std::uint32_t>(c.repeat));
    run(command_type::PRINT_PIXEL_BUFFER);
    EXPECT_EQ(result(), c.expected);
    EXPECT_TRUE(outbox.sent().empty());
  }
}

TEST_F(document_families, a_picture_print_kept_for_later_is_checked_when_it_is_kept) {
  // Its inputs are checked before the print line is read: a print kept for its place in a
  // document is checked without asking the register, so a file that is not there is refused
  // now, not once the document is under way.
  set_string(LIBKVIT_PARAM_FILENAME, "/no/such/folder/picture.png");
  set_int(LIBKVIT_PARAM_DEFER, LIBKVIT_DEFER_PRE);
  run(command_type::PRINT_PICTURE);
  EXPECT_EQ(result(), err::file_not_found);
  EXPECT_TRUE(outbox.sent().empty());

  outbox.events.clear();
  set_int(LIBKVIT_PARAM_DEFER, LIBKVIT_DEFER_POST);
  run(command_type::PRINT_PICTURE_BY_NUMBER);
  EXPECT_EQ(result(), err::no_required_param);
  EXPECT_TRUE(outbox.sent().empty());
}

TEST_F(document_families, a_number_wider_than_its_field_is_refused_not_cut) {
  struct row {
    const char* name;
    command_type command;
    int id;
    double value;
    int report;  // -1: no report type
  };
  const row rows[] = {
      {"picture 256 printed", command_type::PRINT_PICTURE_BY_NUMBER, LIBKVIT_PARAM_PICTURE_NUMBER, 256, -1},
      {"picture 256 read back", command_type::DOWNLOAD_PIXEL_BUFFER, LIBKVIT_PARAM_PICTURE_NUMBER, 256, -1},
      {"eleven digits of a document copy", command_type::REPORT, LIBKVIT_PARAM_DOCUMENT_NUMBER, 1e10,
       LIBKVIT_RT_FN_DOC_BY_NUMBER},
      {"an archive document past 32 bits", command_type::REPORT, LIBKVIT_PARAM_DOCUMENT_NUMBER, 4294967296.0,
       LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    set_double(c.id, c.value);
    if (c.report >= 0) set_int(LIBKVIT_PARAM_REPORT_TYPE, static_cast<std::uint32_t>(c.report));
    run(c.command);
    EXPECT_EQ(result(), err::invalid_param);
    EXPECT_TRUE(outbox.sent().empty());
  }
}

TEST_F(document_families, a_negative_left_margin_is_refused_once_the_line_is_read) {
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(16, 1));
  set_int(LIBKVIT_PARAM_WIDTH, 8);
  set_int(LIBKVIT_PARAM_LEFT_MARGIN, static_cast<std::uint32_t>(-8));
  run(command_type::PRINT_PIXEL_BUFFER);
  answer_line_settings();
  EXPECT_EQ(result(), err::invalid_left_margin);
  EXPECT_EQ(outbox.sent().size(), 2u) << "only the print line was read";

  // A stored picture takes its margin in 16 bits: one below 0 or above 65535 is not cut to it.
  struct row {
    std::int64_t margin;
    err::value code;
    const char* request;  // the print, when sent
  };
  const row rows[] = {
      {-8, err::invalid_left_margin, nullptr},
      {65535, err::ok, "8D 01 07 FF FF"},
      {65536, err::invalid_param, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.margin);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 7);
    set_int(LIBKVIT_PARAM_LEFT_MARGIN, static_cast<std::uint32_t>(c.margin));
    run(command_type::PRINT_PICTURE_BY_NUMBER);
    answer_line_settings();
    answer("00 00 0D 00 32");  // 13 bytes, 50 rows
    if (c.request != nullptr) {
      ASSERT_EQ(outbox.sent().back(), hex(c.request));
      answer("00 00");
    }
    EXPECT_EQ(result(), c.code);
    EXPECT_EQ(outbox.sent().size(), c.request != nullptr ? 4u : 3u);
  }
}

TEST_F(document_families, report_requests_by_type) {
  struct row {
    int type;
    int document;  // -1: none
    std::vector<std::string> requests;
  };
  const std::vector<row> rows = {
      {LIBKVIT_RT_X, -1, {"67 01"}},
      {LIBKVIT_RT_OFD_EXCHANGE_STATUS, -1, {"67 09"}},
      {LIBKVIT_RT_LAST_DOCUMENT, -1, {"95"}},
      {LIBKVIT_RT_FN_DOC_BY_NUMBER, 12, {"AB 00 00 00 00 12"}},
      {LIBKVIT_RT_FN_REGISTRATIONS, -1, {"A8"}},
      {LIBKVIT_RT_KKT_INFO, -1, {"82 01 01 00"}},
      {LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER, 0x01020304, {"82 01 1E 04 03 02 01"}},
      {31, -1, {"82 01 1F 00"}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.type);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_REPORT_TYPE, static_cast<std::uint32_t>(c.type));
    if (c.document >= 0) set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(c.document));
    run(command_type::REPORT);
    answer_all();
    EXPECT_EQ(result(), err::ok);
    std::vector<std::string> sent;
    for (const auto& r : outbox.sent()) sent.push_back(ts::test::to_hex(r));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), ts::test::to_hex(hex(c.requests.back())));
  }
}

TEST_F(document_families, the_ofd_test_waits_before_its_first_poll) {
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_OFD_TEST);
  run(command_type::REPORT);
  const auto first = outbox.of(outbox_event::device_bytes);
  ASSERT_FALSE(first.empty());
  answer_all();
  bool delayed = false;
  for (const auto& e : outbox.of(outbox_event::device_bytes)) delayed = delayed || e.delay_ms == 2000;
  EXPECT_TRUE(delayed);
  EXPECT_EQ(result(), err::ok);
}

TEST_F(document_families, unknown_report_types_and_missing_numbers_send_nothing) {
  for (const int type : {LIBKVIT_RT_QUANTITY, LIBKVIT_RT_KKT_DEMO, 99}) {
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_REPORT_TYPE, static_cast<std::uint32_t>(type));
    run(command_type::REPORT);
    EXPECT_EQ(result(), err::not_supported) << type;
    EXPECT_TRUE(outbox.sent().empty());
  }
  outbox.events.clear();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_FN_DOC_BY_NUMBER);
  run(command_type::REPORT);
  EXPECT_EQ(result(), err::no_required_param);
  EXPECT_TRUE(outbox.sent().empty());
}

}  // namespace
