// Marking-code checks through the exported interface on the emulated register, which checks the
// code with the fake marking server over the exchange channel 5 that the driver relays: a code
// checked, polled while the server works, accepted and sold in the next receipt, read back from
// the FN; a code declined, cancelled or never checked refused by the FN; a declined and a
// cleared check; a check that stays offline; the refusals that send nothing; the marking
// server's ping and status; and the utility calls the driver answers itself.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/commands/exchange.h"
#include "relayed_register_session.h"

namespace {

using namespace std::chrono_literals;
using ts::kkt_emulator::tlv;
namespace doc = ts::kkt_emulator::fn_document_type;

const std::string code_text =
    "010460406000600021N4N57RTCBUZTQ\x1d"
    "2403004002910161218";

class marking : public ts::test::relayed_register_session {
 public:
  // The tables of cases below set inputs through a reference to the fixture.
  using register_session::set_double;
  using register_session::set_int;
  using register_session::set_str;

 protected:
  // The register relays its FN's exchange through the driver (setting 276 = 5) and names the
  // fake marking server as the server of the check channel.
  void SetUp() override {
    register_session::SetUp();
    start_relayed();
  }

  int begin_check(const std::string& code, int status = LIBKVIT_MES_PIECE_SOLD) {
    set_str(LIBKVIT_PARAM_MARKING_CODE, code);
    set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
    set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, status);
    set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
    return code_of(libkvit_begin_marking_code_validation(handle_));
  }
  int code_of(int result) const { return code(result); }
  // Checked offline and ready, without a decision yet.
  void check_offline(const std::string& code) {
    set_bool(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, true);
    ASSERT_EQ(begin_check(code), 0) << why();
    ASSERT_EQ(poll_until_ready(), 1) << why();
  }
  // A position of 1999.99 sold by the code, with the check's data a till passes on.
  int sell_marked(const std::string& code) {
    set_str(LIBKVIT_PARAM_MARKING_CODE, code);
    set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
    set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
    set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, LIBKVIT_MES_PIECE_SOLD);
    set_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 15);
    return register_position("Туфли", 1999.99, 1);
  }
  // Sells the code in a receipt of its own and reads the position back from the FN: the code as
  // it was given, and beside it its type, processing mode 0, the result the FN kept of its check
  // and the item's status, a piece sold.
  void sell_and_read_back(const std::string& marking_code, std::uint8_t type, std::uint8_t result) {
    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(sell_marked(marking_code), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CASH, 1999.99), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    auto sold = sold_position();
    EXPECT_EQ(std::string(sold[2000].begin(), sold[2000].end()), marking_code);
    EXPECT_EQ(sold[2100], std::vector<std::uint8_t>{type});
    EXPECT_EQ(sold[2102], std::vector<std::uint8_t>{0});
    EXPECT_EQ(sold[2106], std::vector<std::uint8_t>{result});
    EXPECT_EQ(sold[2110], std::vector<std::uint8_t>{LIBKVIT_MES_PIECE_SOLD});
  }
  // The first position of the FN's last receipt as the driver reads it back: the receipt by
  // the number the FN reports, its TLVs, then the members of its position (1059), by tag.
  std::map<int, std::vector<std::uint8_t>> sold_position() {
    set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_RECEIPT);
    EXPECT_EQ(code(libkvit_fn_query_data(handle_)), 0) << why();
    set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENT_NUMBER));
    const auto receipt = records(LIBKVIT_RT_FN_DOCUMENT_TLVS);
    const auto position = receipt.find(1059);
    if (position == receipt.end()) return {};
    set_bytes(LIBKVIT_PARAM_TAG_VALUE, position->second);
    return records(LIBKVIT_RT_PARSE_COMPLEX_ATTR);
  }
  // The first value of each tag a reading of records gives.
  std::map<int, std::vector<std::uint8_t>> records(int type) {
    EXPECT_EQ(begin(type), 0) << why();
    std::map<int, std::vector<std::uint8_t>> found;
    for (const ts::test::fn_record& r : read_records().records) found.emplace(r.tag, r.value);
    return found;
  }
  // The fake marking server of the check channel replaced by one with these options.
  void use_server(ts::fake_servers::server_options o) {
    server_->stop();
    EXPECT_EQ(server_->take_header_faults(), std::vector<std::string>{});
    o.mode = ts::fake_servers::server_mode::oism;
    if (o.body.empty()) o.body = {0x01, 0x00, 0x02};
    server_ = std::make_unique<ts::fake_servers::fake_server>(o);
    ASSERT_TRUE(server_->start());
    name_server(5, server_->port());
  }
  void name_server(std::uint8_t channel, std::uint16_t port) {
    ASSERT_TRUE(register_->with_exchange("1", [&](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan&) {
      ASSERT_TRUE(ts::kkt_emulator::set_exchange_server(x, channel, "127.0.0.1", port));
    }));
  }
  // Whether the bytes a connection received carry the code.
  static bool carries(const ts::fake_servers::connection_transcript& t, const std::string& code) {
    return std::search(t.received.begin(), t.received.end(), code.begin(), code.end()) != t.received.end();
  }
  // Polls the check until it is ready; the number of polls, or -1 when it never is.
  int poll_until_ready() {
    for (int polls = 1; polls <= 200; ++polls) {
      if (code(libkvit_get_marking_code_validation_status(handle_)) != 0) return -1;
      if (libkvit_get_param_bool(handle_, LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) != 0) return polls;
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
};

TEST_F(marking, a_code_is_checked_online_accepted_and_sold_in_the_next_receipt) {
  ASSERT_EQ(begin_check(code_text), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT), 3);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR), 0);
  ASSERT_GT(poll_until_ready(), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR), 0);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION), "Ошибок нет");
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_IS_REQUEST_SENT), 1);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_TLV_LIST), "2004;2005;2105;2106;2109");
  EXPECT_EQ(libkvit_get_param_int(handle_, 2004), 15);
  // The server's answer: the code and the item's status confirmed (2005), the request processed
  // (2105), as a till reads them for its result.
  EXPECT_EQ(libkvit_get_param_int(handle_, 2005), 10);
  EXPECT_EQ(libkvit_get_param_int(handle_, 2105), 0);
  const auto transcripts = server_->transcripts();
  ASSERT_EQ(transcripts.size(), 1u) << "the code went to the marking server";

  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);
  EXPECT_EQ(device().marking.accepted_codes(), std::vector<std::string>{code_text});
  EXPECT_NE(code(libkvit_accept_marking_code(handle_)), 0) << "a check is decided once";

  // A short code (01 GTIN 21 serial, no check code) whose check passed in full.
  ASSERT_NO_FATAL_FAILURE(sell_and_read_back(code_text, LIBKVIT_MCT12_SHORT, 15));
  EXPECT_TRUE(device().marking.accepted.empty()) << "the sold code is used up";
}

