// An electronic receipt through a JSON task: one that names no buyer's e-mail or phone (tag
// 1008) would reach nobody and is refused before anything is sent; one that does is fiscalised
// with it and puts nothing on paper, neither its text and barcode items nor a payment's texts.
#include <string>

#include "register_session.h"
#include "support/fn_requisites.h"

namespace {

using ts::test::tag_text;
namespace doc = ts::kkt_emulator::fn_document_type;

class electronic_receipt : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start();
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  }
  // A sale of bread with a text, a barcode and a paid text, sent electronically with `rest`.
  static std::string sale(const std::string& rest) {
    return R"({"type":"sell","electronically":true)" + rest +
           R"(,"items":[{"type":"text","text":"Спасибо за покупку"},)"
           R"({"type":"position","name":"Хлеб","price":45.5,"quantity":1,"amount":45.5,"tax":{"type":"vat20"}},)"
           R"({"type":"barcode","barcode":"4601234567893","barcodeType":"EAN13"}],)"
           R"("payments":[{"type":"cash","sum":50,"printItems":[{"type":"text","text":"Сдача 4.50"}]}]})";
  }
  std::string answer_description() const {
    wchar_t text[512] = {};
    libkvit_error_description(handle_, text, 512);
    return ts::test::narrow(text);
  }
};

TEST_F(electronic_receipt, without_the_buyers_contact_is_refused_before_anything_is_sent) {
  const char* const without[] = {"", R"(,"clientInfo":{"name":"Петров"})", R"(,"clientInfo":{"emailOrPhone":""})"};
  for (const char* rest : without) {
    SCOPED_TRACE(rest);
    wait_until_quiet();
    const std::size_t sent = register_commands().size();
    const std::uint32_t before = device().fn.last_number();
    EXPECT_EQ(process_json(sale(rest)), LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(answer_description(), "Поле \"clientInfo.emailOrPhone\" отсутствует");
    EXPECT_EQ(register_commands().size(), sent) << "nothing is sent";
    EXPECT_EQ(device().fn.last_number(), before);
  }
}

TEST_F(electronic_receipt, with_the_buyers_contact_is_fiscalised_and_prints_nothing) {
  const std::size_t printed = device().tape.lines().size();
  const std::uint32_t before = device().fn.last_number();
  ASSERT_EQ(process_json(sale(R"(,"clientInfo":{"emailOrPhone":"buyer@example.com"})")), 0) << why();
  const auto state = device();
  ASSERT_EQ(state.fn.last_number(), before + 1);
  EXPECT_EQ(state.fn.last()->type, doc::receipt);
  EXPECT_EQ(tag_text(*state.fn.last(), 1008), "buyer@example.com");
  EXPECT_EQ(state.tape.lines().size(), printed) << "no line went on paper";
  for (std::size_t i = printed; i < state.tape.lines().size(); ++i) ADD_FAILURE() << state.tape.lines()[i];

  // On paper the same sale prints its lines.
  std::string paper = sale("");
  paper.replace(paper.find(R"("electronically":true)"), 21, R"("electronically":false)");
  ASSERT_EQ(process_json(paper), 0) << why();
  const std::string tape = ts::kkt_emulator::paper_tape::joined(device().tape.lines());
  for (const char* line : {"Спасибо за покупку", "[EAN13:4601234567893]", "Сдача 4.50"})
    EXPECT_NE(tape.find(line), std::string::npos) << line << " in " << tape;
}

}  // namespace
