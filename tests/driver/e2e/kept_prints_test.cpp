// Prints kept for their place in a document (LIBKVIT_PARAM_DEFER) print with that document or
// not at all: never under a later receipt when a receipt's closing went unanswered, never after
// the handle was closed and opened again, never for a document the driver refuses; and past a
// bound nothing more is kept. What the register printed is read from its tape, what the driver
// decided from its log.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/model/tlv.h"
#include "register_session.h"
#include "support/png_files.h"

namespace {

using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;

// The log's reasons for dropping the POST prints of a receipt whose closing failed.
const std::string shown_closed = "dropped: their receipt's closing failed and the register has no receipt open";
const std::string later_document = "dropped: their receipt's closing failed and a later document was made";

class kept_prints : public ts::test::register_session {
 public:
  using register_session::code;
  using register_session::set_double;
  using register_session::set_int;
  using register_session::set_str;

  libkvit_handle handle() const { return handle_; }
  int keep_text(const std::string& line, int defer) {
    set_str(LIBKVIT_PARAM_TEXT, line);
    set_int(LIBKVIT_PARAM_DEFER, defer);
    return code(libkvit_print_text(handle_));
  }
  // The register out of paper for the plain left-aligned line `line` alone.
  void paper_out_for(const std::string& line) {
    fault_rule rule;
    rule.kind = fault::command_refuse;
    rule.command = {0x4C, 0x00};
    const ts::kkt_emulator::bytes text = ts::kkt_emulator::utf8_to_register_text(line);
    rule.command.insert(rule.command.end(), text.begin(), text.end());
    rule.param = no_paper;
    register_->faults().add(rule);
  }
  // A picture file the cases print.
  std::string picture_;
  std::string deep_picture_;

 protected:
  // The register's error byte for a printer out of paper.
  static constexpr int no_paper = 0x67;

  void SetUp() override {
    register_session::SetUp();
    start();
    ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  }

  // A receipt of one position paid in cash, opened and paid; 0 or the first failure's code.
  int open_and_pay(const std::string& name, double price) {
    if (const int opened = open_receipt(); opened != 0) return opened;
    if (const int registered = register_position(name, price, 1); registered != 0) return registered;
    return pay(LIBKVIT_PT_CASH, price);
  }
  int close_receipt() { return code(libkvit_close_receipt(handle_)); }
  void arm(fault kind, int refusal = 0) {
    fault_rule rule;
    rule.kind = kind;
    rule.command = {0x4A, 0x00};
    rule.param = refusal;
    register_->faults().add(rule);
  }
  bool printed_whole() const { return libkvit_get_param_bool(handle_, LIBKVIT_PARAM_DOCUMENT_PRINTED) != 0; }
  ts::test::temp_dir files_;

