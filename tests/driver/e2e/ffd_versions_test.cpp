// Each FFD version's receipts as its FN signs them, through C and JSON on registers registered
// for FFD 1.05, 1.1 and 1.2: what a version has no place for is refused on every path, before
// anything of it reaches the FN, and what a position requires is never left out. Each case
// reads the FN's documents back.
#include <functional>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/fn_requisites.h"

namespace {

using ts::kkt_emulator::ffd_1_05;
using ts::kkt_emulator::ffd_1_1;
using ts::kkt_emulator::ffd_1_2;

std::string version_name(std::uint8_t ffd) { return ffd == ffd_1_05 ? "1.05" : ffd == ffd_1_1 ? "1.1" : "1.2"; }

class ffd_versions : public ts::test::register_session {
 protected:
  // A fresh register whose FN was last registered for the version (its tag 1209).
  void start_under(std::uint8_t ffd) {
    close_handle();
    if (register_) register_->stop();
    start();
    ASSERT_TRUE(register_->change_device("1", [ffd](ts::kkt_emulator::register_model& m) {
      ts::kkt_emulator::fn_registration r;
      r.number = static_cast<std::uint8_t>(m.registrations.list.size() + 1);
      r.tags = {ts::kkt_emulator::number_tlv(1209, ffd)};
      m.registrations.list.push_back(r);
    }));
  }

  struct answer {
    int error;
    std::string description;
  };
  answer answer_of(int result) const {
    wchar_t text[1024] = {};
    libkvit_error_description(handle_, text, 1024);
    return {code(result), ts::test::narrow(text)};
  }
  answer json(const std::string& task) {
    set_str(LIBKVIT_PARAM_JSON_DATA, task);
    ::testing::internal::CaptureStdout();
    const int result = libkvit_process_json(handle_);
    ::testing::internal::GetCapturedStdout();
    return answer_of(result);
  }

  std::uint32_t documents() const { return device().fn.last_number(); }
  // The FN's last document, which must have been signed after the `before`th.
  ts::kkt_emulator::fn_document signed_after(std::uint32_t before) const {
    const ts::kkt_emulator::device_state d = device();
    if (d.fn.last_number() == before || d.fn.last() == nullptr) {
      ADD_FAILURE() << "no document signed";
      return {};
    }
    return *d.fn.last();
  }
  // The requisites of the only position of the document signed after the `before`th.
  std::vector<std::string> signed_position(std::uint32_t before) const {
    const auto positions = ts::test::position_requisites(signed_after(before));
    if (positions.size() != 1) {
      ADD_FAILURE() << positions.size() << " positions";
      return {};
    }
    return positions.front();
  }

  // A sale through C of one position of 100.00 paid in cash, the position's own parameters
  // set by `setup` and the opening's tags by `opening`; the first failure's answer.
  answer c_sale(
      const std::function<void()>& setup, const std::function<void()>& opening = [] {}) {
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
    opening();
    if (const int e = libkvit_open_receipt(handle_)) return answer_of(e);
    set_str(LIBKVIT_PARAM_COMMODITY_NAME, "Молоко");
    set_double(LIBKVIT_PARAM_PRICE, 100);
    set_double(LIBKVIT_PARAM_QUANTITY, 1);
    set_int(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    setup();
    if (const int e = libkvit_registration(handle_)) return answer_of(e);
    set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
    set_double(LIBKVIT_PARAM_PAYMENT_SUM, 100);
    if (const int e = libkvit_payment(handle_)) return answer_of(e);
    return answer_of(libkvit_close_receipt(handle_));
  }
  void cancel() { libkvit_cancel_receipt(handle_); }
};

std::string json_sale(const std::string& position, const std::string& rest = "") {
  return R"({"type":"sell","items":[{"type":"position","name":"Сыр","price":100,"quantity":1,"amount":100,)"
         R"("tax":{"type":"vat20"})" +
         position + "}]" + rest + R"(,"payments":[{"type":"cash","sum":100}]})";
}

const std::vector<std::uint8_t> ffd_versions_below_1_2 = {ffd_1_05, ffd_1_1};

// FFD 1.05 corrects an income or an expense only: a return correction answers 48 through C and
// JSON alike, nothing opened or signed; under FFD 1.1 it is signed with its sign of settlement.
TEST_F(ffd_versions, a_return_correction_under_1_05_answers_48_on_every_path) {
  start_under(ffd_1_05);
  for (const int type : {LIBKVIT_RT_SELL_RETURN_CORRECTION, LIBKVIT_RT_BUY_RETURN_CORRECTION}) {
    SCOPED_TRACE(type);
    const std::uint32_t before = documents();
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, type);
    set_int(1173, 0);
    const answer refused = answer_of(libkvit_open_receipt(handle_));
    EXPECT_EQ(refused.error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
    EXPECT_EQ(refused.description, "Неверный тип чека");
    EXPECT_FALSE(device().receipt.open);
    EXPECT_EQ(documents(), before);
  }
  for (const char* type : {"sellReturnCorrection", "buyReturnCorrection"}) {
    const answer a = json(std::string(R"({"type":")") + type +
                          R"(","correctionType":"self","payments":[{"type":"cash","sum":100}]})");
    EXPECT_EQ(a.error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE) << type;
    EXPECT_EQ(a.description, "Неверный тип чека") << type;
  }

