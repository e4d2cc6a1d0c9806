// A JSON task whose document's closing loses its answer (the link dropped right after the
// register carried the closing out, or right before): the task asks the register again and
// answers what it did, and the till that repeats a task it was told failed gets the document
// the FN holds, never a second one. What the register did is read from its FN and counters.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ostream>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
namespace doc = ts::kkt_emulator::fn_document_type;

const char* const cheese_sale =
    R"({"type":"sell","items":[{"type":"position","name":"Сыр","price":38.5,"quantity":2,"amount":77,)"
    R"("tax":{"type":"vat10"}}],"payments":[{"type":"cash","sum":77}]})";

// The text of the error of a task whose document may have been fiscalised.
const char* const fiscalised_maybe = "документ мог быть фискализирован";

struct task_answer {
  int code = 0;
  std::string description;
  QJsonObject result;
};

class lost_closing : public ts::test::register_session {
 protected:
  // The link drops once at the register command with these leading bytes, after the register
  // carried it out or before.
  void drop_at(std::vector<std::uint8_t> command, bool carried_out) {
    fault_rule rule;
    rule.kind = carried_out ? fault::command_drop_after : fault::command_drop_before;
    rule.command = std::move(command);
    register_->faults().add(rule);
  }
  // Every new connection's occupation drops the link: the register is out of reach.
  void out_of_reach() {
    fault_rule rule;
    rule.kind = fault::drop_connection;
    rule.service_kind = "occupy";
    rule.count = -1;
    register_->faults().add(rule);
  }
  task_answer run(const std::string& task) {
    task_answer a;
    a.code = process_json(task);
    a.description = why();
    a.result = QJsonDocument::fromJson(QByteArray::fromStdString(get_str(LIBKVIT_PARAM_JSON_DATA))).object();
    return a;
  }
  // The till comes back as it does after a failed task: it closes and opens the handle.
  void reopen() {
    register_->faults().clear();
    libkvit_close(handle_);
    ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  }
  std::size_t receipts() const { return device().fn.of_type(doc::receipt).size(); }
};

// What the answer tells of the FN's document: its number, fiscal sign and date as the FN keeps
// them, and the warning that its closing's answer was lost.
void expect_fiscal_data(const task_answer& a, const ts::kkt_emulator::fn_document& document) {
  const QJsonObject params = a.result.value("fiscalParams").toObject();
  EXPECT_EQ(params.value("fiscalDocumentNumber").toInt(), static_cast<int>(document.number));
  EXPECT_EQ(params.value("fiscalDocumentSign").toString().toStdString(), std::to_string(document.fiscal_sign));
  EXPECT_FALSE(params.value("fiscalDocumentDateTime").toString().isEmpty());
  EXPECT_TRUE(a.result.value("warnings").toObject().value("recovered").toBool())
      << QJsonDocument(a.result).toJson().toStdString();
}

struct closing_task {
  const char* name;
  const char* task;
  std::vector<std::uint8_t> closing;  // the leading bytes of the closing command
  std::uint8_t document;              // the FN document it makes; 0: a cash move
  bool shift_open;                    // the shift is opened first
};

// A case is named by its name in the test log.
void PrintTo(const closing_task& c, std::ostream* os) { *os << c.name; }

const closing_task closing_tasks[] = {
    {"sell", cheese_sale, {0x4A, 0x00}, doc::receipt, true},
    {"sellCorrection",
     R"({"type":"sellCorrection","correctionType":"self","items":[{"type":"position","name":"Сыр","price":38.5,)"
     R"("quantity":2,"amount":77,"tax":{"type":"vat10"}}],"payments":[{"type":"cash","sum":77}]})",
     {0x4A, 0x00},
     doc::correction_receipt,
     true},
    {"openShift", R"({"type":"openShift","operator":{"name":"Иванова"}})", {0x9A}, doc::shift_open, false},
    {"closeShift", R"({"type":"closeShift"})", {0x5A}, doc::shift_close, true},
    {"cashIn", R"({"type":"cashIn","cashSum":150.5})", {0x49}, 0, true},
};

class lost_closing_of : public lost_closing, public ::testing::WithParamInterface<closing_task> {};