  std::vector<std::string> tape() const { return device().tape.lines(); }
  std::size_t on_tape(const std::string& line) const {
    const auto lines = tape();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // How many lines of the driver's log hold `part`, once at least `at_least` do (the log is
  // written on the driver's own thread) or its wait ran out.
  static std::size_t logged(const std::string& part, std::size_t at_least = 0) {
    const auto folder = ts::test::process_config_home().path() / "Lirak" / "logs";
    std::size_t found = 0;
    for (int i = 0; i < 500; ++i) {
      found = 0;
      if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
          for (const std::string& line : ts::test::read_lines(entry.path()))
            found += line.find(part) != std::string::npos ? 1 : 0;
      if (found >= at_least) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found;
  }
};

// How the point-of-sale program goes on after a receipt's closing failed.
enum class then { check, next_receipt, close_again };

struct failed_closing {
  const char* kept;  // the POST text kept for the receipt
  fault kind;        // how the closing failed: carried out with its answer lost, or refused
  int refusal;       // the register's error byte of a refusal
  then next;
  bool prints;             // the kept text prints after its own receipt
  const std::string* why;  // the log's reason for dropping it
};

// The register carried the closing out and its answer was lost: once the register shows no
// receipt open, by the check, by refusing the closing again, or by making the next receipt,
// the text kept for the receipt is dropped with a log line and never prints under a later one.
// A closing the register refused leaves the receipt open, and the text prints after it once
// it closes.
TEST_F(kept_prints, a_post_print_of_a_receipt_whose_closing_failed_never_prints_under_a_later_receipt) {
  const failed_closing cases[] = {
      {"ПОСЛЕ ПРОВЕРКИ", fault::command_lost_after, 0, then::check, false, &shown_closed},
      {"ПОСЛЕ ПОВТОРА", fault::command_lost_after, 0, then::close_again, false, &shown_closed},
      {"ПОСЛЕ СЛЕДУЮЩЕГО", fault::command_lost_after, 0, then::next_receipt, false, &later_document},
      {"ПОСЛЕ ОТКАЗА", fault::command_refuse, no_paper, then::check, true, nullptr},
  };
  double price = 10;
  for (const failed_closing& c : cases) {
    SCOPED_TRACE(c.kept);
    const std::size_t dropped = c.why != nullptr ? logged(*c.why) : 0;
    ASSERT_EQ(keep_text(c.kept, LIBKVIT_DEFER_POST), 0) << why();
    ASSERT_EQ(open_and_pay("Товар", price), 0) << why();
    const std::uint32_t documents = device().fn.last_number();
    arm(c.kind, c.refusal);
    EXPECT_NE(close_receipt(), 0) << "the closing fails";
    const bool carried_out = c.kind == fault::command_lost_after;
    EXPECT_EQ(device().fn.last_number(), documents + (carried_out ? 1 : 0));

    if (c.next == then::check) {
      ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
      EXPECT_EQ(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_DOCUMENT_CLOSED), c.prints ? 0 : 1);
      if (c.prints) {
        ASSERT_EQ(close_receipt(), 0) << "the receipt still open closes: " << why();
      }
    } else if (c.next == then::close_again) {
      EXPECT_EQ(close_receipt(), LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT);
    }
    const std::uint32_t closed = device().fn.last_number();
    price += 1;
    ASSERT_EQ(open_and_pay("Следующий", price), 0) << why();
    ASSERT_EQ(close_receipt(), 0) << why();
    price += 1;

    const auto lines = tape();
    EXPECT_EQ(on_tape(c.kept), c.prints ? 1u : 0u);
    if (c.prints) {
      // Right under its own receipt, whose last line names its FN document.
      const auto at = std::find(lines.begin(), lines.end(), std::string(c.kept));
      ASSERT_NE(at, lines.end());
      ASSERT_NE(at, lines.begin());
      EXPECT_EQ((at - 1)->rfind("ФД " + std::to_string(closed) + " ", 0), 0u) << *(at - 1);
    } else {
      EXPECT_EQ(lines.back().rfind("ФД " + std::to_string(device().fn.last_number()) + " ", 0), 0u)
          << "nothing prints under the next receipt: " << lines.back();
      EXPECT_EQ(logged(*c.why, dropped + 1), dropped + 1);
    }
  }
}

// A JSON receipt whose closing answer was lost: the task asks the register, which closed it,
// and answers it with its post-items printed right under it; the next task's receipt carries
// only its own.
TEST_F(kept_prints, the_post_items_of_a_json_receipt_whose_closing_went_unanswered_print_under_no_later_receipt) {
  const auto sell = [this](const char* name, const char* after) {
    return process_json(std::string(R"({"type":"sell","items":[{"type":"position","name":")") + name +
                        R"(","price":10,"quantity":1,"amount":10,"tax":{"type":"vat20"}}],)"
                        R"("payments":[{"type":"cash","sum":10}],"postItems":[{"type":"text","text":")" +
                        after + R"("}]})");
  };
  const std::size_t dropped = logged(shown_closed);
  const std::uint32_t before = device().fn.last_number();
  arm(fault::command_lost_after);
  ASSERT_EQ(sell("Первый", "ПОСЛЕ ПЕРВОГО"), 0) << "the register was asked: " << why();
  EXPECT_EQ(device().fn.last_number(), before + 1) << "the register closed the receipt";
  EXPECT_FALSE(device().receipt.open);
  EXPECT_EQ(tape().back(), "ПОСЛЕ ПЕРВОГО");

  ASSERT_EQ(sell("Второй", "ПОСЛЕ ВТОРОГО"), 0) << why();
  EXPECT_EQ(logged(shown_closed), dropped) << "nothing was left to drop";
  EXPECT_EQ(on_tape("ПОСЛЕ ПЕРВОГО"), 1u);
  EXPECT_EQ(on_tape("ПОСЛЕ ВТОРОГО"), 1u);
  EXPECT_EQ(tape().back(), "ПОСЛЕ ВТОРОГО");
  EXPECT_EQ(device().fn.last_number(), before + 2);
}