  start_under(ffd_1_1);
  const std::uint32_t before = documents();
  set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_BUY_RETURN_CORRECTION);
  set_int(1173, 1);
  ASSERT_EQ(code(libkvit_open_receipt(handle_)), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 10, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_ELECTRONICALLY, 10), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const ts::kkt_emulator::fn_document d = signed_after(before);
  ASSERT_NE(d.tag(1054), nullptr);
  EXPECT_EQ(d.tag(1054)->number(), 4u);
}

// Below FFD 1.2 a position goes without 2108 and 1163, its unit is the text 1197, and none is
// signed without its payment method and subject: the register gives full payment (4) and goods
// (1), which a till should send itself. Under FFD 1.2 the unit and the product code go.
TEST_F(ffd_versions, a_position_holds_only_what_its_version_has_and_never_lacks_1214_or_1212) {
  for (const std::uint8_t ffd : {ffd_1_05, ffd_1_1, ffd_1_2}) {
    SCOPED_TRACE(version_name(ffd));
    start_under(ffd);
    const bool v12 = ffd == ffd_1_2;
    std::uint32_t before = documents();
    const answer c = c_sale([] {});
    ASSERT_EQ(c.error, 0) << c.description;
    std::vector<std::string> expected = {"1023=3:1000", "1030=Молоко", "1043=10000", "1079=10000",
                                         "1199=1",      "1200=1667",   "1212=1",     "1214=4"};
    if (v12) {
      expected.insert(expected.begin() + 4, "1163{}");
      expected.push_back("2108=0");
    }
    EXPECT_EQ(signed_position(before), expected);

    before = documents();
    const answer j = json(json_sale(v12 ? R"(,"measurementUnit":"kilogram")" : R"(,"measurementUnit":"kilogram")"));
    ASSERT_EQ(j.error, 0) << j.description;
    expected = {"1023=3:1000", "1030=Сыр", "1043=10000", "1079=10000", "1199=1", "1200=1667", "1212=1", "1214=4"};
    if (v12) {
      expected.insert(expected.begin() + 4, "1163{}");
      expected.push_back("2108=11");
    } else {
      expected.insert(expected.begin() + 4, "1197=kilogram");
    }
    EXPECT_EQ(signed_position(before), expected);

    // The caller's own method and subject go as given.
    before = documents();
    const answer own = json(json_sale(R"(,"paymentMethod":"advance","paymentObject":"service")"));
    ASSERT_EQ(own.error, 0) << own.description;
    const std::vector<std::string> position = signed_position(before);
    EXPECT_NE(std::find(position.begin(), position.end(), "1214=3"), position.end());
    EXPECT_NE(std::find(position.begin(), position.end(), "1212=4"), position.end());
  }
}