// A till that sells a code the FN did not accept hears so from the register: declined, its
// check cancelled, or never checked, each is refused with the FN's own error, the receipt takes
// nothing of it, and the receipt after it sells an accepted code.
TEST_F(marking, a_code_declined_cancelled_or_never_checked_is_refused_and_the_next_receipt_goes_through) {
  const std::string declined = "010460406000601721DECLINEDCODE1";
  const std::string cancelled = "010460406000602421CANCELLEDCOD2";
  const std::string accepted =
      "010460406000603121ACCEPTEDCODE3\x1d"
      "93AbCd";
  ASSERT_NO_FATAL_FAILURE(check_offline(declined));
  ASSERT_EQ(code(libkvit_decline_marking_code(handle_)), 0) << why();
  ASSERT_NO_FATAL_FAILURE(check_offline(cancelled));
  ASSERT_EQ(code(libkvit_cancel_marking_code_validation(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  const std::uint32_t documents = device().fn.last_number();
  for (const std::string& c : {declined, cancelled, std::string("010460406000604821NEVERCHECKED4")}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(sell_marked(c), LIBKVIT_ERROR_MARK_NOT_CHECKED);
    EXPECT_EQ(why(), "420 КМ не проверен в ФН");
  }
  const auto state = device();
  EXPECT_TRUE(state.receipt.open);
  EXPECT_TRUE(state.receipt.positions.empty()) << "no refused position in the receipt";
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last_number(), documents) << "the FN signed nothing";

  ASSERT_NO_FATAL_FAILURE(check_offline(accepted));
  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  // A code with a check code of 4 characters, checked offline: the FN keeps its check's result,
  // not the 15 the till gives.
  ASSERT_NO_FATAL_FAILURE(sell_and_read_back(accepted, LIBKVIT_MCT12_4_NO_CHECK, 0));
}

// A check whose server is not there ends as a time-out with the FN's own result, which the code
// keeps when it is accepted and sold; the register keeps the failed exchange's error.
TEST_F(marking, a_check_whose_server_cannot_be_reached_ends_as_a_time_out) {
  name_server(5, ts::fake_servers::unused_port());
  ASSERT_EQ(begin_check(code_text), 0) << why();
  ASSERT_GT(poll_until_ready(), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR),
            LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION), "Истёк таймаут проверки КМ");
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 3)
      << "checked by the FN, the server not reached";
  EXPECT_EQ(get_str(LIBKVIT_PARAM_TLV_LIST), "2004;2106;2109") << "no answer of the server to tell";
  EXPECT_TRUE(server_->transcripts().empty());

  // The register keeps the failed exchange's error (its read 91 49).
  EXPECT_EQ(device().exchange.marking_errors.network, 2);

  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 3);
  ASSERT_NO_FATAL_FAILURE(sell_and_read_back(code_text, LIBKVIT_MCT12_SHORT, 3));
}