INSTANTIATE_TEST_SUITE_P(tasks, lost_closing_of, ::testing::ValuesIn(closing_tasks),
                         [](const auto& info) { return std::string(info.param.name); });

// The register carried the closing out and the link dropped before its answer: the task answers
// the document the register made, once, with its data.
TEST_P(lost_closing_of, a_closing_carried_out_before_the_link_dropped_is_answered_as_made) {
  const closing_task& c = GetParam();
  start();
  if (c.shift_open) {
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  }
  const auto before = device();
  drop_at(c.closing, true);
  const task_answer a = run(c.task);
  ASSERT_EQ(a.code, 0) << a.description;
  const auto after = device();
  if (c.document == 0) {
    EXPECT_EQ(after.counters.cash, before.counters.cash + 15050) << "150.50 put in once";
    EXPECT_EQ(after.counters.cash_in_count, before.counters.cash_in_count + 1);
    EXPECT_EQ(a.result.value("counters").toObject().value("cashSum").toDouble(), after.counters.cash / 100.0);
    EXPECT_TRUE(a.result.value("warnings").toObject().value("recovered").toBool());
  } else {
    ASSERT_EQ(after.fn.of_type(c.document).size(), before.fn.of_type(c.document).size() + 1) << "made once";
    expect_fiscal_data(a, *after.fn.of_type(c.document).back());
  }
  EXPECT_EQ(libkvit_is_opened(handle_), 1) << "the task came back on a new connection";
}

// The till's course of the issue: told that the sale failed, it reopens and sends the same
// task. With the register out of reach for the whole wait the first answer says the receipt may
// have been fiscalised; the repeat gets the receipt the FN holds and sells nothing again. A link
// that dropped before the closing leaves no receipt: the repeat sells once.
TEST_F(lost_closing, a_sale_repeated_after_its_state_was_unknown_is_in_the_fn_once) {
  for (const bool carried_out : {true, false}) {
    SCOPED_TRACE(carried_out ? "dropped after the closing" : "dropped before the closing");
    start();
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    drop_at({0x4A, 0x00}, carried_out);
    out_of_reach();
    const task_answer first = run(cheese_sale);
    EXPECT_EQ(first.code, LIBKVIT_ERROR_CONNECTION_LOST);
    EXPECT_NE(first.description.find(fiscalised_maybe), std::string::npos) << first.description;
    EXPECT_EQ(receipts(), carried_out ? 1u : 0u);

    reopen();
    const task_answer repeat = run(cheese_sale);
    ASSERT_EQ(repeat.code, 0) << repeat.description;
    ASSERT_EQ(receipts(), 1u) << "one sale of 77.00, in the FN once";
    const auto state = device();
    const auto& receipt = *state.fn.of_type(doc::receipt).back();
    EXPECT_EQ(receipt.tag(1031)->number(), 7700u);
    if (carried_out) {
      expect_fiscal_data(repeat, receipt);
    } else {
      EXPECT_EQ(repeat.result.value("fiscalParams").toObject().value("fiscalDocumentNumber").toInt(),
                static_cast<int>(receipt.number));
      EXPECT_FALSE(repeat.result.value("warnings").toObject().contains("recovered")) << "an ordinary sale";
    }
    EXPECT_FALSE(device().receipt.open);
    close_handle();
  }
}

// The link dropped before the register carried the closing out: the receipt it still holds is
// cancelled and the task answers the lost link; the till's repeat sells once.
TEST_F(lost_closing, a_sale_whose_closing_was_not_carried_out_is_cancelled_and_sold_once_when_repeated) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  drop_at({0x4A, 0x00}, false);
  const task_answer first = run(cheese_sale);
  EXPECT_EQ(first.code, LIBKVIT_ERROR_CONNECTION_LOST) << first.description;
  EXPECT_EQ(first.description.find(fiscalised_maybe), std::string::npos) << "the register said it made nothing";
  EXPECT_FALSE(device().receipt.open) << "the receipt was cancelled";
  EXPECT_EQ(receipts(), 0u);

  const task_answer repeat = run(cheese_sale);
  ASSERT_EQ(repeat.code, 0) << repeat.description;
  EXPECT_EQ(receipts(), 1u);
}

}  // namespace