// What was kept waits for documents of the connection it was kept on: closing the handle drops
// it, and the handle opened again prints none of it.
TEST_F(kept_prints, closing_the_handle_drops_what_was_kept) {
  const std::size_t dropped = logged("dropped: the connection to the register was closed");
  ASSERT_EQ(keep_text("ДО ЗАКРЫТИЯ", LIBKVIT_DEFER_PRE), 0) << why();
  ASSERT_EQ(keep_text("ПОСЛЕ ЗАКРЫТИЯ", LIBKVIT_DEFER_POST), 0) << why();
  ASSERT_EQ(keep_text("ПОД КОДОМ", LIBKVIT_DEFER_OVERLAY), 0) << why();
  ASSERT_EQ(libkvit_close(handle_), 0) << why();
  EXPECT_EQ(logged("dropped: the connection to the register was closed", dropped + 1), dropped + 1);
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();

  ASSERT_EQ(open_and_pay("Хлеб", 40), 0) << why();
  ASSERT_EQ(close_receipt(), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  for (const char* line : {"ДО ЗАКРЫТИЯ", "ПОСЛЕ ЗАКРЫТИЯ", "ПОД КОДОМ"}) EXPECT_EQ(on_tape(line), 0u) << line;
  EXPECT_EQ(tape().back(), "[EAN13:4607012345677]");
}

struct refused_document {
  const char* name;
  void (*set)(kept_prints& t);  // the document's parameters
  int (*call)(libkvit_handle handle);
  int error;
};

// A document the driver refuses on its own, before anything goes to the register, prints
// nothing of what was kept for it and drops it: neither then nor under the next receipt.
TEST_F(kept_prints, a_document_the_driver_refuses_prints_nothing_of_what_was_kept_for_it) {
  const refused_document cases[] = {
      {"receipt_type_999", [](kept_prints& t) { t.set_int(LIBKVIT_PARAM_RECEIPT_TYPE, 999); }, libkvit_open_receipt,
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE},
      // The register takes the type as one byte: 257 would open a sale.
      {"receipt_type_257", [](kept_prints& t) { t.set_int(LIBKVIT_PARAM_RECEIPT_TYPE, 257); }, libkvit_open_receipt,
       LIBKVIT_ERROR_INVALID_RECEIPT_TYPE},
      {"receipt_without_type", [](kept_prints&) {}, libkvit_open_receipt, LIBKVIT_ERROR_NO_REQUIRED_PARAM},
      {"report_without_type", [](kept_prints&) {}, libkvit_report, LIBKVIT_ERROR_NO_REQUIRED_PARAM},
      {"report_not_run", [](kept_prints& t) { t.set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_QUANTITY); },
       libkvit_report, LIBKVIT_ERROR_NOT_SUPPORTED},
      {"cash_without_sum", [](kept_prints&) {}, libkvit_cash_income, LIBKVIT_ERROR_NO_REQUIRED_PARAM},
      {"cash_of_no_form", [](kept_prints& t) { t.set_double(LIBKVIT_PARAM_SUM, -5); }, libkvit_cash_outcome,
       LIBKVIT_ERROR_INVALID_PARAM},
  };
  std::vector<std::string> texts;
  for (const refused_document& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pre = std::string("ДО ") + c.name;
    const std::string post = std::string("ПОСЛЕ ") + c.name;
    texts.push_back(pre);
    texts.push_back(post);
    ASSERT_EQ(keep_text(pre, LIBKVIT_DEFER_PRE), 0) << why();
    ASSERT_EQ(keep_text(post, LIBKVIT_DEFER_POST), 0) << why();
    const std::size_t printed = tape().size();
    const std::size_t sent = register_commands().size();
    c.set(*this);
    EXPECT_EQ(code(c.call(handle_)), c.error);
    EXPECT_EQ(tape().size(), printed) << "nothing printed";
    EXPECT_EQ(register_commands().size(), sent) << "nothing sent";
    EXPECT_FALSE(device().receipt.open);
  }
  ASSERT_EQ(open_and_pay("Молоко", 80), 0) << why();
  ASSERT_EQ(close_receipt(), 0) << why();
  for (const std::string& text : texts) EXPECT_EQ(on_tape(text), 0u) << text;
}