// Each check is settled by the exchange of its own code: the first code's server closes without
// answering, and the second code's check waits for its own answer, not the first one's; the
// first code is not sent again.
TEST_F(marking, each_check_is_settled_by_the_exchange_of_its_own_code) {
  const std::string first = "010460406000601721FIRSTCODE0001";
  const std::string second = "010460406000602421SECONDCODE002";
  ts::fake_servers::server_options o;
  o.fault = ts::fake_servers::server_fault::close_without_answer;
  o.fault_connection = 1;
  ASSERT_NO_FATAL_FAILURE(use_server(o));
  ASSERT_EQ(begin_check(first), 0) << why();
  ASSERT_GT(poll_until_ready(), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR),
            LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 3);
  ASSERT_EQ(code(libkvit_decline_marking_code(handle_)), 0) << why();

  ASSERT_EQ(begin_check(second), 0) << why();
  ASSERT_GT(poll_until_ready(), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR), 0);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);
  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);

  const auto transcripts = server_->transcripts();
  ASSERT_EQ(transcripts.size(), 2u) << "one exchange per code";
  EXPECT_TRUE(carries(transcripts[0], first));
  EXPECT_TRUE(carries(transcripts[1], second)) << "the second check's answer came from its own code";
  EXPECT_FALSE(carries(transcripts[1], first)) << "the failed code is not sent again";
  EXPECT_TRUE(device().exchange.outbox[5].empty());
}

// A notice server (channel 2) that closes without answering holds no check: once the notice's
// exchange failed, the check's own exchange goes and answers, and the notice goes again after
// its pause.
TEST_F(marking, a_failing_notice_server_stalls_no_check) {
  ts::fake_servers::server_options o;
  o.mode = ts::fake_servers::server_mode::oism;
  o.fault = ts::fake_servers::server_fault::close_without_answer;
  ts::fake_servers::fake_server notices(o);
  ASSERT_TRUE(notices.start());
  name_server(2, notices.port());
  ASSERT_TRUE(register_->with_exchange("1", [](ts::kkt_emulator::exchange_state& x, ts::kkt_emulator::fault_plan& f) {
    ASSERT_TRUE(ts::kkt_emulator::queue_container(x, 2, {0x4E, 0x4F}));
    ts::kkt_emulator::begin_exchange(x, f);
  }));
  const auto ended = [](std::size_t n) {
    return
        [n](const std::vector<ts::fake_servers::connection_transcript>& t) { return t.size() >= n && !t[n - 1].open; };
  };
  ASSERT_TRUE(notices.wait_for(ended(1), 10s)) << "the notice's first exchange";
  ASSERT_EQ(begin_check(code_text), 0) << why();
  ASSERT_GT(poll_until_ready(), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR), 0);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT), 15);
  EXPECT_EQ(server_->transcripts().size(), 1u);
  ASSERT_EQ(code(libkvit_accept_marking_code(handle_)), 0) << why();
  EXPECT_TRUE(notices.wait_for(ended(2), 15s)) << "the notice is tried again after its pause";
  EXPECT_EQ(device().exchange.outbox[2].size(), 1u) << "it waits for a server that answers";
  notices.stop();
  EXPECT_EQ(notices.take_header_faults(), std::vector<std::string>{});
}

