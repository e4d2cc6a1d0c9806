// Inputs read as numbers and given as texts, through the exported interface on the emulated
// register: a word is refused with 13 before anything reaches the register (its text naming the
// parameter and quoting the word), a number in a text is that number, an empty text is an input
// not set. Read as 0, a word would close the shift, register an FN or pay in cash.
#include <functional>
#include <string>
#include <vector>

#include "register_session.h"

// A namespace of its own: the folder's files are built together.
namespace number_texts_e2e {

using ts::kkt_emulator::device_state;

// What a refused call must leave as it was.
struct snapshot {
  bool shift_open;
  std::uint32_t shift;
  bool receipt_open;
  std::size_t positions;
  std::size_t payments;
  std::uint64_t cash_in;
  std::uint32_t documents;
  bool archive_closed;
  bool operator==(const snapshot& o) const {
    return shift_open == o.shift_open && shift == o.shift && receipt_open == o.receipt_open &&
           positions == o.positions && payments == o.payments && cash_in == o.cash_in && documents == o.documents &&
           archive_closed == o.archive_closed;
  }
};

snapshot snapshot_of(const device_state& d) {
  return {d.shift.open,
          d.shift.number,
          d.receipt.open,
          d.receipt.positions.size(),
          d.receipt.payments.size(),
          d.counters.cash_in_sum,
          d.fn.last_number(),
          d.registrations.archive_closed};
}

class number_texts;

struct number_text_case {
  const char* name;
  int id;                                     // the input given as a text
  const char* name_in_text;                   // how the refusal names it
  std::vector<const char*> refused;           // a word first, then texts that are no number of its form
  const char* number;                         // a number in a text, blanks around it
  std::function<void(number_texts&)> state;   // the register's state before the call
  std::function<void(number_texts&)> inputs;  // the call's other inputs, set before each call
  std::function<int(libkvit_handle)> call;    // the operation
  std::function<void(number_texts&)> read;    // what the number in the text did
};

void PrintTo(const number_text_case& c, std::ostream* out) { *out << c.name; }

class number_texts : public ts::test::register_session, public ::testing::WithParamInterface<number_text_case> {
 public:
  void SetUp() override {
    register_session::SetUp();
    start();
  }
  void open_shift() { ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why(); }
  void open_sale() {
    open_shift();
    ASSERT_EQ(open_receipt(), 0) << why();
  }
  void sale_with_bread() {
    open_sale();
    ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  }
  void position_but(int id) {
    // Each input its own value, the one given as a text left out.
    if (id != LIBKVIT_PARAM_PRICE) set_double(LIBKVIT_PARAM_PRICE, 31.40);
    if (id != LIBKVIT_PARAM_QUANTITY) set_double(LIBKVIT_PARAM_QUANTITY, 3);
    if (id != LIBKVIT_PARAM_TAX_TYPE) set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10);
    set_str(LIBKVIT_PARAM_COMMODITY_NAME, "Молоко");
  }
  int out_int(int id) const { return libkvit_get_param_int(handle_, id); }
  using register_session::device;
  using register_session::set_double;
  using register_session::set_int;
};

void nothing(number_texts&) {}

number_text_case position_case(const char* name, int id, const char* shown, std::vector<const char*> refused,
                               const char* number,
                               std::function<void(const ts::kkt_emulator::receipt_position&)> check) {
  return {name,
          id,
          shown,
          std::move(refused),
          number,
          [](number_texts& t) { t.open_sale(); },
          [id](number_texts& t) { t.position_but(id); },
          libkvit_registration,
          [check](number_texts& t) {
            const device_state d = t.device();
            ASSERT_EQ(d.receipt.positions.size(), 1u);
            check(d.receipt.positions.front());
          }};
}