// At most 256 prints are kept: one more is refused with 40 and not kept, the ones kept print
// in order at their place, and afterwards the driver keeps prints again.
TEST_F(kept_prints, past_the_bound_a_print_is_refused_and_nothing_more_is_kept) {
  constexpr int bound = 256;
  for (int i = 1; i <= bound; ++i) ASSERT_EQ(keep_text("ДО " + std::to_string(i), LIBKVIT_DEFER_PRE), 0) << i;
  const std::size_t sent = register_commands().size();
  EXPECT_EQ(keep_text("ДО ЛИШНЕГО", LIBKVIT_DEFER_POST), LIBKVIT_ERROR_RECEIPT_BUFFER_OVERFLOW);
  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  set_int(LIBKVIT_PARAM_DEFER, LIBKVIT_DEFER_PRE);
  EXPECT_EQ(code(libkvit_print_barcode(handle_)), LIBKVIT_ERROR_RECEIPT_BUFFER_OVERFLOW);
  EXPECT_EQ(register_commands().size(), sent) << "nothing sent";

  const std::size_t printed = tape().size();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const auto lines = tape();
  ASSERT_GT(lines.size(), printed + bound);
  for (int i = 1; i <= bound; ++i) EXPECT_EQ(lines[printed + i - 1], "ДО " + std::to_string(i));
  EXPECT_EQ(lines[printed + bound], "ОТЧЕТ БЕЗ ГАШЕНИЯ");
  EXPECT_EQ(on_tape("ДО ЛИШНЕГО"), 0u);
  EXPECT_EQ(on_tape("[EAN13:4607012345677]"), 0u);

  ASSERT_EQ(keep_text("ДО СНОВА", LIBKVIT_DEFER_PRE), 0) << why();
  ASSERT_EQ(code(libkvit_report(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  EXPECT_EQ(on_tape("ДО СНОВА"), 0u) << "dropped with the report refused";
}

struct unprinted_case {
  const char* name;
  int defer;
  // Keeps the print that will not print; 0 or the keeping's code.
  int (*keep)(kept_prints& t, int defer);
  std::vector<std::string> named;  // what the check of the document says of it
};

// A kept print the register does not print at its document leaves the document made and
// answered 0, and tells the caller: the document's LIBKVIT_PARAM_DOCUMENT_PRINTED is false, and
// the check of the document says so too and names the print, where and why, until the next
// document. The prints kept after it still print.
TEST_F(kept_prints, a_kept_print_that_does_not_print_is_named_to_the_caller_of_its_document) {
  const auto picture = files_.path() / "wide.png";
  ts::test::write_png(picture, ts::test::striped(577, 4));  // the line is 576 dots
  picture_ = picture.string();
  // A picture deep in its folders is named by its end, whatever folder the files are in.
  const auto deep = files_.path() / "pictures" / "2026" / "december" / "promotions";
  std::filesystem::create_directories(deep);
  ts::test::write_png(deep / "wide.png", ts::test::striped(577, 4));
  deep_picture_ = (deep / "wide.png").string();
  const unprinted_case cases[] = {
      {"a text without paper",
       LIBKVIT_DEFER_PRE,
       [](kept_prints& t, int defer) {
         t.paper_out_for("ДО БЕЗ БУМАГИ");
         return t.keep_text("ДО БЕЗ БУМАГИ", defer);
       },
       {"перед документом", "текст «ДО БЕЗ БУМАГИ»", "Нет бумаги"}},
      {"an EAN-13 with a wrong check digit",
       LIBKVIT_DEFER_PRE,
       [](kept_prints& t, int defer) {
         t.set_str(LIBKVIT_PARAM_BARCODE, "4607012345670");
         t.set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
         t.set_int(LIBKVIT_PARAM_DEFER, defer);
         return t.code(libkvit_print_barcode(t.handle()));
       },
       {"перед документом", "штрихкод «4607012345670»"}},
      {"a picture never stored",
       LIBKVIT_DEFER_PRE,
       [](kept_prints& t, int defer) {
         t.set_int(LIBKVIT_PARAM_PICTURE_NUMBER, 7);
         t.set_int(LIBKVIT_PARAM_DEFER, defer);
         return t.code(libkvit_print_picture_by_number(t.handle()));
       },
       {"перед документом", "картинка № 7"}},
      {"a picture wider than the line",
       LIBKVIT_DEFER_PRE,
       [](kept_prints& t, int defer) {
         t.set_str(LIBKVIT_PARAM_FILENAME, t.picture_);
         t.set_int(LIBKVIT_PARAM_DEFER, defer);
         return t.code(libkvit_print_picture(t.handle()));
       },
       {"перед документом", "wide.png", "Размер картинки слишком большой"}},
      {"a picture deep in its folders",
       LIBKVIT_DEFER_PRE,
       [](kept_prints& t, int defer) {
         t.set_str(LIBKVIT_PARAM_FILENAME, t.deep_picture_);
         t.set_int(LIBKVIT_PARAM_DEFER, defer);
         return t.code(libkvit_print_picture(t.handle()));
       },
       {"перед документом", "картинка из файла «…", "/2026/december/promotions/wide.png» — Размер картинки"}},
      {"a text after it without paper",
       LIBKVIT_DEFER_POST,
       [](kept_prints& t, int defer) {
         t.paper_out_for("ПОСЛЕ БЕЗ БУМАГИ");
         return t.keep_text("ПОСЛЕ БЕЗ БУМАГИ", defer);
       },
       {"после документа", "текст «ПОСЛЕ БЕЗ БУМАГИ»", "Нет бумаги"}},
  };
  int n = 0;
  for (const unprinted_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string next = "ДАЛЕЕ " + std::to_string(++n);
    ASSERT_EQ(c.keep(*this, c.defer), 0) << "kept: " << why();
    ASSERT_EQ(keep_text(next, c.defer), 0) << why();
    const std::size_t reports = on_tape("ОТЧЕТ БЕЗ ГАШЕНИЯ");
    set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
    ASSERT_EQ(code(libkvit_report(handle_)), 0) << "the report is made: " << why();
    EXPECT_FALSE(printed_whole()) << "the report's outputs say that not all of it printed";
    EXPECT_EQ(on_tape("ОТЧЕТ БЕЗ ГАШЕНИЯ"), reports + 1u);
    EXPECT_EQ(on_tape(next), 1u) << "the print kept after it printed";

    ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
    EXPECT_FALSE(printed_whole());
    const std::string named = get_str(LIBKVIT_PARAM_TEXT);
    for (const std::string& part : c.named) EXPECT_NE(named.find(part), std::string::npos) << named;

    // The next document printed whole.
    ASSERT_EQ(code(libkvit_report(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
    set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
    ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
    EXPECT_TRUE(printed_whole());
    ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
    EXPECT_TRUE(printed_whole());
    EXPECT_EQ(get_str(LIBKVIT_PARAM_TEXT), "");
  }
}

// A text kept to go under a barcode that does not print fails the barcode's call, which names
// it: the barcode is on paper, the text under it is not.
TEST_F(kept_prints, a_text_under_a_barcode_that_does_not_print_fails_the_barcodes_call) {
  paper_out_for("ПОД КОДОМ");
  ASSERT_EQ(keep_text("ПОД КОДОМ", LIBKVIT_DEFER_OVERLAY), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/q");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_QR);
  EXPECT_EQ(code(libkvit_print_barcode(handle_)), LIBKVIT_ERROR_NO_PAPER);
  const std::string said = why();
  EXPECT_NE(said.find("под штрихкодом: текст «ПОД КОДОМ» — Нет бумаги"), std::string::npos) << said;
  EXPECT_EQ(tape().back(), "[QR:https://127.0.0.1/q]");
}

// A cancel that finds no receipt open cancels nothing, and drops nothing: the prints kept
// through the C calls print with the next document, a JSON task's too, whose first step is
// such a cancel.
TEST_F(kept_prints, a_cancel_that_cancels_nothing_keeps_what_was_kept) {
  ASSERT_EQ(keep_text("ДО ОТЧЁТА", LIBKVIT_DEFER_PRE), 0) << why();
  ASSERT_EQ(keep_text("ПОСЛЕ ОТЧЁТА", LIBKVIT_DEFER_POST), 0) << why();
  EXPECT_EQ(code(libkvit_cancel_receipt(handle_)), LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT);
  const std::size_t printed = tape().size();
  ASSERT_EQ(process_json(R"({"type":"reportX"})"), 0) << why();
  const auto lines = tape();
  const std::vector<std::string> now(lines.begin() + static_cast<std::ptrdiff_t>(printed), lines.end());
  ASSERT_GE(now.size(), 3u);
  EXPECT_EQ(now.front(), "ДО ОТЧЁТА");
  EXPECT_EQ(now[1], "ОТЧЕТ БЕЗ ГАШЕНИЯ");
  EXPECT_EQ(now.back(), "ПОСЛЕ ОТЧЁТА");
}

// A JSON receipt prints every pre- and post-item it can, also after one that fails, and names
// each that did not print in its answer's warnings: one the driver refused to keep (a CODE128,
// which validation takes), one the register refused at the receipt (a wrong check digit), one
// the register had no paper for.
TEST_F(kept_prints, every_item_of_a_json_receipt_prints_and_each_that_did_not_is_named) {
  paper_out_for("ПОСЛЕ 1");
  const std::size_t printed = tape().size();
  ASSERT_EQ(process_json(R"({"type":"sell","items":[{"type":"position","name":"Чай","price":10,"quantity":1,)"
                         R"("amount":10,"tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":10}],)"
                         R"("preItems":[{"type":"text","text":"ДО 1"},)"
                         R"({"type":"barcode","barcode":"ABC-1","barcodeType":"CODE128"},)"
                         R"({"type":"barcode","barcode":"4607012345670","barcodeType":"EAN13"},)"
                         R"({"type":"text","text":"ДО 2"}],)"
                         R"("postItems":[{"type":"text","text":"ПОСЛЕ 1"},{"type":"text","text":"ПОСЛЕ 2"}]})"),
            0)
      << why();
  const QJsonObject answer =
      QJsonDocument::fromJson(QByteArray::fromStdString(get_str(LIBKVIT_PARAM_JSON_DATA))).object();
  const QJsonObject warnings = answer.value("warnings").toObject();
  EXPECT_TRUE(warnings.value("notPrinted").toBool()) << get_str(LIBKVIT_PARAM_JSON_DATA);
  const QJsonArray named = warnings.value("notPrintedItems").toArray();
  ASSERT_EQ(named.size(), 3) << get_str(LIBKVIT_PARAM_JSON_DATA);
  EXPECT_TRUE(named[0].toString().contains("preItems[1]")) << named[0].toString().toStdString();
  EXPECT_TRUE(named[1].toString().contains("штрихкод «4607012345670»")) << named[1].toString().toStdString();
  EXPECT_TRUE(named[2].toString().contains("текст «ПОСЛЕ 1» — Нет бумаги")) << named[2].toString().toStdString();

  const auto lines = tape();
  const std::vector<std::string> now(lines.begin() + static_cast<std::ptrdiff_t>(printed), lines.end());
  ASSERT_GE(now.size(), 4u);
  EXPECT_EQ(now[0], "ДО 1");
  EXPECT_EQ(now[1], "ДО 2");
  EXPECT_EQ(now.back(), "ПОСЛЕ 2");
  EXPECT_EQ(std::count(now.begin(), now.end(), "ПОСЛЕ 1"), 0);
  EXPECT_EQ(std::count(now.begin(), now.end(), "[EAN13:4607012345670]"), 0);
}

}  // namespace

namespace {

// A text with line breaks and control characters that does not print is one item, named with
// its characters written out: in the check's text, a barcode call's description, the driver's
// log and a JSON answer's warnings.
TEST_F(kept_prints, a_failed_text_with_line_breaks_and_controls_stays_one_item_written_out) {
  const std::string raw = "СБОЙ\x1b[2J\nВТОРАЯ\rBEL\x07";
  const std::string shown = "СБОЙ\\x1B[2J\\nВТОРАЯ\\rBEL\\x07";
  paper_out_for("СБОЙ");
  ASSERT_EQ(keep_text(raw, LIBKVIT_DEFER_POST), 0) << why();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_check_document_closed(handle_)), 0) << why();
  const std::string named = get_str(LIBKVIT_PARAM_TEXT);
  EXPECT_EQ(std::count(named.begin(), named.end(), '\n'), 0) << named;
  EXPECT_NE(named.find("текст «" + shown + "» — Нет бумаги"), std::string::npos) << named;
  EXPECT_GE(logged(shown, 1), 1u) << "the log writes the text out";
  EXPECT_EQ(logged("ВТОРАЯ\\rBEL"), logged("ВТОРАЯ")) << "no log line starts inside the text";

  // Under a barcode: the barcode call's description.
  paper_out_for("СБОЙ");
  ASSERT_EQ(keep_text(raw, LIBKVIT_DEFER_OVERLAY), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/q");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_QR);
  EXPECT_EQ(code(libkvit_print_barcode(handle_)), LIBKVIT_ERROR_NO_PAPER);
  const std::string said = why();
  EXPECT_NE(said.find("текст «" + shown + "»"), std::string::npos) << said;
  EXPECT_EQ(said.find_first_of("\n\r\x1b\x07"), std::string::npos) << said;

  // A JSON task: one item for the one text.
  paper_out_for("СБОЙ");
  ASSERT_EQ(process_json(R"({"type":"reportX","postItems":[{"type":"text","text":"СБОЙ\u001b\nДВА"},)"
                         R"({"type":"text","text":"ПЕЧАТЬ"}]})"),
            0)
      << why();
  const QJsonObject warnings = QJsonDocument::fromJson(QByteArray::fromStdString(get_str(LIBKVIT_PARAM_JSON_DATA)))
                                   .object()
                                   .value("warnings")
                                   .toObject();
  const QJsonArray items = warnings.value("notPrintedItems").toArray();
  ASSERT_EQ(items.size(), 1) << get_str(LIBKVIT_PARAM_JSON_DATA);
  EXPECT_TRUE(items[0].toString().contains(QStringLiteral("текст «СБОЙ\\x1B\\nДВА»")))
      << items[0].toString().toStdString();
  EXPECT_EQ(on_tape("ПЕЧАТЬ"), 1u);
}

// An X report and a cash move name the post-items that did not print, as the shift reports do.
TEST_F(kept_prints, an_x_report_and_a_cash_move_name_their_post_items_that_did_not_print) {
  struct task_case {
    const char* name;
    std::string task;
  };
  const std::string post = R"("postItems":[{"type":"text","text":"НЕ ВЫШЛО"},{"type":"text","text":"ВЫШЛО"}])";
  const task_case cases[] = {
      {"reportX", R"({"type":"reportX",)" + post + "}"},
      {"cashIn", R"({"type":"cashIn","cashSum":12.34,)" + post + "}"},
      {"cashOut", R"({"type":"cashOut","cashSum":2.5,)" + post + "}"},
  };
  for (const task_case& c : cases) {
    const std::size_t printed = on_tape("ВЫШЛО");
    paper_out_for("НЕ ВЫШЛО");
    ASSERT_EQ(process_json(c.task), 0) << c.name << ": " << why();
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(get_str(LIBKVIT_PARAM_JSON_DATA))).object();
    const QJsonObject warnings = answer.value("warnings").toObject();
    EXPECT_TRUE(warnings.value("notPrinted").toBool()) << c.name << ": " << get_str(LIBKVIT_PARAM_JSON_DATA);
    const QJsonArray items = warnings.value("notPrintedItems").toArray();
    ASSERT_EQ(items.size(), 1) << c.name << ": " << get_str(LIBKVIT_PARAM_JSON_DATA);
    EXPECT_TRUE(items[0].toString().contains(QStringLiteral("текст «НЕ ВЫШЛО» — Нет бумаги")))
        << items[0].toString().toStdString();
    EXPECT_EQ(on_tape("ВЫШЛО"), printed + 1) << c.name;
  }
  // Everything printed: no warnings.
  ASSERT_EQ(process_json(R"({"type":"cashIn","cashSum":1,"postItems":[{"type":"text","text":"ВЫШЛО"}]})"), 0) << why();
  EXPECT_EQ(get_str(LIBKVIT_PARAM_JSON_DATA).find("warnings"), std::string::npos) << get_str(LIBKVIT_PARAM_JSON_DATA);
}

}  // namespace
