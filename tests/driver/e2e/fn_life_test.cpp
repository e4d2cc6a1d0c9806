// The FN's figures over its life, read back through the driver as a point-of-sale program reads
// them: the FN signs no receipt past its shift's 24 hours, keeps one non-nullable sum per
// payment type (register 38h), and answers each kind of counters from its own figures, the
// shift's, its whole life's and its unconfirmed documents', so that two paths to one counter
// agree.
#include <string>
#include <vector>

#include "register_session.h"
#include "support/temp_dir.h"

namespace {

namespace doc = ts::kkt_emulator::fn_document_type;

class fn_life_session : public ts::test::register_session {
 protected:
  double out_double(int id) const { return libkvit_get_param_double(handle_, id); }
  int out_int(int id) const { return libkvit_get_param_int(handle_, id); }
  // A sale of `price` paid by the payments given, each (type, sum).
  void sell(double price, const std::vector<std::pair<int, double>>& payments) {
    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(register_position("Хлеб", price, 1), 0) << why();
    for (const auto& [type, sum] : payments) ASSERT_EQ(pay(type, sum), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  }
  int query(int type, int receipt_type, int payment_type) {
    set_int(LIBKVIT_PARAM_DATA_TYPE, type);
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, receipt_type);
    set_int(LIBKVIT_PARAM_PAYMENT_TYPE, payment_type);
    return code(libkvit_query_data(handle_));
  }
  // The sale's record of a counters reading of the kind and counters type.
  void sale_record(int records, int counters_type) {
    set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, counters_type);
    ASSERT_EQ(begin(records), 0) << why();
    ASSERT_EQ(code(libkvit_read_next_record(handle_)), 0) << why();
    ASSERT_EQ(out_int(LIBKVIT_PARAM_RECEIPT_TYPE), LIBKVIT_RT_SELL);
  }
  int fn_totals(int counters_type) {
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_TOTALS);
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
    set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, counters_type);
    return code(libkvit_fn_query_data(handle_));
  }
};

// A receipt opened within the shift's 24 hours and closed after them is refused as a new one
// would be (68), the FN signs nothing, and the receipt stays open for the till to cancel.
TEST_F(fn_life_session, a_receipt_closing_after_the_shifts_24_hours_is_refused) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.5, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 50), 0) << why();
  const std::uint32_t before = device().fn.last_number();
  // At 24:00:00 the shift has expired.
  ASSERT_TRUE(register_->change_device(
      "1", [](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = m.shift.opened_at + 24 * 60 * 60; }));
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), LIBKVIT_ERROR_SHIFT_EXPIRED);
  EXPECT_EQ(device().fn.last_number(), before) << "the FN signed nothing";
  EXPECT_TRUE(device().receipt.open);
  EXPECT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();

  // Closed at 23:59:59 the same receipt is signed.
  ASSERT_TRUE(register_->change_device(
      "1", [](ts::kkt_emulator::register_model& m) { m.clock.stopped_at = m.shift.opened_at + 24 * 60 * 60 - 2; }));
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.5, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 50), 0) << why();
  ASSERT_TRUE(register_->change_device("1", [](ts::kkt_emulator::register_model& m) { m.clock.advance(1); }));
  EXPECT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last()->type, doc::receipt);
}

// 5.00 paid "other", 7.00 with the register's type 5 and 1.00 cash: each type reads its own sum,
// not the FN's one 1217 of 12.00, and they add up to the 13.00 sold.
TEST_F(fn_life_session, the_non_nullable_sums_keep_one_sum_per_payment_type) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(13, {{LIBKVIT_PT_OTHER, 5}, {LIBKVIT_PT_6, 7}, {LIBKVIT_PT_CASH, 1}});
  const double expected[] = {1, 0, 0, 0, 5, 7, 0, 0, 0, 0};
  double paid = 0;
  for (int type = LIBKVIT_PT_CASH; type <= LIBKVIT_PT_10; ++type) {
    SCOPED_TRACE(type);
    ASSERT_EQ(query(LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS, LIBKVIT_RT_SELL, type), 0) << why();
    EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_SUM), expected[type]);
    paid += out_double(LIBKVIT_PARAM_SUM);
  }
  EXPECT_DOUBLE_EQ(paid, 13.0);
  // The sale return paid nothing.
  ASSERT_EQ(query(LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS, LIBKVIT_RT_SELL_RETURN, LIBKVIT_PT_OTHER), 0) << why();
  EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_SUM), 0.0);
}

