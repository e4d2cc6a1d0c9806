// A JSON task whose document's closing loses its answer (the link dropped right after the
// register carried the closing out, or right before): the task asks the register again and
// answers what it did, and the till that repeats a task it was told failed gets the document
// the FN holds, never a second one. What the register did is read from its FN and counters.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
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
  // The link drops (or, on the pty, the answer is lost) at a read with these leading bytes once
  // the register carried out `after`: `count` times (-1: every time), from its `nth` match on.
  void cut_read(fault kind, std::vector<std::uint8_t> read, std::vector<std::uint8_t> after, int count = 1,
                int nth = 1) {
    fault_rule rule;
    rule.kind = kind;
    rule.command = std::move(read);
    rule.after = std::move(after);
    rule.count = count;
    rule.nth = nth;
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

const std::vector<std::uint8_t> fn_document_read = {0xA4, 0x40};

// The ask after a lost closing loses a read of its own (the FN's document it looks at): that
// read is no answer, the ask goes on, and the task answers the document the register made once.
TEST_F(lost_closing, a_read_of_the_ask_that_fails_is_asked_again_not_taken_for_not_made) {
  for (const closing_task& c : closing_tasks) {
    if (c.document == 0) continue;
    SCOPED_TRACE(c.name);
    start();
    if (c.shift_open) {
      ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    }
    const std::size_t before = device().fn.of_type(c.document).size();
    drop_at(c.closing, true);
    cut_read(fault::command_drop_before, fn_document_read, c.closing);
    const task_answer a = run(c.task);
    ASSERT_EQ(a.code, 0) << a.description;
    const auto after = device();
    ASSERT_EQ(after.fn.of_type(c.document).size(), before + 1) << "made once";
    expect_fiscal_data(a, *after.fn.of_type(c.document).back());
    close_handle();
  }
}

// Every read of the ask fails to the end of its wait: the document stays unknown ("may have been
// fiscalised"), and the till's repeat finds the document the FN holds instead of making another.
// Over TCP (the link dropped) and the pty (the answers lost).
TEST_F(lost_closing, a_document_whose_ask_never_reads_stays_unknown_and_its_repeat_is_answered_once) {
  using carrier = ts::kkt_emulator::options::carrier;
  struct run_case {
    const char* name;
    const closing_task& task;
    carrier on;
  };
  const run_case cases[] = {
      {"sell over TCP", closing_tasks[0], carrier::tcp},
      {"closeShift over TCP", closing_tasks[3], carrier::tcp},
      {"sell on the pty", closing_tasks[0], carrier::pty},
  };
  for (const run_case& rc : cases) {
    SCOPED_TRACE(rc.name);
    const closing_task& c = rc.task;
    ts::kkt_emulator::options opts;
    opts.transport = rc.on;
    start(false, opts);
    if (c.shift_open) {
      ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    }
    const std::size_t before = device().fn.of_type(c.document).size();
    const bool pty = rc.on == carrier::pty;
    if (pty) {
      fault_rule lost;
      lost.kind = fault::command_lost_after;
      lost.command = c.closing;
      register_->faults().add(lost);
    } else {
      drop_at(c.closing, true);
    }
    cut_read(pty ? fault::command_lost_before : fault::command_drop_before, fn_document_read, c.closing, -1);
    const task_answer first = run(c.task);
    EXPECT_EQ(first.code, LIBKVIT_ERROR_CONNECTION_LOST) << first.description;
    EXPECT_NE(first.description.find(fiscalised_maybe), std::string::npos) << first.description;
    EXPECT_EQ(device().fn.of_type(c.document).size(), before + 1);

    reopen();
    const task_answer repeat = run(c.task);
    ASSERT_EQ(repeat.code, 0) << repeat.description;
    const auto state = device();
    ASSERT_EQ(state.fn.of_type(c.document).size(), before + 1) << "the repeat made nothing again";
    expect_fiscal_data(repeat, *state.fn.of_type(c.document).back());
    close_handle();
  }
}

// A document made whose answer's reads lose the link (at the first of them, the FN's state,
// its document, its number): the task answers 0 with what it read and names in warnings.notRead
// what it could not; it does not say the paper failed, and the tape shows the document whole.
TEST_F(lost_closing, a_document_made_whose_reads_are_lost_answers_made_naming_what_was_not_read) {
  struct read_case {
    const char* name;
    std::vector<std::uint8_t> read;
  };
  const read_case reads[] = {
      {"status", {0x3F}},
      {"FN state", {0xA4, 0x30}},
      {"FN document", fn_document_read},
      {"FN number", {0xA4, 0x33}},
  };
  for (const closing_task& c : closing_tasks) {
    if (c.document == 0) continue;
    for (const read_case& r : reads) {
      SCOPED_TRACE(std::string(c.name) + " cut at the " + r.name);
      start();
      if (c.shift_open) {
        ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
      }
      const auto before = device();
      cut_read(fault::command_drop_before, r.read, c.closing);
      const task_answer a = run(c.task);
      ASSERT_EQ(a.code, 0) << a.description;
      const auto after = device();
      ASSERT_EQ(after.fn.of_type(c.document).size(), before.fn.of_type(c.document).size() + 1);
      const QJsonObject warnings = a.result.value("warnings").toObject();
      EXPECT_FALSE(warnings.contains("notPrinted")) << QJsonDocument(a.result).toJson().toStdString();
      EXPECT_FALSE(warnings.value("notRead").toArray().isEmpty()) << QJsonDocument(a.result).toJson().toStdString();
      EXPECT_GT(after.tape.lines().size(), before.tape.lines().size()) << "the document printed";
      close_handle();
    }
  }
}

// A cash move the register made whose drawer read after it loses the link: the task answers
// the move (its sum unread, warnings.notRead), so the till does not move the cash again.
TEST_F(lost_closing, a_cash_move_made_whose_drawer_read_is_lost_answers_the_move) {
  const std::vector<std::uint8_t> cash_sum_read = {0x91, 0x0A};
  struct move_case {
    const char* name;
    const char* task;
    std::vector<std::uint8_t> closing;
    std::int64_t drawer;  // kopecks in the drawer after the move
  };
  const move_case moves[] = {
      {"cashIn", R"({"type":"cashIn","cashSum":150.5})", {0x49}, 15050 + 15050},
      {"cashOut", R"({"type":"cashOut","cashSum":20})", {0x4F}, 15050 - 2000},
  };
  for (const move_case& m : moves) {
    SCOPED_TRACE(m.name);
    start();
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    const std::int64_t at_start = device().counters.cash;
    ASSERT_EQ(run(R"({"type":"cashIn","cashSum":150.5})").code, 0);
    cut_read(fault::command_drop_before, cash_sum_read, m.closing);
    const task_answer a = run(m.task);
    ASSERT_EQ(a.code, 0) << a.description;
    EXPECT_EQ(device().counters.cash - at_start, m.drawer) << "moved once";
    EXPECT_EQ(a.result.value("warnings").toObject().value("notRead").toArray().first().toString().toStdString(),
              "cashSum");
    EXPECT_FALSE(a.result.value("counters").toObject().contains("cashSum"));
    close_handle();
  }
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

// After a sale whose state stayed unknown, a different sale (another position and sum) is made
// as its own, with its own number and fiscal sign: the FN holds both. While the register is out
// of reach the course tries again every half second for its 10 s, not faster.
TEST_F(lost_closing, another_sale_after_one_whose_state_is_unknown_is_made_as_its_own) {
  start();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  drop_at({0x4A, 0x00}, true);
  out_of_reach();
  const int accepted_before = register_->connections_accepted();
  const auto started = std::chrono::steady_clock::now();
  const task_answer first = run(cheese_sale);
  const auto took = std::chrono::steady_clock::now() - started;
  const int attempts = register_->connections_accepted() - accepted_before;
  ASSERT_EQ(first.code, LIBKVIT_ERROR_CONNECTION_LOST) << first.description;
  ASSERT_NE(first.description.find(fiscalised_maybe), std::string::npos) << first.description;
  EXPECT_GE(took, std::chrono::milliseconds(9500));
  EXPECT_LE(attempts, 10000 / 500 + 2) << "one attempt per half second";
  EXPECT_GE(attempts, 5) << "the course tried again";

  reopen();
  const char* const milk_sale =
      R"({"type":"sell","items":[{"type":"position","name":"Молоко","price":61.25,"quantity":3,"amount":183.75,)"
      R"("tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":183.75}]})";
  const task_answer other = run(milk_sale);
  ASSERT_EQ(other.code, 0) << other.description;
  const auto state = device();
  const auto made = state.fn.of_type(doc::receipt);
  ASSERT_EQ(made.size(), 2u) << "the FN holds both sales";
  EXPECT_EQ(made[0]->tag(1031)->number(), 7700u);
  EXPECT_EQ(made[1]->tag(1031)->number(), 18375u);
  const QJsonObject params = other.result.value("fiscalParams").toObject();
  EXPECT_EQ(params.value("fiscalDocumentNumber").toInt(), static_cast<int>(made[1]->number));
  EXPECT_EQ(params.value("fiscalDocumentSign").toString().toStdString(), std::to_string(made[1]->fiscal_sign));
  EXPECT_EQ(params.value("total").toDouble(), 183.75);
  EXPECT_FALSE(other.result.value("warnings").toObject().contains("recovered"));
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