// A register that refuses the read of its FFD versions still opens the receipt, which goes as it
// went before the version was read: every tag written.
TEST_F(ffd_versions, a_register_that_does_not_tell_its_version_opens_the_receipt_as_before) {
  start_under(ffd_1_2);
  ts::kkt_emulator::fault_rule refusal;
  refusal.kind = ts::kkt_emulator::fault::command_refuse;
  refusal.command = {0x91, 0x36};
  refusal.param = 0x6C;
  refusal.count = 1;
  register_->faults().add(refusal);
  const std::uint32_t before = documents();
  const answer sold = c_sale([] {});
  ASSERT_EQ(sold.error, 0) << sold.description;
  const std::vector<std::string> position = signed_position(before);
  EXPECT_NE(std::find(position.begin(), position.end(), "2108=0"), position.end());
}

// What FFD 1.05 and 1.1 have no place for, refused through C before the receipt opens or the
// position goes, naming the tag or parameter and the version; through JSON with the field's
// path. Nothing is signed, and the next sale goes through.
TEST_F(ffd_versions, below_1_2_its_tags_are_refused_with_the_version_on_every_path) {
  for (const std::uint8_t ffd : ffd_versions_below_1_2) {
    const std::string v = version_name(ffd);
    SCOPED_TRACE(v);
    start_under(ffd);
    std::uint32_t before = documents();
    for (const int tag : {1256, 1270}) {
      const answer a = c_sale([] {}, [&] { set_bytes(tag, {0xE3, 0x04, 0x02, 0x00, 0x49, 0x31}); });
      EXPECT_EQ(a.error, LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE) << tag;
      EXPECT_EQ(a.description, "Ошибка программирования реквизита: тег " + std::to_string(tag) +
                                   " не записывается в ФФД " + v + " (реквизит ФФД 1.2) командой open_receipt");
      EXPECT_FALSE(device().receipt.open) << tag;
      EXPECT_EQ(documents(), before) << "no shift opened for it";
    }
    struct position_case {
      std::function<void()> setup;
      int error;
      std::string description;
    };
    const position_case positions[] = {
        {[this] {
           set_bytes(1291, {0x1C, 0x05, 0x03, 0x00, 0x31, 0x2F, 0x32});
         },
         LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE,
         "Ошибка программирования реквизита: тег 1291 не записывается в ФФД " + v +
             " (реквизит ФФД 1.2) командой registration"},
        {[this] { set_int(2108, 11); }, LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE,
         "Ошибка программирования реквизита: тег 2108 не записывается в ФФД " + v +
             " (реквизит ФФД 1.2) командой registration"},
        {[this] { set_str(1302, "4600000000000"); }, LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE,
         "Ошибка программирования реквизита: тег 1302 не записывается в ФФД " + v +
             " (реквизит ФФД 1.2) командой registration"},
        {[this] { set_str(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, "1/2"); },
         LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD,
         "Операция не разрешена в данной версии ФФД: дробного количества 1291 нет в ФФД " + v +
             ", только в ФФД 1.2 (LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY)"},
        {[this] { set_int(LIBKVIT_PARAM_MEASUREMENT_UNIT, 11); }, LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD,
         "Операция не разрешена в данной версии ФФД: меры количества 2108 нет в ФФД " + v +
             ", только в ФФД 1.2 (LIBKVIT_PARAM_MEASUREMENT_UNIT)"},
        {[this] {
           set_str(LIBKVIT_PARAM_MARKING_CODE,
                   "010460406000600021N4N57RTCBUZTQ\x1d"
                   "2403004002910161218");
           set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, 1);
           set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
           set_int(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 15);
         },
         LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD,
         "Операция не разрешена в данной версии ФФД: проверенного ФН кода маркировки нет в ФФД " + v +
             ", только в ФФД 1.2 (LIBKVIT_PARAM_MARKING_CODE_STATUS)"},
    };
    for (const position_case& p : positions) {
      const answer a = c_sale(p.setup);
      EXPECT_EQ(a.error, p.error) << p.description;
      EXPECT_EQ(a.description, p.description);
      EXPECT_TRUE(device().receipt.positions.empty()) << p.description;
      cancel();
    }
    before = documents();
    // The FN has no marking check.
    set_str(LIBKVIT_PARAM_MARKING_CODE, "010460406000600021N4N57RTCBUZTQ");
    set_int(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
    set_int(LIBKVIT_PARAM_MARKING_CODE_STATUS, 1);
    set_int(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
    const answer check = answer_of(libkvit_begin_marking_code_validation(handle_));
    EXPECT_EQ(check.error, LIBKVIT_ERROR_INVALID_FFD_VERSION);
    EXPECT_EQ(check.description, "Неверная версия ФФД");

    // JSON names the field.
    struct json_case {
      std::string task;
      std::string path;
    };
    const std::string imc =
        R"(,"imcParams":{"imc":"MDEw","imcType":"auto","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0,)"
        R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,"imcStatusInfo":true,)"
        R"("imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false}})";
    const json_case tasks[] = {
        {json_sale(imc), "items[0].imcParams"},
        {json_sale(imc, R"(,"validateMarkingCodes":true)"), "items[0].imcParams"},
        {json_sale("", R"(,"clientInfo":{"name":"Петров","birthDate":"01.02.1990"})"), "clientInfo.birthDate"},
        {json_sale("", R"(,"clientInfo":{"citizenship":"643"})"), "clientInfo.citizenship"},
        {json_sale("", R"(,"clientInfo":{"identityDocumentCode":"21"})"), "clientInfo.identityDocumentCode"},
        {json_sale("", R"(,"clientInfo":{"identityDocumentData":"4500 123456"})"), "clientInfo.identityDocumentData"},
        {json_sale("", R"(,"clientInfo":{"address":"ул. Мира, 1"})"), "clientInfo.address"},
    };
    for (const json_case& t : tasks) {
      const answer a = json(t.task);
      EXPECT_EQ(a.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << t.task;
      EXPECT_EQ(a.description, "Некорректное значение поля \"" + t.path + "\" (реквизита нет в ФФД " + v + ")");
    }
    EXPECT_EQ(documents(), before);

    // What the version has goes: the buyer's name and INN as tags of their own.
    const answer buyer = json(json_sale("", R"(,"clientInfo":{"name":"Петров","vatin":"7700000002"})"));
    ASSERT_EQ(buyer.error, 0) << buyer.description;
    const ts::kkt_emulator::fn_document d = signed_after(before);
    EXPECT_EQ(ts::test::tag_text(d, 1227), "Петров");
    EXPECT_EQ(d.tag(1256), nullptr);
  }
}