// Two shifts: the first with two sales, the second with one. The shift's counters hold the open
// shift's, the non-nullable ones the FN's life (as LIBKVIT_FNDT_TOTALS says), and the counters of
// the unconfirmed documents all the documents the OFD has not taken, as its exchange status.
TEST_F(fn_life_session, each_kind_of_counters_answers_from_its_own_figures) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(100.25, {{LIBKVIT_PT_CASH, 100.25}});
  sell(115.45, {{LIBKVIT_PT_ELECTRONICALLY, 115.45}});
  ASSERT_EQ(close_shift(), 0) << why();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(12.34, {{LIBKVIT_PT_CASH, 12.34}});

  struct case_ {
    int counters_type;
    int receipts;
    double sum, cash, electronically;
  };
  const case_ cases[] = {
      {LIBKVIT_FNCT_SHIFT, 1, 12.34, 12.34, 0},
      {LIBKVIT_FNCT_NON_NULLABLE, 3, 228.04, 112.59, 115.45},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.counters_type);
    ASSERT_EQ(fn_totals(c.counters_type), 0) << why();
    EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), c.receipts);
    EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_RECEIPTS_SUM), c.sum);

    sale_record(LIBKVIT_RT_FN_SUM_COUNTERS, c.counters_type);
    EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), c.receipts);
    EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_RECEIPTS_SUM), c.sum);
    EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_PAYMENTS_SUM_CASH), c.cash);
    EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY), c.electronically);
    sale_record(LIBKVIT_RT_FN_QUANTITY_COUNTERS, c.counters_type);
    EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), c.receipts);
  }

  // The OFD has taken nothing: the registration aside, every document waits.
  const std::uint32_t waiting = device().fn.last_number() - 1;
  ASSERT_EQ(begin(LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS), 0) << why();
  EXPECT_EQ(static_cast<std::uint32_t>(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT)), waiting);
  ASSERT_EQ(code(libkvit_read_next_record(handle_)), 0) << why();
  EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPT_TYPE), LIBKVIT_RT_SELL);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT), 3);
  EXPECT_DOUBLE_EQ(out_double(LIBKVIT_PARAM_RECEIPTS_SUM), 228.04);
  set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_OFD_EXCHANGE_STATUS);
  ASSERT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
  EXPECT_EQ(static_cast<std::uint32_t>(out_int(LIBKVIT_PARAM_DOCUMENTS_COUNT)), waiting);
}

// The FN's warnings follow its clock and archive, and past its validity, with its archive full or
// a document waiting for the OFD past 30 days it opens no shift; the register's counters of the
// FN's life are its own, set here as a test and the command line set them.
TEST_F(fn_life_session, the_fns_warnings_and_refusals_follow_its_clock_and_archive) {
  constexpr std::int64_t day = 24 * 60 * 60;
  struct case_ {
    const char* name;
    std::int64_t valid_in_s;  // the validity's end from the clock
    std::uint32_t free;       // the archive's room
    std::int64_t waited_s;    // how long the oldest unsent document has waited
    const char* warnings;     // of getFnStatus
    int opened;               // openShift's code
  };
  const case_ cases[] = {
      {"sound", 400 * day, 245000, 0,
       R"({"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":false})",
       0},
      {"replacement soon", 29 * day, 245000, 0,
       R"({"criticalError":false,"memoryOverflow":false,"needReplacement":true,"ofdTimeout":false,"resourceExhausted":false})",
       0},
      {"validity ended", 0, 245000, 0,
       R"({"criticalError":false,"memoryOverflow":false,"needReplacement":true,"ofdTimeout":false,"resourceExhausted":true})",
       LIBKVIT_ERROR_FN_EXPIRED},
      {"nearly full", 400 * day, 2449, 0,
       R"({"criticalError":false,"memoryOverflow":true,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":false})",
       0},
      {"full", 400 * day, 0, 0,
       R"({"criticalError":false,"memoryOverflow":true,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":true})",
       LIBKVIT_ERROR_FN_OVERFLOW},
      {"ofd late", 400 * day, 245000, 21 * day,
       R"({"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":true,"resourceExhausted":false})",
       0},
      {"ofd past 30 days", 400 * day, 245000, 30 * day + 1,
       R"({"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":true,"resourceExhausted":false})",
       LIBKVIT_ERROR_FN_RESOURCE_HAS_EXPIRED},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    std::int64_t unsent_at = 0;
    if (c.waited_s != 0) {
      // A document the OFD has not taken: a shift opened and closed.
      ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
      ASSERT_EQ(close_shift(), 0) << why();
      unsent_at = device().fn.documents().at(1).time;
    }
    ASSERT_TRUE(register_->change_device("1", [&](ts::kkt_emulator::register_model& m) {
      m.clock.stopped_at = unsent_at != 0 ? unsent_at + c.waited_s : m.clock.now();
      m.fn_state.valid_until = m.clock.stopped_at + c.valid_in_s;
      m.fn_state.free_documents = c.free;
    }));
    ASSERT_EQ(process_json(R"({"type":"getFnStatus"})"), 0) << why();
    const std::string status = get_str(LIBKVIT_PARAM_JSON_DATA);
    EXPECT_NE(status.find(std::string(R"("warnings":)") + c.warnings), std::string::npos) << status;
    const std::uint32_t before = device().fn.last_number();
    EXPECT_EQ(code(libkvit_open_shift(handle_)), c.opened);
    EXPECT_EQ(device().fn.last_number(), before + (c.opened == 0 ? 1 : 0));
    close_handle();
  }
}