std::vector<number_text_case> cases() {
  return {
      {"report",
       LIBKVIT_PARAM_REPORT_TYPE,
       "LIBKVIT_PARAM_REPORT_TYPE (65546)",
       {"X", "x1", "-1"},
       " 0 ",
       [](number_texts& t) { t.open_shift(); },
       nothing,
       libkvit_report,
       [](number_texts& t) { EXPECT_FALSE(t.device().shift.open) << "0 is the shift's closing"; }},
      {"receipt",
       LIBKVIT_PARAM_RECEIPT_TYPE,
       "LIBKVIT_PARAM_RECEIPT_TYPE (65545)",
       {"sell", "2.0"},
       "\t2 ",
       [](number_texts& t) { t.open_shift(); },
       nothing,
       libkvit_open_receipt,
       [](number_texts& t) {
         const device_state d = t.device();
         EXPECT_TRUE(d.receipt.open);
         EXPECT_EQ(d.receipt.type, LIBKVIT_RT_SELL_RETURN);
       }},
      {"FN operation",
       LIBKVIT_PARAM_FN_OPERATION_TYPE,
       "LIBKVIT_PARAM_FN_OPERATION_TYPE (65647)",
       {"close", "0x3"},
       " 3",
       nothing,
       nothing,
       libkvit_fn_operation,
       [](number_texts& t) { EXPECT_TRUE(t.device().registrations.archive_closed); }},
      {"payment",
       LIBKVIT_PARAM_PAYMENT_TYPE,
       "LIBKVIT_PARAM_PAYMENT_TYPE (65564)",
       {"card", "+1"},
       "1 ",
       [](number_texts& t) { t.sale_with_bread(); },
       [](number_texts& t) { t.set_double(LIBKVIT_PARAM_PAYMENT_SUM, 20); },
       libkvit_payment,
       [](number_texts& t) {
         const device_state d = t.device();
         ASSERT_EQ(d.receipt.payments.size(), 1u);
         EXPECT_EQ(d.receipt.payments[0].type, LIBKVIT_PT_ELECTRONICALLY);
         EXPECT_EQ(d.receipt.payments[0].sum, 2000u);
       }},
      position_case("tax", LIBKVIT_PARAM_TAX_TYPE, "LIBKVIT_PARAM_TAX_TYPE (65569)", {"vat20", "7%"}, " 2 ",
                    [](const ts::kkt_emulator::receipt_position& p) {
                      EXPECT_EQ(p.tax_code, 2) << "VAT 10 %";
                      EXPECT_EQ(p.price, 3140u);
                    }),
      {"data type",
       LIBKVIT_PARAM_DATA_TYPE,
       "LIBKVIT_PARAM_DATA_TYPE (65587)",
       {"status", "0 1"},
       " 0 ",
       [](number_texts& t) { t.open_shift(); },
       nothing,
       libkvit_query_data,
       [](number_texts& t) {
         EXPECT_EQ(t.out_int(LIBKVIT_PARAM_SHIFT_STATE), LIBKVIT_SS_OPENED) << "the status read";
       }},
      position_case("price", LIBKVIT_PARAM_PRICE, "LIBKVIT_PARAM_PRICE (65632)", {"ten", "12,50", "-12.50", "1e2"},
                    " 12.50 ",
                    [](const ts::kkt_emulator::receipt_position& p) {
                      EXPECT_EQ(p.price, 1250u);
                      EXPECT_EQ(p.quantity, 3000u);
                      EXPECT_EQ(p.tax_code, 2);
                    }),
      position_case("quantity", LIBKVIT_PARAM_QUANTITY, "LIBKVIT_PARAM_QUANTITY (65633)", {"two", "1,5", "nan"}, "2.5",
                    [](const ts::kkt_emulator::receipt_position& p) {
                      EXPECT_EQ(p.quantity, 2500u);
                      EXPECT_EQ(p.price, 3140u);
                    }),
      {"sum",
       LIBKVIT_PARAM_SUM,
       "LIBKVIT_PARAM_SUM (65613)",
       {"сто", "100.25 руб", "inf"},
       " 100.25",
       [](number_texts& t) { t.open_shift(); },
       nothing,
       libkvit_cash_income,
       [](number_texts& t) { EXPECT_EQ(t.device().counters.cash_in_sum, 10025u); }},
  };
}

INSTANTIATE_TEST_SUITE_P(inputs, number_texts, ::testing::ValuesIn(cases()), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += c == ' ' ? '_' : c;
  return name;
});

TEST_P(number_texts, a_word_is_refused_unsent_a_number_in_a_text_is_read_and_an_empty_one_is_missing) {
  const number_text_case& c = GetParam();
  c.state(*this);
  const snapshot as_it_was = snapshot_of(device());
  const std::size_t sent = register_commands().size();
  for (const char* text : c.refused) {
    SCOPED_TRACE(text);
    c.inputs(*this);
    set_str(c.id, text);
    EXPECT_EQ(code(c.call(handle_)), LIBKVIT_ERROR_INVALID_PARAM);
    const std::string description = why();
    EXPECT_NE(description.find(c.name_in_text), std::string::npos) << description;
    EXPECT_NE(description.find(std::string("«") + text + "»"), std::string::npos) << description;
    EXPECT_EQ(register_commands().size(), sent) << "a refused call reached the register";
    EXPECT_TRUE(snapshot_of(device()) == as_it_was);
  }
  // An empty text, or blanks alone, is the input not set: each of these requires it.
  for (const char* text : {"", "  "}) {
    SCOPED_TRACE(std::string("empty: '") + text + "'");
    c.inputs(*this);
    set_str(c.id, text);
    EXPECT_EQ(code(c.call(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM) << why();
    EXPECT_EQ(register_commands().size(), sent);
    EXPECT_TRUE(snapshot_of(device()) == as_it_was);
  }
  c.inputs(*this);
  set_str(c.id, c.number);
  ASSERT_EQ(code(c.call(handle_)), 0) << why();
  c.read(*this);
}

}  // namespace number_texts_e2e