TEST_F(marking, a_check_that_stays_offline_is_ready_at_once_and_a_cleared_one_is_gone) {
  set_bool(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, true);
  ASSERT_EQ(begin_check(code_text), 0) << why();
  ASSERT_EQ(code(libkvit_get_marking_code_validation_status(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY), 1);
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_IS_REQUEST_SENT), 0);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_TLV_LIST), "2004");
  EXPECT_TRUE(server_->transcripts().empty());

  ASSERT_EQ(code(libkvit_decline_marking_code(handle_)), 0) << why();
  EXPECT_TRUE(device().marking.accepted.empty());
  ASSERT_EQ(code(libkvit_clear_marking_code_validation_result(handle_)), 0) << why();
  EXPECT_EQ(code(libkvit_get_marking_code_validation_status(handle_)), LIBKVIT_ERROR_INVALID_STATE)
      << "no check after clearing";
  EXPECT_EQ(code(libkvit_check_marking_code_validations_ready(handle_)), 0);
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY), 1);
}

TEST_F(marking, a_weighed_item_carries_its_quantity_and_bad_requests_send_nothing) {
  set_double(LIBKVIT_PARAM_QUANTITY, 1);
  set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
  set_str(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/4");
  set_bool(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, true);
  ASSERT_EQ(begin_check(code_text, LIBKVIT_MES_DRY_FOR_SALE), 0) << why();
  EXPECT_EQ(device().marking.quantity, (ts::kkt_emulator::bytes{0x03, 0xE8, 0x03}));
  const auto fraction = ts::kkt_emulator::parse_tlvs(device().marking.fraction);
  ASSERT_TRUE(fraction.has_value());
  ASSERT_EQ(fraction->size(), 3u);
  EXPECT_EQ((*fraction)[1].number(), 100u);
  EXPECT_EQ((*fraction)[2].number(), 400u);

  const std::size_t sent = register_commands().size();
  struct row {
    const char* name;
    void (*prepare)(marking&);
    std::string code;
    int status;
    int expected;
  };
  const row rows[] = {
      {"code_of_256_bytes", [](marking&) {}, std::string(256, 'A'), LIBKVIT_MES_PIECE_SOLD,
       LIBKVIT_ERROR_INVALID_PARAM},
      {"weighed_without_quantity", [](marking& f) { f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11); }, code_text,
       LIBKVIT_MES_DRY_FOR_SALE, LIBKVIT_ERROR_INVALID_QUANTITY},
      {"weighed_without_unit", [](marking& f) { f.set_double(LIBKVIT_PARAM_QUANTITY, 0.5); }, code_text,
       LIBKVIT_MES_DRY_FOR_SALE, LIBKVIT_ERROR_NO_REQUIRED_PARAM},
      {"fraction_not_below_one",
       [](marking& f) {
         f.set_double(LIBKVIT_PARAM_QUANTITY, 1);
         f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
         f.set_str(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "4/4");
       },
       code_text, LIBKVIT_MES_DRY_RETURN, LIBKVIT_ERROR_INVALID_QUANTITY},
      {"fraction_without_slash",
       [](marking& f) {
         f.set_double(LIBKVIT_PARAM_QUANTITY, 1);
         f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, LIBKVIT_IU_PIECE);
         f.set_str(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "3");
       },
       code_text, LIBKVIT_MES_DRY_RETURN, LIBKVIT_ERROR_INVALID_QUANTITY},
      {"negative_quantity",
       [](marking& f) {
         f.set_double(LIBKVIT_PARAM_QUANTITY, -0.5);
         f.set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11);
       },
       code_text, LIBKVIT_MES_DRY_FOR_SALE, LIBKVIT_ERROR_INVALID_QUANTITY},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    c.prepare(*this);
    EXPECT_EQ(begin_check(c.code, c.status), c.expected);
  }
  set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, 1);
  EXPECT_EQ(code(libkvit_begin_marking_code_validation(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  EXPECT_EQ(register_commands().size(), sent);
}

// The ping reaches the server the register names and tells the time it took; with no server
// there, it tells the connection error; the key update goes on as before.
TEST_F(marking, the_marking_server_is_pinged_and_its_status_read) {
  // Polls the status until the ping is settled (ready, or an error); false when it never is.
  const auto settled = [this] {
    for (int polls = 0; polls < 250; ++polls) {
      if (code(libkvit_get_marking_server_status(handle_)) != 0) return false;
      if (libkvit_get_param_bool(handle_, LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY) != 0 ||
          libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE) != 0)
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  EXPECT_EQ(code(libkvit_ping_marking_server(handle_)), 0) << why();
  ASSERT_TRUE(settled());
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY), 1);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE), 0);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION), "Ошибок нет");
  EXPECT_LT(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME), 5000);
  EXPECT_TRUE(server_->wait_for([](const auto& t) { return !t.empty(); }, 5s)) << "the server was reached";

  name_server(5, ts::fake_servers::unused_port());
  EXPECT_EQ(code(libkvit_ping_marking_server(handle_)), 0) << why();
  ASSERT_TRUE(settled());
  EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY), 0);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE),
            LIBKVIT_ERROR_NO_CONNECTION_WITH_SERVER);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION), "Ошибка соединения с сервером");
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME), 0);
  EXPECT_EQ(code(libkvit_update_fnm_keys(handle_)), 0) << why();
}