// A register switched off and on with `--state`: its FN's archive, its counters, the open shift
// and the receipt open with its position and payment are as they were, and the receipt closes.
TEST_F(fn_life_session, a_register_started_again_on_its_state_file_takes_up_its_shift_and_receipt) {
  ts::test::temp_dir folder;
  ts::kkt_emulator::options kept;
  kept.state_path = (folder.path() / "state").string();
  start(false, kept);
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  sell(10.5, {{LIBKVIT_PT_ELECTRONICALLY, 10.5}});
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Соль", 12.34, 2), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 30), 0) << why();
  const ts::kkt_emulator::device_state before = device();
  close_handle();
  register_->stop();

  start(false, kept);
  const ts::kkt_emulator::device_state after = device();
  ASSERT_EQ(after.fn.documents().size(), before.fn.documents().size());
  for (std::size_t i = 0; i < after.fn.documents().size(); ++i)
    EXPECT_EQ(after.fn.documents()[i].fiscal_sign, before.fn.documents()[i].fiscal_sign) << i;
  EXPECT_TRUE(after.shift.open);
  EXPECT_EQ(after.shift.number, before.shift.number);
  EXPECT_EQ(after.fn_totals.receipt_sums[1], 1050u);
  EXPECT_TRUE(after.receipt.open);
  EXPECT_EQ(after.receipt.total(), 2468u);
  EXPECT_EQ(after.counters.cash, before.counters.cash);
  EXPECT_GE(after.clock.now(), before.clock.now());

  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last()->type, doc::receipt);
  EXPECT_EQ(device().fn.last()->tag(1020)->number(), 2468u);
  EXPECT_EQ(device().counters.cash, before.counters.cash + 2468u);
}

// The FN's date is four bytes of seconds from 1970: a caller's date of the operation (1273) or of
// the corrected settlement (1178) outside them is refused with 13 naming the tag, and nothing is
// formed; at each limit the date is formed in its four bytes.
TEST_F(fn_life_session, a_callers_date_past_the_fns_four_bytes_is_refused_naming_its_tag) {
  start();
  struct case_ {
    int tag;
    int year, month, day, hour, minute, second;
    long long seconds;  // -1: refused
  };
  const case_ cases[] = {
      {1273, 1969, 12, 31, 23, 59, 59, -1},        {1273, 1970, 1, 1, 0, 0, 0, 0},    {1178, 1970, 1, 1, 0, 0, 1, 1},
      {1273, 2106, 2, 7, 6, 28, 15, 4294967295LL}, {1178, 2106, 2, 7, 6, 28, 16, -1}, {1178, 1900, 3, 1, 12, 0, 0, -1},
      {1273, 2039, 7, 15, 12, 0, 0, 2194344000LL},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + " " + std::to_string(c.year));
    libkvit_reset_params(handle_);
    libkvit_set_param_datetime(handle_, c.tag, c.year, c.month, c.day, c.hour, c.minute, c.second);
    const int formed = code(libkvit_util_form_tlv(handle_));
    if (c.seconds < 0) {
      EXPECT_EQ(formed, LIBKVIT_ERROR_INVALID_PARAM);
      EXPECT_NE(why().find("тег " + std::to_string(c.tag)), std::string::npos) << why();
      continue;
    }
    ASSERT_EQ(formed, 0) << why();
    const auto s = static_cast<unsigned long long>(c.seconds);
    EXPECT_EQ(get_bytes(LIBKVIT_PARAM_TAG_VALUE),
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.tag & 0xFF), static_cast<std::uint8_t>(c.tag >> 8),
                                         4, 0, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                                         static_cast<std::uint8_t>(s >> 16), static_cast<std::uint8_t>(s >> 24)}));
  }
}

}  // namespace