// A correction's positions as its version needs them: under FFD 1.05 none, its payments are its
// total; from FFD 1.1 it is paid after its positions. A refusal says which.
TEST_F(ffd_versions, a_correction_takes_positions_as_its_version_needs_and_says_so) {
  start_under(ffd_1_05);
  set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL_CORRECTION);
  set_int(1173, 0);
  ASSERT_EQ(code(libkvit_open_receipt(handle_)), 0) << why();
  const answer position = answer_of(register_position("Хлеб", 10, 1) == 0 ? 0 : -1);
  EXPECT_EQ(position.error, LIBKVIT_ERROR_INVALID_MODE);
  EXPECT_EQ(position.description,
            "Не поддерживается в данном режиме: в чеке коррекции ФФД 1.05 нет позиций, только оплаты");
  std::uint32_t before = documents();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 10), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(ts::test::position_requisites(signed_after(before)).size(), 0u);

  for (const std::uint8_t ffd : {ffd_1_1, ffd_1_2}) {
    const std::string v = version_name(ffd);
    SCOPED_TRACE(v);
    start_under(ffd);
    set_int(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_BUY_CORRECTION);
    set_int(1173, 0);
    ASSERT_EQ(code(libkvit_open_receipt(handle_)), 0) << why();
    set_int(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
    set_double(LIBKVIT_PARAM_PAYMENT_SUM, 10);
    const answer paid = answer_of(libkvit_payment(handle_));
    EXPECT_EQ(paid.error, LIBKVIT_ERROR_INVALID_MODE);
    EXPECT_EQ(paid.description, "Не поддерживается в данном режиме: чек коррекции ФФД " + v +
                                    " оплачивается после позиций (без позиций - только в ФФД 1.05)");
    before = documents();
    ASSERT_EQ(register_position("Хлеб", 10, 1), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_ELECTRONICALLY, 10), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    EXPECT_EQ(ts::test::position_requisites(signed_after(before)).size(), 1u);
  }
}

}  // namespace