TEST_F(marking, the_utility_calls_answer_from_the_drivers_tables) {
  set_str(1008, "a@b.ru");
  set_int(1212, 1);
  set_double(1023, 2.5);
  ASSERT_EQ(code(libkvit_util_form_tlv(handle_)), 0) << why();
  EXPECT_EQ(get_bytes(LIBKVIT_PARAM_TAG_VALUE),
            (std::vector<std::uint8_t>{0xF0, 0x03, 0x06, 0x00, 'a',  '@',  'b',  '.',  'r',  'u', 0xFF,
                                       0x03, 0x02, 0x00, 0x01, 0x19, 0xBC, 0x04, 0x01, 0x00, 0x01}));
  // A double stands for the whole number of a tag of whole numbers, or is refused.
  set_double(1205, 2147483648.0);
  ASSERT_EQ(code(libkvit_util_form_tlv(handle_)), 0) << why();
  EXPECT_EQ(get_bytes(LIBKVIT_PARAM_TAG_VALUE),
            (std::vector<std::uint8_t>{0xB5, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x80}));
  set_double(1271, -1.0);
  EXPECT_EQ(code(libkvit_util_form_tlv(handle_)), LIBKVIT_ERROR_INVALID_PARAM);

  set_int(LIBKVIT_PARAM_TAG_NUMBER, 1162);
  ASSERT_EQ(code(libkvit_util_tag_info(handle_)), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_TAG_NAME), "Код товара");
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_TAG_TYPE), 2);
  EXPECT_EQ(code(libkvit_util_tag_info(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);

  set_str(LIBKVIT_PARAM_MAPPING_KEY, "Bits");
  ASSERT_EQ(code(libkvit_util_mapping(handle_)), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MAPPING_VALUE),
            R"j([{"description":"7 бит","key":"7"},{"description":"8 бит","key":"8"}])j");
  set_str(LIBKVIT_PARAM_MAPPING_KEY, "Parity");
  ASSERT_EQ(code(libkvit_util_mapping(handle_)), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_MAPPING_VALUE),
            R"j([{"description":"Нет","key":"0"},{"description":"Четность","key":"1"},)j"
            R"j({"description":"Нечетность","key":"2"},{"description":"Установлен","key":"3"},)j"
            R"j({"description":"Сброшен","key":"4"}])j");
  EXPECT_EQ(code(libkvit_util_mapping(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
}

}  // namespace
